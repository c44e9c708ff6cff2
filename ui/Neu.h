#pragma once
// The entry dialog of "Neu" and "Ändern". Its fields take no more than the
// record's fields hold and only what Windows-1252 can store, so what it shows
// is what will be stored. The address book fills it when it is shown and
// takes its five texts on "OK"; what a new or a changed record means is the
// address book's business.

#include "SteadyDialog.h"
#include "book/MainView.h"

class QLabel;
class QLineEdit;
class QPushButton;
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
    QLabel* MakeLabel(const char* name, const QString& text, const QRect& place);
    QLineEdit* MakeEdit(QLabel& label, const char* name, int limit, const QRect& place);
    QPushButton* MakeButton(const char* name, const QString& text, const QRect& place);
    void ShowTexts(const TRecordTexts& texts);
    TRecordTexts EnteredTexts() const;

    TAddressBook& book_;

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label5;
    TLimitedMemo* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
