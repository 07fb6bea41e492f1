// Turning the rotatable bonds of ligands: the rotatable-bond list, the torsion refinement of a
// superposed ligand (alone and after the triplet superposition, through the magic fit's
// hook) and the torsion scan of a symmetric rotor.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "align/magic_fit.h"
#include "align/match.h"
#include "core/frame_state.h"
#include "core/write_failures.h"
#include "ligand_fixture.h"
#include "measure/ligand_match.h"
#include "measure/ligand_torsions.h"
#include "modelling/bond_rotation.h"
#include "modelling/tools_state.h"

namespace ormex::testing {
namespace {

class TorsionTest : public LigandTest {
  protected:
    // Turns the side of atom b of the bond a-b by degrees (the side found from the group's
    // bonds here, independently of the code under test).
    static void TurnSide(i16 layer, u16 group, u16 a, u16 b, f64 degrees) {
        const GroupRecord *G = PDB[layer].groups[group];
        std::vector<u8> mask(G->atomCount, 0);
        mask[b] = 1;
        for (bool grew = true; grew;) {
            grew = false;
            for (u32 k = 0; k < G->bondCount; ++k) {
                const u16 x = G->bonds[k].atom, y = G->bonds[k].partnerAtom;
                if (mask[x] && !mask[y] && y != a) mask[y] = grew = true;
                if (mask[y] && !mask[x] && x != a) mask[x] = grew = true;
            }
        }
        u8 *kept = gTorsion.movingMask;
        gTorsion.movingMask = mask.data();
        RotateHETATMbond(layer, group, a, b, degrees * M_PI / 180);
        gTorsion.movingMask = kept;
    }
    // The rotatable bond of the compound with the smallest side of at least 3 atoms.
    static RotatableBondRecord SmallSideBond(i16 layer, u16 group) {
        RotatableBondRecord chosen;
        u32 best = 1000;
        for (const RotatableBondRecord &r : RotatableBonds(layer, group)) {
            const u32 small = std::min(r.movingCount, r.slotCount - r.movingCount);
            if (small >= 3 && small < best) {
                best = small;
                chosen = r;
            }
        }
        EXPECT_LT(best, 1000u) << "no rotatable bond with a side of 3 atoms";
        // Atom B on the small side.
        if (chosen.movingCount > chosen.slotCount - chosen.movingCount)
            std::swap(chosen.atomA, chosen.atomB);
        return chosen;
    }
};

TEST_F(TorsionTest, RingBondsAndBondsToTerminalAtomsAreNotRotatable) {
    // C0-C1-C2-C3-C4 with a three-membered ring C4-C5-C6 and a terminal O7 on C2.
    nbLayer = 0;
    ResetLayerInfos(0);
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    GroupRecord *G = NewGroupRecord(8);
    G->kind = kKindHetero;
    G->atomCount = 8;
    PDB[0].atoms[0] = static_cast<AtomRecord *>(std::calloc(9, sizeof(AtomRecord)));
    const u16 bonds[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 4}, {2, 7}};
    G->bonds = static_cast<BondRecord *>(std::calloc(8, sizeof(BondRecord)));
    for (const auto &b : bonds)
        G->bonds[G->bondCount++] = BondRecord{b[0], b[1], 0, 0, 0};
    for (u32 s = 0; s < 8; ++s) {
        PDB[0].atoms[0][s].element = s == 7 ? 8 : 6;
        G->coords()[s][0] = s;
    }
    PDB[0].groups[0] = G;
    PDB[0].nbGroups = 1;
    std::vector<std::string> found;
    for (const RotatableBondRecord &r : RotatableBonds(0, 0))
        found.push_back(std::to_string(r.atomA) + "-" + std::to_string(r.atomB) + ":" +
                        std::to_string(r.movingCount));
    EXPECT_EQ(found, (std::vector<std::string>{"1-2:6", "2-3:4", "3-4:3"}));
}

TEST_F(TorsionTest, ATurnedSideOfASuperposedLigandIsTurnedBack) {
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    const i16 A = LoadCompounds(sdf), B = LoadCompounds(sdf);
    for (u16 k : {0, 3, 6}) {
        SCOPED_TRACE("compound " + std::to_string(k));
        SelectOnly(A, k);
        SelectOnly(B, k);
        const RotatableBondRecord r = SmallSideBond(B, k);
        TurnSide(B, k, r.atomA, r.atomB, 70);
        ASSERT_GT(PlacedRmsd(A, k, B, k, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0)), 0.2);
        RefineHetFitByTorsions(A, B);
        EXPECT_LT(PlacedRmsd(A, k, B, k, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0)), 1e-6);
        EXPECT_EQ(std::string(gAnswerString).rfind("atmcnt=", 0), 0u) << gAnswerString;
    }
}

