#include "Suchen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "Cursors.h"
#include "HandlerGuard.h"
#include "Look.h"
#include "StorableText.h"
#include "Windows1252.h"
#include "book/AddressBook.h"

namespace {

// The place the dialog was laid out at, kept for screens of no known size.
constexpr QPoint kDesignedPlace{547, 466};
constexpr int kSearchTextLimit = 50;
// The height of each line of the open field list.
constexpr int kComboItemHeight = 13;

}  // namespace

QPoint SearchDialogPlace(int screenHeight, const QRect& mainWindowFrame) {
    if (screenHeight == 480) return {262, 284};
    if (screenHeight == 600) return {418, 401};
    if (screenHeight > 600) {
        return {mainWindowFrame.left() + mainWindowFrame.width() / 2,
                mainWindowFrame.top() + mainWindowFrame.height() - 10};
    }
    return kDesignedPlace;
}

TForm3::TForm3(TAddressBook& book, QWidget& mainWindow)
    : TSteadyDialog(&mainWindow, TFirstPlace::AsPlaced),
      book_(book),
      mainWindow_(mainWindow),
      Edit1(new QLineEdit(this)),
      BitBtn1(new QPushButton(QStringLiteral("Suchen"), this)),
      BitBtn2(new QPushButton(QStringLiteral("Schließen"), this)),
      GroupBox1(new QGroupBox(QStringLiteral("Suchoptionen"), this)),
      ComboBox1(new QComboBox(GroupBox1)),
      CheckBox1(new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Suchen"));
    setFixedSize(370, 133);

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(10, 11, 255, 21);
    Edit1->setValidator(new TStorableTextValidator(kSearchTextLimit, Edit1));

    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(278, 11, 83, 27);
    BitBtn1->setDefault(true);
    BitBtn1->setEnabled(false);

    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(278, 44, 83, 27);

    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 41, 255, 81);

    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(41, 23, 173, 21);
    ComboBox1->addItems({QStringLiteral("Name"), QStringLiteral("Anschrift"),
                         QStringLiteral("Postleitzahl / Ort"), QStringLiteral("Telefon"),
                         QStringLiteral("Notizen")});
    for (int item = 0; item < ComboBox1->count(); ++item) {
        ComboBox1->setItemData(item, QSize(0, kComboItemHeight), Qt::SizeHintRole);
    }

    // The check box lies within the group's frame but is the dialog's own
    // control; it must be drawn above the frame to be seen and clicked.
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Wider where a substitute font needs it; the group's frame leaves room.
    CheckBox1->setGeometry(51, 95, std::max(174, CheckBox1->sizeHint().width()), 18);
    CheckBox1->raise();

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, ComboBox1);
    setTabOrder(ComboBox1, CheckBox1);

    connect(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TForm3::FormCreate() {
    Place();
    // Under a window manager the main window places itself again once its
    // frame is known; that placement, waiting at the same moment, goes first.
    if (!FrameIsKnown(mainWindow_)) {
        WhenFrameIsKnown(mainWindow_, *this, [this] { QTimer::singleShot(0, this, [this] { Place(); }); });
    }
    ComboBox1->setCurrentIndex(0);
}

void TForm3::Place() {
    move(SearchDialogPlace(mainWindow_.screen()->geometry().height(), mainWindow_.frameGeometry()));
}

void TForm3::Edit1Change() { BitBtn1->setEnabled(!Edit1->text().isEmpty()); }

void TForm3::BitBtn1Click() {
    RunGuarded([this] {
        const TWaitCursor waitCursor;
        book_.SearchStep(ToWindows1252(Edit1->text()), kRecordFields.at(ComboBox1->currentIndex()),
                         CheckBox1->isChecked());
    });
}

void TForm3::FormClose() {
    RunGuarded([this] { book_.EndSearch(); });
}

void TForm3::done(int result) {
    FormClose();
    TSteadyDialog::done(result);
}
