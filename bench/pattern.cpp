// The sequence pattern search over every start of a layer: twenty optional gaps x(0,127)
// followed by twelve W against sequences without W, so that every start fails. One matcher serves
// all the starts, as the Find command searches. For comparison, the same search with a memo
// made afresh for every start (MatchPatternAt), as the search ran before, on fewer residues.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/find_sequence.h"

namespace {

using namespace ormex;

void BM_PatternOptionalGaps(benchmark::State &state) {
    const u32 n = static_cast<u32>(state.range(0));
    std::string text;
    for (int k = 0; k < 20; ++k)
        text += "x(0,127)-";
    text += "W(12)";
    const CompiledPattern p = CompilePattern(text.c_str());
    const std::vector<u32> masks(n, 1u << ('A' - 'A'));
    for (auto _ : state) {
        PatternMatcher m(p.elements, masks, 0);
        u32 first = n;
        for (u32 s = 0; s < n && first == n; ++s)
            if (m.MatchAt(s, nullptr)) first = s;
        benchmark::DoNotOptimize(first);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PatternOptionalGaps)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PatternFreshMemoEachStart(benchmark::State &state) {
    const u32 n = static_cast<u32>(state.range(0));
    std::string text;
    for (int k = 0; k < 20; ++k)
        text += "x(0,127)-";
    text += "W(12)";
    const CompiledPattern p = CompilePattern(text.c_str());
    const std::vector<u32> masks(n, 1u << ('A' - 'A'));
    for (auto _ : state) {
        u32 first = n;
        for (u32 s = 0; s < n && first == n; ++s)
            if (MatchPatternAt(p.elements, masks, s, 0, nullptr)) first = s;
        benchmark::DoNotOptimize(first);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PatternFreshMemoEachStart)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
