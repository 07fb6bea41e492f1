// Side-chain optimisation on real structures: what the quick fix, the exhaustive search and
// the annealing change (only the chosen side chains), their limits and their files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "model/hbond_grid.h"
#include "model/pdb_finish.h"
#include "modelling/placement.h"
#include "modelling/sidechain_opt.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "rotamer_combinations.h"
#include "settings/settings.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class SidechainOptTest : public SidechainTest {
  protected:
    void SelectGroups(std::initializer_list<u16> groups) {
        for (u16 g : groups)
            PDB[0].groups[g]->flags |= kGroupSelected;
    }
    static i32 LayerEnergy() {
        i32 sum = 0;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            sum += SideChainScore(0, g, nullptr);
        return sum;
    }
};

// The layer's contact score on a fixture placed for counting by hand (clash distance
// 2.195 A, H-bonds from 2.195 to 3.35 A, the factory settings): each group's share is 2 x
// its weighted contacts (4 with a partner's atom in slots 0-2, 2 in slot 3, 1 beyond; a
// group of more than three atoms counts only its own atoms from slot 4) minus its H-bonds.
TEST_F(SidechainOptTest, SystemEnergyIsTheSumOfEachGroupsContactsAndHbonds) {
    gLoadProtPrefs.skipWaters = 0;
    ASSERT_TRUE(LoadStructure(std::string(ORMEX_FIXTURES) + "/pdb/cases/contact_score.pdb"));
    ASSERT_EQ(PDB[0].nbGroups, 10);
    const i32 byHand[10] = {
        2 * 4 - 1, // W1: W3 at 2.0 A (4); W2 at 2.8 A (H-bond)
        -1,        // W2: W1 (H-bond); W3 at 3.44 A is neither
        2 * 4,     // W3: W1 at 2.0 A (4)
        -2,        // W4: W5 at 3.3 A and W6 at 2.5 A (H-bonds)
        -1,        // W5: W4
        -1,        // W6: W4
        2 * 4,     // the ligand, its C5 alone counted: W7 at 1.9 A (4)
        2 * 1,     // W7: the ligand's C5, slot 4 (1)
        2 * 4 - 1, // W8: the ligand's C3, slot 2 (4); W9 at 2.96 A (H-bond)
        2 * 2 - 1, // W9: the ligand's C4, slot 3 (2); W8 (H-bond)
    };
    std::vector<i32> terms;
    const i64 sum = EvaluateSystemEnergy(0, nullptr, &terms);
    ASSERT_EQ(terms.size(), 10u);
    i64 expected = 0;
    for (u16 g = 0; g < 10; ++g) {
        EXPECT_EQ(terms[g], byHand[g]) << "group " << g << " " << PDB[0].groups[g]->name;
        expected += byHand[g];
    }
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(sum, 30);
    // The same through the spatial grid the optimisers keep.
    GroupGrid grid;
    grid.Build(LayerGridSource(PDB[0]));
    EXPECT_EQ(EvaluateSystemEnergy(0, &grid), sum);
    // A layer without groups scores 0.
    EXPECT_EQ(EvaluateSystemEnergy(1), 0);
}

// The generator of the annealing: L'Ecuyer's combined generator from 12415 and 22217 (values
// computed independently).
TEST_F(SidechainOptTest, AnnealingGeneratorSequence) {
    ResetAnnealRandom();
    EXPECT_DOUBLE_EQ(AnnealRandom(), 0.8103452980887845);
    EXPECT_DOUBLE_EQ(AnnealRandom(), 0.7289653727608065);
    EXPECT_DOUBLE_EQ(AnnealRandom(), 0.6798488422237111);
    ResetAnnealRandom();
    EXPECT_DOUBLE_EQ(AnnealRandom(), 0.8103452980887845);
}

