#include <QDialog>
#include <QScreen>
#include <QtTest>

#include "ui/Look.h"

class LookTest : public QObject {
    Q_OBJECT
private slots:
    void theMiddleOfAnArea_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<int>("halving");
        QTest::addColumn<QPoint>("place");
        const int room = int(THalving::Room);
        const int each = int(THalving::Each);
        QTest::newRow("room halved") << QRect(0, 0, 1024, 768) << QSize(385, 298) << room << QPoint(319, 235);
        QTest::newRow("each halved: a pixel on for an odd window")
            << QRect(0, 0, 1024, 768) << QSize(385, 298) << each << QPoint(320, 235);
        QTest::newRow("odd area and odd window alike")
            << QRect(0, 0, 1023, 767) << QSize(385, 299) << each << QPoint(319, 234);
        QTest::newRow("an area below a panel")
            << QRect(0, 26, 1024, 742) << QSize(376, 275) << room << QPoint(324, 26 + 233);
        QTest::newRow("a second screen to the right")
            << QRect(1024, 0, 1280, 1024) << QSize(376, 275) << room << QPoint(1024 + 452, 374);
        QTest::newRow("a screen left of the first, above it")
            << QRect(-800, -600, 800, 600) << QSize(376, 275) << each << QPoint(-800 + 212, -600 + 163);
        QTest::newRow("a window larger than the area leaves it on both sides")
            << QRect(100, 50, 300, 200) << QSize(376, 275) << room << QPoint(100 - 38, 50 - 37);
    }

    void theMiddleOfAnArea() {
        QFETCH(QRect, area);
        QFETCH(QSize, frame);
        QFETCH(int, halving);
        QFETCH(QPoint, place);
        QCOMPARE(MiddleOf(area, frame, THalving(halving)), place);
    }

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
        QTRY_COMPARE(
            window.frameGeometry().topLeft(),
            MiddleOf(window.screen()->availableGeometry(), window.frameGeometry().size(), THalving::Room));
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
