// The picks of a pending tool follow the groups of their layer when groups are removed, and
// the tool ends when a picked group goes, or when its layer becomes the raw sequence.
#include <gtest/gtest.h>

#include "align/align_select.h"
#include "align/columns.h"
#include "core/frame_state.h"
#include "edit_fixture.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/structure_edit.h"
#include "model/terminal_groups.h"

namespace ormex {
namespace {

using PicksFollowGroupsTest = testing_util::EditTest;

TEST_F(PicksFollowGroupsTest, PicksFollowAndATargetThatGoesEndsTheTool) {
    const i16 l = Load("1hel.pdb.gz");
    EnterPickTool(11, "Pick one atom (or hit 'esc')");
    gPickAtom[0].layer = l;
    gPickAtom[0].group = 20;
    gPickAtom[0].atom = 1;
    NextPick(1, "Pick 2nd atom");
    const std::string picked = testing_util::AtomId(l, 20, 1);

    DeleteFragment(l, 5, 2, 0);
    EXPECT_EQ(gWait4AtomSelection, 1) << "the tool still waits";
    EXPECT_EQ(testing_util::AtomId(l, gPickAtom[0].group, gPickAtom[0].atom), picked);

    DeleteFragment(l, 30, 1, 0); // after the pick: nothing moves
    EXPECT_EQ(testing_util::AtomId(l, gPickAtom[0].group, gPickAtom[0].atom), picked);

    DeleteFragment(l, gPickAtom[0].group, 1, 0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the picked residue went: the tool ends";
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
}

// An HHT pseudo-group put before the first residue moves every group one place up: the pick
// follows its atom.
TEST_F(PicksFollowGroupsTest, PicksFollowAnInsertedPseudoGroup) {
    const i16 l = Load("3nzl.pdb.gz");
    EnterPickTool(11, "Pick one atom (or hit 'esc')");
    gPickAtom[0].layer = l;
    gPickAtom[0].group = 20;
    gPickAtom[0].atom = 1;
    NextPick(1, "Pick 2nd atom");
    const std::string picked = testing_util::AtomId(l, 20, 1);
    const u16 count = PDB[l].nbGroups;
    ASSERT_EQ(DoAddNH3(l), 0u);
    ASSERT_GT(PDB[l].nbGroups, count);
    EXPECT_EQ(gWait4AtomSelection, 1);
    EXPECT_EQ(testing_util::AtomId(l, gPickAtom[0].group, gPickAtom[0].atom), picked);
}

// The distance tool waits for its second atom when the layer of its first becomes the raw
// sequence: the tool ends there, and the strip shows the idle prompt.
TEST_F(PicksFollowGroupsTest, ALayerMovedToTheRawSequenceEndsTheWaitingTool) {
    const i16 l = Load("1hel.pdb.gz");
    CurTool = 1;
    Distance();
    gPickAtom[0].layer = l;
    gPickAtom[0].group = 20;
    gPickAtom[0].atom = 1;
    Distance();
    ASSERT_EQ(gWait4AtomSelection, 1);
    ASSERT_EQ(gWait4AtomSelectionFunc, 0);
    DoMenuMoveStructToRaw(l);
    ASSERT_EQ(FindRawSequenceLayer(), l);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
    EXPECT_STREQ(gCommunicationString, "        Move All");
    EXPECT_EQ(CurTool, 1) << "the palette tool is back";
}

} // namespace
} // namespace ormex
