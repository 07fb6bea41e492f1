// The multiple alignment of 10, 50 and 120 related sequences of 300 residues (the layer
// table holds 128 layers), with Clustal Omega on the same sequences as the counter
// clustalo_ratio (our time / clustalo's) when clustalo is installed; and the two
// sequence-independent superpositions (vector search, iterative alignment of windows) of
// the dehydrogenases 1ceq and 1b8p (about 330 residues each), with TM-align's time on the
// same pair as tmalign_ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/match.h"
#include "align/multiple.h"
#include "align/secondary_structure.h"
#include "align/ss_match.h"
#include "bench_layers.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using namespace ormex;
namespace fs = std::filesystem;

const fs::path kWork = fs::temp_directory_path() / "ormex_bench_advaln";

void Fresh() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    fs::create_directories(kWork);
    SetFolderPath(kFolderTemp, kWork.c_str());
    gTempParID = kFolderTemp;
}

// n related sequences of 300 residues: a random ancestor, each copy with 30 % substitutions
// and a few insertions and deletions.
std::vector<std::string> Family(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    std::uniform_int_distribution<int> pick(0, 19), percent(0, 99);
    std::string ancestor;
    for (int i = 0; i < 300; ++i)
        ancestor += letters[pick(rng)];
    std::vector<std::string> out;
    for (int s = 0; s < n; ++s) {
        std::string b;
        for (char c : ancestor) {
            const int p = percent(rng);
            if (p < 2) continue;
            if (p < 4) b += letters[pick(rng)];
            b += p < 34 ? letters[pick(rng)] : c;
        }
        out.push_back(b);
    }
    return out;
}

using bench::SequenceLayer;

// Seconds a program takes on the arguments (its output into a file); 0 when it did not run.
double ProgramSeconds(const std::vector<std::string> &argv) {
    SpawnOptions options;
    options.stdoutPath = (kWork / "out.txt").string();
    int status = -1;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ran = SpawnProgram(argv, options, &status);
    const auto t1 = std::chrono::steady_clock::now();
    return ran && status == 0 ? std::chrono::duration<double>(t1 - t0).count() : 0;
}

void BM_AlignAll(benchmark::State &state) {
    const std::vector<std::string> family = Family(static_cast<int>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        for (const std::string &s : family)
            SequenceLayer(s);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        DoAlignAllRawSeq(0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Fresh();
    std::ofstream fasta(kWork / "family.fa");
    for (size_t i = 0; i < family.size(); ++i)
        fasta << ">s" << i << "\n" << family[i] << "\n";
    fasta.close();
    const double clustalo = ProgramSeconds(
        {"clustalo", "--threads=1", "--force", "-i", (kWork / "family.fa").string()});
    if (clustalo > 0)
        state.counters["clustalo_ratio"] =
            seconds / static_cast<double>(state.iterations()) / clustalo;
}
BENCHMARK(BM_AlignAll)->Arg(10)->Arg(50)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1);

const std::string kRef = std::string(ORMEX_FIXTURES) + "/align/msa/1ceq_A.pdb.gz";
const std::string kMob = std::string(ORMEX_FIXTURES) + "/align/msa/1b8p_A.pdb.gz";

bool LoadPair(benchmark::State &state) {
    Fresh();
    for (const std::string &path : {kRef, kMob}) {
        if (LoadPdbLayers(path.c_str(), nullptr, 0) != 1) {
            state.SkipWithError("the dehydrogenases did not load");
            return false;
        }
        ResetAlignPos(nbLayer);
        DetectSS(nbLayer);
    }
    gRMSlayer1 = 0;
    gRMSlayer2 = 1;
    gRMS_method = 1;
    return true;
}

// TM-align's time on the pair (the files expanded first), 0 when it is not installed.
double TmAlignSeconds() {
    std::vector<std::string> files;
    for (const std::string &path : {kRef, kMob}) {
        const fs::path out = kWork / (fs::path(path).stem().stem().string() + ".pdb");
        SpawnOptions options;
        options.stdoutPath = out.string();
        int status = -1;
        if (!SpawnProgram({"gzip", "-dc", path}, options, &status) || status != 0) return 0;
        files.push_back(out.string());
    }
    return ProgramSeconds({"TMalign", files[1], files[0]});
}

// Times one search on the pair, loaded afresh before each run, against TM-align.
template <typename Search> void TimeSearch(benchmark::State &state, Search search) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!LoadPair(state)) return;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        search();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double tm = TmAlignSeconds();
    if (tm > 0)
        state.counters["tmalign_ratio"] = seconds / static_cast<double>(state.iterations()) / tm;
    Fresh();
}

void BM_VectorSearch(benchmark::State &state) {
    TimeSearch(state, [] { benchmark::DoNotOptimize(MatchVectorizedProteins(0, 1, 0)); });
}
BENCHMARK(BM_VectorSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IterativeAlignment(benchmark::State &state) {
    TimeSearch(state, [] {
        u32 residues = 0;
        f32 rms = 0;
        benchmark::DoNotOptimize(IterativeStructAlignment_Go(6, 0.3f, 1.8f, &residues, &rms));
    });
}
BENCHMARK(BM_IterativeAlignment)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
