// Residue building on a real entry (ubiquitin, 1ubi): a residue added at either chain end
// has peptide geometry within the usual tolerances, takes the chain end's terminal
// pseudo-group over, is numbered and placed in the alignment as the neighbours say, and is
// refused where no chain end is free; a water lands 2.6 A from the picked atom without
// touching anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "layer_consistency.h"
#include "model/geometry.h"
#include "model/terminal_groups.h"
#include "modelling/placement.h"
#include "modelling/residue_build.h"
#include "settings/settings.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

constexpr u16 kLastResidue = 75; // Gly 76, followed by the waters
constexpr u16 kN = 0, kCA = 1, kC = 2, kO = 3;

f64 Dist(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
f64 Angle(const f64 *a, const f64 *b, const f64 *c) {
    return CalcAngle(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}
const f64 *At(u16 g, u16 slot) {
    return PDB[0].groups[g]->coords()[slot];
}

class ResidueBuildTest : public SidechainTest {
  protected:
    void SetUp() override {
        SidechainTest::SetUp();
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        ASSERT_EQ(std::string(PDB[0].groups[kLastResidue]->name), "GLY");
    }
    // Every atom of every group, to see what an addition left alone.
    static std::vector<ResidueSnapshot> All() {
        std::vector<ResidueSnapshot> out;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            out.push_back(ResidueSnapshot::Of(0, g));
        return out;
    }
    // The peptide link between residue a and the residue b after it: bond lengths, angles
    // and omega of an ideal trans peptide (tolerances of the usual validation checks).
    static void ExpectPeptide(u16 a, u16 b) {
        EXPECT_NEAR(Dist(At(a, kC), At(b, kN)), 1.335, 0.01) << a << "-" << b;
        EXPECT_NEAR(Dist(At(a, kC), At(a, kO)), 1.229, 0.02);
        EXPECT_NEAR(Angle(At(a, kCA), At(a, kC), At(b, kN)), 116.6, 3.0);
        EXPECT_NEAR(Angle(At(a, kC), At(b, kN), At(b, kCA)), 121.9, 3.0);
        EXPECT_NEAR(Angle(At(a, kO), At(a, kC), At(b, kN)), 122.9, 3.0);
        const f64 omega = std::fabs(Dihedral(At(a, kCA), At(a, kC), At(b, kN), At(b, kCA)));
        EXPECT_NEAR(omega, 180.0, 2.0);
        // The carbonyl oxygen lies in the peptide plane, cis to the next CA.
        EXPECT_LT(std::fabs(Dihedral(At(a, kO), At(a, kC), At(b, kN), At(b, kCA))), 5.0);
    }
    static void ExpectResidueBackbone(u16 g) {
        EXPECT_NEAR(Dist(At(g, kN), At(g, kCA)), 1.449, 0.01);
        EXPECT_NEAR(Dist(At(g, kCA), At(g, kC)), 1.522, 0.01);
        EXPECT_NEAR(Angle(At(g, kN), At(g, kCA), At(g, kC)), 110.1, 0.5);
    }
};

// After the last residue: ideal peptide with the chain end, the observed carbonyl oxygen of
// the old end kept, the number one more, the chain's letter, the only selection, its best
// rotamer, and nothing else of the layer moved.
TEST_F(ResidueBuildTest, AddedAfterTheLastResidueMakesAnIdealPeptide) {
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->alignColumn = g;
    PDB[0].alignLength = PDB[0].nbGroups;
    const auto before = All();
    const u16 count = PDB[0].nbGroups;
    const u16 column = PDB[0].groups[kLastResidue]->alignColumn;
    const f64 oldO[3] = {At(kLastResidue, kO)[0], At(kLastResidue, kO)[1], At(kLastResidue, kO)[2]};
    const f64 oldPsiO = Dihedral(At(kLastResidue, kO), At(kLastResidue, kC), At(kLastResidue, kCA),
                                 At(kLastResidue, kN));
    u16 added = 0;
    ASSERT_EQ(AddResidue(0, kLastResidue, kC, 'W', &added), kAddDone);
    ASSERT_EQ(added, kLastResidue + 1);
    ASSERT_EQ(PDB[0].nbGroups, count + 1);
    EXPECT_LAYER_CONSISTENT(0);
    const GroupRecord &R = *PDB[0].groups[added];
    EXPECT_EQ(std::string(R.name), "TRP");
    EXPECT_EQ(std::atoi(R.resNum), 77);
    EXPECT_EQ(R.chain, PDB[0].groups[kLastResidue]->chain);
    EXPECT_TRUE(R.flags & kGroupBondedPrev);
    EXPECT_TRUE(PDB[0].groups[kLastResidue]->flags & kGroupBondedNext);
    EXPECT_EQ(R.alignColumn, column + 1);
    EXPECT_EQ(gMutateInProgress, 0);
    ExpectPeptide(kLastResidue, added);
    ExpectResidueBackbone(added);
    // The side chain is placed: every atom defined, chi1 a staggered rotamer.
    ASSERT_EQ(R.atomCount, 14);
    for (u16 s = 4; s < R.atomCount; ++s)
        EXPECT_FALSE(IsUndefinedCoord(R.coords()[s])) << s;
    EXPECT_NEAR(Dist(R.coords()[kCA], R.coords()[4]), 1.53, 0.05);
    // The old end's carbonyl oxygen keeps its plane (psi, within the few degrees the ideal
    // angles, 0.1 degree short of planar, allow) and moves only to the peptide's angles.
    EXPECT_LT(Dist(oldO, At(kLastResidue, kO)), 0.15);
    EXPECT_NEAR(Dihedral(At(kLastResidue, kO), At(kLastResidue, kC), At(kLastResidue, kCA),
                         At(kLastResidue, kN)),
                oldPsiO, 5.0);
    // Only the new residue is selected; every other atom kept (the OXT follows the new end),
    // the groups after it one place on, their alignment columns one further.
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ((PDB[0].groups[g]->flags & kGroupSelected) != 0, g == added) << g;
    for (u16 g = 0; g < count; ++g) {
        const u16 now = g <= kLastResidue ? g : static_cast<u16>(g + 1);
        const GroupRecord &G = *PDB[0].groups[now];
        if (G.flags & kGroupOXT) {
            EXPECT_TRUE(R.flags & kGroupOwnsOXT);
            continue;
        }
        EXPECT_EQ(G.alignColumn, g <= kLastResidue ? g : g + 1);
        ResidueSnapshot s = ResidueSnapshot::Of(0, now);
        ResidueSnapshot b = before[g];
        const u32 ignored = kGroupSelected | kGroupBondedNext | kGroupOwnsOXT;
        s.flags &= ~ignored;
        b.flags &= ~ignored;
        if (g == kLastResidue)
            for (int c = 0; c < 3; ++c)
                s.coords[3 * kO + c] = b.coords[3 * kO + c];
        EXPECT_TRUE(s == b) << "group " << g;
    }
}

// Before the first residue: ideal peptide with it, the bond lengths of a residue (N-CA
// 1.449, CA-C 1.522), the number 1 kept for a first residue numbered 1, and the old first
// residue now bonded to it.
TEST_F(ResidueBuildTest, AddedBeforeTheFirstResidueMakesAnIdealPeptide) {
    const auto before = All();
    ASSERT_EQ(std::atoi(PDB[0].groups[0]->resNum), 1);
    u16 added = 99;
    ASSERT_EQ(AddResidue(0, 0, kN, 'A', &added), kAddDone);
    ASSERT_EQ(added, 0);
    EXPECT_LAYER_CONSISTENT(0);
    const GroupRecord &R = *PDB[0].groups[0];
    EXPECT_EQ(std::string(R.name), "ALA");
    EXPECT_EQ(std::atoi(R.resNum), 1);
    EXPECT_TRUE(R.flags & kGroupBondedNext);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupBondedPrev);
    ExpectPeptide(0, 1);
    ExpectResidueBackbone(0);
    EXPECT_NEAR(Dist(R.coords()[kCA], R.coords()[4]), 1.53, 0.05);
    // Every old group, one place on, with its atoms untouched.
    for (u16 g = 0; g < before.size(); ++g) {
        ResidueSnapshot s = ResidueSnapshot::Of(0, static_cast<u16>(g + 1));
        ResidueSnapshot b = before[g];
        s.flags &= ~static_cast<u32>(kGroupSelected | kGroupBondedPrev);
        b.flags &= ~static_cast<u32>(kGroupSelected | kGroupBondedPrev);
        EXPECT_TRUE(s == b) << "group " << g;
    }
}

// Where no end is free, or the pick is no backbone N or C of an amino acid, nothing happens.
TEST_F(ResidueBuildTest, RefusedWhereNoChainEndIsFree) {
    struct Case {
        u16 group, atom;
        const char *what;
    } cases[] = {
        {10, kC, "the C of a residue bonded to the next"},
        {10, kN, "the N of a residue bonded to the previous"},
        {kLastResidue, kN, "the N of the last residue"},
        {0, kC, "the C of the first residue"},
        {0, kCA, "a CA"},
        {static_cast<u16>(kLastResidue + 1), 0, "a water"},
    };
    const u16 count = PDB[0].nbGroups;
    const auto before = All();
    for (const Case &c : cases) {
        EXPECT_NE(AddResidueRefusal(0, c.group, c.atom), nullptr) << c.what;
        EXPECT_EQ(AddResidue(0, c.group, c.atom, 'A', nullptr), kAddRefused) << c.what;
        EXPECT_EQ(PDB[0].nbGroups, count) << c.what;
    }
    for (u16 g = 0; g < count; ++g)
        EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before[g]) << g;
    EXPECT_EQ(AddResidueRefusal(0, 0, kN), nullptr);
    EXPECT_EQ(AddResidueRefusal(0, kLastResidue, kC), nullptr);
}

