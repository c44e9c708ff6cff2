#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cerrno>
#include <functional>
#include <optional>

#include "ControlPlace.h"
#include "DialogSteps.h"
#include "ModalBox.h"
#include "book/AddressBook.h"
#include "support/FakeView.h"
#include "support/FaultyFileServices.h"
#include "support/TempDirectory.h"
#include "ui/Look.h"
#include "ui/Nodrix.h"
#include "ui/Pictures.h"
#include "ui/Unit4.h"

namespace {

// The info box over a book whose file calls a test can make fail, with a
// bare stand-in for the main window that the fake view speaks for.
struct TInfoRig {
    // Starts the book on that many records and steps to the given one.
    void StartOn(int records, int current) {
        std::vector<std::string> names;
        for (int i = 0; i < records; ++i) names.push_back("Karte " + std::to_string(i + 1));
        WriteNamedRecords(names);
        book.Start();
        for (int i = 0; i < current; ++i) book.Next();
    }
    // Opens the box modally and runs the steps while it is open.
    void WhileOpen(const std::function<void()>& steps) {
        ::WhileOpen([this] { dialog.exec(); },
                    [&](QWidget& modal) {
                        QCOMPARE(&modal, &dialog);
                        steps();
                    });
    }
    // The two figures as the box shows them while it is open.
    QStringList FiguresShown() {
        QStringList figures;
        WhileOpen([&] { figures = Figures(); });
        return figures;
    }
    QStringList Figures() {
        return {Control<QLabel>(dialog, "Label4")->text(), Control<QLabel>(dialog, "Label6")->text()};
    }

    TFaultyFileServices files;
    TFakeView view;
    TAddressBook book{view, files};
    QWidget mainWindow;
    TForm4 dialog{book, mainWindow};
};

}  // namespace

