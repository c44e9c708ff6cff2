#pragma once
// The info box: the program's name, version and icon, and two figures taken
// from the address book at every showing — how many records the file holds
// and which of them is current, counted from 1 for the user.

#include "SteadyDialog.h"

class QFrame;
class QLabel;
class QPushButton;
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
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QFrame* Panel1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* Button1;
};