// The quick fix of the selection changes only selected side chains: backbones and every
// unselected group keep their bytes, unchanged side chains keep their B-factors, rebuilt ones
// are marked. With nothing selected, nothing changes.
TEST_F(SidechainOptTest, QuickFixTouchesOnlySelectedSideChains) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const LayerRecord &L = PDB[0];
    std::vector<ResidueSnapshot> all;
    for (u16 g = 0; g < L.nbGroups; ++g)
        all.push_back(ResidueSnapshot::Of(0, g));
    DoFixSelectedSidechains(0, 0, L.nbGroups, 1);
    for (u16 g = 0; g < L.nbGroups; ++g)
        EXPECT_TRUE(ResidueSnapshot::Of(0, g) == all[g]) << g;

    SelectGroups({3, 10, 26, 47, 62});
    for (u16 g = 0; g < L.nbGroups; ++g)
        all[g] = ResidueSnapshot::Of(0, g);
    DoFixSelectedSidechains(0, 0, L.nbGroups, 1);
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const ResidueSnapshot now = ResidueSnapshot::Of(0, g);
        const bool selected = g == 3 || g == 10 || g == 26 || g == 47 || g == 62;
        if (!selected) {
            EXPECT_TRUE(now == all[g]) << g;
            continue;
        }
        EXPECT_EQ(std::memcmp(now.coords.data(), all[g].coords.data(), 12 * sizeof(f64)), 0);
        EXPECT_EQ(now.names, all[g].names);
        const bool moved = now.coords != all[g].coords;
        EXPECT_EQ((now.flags & kGroupSideIncomplete) != 0, moved) << g;
        for (u32 s = 4; s < now.atomCount; ++s)
            EXPECT_EQ(now.bfactors[s], moved ? kBfactorUnknown : all[g].bfactors[s]) << g;
    }
    EXPECT_EQ(gMutateInProgress, 0);
}

// A range fix (the loop builders' form) stores the sum of the kept scores.
TEST_F(SidechainOptTest, RangeFixStoresTheScoreSum) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const i32 sum = DoFixSelectedSidechains(0, 20, 30, 0);
    EXPECT_EQ(gRebuiltLoop.clashScore, sum);
    i32 again = 0;
    for (u16 g = 20; g < 30; ++g)
        if (PDB[0].groups[g]->kind != 'G') again += SideChainScore(0, g, nullptr);
    // Each residue was scored when placed; later neighbours can only have changed by their
    // own placement, which the sum saw from their side.
    EXPECT_LE(sum - again, 20);
    EXPECT_GE(sum - again, -20);
}

// The side chains of a range of layer 0, as they stand (from CB on).
std::vector<f64> RangeSideChains(u16 first, u16 end) {
    std::vector<f64> v;
    for (u16 g = first; g < end; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        v.insert(v.end(), &G.coords()[4][0], &G.coords()[0][0] + 3u * G.atomCount);
    }
    return v;
}

// The loops' fix afresh takes the range's side chains off before it places them: a quit
// signal that stops it after its first residue leaves none of them without positions, the
// residues it did not reach keep the side chains they had.
TEST_F(SidechainOptTest, AFixAfreshStoppedByAQuitSignalLeavesEverySideChainPlaced) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const u16 first = 20, end = 30;
    const std::vector<f64> before = RangeSideChains(first, end);
    InstallQuitSignalHandlers();
    std::raise(SIGTERM);
    FixSidechainsAfresh(0, first, end);
    ClearQuitSignal();
    const std::vector<f64> after = RangeSideChains(first, end);
    ASSERT_EQ(after.size(), before.size());
    size_t kept = 0;
    for (size_t k = 0; k < after.size(); k += 3) {
        EXPECT_FALSE(IsUndefinedCoord(&after[k])) << k / 3;
        kept += std::equal(&after[k], &after[k] + 3, &before[k]) ? 1 : 0;
    }
    EXPECT_GT(kept, after.size() / 3 / 2); // most of the range was not reached
}

// More selected residues than a method takes: the note, and nothing changes.
TEST_F(SidechainOptTest, TooManySelectedResiduesAreRefused) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    // Eleven residues besides glycines (which the exhaustive search leaves out).
    u16 taken = 0;
    for (u16 g = 0; taken < 11; ++g)
        if (PDB[0].groups[g]->kind != 'G') {
            PDB[0].groups[g]->flags |= kGroupSelected;
            ++taken;
        }
    std::vector<ResidueSnapshot> all;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        all.push_back(ResidueSnapshot::Of(0, g));
    OptimiseSidechains(0);
    ASSERT_FALSE(headless::Messages().empty());
    const std::string note = headless::Messages().back();
    EXPECT_NE(note.find("Too many simultaneously selected sidechains. Max = "), std::string::npos);
    EXPECT_NE(note.find("(10)"), std::string::npos) << note;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_TRUE(ResidueSnapshot::Of(0, g) == all[g]) << g;
}

