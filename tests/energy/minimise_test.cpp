// Steepest descent, step by step: the runs of 0, 1, 2 ... n steps from one start give the
// energy after each step and the displacement each step made, and the rules of the adaptive
// step, the stop notes and the held alpha carbons are checked against those observations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "core/progress.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/minimise.h"
#include "energy_fixture.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;

// Every coordinate of a layer (every slot of every group, in order).
std::vector<f64> Coordinates(i16 layer) {
    std::vector<f64> out;
    const LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const f64 *c = &L.groups[g]->coords()[0][0];
        out.insert(out.end(), c, c + 3 * AtomsOf(*L.groups[g]));
    }
    return out;
}

void Restore(i16 layer, const std::vector<f64> &xyz) {
    const LayerRecord &L = PDB[layer];
    std::size_t at = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        f64 *c = &L.groups[g]->coords()[0][0];
        std::copy(xyz.begin() + static_cast<std::ptrdiff_t>(at),
                  xyz.begin() + static_cast<std::ptrdiff_t>(at + 3 * AtomsOf(*L.groups[g])), c);
        at += 3 * AtomsOf(*L.groups[g]);
    }
}

f64 Distance(const std::vector<f64> &a, const std::vector<f64> &b) {
    f64 s = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

class MinimiseTest : public EnergyTest {
  protected:
    void SetUp() override {
        EnergyTest::SetUp();
        layer_ = LoadEntry("1ubi.pdb.gz");
        // The terminal pseudo-groups and polar hydrogens are made once, so that every run
        // starts from the same atoms.
        ASSERT_EQ(DoPrepareForEnergyComputation(layer_), 0);
        SelectResNumFromTo(layer_, 20, 30, 0);
        gGromosHarmWhat = 0;
        gLocalEnergyMinimizationFlags = 0x40EF & ~kEnergyReport;
        start_ = Coordinates(layer_);
        const LayerRecord &L = PDB[layer_];
        hydrogens_.assign(L.hydrogens, L.hydrogens + L.nbHydrogens);
    }
    // A run of n steps from the start; its energy, with the coordinates it leaves.
    f32 Run(u32 n) {
        Restore(layer_, start_);
        // A run ends by writing its hydrogens into the layer's table, where the next run's
        // preparation takes them from.
        std::copy(hydrogens_.begin(), hydrogens_.end(), PDB[layer_].hydrogens);
        return SteepestDescent(layer_, n);
    }
    i16 layer_ = -1;
    std::vector<f64> start_;
    std::vector<HydrogenRecord> hydrogens_;
};

// What a run of n steps shows of its last step.
struct Observed {
    f32 energy;        // after step n
    f64 displacement;  // length of step n's whole displacement vector (all slots)
    f64 stepAfter;     // displacmentStep after the run
    f64 maxForceAfter; // the largest force on a moving atom after step n (before step n + 1)
};

// Runs of 0, 1 ... n steps from the start.
std::vector<Observed> Trace(u32 n, i16 layer, const std::function<f32(u32)> &run) {
    std::vector<Observed> out;
    std::vector<f64> prev;
    for (u32 k = 0; k <= n; ++k) {
        Observed o{};
        o.energy = run(k);
        const std::vector<f64> now = Coordinates(layer);
        o.displacement = k == 0 ? 0 : Distance(prev, now);
        o.stepAfter = displacmentStep;
        const LayerRecord &L = PDB[layer];
        for (u16 g = 0; g < L.nbGroups; ++g) {
            if (!(L.groups[g]->flags & kGroupSelected)) continue;
            for (u16 s = 0; s < AtomsOf(*L.groups[g]); ++s) {
                const f64 *f = L.atoms[g][s].force;
                o.maxForceAfter =
                    std::max(o.maxForceAfter, std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]));
            }
        }
        out.push_back(o);
        prev = now;
    }
    return out;
}

// The step of a run, observed as the length each step moved the atoms: 0.1 first, then x 1.2
// (at most 0.5) after a step that lowered the energy and half after one that did not (the
// move is kept all the same).
TEST_F(MinimiseTest, TheStepGrowsByAFifthAfterALowerEnergyAndHalvesOtherwise) {
    const u32 n = 14;
    const auto trace = Trace(n, layer_, [&](u32 k) { return Run(k); });
    int lower = 0, higher = 0;
    f64 step = 0.1;
    for (u32 k = 1; k <= n; ++k) {
        EXPECT_NEAR(trace[k].displacement, step, 1e-9 * step) << "step " << k;
        const bool down = trace[k].energy < trace[k - 1].energy;
        (down ? lower : higher) += 1;
        step = down ? std::min(1.2 * step, 0.5) : step / 2;
        EXPECT_NEAR(trace[k].stepAfter, step, 1e-12) << "after step " << k;
    }
    EXPECT_GT(lower, 0);
    EXPECT_GT(higher, 0) << "some step must raise the energy for the halving to show";
}

