// Selection flag algebra, counts and finders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model/layer_parts.h"
#include "model/selection.h"
#include "model_fixture.h"

namespace ormex {
namespace {

using testing::MakeLayer;

// Helpers that read and write the group flags straight in the global PDB array, so a test can set
// up and check a selection without relying on the functions it tests.
class Selection : public testing::ModelTest {
  protected:
    static u32 Flags(i16 l, u16 g) { return PDB[l].groups[g]->flags; }
    static bool Sel(i16 l, u16 g) { return Flags(l, g) & kGroupSelected; }
    // Adds to the flags already set and clears nothing, so successive calls accumulate; a test
    // that needs an exact selection calls SelectNone first.
    static void Select(i16 l, std::initializer_list<int> gs) {
        for (int g : gs)
            PDB[l].groups[g]->flags |= kGroupSelected;
    }
    // One character per group, group 0 leftmost: "011100" means that groups 1, 2 and 3 are
    // selected.
    static std::string Pattern(i16 l) {
        std::string s;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            s += Sel(l, g) ? '1' : '0';
        return s;
    }
};

TEST_F(Selection, EmptyLayerChangesNothing) {
    // With no groups, the "first" finders return the group count, 0, while the "last" finders
    // return 65535 for none. The flag comparison finds no differing group and so answers 1.
    nbLayer = 0;
    SelectAll(0, 0);
    InverseSelection(0, 0);
    EXPECT_EQ(CountSelected(0), 0);
    EXPECT_EQ(FindFirstSelected(0), 0);
    EXPECT_EQ(FindFirstAASelected(0), 0);
    EXPECT_EQ(FindLastSelected(0), 65535);
    EXPECT_EQ(FindLastAASelected(0), 65535);
    EXPECT_EQ(CompareLayerFlag(0, 0x10, 0x4000), 1u);
    EXPECT_EQ(CountNbLayersWithSomeSelection(), 0);
}

TEST_F(Selection, RangesAreInclusiveAndEmptyRangesDoNothing) {
    MakeLayer(0, "AAA");
    MakeLayer(1, "GG");
    MakeLayer(2, "KK");
    MakeLayer(3, "LL");
    // A first layer above the last is an empty range; the bounds are not swapped, so layers 2 and
    // 3 stay unselected.
    SelectAll(3, 2);
    EXPECT_EQ(CountSelected(2) + CountSelected(3), 0);
    SelectAll(1, 2);
    EXPECT_EQ(Pattern(0), "000");
    EXPECT_EQ(Pattern(1), "11");
    EXPECT_EQ(Pattern(2), "11");
    EXPECT_EQ(Pattern(3), "00");
    EXPECT_EQ(CountNbLayersWithSomeSelection(), 2);
    // Only layers 0 and 1 are inverted. Layer 2 keeps its selection until SelectNone covers all
    // four layers.
    InverseSelection(0, 1);
    EXPECT_EQ(Pattern(0), "111");
    EXPECT_EQ(Pattern(1), "00");
    SelectNone(0, 3);
    EXPECT_EQ(CountNbLayersWithSomeSelection(), 0);
}

TEST_F(Selection, FindersOnTenGroups) {
    MakeLayer(0, "AAAAA~~AAa");
    EXPECT_EQ(FindFirstSelected(0), 10);
    EXPECT_EQ(FindLastSelected(0), 65535);
    EXPECT_EQ(FindFirstAASelected(0), 10);
    // Groups 5 and 6 are the '~' entries and 9 is the 'a', so the general finders see them but the
    // amino-acid finders still report none.
    Select(0, {5, 6, 9});
    EXPECT_EQ(CountSelected(0), 3);
    EXPECT_EQ(FindFirstSelected(0), 5);
    EXPECT_EQ(FindLastSelected(0), 9);
    EXPECT_EQ(FindFirstAASelected(0), 10); // hetero and nucleotide only
    EXPECT_EQ(FindLastAASelected(0), 65535);
    Select(0, {2, 8});
    EXPECT_EQ(FindFirstAASelected(0), 2);
    EXPECT_EQ(FindLastAASelected(0), 8);
    EXPECT_EQ(FindNextAASelected(0, 65535), 2); // wraps to group 0
    // The search begins after the given group: from 2 it passes 5 and 6 and stops at 8. From 8
    // only group 9 is left, which is no amino acid, so the answer is the group count.
    EXPECT_EQ(FindNextAASelected(0, 2), 8);
    EXPECT_EQ(FindNextAASelected(0, 8), 10);
    // A start past the end gives start + 1, here 21, not the group count of 10. Callers must
    // therefore test for an index at or above the count, not for equality.
    EXPECT_EQ(FindNextAASelected(0, 20), 21);
}

// The first selected and first unselected group from a start: the answers when nothing is
// left (65535 and the group count), a start at or past the end, and a layer not loaded.
TEST_F(Selection, FirstSelectedAndFirstDeselectedFromAStart) {
    MakeLayer(0, "AAAAAA");
    struct Case {
        std::initializer_list<int> selected;
        u16 start;
        u16 firstSelected, firstDeselected;
    };
    const Case cases[] = {
        {{}, 0, 65535, 0},             // nothing selected
        {{0, 1, 2, 3, 4, 5}, 0, 0, 6}, // all selected: the group count
        {{0, 1, 2, 3, 4, 5}, 2, 2, 6}, // all selected from the start on
        {{1, 2, 4}, 0, 1, 0},          // an unselected start answers itself
        {{1, 2, 4}, 1, 1, 3},          // the end of a selected stretch
        {{1, 2, 4}, 3, 4, 3},          // a selected group after an unselected one
        {{1, 2, 4}, 5, 65535, 5},      // nothing selected from the start on
        {{5}, 6, 65535, 6},            // start at the end
        {{5}, 65535, 65535, 6},        // start far past the end
        {{2, 3, 4, 5}, 2, 2, 6},       // selected from the start to the end
    };
    for (const Case &c : cases) {
        // Needed because Select only adds: without it each case would inherit the groups of the
        // case before.
        SelectNone(0, 0);
        Select(0, c.selected);
        EXPECT_EQ(GetFirstSelectedFromLayer(0, c.start), c.firstSelected)
            << Pattern(0) << " from " << c.start;
        EXPECT_EQ(GetFirstDeselectedFromLayer(0, c.start), c.firstDeselected)
            << Pattern(0) << " from " << c.start;
    }
    EXPECT_EQ(GetFirstSelectedFromLayer(1, 0), 65535) << "a layer not loaded";
    EXPECT_EQ(GetFirstDeselectedFromLayer(1, 0), 0);
    EXPECT_EQ(GetFirstSelectedFromLayer(-1, 0), 65535);
    EXPECT_EQ(GetFirstDeselectedFromLayer(-1, 0), 0);
}

TEST_F(Selection, ResidueNumbersAndAlignmentColumns) {
    MakeLayer(0, "AAAAAA");
    const char *nums[] = {"9", "10", "15", "20", "21", "-3"};
    for (int g = 0; g < 6; ++g)
        std::snprintf(PDB[0].groups[g]->resNum, 8, "%-4s", nums[g]);
    Select(0, {0});
    // Bounds are inclusive and compared as numbers, so 9 falls outside 10 to 20 although it sorts
    // after "10" as text. The final 0 replaces the old selection, which drops group 0.
    SelectResNumFromTo(0, 10, 20, 0);
    EXPECT_EQ(Pattern(0), "011100");
    // The final 1 keeps the current selection and adds to it: only -3, group 5, lies within -5 to
    // 0.
    SelectResNumFromTo(0, -5, 0, 1);
    EXPECT_EQ(Pattern(0), "011101");
    EXPECT_EQ(ResNumValue("  -12 "), -12);
    EXPECT_EQ(ResNumValue("abc"), 0);

    SelectNone(0, 0);
    for (int g = 0; g < 6; ++g)
        PDB[0].groups[g]->alignColumn = static_cast<u16>(g * 10);
    PDB[0].groups[5]->alignColumn = 65535;
    EXPECT_EQ(SelectResAlignposFromTo(0, 10, 30, 0), 3);
    EXPECT_EQ(Pattern(0), "011100");
    // The upper bound exceeds 16 bits. Cut to a u16, 70000 would become 4464 and the range would
    // be empty, so group 5 at column 65535 would be missed.
    EXPECT_EQ(SelectResAlignposFromTo(0, 65535, 70000, 1), 1);
    EXPECT_EQ(Pattern(0), "011101");
    SelectFromTo(0, 4, 5);
    EXPECT_EQ(Pattern(0), "000011");
}

TEST_F(Selection, FlagAlgebra) {
    MakeLayer(0, "AAAAAA");
    Select(0, {1, 2, 4});
    const std::string before = Pattern(0);
    // Parks the selection in the scratch flag, so that it can be copied back after SelectNone has
    // cleared it.
    TransferLayerFlag(0, kGroupSelected, kGroupScratch);
    SelectNone(0, 0);
    TransferLayerFlag(0, kGroupScratch, kGroupSelected);
    EXPECT_EQ(Pattern(0), before);

    // selection := selected AND marked
    for (int g : {2, 3, 4})
        PDB[0].groups[g]->flags |= kGroupScratch;
    // The scratch flag still holds groups 1, 2 and 4 from the round trip above. Clearing 0, 1 and
    // 5 leaves exactly 2, 3 and 4, which ANDed with the selected 1, 2 and 4 gives 2 and 4.
    for (int g : {0, 1, 5})
        PDB[0].groups[g]->flags &= ~static_cast<u32>(kGroupScratch);
    AndLayerFlag(0, kGroupSelected, kGroupSelected, kGroupScratch);
    EXPECT_EQ(Pattern(0), "001010");
    // 0 means the flags differ in some group: group 3 is marked but not selected. After the
    // transfer below, both flags agree and the answer is 1.
    EXPECT_EQ(CompareLayerFlag(0, kGroupSelected, kGroupScratch), 0u);
    TransferLayerFlag(0, kGroupSelected, kGroupParkA);
    EXPECT_EQ(CompareLayerFlag(0, kGroupSelected, kGroupParkA), 1u);

    IfFlagThenOrFlag(0, kGroupSelected, kGroupLabelShown);
    EXPECT_TRUE(Flags(0, 2) & kGroupLabelShown);
    EXPECT_FALSE(Flags(0, 3) & kGroupLabelShown);
    // The last argument is a mask of the bits to keep, so the flag to clear is passed as its
    // complement. Groups 2, 3 and 4 meet the condition.
    IfFlagThenAndFlag(0, kGroupScratch, ~static_cast<u32>(kGroupLabelShown));
    EXPECT_FALSE(Flags(0, 2) & kGroupLabelShown);

    NotAttributeFlag(0, 0, kGroupSelected);
    EXPECT_EQ(Pattern(0), "110101");
    AndAttributeFlag(0, 0, ~static_cast<u32>(kGroupSelected));
    EXPECT_EQ(Pattern(0), "000000");
}

TEST_F(Selection, SaveAndRestore) {
    MakeLayer(0, "AAAA");
    Select(0, {0, 3});
    SaveSelection(0);
    // Overwrites the live selection, so the pattern checked below can only come from the saved
    // flag.
    SelectAll(0, 0);
    RestoreSelection(0);
    EXPECT_EQ(Pattern(0), "1001");
    EXPECT_TRUE(Flags(0, 3) & kGroupSavedSelection); // the saved copy stays
}

TEST_F(Selection, AtomFlags) {
    MakeLayer(0, "AA");
    SelectAllAtoms(0);
    for (u16 g = 0; g < 2; ++g)
        for (u16 a = 0; a < 4; ++a)
            EXPECT_TRUE(PDB[0].atoms[g][a].flags & kAtomSelected);
    EXPECT_FALSE(PDB[0].atoms[0][4].flags & kAtomSelected); // spare entry untouched
    DeselectAllAtoms(0);
    EXPECT_FALSE(PDB[0].atoms[1][3].flags & kAtomSelected);

    // Surface atoms: the atom of the first vertex of each triangle.
    LayerRecord &L = PDB[0];
    // The zeroed memory leaves vertex 2 pointing at group 0, atom 0.
    L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(3, sizeof(SurfaceVertex)));
    L.surfTriangles = static_cast<SurfaceTriangle *>(std::calloc(1, sizeof(SurfaceTriangle)));
    L.nbSurfaceVertices = 3;
    L.nbSurfaceTriangles = 1;
    L.surfVertices[0].group = 1;
    L.surfVertices[0].atom = 2;
    L.surfVertices[1].group = 0;
    L.surfVertices[1].atom = 1;
    // Only corner 0 counts: vertex 0 selects atom 2 of group 1, while vertex 1, also a corner,
    // must leave atom 1 of group 0 unselected.
    L.surfTriangles[0].v[0] = 0;
    L.surfTriangles[0].v[1] = 1;
    L.surfTriangles[0].v[2] = 2;
    PDB[0].atoms[0][0].flags |= kAtomSelected;
    SelectSurfaceAtoms(0);
    EXPECT_TRUE(PDB[0].atoms[1][2].flags & kAtomSelected);
    EXPECT_FALSE(PDB[0].atoms[0][1].flags & kAtomSelected);
    EXPECT_TRUE(PDB[0].atoms[0][0].flags & kAtomSelected); // not cleared first
}

} // namespace
} // namespace ormex
