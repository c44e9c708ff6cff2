// "Neu" confirmed: the record appended and flushed, against one pwrite and
// one fdatasync, the least that puts a record durably on the disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Benchmarks.h"
#include "StartedBook.h"

namespace {

void CommitProgram(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    EnterFolder(folders.Own("commit-program", count));
    TStartedBook started;
    TAddressBook& book = started.Book;
    book.BeginNew();
    const TRecordTexts texts = TextsOf(SampleRecord(count));
    for (auto _ : state) book.Commit(texts);
    if (book.RecordCount() != count + static_cast<int32_t>(state.iterations())) {
        state.SkipWithError("not every record was appended");
    }
}

void CommitFloor(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    EnterFolder(folders.Own("commit-floor", count));
    const int fd = ::open("Daten.dat", O_RDWR | O_CLOEXEC);
    const TAddressRecord record = SampleRecord(count);
    off_t end = static_cast<off_t>(count) * static_cast<off_t>(kRecordSize);
    for (auto _ : state) {
        if (::pwrite(fd, record.Bytes, kRecordSize, end) != static_cast<ssize_t>(kRecordSize) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("the append failed");
            break;
        }
        end += static_cast<off_t>(kRecordSize);
    }
    ::close(fd);
}

}  // namespace

void RegisterCommitBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    const int32_t count = options.FewRecords;
    Timed(benchmark::RegisterBenchmark("Commit/Program", CommitProgram, std::ref(folders), count), options);
    Timed(benchmark::RegisterBenchmark("Commit/Floor", CommitFloor, std::ref(folders), count), options);
    table.Add({"New record with its flush, onto " + Grouped(count), "Commit/Program", "Commit/Floor", 1.1});
}
