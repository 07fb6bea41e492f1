// SIM (the five best local alignments) on related sequences of 300, 1,000 and 3,000
// residues, with the built-in matrix and gaps 6 / 4. When EMBOSS water is installed, the
// same pair is aligned by it (gap open 10, extend 4: the same costs) and the ratio of the
// times is reported as the counter water_ratio (SIM time / water time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "align/sim.h"
#include "core/reset.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using namespace ormex;

// Two related sequences of length n: a random sequence and a copy with 30 % substitutions
// and a few insertions and deletions.
std::pair<std::string, std::string> Pair(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    std::uniform_int_distribution<int> pick(0, 19), percent(0, 99);
    std::string a, b;
    for (int i = 0; i < n; ++i)
        a += letters[pick(rng)];
    for (int i = 0; i < n && static_cast<int>(b.size()) < n; ++i) {
        const int p = percent(rng);
        if (p < 2) continue;                     // deletion
        if (p < 4) b += letters[pick(rng)];      // insertion
        b += p < 34 ? letters[pick(rng)] : a[i]; // substitution or copy
    }
    while (static_cast<int>(b.size()) < n)
        b += letters[pick(rng)];
    return {a, b};
}

// Seconds EMBOSS water takes on the pair; 0 when it is not installed.
double WaterSeconds(const std::string &a, const std::string &b) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ormex_bench_sim";
    std::filesystem::create_directories(dir, ec);
    std::ofstream(dir / "a.fa") << ">a\n" << a << "\n";
    std::ofstream(dir / "b.fa") << ">b\n" << b << "\n";
    SpawnOptions options;
    options.stdoutPath = (dir / "water.log").string();
    int status = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ran = SpawnProgram({"water", "-asequence", (dir / "a.fa").string(), "-bsequence",
                                   (dir / "b.fa").string(), "-gapopen", "10", "-gapextend", "4",
                                   "-outfile", (dir / "out.water").string()},
                                  options, &status);
    const auto t1 = std::chrono::steady_clock::now();
    return ran && status == 0 ? std::chrono::duration<double>(t1 - t0).count() : 0;
}

void BM_Sim(benchmark::State &state) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const auto [a, b] = Pair(static_cast<int>(state.range(0)));
    std::vector<u8> A(1, 0), B(1, 0);
    A.insert(A.end(), a.begin(), a.end());
    B.insert(B.end(), b.begin(), b.end());
    double seconds = 0;
    for (auto _ : state) {
        SimAlignment r[kSimAlignments] = {};
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SimGlue(A.data(), B.data(), nullptr, nullptr,
                                         static_cast<i32>(a.size()), static_cast<i32>(b.size()),
                                         r));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        FreeSimAlignments(r, kSimAlignments);
    }
    const double water = WaterSeconds(a, b);
    if (water > 0)
        state.counters["water_ratio"] = seconds / static_cast<double>(state.iterations()) / water;
}
BENCHMARK(BM_Sim)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
