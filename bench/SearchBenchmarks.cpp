// A press of "Suchen" that scans the whole file without a hit, against the
// least a scan can do that reads one record a call: one pread per record and
// a substring test; and, on a large file, against the least any scan can do:
// the file read in 1 MiB blocks and the same substring test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "Benchmarks.h"
#include "Paired.h"
#include "StartedBook.h"

namespace {

// The floor has its own matching, so that a slow match in the program
// cannot slow the floor along with it.
char FoldAsciiCapital(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool Contains(std::string_view field, std::string_view text, bool caseSensitive) {
    if (caseSensitive) return field.find(text) != std::string_view::npos;
    return std::search(field.begin(), field.end(), text.begin(), text.end(), [](char a, char b) {
               return FoldAsciiCapital(a) == FoldAsciiCapital(b);
           }) != field.end();
}

bool RecordContains(const unsigned char* record, TRecordField field, bool caseSensitive) {
    const TFieldLayout layout = LayoutOf(field);
    const std::string_view text(reinterpret_cast<const char*>(record + layout.Offset + 1),
                                record[layout.Offset]);
    return Contains(text, kMissingText, caseSensitive);
}

// True when the whole file was read, blockRecords records a pread, and no
// record matched.
bool ScanInBlocks(int fd, TRecordField field, bool caseSensitive, std::size_t blockRecords) {
    std::vector<unsigned char> block(blockRecords * kRecordSize);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const off_t records = info.st_size / static_cast<off_t>(kRecordSize);
    bool found = false;
    for (off_t first = 0; first < records; first += static_cast<off_t>(blockRecords)) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<off_t>(records - first, static_cast<off_t>(blockRecords)));
        if (::pread(fd, block.data(), wanted * kRecordSize, first * static_cast<off_t>(kRecordSize)) !=
            static_cast<ssize_t>(wanted * kRecordSize)) {
            return false;
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            found = RecordContains(block.data() + i * kRecordSize, field, caseSensitive) || found;
        }
    }
    return !found;
}

bool ScanPlainly(int fd, TRecordField field, bool caseSensitive) {
    return ScanInBlocks(fd, field, caseSensitive, 1);
}

// As many whole records as fit in 1 MiB.
bool ScanInLargeBlocks(int fd, TRecordField field, bool caseSensitive) {
    return ScanInBlocks(fd, field, caseSensitive, (1 << 20) / kRecordSize);
}

using TScan = bool (*)(int fd, TRecordField field, bool caseSensitive);

void Search(benchmark::State& state, TBenchFolders& folders, int32_t count, TRecordField field,
            bool caseSensitive, TScan floorScan) {
    EnterFolder(folders.Shared(count));
    TStartedBook started;
    // Two texts in turn, so that every press starts again at record 0.
    const std::string texts[2] = {kMissingText, std::string(kMissingText) + "s"};
    int presses = 0;
    const int fd = ::open("Daten.dat", O_RDONLY | O_CLOEXEC);
    RunPaired(
        state,
        [&] {
            started.Book.SearchStep(texts[presses++ % 2], field, caseSensitive);
            return started.View.NothingFoundCount == presses;
        },
        [&] { return floorScan(fd, field, caseSensitive); });
    ::close(fd);
}

}  // namespace

void RegisterSearchBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    struct TSearchCase {
        const char* Key;
        const char* Label;
        TRecordField Field;
        bool CaseSensitive;
    };
    const TSearchCase cases[] = {
        {"Name", "Name", TRecordField::Name, false},
        {"Notizen/CaseSensitive", "Notizen, case-sensitive", TRecordField::Notizen, true},
    };
    struct TFloorCase {
        const char* Key;
        int32_t Count;
        TScan Scan;
        const char* Against;
        double Aim;
    };
    const TFloorCase floors[] = {
        {"Search/", options.SearchRecords, ScanPlainly, "", 1.1},
        {"Search/Bulk/", options.BulkRecords, ScanInLargeBlocks, ", against 1 MiB reads", 1.5},
    };
    for (const TFloorCase& f : floors) {
        for (const TSearchCase& c : cases) {
            const std::string name = f.Key + std::string(c.Key);
            Timed(benchmark::RegisterBenchmark(name.c_str(), Search, std::ref(folders), f.Count, c.Field,
                                               c.CaseSensitive, f.Scan),
                  options);
            table.Add({"Search without a hit, " + Grouped(f.Count) + " records, " + c.Label + f.Against,
                       CounterKey(name, kProgramCounter), CounterKey(name, kFloorCounter), f.Aim});
        }
    }
}
