#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "ModalBox.h"
#include "store/StoreError.h"
#include "ui/HandlerGuard.h"
#include "ui/Look.h"
#include "ui/MessageBoxes.h"

namespace {

void Fail(int storeCode, const QString& otherError) {
    if (storeCode != 0) throw StoreError(storeCode);
    throw std::runtime_error(otherError.toStdString());
}

}  // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplyClassicLook(*qApp); }

    void confirmationAnswersYesOnlyForJa_data() {
        QTest::addColumn<TReply>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("click Ja") << TReply::ClickYes << true;
        QTest::newRow("Enter presses the default Ja") << TReply::Enter << true;
        QTest::newRow("access key J") << TReply::KeyJ << true;
        QTest::newRow("click Nein") << TReply::ClickNo << false;
        QTest::newRow("access key N") << TReply::KeyN << false;
        QTest::newRow("Esc") << TReply::Escape << false;
        QTest::newRow("close box") << TReply::CloseBox << false;
    }

    void confirmationAnswersYesOnlyForJa() {
        QFETCH(TReply, reply);
        QFETCH(bool, confirmed);
        TBoxContents contents;
        QString defaultButton;
        QString focusedButton;
        TModalAnswer answer([&](QWidget& modal) {
            auto& box = dynamic_cast<QMessageBox&>(modal);
            contents = ContentsOf(box);
            defaultButton = box.defaultButton() != nullptr ? box.defaultButton()->text() : QString();
            auto* focused = qobject_cast<QAbstractButton*>(box.focusWidget());
            focusedButton = focused != nullptr ? focused->text() : QString();
            Reply(box, reply);
        });
        QCOMPARE(AskDeleteConfirmation(), confirmed);
        QVERIFY(answer.Answered());
        QCOMPARE(contents.Caption, QStringLiteral("Bestätigen"));
        QCOMPARE(contents.Text, QStringLiteral("Diesen Datensatz wirklich löschen?"));
        QCOMPARE(contents.Icon, QMessageBox::Question);
        QCOMPARE(contents.Buttons, (QStringList{"&Ja", "&Nein"}));
        QCOMPARE(defaultButton, QStringLiteral("&Ja"));
        QCOMPARE(focusedButton, QStringLiteral("&Ja"));
        QCOMPARE(contents.Modality, Qt::ApplicationModal);
        QVERIFY(contents.CentredOnScreen);
    }

    void nothingFoundNotice() {
        TBoxAnswer answer;
        ShowNothingFoundNotice();
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Contents().Caption, QStringLiteral("Nodrix 97"));
        QCOMPARE(answer.Contents().Text, QStringLiteral("Keine weiteren Datensätze gefunden"));
        QCOMPARE(answer.Contents().Icon, QMessageBox::NoIcon);
        QCOMPARE(answer.Contents().Buttons, QStringList{"OK"});
        QCOMPARE(answer.Contents().Modality, Qt::ApplicationModal);
        QVERIFY(answer.Contents().CentredOnScreen);
    }

    // Where the notice's text is drawn: as much room on its left as on its right.
    void theNoticesTextStandsInTheMiddle() {
        int left = -1;
        int right = -1;
        TModalAnswer answer([&](QWidget& modal) {
            auto& box = dynamic_cast<QMessageBox&>(modal);
            const auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(text != nullptr);
            const QImage image = box.grab().toImage();
            const QColor background = box.palette().color(QPalette::Window);
            const QRect band(0, text->geometry().top(), image.width(), text->height());
            int first = image.width();
            int last = -1;
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) == background) continue;
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
            left = first;
            right = image.width() - 1 - last;
            box.accept();
        });
        ShowNothingFoundNotice();
        QVERIFY(answer.Answered());
        QVERIFY2(left > 0 && std::abs(left - right) <= 1,
                 qPrintable(QStringLiteral("%1 px left, %2 px right").arg(left).arg(right)));
    }

    void guardShowsTheErrorWithAFullStopAndGoesOn_data() {
        QTest::addColumn<int>("storeCode");  // 0: no store error
        QTest::addColumn<QString>("otherError");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code 103") << 103 << QString() << QStringLiteral("I/O-Fehler 103.");
        QTest::newRow("after a bracket") << 100 << QString() << QStringLiteral("Lesen nach Dateiende (EOF).");
        QTest::newRow("umlaut in the message")
            << 4 << QString() << QStringLiteral("Zu viele Dateien geöffnet.");
        QTest::newRow("other exception")
            << 0 << QStringLiteral("Speicher erschöpft") << QStringLiteral("Speicher erschöpft.");
        QTest::newRow("a full stop of its own")
            << 0 << QStringLiteral("Fertig.") << QStringLiteral("Fertig..");
    }

    void guardShowsTheErrorWithAFullStopAndGoesOn() {
        QFETCH(int, storeCode);
        QFETCH(QString, otherError);
        QFETCH(QString, shown);
        bool stepAfterTheErrorRan = false;
        TBoxAnswer answer;
        RunGuarded([&] {
            Fail(storeCode, otherError);
            stepAfterTheErrorRan = true;
        });
        QVERIFY(answer.Answered());
        QVERIFY(!stepAfterTheErrorRan);
        QCOMPARE(answer.Contents().Text, shown);
        QCOMPARE(answer.Contents().Caption, QStringLiteral("Nodrix 97"));
        QCOMPARE(answer.Contents().Icon, QMessageBox::Critical);
        QCOMPARE(answer.Contents().Buttons, QStringList{"OK"});
        QCOMPARE(answer.Contents().Modality, Qt::ApplicationModal);
        QVERIFY(answer.Contents().CentredOnScreen);
    }

    void guardRunsABodyWithoutErrorWithoutABox() {
        bool ran = false;
        TBoxAnswer answer;
        RunGuarded([&] { ran = true; });
        QVERIFY(ran);
        QTest::qWait(50);
        QVERIFY(!answer.Answered());
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