// A residue blown up to 1.6 times its size, with its bonds and angles only: the energy goes
// down at every step for long enough that the step reaches its cap, by the lengths worked
// out by hand.
TEST_F(MinimiseTest, LowerEnergiesInARowGrowTheStepToItsCap) {
    LayerRecord &L = PDB[layer_];
    u16 g = 0;
    while (g < L.nbGroups && !(L.groups[g]->flags & kGroupSelected))
        ++g;
    ASSERT_LT(g, L.nbGroups);
    SelectNone(layer_, layer_);
    L.groups[g]->flags |= kGroupSelected;
    f64 centre[3] = {0, 0, 0};
    const u32 slots = AtomsOf(*L.groups[g]);
    for (u32 a = 0; a < slots; ++a)
        for (int c = 0; c < 3; ++c)
            centre[c] += L.groups[g]->coords()[a][c] / slots;
    for (u32 a = 0; a < slots; ++a)
        for (int c = 0; c < 3; ++c) {
            f64 &x = L.groups[g]->coords()[a][c];
            x = centre[c] + 1.6 * (x - centre[c]);
        }
    start_ = Coordinates(layer_);
    gLocalEnergyMinimizationFlags = kEnergyBonds | kEnergyAngles;
    const auto trace = Trace(10, layer_, [&](u32 k) { return Run(k); });
    const f64 expected[] = {0.1,      0.12,      0.144,      0.1728,      0.20736,
                            0.248832, 0.2985984, 0.35831808, 0.429981696, 0.5};
    for (u32 k = 1; k <= 10; ++k) {
        EXPECT_LT(trace[k].energy, trace[k - 1].energy) << "step " << k;
        EXPECT_NEAR(trace[k].displacement, expected[k - 1], 1e-9) << "step " << k;
    }
    EXPECT_EQ(trace[10].stepAfter, 0.5);
}

// The two stops: after a step that lowered the energy, when every moving atom's force was
// below the threshold before it, or when the energy went down by less than the threshold.
// The note names the step counted from 0; a step that raised the energy never stops the run.
TEST_F(MinimiseTest, TheForceAndDeltaEStopsEndTheRunWithTheirNote) {
    const u32 n = 14;
    const auto trace = Trace(n, layer_, [&](u32 k) { return Run(k); });
    struct Stop {
        bool force;
        f64 threshold;
        const char *note;
    };
    const Stop stops[] = {
        {true, 900.0, "Note: Forces acting on atoms are all below the threshold you set at step "},
        {false, 10.0, "Note: delta E is now below the threshold you set at step "},
    };
    for (const Stop &stop : stops) {
        // Where the trace says the run must stop (1-based step), and whether a step before
        // it met the threshold without stopping the run (a raise, or a lowering step whose
        // forces were still above it).
        u32 at = 0;
        bool passedOne = false;
        for (u32 k = 1; k <= n && at == 0; ++k) {
            const bool down = trace[k].energy < trace[k - 1].energy;
            const bool forceBelow = trace[k - 1].maxForceAfter < stop.threshold;
            const bool deltaBelow = trace[k - 1].energy - trace[k].energy < stop.threshold;
            const bool met = stop.force ? forceBelow : deltaBelow;
            if (down && met)
                at = k;
            else if (stop.force ? down && !forceBelow : !down && deltaBelow)
                passedOne = true;
        }
        ASSERT_GT(at, 1u) << stop.note;
        EXPECT_TRUE(passedOne) << stop.note;

        headless::ResetHeadless();
        gMinimStopOnForce = stop.force;
        gMaxForceMinimStop = stop.threshold;
        gMinimStopOnDeltaE = !stop.force;
        gDeltaEnergyMinimStop = stop.threshold;
        gNbMinimStepsDone = 0;
        const f32 e = Run(n);
        EXPECT_EQ(gNbMinimStepsDone, at) << stop.note;
        EXPECT_EQ(e, trace[at].energy) << stop.note;
        EXPECT_EQ(gLastMinimStop, stop.force ? MinimStop::Force : MinimStop::DeltaE);
        const std::string said = std::string(stop.note) + "  (" + std::to_string(at - 1) + ")";
        EXPECT_TRUE(Shown(said)) << said << "\n"
                                 << (headless::Messages().empty() ? ""
                                                                  : headless::Messages().back());
    }
    gMinimStopOnForce = gMinimStopOnDeltaE = 0;
}

