// The least-squares fit (match) of 100,000 point pairs: the centroids and the correlation
// are linear in the pairs, the rotation is computed on a 4 x 4 matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "align/match.h"

namespace {

using namespace ormex;

void BM_Match(benchmark::State &state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-40, 40);
    std::vector<f64> a(3 * n), b(3 * n);
    const double c = std::cos(1.2), s = std::sin(1.2);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng), z = u(rng);
        b[3 * i] = x;
        b[3 * i + 1] = y;
        b[3 * i + 2] = z;
        a[3 * i] = c * x - s * y + 3;
        a[3 * i + 1] = s * x + c * y - 2;
        a[3 * i + 2] = z + 0.5;
    }
    std::vector<f64> wa, wb;
    Matrix53 m;
    for (auto _ : state) {
        state.PauseTiming();
        wa = a;
        wb = b;
        state.ResumeTiming();
        match(wa.data(), wb.data(), static_cast<u32>(n), &m);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Match)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
