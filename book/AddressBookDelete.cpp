// "Löschen": the file has no room for a gap, so a deletion writes every
// other record into a fresh "Daten.tmp" and renames that over the data file
// in one step. The data file stays open and locked until the rename, and the
// copy is locked from its creation on, so no other copy of the program can
// take hold of either; at every moment one of the two names holds every
// record.

#include <algorithm>
#include <cerrno>

#include "AddressBook.h"
#include "store/RecordCopy.h"

namespace {

[[noreturn]] void FailChange(int error) { throw StoreError(StoreCodeFor(error, TFileAccess::Write)); }

// Leaves every record of the data file but the skipped one in a new
// "Daten.tmp" with the data file's permission bits, on the disk, open and
// locked in copy.
void WriteCopyWithout(TRecordStore& data, int32_t skipped, TFileServices& files, TRecordStore& copy) {
    const mode_t permissions = data.Permissions();
    const int32_t count = data.RecordCount();
    // After failed reads the index can lie outside the records: a copy of
    // them all would pass for a deletion, though none took place.
    if (skipped < 0) throw StoreError(StoreCode::SeekOutOfRange);
    if (skipped >= count) throw StoreError(StoreCode::ReadPastEnd);
    // Whatever the name holds, a left-over file or a link, goes; a link is
    // never followed, so the copy cannot land in another file.
    if (files.Unlink(TAddressBook::kTempFileName) != 0 && errno != ENOENT) FailChange(errno);
    copy.CreateNew(permissions);
    CopyRecords(data, copy, 0, skipped);
    CopyRecords(data, copy, skipped + 1, count - skipped - 1);
    copy.Flush();
}

}  // namespace

void TAddressBook::Delete() {
    if (!view_.ConfirmDelete()) return;
    view_.ClearRecord();
    // Without the data file "Daten.tmp" may be the work of the copy that holds it.
    if (!store_.IsOpen()) throw StoreError(StoreCode::NotOpen);
    bool copyIsOurs = true;
    try {
        TRecordStore copy(kTempFileName, files_);
        WriteCopyWithout(store_, currentIndex_, files_, copy);
        if (files_.Rename(kTempFileName, store_.OpenedName()) != 0) FailChange(errno);
        copyIsOurs = false;
        // The copy stays open and locked through the rename, so no other copy
        // of the program can take the data file in between.
        store_.TakeOver(copy, store_.OpenedName());
        // Makes the rename itself survive a crash.
        SyncDirectoryOf(files_, store_.OpenedName());
        ShowCurrentAfterDeletion();
    } catch (...) {
        RecoverFromFailedDeletion(copyIsOurs);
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

// Whichever step failed, the data file's name leads to a whole file: the old
// one, or the new one once the rename happened. The book goes back to it, so
// that the window and the record buffer hold its current record again.
void TAddressBook::RecoverFromFailedDeletion(bool copyIsOurs) {
    // A copy that cannot be removed is harmless, the next deletion replaces
    // it; the error that ended this one is what the user must be told.
    if (copyIsOurs) files_.Unlink(kTempFileName);
    // A rename that reported failure may still have happened.
    if (!store_.IsOpen() || !store_.IsStillNamed()) store_.OpenExisting();
    ShowCurrentAfterDeletion();
}
