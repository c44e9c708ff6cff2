#pragma once
// Checks that hold after every command of the address book.

#include <gtest/gtest.h>

#include "book/AddressBook.h"
#include "support/FakeView.h"

// The buttons follow the book: previous exactly when a record lies before
// the current one, next exactly when one lies after it, and the three
// record commands exactly when the file holds a record.
inline void ExpectButtonRules(const TFakeView& view, const TAddressBook& book) {
    const int32_t count = book.RecordCount();
    const int32_t current = book.CurrentIndex();
    EXPECT_EQ(view.IsEnabled(TCommandButton::Previous), current > 0);
    EXPECT_EQ(view.IsEnabled(TCommandButton::Next), current < count - 1);
    for (TCommandButton button : {TCommandButton::Change, TCommandButton::Delete, TCommandButton::Search}) {
        EXPECT_EQ(view.IsEnabled(button), count > 0);
    }
}

// The window shows the current record, which the buffer holds.
inline void ExpectShowsCurrent(const TFakeView& view, const TAddressBook& book) {
    EXPECT_EQ(view.Shown, TextsOf(book.RecordBuffer()));
}