class Unit4Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplyClassicLook(*qApp); }
    void init() { directory_.emplace(); }
    void cleanup() { directory_.reset(); }

    void isAFixedDialogCaptionedInfo() {
        TInfoRig rig;
        VerifyFixedDialog(rig.dialog, QStringLiteral("Form4"), QStringLiteral("Info über Nodrix 97"),
                          {340, 256});
    }

    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Image1") << "Image1" << QRect(24, 25, 33, 35) << "";
        QTest::newRow("Label1") << "Label1" << QRect(81, 18, 245, 56)
                                << "Nodrix 97 für Windows 95\nVersion 1.0\nDie Nodrix-Entwickler";
        QTest::newRow("Panel1") << "Panel1" << QRect(80, 160, 246, 2) << "";
        QTest::newRow("Label3") << "Label3" << QRect(83, 170, 113, 13) << "Anzahl der Datensätze: ";
        QTest::newRow("Label4") << "Label4" << QRect(229, 171, 26, 13) << "0";
        QTest::newRow("Label5") << "Label5" << QRect(83, 191, 95, 13) << "Aktueller Datensatz:";
        QTest::newRow("Label6") << "Label6" << QRect(229, 190, 26, 13) << "0";
        QTest::newRow("Button1") << "Button1" << QRect(239, 223, 86, 23) << "OK";
    }

    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TInfoRig rig;
        auto* control = rig.dialog.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget(), &rig.dialog);
        VerifyControlPlace(*control, place, text);
        QVERIFY(control->geometry().right() < rig.dialog.width());
        QCOMPARE(control->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));
    }

    void picturesTextsAndSeparator() {
        TInfoRig rig;
        QDialog& dialog = rig.dialog;
        QCOMPARE(Control<QLabel>(dialog, "Image1")->pixmap().toImage(), ProgramIcon().toImage());
        // Three lines at its fixed width.
        auto* about = Control<QLabel>(dialog, "Label1");
        QVERIFY(about->wordWrap());
        QCOMPARE(about->width(), 245);
        QVERIFY(about->heightForWidth(about->width()) <= about->height());

        // Our own notice, in the free space above the separator.
        auto* notice = Control<QLabel>(dialog, "Label2");
        QVERIFY(notice->text().contains(QStringLiteral("„Daten.dat“")));
        QVERIFY(notice->geometry().top() > about->geometry().bottom());
        QVERIFY(notice->geometry().bottom() < 160);
        QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());

        auto* separator = Control<QFrame>(dialog, "Panel1");
        QCOMPARE(separator->frameShape(), QFrame::Panel);
        QCOMPARE(separator->frameShadow(), QFrame::Sunken);
        QVERIFY(Control<QPushButton>(dialog, "Button1")->isDefault());
    }

    void figuresFollowTheBook_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("figures");
        QTest::newRow("empty file: 0 of 0") << 0 << 0 << QStringList{"0", "0"};
        QTest::newRow("one record") << 1 << 0 << QStringList{"1", "1"};
        QTest::newRow("five records, the third current") << 5 << 2 << QStringList{"5", "3"};
        QTest::newRow("five records, the last current") << 5 << 4 << QStringList{"5", "5"};
    }

    void figuresFollowTheBook() {
        QFETCH(int, records);
        QFETCH(int, current);
        QFETCH(QStringList, figures);
        TInfoRig rig;
        rig.StartOn(records, current);
        QCOMPARE(rig.FiguresShown(), figures);
    }

    void afterANewRecordTheFiguresHaveGrown() {
        TInfoRig rig;
        rig.StartOn(3, 1);
        QCOMPARE(rig.FiguresShown(), (QStringList{"3", "2"}));
        rig.view.EntryDialog = [&] { rig.book.Commit({"Neu", "", "", "", ""}); };
        rig.book.BeginNew();
        QCOMPARE(rig.FiguresShown(), (QStringList{"4", "4"}));
    }

    // The box still opens, with the figures of its previous showing.
    void aFailedCountKeepsTheFiguresAndShowsTheError_data() {
        QTest::addColumn<bool>("fileHeldByAnotherCopy");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("error");
        QTest::newRow("file never opened: the figures it was created with")
            << true << QStringList{"0", "0"} << "I/O-Fehler 103.";
        QTest::newRow("count fails after a showing: that showing's figures")
            << false << QStringList{"3", "2"} << "I/O-Fehler 12.";
    }

    void aFailedCountKeepsTheFiguresAndShowsTheError() {
        QFETCH(bool, fileHeldByAnotherCopy);
        QFETCH(QStringList, figures);
        QFETCH(QString, error);
        TInfoRig rig;
        WriteNamedRecords({"Anna", "Bernd", "Clara"});
        std::optional<TRecordStore> otherCopy;
        if (fileHeldByAnotherCopy) {
            otherCopy.emplace("Daten.dat");
            otherCopy->OpenExisting();
            QVERIFY_THROWS_EXCEPTION(StoreError, rig.book.Start());
        } else {
            rig.book.Start();
            rig.book.Next();
            QCOMPARE(rig.FiguresShown(), figures);
            rig.files.FailEvery(TFileCall::FStat, ENOMEM);
        }
        std::optional<TBoxAnswer> errorBox;
        errorBox.emplace();
        rig.WhileOpen([&] {
            QVERIFY(errorBox->Answered());
            QCOMPARE(rig.Figures(), figures);
        });
        QCOMPARE(errorBox->Contents().Text, error);
    }

    void escapeDoesNothingWhileEnterAndOkClose_data() {
        QTest::addColumn<int>("key");  // 0: a click on "OK"
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("OK") << 0 << true;
    }

    void escapeDoesNothingWhileEnterAndOkClose() {
        QFETCH(int, key);
        QFETCH(bool, closes);
        TInfoRig rig;
        rig.StartOn(1, 0);
        rig.WhileOpen([&] {
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(rig.dialog, "Button1"));
            if (key == 0) {
                QTest::mouseClick(Control<QPushButton>(rig.dialog, "Button1"), Qt::LeftButton);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            }
            QCOMPARE(rig.dialog.isVisible(), !closes);
        });
    }

    void theCloseBoxCloses() {
        TInfoRig rig;
        rig.StartOn(1, 0);
        rig.WhileOpen([&] {
            rig.dialog.close();
            QVERIFY(!rig.dialog.isVisible());
        });
    }

    // Centred on the screen the first time, then where it was left.
    void placedOnTheScreenOnceThenWhereItWasLeft() {
        TInfoRig rig;
        rig.StartOn(1, 0);
        rig.mainWindow.setGeometry(10, 20, 377, 271);
        rig.mainWindow.show();
        QPoint left;
        rig.WhileOpen([&] {
            const QPoint offCentre =
                rig.dialog.frameGeometry().center() - rig.dialog.screen()->availableGeometry().center();
            QVERIFY2(std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1,
                     qPrintable(QStringLiteral("%1, %2 off").arg(offCentre.x()).arg(offCentre.y())));
            left = rig.dialog.pos() + QPoint(-50, 30);
            rig.dialog.move(left);
        });
        rig.WhileOpen([&] { QCOMPARE(rig.dialog.pos(), left); });
    }

    void theMainWindowsInfoButtonShowsIt() {
        WriteNamedRecords({"Anna", "Bernd", "Clara"});
        TForm1 form1;
        TForm4 form4(form1.Book(), form1);
        form1.AttachDialogs(nullptr, nullptr, &form4);
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));
        QTest::mouseClick(Control<QAbstractButton>(form1, "SpeedButton7"), Qt::LeftButton);
        QStringList figures;
        TModalAnswer answer([&](QWidget& modal) {
            QCOMPARE(&modal, &form4);
            figures = {Control<QLabel>(form4, "Label4")->text(), Control<QLabel>(form4, "Label6")->text()};
            modal.close();
        });
        QTest::mouseClick(Control<QAbstractButton>(form1, "SpeedButton5"), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(figures, (QStringList{"3", "2"}));
    }

private:
    std::optional<TTempDirectory> directory_;
};

QTEST_MAIN(Unit4Test)
#include "Unit4Test.moc"
