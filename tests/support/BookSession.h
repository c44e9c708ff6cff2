#pragma once
// One run of the program without its windows: an address book over the
// working directory's "Daten.dat" with a fake main window, given commands
// the way the windows give them. A restart ends the run and starts a new one.

#include <memory>
#include <optional>

#include "book/AddressBook.h"
#include "support/BookModel.h"
#include "support/FakeView.h"

class TBookSession {
public:
    explicit TBookSession(TFileServices& files) : files_(files) {}

    // A new main window and address book, started; a failed start raises
    // its error, and the window stays open with its fields empty.
    void Restart();
    // Runs one command; a store error passes through, as the window's
    // guard would catch it. An error of the entry dialog's OK still lets
    // the dialog close and "Neu" recompute the buttons before it is raised.
    void Run(const TCommand& command);

    TAddressBook& Book() { return *book_; }
    const TFakeView& View() const { return *view_; }
    // What the entry dialog of the latest "Neu" or "Ändern" was filled with.
    const std::optional<TRecordTexts>& Prefilled() const { return prefilled_; }

private:
    TFileServices& files_;
    std::unique_ptr<TFakeView> view_;
    std::unique_ptr<TAddressBook> book_;
    std::optional<TRecordTexts> prefilled_;
};
