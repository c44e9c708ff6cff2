#include "Nodrix.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "Cursors.h"
#include "Desktop.h"
#include "HandlerGuard.h"
#include "Look.h"
#include "MessageBoxes.h"
#include "Neu.h"
#include "Pictures.h"
#include "Suchen.h"
#include "Unit4.h"
#include "Windows1252.h"

namespace {

struct TFieldControls {
    const char* LabelName;
    QRect LabelPlace;
    const char* Caption;
    const char* BevelName;
    QRect BevelPlace;
    const char* FieldName;
    QRect FieldPlace;
};

// In the order of TRecordTexts; the last one is the memo.
constexpr std::array<TFieldControls, 5> kFields = {{
    {"Label1", {14, 9, 31, 13}, "Name:", "Bevel1", {14, 22, 252, 18}, "Edit1", {17, 24, 246, 15}},
    {"Label2", {14, 47, 44, 13}, "Anschrift:", "Bevel2", {14, 60, 252, 18}, "Edit2", {17, 62, 246, 15}},
    {"Label4",
     {14, 85, 81, 13},
     "Postleitzahl / Ort:",
     "Bevel3",
     {14, 98, 252, 18},
     "Edit3",
     {17, 100, 246, 15}},
    {"Label3", {14, 124, 39, 13}, "Telefon:", "Bevel4", {14, 137, 252, 18}, "Edit4", {17, 139, 246, 15}},
    {"Label5", {14, 163, 39, 13}, "Notizen:", "Bevel5", {14, 176, 252, 73}, "Memo1", {17, 178, 246, 68}},
}};

struct TButtonControl {
    const char* Name;
    QRect Place;
    const char* Caption;
    const char* Hint;
    TButtonPicture Picture;
};

// SpeedButton1 to SpeedButton7. The arrows have neither caption nor hint;
// their accessible names are the program's own.
const std::array<TButtonControl, 7> kButtons = {{
    {"SpeedButton1", {282, 53, 79, 34}, "Neu", "Neuen Datensatz erzeugen", TButtonPicture::New},
    {"SpeedButton2", {282, 127, 79, 34}, "Löschen", "Aktuellen Datensatz löschen", TButtonPicture::Delete},
    {"SpeedButton3", {282, 90, 79, 34}, "Ändern", "Aktuellen Datensatz ändern", TButtonPicture::Change},
    {"SpeedButton4", {282, 164, 79, 34}, "Suchen", "Datensatz suchen", TButtonPicture::Search},
    {"SpeedButton5", {282, 16, 79, 34}, "Info", "Programminformation", TButtonPicture::Info},
    {"SpeedButton6", {282, 201, 39, 54}, "", "", TButtonPicture::Previous},
    {"SpeedButton7", {321, 201, 40, 54}, "", "", TButtonPicture::Next},
}};

const char* const kPreviousArrowName = "Vorheriger Datensatz";
const char* const kNextArrowName = "Nächster Datensatz";

QString AccessibleNameOf(const TButtonControl& button) {
    if (button.Picture == TButtonPicture::Previous) return QString::fromUtf8(kPreviousArrowName);
    if (button.Picture == TButtonPicture::Next) return QString::fromUtf8(kNextArrowName);
    return QString::fromUtf8(button.Caption);
}

// The name a screen reader reads for a field: its label without the colon.
QString FieldNameOf(const TFieldControls& field) {
    QString caption = QString::fromUtf8(field.Caption);
    caption.chop(1);
    return caption;
}

// Shown only, never typed into: no frame of its own, the window's colour,
// and out of the Tab order. A click still gives a field the focus, so that
// its text can be marked and copied.
void MakeDisplayOnly(QWidget& field) {
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, Qt::black);
    field.setPalette(palette);
    field.setFocusPolicy(Qt::ClickFocus);
}

QLineEdit* CreateLineField(QWidget& parent, const TFieldControls& controls) {
    auto* edit = new QLineEdit(&parent);
    edit->setReadOnly(true);
    edit->setFrame(false);
    MakeDisplayOnly(*edit);
    edit->setGeometry(controls.FieldPlace);
    return edit;
}

QPlainTextEdit* CreateMemo(QWidget& parent, const TFieldControls& controls) {
    auto* memo = new QPlainTextEdit(&parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(1);
    MakeDisplayOnly(*memo);
    memo->setGeometry(controls.FieldPlace);
    return memo;
}

void CreateLabelAndBevel(QWidget& parent, const TFieldControls& controls, QWidget& field) {
    auto* label = new QLabel(QString::fromUtf8(controls.Caption), &parent);
    label->setObjectName(QString::fromLatin1(controls.LabelName));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipBase));
    label->setPalette(palette);
    label->setBuddy(&field);
    label->setAccessibleName(label->text());
    FitLabel(*label, controls.LabelPlace);

    auto* bevel = new QFrame(&parent);
    bevel->setObjectName(QString::fromLatin1(controls.BevelName));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(controls.BevelPlace);
    bevel->setAccessibleName(FieldNameOf(controls));

    field.setObjectName(QString::fromLatin1(controls.FieldName));
    field.setAccessibleName(FieldNameOf(controls));
    // The field lies on its bevel.
    field.raise();
}

QPushButton* CreateSpeedButton(QWidget& parent, const TButtonControl& controls) {
    auto* button = new QPushButton(ButtonIcon(controls.Picture), QString::fromUtf8(controls.Caption), &parent);
    button->setObjectName(QString::fromLatin1(controls.Name));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(QString::fromUtf8(controls.Hint));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setAccessibleName(AccessibleNameOf(controls));
    button->setAccessibleDescription(button->toolTip());
    button->setGeometry(controls.Place);
    return button;
}