// The exhaustive search ends in its best combination: no single residue can lower the
// summed energy by another of its rotamers that passed the pruning.
TEST_F(SidechainOptTest, ExhaustiveSearchEndsInALocalMinimum) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const std::vector<u16> picked = {2, 4, 14};
    for (u16 g : picked)
        PDB[0].groups[g]->flags |= kGroupSelected;
    OptimiseSidechains(0);
    auto total = [&] {
        i32 e = 0;
        for (u16 g : picked)
            e += SideChainScore(0, g, nullptr);
        return e;
    };
    const i32 best = total();
    for (u16 g : picked) {
        const GroupRecord &G = *PDB[0].groups[g];
        if (G.kind == 'G') continue;
        const ResidueSnapshot kept = ResidueSnapshot::Of(0, g);
        InitRotamerLib(G.kind, static_cast<i32>(G.flags));
        const u16 count = gMutation.rotamerCount;
        for (u16 r = 0; r < count; ++r) {
            gMutation.layer = 0;
            gMutation.group = g;
            InitRotamerLib(G.kind, static_cast<i32>(G.flags));
            gMutation.currentRotamer = r;
            getNextRotamer();
            if (CountBackboneClashForOneGroup(0, g, 0, PDB[0].nbGroups) >= 2) continue;
            EXPECT_GE(total(), best) << "group " << g << " rotamer " << r;
        }
        // Back to the kept rotamer.
        std::memcpy(PDB[0].groups[g]->coords(), kept.coords.data(),
                    kept.coords.size() * sizeof(f64));
    }
}

i64 gEveryPollMs = 0;
i64 EveryPollUpdates() {
    return gEveryPollMs += kLongJobIntervalMs;
}

// The exhaustive search's progress window moves with the combinations tried: with a clock
// that lets every poll update the window, the text counts each combination once, in order,
// out of the product of the pruned rotamer counts (counted here independently), to the last;
// the bar follows the count and ends full.
TEST_F(SidechainOptTest, ExhaustiveSearchShowsEachCombinationTriedOutOfAll) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const std::vector<u16> picked = {2, 4, 14}; // ILE 3, VAL 5, LEU 15
    for (u16 g : picked)
        PDB[0].groups[g]->flags |= kGroupSelected;
    const u32 all =
        LowestOverRotamerCombinations<i32>(picked, [] { return 0; }).second; // 7 x 3 x 8
    ASSERT_GT(all, 100u);
    // The window open before the search, as an outer caller's: the search reports into it
    // and leaves it open with the record of what it drew.
    ASSERT_EQ(DoProgressDlog(32, 1, 0), 0);
    Canvas &canvas = *GetWindowCanvas(ProgressBar.window);
    canvas.SetRecording(true);
    gEveryPollMs = 0;
    SetLongJobClock(&EveryPollUpdates);
    OptimiseSidechains(0);
    SetLongJobClock(nullptr);
    std::vector<std::string> texts; // each update's text
    std::vector<i32> bars;          // the bar's right edge at each update that paints it
    for (const CanvasCall &call : canvas.Calls()) {
        if (call.op == "DrawString" && (texts.empty() || texts.back() != call.text))
            texts.push_back(call.text);
        if (call.op == "PaintRect") {
            // the bar from its left end to the share of the count shown
            const f64 k = static_cast<f64>(texts.size() + 1);
            EXPECT_EQ(call.args[1], kProgressFrame.left);
            EXPECT_EQ(call.args[3], kProgressFrame.left + static_cast<i32>(k * 304 / all)) << k;
            bars.push_back(call.args[3]);
        }
    }
    CloseProgressWindow();
    // The first combination is the search's start; each poll follows one more.
    ASSERT_EQ(texts.size(), all - 1);
    for (u32 k = 2; k <= all; ++k)
        ASSERT_EQ(texts[k - 2], "Combination " + std::to_string(k) + " of " + std::to_string(all));
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back(), kProgressFrame.right); // full at the end
}

// Two annealing runs write their log and structure files into the temp folder, one log line
// per step; the layer ends in a placed state no worse than the random starts' average.
TEST_F(SidechainOptTest, AnnealingWritesItsFilesPerRun) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    for (u16 g = 0; g < 40; ++g)
        PDB[0].groups[g]->flags |= kGroupSelected;
    for (int k = 0; k < 2; ++k)
        for (const char *f : {"ANNEALlog%d.txt", "ANNEAL%d.pdb"}) {
            char name[32];
            std::snprintf(name, sizeof name, f, k);
            std::remove(SetFilePath(gTempParID, name));
        }
    gAnneal.runs = 2;
    gAnneal.warmUp = 3;
    const u16 flags = gLocalEnergyEvaluationFlags;
    MetropolisOptimiseSidechains(0);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, flags);
    const u32 steps = gAnneal.stage[0].steps + gAnneal.stage[1].steps + gAnneal.stage[2].steps;
    for (int k = 0; k < 2; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "ANNEALlog%d.txt", k);
        std::ifstream log(SetFilePath(gTempParID, name));
        ASSERT_TRUE(log.good()) << name;
        std::string line;
        u32 lines = 0;
        while (std::getline(log, line))
            ++lines;
        EXPECT_EQ(lines, steps);
        std::snprintf(name, sizeof name, "ANNEAL%d.pdb", k);
        std::ifstream pdb(SetFilePath(gTempParID, name));
        EXPECT_TRUE(pdb.good()) << name;
    }
    EXPECT_EQ(gMutateInProgress, 0);
    for (u16 g = 0; g < 40; ++g)
        EXPECT_TRUE(PDB[0].groups[g]->flags & kGroupSelected);
}

