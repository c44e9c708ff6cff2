// "Neu" and "Ändern": choosing the mode, filling the entry dialog, storing
// what the user confirmed.

#include <optional>

#include "AddressBook.h"
#include "store/StoreChange.h"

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
    // the card's bytes as they are there now are kept to be put back. Where
    // no card is yet, the file's length is kept instead, since half a card
    // written past the end, after a gap, would make the bytes before it count
    // as a card.
    std::optional<TAddressRecord> previous;
    off_t lengthBefore = 0;
    if (!appending && target < store_.RecordCount()) {
        store_.Seek(target);
        store_.ReadNext(previous.emplace());
    } else {
        lengthBefore = store_.ByteSize();
    }
    store_.Seek(target);
    ChangeOrUndo([&] { store_.WriteNext(recordBuffer_); },
                 [&] { previous ? PutBack(target, *previous) : CutBack(lengthBefore); });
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
    store_.Seek(index);
    store_.WriteNext(record);
    store_.Flush();
}

void TAddressBook::CutBack(off_t length) {
    store_.Truncate(length);
    store_.Flush();
}