void RunModally(QDialog* dialog) {
    if (dialog != nullptr) dialog->exec();
}

}  // namespace

QPoint MainWindowPlace(QSize screen, QSize window) {
    int top = screen.height() / 2 - window.height() / 2;
    const int left = screen.width() / 2 - window.width() / 2;
    if (screen.height() == 480) top = 10;
    if (screen.height() == 600) top = 50;
    return {left, top};
}

TForm1::TForm1() : TForm1(TFileServices::System()) {}

TForm1::TForm1(TFileServices& files) : book_(*this, files) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(ProgramIcon()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    setAccessibleName(kApplicationTitle);
    CreateControls();
    ConnectButtons();
    FormCreate();
}

void TForm1::CreateControls() {
    for (std::size_t i = 0; i < edits_.size(); ++i) edits_[i] = CreateLineField(*this, kFields[i]);
    memo_ = CreateMemo(*this, kFields[4]);
    for (std::size_t i = 0; i < edits_.size(); ++i) CreateLabelAndBevel(*this, kFields[i], *edits_[i]);
    CreateLabelAndBevel(*this, kFields[4], *memo_);
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        speedButtons_[i] = CreateSpeedButton(*this, kButtons[i]);
    // When the window is created, only the previous arrow is disabled.
    SetButtonEnabled(TCommandButton::Previous, false);
}

void TForm1::ConnectButtons() {
    using THandler = void (TForm1::*)();
    const std::array<THandler, 7> handlers = {&TForm1::SpeedButton1Click, &TForm1::SpeedButton2Click,
                                              &TForm1::SpeedButton3Click, &TForm1::SpeedButton4Click,
                                              &TForm1::SpeedButton5Click, &TForm1::SpeedButton6Click,
                                              &TForm1::SpeedButton7Click};
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        connect(speedButtons_[i], &QPushButton::clicked, this, handlers[i]);
    }
}

void TForm1::AttachDialogs(QDialog* entry, QDialog* search, QDialog* info) {
    entryDialog_ = entry;
    searchDialog_ = search;
    infoDialog_ = info;
}

QPushButton* TForm1::Button(TCommandButton button) const {
    switch (button) {
    case TCommandButton::Previous: return speedButtons_[5];
    case TCommandButton::Next: return speedButtons_[6];
    case TCommandButton::Change: return speedButtons_[2];
    case TCommandButton::Delete: return speedButtons_[1];
    case TCommandButton::Search: return speedButtons_[3];
    }
    return nullptr;
}

void TForm1::ShowRecord(const TRecordTexts& texts) {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i]->setText(FromWindows1252(texts[i]));
        // A text longer than the field shows its beginning.
        edits_[i]->setCursorPosition(0);
    }
    memo_->setPlainText(FromWindows1252(texts[4]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TForm1::ClearRecord() {
    for (QLineEdit* edit : edits_) edit->clear();
    memo_->clear();
}

void TForm1::SetButtonEnabled(TCommandButton button, bool enabled) { Button(button)->setEnabled(enabled); }

void TForm1::RunEntryDialog() { RunModally(entryDialog_); }

bool TForm1::ConfirmDelete() {
    const TNormalCursor normalCursor;
    return AskDeleteConfirmation();
}

void TForm1::ShowNothingFound() {
    // The notice comes in the middle of a search step, under its wait cursor.
    const TNormalCursor normalCursor;
    ShowNothingFoundNotice();
}

void TForm1::FormCreate() {
    Place();
    if (!FrameIsKnown(*this)) WhenFrameIsKnown(*this, *this, [this] { Place(); });
    RunGuarded([this] { book_.Start(); });
}

void TForm1::Place() { move(MainWindowPlace(screen()->geometry().size(), frameGeometry().size())); }

void TForm1::SpeedButton1Click() {
    RunGuarded([this] { book_.BeginNew(); });
}

void TForm1::SpeedButton2Click() {
    RunGuarded([this] {
        const TWaitCursor waitCursor;
        book_.Delete();
    });
}

void TForm1::SpeedButton3Click() {
    RunGuarded([this] { book_.BeginChange(); });
}

void TForm1::SpeedButton4Click() {
    RunGuarded([this] { RunModally(searchDialog_); });
}

void TForm1::SpeedButton5Click() {
    RunGuarded([this] { RunModally(infoDialog_); });
}

void TForm1::SpeedButton6Click() {
    RunGuarded([this] { book_.Previous(); });
}

void TForm1::SpeedButton7Click() {
    RunGuarded([this] { book_.Next(); });
}

int RunNodrix(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setWindowIcon(QIcon(ProgramIcon()));
    ApplyClassicLook(application);
    JoinDesktop(application);

    TForm1 form1;
    // The dialogs, in this order, each created once for the whole run so that
    // their controls keep their contents from one showing to the next.
    std::unique_ptr<QDialog> form2 = std::make_unique<TForm2>(form1.Book(), &form1);
    // The search dialog places itself by the main window: its FormCreate runs now.
    auto form3 = std::make_unique<TForm3>(form1.Book(), form1);
    auto form4 = std::make_unique<TForm4>(form1.Book(), form1);
    form1.AttachDialogs(form2.get(), form3.get(), form4.get());

    form1.show();
    return QApplication::exec();
}