// A log that cannot be made (a folder at its name) ends the annealing with a message naming
// it and why, and is a failed write (a headless run ends with status 1).
TEST_F(SidechainOptTest, AnAnnealingLogThatCannotBeMadeIsAFailedWrite) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    for (u16 g = 0; g < 10; ++g)
        PDB[0].groups[g]->flags |= kGroupSelected;
    const std::string log = SetFilePath(gTempParID, "ANNEALlog0.txt");
    std::remove(log.c_str());
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    gAnneal.runs = 1;
    gAnneal.warmUp = 3;
    ClearFailedWrites();
    MetropolisOptimiseSidechains(0);
    const std::string said =
        "Cannot create the annealing log file " + log + ": " + std::strerror(EISDIR) + ".";
    EXPECT_NE(std::find(headless::Messages().begin(), headless::Messages().end(), said),
              headless::Messages().end());
    EXPECT_TRUE(AnyWriteFailed());
    rmdir(log.c_str());
}

// The annealing ends in the best state it visited: every state it accepted is logged (the
// second column of the lines after the first), and the layer's contact objective, recomputed
// from scratch at the end, is not above any of them.
TEST_F(SidechainOptTest, AnnealingEndsInItsBestState) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    for (u16 g = 0; g < 40; ++g)
        PDB[0].groups[g]->flags |= kGroupSelected;
    std::remove(SetFilePath(gTempParID, "ANNEALlog0.txt"));
    gAnneal = AnnealSettings{{{20, 1000, 1000}, {200, 1000, 300}, {100, 300, 300}}, 0, 1};
    MetropolisOptimiseSidechains(0);
    const f64 final = static_cast<f64>(LayerEnergy()) / PDB[0].nbGroups;
    std::ifstream log(SetFilePath(gTempParID, "ANNEALlog0.txt"));
    ASSERT_TRUE(log.good());
    f64 t, c, s, lowest = 1e300;
    u32 lines = 0;
    while (log >> t >> c >> s)
        if (lines++ > 0) lowest = std::min(lowest, c);
    ASSERT_EQ(lines, 320u);
    // the log prints three decimals
    EXPECT_LE(final, lowest + 0.0005);
}

// With a long cold last stage the annealing over three interacting residues of the
// ubiquitin core (VAL 5, ILE 13, VAL 17) ends at the lowest contact objective of all their
// allowed combinations, every one placed and scored here from scratch. Its log shows the
// acceptance: the hot stages take uphill moves, the cold one (kT 0.00025) none.
TEST_F(SidechainOptTest, ColdAnnealingFindsTheLowestObjectiveOfThreeResidues) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const std::vector<u16> picked = {4, 12, 16};
    for (u16 g : picked) {
        ASSERT_TRUE(IsPlaceableResidue(0, g));
        PDB[0].groups[g]->flags |= kGroupSelected;
    }
    std::remove(SetFilePath(gTempParID, "ANNEALlog0.txt"));
    gAnneal = AnnealSettings{{{20, 1000, 1000}, {1000, 1000, 300}, {2000, 1, 1}}, 0, 1};
    MetropolisOptimiseSidechains(0);
    const i32 found = LayerEnergy();
    {
        std::ifstream log(SetFilePath(gTempParID, "ANNEALlog0.txt"));
        f64 t, c, e, previous = 0;
        u32 line = 0, hotUphill = 0, coldUphill = 0;
        while (log >> t >> c >> e) {
            // the log prints three decimals
            if (line > 0 && c > previous + 0.0005) ++(line <= 1020 ? hotUphill : coldUphill);
            previous = c;
            ++line;
        }
        ASSERT_EQ(line, 3020u);
        EXPECT_GT(hotUphill, 0u);
        EXPECT_EQ(coldUphill, 0u);
    }

    // every combination of the rotamers that pass the annealing's pruning (fewer than two
    // backbone clashes)
    const auto [lowest, combinations] =
        LowestOverRotamerCombinations<i32>(picked, [] { return LayerEnergy(); });
    ASSERT_GT(combinations, 8u);
    EXPECT_EQ(found, lowest) << combinations << " combinations";
}

} // namespace
} // namespace ormex