TEST_F(TorsionTest, AnIdenticalLigandOrOneNotOnTheReferenceIsLeftAlone) {
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    const i16 A = LoadCompounds(sdf), B = LoadCompounds(sdf);
    SelectOnly(A, 1);
    SelectOnly(B, 1);
    RefineHetFitByTorsions(A, B);
    EXPECT_LT(PlacedRmsd(A, 1, B, 1, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0)), 1e-9);
    // Three angstroms away no bond's atoms lie on the reference: nothing turns.
    const RotatableBondRecord r = SmallSideBond(B, 1);
    TurnSide(B, 1, r.atomA, r.atomB, 50);
    MoveCoordinates(B, RigidMotion(1, 0, 0, 0, 3, 0, 0));
    const f64 *flat = PDB[B].groups[1]->coords()[0];
    std::vector<f64> before(flat, flat + 3 * PDB[B].groups[1]->atomCount);
    RefineHetFitByTorsions(A, B);
    for (u32 i = 0; i < before.size(); ++i)
        EXPECT_EQ(flat[i], before[i]) << i;
}

TEST_F(TorsionTest, AFlexibleMovedLigandIsFoundByTripletsAndRefinedThroughTheMagicFit) {
    InstallLigandMatching();
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    const i16 A = LoadCompounds(sdf), B = LoadCompounds(sdf);
    const u16 k = 5;
    SelectOnly(A, k);
    SelectOnly(B, k);
    const RotatableBondRecord r = SmallSideBond(B, k);
    TurnSide(B, k, r.atomA, r.atomB, 120);
    // The true pose: the original compound; B's coordinates now move away from it.
    const Matrix53 motion = RigidMotion(0.5, 0.5, -1, 1.9, -20, 8, 15);
    MoveCoordinates(B, motion);
    EXPECT_EQ(FitHetByTriplets(A, B), 1u);
    const std::vector<std::string> lines = LastList();
    ASSERT_GE(lines.size(), 2u);
    const ListLine top = Parse(lines[1]);
    // Apply the top line as the text window does, then refine through the magic fit.
    PDB[B].moveMatrix = top.m;
    MatrixTransformLayer(B, &PDB[B].moveMatrix, 0);
    PDB[B].flags |= kLayerMoved;
    f32 rms = 0;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(A, B, &rms, &pairs), 0);
    const f64 after = PlacedRmsd(A, k, B, k, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0));
    EXPECT_LE(after, 1.0);
    InstallRefineHetFit(nullptr);
    InstallFitHet(nullptr);
}

