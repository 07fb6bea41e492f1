// The electrostatic potential of real entries: ubiquitin (1ubi, 660 atoms), haemoglobin
// (2hhb, 4,400 atoms) and the ten chains of 1ojx (19,000 atoms), by the Coulomb sum (map and
// surface vertices) and by the Poisson-Boltzmann solver (lattice set-up and relaxation).
// The Coulomb sum costs points x charges with no cut-off; the counters give both and the
// time of one point-charge pair. The Poisson-Boltzmann counters give the lattice (points,
// spacing) and the sweeps, so that bench/electrostatics_vs_apbs.sh can time APBS on the same
// lattice and report the ratio; "sweeps" is 0 when a run did not converge. Lysozyme tiled 1,
// 5 and 20 times gives the growth of the Poisson-Boltzmann solution with the atoms (the
// counter "growth", the exponent of the time from the size before). ORMEX_HOME names the
// folder of _stuff_ (else the build's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_layers.h"
#include "core/folders.h"
#include "core/reset.h"
#include "energy/electrostatic_potential.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "tiled_entry.h"

namespace {

using namespace ormex;

std::string StuffFolder() {
    if (const char *home = std::getenv("ORMEX_HOME")) return std::string(home) + "/_stuff_";
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "_stuff_").string();
}

// The file loaded as layer 0 with its charges (full charges), its surface at the coarse
// preset and the settings of a computation that keeps its map.
void PrepareFile(const std::string &path) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string base = StuffFolder();
    UseStuffFolders(base.c_str());
    gTempParID = kFolderTemp;
    SetFolderPath(kFolderTemp, bench::ScratchFolder().c_str());
    LoadPdbLayers(path.c_str(), nullptr, 0);
    ComputeMolecularSurface(0, 0);
    gKeepMap = 1;
    gMapToSurf = 1;
    gProtDiel = 4;
    gSolventDiel = 80;
    gIonicStrength = 0;
    gPbUpdateRealTime = 0;
}

// The fixture entry prepared as PrepareFile does.
void Prepare(const std::string &entry) {
    const std::string path =
        (std::filesystem::path(bench::ScratchFolder()) / ("ormex_bench_elec_" + entry + ".pdb"))
            .string();
    std::ofstream(path) << bench::ReadGz(std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz");
    PrepareFile(path);
    std::filesystem::remove(path);
}

void Coulomb(benchmark::State &state, const std::string &entry) {
    Prepare(entry);
    gPotentialMethod = 0;
    f64 points = 0, charges = 0;
    for (auto _ : state) {
        ComputeElectrostaticPot(0, nbEmap);
        points = static_cast<f64>(MapPointCount(EMap[0]) + PDB[0].nbSurfaceVertices);
        DestroyEDM(0);
    }
    // The charges the computation used: those of its scratch copy of the layer (the layer
    // itself keeps its own).
    i32 status = 0;
    charges = static_cast<f64>(PotentialChargesOf(0, nullptr, &status).size());
    state.counters["points"] = points;
    state.counters["charges"] = charges;
    state.counters["ns_per_pair"] =
        benchmark::Counter(points * charges * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// Solves the prepared layer; returns the seconds of the last run.
double PoissonBoltzmannPrepared(benchmark::State &state) {
    gPotentialMethod = 1;
    f64 points = 0, spacing = 0;
    double seconds = 0;
    for (auto _ : state) {
        seconds = bench::Seconds([] { ComputeElectrostaticPot(0, nbEmap); });
        points = static_cast<f64>(MapPointCount(EMap[0]));
        spacing = EMap[0].spacing[0];
        DestroyEDM(0);
    }
    state.counters["lattice_points"] = points;
    state.counters["spacing"] = spacing;
    // The sweeps of the last run, from its note (0: it did not converge).
    f64 sweeps = 0;
    for (const std::string &m : headless::Messages())
        if (m.rfind("Converged.", 0) == 0 && m.find('(') != std::string::npos)
            sweeps = std::atof(m.c_str() + m.find('(') + 1);
    state.counters["sweeps"] = sweeps;
    return seconds;
}

void PoissonBoltzmann(benchmark::State &state, const std::string &entry) {
    Prepare(entry);
    PoissonBoltzmannPrepared(state);
}

void BM_PoissonBoltzmannTiled(benchmark::State &state) {
    const auto [path, atoms] =
        bench::TiledEntry(static_cast<int>(state.range(0)), bench::TiledLines::AtomOnly, "elec");
    PrepareFile(path);
    const double seconds = PoissonBoltzmannPrepared(state);
    state.counters["atoms"] = static_cast<double>(atoms);
    bench::GrowthCounter(state, "pb", static_cast<double>(atoms), seconds);
}

void BM_Coulomb1ubi(benchmark::State &s) {
    Coulomb(s, "1ubi");
}
void BM_Coulomb2hhb(benchmark::State &s) {
    Coulomb(s, "2hhb");
}
void BM_Coulomb1ojx(benchmark::State &s) {
    Coulomb(s, "1ojx");
}
void BM_PoissonBoltzmann1ubi(benchmark::State &s) {
    PoissonBoltzmann(s, "1ubi");
}
void BM_PoissonBoltzmann2hhb(benchmark::State &s) {
    PoissonBoltzmann(s, "2hhb");
}
void BM_PoissonBoltzmann1ojx(benchmark::State &s) {
    PoissonBoltzmann(s, "1ojx");
}
BENCHMARK(BM_Coulomb1ubi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coulomb2hhb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Coulomb1ojx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PoissonBoltzmann1ubi)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PoissonBoltzmann2hhb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PoissonBoltzmann1ojx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PoissonBoltzmannTiled)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
