#pragma once
// The one table the benchmarks print: every figure of the program divided by
// its floor, both measured in the same run, so that the machine's drift
// cancels out. A figure is the median over the repetitions.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

enum class TQuantity { Time, PeakMemory };

// The counter in which a memory benchmark reports its peak, in KiB.
inline constexpr const char* kPeakCounter = "peak_kib";

struct TRatioRow {
    std::string Label;
    std::string Measured;  // benchmark names
    std::string Floor;
    double Aim;  // the highest ratio that still meets it
    TQuantity Quantity = TQuantity::Time;
};

class TRatioTable final : public benchmark::BenchmarkReporter {
public:
    void Add(TRatioRow row) { rows_.push_back(std::move(row)); }

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    void Print(std::ostream& out) const;
    bool AnyFailed() const { return !failures_.empty(); }

private:
    std::vector<TRatioRow> rows_;
    std::map<std::string, std::vector<double>> samples_;  // seconds or KiB, one per repetition
    std::vector<std::string> failures_;
};
