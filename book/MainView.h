#pragma once
// What the address book needs of the main window: show a card, empty the
// fields, switch buttons, and run the modal dialogs and boxes.

#include <array>
#include <string>

enum class TCommandButton { Previous, Next, Change, Delete, Search };
using TRecordTexts = std::array<std::string, 5>;  // Name, Anschrift, PlzOrt, Telefon, Notizen

class TMainView {  // exactly these pure virtual functions
public:
    virtual ~TMainView() = default;
    virtual void ShowRecord(const TRecordTexts& texts) = 0;
    virtual void ClearRecord() = 0;
    virtual void SetButtonEnabled(TCommandButton button, bool enabled) = 0;
    virtual void RunEntryDialog() = 0;    // modal; returns when it has closed
    virtual bool ConfirmDelete() = 0;     // true only for "Ja"
    virtual void ShowNothingFound() = 0;  // the search's notice
};
