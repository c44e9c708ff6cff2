#pragma once
// The entry dialog of "Neu" and "Ändern". Its fields take no more than the
// record's fields hold and only what Windows-1252 can store, so what it shows
// is what will be stored. The address book fills it when it is shown and
// takes its five texts on "OK"; what a new or a changed record means is the
// address book's business.

#include "SteadyDialog.h"
#include "book/MainView.h"

class QLineEdit;
class TAddressBook;
class TLimitedMemo;

class TForm2 : public TSteadyDialog {
    Q_OBJECT
public:
    explicit TForm2(TAddressBook& book, QWidget* parent = nullptr);

    void BitBtn1Click();

protected:
    void FormShow() override;

private:
    void ShowTexts(const TRecordTexts& texts);
    TRecordTexts EnteredTexts() const;

    TAddressBook& book_;

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    TLimitedMemo* Memo1;
};
