// Threading the target onto its template (backbones copied exactly, whole residues of the
// same type, the first rotamer placed with sound geometry, residues facing gaps hidden and
// unknown, locked residues kept), the multimer link and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "align_fixture.h"
#include "model/geometry.h"
#include "model/rotolib.h"

namespace ormex::align_test {
namespace {

class Threading : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
    }
    void TearDown() override {
        FreeRotoLib();
        AlignTest::TearDown();
    }
};

struct Res {
    char letter;
    const char *name;
    u16 slots;
};

// A layer of residues whose atoms sit on a helix-like path (each slot a distinct point).
i16 ResidueLayer(const std::vector<Res> &residues, const char *name, double shift) {
    const i16 l = NewLayer(name);
    u16 column = 0;
    for (const Res &r : residues) {
        GroupRecord *G = AddGroup(l, static_cast<u8>(r.letter), r.slots, r.name);
        const double t = column * 1.7;
        // N, CA, C, O of a plausible backbone, then side-chain slots
        const double base[4][3] = {{-0.525, 1.361, 0}, {0, 0, 0}, {1.525, 0, 0}, {2.15, -1.05, 0}};
        for (u16 s = 0; s < r.slots; ++s)
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] =
                    (s < 4 ? base[s][c] : 0.5 * s + c) + (c == 0 ? 3.8 * column : t) + shift;
        for (u16 s = 0; s < r.slots; ++s)
            PDB[l].atoms[PDB[l].nbGroups - 1][s].bfactor = 1500;
        G->alignColumn = column++;
        G->flags |= kGroupShown;
    }
    PDB[l].alignLength = column;
    return l;
}

double Dist(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(Threading, FacedResiduesTakeTheTemplateBackboneExactly) {
    const i16 ref = ResidueLayer(
        {{'A', "ALA", 5}, {'L', "LEU", 8}, {'G', "GLY", 4}, {'A', "ALA", 5}, {'K', "LYS", 9}},
        "template", 0);
    const i16 raw = ResidueLayer({{'A', "ALA", 5},
                                  {'S', "SER", 6},
                                  {'G', "GLY", 4},
                                  {'W', "TRP", 14},
                                  {'K', "LYS", 9},
                                  {'V', "VAL", 7}},
                                 "target", 40);
    PDB[raw].flags |= kLayerRawSequence;
    // the TRP faces a template gap; the rest face residues 0, 1, 2, 3(ALA), 4
    const std::vector<i32> cols = {0, 1, 2, 5, 3, 4};
    for (u32 g = 0; g < cols.size(); ++g)
        PDB[raw].groups[g]->alignColumn = static_cast<u16>(cols[g]);
    PDB[raw].alignLength = 6;
    PDB[raw].groups[5]->flags |= kGroupLocked; // VAL, facing the LYS
    const f64 lockedCA[3] = {PDB[raw].groups[5]->coords()[1][0], PDB[raw].groups[5]->coords()[1][1],
                             PDB[raw].groups[5]->coords()[1][2]};
    PDB[ref].groups[3]->flags &= ~static_cast<u32>(kGroupShown); // hidden template residue
    gAlignRefSeq = ref;
    ThreadRefOntoQuery(ref, raw);

    const GroupRecord *const *T = PDB[ref].groups;
    const GroupRecord *const *Q = PDB[raw].groups;
    // same type: every slot; other type: backbone exactly
    for (u16 s = 0; s < 5; ++s)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Q[0]->coords()[s][c], T[0]->coords()[s][c]);
    for (u32 g : {1u, 2u, 4u})
        for (u16 s = 0; s < 4; ++s)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Q[g]->coords()[s][c], T[g == 4 ? 3 : g]->coords()[s][c]) << g;
    // the serine's first rotamer on the new backbone: CB 1.53 A from CA, N-CA-CB near 110
    const f64(*ser)[3] = Q[1]->coords();
    EXPECT_NEAR(Dist(ser[1], ser[4]), 1.53, 0.05);
    EXPECT_NEAR(CalcAngle(ser[0][0], ser[0][1], ser[0][2], ser[1][0], ser[1][1], ser[1][2],
                          ser[4][0], ser[4][1], ser[4][2]),
                110.0, 4.0);
    EXPECT_NEAR(Dist(ser[4], ser[5]), 1.42, 0.05); // CB-OG
    // shown flags follow the template; the TRP faces nothing: hidden and unknown
    EXPECT_TRUE(Q[0]->flags & kGroupShown);
    EXPECT_FALSE(Q[4]->flags & kGroupShown); // faces the hidden ALA
    EXPECT_FALSE(Q[3]->flags & kGroupShown);
    for (u16 s = 0; s < Q[3]->atomCount; ++s) {
        EXPECT_TRUE(IsUndefinedCoord(Q[3]->coords()[s]));
        EXPECT_EQ(PDB[raw].atoms[3][s].bfactor, kBfactorUnknown);
    }
    // the locked VAL keeps its coordinates and its flag
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Q[5]->coords()[1][c], lockedCA[c]);
    EXPECT_TRUE(Q[5]->flags & kGroupShown);
}

