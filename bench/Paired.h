#pragma once
// A program's step and its floor timed in turns within one benchmark, each
// iteration one of each, the order swapping every time: a disk or a host
// whose speed drifts within seconds then slows both alike. Each step's
// seconds per iteration go out as a counter.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

inline constexpr const char* kProgramCounter = "program_s";
inline constexpr const char* kFloorCounter = "floor_s";

// A step answers false when it did not do what it is timed for.
using TStep = std::function<bool()>;

void RunPaired(benchmark::State& state, const TStep& program, const TStep& floor);

// The table's name for a counter of a benchmark.
std::string CounterKey(const std::string& benchmark, const char* counter);
