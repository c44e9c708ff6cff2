#pragma once
// The info box: the program's name, version and icon, and two figures taken
// from the address book at every showing — how many records the file holds
// and which of them is current, counted from 1 for the user.

#include "SteadyDialog.h"

class QLabel;
class TAddressBook;

class TForm4 final : public TSteadyDialog {
    Q_OBJECT
public:
    TForm4(TAddressBook& book, QWidget& mainWindow);

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TAddressBook& book_;
    QLabel* Label4;
    QLabel* Label6;
};
