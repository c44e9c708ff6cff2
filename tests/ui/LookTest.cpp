#include <QDialog>
#include <QScreen>
#include <QtTest>

#include "ui/Look.h"

class LookTest : public QObject {
    Q_OBJECT
private slots:
    // Centred before it is on the screen, a window has no frame yet; it is
    // centred again by its frame as soon as the frame is known.
    void aWindowCentredBeforeItHasAFrameIsCentredByItsFrame() {
        QDialog window;
        window.setFixedSize(366, 246);
        CentreOnScreen(window);
        QVERIFY(!FrameIsKnown(window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(FrameIsKnown(window));
        const QRect screen = window.screen()->geometry();
        const QSize frame = window.frameGeometry().size();
        QTRY_COMPARE(window.frameGeometry().topLeft(),
                     QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));
    }

    // Moved by the user afterwards, it stays where it was put.
    void aWindowCentredOnceStaysWhereItIsMoved() {
        QDialog window;
        window.setFixedSize(200, 100);
        CentreOnScreen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        window.move(40, 30);
        QTest::qWait(20);
        QCOMPARE(window.pos(), QPoint(40, 30));
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
