// The start of the program's windows as the user waits for it: from the
// application object to the first paint of the first record, in this process
// on the offscreen platform. Its floor is the same for a bare window with
// one line edit: what any Qt program pays before it shows a text.

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "Benchmarks.h"
#include "Paired.h"
#include "ui/Nodrix.h"

namespace {

// The field whose first paint with a text ends a start.
constexpr const char* kWatchedField = "Edit1";
constexpr int kLongestStartMs = 10'000;

// Ends the event loop once the watched field has been painted with a text.
class TFirstPaintWatch final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String(kWatchedField)) {
            const auto* field = qobject_cast<const QLineEdit*>(watched);
            if (field != nullptr && !field->text().isEmpty()) QCoreApplication::exit(0);
        }
        return false;
    }
};

// Runs in the constructor of every application object, also the program's
// own, which the benchmark cannot reach otherwise.
void WatchFirstPaint() {
    qApp->installEventFilter(new TFirstPaintWatch(qApp));
    QTimer::singleShot(kLongestStartMs, qApp, [] { QCoreApplication::exit(1); });
}

int RunBareWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    auto* field =
        new QLineEdit(QString::fromLatin1(SampleRecord(0).Text(TRecordField::Name).c_str()), &window);
    field->setObjectName(QLatin1String(kWatchedField));
    window.show();
    return QApplication::exec();
}

void StartWindows(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    EnterFolder(folders.Shared(count));
    char name[] = "nodrix";
    char* argv[] = {name, nullptr};
    RunPaired(
        state, [&] { return RunNodrix(1, argv) == 0; }, [&] { return RunBareWindow(1, argv) == 0; });
}

}  // namespace

void RegisterWindowBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without one, every application object warns that it made one up.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", folders.Root().c_str());
    qAddPreRoutine(WatchFirstPaint);
    Timed(benchmark::RegisterBenchmark("Windows", StartWindows, std::ref(folders), options.FewRecords),
          options);
    table.Add({"Windows start to the first record", CounterKey("Windows", kProgramCounter),
               CounterKey("Windows", kFloorCounter), 1.3});
}
