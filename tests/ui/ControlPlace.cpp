#include "ControlPlace.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

void VerifyControlPlace(const QWidget& control, const QRect& place, const QString& text) {
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->height(), place.height());
        QVERIFY(label->width() >= place.width());
        QVERIFY(label->width() >= label->sizeHint().width());
        return;
    }
    QCOMPARE(control.geometry(), place);
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->sizeHint().width() <= button->width());
    }
}