// A chain with its terminal pseudo-groups: the HHT stays in front and moves onto the new
// first residue, the OXT goes behind the new last residue; each old end owns none.
TEST_F(ResidueBuildTest, TerminalPseudoGroupsMoveOntoTheNewEnds) {
    ASSERT_EQ(DoAddNH3(0), 0u);
    ASSERT_EQ(DoAddOXT(0), 0u);
    ASSERT_TRUE(PDB[0].groups[0]->flags & kGroupHHT);
    u16 first = 0;
    ASSERT_EQ(AddResidue(0, 1, kN, 'S', &first), kAddDone);
    ASSERT_EQ(first, 1);
    const GroupRecord &H = *PDB[0].groups[0];
    EXPECT_TRUE(H.flags & kGroupHHT);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupOwnsHHT);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupOwnsHHT);
    for (u16 h = 0; h < 2; ++h)
        EXPECT_NEAR(Dist(H.coords()[h], At(1, kN)), 1.0, 1e-6);
    EXPECT_LAYER_CONSISTENT(0);
    for (u32 b = 0; b < H.bondCount; ++b)
        EXPECT_EQ(H.bonds[b].partnerGroup, 1);

    // The old last residue (Gly 76) is at 77 now, its OXT at 78.
    const u16 last = kLastResidue + 2;
    ASSERT_TRUE(PDB[0].groups[last + 1]->flags & kGroupOXT);
    u16 added = 0;
    ASSERT_EQ(AddResidue(0, last, kC, 'K', &added), kAddDone);
    ASSERT_EQ(added, last + 1);
    const GroupRecord &O = *PDB[0].groups[added + 1];
    EXPECT_TRUE(O.flags & kGroupOXT);
    EXPECT_TRUE(PDB[0].groups[added]->flags & kGroupOwnsOXT);
    EXPECT_FALSE(PDB[0].groups[last]->flags & kGroupOwnsOXT);
    EXPECT_NEAR(Dist(O.coords()[0], At(added, kC)), 1.229, 1e-6);
    for (u32 b = 0; b < O.bondCount; ++b)
        EXPECT_EQ(O.bonds[b].partnerGroup, added);
    ExpectPeptide(last, added);
    EXPECT_LAYER_CONSISTENT(0);
}