// Bit 0x800 holds the alpha carbon (slot 1) of every amino acid exactly where it was, while
// the rest of the residue moves; without the bit the alpha carbons move too.
TEST_F(MinimiseTest, TheFixedAlphaCarbonBitHoldsSlotOneOfAminoAcids) {
    gGromosHarmWhat = 1; // every group moves
    for (const bool held : {true, false}) {
        const u16 bit = held ? kEnergyRestrainCAOnly : 0;
        gLocalEnergyMinimizationFlags = (0x40EF & ~kEnergyReport) | bit;
        Run(3);
        const LayerRecord &L = PDB[layer_];
        std::size_t at = 0;
        int residues = 0;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            const f64 *now = &G->coords()[0][0];
            auto moved = [&](u32 slot) {
                for (int c = 0; c < 3; ++c)
                    if (now[3 * slot + c] != start_[at + 3 * slot + c]) return true;
                return false;
            };
            if (G->topology != kNoTopology && IsAminoAcidKind(G->kind) && G->atomCount >= 4) {
                ++residues;
                EXPECT_EQ(moved(1), !held) << "CA of group " << g;
                EXPECT_TRUE(moved(0) && moved(2) && moved(3)) << "N, C, O of group " << g;
            }
            at += 3 * AtomsOf(*G);
        }
        EXPECT_EQ(residues, 76);
    }
}

// The long-job clock, counting its reads and raising the quit signal at the chosen one: a
// stop that lands at a chosen poll of a computation.
u32 gClockReads = 0, gRaiseAt = 0;
i64 CountingClock() {
    if (++gClockReads == gRaiseAt) std::raise(SIGTERM);
    return 0; // the window never falls due
}

// The counting clock and the quit-signal handlers for a test's scope; the real clock, no
// signal and the default handlers after it, however the test ends.
struct CountedPolls {
    CountedPolls() {
        gClockReads = gRaiseAt = 0;
        SetLongJobClock(&CountingClock);
        InstallQuitSignalHandlers();
    }
    ~CountedPolls() {
        SetLongJobClock(nullptr);
        ClearQuitSignal();
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL);
    }
    CountedPolls(const CountedPolls &) = delete;
    CountedPolls &operator=(const CountedPolls &) = delete;
};

// A stop heard inside a step's evaluation (the quit signal at a poll in the middle of the
// third step's pair loops) ends the run on the last finished step: the coordinates, energy and
// step count of a run of two steps, and no evaluation after the stop (the report the run was
// to write is not written), though ten steps were asked.
TEST_F(MinimiseTest, AStopInsideAStepEndsOnTheLastFinishedStepWithoutAnotherEvaluation) {
    const f32 afterTwo = Run(2);
    const std::vector<f64> placedAfterTwo = Coordinates(layer_);
    // The polls of runs of two and three steps: the third step's evaluation lies between.
    const CountedPolls counted;
    Run(2);
    const u32 two = gClockReads;
    gClockReads = 0;
    Run(3);
    const u32 three = gClockReads;
    ASSERT_GT(three, two + 100) << "the evaluation polls inside its loops";

    gLocalEnergyMinimizationFlags |= kEnergyReport;
    const u32 reports = gNbEnergy;
    gNbMinimStepsDone = 0;
    gClockReads = 0;
    gRaiseAt = two + (three - two) / 2;
    const f32 e = Run(10);
    EXPECT_TRUE(QuitSignalPending());
    EXPECT_TRUE(StoppedByQuitSignal());
    EXPECT_EQ(gLastMinimStop, MinimStop::Cancel);
    EXPECT_EQ(gNbMinimStepsDone, 2u);
    EXPECT_EQ(e, afterTwo);
    EXPECT_EQ(Coordinates(layer_), placedAfterTwo) << "the stopped step is put back";
    EXPECT_EQ(gNbEnergy, reports) << "an evaluation after the stop wrote its report";
}

// An evaluation stopped in its pair loops answers 0 and stores and reports nothing: the layer
// keeps the energy of the last finished evaluation, and the next evaluation is whole again.
TEST_F(MinimiseTest, AStoppedEvaluationStoresAndReportsNothing) {
    const u16 flags = 0xEF; // every term, with the report
    LayerRecord &L = PDB[layer_];
    const CountedPolls counted;
    const f32 whole = DoComputeGromosEnergy(layer_, 0, L.nbGroups, flags);
    const u32 polls = gClockReads;
    ASSERT_GT(polls, 100u);
    ASSERT_NE(L.energy, nullptr);
    const f32 stored = L.energy->total[kEnergyForceField];
    const u32 reports = gNbEnergy;

    gClockReads = 0;
    gRaiseAt = polls / 2;
    EXPECT_EQ(DoComputeGromosEnergy(layer_, 0, L.nbGroups, flags), 0.0f);
    EXPECT_TRUE(EnergyEvaluationStopped());
    EXPECT_EQ(L.energy->total[kEnergyForceField], stored);
    EXPECT_EQ(gNbEnergy, reports) << "a half-written report was kept";
    ClearQuitSignal();
    gRaiseAt = 0;
    EXPECT_EQ(DoComputeGromosEnergy(layer_, 0, L.nbGroups, flags), whole);
    EXPECT_FALSE(EnergyEvaluationStopped());
    EXPECT_EQ(gNbEnergy, reports + 1);
}

} // namespace
} // namespace ormex
