#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "ModalBox.h"
#include "store/StoreError.h"
#include "ui/HandlerGuard.h"
#include "ui/Look.h"
#include "ui/MessageBoxes.h"

namespace {

enum class TReply { ClickYes, ClickNo, Enter, Escape, CloseBox, KeyJ, KeyN };

void Reply(QMessageBox& box, TReply reply) {
    QWidget* keyTarget = box.focusWidget() != nullptr ? box.focusWidget() : &box;
    switch (reply) {
    case TReply::ClickYes: ButtonOf(box, QStringLiteral("&Ja"))->click(); break;
    case TReply::ClickNo: ButtonOf(box, QStringLiteral("&Nein"))->click(); break;
    case TReply::Enter: QTest::keyClick(keyTarget, Qt::Key_Return); break;
    case TReply::Escape: QTest::keyClick(keyTarget, Qt::Key_Escape); break;
    case TReply::CloseBox: box.close(); break;
    case TReply::KeyJ: QTest::keyClick(keyTarget, Qt::Key_J); break;
    case TReply::KeyN: QTest::keyClick(keyTarget, Qt::Key_N); break;
    }
}

void Fail(int storeCode, const QString& otherError) {
    if (storeCode != 0) throw StoreError(storeCode);
    throw std::runtime_error(otherError.toStdString());
}

}  // namespace

Q_DECLARE_METATYPE(TReply)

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
