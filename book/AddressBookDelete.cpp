// "Löschen": the file has no room for a gap, so a deletion has the store put
// a new file with every other record in place of the data file, in one step.

#include <algorithm>

#include "AddressBook.h"
#include "store/RecordSwap.h"

void TAddressBook::Delete() {
    if (!view_.ConfirmDelete()) return;
    view_.ClearRecord();
    // Without the data file "Daten.tmp" may be the work of the copy that holds it.
    if (!store_.IsOpen()) throw StoreError(StoreCode::NotOpen);
    try {
        const int32_t count = store_.RecordCount();
        // After failed reads the index can lie outside the records: a copy of
        // them all would pass for a deletion, though none took place.
        if (currentIndex_ < 0) throw StoreError(StoreCode::SeekOutOfRange);
        if (currentIndex_ >= count) throw StoreError(StoreCode::ReadPastEnd);
        SwapInNewFile(store_, {{{0, currentIndex_}, {currentIndex_ + 1, count - currentIndex_ - 1}}, {}});
        ShowCurrentAfterDeletion();
    } catch (const StoreError&) {
        // Whichever step failed, the store is on a whole file: the old one,
        // or the new one once the rename happened. The book goes back to it,
        // so that the window and the record buffer hold its current record.
        if (store_.IsOpen()) ShowCurrentAfterDeletion();
        throw;
    }
}

// The record that now holds the current index becomes current; after the
// last one was deleted, its predecessor.
void TAddressBook::ShowCurrentAfterDeletion() {
    const int32_t count = store_.RecordCount();
    currentIndex_ = std::max(0, std::min(currentIndex_, count - 1));
    if (count > 0) {
        ReadAndShow(currentIndex_);
    } else {
        view_.ClearRecord();
    }
    SetArrows(count);
    UpdateCommandButtons();
}
