#include "Nodrix.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <optional>

#include "ControlTable.h"
#include "Cursors.h"
#include "Desktop.h"
#include "HandlerGuard.h"
#include "Look.h"
#include "MessageBoxes.h"
#include "Neu.h"
#include "NoteText.h"
#include "Pictures.h"
#include "Suchen.h"
#include "Unit4.h"
#include "Windows1252.h"

namespace {

// A field of the card: its label, the bevel that frames it and the field.
struct TFieldControls {
    TControl Label;
    TControl Bevel;
    TControl Field;
};

// In the order of TRecordTexts; the last one is the memo.
const std::array<TFieldControls, 5> kFields = {{
    {{"Label1", TControlKind::Label, {14, 9, 31, 13}, "Name:"},
     {"Bevel1", TControlKind::Bevel, {14, 22, 252, 18}},
     {"Edit1", TControlKind::Edit, {17, 24, 246, 15}}},
    {{"Label2", TControlKind::Label, {14, 47, 44, 13}, "Anschrift:"},
     {"Bevel2", TControlKind::Bevel, {14, 60, 252, 18}},
     {"Edit2", TControlKind::Edit, {17, 62, 246, 15}}},
    {{"Label4", TControlKind::Label, {14, 85, 81, 13}, "Postleitzahl / Ort:"},
     {"Bevel3", TControlKind::Bevel, {14, 98, 252, 18}},
     {"Edit3", TControlKind::Edit, {17, 100, 246, 15}}},
    {{"Label3", TControlKind::Label, {14, 124, 39, 13}, "Telefon:"},
     {"Bevel4", TControlKind::Bevel, {14, 137, 252, 18}},
     {"Edit4", TControlKind::Edit, {17, 139, 246, 15}}},
    {{"Label5", TControlKind::Label, {14, 163, 39, 13}, "Notizen:"},
     {"Bevel5", TControlKind::Bevel, {14, 176, 252, 73}},
     {"Memo1", TControlKind::Memo, {17, 178, 246, 68}}},
}};

struct TSpeedButton {
    TControl Button;
    const char* Hint;
    TButtonPicture Picture;
    // The book's name for the button whose availability it sets; Info and
    // Neu are always available.
    std::optional<TCommandButton> Command;
    void (TForm1::*Click)();
};

// From top to bottom. The arrows have neither caption nor hint; their
// accessible names are the program's own.
const std::array<TSpeedButton, 7> kButtons = {{
    {{"SpeedButton5", TControlKind::Button, {282, 16, 79, 34}, "Info"},
     "Programminformation",
     TButtonPicture::Info,
     std::nullopt,
     &TForm1::SpeedButton5Click},
    {{"SpeedButton1", TControlKind::Button, {282, 53, 79, 34}, "Neu"},
     "Neuen Datensatz erzeugen",
     TButtonPicture::New,
     std::nullopt,
     &TForm1::SpeedButton1Click},
    {{"SpeedButton3", TControlKind::Button, {282, 90, 79, 34}, "Ändern"},
     "Aktuellen Datensatz ändern",
     TButtonPicture::Change,
     TCommandButton::Change,
     &TForm1::SpeedButton3Click},
    {{"SpeedButton2", TControlKind::Button, {282, 127, 79, 34}, "Löschen"},
     "Aktuellen Datensatz löschen",
     TButtonPicture::Delete,
     TCommandButton::Delete,
     &TForm1::SpeedButton2Click},
    {{"SpeedButton4", TControlKind::Button, {282, 164, 79, 34}, "Suchen"},
     "Datensatz suchen",
     TButtonPicture::Search,
     TCommandButton::Search,
     &TForm1::SpeedButton4Click},
    {{"SpeedButton6", TControlKind::Button, {282, 201, 39, 54}},
     "",
     TButtonPicture::Previous,
     TCommandButton::Previous,
     &TForm1::SpeedButton6Click},
    {{"SpeedButton7", TControlKind::Button, {321, 201, 40, 54}},
     "",
     TButtonPicture::Next,
     TCommandButton::Next,
     &TForm1::SpeedButton7Click},
}};

const char* const kPreviousArrowName = "Vorheriger Datensatz";
const char* const kNextArrowName = "Nächster Datensatz";

QString AccessibleNameOf(const TSpeedButton& button) {
    if (button.Picture == TButtonPicture::Previous) return QString::fromUtf8(kPreviousArrowName);
    if (button.Picture == TButtonPicture::Next) return QString::fromUtf8(kNextArrowName);
    return QString::fromUtf8(button.Button.Text);
}

// The name a screen reader reads for a field: its label without the colon.
QString FieldNameOf(const TFieldControls& field) {
    QString caption = QString::fromUtf8(field.Label.Text);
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

void MakeDisplayOnly(QLineEdit& edit) {
    edit.setReadOnly(true);
    edit.setFrame(false);
    MakeDisplayOnly(static_cast<QWidget&>(edit));
}

void MakeDisplayOnly(QPlainTextEdit& memo) {
    memo.setReadOnly(true);
    memo.setFrameShape(QFrame::NoFrame);
    memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.document()->setDocumentMargin(1);
    MakeDisplayOnly(static_cast<QWidget&>(memo));
}

// The labels are drawn in the tooltip colour; bevel and field carry the
// field's name for screen readers.
void MakeField(QWidget& window, const TFieldControls& controls) {
    MakeControls(window, &controls.Label, &controls.Field + 1);
    auto* label = ControlNamed<QLabel>(window, controls.Label.Name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipBase));
    label->setPalette(palette);
    label->setAccessibleName(label->text());
    ControlNamed<QWidget>(window, controls.Bevel.Name)->setAccessibleName(FieldNameOf(controls));
    ControlNamed<QWidget>(window, controls.Field.Name)->setAccessibleName(FieldNameOf(controls));
}

QPushButton* MakeSpeedButton(QWidget& window, const TSpeedButton& controls) {
    MakeControls(window, &controls.Button, &controls.Button + 1);
    auto* button = ControlNamed<QPushButton>(window, controls.Button.Name);
    button->setIcon(ButtonIcon(controls.Picture));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(QString::fromUtf8(controls.Hint));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setAccessibleName(AccessibleNameOf(controls));
    button->setAccessibleDescription(button->toolTip());
    return button;
}

void RunModally(QDialog* dialog) {
    if (dialog != nullptr) dialog->exec();
}

}  // namespace

