// The bond and backbone editing tools driven pick by pick on real entries: refusals keep the
// tool waiting with their answers, a completed edit leaves the tool, and undo takes it back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/frame_state.h"
#include "core/undo.h"
#include "edit_fixture.h"
#include "layer_consistency.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "modelling/tools_state.h"
#include "modelling/torsion_tool.h"
#include "pick_fixture.h"

namespace ormex {
namespace {

using namespace testing_util;

class BondToolsTest : public EditTest {
  protected:
    static void Pick(u32 (*tool)(), i16 layer, u32 group, u16 atom) {
        testing::HandPick(tool, layer, group, atom);
    }
    static u32 FirstGroup(i16 l, bool (*fits)(const GroupRecord &)) {
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            if (fits(*PDB[l].groups[g])) return g;
        ADD_FAILURE() << "no such group";
        return 0;
    }
    static std::string Answer() { return gAnswerString; }
};

bool BondedHetero(const GroupRecord &G) {
    return G.kind == kKindHetero && G.bondCount > 0;
}
// A hetero group without bonds for the length of a scope (its list is put back after).
struct WithoutBonds {
    explicit WithoutBonds(GroupRecord &g) : G(g), bonds(g.bonds), count(g.bondCount) {
        G.bonds = nullptr;
        G.bondCount = 0;
    }
    ~WithoutBonds() {
        G.bonds = bonds;
        G.bondCount = count;
    }
    GroupRecord &G;
    BondRecord *bonds;
    u16 count;
};

TEST_F(BondToolsTest, AddBondRefusesUnsuitablePicksAndStoresTheBondInTheHeteroGroup) {
    const i16 l = Load("1hpv.pdb.gz");
    const i16 other = Load("1hel.pdb.gz");
    const u32 het = FirstGroup(l, &BondedHetero);
    LayerRecord &L = PDB[l];
    const u16 count = L.groups[het]->bondCount;
    const std::string before = LayerText(l);

    DoAddBond();
    EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
    Pick(&DoAddBond, l, 5, 1);
    EXPECT_EQ(Answer(), "Atom does not belong to HET group");
    EXPECT_EQ(gWait4AtomSelection, 0);
    {
        WithoutBonds none(*L.groups[het]);
        Pick(&DoAddBond, l, het, 0);
        EXPECT_EQ(Answer(), "HET group has no connections");
        EXPECT_EQ(gWait4AtomSelection, 0);
    }
    Pick(&DoAddBond, l, het, kPickedHydrogen);
    EXPECT_EQ(Answer(), "Adding a bond from an Hydrogen is not yet implemented");
    EXPECT_EQ(gWait4AtomSelection, 0);
    Pick(&DoAddBond, l, het, 0);
    EXPECT_EQ(gWait4AtomSelection, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd atom");
    Pick(&DoAddBond, other, 3, 1);
    EXPECT_EQ(Answer(), "Atom does not belong to same layer");
    EXPECT_EQ(gWait4AtomSelection, 1);
    Pick(&DoAddBond, l, 24, kPickedHydrogen);
    EXPECT_EQ(Answer(), "Adding a bond to an Hydrogen is not yet implemented");
    EXPECT_EQ(gWait4AtomSelection, 1);
    Pick(&DoAddBond, l, 24, 1);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the tool leaves";
    ASSERT_EQ(L.groups[het]->bondCount, count + 1);
    const BondRecord &b = L.groups[het]->bonds[count];
    EXPECT_EQ(b.atom, 0);
    EXPECT_EQ(b.partnerGroup, 24);
    EXPECT_EQ(b.partnerAtom, 1);
    EXPECT_EQ(L.groups[24]->bondCount, 0) << "stored once, in the hetero group";
    EXPECT_LAYER_CONSISTENT(l);

    // the same bond again: nothing changes, the tool still leaves
    DoAddBond();
    Pick(&DoAddBond, l, het, 0);
    Pick(&DoAddBond, l, 24, 1);
    EXPECT_EQ(L.groups[het]->bondCount, count + 1);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);

    DoBiDoUndo();
    EXPECT_EQ(LayerText(l), before) << "undo takes the bond back";
}

u32 RotateBond() {
    DoRotateBond();
    return 0;
}

// The bond-rotation tool on a hetero group: without bonds it beeps, ends and says why in the
// strip; picked twice on one atom of a bonded group it turns the group's first rotatable
// bond, named in the strip after the tool has ended.
TEST_F(BondToolsTest, TheRotationToolSaysWhyAHeteroGroupCannotTurn) {
    const i16 l = Load("1hpv.pdb.gz");
    const u32 het = FirstGroup(l, &BondedHetero);
    GroupRecord &G = *PDB[l].groups[het];
    CurTool = 1;
    {
        WithoutBonds none(G);
        const u32 beeps = headless::BeepCount();
        DoRotateBond();
        EXPECT_STREQ(gCommunicationString, "Pick one atom (or hit 'esc')");
        Pick(&RotateBond, l, het, 0);
        EXPECT_EQ(Answer(), "HET group has no connections");
        EXPECT_EQ(headless::BeepCount(), beeps + 1);
        EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the tool ends";
        EXPECT_STREQ(gCommunicationString, "        Move All");
        EXPECT_EQ(CurTool, 1);
        EXPECT_EQ(gTorsionInProgress, 0);
    }
    DoRotateBond();
    Pick(&RotateBond, l, het, 0);
    ASSERT_EQ(gWait4AtomSelection, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd atom");
    Pick(&RotateBond, l, het, 0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    ASSERT_EQ(gTorsionInProgress, 1);
    EXPECT_EQ(Answer().rfind("rotate around ", 0), 0u) << Answer();
    EXPECT_NE(Answer().find(" (Tab to invert)"), std::string::npos) << Answer();
    CancelTorsion();
}

TEST_F(BondToolsTest, RemoveBondNeedsABondedHeteroGroupFirst) {
    const i16 l = Load("1hpv.pdb.gz");
    const u32 het = FirstGroup(l, &BondedHetero);
    LayerRecord &L = PDB[l];
    const BondRecord b = L.groups[het]->bonds[0];
    const std::string before = LayerText(l);
    DoRemoveBond();
    Pick(&DoRemoveBond, l, 7, 0);
    EXPECT_EQ(Answer(), "Atom does not belong to HET group");
    {
        WithoutBonds none(*L.groups[het]);
        Pick(&DoRemoveBond, l, het, 0);
        EXPECT_EQ(Answer(), "HET group has no connections");
        EXPECT_EQ(gWait4AtomSelection, 0);
    }
    // the bond picked from its partner's side
    Pick(&DoRemoveBond, l, het, b.atom);
    ASSERT_EQ(gWait4AtomSelection, 1);
    Pick(&DoRemoveBond, l, b.partnerGroup, b.partnerAtom);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    const size_t bonds = BondSet(l).size();
    DoBiDoUndo();
    EXPECT_EQ(BondSet(l).size(), bonds + 1);
    EXPECT_EQ(LayerText(l), before);
    EXPECT_LAYER_CONSISTENT(l);
}

TEST_F(BondToolsTest, BreakBackboneAtNOrC) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    auto linked = [&](u32 g) { return (L.groups[g]->flags & kGroupBondedNext) != 0; };
    DoBreakBackbone();
    EXPECT_STREQ(gCommunicationString, "Pick a backbone atom (N or C)");
    Pick(&DoBreakBackbone, l, 10, 1); // a CA: refused, the tool waits
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_TRUE(linked(9) && linked(10));
    Pick(&DoBreakBackbone, l, 10, 0); // the N: the link to the previous residue
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_FALSE(linked(9));
    EXPECT_FALSE(L.groups[10]->flags & kGroupBondedPrev);
    EXPECT_TRUE(linked(10));
    EXPECT_LAYER_CONSISTENT(l);
    DoBreakBackbone(); // the N of a residue no longer linked backwards: the next link
    Pick(&DoBreakBackbone, l, 10, 0);
    EXPECT_FALSE(linked(10));
    DoBreakBackbone(); // a C
    Pick(&DoBreakBackbone, l, 20, 2);
    EXPECT_FALSE(linked(20));
    EXPECT_FALSE(L.groups[21]->flags & kGroupBondedPrev);
    EXPECT_LAYER_CONSISTENT(l);
}

TEST_F(BondToolsTest, LigateLinksWithinTheChainOnly) {
    const i16 l = Load("2hhb.pdb.gz");
    LayerRecord &L = PDB[l];
    std::vector<u32> flags;
    for (u32 g = 0; g < L.nbGroups; ++g)
        flags.push_back(L.groups[g]->flags);
    u32 end = 0; // the last residue of the first chain (an OXT pseudo-group follows it)
    while (L.groups[end + 1]->chain == L.groups[0]->chain && L.groups[end + 1]->kind < 90 &&
           !(L.groups[end + 1]->flags & kGroupOXT))
        ++end;
    struct Case {
        const char *name;
        u32 group;
    } cases[] = {{"first residue", 0}, {"last of a chain, before its OXT", end}, {"middle", 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 g = 0; g < L.nbGroups; ++g)
            L.groups[g]->flags &= ~static_cast<u32>(kGroupBondedPrev | kGroupBondedNext);
        DoLigatePick();
        EXPECT_STREQ(gCommunicationString, "Pick atom (or hit 'esc')");
        Pick(&DoLigatePick, l, c.group, 1);
        EXPECT_EQ(gWait4AtomSelection, kNoPick);
        for (u32 g = 0; g < L.nbGroups; ++g) {
            u32 want = 0;
            if (g + 1 == c.group || (g == c.group && c.group != end)) want |= kGroupBondedNext;
            if ((g == c.group && c.group > 0) || (g == c.group + 1 && c.group != end))
                want |= kGroupBondedPrev;
            EXPECT_EQ(L.groups[g]->flags & (kGroupBondedPrev | kGroupBondedNext), want) << g;
        }
        EXPECT_LAYER_CONSISTENT(l);
    }
    // a residue whose links are set: nothing changes, no oxygen is rebuilt, no undo step is
    // recorded (the one before stays)
    for (u32 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->flags = flags[g];
    L.groups[30]->coords()[3][0] += 1.0;
    const f64 o = L.groups[30]->coords()[3][0];
    ClearUndo();
    DoLigatePick();
    Pick(&DoLigatePick, l, 31, 1);
    EXPECT_EQ(L.groups[30]->coords()[3][0], o);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the tool still leaves";
}

} // namespace
} // namespace ormex