// A chain C0-C1-C2-C3-C4-O5 whose terminal pair C4-O5 is turned about C3-C4 in the copy.
class SmallSideTest : public TorsionTest {
  protected:
    static void Chain(i16 layer, bool reversed) {
        nbLayer = layer;
        ResetLayerInfos(layer);
        ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
        const f64 p[6][3] = {{0, 0, 0},      {1.5, 0, 0},     {2.25, 1.3, 0},
                             {3.75, 1.3, 0}, {4.5, 2.6, 0.0}, {6.0, 2.6, 0}};
        GroupRecord *G = NewGroupRecord(6);
        G->kind = kKindHetero;
        G->flags = kGroupShown | kGroupSelected;
        G->atomCount = 6;
        PDB[layer].atoms[0] = static_cast<AtomRecord *>(std::calloc(7, sizeof(AtomRecord)));
        const u16 bonds[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
        G->bonds = static_cast<BondRecord *>(std::calloc(5, sizeof(BondRecord)));
        for (const auto &b : bonds) {
            const bool flip = reversed && b[0] == 3;
            G->bonds[G->bondCount++] = BondRecord{flip ? b[1] : b[0], flip ? b[0] : b[1], 0, 0, 0};
        }
        for (u32 s = 0; s < 6; ++s) {
            PDB[layer].atoms[0][s].element = s == 5 ? 8 : 6;
            for (int d = 0; d < 3; ++d)
                G->coords()[s][d] = p[s][d];
        }
        PDB[layer].groups[0] = G;
        PDB[layer].nbGroups = 1;
    }
};

TEST_F(SmallSideTest, ABondWhoseMovingSideHoldsTwoSlotsIsNeverTurned) {
    // Listed C3 -> C4 the bond's moving side is C4, O5 (two slots): it is never chosen and O5
    // stays where the copy put it. Listed C4 -> C3 its moving side is the rest of the chain,
    // the bond is chosen and its smaller side (C4, O5) turns O5 back.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "listed C4 -> C3" : "listed C3 -> C4");
        ResetToStartState();
        Chain(0, reversed);
        Chain(1, reversed);
        TurnSide(1, 0, 3, 4, 90);
        const f64 *o = PDB[1].groups[0]->coords()[5];
        const std::vector<f64> turned(o, o + 3);
        RefineHetFitByTorsions(0, 1);
        const f64 *ref = PDB[0].groups[0]->coords()[5];
        if (reversed) {
            EXPECT_LT(std::sqrt(Dist2(o, ref)), 1e-6);
        } else {
            EXPECT_NEAR(o[0], turned[0], 1e-9);
            EXPECT_NEAR(o[1], turned[1], 1e-9);
            EXPECT_NEAR(o[2], turned[2], 1e-9);
        }
    }
}

// A symmetric rotor: A-B-C0-C1 with three atoms M on C1 at exact three-fold symmetry about
// the C0-C1 axis (the x axis).
class RotorTest : public TorsionTest {
  protected:
    void SetUp() override {
        TorsionTest::SetUp();
        nbLayer = 0;
        ResetLayerInfos(0);
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        std::vector<std::array<f64, 3>> p = {
            {-1.0, 1.4, 0.3}, {-0.5, 0, 0}, {1, 0, 0}, {2.5, 0, 0}};
        for (int k = 0; k < 3; ++k) {
            const f64 a = 2 * M_PI * k / 3 + 0.4;
            p.push_back({3.0, 1.4 * std::cos(a), 1.4 * std::sin(a)});
        }
        GroupRecord *G = NewGroupRecord(7);
        G->kind = kKindHetero;
        G->atomCount = 7;
        PDB[0].atoms[0] = static_cast<AtomRecord *>(std::calloc(8, sizeof(AtomRecord)));
        const u16 bonds[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {3, 5}, {3, 6}};
        G->bonds = static_cast<BondRecord *>(std::calloc(6, sizeof(BondRecord)));
        for (const auto &b : bonds)
            G->bonds[G->bondCount++] = BondRecord{b[0], b[1], 0, 0, 0};
        for (u32 s = 0; s < 7; ++s) {
            PDB[0].atoms[0][s].element = 6;
            for (int d = 0; d < 3; ++d)
                G->coords()[s][d] = p[s][d];
        }
        PDB[0].groups[0] = G;
        PDB[0].nbGroups = 1;
    }
    static const f64 *At(u16 s) { return PDB[0].groups[0]->coords()[s]; }
    // A repulsive energy of the rotor's atoms M with atom A.
    static f64 Energy() {
        f64 e = 0;
        for (u16 m = 4; m < 7; ++m)
            e += 1 / std::pow(Dist2(At(0), At(m)), 3);
        return e;
    }
};

