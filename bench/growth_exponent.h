// The growth exponent of a benchmark series: each sized run records its time per iteration
// under a series name, and a last benchmark of the program reports, between each two
// successive sizes, log(t2 / t1) / log(n2 / n1) (1 for linear growth, 2 for square); or each
// run reports it against the size before it (GrowthCounter, bench_layers.h).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>

namespace ormex::bench {

// CPU time of the process (all threads), in seconds.
inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The process's CPU seconds per iteration of `state` since `before` (ProcessCpuSeconds()
// read before the timed loop).
inline double ProcessCpuPerIteration(const benchmark::State &state, double before) {
    return (ProcessCpuSeconds() - before) /
           static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// size -> CPU seconds per iteration, per series.
inline std::map<std::string, std::map<double, double>> &GrowthSeries() {
    static std::map<std::string, std::map<double, double>> series;
    return series;
}

inline void RecordGrowth(const std::string &series, double size, double cpuPerIteration) {
    GrowthSeries()[series][size] = cpuPerIteration;
}

// The exponent e of time ~ size^e between two runs: t1 at size n1 and t2 at size n2.
inline double GrowthExponent(double n1, double t1, double n2, double t2) {
    return std::log(t2 / t1) / std::log(n2 / n1);
}

// Counters "SERIES_exp_A_B" for each two successive sizes A < B of each series named, and
// prints them.
inline void ReportGrowth(benchmark::State &state, std::initializer_list<std::string> names) {
    for (auto _ : state) {
    }
    for (const std::string &series : names) {
        const auto &points = GrowthSeries()[series];
        for (auto it = points.begin(); it != points.end(); ++it) {
            auto next = std::next(it);
            if (next == points.end() || it->second <= 0 || it->first <= 0) continue;
            const double e = GrowthExponent(it->first, it->second, next->first, next->second);
            std::string tag = series;
            std::replace(tag.begin(), tag.end(), ' ', '_');
            const std::string name = tag + "_exp_" + std::to_string(static_cast<long>(it->first)) +
                                     "_" + std::to_string(static_cast<long>(next->first));
            state.counters[name] = e;
            std::printf("growth exponent of %s from %g to %g: %.2f\n", series.c_str(), it->first,
                        next->first, e);
        }
    }
}

} // namespace ormex::bench