// Numbers and alignment columns follow the neighbours: after -1 comes 1; next to a residue
// that is not placed in the alignment the new one is not placed either; a glycine has no
// side chain to complete.
TEST_F(ResidueBuildTest, NumberColumnAndGlycineFlags) {
    std::snprintf(PDB[0].groups[kLastResidue]->resNum, 8, "%-4d", -1);
    PDB[0].groups[kLastResidue]->alignColumn = 65535;
    u16 added = 0;
    ASSERT_EQ(AddResidue(0, kLastResidue, kC, 'G', &added), kAddDone);
    const GroupRecord &R = *PDB[0].groups[added];
    EXPECT_EQ(std::atoi(R.resNum), 1);
    EXPECT_EQ(R.alignColumn, 65535);
    EXPECT_FALSE(R.flags & kGroupSideIncomplete);
    EXPECT_EQ(R.atomCount, 4);
    // Before a first residue numbered 5 comes 4.
    std::snprintf(PDB[0].groups[0]->resNum, 8, "%-4d", 5);
    PDB[0].groups[0]->alignColumn = 3;
    PDB[0].groups[1]->alignColumn = 4;
    const u16 column = PDB[0].groups[0]->alignColumn;
    ASSERT_EQ(AddResidue(0, 0, kN, 'V', &added), kAddDone);
    EXPECT_EQ(std::atoi(PDB[0].groups[0]->resNum), 4);
    EXPECT_EQ(PDB[0].groups[0]->alignColumn, column);
    EXPECT_EQ(PDB[0].groups[1]->alignColumn, column + 1);
    EXPECT_EQ(PDB[0].groups[2]->alignColumn, column + 2);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSideIncomplete);
}

