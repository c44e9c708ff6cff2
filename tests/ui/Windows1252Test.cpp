#include <QtTest>
#include <string>

#include "ui/Windows1252.h"

class Windows1252Test : public QObject {
    Q_OBJECT
private slots:
    void everyByteComesBackUnchanged() {
        std::string bytes;
        for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
        const QString text = FromWindows1252(bytes);
        QCOMPARE(text.size(), 256);
        QCOMPARE(ToWindows1252(text), bytes);
    }

    void bytesBecomeTheirCharacters_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("Anna, Weg 1") << QStringLiteral("Anna, Weg 1");
        QTest::newRow("umlauts and sharp s")
            << QByteArray("\xC4\xD6\xDC\xE4\xF6\xFC\xDF") << QStringLiteral("ÄÖÜäöüß");
        QTest::newRow("euro sign") << QByteArray("25 \x80") << QStringLiteral("25 €");
        QTest::newRow("quotes and dashes") << QByteArray("\x84\x93\x96\x97\x85") << QStringLiteral("„“–—…");
        QTest::newRow("letters of the high range")
            << QByteArray("\x8A\x8C\x8E\x9A\x9C\x9E\x9F") << QStringLiteral("ŠŒŽšœžŸ");
        QTest::newRow("unassigned bytes")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("Latin-1 range") << QByteArray("\xA0\xA9\xB5\xFF") << QStringLiteral("\u00A0©µÿ");
        QTest::newRow("line break") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    }

    void bytesBecomeTheirCharacters() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::string asBytes = bytes.toStdString();
        QCOMPARE(FromWindows1252(asBytes), text);
        QCOMPARE(ToWindows1252(text), asBytes);
    }

    void charactersTheCodePageLacksBecomeQuestionMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Polish letter") << QStringLiteral("Łódź")
                                       << QByteArray(
                                              "?\xF3"
                                              "d?");
        QTest::newRow("C1 control the code page uses for the euro")
            << QStringLiteral("\u0080") << QByteArray("?");
        QTest::newRow("outside the basic plane, one mark")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("Cyrillic") << QStringLiteral("Юрий") << QByteArray("????");
        QTest::newRow("a flag, its tag characters leaving no mark")
            << QStringLiteral("a\U0001F3F4\U000E0067\U000E0062\U000E007Fb") << QByteArray("a?b");
    }

    void charactersTheCodePageLacksBecomeQuestionMarks() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToWindows1252(text), bytes.toStdString());
    }
};

QTEST_APPLESS_MAIN(Windows1252Test)
#include "Windows1252Test.moc"
