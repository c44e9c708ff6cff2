#include "Unit4.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "HandlerGuard.h"
#include "Look.h"
#include "Pictures.h"
#include "book/AddressBook.h"

namespace {

constexpr QRect kLabel4Place{229, 171, 26, 13};
constexpr QRect kLabel6Place{229, 190, 26, 13};

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A label of one line, grown to the right where the font needs it.
QLabel* LineLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    QLabel* label = NamedLabel(parent, name, text);
    FitLabel(*label, place);
    return label;
}

// A label of fixed size whose text breaks into lines at its width.
QLabel* BlockLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
    QLabel* label = NamedLabel(parent, name, text);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TForm4::TForm4(TAddressBook& book, QWidget& mainWindow)
    : TSteadyDialog(&mainWindow, TFirstPlace::Centred),
      book_(book),
      Image1(NamedLabel(this, "Image1", {})),
      Label1(BlockLabel(this, "Label1",
                        QStringLiteral("Nodrix 97 für Windows 95\nVersion 1.0\nDie Nodrix-Entwickler"),
                        {81, 18, 245, 56})),
      Label2(BlockLabel(this, "Label2",
                        QStringLiteral("Die Adressen stehen in der Datei „Daten.dat“ im Ordner, "
                                       "in dem das Programm gestartet wurde."),
                        {81, 96, 245, 40})),
      Panel1(new QFrame(this)),
      Label3(LineLabel(this, "Label3", QStringLiteral("Anzahl der Datensätze: "), {83, 170, 113, 13})),
      Label4(LineLabel(this, "Label4", QStringLiteral("0"), kLabel4Place)),
      Label5(LineLabel(this, "Label5", QStringLiteral("Aktueller Datensatz:"), {83, 191, 95, 13})),
      Label6(LineLabel(this, "Label6", QStringLiteral("0"), kLabel6Place)),
      Button1(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Info über Nodrix 97"));
    setFixedSize(340, 256);

    Image1->setGeometry(24, 25, 33, 35);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(ProgramIcon());

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(80, 160, 246, 2);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(239, 223, 86, 23);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // Only "OK" and the close box close the box; Esc is bound to neither.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TForm4::FormShow() {
    RunGuarded([this] {
        const int32_t count = book_.RecordCount();
        // Counted from 1 for the user; an empty file shows 0 of 0.
        const int32_t current = count != 0 ? book_.CurrentIndex() + 1 : book_.CurrentIndex();
        Label4->setText(QString::number(count));
        Label6->setText(QString::number(current));
        FitLabel(*Label4, kLabel4Place);
        FitLabel(*Label6, kLabel6Place);
    });
}
