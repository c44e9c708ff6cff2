// A press of "Suchen" that scans the whole file without a hit, against the
// least any scan can do: one pread per record and a substring test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "Benchmarks.h"
#include "StartedBook.h"

namespace {

void SearchProgram(benchmark::State& state, TBenchFolders& folders, int32_t count, TRecordField field,
                   bool caseSensitive) {
    EnterFolder(folders.Shared(count));
    TStartedBook started;
    // Two texts in turn, so that every press starts again at record 0.
    const std::string texts[2] = {kMissingText, std::string(kMissingText) + "s"};
    int presses = 0;
    for (auto _ : state) started.Book.SearchStep(texts[presses++ % 2], field, caseSensitive);
    if (started.View.NothingFoundCount != presses) state.SkipWithError("the search found a record");
}

// The floor has its own matching, so that a slow match in the program
// cannot slow the floor along with it.
char FoldAsciiCapital(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool Contains(std::string_view field, std::string_view text, bool caseSensitive) {
    if (caseSensitive) return field.find(text) != std::string_view::npos;
    return std::search(field.begin(), field.end(), text.begin(), text.end(), [](char a, char b) {
               return FoldAsciiCapital(a) == FoldAsciiCapital(b);
           }) != field.end();
}

void SearchFloor(benchmark::State& state, TBenchFolders& folders, int32_t count, TRecordField field,
                 bool caseSensitive) {
    EnterFolder(folders.Shared(count));
    const int fd = ::open("Daten.dat", O_RDONLY | O_CLOEXEC);
    const TFieldLayout layout = LayoutOf(field);
    unsigned char record[kRecordSize];
    long hits = 0;
    for (auto _ : state) {
        struct stat info {};
        ::fstat(fd, &info);
        const off_t records = info.st_size / static_cast<off_t>(kRecordSize);
        for (off_t i = 0; i < records; ++i) {
            if (::pread(fd, record, kRecordSize, i * static_cast<off_t>(kRecordSize)) !=
                static_cast<ssize_t>(kRecordSize)) {
                state.SkipWithError("pread failed");
                break;
            }
            const std::string_view text(reinterpret_cast<const char*>(record + layout.Offset + 1),
                                        record[layout.Offset]);
            hits += Contains(text, kMissingText, caseSensitive);
        }
    }
    benchmark::DoNotOptimize(hits);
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
    const int32_t count = options.SearchRecords;
    for (const TSearchCase& c : cases) {
        const std::string program = std::string("Search/") + c.Key + "/Program";
        const std::string floor = std::string("Search/") + c.Key + "/Floor";
        Timed(benchmark::RegisterBenchmark(program.c_str(), SearchProgram, std::ref(folders), count, c.Field,
                                           c.CaseSensitive),
              options);
        Timed(benchmark::RegisterBenchmark(floor.c_str(), SearchFloor, std::ref(folders), count, c.Field,
                                           c.CaseSensitive),
              options);
        table.Add({"Search without a hit, " + Grouped(count) + " records, " + c.Label, program, floor, 1.1});
    }
}
