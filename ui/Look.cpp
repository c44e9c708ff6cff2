#include "Look.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>

namespace {

const QString kFontFamily = QStringLiteral("MS Sans Serif");
constexpr int kFontPixelSize = 11;
// The classic tooltip colour, which the main window's labels are drawn in.
const QColor kInfoBackground(0xFF, 0xFF, 0xE1);

}  // namespace

QFont ClassicFont() {
    QFont::insertSubstitutions(kFontFamily, {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                             QStringLiteral("DejaVu Sans")});
    QFont font(kFontFamily);
    font.setPixelSize(kFontPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

void ApplyClassicLook(QApplication& application) {
    QStyle* style = QStyleFactory::create(QStringLiteral("Windows"));
    application.setStyle(style);  // the application takes ownership
    QPalette palette = style->standardPalette();
    palette.setColor(QPalette::ToolTipBase, kInfoBackground);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    application.setPalette(palette);
    application.setFont(ClassicFont());
}

void FitLabel(QLabel& label, QRect place) {
    place.setWidth(std::max(place.width(), label.sizeHint().width()));
    label.setGeometry(place);
}

bool FrameIsKnown(const QWidget& window) { return window.frameGeometry().size() != window.size(); }

namespace {

void MoveFrameToTheMiddle(QWidget& window) {
    // A window's position is that of its frame.
    const QSize frame = window.frameGeometry().size();
    const QRect screen = window.screen()->geometry();
    window.move(screen.x() + (screen.width() - frame.width()) / 2,
                screen.y() + (screen.height() - frame.height()) / 2);
}

// Under a window manager a window gets its frame only once it is on the
// screen, so a window centred before that was centred by its inner size:
// this centres it again, once, as soon as the frame is known.
class TCentreWhenFramed final : public QObject {
public:
    explicit TCentreWhenFramed(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(kName);
        window.installEventFilter(this);
    }

    static bool IsWatching(const QWidget& window) {
        return window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly) != nullptr;
    }

    // The frame comes without an event of its own; the window's next event
    // after it, often a paint, is the first chance to see it. The move waits
    // until that event is done.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() != QEvent::MetaCall && FrameIsKnown(window_)) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, &window_, [&window = window_] { MoveFrameToTheMiddle(window); });
            deleteLater();
        }
        return false;
    }

private:
    static inline const QString kName = QStringLiteral("CentreWhenFramed");
    QWidget& window_;
};

}  // namespace

void CentreOnScreen(QWidget& window) {
    MoveFrameToTheMiddle(window);
    if (!FrameIsKnown(window) && !TCentreWhenFramed::IsWatching(window)) {
        new TCentreWhenFramed(window);
    }
}
