// The sequence pattern search over every start of a layer: twenty optional gaps x(0,127)
// followed by twelve W against sequences without W, so that every start fails. One matcher
// serves all the starts, as the Find command searches. For comparison, the same search with
// a memo made afresh for every start (MatchPatternAt), as the search ran before, on fewer
// residues.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/find_sequence.h"

namespace {

using namespace ormex;

// The compiled pattern and the letter masks of n alanines.
struct Search {
    CompiledPattern pattern;
    std::vector<u32> masks;
};

Search OptionalGaps(u32 n) {
    std::string text;
    for (int k = 0; k < 20; ++k)
        text += "x(0,127)-";
    text += "W(12)";
    return Search{CompilePattern(text.c_str()), std::vector<u32>(n, 1u << ('A' - 'A'))};
}

void BM_PatternOptionalGaps(benchmark::State &state) {
    const u32 n = static_cast<u32>(state.range(0));
    const Search s = OptionalGaps(n);
    for (auto _ : state) {
        PatternMatcher m(s.pattern.elements, s.masks, 0);
        u32 first = n;
        for (u32 start = 0; start < n && first == n; ++start)
            if (m.MatchAt(start, nullptr)) first = start;
        benchmark::DoNotOptimize(first);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PatternOptionalGaps)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PatternFreshMemoEachStart(benchmark::State &state) {
    const u32 n = static_cast<u32>(state.range(0));
    const Search s = OptionalGaps(n);
    for (auto _ : state) {
        u32 first = n;
        for (u32 start = 0; start < n && first == n; ++start)
            if (MatchPatternAt(s.pattern.elements, s.masks, start, 0, nullptr)) first = start;
        benchmark::DoNotOptimize(first);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_PatternFreshMemoEachStart)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
