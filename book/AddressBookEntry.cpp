// "Neu" and "Ändern": choosing the mode, filling the entry dialog, storing
// what the user confirmed.

#include "AddressBook.h"
#include "store/RecordWrite.h"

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
    if (appending) {
        AppendRecord(store_, recordBuffer_);
    } else {
        OverwriteRecord(store_, currentIndex_, recordBuffer_);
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
