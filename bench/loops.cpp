// Loop rebuilding on lysozyme (1hel): the database search and the systematic build for
// loops of 4, 8 and 12 residues (anchors at residues 14, 66 and 112), each writing its list
// file. The database search reads the whole database once whatever the length (the cost
// follows the number of fragments that pass the CA-CA pre-filter); the systematic build
// grows with the product of the angle-set sizes that survive the reach and clash cuts and
// stops after 10 s or 100000 solutions (the limits of the benchmark; the program's default
// is 120 s), as Esc would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "platform/headless/headless.h"

namespace {

using namespace ormex;

// 1hel loaded, the _stuff_ folder of the sources and a temp folder of the benchmark's own;
// the N-terminal anchor group of the loop of `length` residues.
u16 Prepare(int length) {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    static const std::string stuff = std::string(ORMEX_FIXTURES) + "/../../data/_stuff_";
    static const std::string temp =
        (std::filesystem::temp_directory_path() / ("ormex_bench_loops_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(temp);
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderTemp, temp.c_str());
    gTempParID = kFolderTemp;
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
    LoadPdbLayers(path.c_str(), nullptr, 0);
    currentControlLayer = 0;
    const i32 anchor = length == 4 ? 14 : length == 8 ? 66 : 112;
    return static_cast<u16>(anchor - 1); // 1hel numbers its residues from 1
}

void BM_DatabaseSearch(benchmark::State &state) {
    const int length = static_cast<int>(state.range(0));
    const u16 first = Prepare(length);
    u32 hits = 0;
    for (auto _ : state)
        hits = ScanLoops(0, first, static_cast<u16>(length + 1), nullptr);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_DatabaseSearch)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_SystematicBuild(benchmark::State &state) {
    const int length = static_cast<int>(state.range(0));
    const u16 first = Prepare(length);
    SetLoopBuildLimits(LoopBuildLimits{10.0, 100000});
    u32 solutions = 0;
    for (auto _ : state)
        solutions = BuildLoop(0, first, static_cast<u16>(length + 1), nullptr, 0, 0, 0);
    state.counters["solutions"] = solutions;
    state.counters["visits"] = static_cast<f64>(LoopBuildLastStats().visits);
    state.counters["cut"] = LoopBuildWasCut() ? 1 : 0;
}
BENCHMARK(BM_SystematicBuild)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A list as the user sorts it: the systematic build keeps its best solutions (a bounded
// heap) and every listed line is then applied and scored, as sorting the list window by a
// score column does. Before the list was bounded, the 10-residue loop of this kind listed
// 23 724 solutions and the 12-residue one 100 000, each placed to be sorted (minutes).
void BM_SystematicListApplied(benchmark::State &state) {
    const int length = static_cast<int>(state.range(0));
    const u16 first = Prepare(length);
    SetLoopBuildLimits(LoopBuildLimits{120.0, 100000});
    const u16 span = static_cast<u16>(length + 1);
    u32 listed = 0;
    for (auto _ : state) {
        listed = BuildLoop(0, first, span, nullptr, 0, 0, 0);
        const std::string path = LastLoopListPath();
        LoopListFile list;
        list.path = path;
        list.file = std::fopen(path.c_str(), "rb");
        if (!list.file) break;
        std::vector<std::string> lines;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, list.file))
            lines.emplace_back(buf);
        long offset = 0;
        for (const std::string &l : lines) {
            if (l.find('!') != std::string::npos) {
                std::snprintf(buf, sizeof buf, "%s", l.c_str());
                buf[std::strcspn(buf, "\n")] = 0;
                ShowLoop(buf, list, static_cast<u32>(offset));
            }
            // the scores keep a systematic line's length: the offsets stay
            offset += static_cast<long>(l.size());
        }
        std::fclose(list.file);
    }
    state.counters["listed"] = listed;
    state.counters["found"] = static_cast<f64>(LoopBuildLastStats().solutionsFound);
}
BENCHMARK(BM_SystematicListApplied)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

// Build Loop as the loop tool runs it: the systematic build keeps its best solutions (a
// bounded heap) and the list is then ranked by the loop's force-field energy before it
// opens (RankLoopList: each kept line placed on a scratch copy of the layer, its side
// chains given their rotamers, the layer's pair potential and the loop's force-field
// energy computed), with the program's scoring installed and the installed data of the
// build (the _stuff_ folder beside this program).
void BM_SystematicListRanked(benchmark::State &state) {
    const int length = static_cast<int>(state.range(0));
    const u16 first = Prepare(length);
    const std::string stuff =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / "_stuff_").string();
    UseStuffFolders(stuff.c_str());
    if (LoadRotoLibFile((stuff + "/Rotolib.aa").c_str()) != kRotolibOK) {
        state.SkipWithError("no Rotolib.aa in the _stuff_ folder beside the program");
        return;
    }
    InstallLoopScoringFunctions();
    SetLoopBuildLimits(LoopBuildLimits{120.0, 100000});
    const u16 span = static_cast<u16>(length + 1);
    u32 listed = 0, ranked = 0;
    f64 buildSeconds = 0, rankSeconds = 0;
    for (auto _ : state) {
        const std::clock_t t0 = std::clock();
        listed = BuildLoop(0, first, span, nullptr, 0, 0, 0);
        const std::clock_t t1 = std::clock();
        ranked = RankLoopList(LastLoopListPath(), gLoopListRanking);
        buildSeconds = static_cast<f64>(t1 - t0) / CLOCKS_PER_SEC;
        rankSeconds = static_cast<f64>(std::clock() - t1) / CLOCKS_PER_SEC;
    }
    // processor seconds of each part (the wall time follows the machine's load)
    state.counters["build_cpu_s"] = buildSeconds;
    state.counters["rank_cpu_s"] = rankSeconds;
    state.counters["found"] = static_cast<f64>(LoopBuildLastStats().solutionsFound);
    state.counters["listed"] = listed;
    state.counters["ranked"] = ranked;
    InstallLoopScoring(LoopScoringFunctions{});
    FreeRotoLib();
}
BENCHMARK(BM_SystematicListRanked)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