TEST_F(RotorTest, EnergiesAlongTheScanOfAThreeFoldRotorRepeatEvery120Degrees) {
    std::vector<f64> start(At(0), At(0) + 21);
    std::vector<f64> energy;
    std::vector<u32> seen;
    const u32 hits = ScanTorsions(0, 0, {{2, 3}}, {}, 5, [&](const std::vector<u32> &angles) {
        seen.push_back(angles[0]);
        energy.push_back(Energy());
    });
    ASSERT_EQ(hits, 72u);
    ASSERT_EQ(energy.size(), 72u);
    for (u32 k = 0; k < 72; ++k) {
        EXPECT_EQ(seen[k], 5 * k);
        EXPECT_NEAR(energy[k], energy[(k + 24) % 72], 1e-9 * energy[k]) << 5 * k;
    }
    const auto [lo, hi] = std::minmax_element(energy.begin(), energy.end());
    EXPECT_GT(*hi - *lo, 0.01 * *hi) << "the energy changes along the scan";
    // The atoms of the turning side keep their distance to the axis; the scan ends at the
    // start.
    for (u32 i = 0; i < start.size(); ++i)
        EXPECT_NEAR(At(0)[i], start[i], 1e-9) << i;
}

TEST_F(RotorTest, RestraintsCutTheScanAsAnIndependentCountSays) {
    // Level 0: atom M4 within 4.4 A of atom A. Counted here by turning a copy step by step.
    const f64 limit = 4.4;
    u32 expected = 0;
    for (u32 a = 0; a < 360; a += 5) {
        const f64 *axis0 = At(2), *m = At(4);
        // Rotation of M4 about the x axis (the axis of the rotor) by a degrees.
        const f64 t = a * M_PI / 180, y = m[1] - axis0[1], z = m[2] - axis0[2];
        const f64 q[3] = {m[0], axis0[1] + y * std::cos(t) - z * std::sin(t),
                          axis0[2] + y * std::sin(t) + z * std::cos(t)};
        expected += Dist2(q, At(0)) <= limit * limit;
    }
    ASSERT_GT(expected, 0u);
    ASSERT_LT(expected, 72u);
    TorsionScanRestraint r;
    r.level = 0;
    r.min2 = 0;
    r.max2 = limit * limit;
    r.slot = 4;
    r.otherLayer = 0;
    r.otherGroup = 0;
    r.otherSlot = 0;
    const u32 hits = ScanTorsions(0, 0, {{2, 3}}, {r}, 5, [](const std::vector<u32> &) {});
    EXPECT_EQ(hits, expected);
    // Two nested levels without restraints visit every pair of angles.
    EXPECT_EQ(ScanTorsions(0, 0, {{1, 2}, {2, 3}}, {}, 30, [](const std::vector<u32> &) {}), 144u);
    // A pair that is no rotatable bond: nothing is scanned.
    EXPECT_EQ(ScanTorsions(0, 0, {{0, 3}}, {}, 5, [](const std::vector<u32> &) {}), 0u);
}

TEST_F(RotorTest, TheFixedScanNamesEveryMissingBondedPair) {
    DoSampleSpace(0, 0);
    ASSERT_EQ(headless::Messages().size(), 4u);
    EXPECT_EQ(headless::Messages()[0], "cannot find bonded pair ' C1 ' - ' C2 '");
    EXPECT_EQ(headless::Messages()[3], "cannot find bonded pair ' N2 ' - ' C14'");
}

// The working files of the ligand tools that cannot be made (a folder at their name) or
// written whole (a full disk) are said and are failed writes (a headless run ends with
// status 1): the sample log of the fixed scan, the "#MATCHHET" list of a ligand match.
TEST_F(RotorTest, WorkingFilesThatCannotBeWrittenAreFailedWrites) {
    std::filesystem::create_directory(dir_ / "log.txt");
    ClearFailedWrites();
    DoSampleSpace(0, 0);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(), "Error: Cannot write temp file.");
    EXPECT_TRUE(AnyWriteFailed());

    std::filesystem::create_directory(dir_ / ("match" + std::to_string(gNbPDBin + 1) + ".txt"));
    char path[1024];
    ClearFailedWrites();
    EXPECT_EQ(CreateHetMatchList(path), nullptr);
    EXPECT_EQ(headless::Messages().back(), "Error: Cannot write temp file.");
    EXPECT_TRUE(AnyWriteFailed());

    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::fputs("#MATCHHET\n", full);
    ClearFailedWrites();
    EXPECT_FALSE(FinishHetMatchList(full, "/dev/full"));
    EXPECT_EQ(headless::Messages().back(), "Error: Cannot write temp file.");
    EXPECT_TRUE(AnyWriteFailed());
}

} // namespace
} // namespace ormex::testing