TEST_F(Threading, ALockedResidueFacingAGapLosesItsCoordinatesButNotItsVisibility) {
    const i16 ref = ResidueLayer({{'A', "ALA", 5}}, "template", 0);
    const i16 raw = ResidueLayer({{'A', "ALA", 5}, {'S', "SER", 6}}, "target", 10);
    PDB[raw].groups[1]->flags |= kGroupLocked;
    ThreadRefOntoQuery(ref, raw);
    EXPECT_TRUE(PDB[raw].groups[1]->flags & kGroupShown);
    EXPECT_TRUE(IsUndefinedCoord(PDB[raw].groups[1]->coords()[0]));
}

TEST_F(Threading, MultimerLinkRepeatsTheFirstChainsAlignment) {
    const i16 ref = ChainLayer("ACDEFG/ACDEFG", "template");
    const i16 raw = ChainLayer("ACEFG/ACEFG", "target");
    PDB[raw].flags |= kLayerRawSequence;
    gAlignRefSeq = ref;
    // first chains: target ACEFG against ACDEFG with a gap at D; template chain A ends at 5
    const std::vector<i32> first = {0, 1, 3, 4, 5};
    for (u32 g = 0; g < 5; ++g)
        PDB[raw].groups[g]->alignColumn = static_cast<u16>(first[g]);
    ASSERT_EQ(MultimerLink(), 0u);
    EXPECT_EQ(ColumnsOf(raw), (std::vector<i32>{0, 1, 3, 4, 5, 6, 7, 9, 10, 11}));
    EXPECT_EQ(ColumnsOf(ref), (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(PDB[raw].alignLength, 12);
    // the chains of the target are linked, not to each other
    EXPECT_FALSE(PDB[raw].groups[4]->flags & kGroupBondedNext);
    EXPECT_FALSE(PDB[raw].groups[5]->flags & kGroupBondedPrev);
    EXPECT_TRUE(PDB[raw].groups[6]->flags & kGroupBondedPrev);
}

TEST_F(Threading, MultimerLinkRefusalsChangeNothing) {
    struct Case {
        const char *target, *templ, *message;
    };
    const std::vector<Case> cases = {
        {"ACEFG", "ACDEFG/ACDEFG", "there is only one chain"},
        {"ACEFG/ACEFG", "ACDEFG/ACDEFW", "do not have exactly the same sequence"},
        {"ACEFG/ACEF", "ACDEFG/ACDEFG", "do not have exactly the same sequence"},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        const i16 ref = ChainLayer(c.templ, "template");
        const i16 raw = ChainLayer(c.target, "target");
        PDB[raw].flags |= kLayerRawSequence;
        gAlignRefSeq = ref;
        const std::vector<i32> before = ColumnsOf(raw);
        EXPECT_EQ(MultimerLink(), 1u) << c.target;
        EXPECT_TRUE(Shown(c.message)) << c.target;
        EXPECT_EQ(ColumnsOf(raw), before);
    }
    ResetAllGlobals();
    ChainLayer("ACD/ACD", "only");
    EXPECT_EQ(MultimerLink(), 1u);
    EXPECT_TRUE(Shown("you need to have a raw seq and a template"));
}

} // namespace
} // namespace ormex::align_test
