// DoMatch on layers: a real entry moved by a known motion is fitted back onto its copy,
// noisy copies agree with an independent Kabsch fit, a second fit starts from the loaded
// coordinates, and the refusals, the ligand hook, missing slots and unknown positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "align/match.h"
#include "align/rms.h"
#include "align_fixture.h"
#include "kabsch.h"
#include "model/selection.h"
#include "model/transform.h"

namespace ormex::align_test {
namespace {

namespace fs = std::filesystem;

class DoMatchTest : public AlignTest {
  protected:
    // Two copies of ubiquitin, every group selected.
    void TwoCopies() {
        ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
        ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
        SelectAll(0, 1);
    }
    // Gaussian noise of that spread on every coordinate of a layer.
    static void AddNoise(i16 layer, double sigma, unsigned seed) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0, sigma);
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
            for (u32 s = 0; s < PDB[layer].groups[g]->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[layer].groups[g]->coords()[s][k] += noise(rng);
    }
    static Matrix53 Motion(const Mat3 &R, const Vec3 &t) {
        Matrix53 m;
        LoadIndentityMatrix53(m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = R[c][r]; // points are row vectors
        for (int c = 0; c < 3; ++c)
            m[4][c] = t[c];
        return m;
    }
};

TEST_F(DoMatchTest, AMovedCopyIsBroughtBackOnItsOriginal) {
    TwoCopies();
    for (i16 method : {0, 1, 3}) {
        Matrix53 motion = Motion(AxisRotation({1, 0.2, -0.4}, 89), {12, -30, 4});
        MatrixTransformLayer(1, &motion, 0);
        ASSERT_GT(MaxDeviation(0, 1), 10.0);
        gRMS_method = method;
        EXPECT_EQ(DoMatch(0, 1), 0);
        EXPECT_LT(MaxDeviation(0, 1), 1e-4) << "atom set " << method;
        EXPECT_TRUE(PDB[1].flags & kLayerMoved);
        gRMS_method = 3;
        EXPECT_LT(RMS(0, 1), 1e-4);
        // The next round starts from the loaded place again.
        ResetTransformationMatrix(1);
    }
}

TEST_F(DoMatchTest, FittingTwiceMovesTheLayerWhereFittingOnceDoes) {
    TwoCopies();
    AddNoise(1, 0.8, 2);
    Matrix53 motion = Motion(AxisRotation({0, 1, 0}, 90), {3, 3, 3});
    MatrixTransformLayer(1, &motion, 0);
    gRMS_method = 1;
    ASSERT_EQ(DoMatch(0, 1), 0);
    std::vector<f64> once;
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        once.push_back(PDB[1].groups[g]->coords()[0][0]);
    ASSERT_EQ(DoMatch(0, 1), 0);
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        EXPECT_NEAR(PDB[1].groups[g]->coords()[0][0], once[g], 1e-4);
}

// Noisy copies turned by angles near 90 degrees about several axes: the fitted backbone
// equals the independent Kabsch fit of the same N, CA, C atoms.
TEST_F(DoMatchTest, EqualsTheIndependentKabschFitOnARealEntry) {
    TwoCopies();
    AddNoise(1, 1.0, 9);
    const std::vector<std::pair<Vec3, double>> rotations = {
        {{0, 1, 0}, 89}, {{1, 0, 0}, 89}, {{1, 1, 1}, 91}, {{0, 0.1, 1}, 135}};
    for (const auto &[axis, angle] : rotations) {
        ResetTransformationMatrix(1);
        Matrix53 motion = Motion(AxisRotation(axis, angle), {-20, 8, 1});
        MatrixTransformLayer(1, &motion, 0);
        std::vector<Vec3> ref, mob;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord *r = PDB[0].groups[g];
            const GroupRecord *m = PDB[1].groups[g];
            for (u32 s = 0; s < 3 && s < r->atomCount && s < m->atomCount; ++s) {
                ref.push_back({r->coords()[s][0], r->coords()[s][1], r->coords()[s][2]});
                mob.push_back({m->coords()[s][0], m->coords()[s][1], m->coords()[s][2]});
            }
        }
        const KabschFit k = Kabsch(ref, mob);
        gRMS_method = 1;
        ASSERT_EQ(DoMatch(0, 1), 0);
        std::size_t i = 0;
        for (u32 g = 0; g < PDB[1].nbGroups; ++g) {
            const GroupRecord *m = PDB[1].groups[g];
            for (u32 s = 0; s < 3 && s < m->atomCount && s < PDB[0].groups[g]->atomCount;
                 ++s, ++i) {
                const Vec3 expected = k.Apply(mob[i]);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(m->coords()[s][c], expected[c], 1e-4) << angle;
            }
        }
    }
}

// Real entries of the public data set (every tenth; skipped when the data is absent): a
// noisy copy turned and moved at random is fitted back on its alpha carbons; positions and
// RMS agree with the independent Kabsch fit.
TEST_F(DoMatchTest, RealEntriesAgreeWithTheKabschFitAndItsRms) {
    const fs::path dir = fs::path(ORMEX_SHARED_DATA) / "structures";
    if (!fs::exists(dir)) GTEST_SKIP() << "no " << dir;
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".gz") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> unit(-1, 1), angle(0, 180);
    int fitted = 0;
    for (std::size_t i = 0; i < files.size(); i += 10) {
        ResetAllGlobals();
        SetFolderPath(kFolderTemp, ::testing::TempDir().c_str());
        gTempParID = kFolderTemp;
        if (LoadEntry(files[i].string()) != 1 || LoadEntry(files[i].string()) != 1) continue;
        AddNoise(1, 0.5, static_cast<unsigned>(i));
        Matrix53 motion = Motion(AxisRotation({unit(rng), unit(rng), unit(rng) + 0.01}, angle(rng)),
                                 {unit(rng) * 50, 7, -3});
        MatrixTransformLayer(1, &motion, 0);
        SelectAll(0, 1);
        std::vector<Vec3> ref, mob;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord *r = PDB[0].groups[g];
            const GroupRecord *m = PDB[1].groups[g];
            if (r->atomCount < 2 || m->atomCount < 2 || IsUndefinedCoord(r->coords()[1]) ||
                IsUndefinedCoord(m->coords()[1]))
                continue;
            ref.push_back({r->coords()[1][0], r->coords()[1][1], r->coords()[1][2]});
            mob.push_back({m->coords()[1][0], m->coords()[1][1], m->coords()[1][2]});
        }
        if (ref.size() < 3) continue;
        const KabschFit k = Kabsch(ref, mob);
        // The RMS leaves out hetero groups and terminal pseudo-groups (the fit does not).
        double sum = 0;
        std::size_t counted = 0;
        for (u32 g = 0, p = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord *r = PDB[0].groups[g];
            const GroupRecord *m = PDB[1].groups[g];
            if (r->atomCount < 2 || m->atomCount < 2 || IsUndefinedCoord(r->coords()[1]) ||
                IsUndefinedCoord(m->coords()[1]))
                continue;
            const Vec3 q = k.Apply(mob[p]);
            const Vec3 a = ref[p++];
            if (r->kind == kKindHetero || ((r->flags | m->flags) & (kGroupHHT | kGroupOXT)))
                continue;
            for (int c = 0; c < 3; ++c)
                sum += (q[c] - a[c]) * (q[c] - a[c]);
            ++counted;
        }
        gRMS_method = 0;
        ASSERT_EQ(DoMatch(0, 1), 0) << files[i];
        std::size_t p = 0;
        for (u32 g = 0; g < PDB[1].nbGroups; ++g) {
            const GroupRecord *r = PDB[0].groups[g];
            const GroupRecord *m = PDB[1].groups[g];
            if (r->atomCount < 2 || m->atomCount < 2 || IsUndefinedCoord(r->coords()[1]) ||
                IsUndefinedCoord(m->coords()[1]))
                continue;
            const Vec3 expected = k.Apply(mob[p++]);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(m->coords()[1][c], expected[c], 1e-4) << files[i];
        }
        EXPECT_NEAR(RMS(0, 1), std::sqrt(sum / counted), 1e-4) << files[i];
        ++fitted;
    }
    EXPECT_GT(fitted, 40);
}

