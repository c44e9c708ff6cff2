// "Neu" confirmed: the record appended and flushed, against one pwrite and
// one fdatasync, the least that puts a record durably on the disk.

#include <fcntl.h>
#include <unistd.h>

#include "Benchmarks.h"
#include "Paired.h"
#include "StartedBook.h"

namespace {

bool AppendPlainly(int fd, const TAddressRecord& record, off_t& end) {
    if (::pwrite(fd, record.Bytes, kRecordSize, end) != static_cast<ssize_t>(kRecordSize) ||
        ::fdatasync(fd) != 0) {
        return false;
    }
    end += static_cast<off_t>(kRecordSize);
    return true;
}

void Commit(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    const std::string floorFolder = folders.Own("commit-floor", count);
    EnterFolder(folders.Own("commit-program", count));
    TStartedBook started;
    TAddressBook& book = started.Book;
    book.BeginNew();
    const TAddressRecord record = SampleRecord(count);
    const TRecordTexts texts = TextsOf(record);
    const int fd = ::open((floorFolder + "/Daten.dat").c_str(), O_RDWR | O_CLOEXEC);
    off_t end = static_cast<off_t>(count) * static_cast<off_t>(kRecordSize);
    RunPaired(
        state,
        [&] {
            book.Commit(texts);
            return true;
        },
        [&] { return AppendPlainly(fd, record, end); });
    ::close(fd);
    if (book.RecordCount() != count + static_cast<int32_t>(state.iterations())) {
        state.SkipWithError("not every record was appended");
    }
}

}  // namespace

void RegisterCommitBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    const int32_t count = options.FewRecords;
    Timed(benchmark::RegisterBenchmark("Commit", Commit, std::ref(folders), count), options);
    table.Add({"New record with its flush, onto " + Grouped(count), CounterKey("Commit", kProgramCounter),
               CounterKey("Commit", kFloorCounter), 1.1});
}
