// The ligand tools: the superposition by atom triplets of two ligands of about 40 atoms
// (a compound of ligs3d.sdf and a moved copy), and the pharmacophore matching of a
// 12-point query against a compound library tiled from ligs3d.sdf to 100, 1,000 and 10,000
// compounds. The matching visits every compound once with a search cut off after eleven
// complete assignments: its cost must grow linearly with the library.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folders.h"
#include "core/reset.h"
#include "measure/ligand_match.h"
#include "measure/pharmacophore.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/records.h"
#include "model/transform.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;

// The run's own folder for the tiled libraries and the lists, removed at exit.
struct BenchFolder {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("ormex_bench_ligands_" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(dir); }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::filesystem::path TempDir() {
    static const BenchFolder folder;
    return folder.dir;
}

void Fresh() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    SetFolderPath(kFolderTemp, TempDir().c_str());
    gTempParID = kFolderTemp;
}

std::string Library() {
    return std::string(ORMEX_FIXTURES) + "/compounds/ligs3d.sdf";
}

// The library repeated `copies` times in one SD file.
std::string TiledLibrary(int copies) {
    const std::filesystem::path path = TempDir() / ("tiled" + std::to_string(copies) + ".sdf");
    if (!std::filesystem::exists(path)) {
        std::ifstream in(Library());
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream out(path);
        for (int k = 0; k < copies; ++k)
            out << text.str();
    }
    return path.string();
}

i16 LoadInto(const std::string &path) {
    const i16 L = static_cast<i16>(nbLayer + 1);
    nbLayer = L;
    ResetLayerInfos(L);
    Load_mol(L, path.c_str(), nullptr, 1, 1);
    return L;
}

// The compound of the library whose atom count is closest to 40.
u16 CompoundNear40(i16 layer) {
    u16 best = 0;
    for (u16 g = 0; g < PDB[layer].nbGroups; ++g)
        if (std::abs(PDB[layer].groups[g]->atomCount - 40) <
            std::abs(PDB[layer].groups[best]->atomCount - 40))
            best = g;
    return best;
}

void BM_LigandSuperposition(benchmark::State &state) {
    Fresh();
    const i16 A = LoadInto(Library()), B = LoadInto(Library());
    const u16 g = CompoundNear40(A);
    PDB[A].groups[g]->flags |= kGroupSelected;
    PDB[B].groups[g]->flags |= kGroupSelected;
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateZ(m, 1.1);
    m[4][0] = 12;
    MatrixTransformLayer(B, &m, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FitHetByTriplets(A, B));
    state.counters["atoms"] = PDB[A].groups[g]->atomCount;
    state.counters["bonds"] = PDB[A].groups[g]->bondCount;
    Fresh();
}
BENCHMARK(BM_LigandSuperposition)->Unit(benchmark::kMillisecond);

void BM_PharmacophoreMatch(benchmark::State &state) {
    const int compounds = static_cast<int>(state.range(0));
    Fresh();
    const i16 C = LoadInto(TiledLibrary(compounds / 10));
    // The query: twelve points of one compound (its first points of each kind).
    IdentifyPharmacophores(C, 4);
    const i16 Q = static_cast<i16>(nbLayer + 1);
    nbLayer = Q;
    ResetLayerInfos(Q);
    AllocateMemoryForNewLayer(Q);
    const u32 n = pharm.count < 12 ? pharm.count : 12;
    GroupRecord *G = NewGroupRecord(n);
    G->kind = kKindHetero;
    G->atomCount = static_cast<u16>(n);
    PDB[Q].atoms[0] = static_cast<AtomRecord *>(std::calloc(n + 1, sizeof(AtomRecord)));
    for (u32 k = 0; k < n; ++k) {
        for (int d = 0; d < 3; ++d)
            G->coords()[k][d] = pharm.positions[k][d];
        PDB[Q].atoms[0][k].element = static_cast<u16>(pharm.kinds[k]);
    }
    PDB[Q].groups[0] = G;
    PDB[Q].nbGroups = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(PharmacophoreMatch(Q, C));
    state.SetComplexityN(compounds);
    state.counters["compounds"] = PDB[C].nbGroups;
    Fresh();
}
BENCHMARK(BM_PharmacophoreMatch)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
