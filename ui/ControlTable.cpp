#include "ControlTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "LimitedMemo.h"
#include "Look.h"
#include "StorableText.h"

namespace {

QString TextOf(const TControl& control) { return QString::fromUtf8(control.Text); }

// A one-line field that the focus has left shows where its text begins, as
// one that never had the focus; Qt would leave it scrolled to where the
// cursor was. A context menu or another window taking the focus for a while
// leaves cursor and selection as they are.
class TEditField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
            setCursorPosition(0);
        }
    }
};

QWidget* NewControl(QWidget& parent, const TControl& control) {
    switch (control.Kind) {
    case TControlKind::Label: return new QLabel(TextOf(control), &parent);
    case TControlKind::TextBlock: {
        auto* block = new QLabel(TextOf(control), &parent);
        block->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        block->setWordWrap(true);
        return block;
    }
    case TControlKind::Picture: {
        auto* picture = new QLabel(&parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return picture;
    }
    case TControlKind::Bevel: {
        auto* bevel = new QFrame(&parent);
        bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bevel->setLineWidth(1);
        return bevel;
    }
    case TControlKind::Edit: {
        auto* edit = new TEditField(&parent);
        if (control.Limit > 0) edit->setValidator(new TStorableTextValidator(control.Limit, edit));
        return edit;
    }
    case TControlKind::Memo:
        if (control.Limit > 0) return new TLimitedMemo(control.Limit, &parent);
        return new QPlainTextEdit(&parent);
    case TControlKind::Button: return new QPushButton(TextOf(control), &parent);
    case TControlKind::GroupBox: return new QGroupBox(TextOf(control), &parent);
    case TControlKind::ComboBox: return new QComboBox(&parent);
    case TControlKind::CheckBox: return new QCheckBox(TextOf(control), &parent);
    }
    return nullptr;
}

bool GrowsToItsText(TControlKind kind) {
    return kind == TControlKind::Label || kind == TControlKind::CheckBox;
}

bool IsTextField(TControlKind kind) { return kind == TControlKind::Edit || kind == TControlKind::Memo; }

}  // namespace

void MakeControls(QWidget& window, const TControl* first, const TControl* last) {
    QLabel* label = nullptr;
    for (const TControl* control = first; control != last; ++control) {
        QWidget& parent = control->In != nullptr ? *ControlNamed<QWidget>(window, control->In) : window;
        QWidget* made = NewControl(parent, *control);
        made->setObjectName(QLatin1String(control->Name));
        if (GrowsToItsText(control->Kind)) {
            FitToText(*made, control->Place);
        } else {
            made->setGeometry(control->Place);
        }
        if (IsTextField(control->Kind) && label != nullptr) label->setBuddy(made);
        if (control->Kind == TControlKind::Label) label = qobject_cast<QLabel*>(made);
        if (IsTextField(control->Kind)) label = nullptr;
    }
}
