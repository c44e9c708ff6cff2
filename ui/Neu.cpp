#include "Neu.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "HandlerGuard.h"
#include "LimitedMemo.h"
#include "Look.h"
#include "StorableText.h"
#include "Windows1252.h"
#include "book/AddressBook.h"

namespace {

int CapacityOf(TRecordField field) { return static_cast<int>(LayoutOf(field).Capacity); }

}  // namespace

TForm2::TForm2(TAddressBook& book, QWidget* parent)
    : TSteadyDialog(parent, TFirstPlace::Centred), book_(book) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Neuer Eintrag"));
    setFixedSize(366, 246);

    // Created in the Tab order.
    Label1 = MakeLabel("Label1", QStringLiteral("Name:"), {14, 8, 31, 13});
    Edit1 = MakeEdit(*Label1, "Edit1", CapacityOf(TRecordField::Name), {14, 21, 244, 21});
    Label2 = MakeLabel("Label2", QStringLiteral("Anschrift:"), {15, 43, 44, 13});
    Edit2 = MakeEdit(*Label2, "Edit2", CapacityOf(TRecordField::Anschrift), {14, 56, 244, 21});
    Label3 = MakeLabel("Label3", QStringLiteral("Postleitzhl / Ort:"), {14, 78, 75, 13});
    Edit3 = MakeEdit(*Label3, "Edit3", CapacityOf(TRecordField::PlzOrt), {14, 91, 245, 21});
    Label4 = MakeLabel("Label4", QStringLiteral("Telefon:"), {14, 113, 39, 13});
    Edit4 = MakeEdit(*Label4, "Edit4", CapacityOf(TRecordField::Telefon), {14, 126, 245, 21});
    Label5 = MakeLabel("Label5", QStringLiteral("Notizen:"), {14, 148, 39, 13});
    Memo1 = new TLimitedMemo(CapacityOf(TRecordField::Notizen), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(14, 161, 245, 68);
    Label5->setBuddy(Memo1);
    BitBtn1 = MakeButton("BitBtn1", QStringLiteral("OK"), {271, 12, 84, 27});
    BitBtn2 = MakeButton("BitBtn2", QStringLiteral("Abbrechen"), {272, 43, 83, 27});
    BitBtn1->setDefault(true);

    // "OK" closes the dialog also when storing failed: the error box comes first.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { BitBtn1Click(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

QLabel* TForm2::MakeLabel(const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    FitLabel(*label, place);
    return label;
}

QLineEdit* TForm2::MakeEdit(QLabel& label, const char* name, int limit, const QRect& place) {
    auto* edit = new QLineEdit(this);
    // Screen readers name the field by its label.
    label.setBuddy(edit);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    edit->setValidator(new TStorableTextValidator(limit, edit));
    return edit;
}

QPushButton* TForm2::MakeButton(const char* name, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

void TForm2::FormShow() {
    RunGuarded([this] { ShowTexts(book_.PrefillTexts()); });
    // At every opening typing goes into the first field, never to a button
    // that the space bar or Enter would press.
    Edit1->setFocus();
}

void TForm2::ShowTexts(const TRecordTexts& texts) {
    Edit1->setText(FromWindows1252(texts[0]));
    Edit2->setText(FromWindows1252(texts[1]));
    Edit3->setText(FromWindows1252(texts[2]));
    Edit4->setText(FromWindows1252(texts[3]));
    Memo1->SetNote(texts[4]);
    // A text longer than its field shows its beginning; the first field,
    // which gets the focus, keeps the cursor at its end for typing on.
    for (QLineEdit* edit : {Edit2, Edit3, Edit4}) edit->setCursorPosition(0);
}

void TForm2::BitBtn1Click() { book_.Commit(EnteredTexts()); }

TRecordTexts TForm2::EnteredTexts() const {
    return {ToWindows1252(Edit1->text()), ToWindows1252(Edit2->text()), ToWindows1252(Edit3->text()),
            ToWindows1252(Edit4->text()), Memo1->Note()};
}
