// The program's peak resident memory after its start and a full search, in
// a fresh process per figure: it must not grow with the file, which is read
// one record at a time and never held.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Benchmarks.h"
#include "Paired.h"

namespace {

std::string ProbePath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nodrix_memory_probe").string();
}

// The probe's answer in KiB, or a negative number when it failed.
double ProbePeakKiB(const std::string& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const std::string probe = ProbePath();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(probe.c_str(), probe.c_str(), folder.c_str(), kMissingText, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char chunk[64];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        answer.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::stod(answer);
}

// The counter in which the probe's peak goes, in KiB.
constexpr const char* kPeakCounter = "peak_kib";

void PeakMemory(benchmark::State& state, TBenchFolders& folders, int32_t count) {
    const std::string folder = folders.Shared(count);
    double peak = 0;
    for (auto _ : state) peak = ProbePeakKiB(folder);
    if (peak < 0) state.SkipWithError("the memory probe failed");
    state.counters[kPeakCounter] = peak;
}

}  // namespace

void RegisterMemoryBenchmarks(const TBenchOptions& options, TBenchFolders& folders, TRatioTable& table) {
    const int32_t counts[2] = {options.ManyRecords, options.FewRecords};
    std::string names[2];
    for (int i = 0; i < 2; ++i) {
        names[i] = "PeakMemory/" + std::to_string(counts[i]);
        benchmark::RegisterBenchmark(names[i].c_str(), PeakMemory, std::ref(folders), counts[i])
            ->Iterations(1)
            ->Repetitions(std::min(options.Repetitions, 5));
    }
    table.Add({"Peak memory, start + search, " + Grouped(counts[0]) + " / " + Grouped(counts[1]),
               CounterKey(names[0], kPeakCounter), CounterKey(names[1], kPeakCounter), 1.1,
               TQuantity::PeakMemory});
}
