// How the long jobs grow with their input (each run once; compare the times of the sizes):
// - save alignment (FormatAlignedSeq) of a raw sequence and its template of 10,000 to 60,000
//   residues: linear now (40,000 residues took 28.7 s and 60,000 57.8 s when every block
//   searched its columns from the first group; RelWithDebInfo on the shared, loaded build
//   machine: 1.4 ms, 4.2 ms, 24 ms and 24 ms for 10,000, 20,000, 40,000 and 60,000);
// - the search by secondary-structure vectors (MatchVectorizedProteins) of lysozyme tiled
//   1, 2 and 4 times onto itself (129 to 516 residues) and onto a stretched copy of the
//   same tiling. The search tries every reference triple against every moving first element
//   and fits every offset of each quadruple that passes, and every copy matches every copy:
//   its work and its list of alternatives grow with a high power of the copies (the growth
//   counter prints the exponent from one size to the next), and larger tilings take far
//   beyond a benchmark's time. Figures in docs/performance.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "align/align_export.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/secondary_structure.h"
#include "align/ss_match.h"
#include "bench_layers.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;
namespace fs = std::filesystem;

const fs::path kWork = fs::temp_directory_path() / "ormex_bench_longjobs";

void Fresh() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    fs::create_directories(kWork);
    SetFolderPath(kFolderTemp, kWork.c_str());
    gTempParID = kFolderTemp;
}

void BM_SaveAlignment(benchmark::State &state) {
    Fresh();
    const u32 n = static_cast<u32>(state.range(0));
    bench::Layer(n, 1);
    bench::Layer(n, 2);
    PDB[0].flags |= kLayerRawSequence;
    PDB[1].drawOrder = 0;
    gAlignRefSeq = 1;
    std::size_t size = 0;
    for (auto _ : state)
        size = FormatAlignedSeq(60).size();
    state.counters["bytes"] = static_cast<double>(size);
    Fresh();
}
BENCHMARK(BM_SaveAlignment)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Lysozyme tiled `copies` times, loaded twice (reference 0, moving 1), with its secondary
// structure; with `shift`, the moving layer is stretched along x, group g of n moved by
// shift * g * copies / n A (each copy stretched by shift A along its chain, and each one
// shift A further from the one before), so that no superposition pairs every residue, as
// between two different structures. Times the vector search of 1 onto 0.
void VectorSearch(benchmark::State &state, const char *job, f64 shift) {
    const int copies = static_cast<int>(state.range(0));
    const std::string path =
        bench::TiledEntry(copies, bench::TiledLines::AtomOnly, "longjobs").first;
    i32 solutions = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        for (int k = 0; k < 2; ++k) {
            if (LoadPdbLayers(path.c_str(), nullptr, 0) != 1) {
                state.SkipWithError("the tiled lysozyme did not load");
                return;
            }
            LayerRecord &L = PDB[nbLayer];
            for (u32 g = 0; k == 1 && g < L.nbGroups; ++g) {
                const f64 dx = shift * (static_cast<f64>(g) * copies / L.nbGroups);
                GroupRecord *G = L.groups[g];
                for (u32 a = 0; a < G->atomCount; ++a)
                    if (!IsUndefinedCoord(G->coords()[a])) G->coords()[a][0] += dx;
            }
            ResetAlignPos(nbLayer);
            DetectSS(nbLayer);
        }
        state.ResumeTiming();
        seconds = bench::Seconds([&] { solutions = MatchVectorizedProteins(0, 1, 0); });
    }
    state.counters["residues"] = 129.0 * copies;
    state.counters["elements"] = PDB[0].nbSSVectors;
    bench::GrowthCounter(state, job, copies, seconds);
    state.counters["solutions"] = solutions;
    Fresh();
}

// Lysozyme tiled 1, 2 and 4 times, each search timed once.
void VectorSearchSizes(benchmark::internal::Benchmark *b) {
    b->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
}

// Onto itself.
void BM_VectorSearchTiled(benchmark::State &state) {
    VectorSearch(state, "vectors", 0.0);
}
BENCHMARK(BM_VectorSearchTiled)->Apply(VectorSearchSizes);

// Onto a copy stretched by 5 A a lysozyme.
void BM_VectorSearchTiledApart(benchmark::State &state) {
    VectorSearch(state, "vectors apart", 5.0);
}
BENCHMARK(BM_VectorSearchTiledApart)->Apply(VectorSearchSizes);

} // namespace