// The builders' group records: the kinds of the table, an unknown letter refused before
// anything is allocated.
TEST_F(ResidueBuildTest, BuilderRecordsByKind) {
    struct Case {
        u8 kind;
        const char *name;
        u8 code;
        u16 slots, hydrogens;
        const char *firstAtom;
    } cases[] = {
        {'w', "HOH", kKindHetero, 1, 0, " O  "}, {'c', "OXT", 'X', 1, 0, " O  "},
        {'n', "HHT", 'X', 2, 0, " H1 "},         {'F', "PHE", 'F', 11, 6, " N  "},
        {'D', "ASP", 'D', 8, 1, " N  "},
    };
    for (const Case &c : cases) {
        const u16 at = PDB[0].nbGroups;
        ASSERT_TRUE(OpenGroupSlot(0, at));
        ASSERT_EQ(BuildAA(0, at, c.kind, 'Z', 7, 0x1, 3), kBuildDone) << c.name;
        const GroupRecord &G = *PDB[0].groups[at];
        EXPECT_EQ(std::string(G.name), c.name);
        EXPECT_EQ(G.kind, c.code);
        EXPECT_EQ(G.atomCount, c.slots);
        EXPECT_EQ(G.extraHydrogens, c.hydrogens);
        EXPECT_EQ(std::string(PDB[0].atoms[at][0].name), c.firstAtom);
        EXPECT_EQ(PDB[0].atoms[at][0].bfactor, kBfactorUnknown);
        EXPECT_EQ(PDB[0].atoms[at][0].occupancy, 100);
        EXPECT_EQ(std::atoi(G.resNum), 7);
        EXPECT_EQ(G.chain, 'Z');
        EXPECT_EQ(G.codon, 64);
    }
    // Asp's template marks OD1 for upper-casing.
    EXPECT_EQ(std::string(PDB[0].atoms[PDB[0].nbGroups - 1][6].name), " OD1");
    const u16 at = PDB[0].nbGroups;
    ASSERT_TRUE(OpenGroupSlot(0, at));
    EXPECT_EQ(BuildAA(0, at, 'B', 'A', 1, 0, 0), kBuildUnknownKind);
    EXPECT_EQ(PDB[0].groups[at], nullptr);
    CloseGroupSlot(0, at);
}

// A water beside a surface lysine's NZ: 2.6 A from it, clear of every atom (no contact
// closer than the clash distance), the last group of the layer, blank chain, numbered one
// more than the group before, the only selected group; nothing else moved.
TEST_F(ResidueBuildTest, WaterBesideAnAtom) {
    const auto before = All();
    const u16 count = PDB[0].nbGroups;
    const u16 lys = 62; // Lys 63
    ASSERT_EQ(std::string(PDB[0].groups[lys]->name), "LYS");
    const u16 nz = 8;
    ASSERT_EQ(std::string(PDB[0].atoms[lys][nz].name), " NZ ");
    u16 added = 0;
    ASSERT_EQ(AddWater(0, lys, nz, &added), kAddDone);
    ASSERT_EQ(added, count);
    const GroupRecord &W = *PDB[0].groups[added];
    EXPECT_EQ(std::string(W.name), "HOH");
    EXPECT_EQ(W.chain, ' ');
    EXPECT_EQ(std::atoi(W.resNum), std::atoi(PDB[0].groups[count - 1]->resNum) + 1);
    EXPECT_TRUE(W.flags & kGroupSolvent);
    EXPECT_NEAR(Dist(W.coords()[0], At(lys, nz)), 2.6, 1e-9);
    f64 closest = 1e9;
    for (u16 g = 0; g < count; ++g)
        for (u16 s = 0; s < PDB[0].groups[g]->atomCount; ++s)
            if (!(g == lys && s == nz) && !IsUndefinedCoord(At(g, s)))
                closest = std::min(closest, Dist(W.coords()[0], At(g, s)));
    EXPECT_GT(closest, HbondParams[4]);
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_EQ((PDB[0].groups[g]->flags & kGroupSelected) != 0, g == added) << g;
    for (u16 g = 0; g < count; ++g) {
        ResidueSnapshot s = ResidueSnapshot::Of(0, g);
        ResidueSnapshot b = before[g];
        s.flags &= ~static_cast<u32>(kGroupSelected);
        b.flags &= ~static_cast<u32>(kGroupSelected);
        EXPECT_TRUE(s == b) << g;
    }
    // An atom without a position takes no water.
    PDB[0].groups[lys]->coords()[nz][0] = kUndefinedCoord;
    EXPECT_EQ(AddWater(0, lys, nz, nullptr), kAddRefused);
    EXPECT_EQ(PDB[0].nbGroups, count + 1);
}

} // namespace
} // namespace ormex
