// A bond rotation and a rebuilt loop in progress follow the groups of their layer when
// groups before them are removed, and end when their own groups go.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit_fixture.h"
#include "model/structure_edit.h"
#include "modelling/tools_state.h"

namespace ormex {
namespace {

using ToolsFollowGroupsTest = testing_util::EditTest;

TEST_F(ToolsFollowGroupsTest, BondRotationFollowsItsResidueAndEndsWithIt) {
    const i16 l = Load("1hel.pdb.gz");
    gTorsion.layer = l;
    gTorsion.group = 40;
    gTorsionInProgress = 1;
    gTorsion.work[0] = std::malloc(8);
    const std::string residue = testing_util::ResidueId(l, 40);
    DeleteFragment(l, 3, 4, 0);
    EXPECT_EQ(gTorsionInProgress, 1);
    EXPECT_EQ(testing_util::ResidueId(l, gTorsion.group), residue);
    DeleteFragment(l, gTorsion.group, 1, 0);
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_EQ(gTorsion.work[0], nullptr);
}

TEST_F(ToolsFollowGroupsTest, RebuiltLoopFollowsItsSegmentAndIsForgottenWhenItLosesAGroup) {
    const i16 l = Load("1hel.pdb.gz");
    gRebuiltLoop.layer = l;
    gRebuiltLoop.firstGroup = 50;
    gRebuiltLoop.length = 6;
    gRebuiltLoop.nbLoaded = 3;
    const std::string anchor = testing_util::ResidueId(l, 50);
    DeleteFragment(l, 10, 2, 0);
    EXPECT_EQ(gRebuiltLoop.nbLoaded, 3);
    EXPECT_EQ(testing_util::ResidueId(l, gRebuiltLoop.firstGroup), anchor);
    DeleteFragment(l, static_cast<u16>(gRebuiltLoop.firstGroup + 6), 1, 0); // the far anchor
    EXPECT_EQ(gRebuiltLoop.nbLoaded, 0);
}

} // namespace
} // namespace ormex
