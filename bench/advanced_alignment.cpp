// The multiple alignment of 10, 50 and 120 related sequences of 300 residues (the layer
// table holds 128 layers), with Clustal Omega and MAFFT on the same sequences as the
// counters clustalo_ratio and mafft_ratio (our time / theirs) when they are installed, and
// the alignment's digest (also of random and real families: BM_AlignAllRandom, Real); and the two
// sequence-independent superpositions (vector search, iterative alignment of windows) of
// the dehydrogenases 1ceq and 1b8p (about 330 residues each), with TM-align's time on the
// same pair as tmalign_ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The alignment as text: each layer's letters by column ('-' where it has none), one line
// a layer, and the FNV-1a digest of that text (a counter: the same alignment gives the
// same digest, column for column). ORMEX_ALIGN_DUMP names a folder that gets the text as
// NAME.txt, to compare the output of two builds byte for byte.
double AlignmentDigest(const std::string &name) {
    u32 width = 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        width = std::max<u32>(width, PDB[l].alignLength);
    std::string text;
    for (i16 l = 0; l <= nbLayer; ++l) {
        std::string row(width, '-');
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (IsPlacedGroup(G) && G->alignColumn < width)
                row[G->alignColumn] = static_cast<char>(G->kind);
        }
        text += row + "\n";
    }
    if (const char *dump = std::getenv("ORMEX_ALIGN_DUMP"))
        std::ofstream(fs::path(dump) / (name + ".txt")) << text;
    u32 h = 2166136261u;
    for (const char c : text)
        h = (h ^ static_cast<u8>(c)) * 16777619u;
    return static_cast<double>(h);
}

// The family written as FASTA for the other programs.
std::string WriteFasta(const std::vector<std::string> &family) {
    const std::string path = (kWork / "family.fa").string();
    std::ofstream fasta(path);
    for (size_t i = 0; i < family.size(); ++i)
        fasta << ">s" << i << "\n" << family[i] << "\n";
    return path;
}

// range(0) related sequences (Family), aligned by the star alignment; Clustal Omega's and
// MAFFT's times on the same sequences (one thread each) as the ratios clustalo_ratio and
// mafft_ratio when they are installed.
void BM_AlignAll(benchmark::State &state) {
    const std::vector<std::string> family = Family(static_cast<int>(state.range(0)));
    double seconds = 0, digest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh();
        for (const std::string &s : family)
            SequenceLayer(s);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        DoAlignAllRawSeq(0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        digest = AlignmentDigest("family" + std::to_string(state.range(0)));
        state.ResumeTiming();
    }
    state.counters["digest"] = digest;
    Fresh();
    const std::string fasta = WriteFasta(family);
    const double perRun = seconds / static_cast<double>(state.iterations());
    const double clustalo = ProgramSeconds({"clustalo", "--threads=1", "--force", "-i", fasta});
    if (clustalo > 0) state.counters["clustalo_ratio"] = perRun / clustalo;
    const double mafft = ProgramSeconds({"mafft", "--quiet", "--thread", "1", fasta});
    if (mafft > 0) state.counters["mafft_ratio"] = perRun / mafft;
}
BENCHMARK(BM_AlignAll)->Arg(10)->Arg(50)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1);

// Other sets, for the digests (and ORMEX_ALIGN_DUMP) more than the time: random families of
// 2 to 100 sequences of 40 to 400 residues from several seeds, some unrelated to the rest
// (so that a centre may lose its comparison and the star be made again around another), and
// the real families of the fixtures (cytochromes c, lactate and malate dehydrogenases).
std::vector<std::string> RandomFamily(unsigned seed) {
    std::mt19937 rng(seed);
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    std::uniform_int_distribution<int> pick(0, 19), percent(0, 99), count(2, 100), length(40, 400);
    const int n = count(rng), len = length(rng);
    const int substitutions = 10 + percent(rng) / 2;
    std::string ancestor;
    for (int i = 0; i < len; ++i)
        ancestor += letters[pick(rng)];
    std::vector<std::string> out;
    for (int s = 0; s < n; ++s) {
        std::string b;
        if (percent(rng) < 10) {
            // Unrelated, and sometimes the longest.
            const int own = len + percent(rng) - 30;
            for (int i = 0; i < own; ++i)
                b += letters[pick(rng)];
        } else {
            for (char c : ancestor) {
                const int p = percent(rng);
                if (p < 3) continue;
                if (p < 6) b += letters[pick(rng)];
                b += p < 6 + substitutions ? letters[pick(rng)] : c;
            }
        }
        out.push_back(b);
    }
    return out;
}

void BM_AlignAllRandom(benchmark::State &state) {
    const unsigned seed = static_cast<unsigned>(state.range(0));
    const std::vector<std::string> family = RandomFamily(seed);
    double digest = 0;
    for (auto _ : state) {
        Fresh();
        for (const std::string &s : family)
            SequenceLayer(s);
        DoAlignAllRawSeq(0);
        digest = AlignmentDigest("random" + std::to_string(seed));
    }
    state.counters["sequences"] = static_cast<double>(family.size());
    state.counters["digest"] = digest;
}
BENCHMARK(BM_AlignAllRandom)->DenseRange(1, 12)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AlignAllReal(benchmark::State &state) {
    const std::vector<std::string> families[] = {
        {"d1cih__", "d1crj__", "d1csu__", "d1csx__", "d1kyow_", "d1lfma_", "d1m60a_", "d1u74d_",
         "d1yeb__", "d2pcbb_"},
        {"1a5z_A", "1b8p_A", "1bdm_A", "1ceq_A", "1civ_A", "1emd_A"},
        {"d1cih__", "1a5z_A", "d1crj__", "1b8p_A", "d1csu__", "1bdm_A", "1ceq_A", "d1m60a_"}};
    const auto &ids = families[state.range(0)];
    double digest = 0;
    for (auto _ : state) {
        Fresh();
        for (const std::string &id : ids) {
            const std::string path = std::string(ORMEX_FIXTURES) + "/align/msa/" + id + ".pdb.gz";
            if (LoadPdbLayers(path.c_str(), nullptr, 0) != 1) {
                state.SkipWithError(("could not load " + path).c_str());
                return;
            }
        }
        for (i16 l = 0; l <= nbLayer; ++l)
            ResetAlignPos(l);
        DoAlignAllRawSeq(0);
        digest = AlignmentDigest("real" + std::to_string(state.range(0)));
    }
    state.counters["digest"] = digest;
}
BENCHMARK(BM_AlignAllReal)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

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