QPoint MainWindowPlace(const QRect& area, int screenHeight, QSize window) {
    QPoint place = MiddleOf(area, window, THalving::Each);
    if (screenHeight == 480) place.setY(area.top() + 10);
    if (screenHeight == 600) place.setY(area.top() + 50);
    return place;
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
    FormCreate();
}

void TForm1::CreateControls() {
    for (const TFieldControls& field : kFields) MakeField(*this, field);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i] = ControlNamed<QLineEdit>(*this, kFields[i].Field.Name);
        MakeDisplayOnly(*edits_[i]);
    }
    memo_ = ControlNamed<QPlainTextEdit>(*this, kFields[4].Field.Name);
    MakeDisplayOnly(*memo_);
    for (const TSpeedButton& button : kButtons) {
        connect(MakeSpeedButton(*this, button), &QPushButton::clicked, this, button.Click);
    }
    // When the window is created, only the previous arrow is disabled.
    SetButtonEnabled(TCommandButton::Previous, false);
}

void TForm1::AttachDialogs(QDialog* entry, QDialog* search, QDialog* info) {
    entryDialog_ = entry;
    searchDialog_ = search;
    infoDialog_ = info;
}

QPushButton* TForm1::Button(TCommandButton command) const {
    const auto row = std::find_if(kButtons.begin(), kButtons.end(), [command](const TSpeedButton& button) {
        return button.Command == command;
    });
    return ControlNamed<QPushButton>(*this, row->Button.Name);
}

void TForm1::ShowRecord(const TRecordTexts& texts) {
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        edits_[i]->setText(FromWindows1252(texts[i]));
        // A text longer than the field shows its beginning.
        edits_[i]->setCursorPosition(0);
    }
    memo_->setPlainText(NoteLines(texts[4]));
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

void TForm1::Place() {
    move(MainWindowPlace(FreeArea(*this), screen()->geometry().height(), frameGeometry().size()));
}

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
