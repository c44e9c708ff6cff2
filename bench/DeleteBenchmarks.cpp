// "Löschen" of the middle record: the book copies every other record into a
// fresh "Daten.tmp" and swaps it in durably. Its floor is the least that
// leaves the disk in the same state, as safely: one pread and one pwrite per
// record, one fdatasync of the new file (the book flushes its copy the same
// way), one rename over the old file and one fsync of the folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Benchmarks.h"
#include "Paired.h"
#include "StartedBook.h"

namespace {

bool CopyAllBut(int from, int to, off_t records, off_t dropped) {
    unsigned char record[kRecordSize];
    off_t written = 0;
    for (off_t i = 0; i < records; ++i) {
        if (i == dropped) continue;
        if (::pread(from, record, kRecordSize, i * static_cast<off_t>(kRecordSize)) !=
                static_cast<ssize_t>(kRecordSize) ||
            ::pwrite(to, record, kRecordSize, written * static_cast<off_t>(kRecordSize)) !=
                static_cast<ssize_t>(kRecordSize)) {
            return false;
        }
        ++written;
    }
    return true;
}

bool DeletePlainly(const std::string& folder, off_t dropped) {
    const std::string data = folder + "/Daten.dat", copy = folder + "/Daten.tmp";
    const int from = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat info {};
    bool done = from >= 0 && to >= 0 && ::fstat(from, &info) == 0 &&
                CopyAllBut(from, to, info.st_size / static_cast<off_t>(kRecordSize), dropped) &&
                ::fdatasync(to) == 0;
    done = ::close(to) == 0 && done;
    ::close(from);
    done = done && ::rename(copy.c_str(), data.c_str()) == 0;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    done = done && directory >= 0 && ::fsync(directory) == 0;
    ::close(directory);
    return done;
}

void Delete(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    const std::string floorFolder = folders.Own("delete-floor", count);
    EnterFolder(folders.Own("delete-program", count));
    TStartedBook started;
    TAddressBook& book = started.Book;
    while (book.CurrentIndex() < count / 2) book.Next();
    RunPaired(
        state,
        [&] {
            book.Delete();
            return true;
        },
        [&] { return DeletePlainly(floorFolder, count / 2); });
    if (book.RecordCount() != count - static_cast<int32_t>(state.iterations())) {
        state.SkipWithError("a record was not deleted");
    }
    SettleDisk();
}

}  // namespace

void RegisterDeleteBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    const int32_t count = options.DeleteRecords;
    // A file of its own per repetition keeps every deletion at the same size.
    Timed(benchmark::RegisterBenchmark("Delete", Delete, std::ref(folders), count), options, 1);
    table.Add({"Delete the middle of " + Grouped(count) + " records", CounterKey("Delete", kProgramCounter),
               CounterKey("Delete", kFloorCounter), 1.1});
}
