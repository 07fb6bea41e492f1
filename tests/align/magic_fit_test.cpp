// The magic fit: an exact copy converges at once, a real entry moved by a known rigid motion
// is brought back onto its original, and the refusals, the ligand hook and the settings it
// leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/threading.h"
#include "align_fixture.h"
#include "model/selection.h"
#include "model/transform.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

class MagicFitTest : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        InstallRefineHetFit(nullptr);
    }
    void TearDown() override {
        InstallRefineHetFit(nullptr);
        AlignTest::TearDown();
    }
    void TwoCopies(const char *entry) {
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
        ResetAlignPos(0);
        ResetAlignPos(1);
    }
    static u32 AminoAcids(i16 layer) {
        u32 n = 0;
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
            const GroupRecord *G = PDB[layer].groups[g];
            n += IsAminoAcidKind(G->kind) && !(G->flags & (kGroupHHT | kGroupOXT));
        }
        return n;
    }
};

TEST_F(MagicFitTest, AnExactCopyConvergesAtOnceAndStaysInPlace) {
    TwoCopies("pdb/1ubi.pdb.gz");
    gRMS_method = 3;
    gSelectMatchingCutoff = 2.0;
    f32 rms = -1;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(0, 1, &rms, &pairs), 0);
    EXPECT_LT(rms, 1e-3f);
    EXPECT_EQ(pairs, AminoAcids(1));
    EXPECT_LT(MaxDeviation(0, 1), 1e-3);
    EXPECT_EQ(ColumnsOf(1), ColumnsOf(0));
    // What the fit leaves: the atom set as it was, the cut-off of the pairs, the reference.
    EXPECT_EQ(gRMS_method, 3);
    EXPECT_EQ(gSelectMatchingCutoff, 2.75);
    EXPECT_EQ(gAlignRefSeq, 0);
}

TEST_F(MagicFitTest, ALayerOfMoreThan32767ResiduesFitsAndCountsItsPairs) {
    // Two copies of 33,000 residues (a chain walking a lattice 3.8 A a step), the second
    // moved by 0.3 A: every residue pairs, the count goes past the 32,767 of a 16-bit number
    // (which once turned negative and refused the fit).
    constexpr u32 n = 33000;
    i16 layers[2];
    for (int c = 0; c < 2; ++c) {
        layers[c] = NewLayer(c ? "mob" : "ref");
        for (u32 i = 0; i < n; ++i) {
            GroupRecord *G = AddGroup(layers[c], 'A');
            const f64 p[3] = {3.8 * (i % 40), 3.8 * ((i / 40) % 40), 3.8 * (i / 1600)};
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    G->coords()[s][k] = p[k] + 0.5 * s + (c && k == 0 ? 0.3 : 0);
        }
        ResetAlignPos(layers[c]);
    }
    gSelectMatchingCutoff = 2.0;
    EXPECT_EQ(DoSelectMatching(layers[0], layers[1]), n);
    f32 rms = -1;
    u32 pairs = 0;
    ResetAlignPos(layers[1]);
    EXPECT_EQ(DoBestMagicFit(layers[0], layers[1], &rms, &pairs), 0);
    EXPECT_EQ(pairs, n);
    EXPECT_LT(rms, 1e-3f);
}

TEST_F(MagicFitTest, AKnownRigidMotionOfARealEntryIsUndone) {
    TwoCopies("pdb/1tii.pdb.gz");
    // 4 degrees about an axis through the middle of the entry, and 0.7 A along another.
    f64 centre[3] = {0, 0, 0};
    u32 n = 0;
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (PDB[1].groups[g]->atomCount > 1 && !IsUndefinedCoord(PDB[1].groups[g]->coords()[1])) {
            for (int k = 0; k < 3; ++k)
                centre[k] += PDB[1].groups[g]->coords()[1][k];
            ++n;
        }
    Matrix53 motion;
    LoadIndentityMatrix53(motion);
    M4RotateX(motion, 4 * M_PI / 180);
    M4RotateZ(motion, 2 * M_PI / 180);
    for (int k = 0; k < 3; ++k) {
        motion[3][k] = centre[k] / n;
        motion[4][k] = centre[k] / n + (k == 1 ? 0.7 : 0.0);
    }
    MatrixTransformLayer(1, &motion, 0);
    ASSERT_GT(MaxDeviation(0, 1), 2.0);
    f32 rms = -1;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(0, 1, &rms, &pairs), 0);
    EXPECT_LT(rms, 1e-3f);
    EXPECT_GT(pairs, AminoAcids(1) * 95 / 100);
    // Every atom back on its original (the move matrix holds single precision).
    EXPECT_LT(MaxDeviation(0, 1), 5e-3);
    EXPECT_TRUE(PDB[1].flags & kLayerMoved);
    EXPECT_EQ(ColumnsOf(1), ColumnsOf(0));
}

