#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>
#include <map>
#include <sstream>

#include "support/TempDirectory.h"
#include "ui/CommandLine.h"

namespace {

using TArguments = std::vector<std::string>;
using TEnvironment = std::map<std::string, std::string>;

std::function<std::string(const char*)> Lookup(const TEnvironment& environment) {
    return [environment](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
}

// The program as a user starts it, with no display of any kind.
QProcess* StartWithoutDisplay(const QStringList& arguments, const QString& folder) {
    auto* process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
    process->start(QStringLiteral(NODRIX_PATH), arguments);
    return process;
}

}  // namespace

Q_DECLARE_METATYPE(TArguments)
Q_DECLARE_METATYPE(TEnvironment)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void answersBeforeTheProgramStarts_data() {
        QTest::addColumn<TArguments>("arguments");
        QTest::addColumn<int>("exitCode");  // -1: the program starts
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("no arguments") << TArguments{} << -1 << ""
                                      << "";
        QTest::newRow("help") << TArguments{"--help"} << 0 << "Aufruf: nodrix [QT-OPTIONEN]"
                              << "";
        QTest::newRow("short help") << TArguments{"-h"} << 0 << "~/Daten.dat"
                                    << "";
        QTest::newRow("version") << TArguments{"--version"} << 0 << "nodrix (Nodrix 97) " NODRIX_VERSION "\n"
                                 << "";
        QTest::newRow("help wins over the version") << TArguments{"--version", "--help"} << 0 << "Aufruf:"
                                                    << "";
        QTest::newRow("help after Qt's options")
            << TArguments{"-platform", "xcb", "-reverse", "--help"} << 0 << "Aufruf:"
            << "";
        QTest::newRow("Qt's options start the program")
            << TArguments{"-platform", "offscreen", "--style=fusion", "-stylesheet", "a.qss", "-widgetcount"}
            << -1 << ""
            << "";
        QTest::newRow("a value that looks like help belongs to its option")
            << TArguments{"-qwindowtitle", "--help"} << -1 << ""
            << "";
        QTest::newRow("an option of its own") << TArguments{"--datei", "x.dat"} << 2 << ""
                                              << "nodrix: Unbekanntes Argument „--datei“.";
        QTest::newRow("a file name") << TArguments{"Daten.dat"} << 2 << ""
                                     << "Unbekanntes Argument „Daten.dat“";
        QTest::newRow("wrong use wins over help") << TArguments{"--help", "--laut"} << 2 << ""
                                                  << "Unbekanntes Argument „--laut“";
        QTest::newRow("Qt's option with its value joined, which Qt does not take")
            << TArguments{"-platform=xcb"} << 2 << ""
            << "Unbekanntes Argument „-platform=xcb“";
        QTest::newRow("Qt's option without its value") << TArguments{"-platform"} << 2 << ""
                                                       << "Der Option „-platform“ fehlt ihr Wert.";
    }

    void answersBeforeTheProgramStarts() {
        QFETCH(TArguments, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        std::ostringstream outText;
        std::ostringstream errText;
        const std::optional<int> answer = AnswerCommandLine(arguments, outText, errText);
        QCOMPARE(answer.value_or(-1), exitCode);
        QVERIFY2(QString::fromStdString(outText.str()).contains(out), outText.str().c_str());
        QVERIFY2(QString::fromStdString(errText.str()).contains(err), errText.str().c_str());
        QCOMPARE(outText.str().empty(), out.isEmpty());
        QCOMPARE(errText.str().empty(), err.isEmpty());
        if (exitCode == 2) QVERIFY(errText.str().find("nodrix --help") != std::string::npos);
    }

    // What the program passes on as Qt's must be what Qt takes away, or it
    // would be left lying in the arguments; the X11 ones Qt takes only under
    // xcb.
    void qtTakesTheOptionsPassedOn_data() {
        QTest::addColumn<TArguments>("arguments");
        QTest::newRow("platform") << TArguments{"-platform", "offscreen"};
        QTest::newRow("platform with two dashes") << TArguments{"--platform", "offscreen"};
        QTest::newRow("style") << TArguments{"-style", "fusion", "-style=fusion"};
        QTest::newRow("style sheet") << TArguments{"-stylesheet", "a.qss", "-stylesheet=a.qss"};
        QTest::newRow("window") << TArguments{"-qwindowgeometry", "10x10", "-qwindowtitle", "t",
                                              "-qwindowicon",     "i"};
        QTest::newRow("plug-ins") << TArguments{"-platformpluginpath", "/x", "-plugin", "p",
                                                "-platformtheme",      "t"};
        QTest::newRow("flags") << TArguments{"-reverse", "-widgetcount"};
        QTest::newRow("session and debugger") << TArguments{"-session", "s", "-qmljsdebugger=port:1"};
    }

    void qtTakesTheOptionsPassedOn() {
        QFETCH(TArguments, arguments);
        std::ostringstream ignored;
        QVERIFY(!AnswerCommandLine(arguments, ignored, ignored));

        TArguments withName = arguments;
        withName.insert(withName.begin(), "nodrix");
        std::vector<char*> argv;
        for (std::string& argument : withName) argv.push_back(argument.data());
        int argc = static_cast<int>(argv.size());
        {
            QApplication application(argc, argv.data());
            QCOMPARE(argc, 1);
        }
    }

    void platformChoice_data() {
        QTest::addColumn<TEnvironment>("environment");
        QTest::addColumn<TArguments>("arguments");
        QTest::addColumn<QString>("platform");  // empty: Qt's own choice
        const TEnvironment both{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
        QTest::newRow("Wayland with XWayland") << both << TArguments{} << "xcb";
        QTest::newRow("Wayland without XWayland")
            << TEnvironment{{"WAYLAND_DISPLAY", "wayland-0"}} << TArguments{} << "";
        QTest::newRow("X11 alone") << TEnvironment{{"DISPLAY", ":0"}} << TArguments{} << "";
        QTest::newRow("no display") << TEnvironment{} << TArguments{} << "";
        QTest::newRow("variables set but empty")
            << TEnvironment{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}} << TArguments{} << "";
        TEnvironment chosen = both;
        chosen["QT_QPA_PLATFORM"] = "wayland";
        QTest::newRow("the user chose in the environment") << chosen << TArguments{} << "";
        QTest::newRow("the user chose with -platform") << both << TArguments{"-platform", "wayland"} << "";
        QTest::newRow("the user chose with --platform") << both << TArguments{"--platform", "wayland"} << "";
        QTest::newRow("other Qt options are no choice") << both << TArguments{"-style", "fusion"} << "xcb";
    }

    void platformChoice() {
        QFETCH(TEnvironment, environment);
        QFETCH(TArguments, arguments);
        QFETCH(QString, platform);
        QCOMPARE(QString::fromStdString(PlatformToRequest(arguments, Lookup(environment)).value_or("")),
                 platform);
    }

    // Without any display, and without touching the data file.
    void theProgramAnswersWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Aufruf: nodrix";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "nodrix (Nodrix 97) " NODRIX_VERSION;
        QTest::newRow("wrong argument") << QStringList{"--neu"} << 2 << "";
    }

    void theProgramAnswersWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        TTempDirectory folder;
        std::unique_ptr<QProcess> process(
            StartWithoutDisplay(arguments, QString::fromStdString(folder.Path())));
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), exitCode);
        QCOMPARE(QString::fromUtf8(process->readAllStandardOutput()).left(out.size()), out);
        QCOMPARE(
            QDir(QString::fromStdString(folder.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