TEST_F(DoMatchTest, Refusals) {
    const i16 a = SequenceLayer("AAAA"), b = SequenceLayer("AAAA");
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(Shown("No groups selected. To select groups, use the Control Panel."));
    PDB[a].groups[0]->flags |= kGroupSelected;
    PDB[a].groups[1]->flags |= kGroupSelected;
    PDB[b].groups[0]->flags |= kGroupSelected;
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(
        Shown("\"Auto Fit\" impossible because there is not the same number of selected groups"));
    PDB[b].groups[1]->flags |= kGroupSelected;
    gRMS_method = 0;
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(Shown("I need at least 3 atoms to fit a molecule"));
    // Side chains of different sizes.
    SelectAll(a, b);
    PDB[b].groups[2]->atomCount = 3;
    gRMS_method = 2;
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(
        Shown("Source structure does not have the same number of sidechain atoms than dest  (2)"));
    gRMS_method = 3;
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(Shown("Source structure does not have the same number of atoms than dest  (2)"));
    EXPECT_FALSE(PDB[b].flags & kLayerMoved);
}

i16 gHookRef = -1;
u16 gHookMob = 0;
void RecordFitHet(i16 layer, u16 other) {
    gHookRef = layer;
    gHookMob = other;
}

TEST_F(DoMatchTest, OneHeteroGroupInEachLayerGoesToTheLigandFit) {
    const i16 a = SequenceLayer("A~"), b = SequenceLayer("~A");
    PDB[a].groups[1]->flags |= kGroupSelected;
    PDB[b].groups[0]->flags |= kGroupSelected;
    EXPECT_EQ(DoMatch(a, b), 1); // nothing installed: nothing happens, no message
    EXPECT_EQ(MessageCount(), 0u);
    InstallFitHet(&RecordFitHet);
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_EQ(gHookRef, a);
    EXPECT_EQ(gHookMob, b);
    InstallFitHet(nullptr);
}