TEST_F(MagicFitTest, SelectedHeteroGroupsDoNotStopTheFit) {
    // Everything selected, the inhibitor and the waters included: the pairs alone are fitted
    // and stay selected (the hetero groups have no column and are no pair).
    TwoCopies("pdb/1hpv.pdb.gz");
    Matrix53 m;
    LoadIndentityMatrix53(m);
    m[4][0] = 0.5;
    MatrixTransformLayer(1, &m, 0);
    SelectAll(0, 1);
    const std::size_t loadNotes = MessageCount();
    f32 rms = -1;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(0, 1, &rms, &pairs), 0);
    EXPECT_EQ(MessageCount(), loadNotes);
    EXPECT_GE(rms, 0.0f);
    EXPECT_LT(rms, 1e-3f);
    EXPECT_LT(MaxDeviation(0, 1), 5e-3);
    for (i16 l : {0, 1}) {
        u32 selected = 0;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (!(G->flags & kGroupSelected)) continue;
            ++selected;
            EXPECT_NE(G->kind, kKindHetero) << l << " " << g;
        }
        EXPECT_EQ(selected, pairs) << l;
    }
}

TEST_F(MagicFitTest, Refusals) {
    TwoCopies("pdb/1ubi.pdb.gz");
    f32 rms = 7;
    u32 pairs = 7;
    // The same layer.
    EXPECT_EQ(DoBestMagicFit(1, 1, &rms, &pairs), 1);
    EXPECT_TRUE(Shown("Cannot fit a layer onto itself!"));
    // Nothing superposes: the columns are put back, nothing moves.
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (PDB[1].groups[g]->alignColumn != kNoColumn) PDB[1].groups[g]->alignColumn += 2;
    const std::vector<i32> before = ColumnsOf(1);
    Matrix53 away;
    LoadIndentityMatrix53(away);
    away[4][0] = 40;
    MatrixTransformLayer(1, &away, 0);
    gRMS_method = 2;
    EXPECT_EQ(DoBestMagicFit(0, 1, &rms, &pairs), 1);
    EXPECT_EQ(ColumnsOf(1), before);
    EXPECT_FALSE(PDB[1].flags & kLayerMoved);
    EXPECT_EQ(gRMS_method, 2);
    EXPECT_EQ(rms, 7.0f);
    EXPECT_EQ(pairs, 7u);
}

TEST_F(MagicFitTest, FourPairsAreTooFew) {
    // Two identical layers of four residues: four pairs, one short of a fit; the deduced
    // alignment stays.
    const i16 ref = NewLayer(), mob = NewLayer();
    for (int i = 0; i < 4; ++i)
        for (i16 l : {ref, mob}) {
            GroupRecord *G = AddGroup(l, 'A', 4);
            for (int s = 0; s < 4; ++s)
                G->coords()[s][0] = 3.8 * i + 0.5 * s;
        }
    ResetAlignPos(ref);
    for (int i = 0; i < 4; ++i)
        PDB[ref].groups[i]->alignColumn = static_cast<u16>(3 * i);
    ResetAlignPos(mob);
    f32 rms = 0;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(ref, mob, &rms, &pairs), 1);
    EXPECT_EQ(ColumnsOf(mob), (std::vector<i32>{0, 3, 6, 9}));
    EXPECT_FALSE(PDB[mob].flags & kLayerMoved);
}

TEST_F(MagicFitTest, OneHeteroGroupInEachLayerGoesToTheLigandRefinement) {
    static int calls;
    static i16 seen[2];
    calls = 0;
    InstallRefineHetFit([](i16 a, i16 b) {
        ++calls;
        seen[0] = a, seen[1] = b;
    });
    const i16 a = NewLayer(), b = NewLayer();
    for (i16 l : {a, b}) {
        AddGroup(l, 'A');
        AddGroup(l, kKindHetero, 6, "LIG")->flags |= kGroupSelected;
    }
    f32 rms = 0;
    u32 pairs = 0;
    EXPECT_EQ(DoBestMagicFit(a, b, &rms, &pairs), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen[0], a);
    EXPECT_EQ(seen[1], b);
    // Without a refinement installed nothing happens, and the answer is the same.
    InstallRefineHetFit(nullptr);
    EXPECT_EQ(DoBestMagicFit(a, b, &rms, &pairs), 0);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace ormex::align_test
