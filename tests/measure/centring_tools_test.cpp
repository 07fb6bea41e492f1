// The centre-on-atom and radius pick tools.
#include <ostream>

#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "measure/centring.h"
#include "measure/pick_tools.h"
#include "model/view.h"
#include "pick_fixture.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

// Drives CenterOnAtom and DisplayRadius the way a user does: calling the tool starts it waiting,
// ClickAt supplies the atom, and a finished tool leaves gWait4AtomSelection at kNoPick. The tests
// share two layers of single-atom groups, all selected at the start so that a deselection can be
// seen. RadiusTest keeps those layers but overwrites the flags, and runs once for each RadiusCase.
class CentringToolsTest : public PickTest {
  protected:
    void SetUp() override {
        PickTest::SetUp();
        NewLayer(0);
        NewLayer(1);
        // Layer 0: groups at x = 0, 4, 8 (one atom each), layer 1: one group at x = 2.
        for (f64 x : {0.0, 4.0, 8.0})
            AddGroup(0, kKindHetero, "HOH", "1", {{"O", x, 0, 0}});
        AddGroup(1, kKindHetero, "HOH", "1", {{"O", 2, 1, 0}});
        for (i16 l = 0; l <= 1; ++l)
            for (u16 g = 0; g < PDB[l].nbGroups; ++g)
                PDB[l].groups[g]->flags |= kGroupSelected;
        ResetUiServices();
    }
    void TearDown() override {
        ResetUiServices();
        PickTest::TearDown();
    }
    static u32 Flags(i16 l, u16 g) { return PDB[l].groups[g]->flags; }
};

TEST_F(CentringToolsTest, CentringOnAnAtomSelectsItsGroupAloneInItsLayer) {
    CurTool = 3;
    gViewMatrix[4][0] = 5;
    gViewMatrix[3][1] = 9;
    slabRangeDiv2 = 7;
    slabMin = -1;
    slabMax = 30;
    gWorldCoord = 0;
    CenterOnAtom();
    EXPECT_STREQ(gCommunicationString, "Pick atom (or hit 'esc')");
    ClickAt(4, 0);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][0], 4);
    EXPECT_DOUBLE_EQ(gViewMatrix[3][1], 0);
    EXPECT_DOUBLE_EQ(gViewMatrix[4][0], 0);
    EXPECT_DOUBLE_EQ(gPrevViewMatrix[4][0], 5);
    EXPECT_DOUBLE_EQ(gPrevViewMatrix[3][1], 9);
    EXPECT_EQ(UndoCode, 7);
    EXPECT_EQ(slabMin, -7);
    EXPECT_EQ(slabMax, 7);
    EXPECT_EQ(gWorldCoord, 1);
    EXPECT_FALSE(Flags(0, 0) & kGroupSelected);
    EXPECT_TRUE(Flags(0, 1) & kGroupSelected);
    EXPECT_FALSE(Flags(0, 2) & kGroupSelected);
    EXPECT_TRUE(Flags(1, 0) & kGroupSelected) << "other layers keep their selection";
    EXPECT_EQ(curCenterGroup, 1);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "one pick, then the tool leaves";
    EXPECT_EQ(CurTool, 3);
}

TEST_F(CentringToolsTest, CentringOnAHydrogenRecordsTheAtomItIsAttachedTo) {
    LayerRecord &L = PDB[0];
    L.flags |= kLayerShowHydrogens;
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(1, sizeof(HydrogenRecord)));
    L.nbHydrogens = 1;
    // The record belongs to slot 0 of group 2 but sits at (8, 3, 1), away from its parent at (8,
    // 0, 0). The click therefore lands on the hydrogen, and z tells whose position the view took:
    // 1 for the hydrogen, 0 for the parent.
    L.hydrogens[0] = HydrogenRecord{2, 0, {'H', '1', ' ', ' '}, 8, 3, 1, 0, 0, 0, 0};
    CenterOnAtom();
    ClickAt(8, 3);
    EXPECT_EQ(curCenterGroup, 2);
    EXPECT_EQ(curCenterAtom, 0) << "the parent atom, not 65535";
    EXPECT_DOUBLE_EQ(gViewMatrix[3][2], 1) << "the view is centred on the hydrogen itself";
}

struct RadiusCase {
    const char *what;
    // 0 adds to the shown groups, 1 hides first and then shows, 2 deselects first and then
    // selects, 3 adds to the selection.
    i16 choice;
    u8 allLayers;
    f64 radius;
    // Expected flags of groups (0,0) (0,1) (0,2) (1,0) for the bits shown|side and selected.
    u32 expect[4];
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const RadiusCase &c, std::ostream *os) {
    *os << c.what;
}

class RadiusTest : public CentringToolsTest, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(RadiusTest, MarksTheGroupsWithinTheRadius) {
    const RadiusCase &c = GetParam();
    // Group (0,2) starts shown with its side chain, group (0,0) hidden; none selected.
    for (i16 l = 0; l <= 1; ++l)
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->flags = kGroupShown;
    PDB[0].groups[2]->flags = kGroupShown | kGroupSideChainShown;
    PDB[0].groups[0]->flags = kGroupSideChainShown;
    PDB[0].groups[1]->flags = kGroupShown;
    gViewSphereRadius = c.radius;
    gLastGetRealButtonState = c.choice;
    gLastGetRealActForAllLayers = c.allLayers;
    DisplayRadius();
    // From this atom, (0,0) and (0,2) are 4 away and (1,0) is sqrt(5), about 2.24. A radius of 4
    // reaches them all, 3.9 loses the two at 4, and 2.3 still reaches (1,0), which changes only
    // when allLayers is 1.
    ClickAt(4, 0); // group (0,1)
    const u32 mask = kGroupShown | kGroupSideChainShown | kGroupSelected;
    EXPECT_EQ(Flags(0, 0) & mask, c.expect[0]) << c.what;
    EXPECT_EQ(Flags(0, 1) & mask, c.expect[1]) << c.what;
    EXPECT_EQ(Flags(0, 2) & mask, c.expect[2]) << c.what;
    EXPECT_EQ(Flags(1, 0) & mask, c.expect[3]) << c.what;
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
}

constexpr u32 S = kGroupShown, SC = kGroupSideChainShown, SEL = kGroupSelected;
// The four groups start as SC, S, S | SC and S. With choice 1 and radius 3.9, hiding takes S from
// layer 0, then only the picked group gets S | SC back; (1,0) is near enough but keeps its plain S
// because the other layer is left out. Selecting does not show a group: in the third row (0,0)
// ends as SC | SEL, still hidden.
INSTANTIATE_TEST_SUITE_P(
    Choices, RadiusTest,
    ::testing::Values(
        // An atom exactly at the radius (4 A) counts as inside.
        RadiusCase{"add to shown", 0, 0, 4, {S | SC, S | SC, S | SC, S}},
        RadiusCase{"hide all, then show", 1, 0, 3.9, {SC, S | SC, SC, S}},
        RadiusCase{"deselect, then select", 2, 0, 4, {SC | SEL, S | SEL, S | SC | SEL, S}},
        RadiusCase{"add to the selection, every layer", 3, 1, 2.3, {SC, S | SEL, S | SC, S | SEL}},
        RadiusCase{"hide all layers, then show", 1, 1, 2.3, {SC, S | SC, SC, S | SC}}));

} // namespace
} // namespace ormex::testing
