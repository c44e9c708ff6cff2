#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

#include "ui/Desktop.h"
#include "ui/Pictures.h"

namespace {

QStringList MenuTexts(QMenu* menu) {
    std::unique_ptr<QMenu> owned(menu);
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    return texts;
}

const QStringList kEditableMenu = {"&Rückgängig\tStrg+Z",    "Wieder&herstellen\tStrg+Y",
                                   "&Ausschneiden\tStrg+X",  "&Kopieren\tStrg+C",
                                   "Einf&ügen\tStrg+V",      "Löschen",
                                   "Alles auswählen\tStrg+A"};
const QStringList kReadOnlyMenu = {"&Kopieren\tStrg+C", "Alles auswählen\tStrg+A"};

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever language the user's session speaks.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(InstallQtGermanTexts(*qApp));
    }

    // The entry fields and the memo of the dialogs, and the display fields of
    // the main window, which are read-only.
    void contextMenusAreGerman_data() {
        QTest::addColumn<bool>("memo");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("entry field") << false << false << kEditableMenu;
        QTest::newRow("entry memo") << true << false << kEditableMenu;
        QTest::newRow("display field") << false << true << kReadOnlyMenu;
        QTest::newRow("display memo") << true << true << kReadOnlyMenu;
    }

    void contextMenusAreGerman() {
        QFETCH(bool, memo);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, texts);
        QLineEdit field(QStringLiteral("Anna Muster"));
        QPlainTextEdit memoField(QStringLiteral("Anna Muster"));
        field.setReadOnly(readOnly);
        memoField.setReadOnly(readOnly);
        field.selectAll();
        memoField.selectAll();
        QCOMPARE(MenuTexts(memo ? memoField.createStandardContextMenu() : field.createStandardContextMenu()),
                 texts);
    }

    // The icon files of the desktop's icon theme: each size is one of the two
    // drawings with every pixel a square of whole pixels, so none is blurred.
    void iconSizesAreTheDrawingsEnlarged_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("drawing");
        for (const int size : {16, 48}) QTest::addRow("%d from the small drawing", size) << size << 16;
        for (const int size : {32, 64, 128, 256})
            QTest::addRow("%d from the window's icon", size) << size << 32;
    }

    void iconSizesAreTheDrawingsEnlarged() {
        QFETCH(int, size);
        QFETCH(int, drawing);
        const QImage picture = ProgramIconPicture(size);
        const QImage original = ProgramIconPicture(drawing);
        QCOMPARE(picture.size(), QSize(size, size));
        const int factor = size / drawing;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (picture.pixel(x, y) != original.pixel(x / factor, y / factor)) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is no whole square").arg(x).arg(y)));
                }
            }
        }
        QCOMPARE(qAlpha(picture.pixel(0, size - 1)), 0);
    }

    void theLargeDrawingIsTheWindowsIcon() {
        QCOMPARE(ProgramIconPicture(32), ProgramIcon().toImage().convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
