#pragma once
// The address book on the working directory's "Daten.dat", started as the
// main window starts it, with a stand-in window that only keeps what it was
// told to show.

#include "book/AddressBook.h"
#include "support/FakeView.h"

struct TStartedBook {
    TFakeView View;
    TAddressBook Book{View};

    TStartedBook() { Book.Start(); }
    TStartedBook(const TStartedBook&) = delete;
    TStartedBook& operator=(const TStartedBook&) = delete;
};
