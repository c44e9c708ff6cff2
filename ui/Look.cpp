#include "Look.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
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

void CentreOnScreen(QWidget& window) {
    // A window's position is that of its frame.
    const QSize frame = window.frameGeometry().size();
    window.move(window.screen()->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}
