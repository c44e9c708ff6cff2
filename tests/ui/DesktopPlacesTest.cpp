// The program's windows on a real X display under a window manager (see
// on-desktop): where their frames stand when they open again and again, and
// where the keyboard focus is.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>
#include <optional>

#include "DialogSteps.h"
#include "ModalBox.h"
#include "support/TempDirectory.h"
#include "ui/Look.h"
#include "ui/Neu.h"
#include "ui/Nodrix.h"
#include "ui/Suchen.h"
#include "ui/Unit4.h"

namespace {

constexpr QPoint kDrag{60, 40};

// Where the X server has a window's inside, asked apart from the program.
QPoint PlaceOnTheServer(const QWidget& window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    xwininfo.waitForFinished();
    const QString answer = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    auto number = [&answer](const char* key) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(key)));
        return line.match(answer).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y")};
}

// Where a window's frame stands once the window manager has framed it and
// the window has stopped moving; the program's idea of the place must be
// where the window really is, or its lists and hints open off it.
QPoint SettledPlace(QWidget& window) {
    QPoint place = window.frameGeometry().topLeft();
    for (int calm = 0, polls = 0; calm < 3 && polls < 40; ++polls) {
        QTest::qWait(50);
        const QPoint now = window.frameGeometry().topLeft();
        calm = FrameIsKnown(window) && now == place ? calm + 1 : 0;
        place = now;
    }
    if (window.geometry().topLeft() != PlaceOnTheServer(window)) {
        qWarning() << "the program has the window at" << window.geometry().topLeft() << "the server at"
                   << PlaceOnTheServer(window);
        return {-1, -1};
    }
    return place;
}

// Drags the window by its caption with the mouse, as a user does; the window
// manager moves it, the program only hears of it. Slowly, in small steps:
// a window manager on a busy machine takes its time to see a press as the
// start of a drag.
void DragByCaption(QWidget& window, QPoint by) {
    const QRect frame = window.frameGeometry();
    const QPoint grip(frame.center().x(), frame.top() + (window.geometry().top() - frame.top()) / 2);
    auto to = [](QPoint point) {
        return QStringList{"mousemove", QString::number(point.x()), QString::number(point.y()), "sleep",
                           "0.1"};
    };
    QStringList steps = to(grip) + QStringList{"sleep", "0.3", "mousedown", "1", "sleep", "0.3"};
    constexpr int kSteps = 6;
    for (int step = 1; step <= kSteps; ++step) steps += to(grip + by * step / kSteps);
    steps += QStringList{"sleep", "0.3", "mouseup", "1", "sleep", "0.3"};
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), steps), 0);
}

}  // namespace

class DesktopPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool fehlt (scripts/install-deps)");
        ApplyClassicLook(*qApp);
        directory_.emplace();
        WriteFileBytes("Daten.dat", FileOf({NamedRecord("Anna"), NamedRecord("Bernd")}));
        form1_.emplace();
        form2_.emplace(form1_->Book(), &*form1_);
        form3_.emplace(form1_->Book(), *form1_);
        form4_.emplace(form1_->Book(), *form1_);
        form1_->AttachDialogs(&*form2_, &*form3_, &*form4_);
        form1_->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*form1_));
        SettledPlace(*form1_);
    }
    void cleanupTestCase() {
        form4_.reset();
        form3_.reset();
        form2_.reset();
        form1_.reset();
        directory_.reset();
    }

    void theMainWindowStandsInTheMiddleOfTheFreeArea() {
        const QRect frame = form1_->frameGeometry();
        const QScreen& screen = *form1_->screen();
        QCOMPARE(frame.topLeft(),
                 MainWindowPlace(screen.availableGeometry(), screen.geometry().height(), frame.size()));
    }

    void dialogsOpenWhereTheyWereLeft_data() {
        QTest::addColumn<QString>("button");  // in the main window
        QTest::addColumn<int>("closingKey");
        QTest::newRow("entry dialog, Neu") << "SpeedButton1" << int(Qt::Key_Escape);
        QTest::newRow("entry dialog, Ändern, closed by OK") << "SpeedButton3" << int(Qt::Key_Return);
        QTest::newRow("search dialog") << "SpeedButton4" << int(Qt::Key_Escape);
        QTest::newRow("info dialog") << "SpeedButton5" << int(Qt::Key_Return);
    }

    // Opened three times, a dialog stands where it stood; dragged away, it
    // opens where it was dragged to.
    void dialogsOpenWhereTheyWereLeft() {
        QFETCH(QString, button);
        QFETCH(int, closingKey);
        nativeWindows_.clear();
        QList<QPoint> places;
        for (int opening = 0; opening < 3; ++opening) places << OpenAndClose(button, closingKey, {});
        QCOMPARE(places[1], places[0]);
        QCOMPARE(places[2], places[0]);
        const QPoint dragged = OpenAndClose(button, closingKey, kDrag);
        QCOMPARE(dragged, places[0] + kDrag);
        QCOMPARE(OpenAndClose(button, closingKey, {}), dragged);
        // One window on the server for all openings.
        QCOMPARE(QSet<WId>(nativeWindows_.begin(), nativeWindows_.end()).size(), 1);
    }

private:
    // Opens the dialog by its button, takes its place once it has settled,
    // drags it if asked, and closes it with the key; the place where it was
    // left comes back.
    QPoint OpenAndClose(const QString& button, int closingKey, QPoint drag) {
        QPoint place;
        ::WhileOpen(
            [&] { QTest::mouseClick(Control<QAbstractButton>(*form1_, qPrintable(button)), Qt::LeftButton); },
            [&](QWidget& dialog) {
                nativeWindows_ << dialog.winId();
                place = SettledPlace(dialog);
                // The keys go where a user's would: into the first field of
                // the entry dialog at every opening.
                if (&dialog == &*form2_)
                    QCOMPARE(QApplication::focusWidget(), Control<QWidget>(dialog, "Edit1"));
                if (!drag.isNull()) {
                    DragByCaption(dialog, drag);
                    place = SettledPlace(dialog);
                }
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(closingKey));
                QTRY_VERIFY(!dialog.isVisible());
            });
        // The main window has the focus again before the next opening.
        if (!QTest::qWaitFor([this] { return form1_->isActiveWindow(); })) qWarning("main window not active");
        return place;
    }

    QList<WId> nativeWindows_;
    std::optional<TTempDirectory> directory_;
    std::optional<TForm1> form1_;
    std::optional<TForm2> form2_;
    std::optional<TForm3> form3_;
    std::optional<TForm4> form4_;
};

QTEST_MAIN(DesktopPlacesTest)
#include "DesktopPlacesTest.moc"
