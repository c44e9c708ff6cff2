#include "ControlPlace.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QtTest>

namespace {

void VerifyGrowsToItsText(const QWidget& control, const QRect& place) {
    QCOMPARE(control.pos(), place.topLeft());
    QCOMPARE(control.height(), place.height());
    QVERIFY(control.width() >= place.width());
    QVERIFY(control.width() >= control.sizeHint().width());
}

}  // namespace

void VerifyControlPlace(const QWidget& control, const QRect& place, const QString& text) {
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        QCOMPARE(label->text(), text);
        VerifyGrowsToItsText(control, place);
        return;
    }
    if (auto* checkBox = qobject_cast<const QCheckBox*>(&control)) {
        QCOMPARE(checkBox->text(), text);
        VerifyGrowsToItsText(control, place);
        return;
    }
    QCOMPARE(control.geometry(), place);
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->sizeHint().width() <= button->width());
    }
}

void VerifyFixedDialog(const QDialog& dialog, const QString& name, const QString& caption, QSize client) {
    QCOMPARE(dialog.objectName(), name);
    QCOMPARE(dialog.windowTitle(), caption);
    QCOMPARE(dialog.size(), client);
    QCOMPARE(dialog.minimumSize(), client);
    QCOMPARE(dialog.maximumSize(), client);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        const QFontInfo font(control->font());
        QCOMPARE(font.pixelSize(), 11);
        QVERIFY(!font.bold());
    }
}
