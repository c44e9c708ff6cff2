// Opening the book and stepping to the next card must cost the same on a
// small and on a very large file: both touch one record, whatever the size.

#include <optional>

#include "Benchmarks.h"
#include "StartedBook.h"

namespace {

void StartBook(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    EnterFolder(folders.Shared(count));
    TFakeView view;
    for (auto _ : state) {
        TAddressBook book(view);
        book.Start();
    }
    if (view.Shown != TextsOf(SampleRecord(0))) state.SkipWithError("the first record was not shown");
}

void NextRecord(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    EnterFolder(folders.Shared(count));
    std::optional<TStartedBook> started;
    started.emplace();
    for (auto _ : state) {
        if (started->Book.CurrentIndex() == count - 1) {
            state.PauseTiming();
            started.emplace();
            state.ResumeTiming();
        }
        started->Book.Next();
    }
    if (started->View.Shown != TextsOf(SampleRecord(started->Book.CurrentIndex()))) {
        state.SkipWithError("the wrong record was shown");
    }
}

}  // namespace

void RegisterBrowsingBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    struct TStepCase {
        const char* Key;
        const char* Label;
        void (*Step)(benchmark::State&, TBenchFolders&, int32_t);
    };
    const TStepCase cases[] = {{"Start", "Start()", StartBook}, {"Next", "Next()", NextRecord}};
    for (const TStepCase& c : cases) {
        std::string names[2];
        int32_t counts[2] = {options.ManyRecords, options.FewRecords};
        for (int i = 0; i < 2; ++i) {
            names[i] = std::string(c.Key) + "/" + std::to_string(counts[i]);
            Timed(benchmark::RegisterBenchmark(names[i].c_str(), c.Step, std::ref(folders), counts[i]),
                  options);
        }
        table.Add({std::string(c.Label) + ", " + Grouped(counts[0]) + " / " + Grouped(counts[1]) + " records",
                   names[0], names[1], 1.1});
    }
}
