// A press of "Suchen" that scans the whole file without a hit, against the
// least any scan can do: one pread per record and a substring test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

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

// True when the whole file was read and no record matched.
bool ScanPlainly(int fd, TRecordField field, bool caseSensitive) {
    const TFieldLayout layout = LayoutOf(field);
    unsigned char record[kRecordSize];
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const off_t records = info.st_size / static_cast<off_t>(kRecordSize);
    bool found = false;
    for (off_t i = 0; i < records; ++i) {
        if (::pread(fd, record, kRecordSize, i * static_cast<off_t>(kRecordSize)) !=
            static_cast<ssize_t>(kRecordSize)) {
            return false;
        }
        const std::string_view text(reinterpret_cast<const char*>(record + layout.Offset + 1),
                                    record[layout.Offset]);
        found = Contains(text, kMissingText, caseSensitive) || found;
    }
    return !found;
}

void Search(benchmark::State& state, TBenchFolders& folders, int32_t count, TRecordField field,
            bool caseSensitive) {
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
        [&] { return ScanPlainly(fd, field, caseSensitive); });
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
        const std::string name = std::string("Search/") + c.Key;
        Timed(benchmark::RegisterBenchmark(name.c_str(), Search, std::ref(folders), count, c.Field,
                                           c.CaseSensitive),
              options);
        table.Add({"Search without a hit, " + Grouped(count) + " records, " + c.Label,
                   CounterKey(name, kProgramCounter), CounterKey(name, kFloorCounter), 1.1});
    }
}