// Unknown positions are left out of the fit instead of throwing the layer far away, and a
// pseudo-group of one slot is never read beyond it.
TEST_F(DoMatchTest, UnknownPositionsAndMissingSlotsAreLeftOut) {
    TwoCopies();
    Matrix53 motion = Motion(AxisRotation({0, 0, 1}, 45), {1, 2, 3});
    MatrixTransformLayer(1, &motion, 0);
    for (u32 g : {3u, 10u, 40u})
        for (int k = 0; k < 3; ++k) {
            PDB[1].groups[g]->coords()[1][k] = kUndefinedCoord;
            PDB[0].groups[g + 1]->coords()[1][k] = kUndefinedCoord;
        }
    gRMS_method = 0;
    ASSERT_EQ(DoMatch(0, 1), 0);
    EXPECT_LT(MaxDeviation(0, 1), 1e-4);
    // A one-slot group (as an OXT pseudo-group) paired with a residue.
    const i16 a = SequenceLayer("AAAA"), b = SequenceLayer("AAAA");
    for (i16 l : {a, b})
        for (u32 g = 0; g < 4; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[l].groups[g]->coords()[s][k] =
                        g * 3.0 + s + k * (k + 1) * 0.7 + (l == b ? 5 : 0);
    PDB[b].groups[3]->atomCount = 1;
    SelectAll(a, b);
    gRMS_method = 0;
    EXPECT_EQ(DoMatch(a, b), 0);
    EXPECT_NEAR(PDB[b].groups[0]->coords()[1][0], PDB[a].groups[0]->coords()[1][0], 1e-4);
}

TEST_F(DoMatchTest, BackboneTakesFewerAtomsFromAShortReferenceGroup) {
    const i16 a = SequenceLayer("AA"), b = SequenceLayer("AA");
    for (i16 l : {a, b})
        for (u32 g = 0; g < 2; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[l].groups[g]->coords()[s][k] = g * 4.0 + s * s + k * s;
    PDB[a].groups[0]->atomCount = 2;
    PDB[b].groups[1]->atomCount = 0;
    SelectAll(a, b);
    gRMS_method = 1;
    // 2 atoms from the first pair, none from the second: too few.
    EXPECT_EQ(DoMatch(a, b), 1);
    EXPECT_TRUE(Shown("I need at least 3 atoms"));
    PDB[b].groups[1]->atomCount = 4;
    EXPECT_EQ(DoMatch(a, b), 0);
}

} // namespace
} // namespace ormex::align_test
