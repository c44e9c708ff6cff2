#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <optional>

#include "ControlPlace.h"
#include "DialogSteps.h"
#include "ModalBox.h"
#include "book/AddressBook.h"
#include "support/FakeView.h"
#include "support/TempDirectory.h"
#include "ui/Look.h"
#include "ui/Nodrix.h"
#include "ui/Suchen.h"

namespace {

// The dialog over a book of named records, with a bare stand-in for the
// main window that the fake view speaks for.
struct TDialogRig {
    explicit TDialogRig(const std::vector<std::string>& names) {
        WriteNamedRecords(names);
        book.Start();
    }
    template <typename T>
    T* Find(const char* name) {
        return Control<T>(dialog, name);
    }
    void WhileOpen(const std::function<void()>& steps) {
        ::WhileOpen([this] { dialog.exec(); }, [&](QWidget&) { steps(); });
    }

    TFakeView view;
    TAddressBook book{view};
    QWidget mainWindow;
    TForm3 dialog{book, mainWindow};
};

// The real main window with the dialog attached, as the start-up makes them.
struct TProgramRig {
    TProgramRig() {
        form1.AttachDialogs(nullptr, &form3, nullptr);
        form1.show();
        if (!QTest::qWaitForWindowExposed(&form1)) qFatal("main window not shown");
        // The places waiting for the main window's frame follow right after.
        QTest::qWait(20);
    }
    QString ShownName() { return Control<QLineEdit>(form1, "Edit1")->text(); }
    bool IsEnabled(const char* button) { return Control<QAbstractButton>(form1, button)->isEnabled(); }
    void WhileOpen(const std::function<void()>& steps) {
        ::WhileOpen(
            [this] { QTest::mouseClick(Control<QAbstractButton>(form1, "SpeedButton4"), Qt::LeftButton); },
            [&](QWidget& modal) {
                QCOMPARE(&modal, &form3);
                steps();
            });
    }
    QLineEdit* Edit1() { return Control<QLineEdit>(form3, "Edit1"); }

    TForm1 form1;
    TForm3 form3{form1.Book(), form1};
};

}  // namespace

class SuchenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplyClassicLook(*qApp); }
    void init() { directory_.emplace(); }
    void cleanup() { directory_.reset(); }

    void placementFollowsTheScreenHeight_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("640 x 480: fixed") << QRect(0, 0, 640, 480) << QPoint(262, 284);
        QTest::newRow("800 x 600: fixed") << QRect(0, 0, 800, 600) << QPoint(418, 401);
        QTest::newRow("1024 x 768: middle of the main window's bottom edge, 10 up")
            << QRect(0, 0, 1024, 768) << QPoint(323 + 383 / 2, 244 + 298 - 10);
        QTest::newRow("500 high: the designed place") << QRect(0, 0, 700, 500) << QPoint(547, 466);
        QTest::newRow("below 480: the designed place") << QRect(0, 0, 600, 400) << QPoint(547, 466);
        // A second screen right of or below the first: the fixed places are
        // counted from its own corner.
        QTest::newRow("640 x 480 right of another screen")
            << QRect(1920, 0, 640, 480) << QPoint(1920 + 262, 284);
        QTest::newRow("800 x 600 below another screen")
            << QRect(0, 1080, 800, 600) << QPoint(418, 1080 + 401);
        QTest::newRow("500 high, elsewhere: the designed place on it")
            << QRect(-700, 100, 700, 500) << QPoint(-700 + 547, 100 + 466);
        QTest::newRow("1024 x 768 elsewhere: still by the main window")
            << QRect(1920, 0, 1024, 768) << QPoint(323 + 383 / 2, 244 + 298 - 10);
    }

    void placementFollowsTheScreenHeight() {
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        // The main window's outer place and size.
        QCOMPARE(SearchDialogPlace(screen, QRect(323, 244, 383, 298)), expected);
    }

    // Placed once, when created, from the main window as it then stands.
    void theDialogIsPlacedWhenCreated() {
        QWidget mainWindow;
        mainWindow.setGeometry(120, 90, 377, 271);
        TFakeView view;
        TAddressBook book(view);
        const TForm3 dialog(book, mainWindow);
        QCOMPARE(dialog.pos(),
                 SearchDialogPlace(mainWindow.screen()->geometry(), mainWindow.frameGeometry()));
    }

    // Under a window manager the main window learns its frame only on the
    // screen and places itself again; the dialog follows that once.
    void theDialogIsPlacedByTheMainWindowsFrameOnceItIsKnown() {
        WriteNamedRecords({"Anna"});
        TProgramRig rig;
        QTRY_VERIFY(FrameIsKnown(rig.form1));
        const QRect screen = rig.form1.screen()->geometry();
        QVERIFY2(screen.height() > 600, "the place must depend on the main window");
        QTRY_COMPARE(rig.form3.pos(), SearchDialogPlace(screen, rig.form1.frameGeometry()));
        rig.form1.move(rig.form1.pos() + QPoint(5, 5));
        QTest::qWait(20);
        QCOMPARE(rig.form3.pos(), SearchDialogPlace(screen, rig.form1.frameGeometry().translated(-5, -5)));
    }

    // Showing it does not place it again: it opens where it was left, and
    // moving the main window does not move it.
    void theDialogOpensWhereItWasLeft() {
        WriteNamedRecords({"Anna"});
        TProgramRig rig;
        const QPoint created = rig.form3.pos();
        rig.WhileOpen([&] {
            QCOMPARE(rig.form3.pos(), created);
            rig.form3.move(created + QPoint(40, -30));
        });
        rig.form1.move(rig.form1.pos() + QPoint(5, 5));
        rig.WhileOpen([&] { QCOMPARE(rig.form3.pos(), created + QPoint(40, -30)); });
    }

    void isAFixedDialogCaptionedSuchen() {
        TDialogRig rig({"Anna"});
        VerifyFixedDialog(rig.dialog, QStringLiteral("Form3"), QStringLiteral("Suchen"), {370, 133});
    }

    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parent");
        QTest::newRow("Edit1") << "Edit1" << QRect(10, 11, 255, 21) << ""
                               << "Form3";
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(278, 11, 83, 27) << "Suchen"
                                 << "Form3";
        QTest::newRow("BitBtn2") << "BitBtn2" << QRect(278, 44, 83, 27) << "Schließen"
                                 << "Form3";
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(10, 41, 255, 81) << ""
                                   << "Form3";
        QTest::newRow("ComboBox1 in the group") << "ComboBox1" << QRect(41, 23, 173, 21) << ""
                                                << "GroupBox1";
        QTest::newRow("CheckBox1 the dialog's own")
            << "CheckBox1" << QRect(51, 95, 174, 18) << "Groß-/Kleinschreibung beachten"
            << "Form3";
    }

    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, parent);
        TDialogRig rig({"Anna"});
        auto* control = rig.dialog.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        VerifyControlPlace(*control, place, text);
        QCOMPARE(control->parentWidget()->objectName(), parent);
    }

    void controlsStartAsTheyShould() {
        TDialogRig rig({"Anna"});
        QVERIFY(rig.Find<QLineEdit>("Edit1")->text().isEmpty());
        QVERIFY(rig.Find<QPushButton>("BitBtn1")->isDefault());
        QCOMPARE(rig.Find<QGroupBox>("GroupBox1")->title(), QStringLiteral("Suchoptionen"));

        auto* checkBox = rig.Find<QCheckBox>("CheckBox1");
        QVERIFY(!checkBox->isChecked());
        // Seen above the group's frame, which it lies within, and still inside it.
        auto* group = rig.Find<QGroupBox>("GroupBox1");
        const QObjectList& stacking = rig.dialog.children();
        QVERIFY(stacking.indexOf(checkBox) > stacking.indexOf(group));
        QVERIFY(checkBox->geometry().right() <= group->geometry().right());

        auto* comboBox = rig.Find<QComboBox>("ComboBox1");
        QVERIFY(!comboBox->isEditable());
        QStringList items;
        for (int i = 0; i < comboBox->count(); ++i) items << comboBox->itemText(i);
        QCOMPARE(items, (QStringList{"Name", "Anschrift", "Postleitzahl / Ort", "Telefon", "Notizen"}));
        QCOMPARE(comboBox->currentText(), QStringLiteral("Name"));
        for (int i = 0; i < comboBox->count(); ++i) QCOMPARE(comboBox->view()->sizeHintForRow(i), 13);
    }

    void tabWalksTheControlsInOrder() {
        TDialogRig rig({"Anna"});
        rig.Find<QLineEdit>("Edit1")->setText(QStringLiteral("x"));  // so that "Suchen" takes the focus
        QStringList order;
        QWidget* widget = rig.Find<QWidget>("Edit1");
        for (int i = 0; i < 5; ++i) {
            order << widget->objectName();
            do widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus);
        }
        QCOMPARE(order, (QStringList{"Edit1", "BitBtn1", "BitBtn2", "ComboBox1", "CheckBox1"}));
        QCOMPARE(widget->objectName(), QStringLiteral("Edit1"));
    }

    void searchButtonIsEnabledExactlyWhileThereIsText() {
        TDialogRig rig({"Anna"});
        auto* edit = rig.Find<QLineEdit>("Edit1");
        auto* search = rig.Find<QPushButton>("BitBtn1");
        QVERIFY(!search->isEnabled());
        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(search->isEnabled());
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!search->isEnabled());
        edit->setText(QStringLiteral("Anna"));
        QVERIFY(search->isEnabled());
        edit->clear();
        QVERIFY(!search->isEnabled());
    }

    void searchTextHoldsWhatWindows1252Can_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("held");
        const QString x49(49, QLatin1Char('x'));
        QTest::newRow("umlauts and the euro sign stay")
            << QStringLiteral("Müller") << QStringLiteral(" 5 €") << QStringLiteral("Müller 5 €");
        QTest::newRow("a character beyond the code page becomes ?")
            << QStringLiteral("Ω") << QStringLiteral("mega") << QStringLiteral("?mega");
        QTest::newRow("one ? for a character outside the basic plane")
            << QString() << QStringLiteral("a\U0001F600b") << QStringLiteral("a?b");
        QTest::newRow("a paste is cut at 50") << QStringLiteral("ab") << QString(60, QLatin1Char('y'))
                                              << QStringLiteral("ab") + QString(48, QLatin1Char('y'));
        QTest::newRow("50 characters, also when the last is ?")
            << x49 << QStringLiteral("\U0001F600\U0001F600") << x49 + QLatin1Char('?');
    }

    void searchTextHoldsWhatWindows1252Can() {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, held);
        TDialogRig rig({"Anna"});
        auto* edit = rig.Find<QLineEdit>("Edit1");
        Type(edit, typed);
        QGuiApplication::clipboard()->setText(pasted);
        edit->paste();
        QCOMPARE(edit->text(), held);
    }

    void theBookGetsTheTextAsRecordBytes() {
        TDialogRig rig({"Anna", "Preis 5 \x80", "M\xFCller"});
        rig.WhileOpen([&] {
            auto* edit = rig.Find<QLineEdit>("Edit1");
            Type(edit, QStringLiteral("ü"));
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(rig.view.Shown[0], std::string("M\xFCller"));
            edit->setText(QStringLiteral("€"));
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(rig.view.Shown[0], std::string("Preis 5 \x80"));
        });
    }

    void enterSearchesOnlyWhileThereIsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("searchPos");
        QTest::newRow("empty: nothing happens") << QString() << "Anna Schmidt" << 0;
        QTest::newRow("a text: one step for each Enter") << "Schmidt"
                                                         << "Clara Schmidt" << 3;
    }

    void enterSearchesOnlyWhileThereIsText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, searchPos);
        TDialogRig rig({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
        rig.WhileOpen([&] {
            auto* edit = rig.Find<QLineEdit>("Edit1");
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Enter);
            QVERIFY(rig.dialog.isVisible());
            QCOMPARE(QString::fromStdString(rig.view.Shown[0]), shown);
            QCOMPARE(rig.book.SearchPos(), searchPos);
        });
    }

    void escapeClosesAndEndsTheSearch() {
        TDialogRig rig({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
        rig.WhileOpen([&] {
            auto* edit = rig.Find<QLineEdit>("Edit1");
            QTest::keyClicks(edit, QStringLiteral("Bernd"));
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Escape);
            QVERIFY(!rig.dialog.isVisible());
        });
        QCOMPARE(rig.book.SearchPos(), 0);
        QCOMPARE(rig.book.CurrentIndex(), 1);
        QVERIFY(rig.view.IsEnabled(TCommandButton::Previous));
        QVERIFY(rig.view.IsEnabled(TCommandButton::Next));
    }

    void everyWayOfClosingEndsTheSearch_data() {
        QTest::addColumn<int>("way");  // "Schließen", Esc, the close box
        QTest::newRow("Schließen") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }

    void everyWayOfClosingEndsTheSearch() {
        QFETCH(int, way);
        TDialogRig rig({"Anna", "Bernd", "Clara"});
        rig.WhileOpen([&] {
            rig.Find<QLineEdit>("Edit1")->setText(QStringLiteral("Clara"));
            QTest::mouseClick(rig.Find<QPushButton>("BitBtn1"), Qt::LeftButton);
            QCOMPARE(rig.book.SearchPos(), 3);
            switch (way) {
            case 0: QTest::mouseClick(rig.Find<QPushButton>("BitBtn2"), Qt::LeftButton); break;
            case 1: QTest::keyClick(&rig.dialog, Qt::Key_Escape); break;
            case 2: rig.dialog.close(); break;
            }
            QVERIFY(!rig.dialog.isVisible());
        });
        QCOMPARE(rig.book.SearchPos(), 0);
        QCOMPARE(rig.book.CurrentIndex(), 2);
        QVERIFY(!rig.view.IsEnabled(TCommandButton::Next));
    }

    void settingsAndFocusAreKeptAcrossOpenings() {
        TDialogRig rig({"Anna", "Bernd"});
        rig.WhileOpen([&] {
            QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("Edit1"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bernd"));
            rig.Find<QComboBox>("ComboBox1")->setCurrentIndex(3);
            rig.Find<QCheckBox>("CheckBox1")->setChecked(true);
            rig.Find<QWidget>("BitBtn2")->setFocus();
            rig.dialog.close();
        });
        rig.WhileOpen([&] {
            QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("BitBtn2"));
            QCOMPARE(rig.Find<QLineEdit>("Edit1")->text(), QStringLiteral("Bernd"));
            QVERIFY(rig.Find<QPushButton>("BitBtn1")->isEnabled());
            QCOMPARE(rig.Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("Telefon"));
            QVERIFY(rig.Find<QCheckBox>("CheckBox1")->isChecked());
        });
    }

    // Each hit shows in the main window behind the open dialog, under a wait
    // cursor that is gone when the step ends; closing makes the last hit
    // current, and the arrows step on from it.
    void hitsShowInTheMainWindowWhileTheDialogIsOpen() {
        WriteNamedRecords({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
        TProgramRig rig;
        // From the second card, so that the first hit changes what is shown.
        QTest::mouseClick(Control<QAbstractButton>(rig.form1, "SpeedButton7"), Qt::LeftButton);
        QList<Qt::CursorShape> cursorsAtHits;
        connect(Control<QLineEdit>(rig.form1, "Edit1"), &QLineEdit::textChanged, this, [&] {
            const QCursor* cursor = QApplication::overrideCursor();
            cursorsAtHits << (cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
        });
        rig.WhileOpen([&] {
            QTest::keyClicks(rig.Edit1(), QStringLiteral("Schmidt"));
            QTest::keyClick(rig.Edit1(), Qt::Key_Return);
            QCOMPARE(rig.ShownName(), QStringLiteral("Anna Schmidt"));
            QTest::keyClick(rig.Edit1(), Qt::Key_Return);
            QCOMPARE(rig.ShownName(), QStringLiteral("Clara Schmidt"));
            QVERIFY(rig.form3.isVisible());
            QCOMPARE(QApplication::overrideCursor(), nullptr);
        });
        QCOMPARE(cursorsAtHits, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
        QCOMPARE(rig.form1.Book().CurrentIndex(), 2);
        QVERIFY(!rig.IsEnabled("SpeedButton7"));
        QVERIFY(rig.IsEnabled("SpeedButton6"));
        QTest::mouseClick(Control<QAbstractButton>(rig.form1, "SpeedButton6"), Qt::LeftButton);
        QCOMPARE(rig.ShownName(), QStringLiteral("Bernd Schulz"));
    }

    void aPressWithoutAHitShowsTheNotice_data() {
        QTest::addColumn<QStringList>("presses");  // the last one finds nothing
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("shownAfterClosing");
        QTest::newRow("third press") << QStringList{"Schmidt", "Schmidt", "Schmidt"} << false
                                     << "Clara Schmidt";
        QTest::newRow("case-sensitive miss") << QStringList{"schmidt"} << true << "Anna Schmidt";
    }

    void aPressWithoutAHitShowsTheNotice() {
        QFETCH(QStringList, presses);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, shownAfterClosing);
        WriteNamedRecords({"Anna Schmidt", "Bernd Schulz", "Clara Schmidt"});
        TProgramRig rig;
        rig.WhileOpen([&] {
            Control<QCheckBox>(rig.form3, "CheckBox1")->setChecked(caseSensitive);
            for (int i = 0; i < presses.size() - 1; ++i) {
                rig.Edit1()->setText(presses[i]);
                QTest::keyClick(rig.Edit1(), Qt::Key_Return);
            }
            rig.Edit1()->setText(presses.last());
            std::optional<Qt::CursorShape> cursorAtNotice;
            TModalAnswer notice([&](QWidget& box) {
                if (const QCursor* cursor = QApplication::overrideCursor()) cursorAtNotice = cursor->shape();
                QCOMPARE(ContentsOf(*qobject_cast<QMessageBox*>(&box)).Text,
                         QStringLiteral("Keine weiteren Datensätze gefunden"));
                box.close();
            });
            QTest::keyClick(rig.Edit1(), Qt::Key_Return);
            QVERIFY(notice.Answered());
            QCOMPARE(cursorAtNotice, std::optional<Qt::CursorShape>(Qt::ArrowCursor));
            QVERIFY(rig.form3.isVisible());
        });
        QCOMPARE(rig.ShownName(), shownAfterClosing);
        QCOMPARE(QString::fromStdString(rig.form1.Book().RecordBuffer().Text(TRecordField::Name)),
                 shownAfterClosing);
    }

    void closingWithoutAnOpenFileStillClosesAndShowsTheError() {
        WriteNamedRecords({"Anna"});
        TRecordStore otherCopy("Daten.dat");
        otherCopy.OpenExisting();
        std::optional<TProgramRig> rig;
        {
            TBoxAnswer startError;
            rig.emplace();
            QVERIFY(startError.Answered());
        }
        std::optional<TBoxAnswer> closeError;
        rig->WhileOpen([&] {
            closeError.emplace();
            QTest::keyClick(rig->Edit1(), Qt::Key_Escape);
            QVERIFY(!rig->form3.isVisible());
        });
        QVERIFY(closeError->Answered());
        QCOMPARE(closeError->Contents().Text, QStringLiteral("I/O-Fehler 103."));
    }

private:
    std::optional<TTempDirectory> directory_;
};

QTEST_MAIN(SuchenTest)
#include "SuchenTest.moc"
