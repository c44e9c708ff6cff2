// "Löschen" of the middle record: the book copies every other record into a
// fresh "Daten.tmp" and swaps it in durably. Its floor is the least that
// leaves the disk in the same state, as safely, copying one record a call:
// one pread and one pwrite per record, one fdatasync of the new file (the
// book flushes its copy the same way), one rename over the old file and one
// fsync of the folder. On a large file the floor is cp's way instead: the
// whole file in copy_file_range calls, then the same flush, rename and sync.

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

bool CopyWhole(int from, int to, off_t size) {
    while (size > 0) {
        const ssize_t copied =
            ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size), 0);
        if (copied <= 0) return false;
        size -= copied;
    }
    return true;
}

// How a floor copies the records of a file of that size into another.
using TCopy = bool (*)(int from, int to, off_t size, off_t dropped);

bool CopyRecordByRecord(int from, int to, off_t size, off_t dropped) {
    return CopyAllBut(from, to, size / static_cast<off_t>(kRecordSize), dropped);
}

bool CopyLikeCp(int from, int to, off_t size, off_t) { return CopyWhole(from, to, size); }

bool DeletePlainly(const std::string& folder, off_t dropped, TCopy copyRecords) {
    const std::string data = folder + "/Daten.dat", copy = folder + "/Daten.tmp";
    const int from = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat info {};
    bool done = from >= 0 && to >= 0 && ::fstat(from, &info) == 0 &&
                copyRecords(from, to, info.st_size, dropped) && ::fdatasync(to) == 0;
    done = ::close(to) == 0 && done;
    ::close(from);
    done = done && ::rename(copy.c_str(), data.c_str()) == 0;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    done = done && directory >= 0 && ::fsync(directory) == 0;
    ::close(directory);
    return done;
}

void Delete(benchmark::State& state, TBenchFolders& folders, int32_t count, TCopy floorCopy,
            const std::string& folder) {
    const std::string floorFolder = folders.Own(folder + "-floor", count);
    EnterFolder(folders.Own(folder + "-program", count));
    TStartedBook started;
    TAddressBook& book = started.Book;
    while (book.CurrentIndex() < count / 2) book.Next();
    RunPaired(
        state,
        [&] {
            book.Delete();
            return true;
        },
        [&] { return DeletePlainly(floorFolder, count / 2, floorCopy); });
    if (book.RecordCount() != count - static_cast<int32_t>(state.iterations())) {
        state.SkipWithError("a record was not deleted");
    }
    SettleDisk();
}

}  // namespace

void RegisterDeleteBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    struct TFloorCase {
        const char* Name;
        const char* Folder;
        int32_t Count;
        TCopy Copy;
        const char* Against;
        double Aim;
        int Repetitions;
    };
    const TFloorCase floors[] = {
        {"Delete", "delete", options.DeleteRecords, CopyRecordByRecord, "", 1.1, options.Repetitions},
        {"Delete/Bulk", "bulk-delete", options.BulkRecords, CopyLikeCp, ", against cp's copy", 1.5,
         options.BulkDeleteRepetitions},
    };
    for (const TFloorCase& f : floors) {
        // A file of its own per repetition keeps every deletion at the same size.
        Timed(benchmark::RegisterBenchmark(f.Name, Delete, std::ref(folders), f.Count, f.Copy,
                                           std::string(f.Folder)),
              options, 1)
            ->Repetitions(f.Repetitions);
        table.Add({"Delete the middle of " + Grouped(f.Count) + " records" + f.Against,
                   CounterKey(f.Name, kProgramCounter), CounterKey(f.Name, kFloorCounter), f.Aim});
    }
}
