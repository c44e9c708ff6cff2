// "Neu" and "Ändern": choosing the mode, filling the entry dialog, storing
// what the user confirmed.

#include <optional>

#include "AddressBook.h"

void TAddressBook::BeginNew() {
    entryMode_ = TEntryMode::New;
    view_.RunEntryDialog();
    UpdateCommandButtons();
}

void TAddressBook::BeginChange() {
    entryMode_ = TEntryMode::Change;
    view_.RunEntryDialog();
}

TRecordTexts TAddressBook::PrefillTexts() const {
    if (entryMode_ == TEntryMode::New) return {};
    return TextsOf(recordBuffer_);
}

void TAddressBook::Commit(const TRecordTexts& texts) {
    for (std::size_t i = 0; i < kRecordFields.size(); ++i) recordBuffer_.SetText(kRecordFields[i], texts[i]);
    view_.ShowRecord(texts);
    const bool appending = entryMode_ == TEntryMode::New;
    const int32_t target = appending ? store_.RecordCount() : currentIndex_;
    // A write that fails halfway through a card leaves it torn on the disk:
    // the card's bytes as they are there now are kept to be put back.
    std::optional<TAddressRecord> previous;
    if (!appending && target < store_.RecordCount()) {
        store_.Seek(target);
        store_.ReadNext(previous.emplace());
    }
    store_.Seek(target);
    try {
        store_.WriteNext(recordBuffer_);
    } catch (const StoreError&) {
        if (previous) PutBack(target, *previous);
        throw;
    }
    const int32_t count = store_.RecordCount();
    if (appending) currentIndex_ = count - 1;
    if (count > 1) {
        view_.SetButtonEnabled(TCommandButton::Previous, currentIndex_ > 0);
        // A new record is always the last.
        if (appending) view_.SetButtonEnabled(TCommandButton::Next, false);
    }
    // The confirmed record must be on the disk when the dialog closes.
    store_.Flush();
}

void TAddressBook::PutBack(int32_t index, const TAddressRecord& record) {
    // As far as the disk lets us: the error the user is told is the first one.
    try {
        store_.Seek(index);
        store_.WriteNext(record);
        store_.Flush();
    } catch (const StoreError&) {
    }
}
