// The gap edits of the alignment window: every edit followed by its inverse gives back the
// same columns, edits without room beep and change nothing, the multi-layer edits check
// every layer first, and the purge removes only the columns empty in every layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/columns.h"
#include "align/columns_edit.h"
#include "align_fixture.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

using GapEdit = AlignTest;

// Gives group g the column columns[g]. A negative entry becomes kNoColumn, which stands for a
// group without a place in the alignment, such as a hetero group. The list may be shorter than the
// layer, in which case the remaining groups keep their columns, but it must not be longer, because
// the index is not checked.
void SetColumns(i16 layer, const std::vector<i32> &columns) {
    i32 last = -1;
    for (std::size_t g = 0; g < columns.size(); ++g) {
        PDB[layer].groups[g]->alignColumn =
            columns[g] < 0 ? kNoColumn : static_cast<u16>(columns[g]);
        last = std::max(last, columns[g]);
    }
    // The length is the highest column plus one, so {-1, 0, 1, 2, 3} gives 4. If no entry is zero
    // or more, last stays at -1 and the length is 0.
    PDB[layer].alignLength = static_cast<u16>(last + 1);
}
// Marks go by group index, not by column. Any character other than '+' clears the flag, so a
// second call replaces the earlier selection of the groups it covers.
void Select(i16 layer, const std::string &marks) {
    for (std::size_t g = 0; g < marks.size(); ++g) {
        if (marks[g] == '+')
            PDB[layer].groups[g]->flags |= kGroupSelected;
        else
            PDB[layer].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    }
}
// Both ends are included: Range(0, 4) holds five columns. It is empty when from is greater than
// to.
std::vector<i32> Range(i32 from, i32 to) {
    std::vector<i32> v;
    for (i32 c = from; c <= to; ++c)
        v.push_back(c);
    return v;
}

// Group 5 is selected, at column 5. The insertion moves it and the residues after it one column
// right, and the deletion takes them back. After that the residue at column 4 is directly in front
// again, so a second deletion has no gap to remove.
TEST_F(GapEdit, InsertThenDeleteRestoresAndASecondDeleteIsRefused) {
    const i16 l = SequenceLayer("ACDEFGHIKL");
    SetColumns(l, Range(0, 9));
    Select(l, ".....+....");
    InsertGapInCurrentLayerOnly(l, 1);
    EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(PDB[l].alignLength, 11);
    InsertGapInCurrentLayerOnly(l, -1);
    EXPECT_EQ(ColumnsOf(l), Range(0, 9));
    EXPECT_EQ(PDB[l].alignLength, 10);
    // The beep counter is a running total, so the tests compare it with a reading taken just
    // before the edit.
    const u32 beeps = headless::BeepCount();
    InsertGapInCurrentLayerOnly(l, -1);
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(ColumnsOf(l), Range(0, 9));
}

// The selected residue tells the single-layer edit where the gap goes. Without one it shows a
// message and leaves the columns as they are.
TEST_F(GapEdit, NoSelectionIsToldAndNothingMoves) {
    const i16 l = SequenceLayer("ACDE");
    SetColumns(l, Range(0, 3));
    InsertGapInCurrentLayerOnly(l, 1);
    EXPECT_TRUE(Shown("you must select an aa in the align window"));
    EXPECT_EQ(ColumnsOf(l), Range(0, 3));
}

// The selected residue is group 1 but sits at column 0, since the hetero group before it has no
// column. Moving left would need column -1, so being first has to be judged by column and not by
// group index.
TEST_F(GapEdit, AFirstResidueAtColumnZeroCannotLoseAGapInAnyEdit) {
    const i16 l = SequenceLayer("~ACDE"); // a hetero group precedes it
    SetColumns(l, {-1, 0, 1, 2, 3});
    Select(l, ".+...");
    const u32 beeps = headless::BeepCount();
    InsertGapInCurrentLayerOnly(l, -1);
    InsertGapInSelectedLayers(l, -1, 0);
    DoSlideSelectionInSelectedLayers(l, -1);
    // One beep for each of the three refused edits above. The count is compared before the
    // DoSlideSelection call that follows, so that call is not part of it.
    EXPECT_EQ(headless::BeepCount(), beeps + 3);
    DoSlideSelection(-1, static_cast<u16>(l), 0); // left alone without a beep
    EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{-1, 0, 1, 2, 3}));
}

// Runs each row of the table on a layer of its own. A slide moves the selected residues alone,
// unlike a gap edit, which also carries the residues behind them.
TEST_F(GapEdit, SlidesAndTheirInverses) {
    struct Case {
        const char *what;
        std::vector<i32> columns;
        const char *selected;
        i16 delta;
        bool whole;             // DoSlideSelection (else the set version)
        std::vector<i32> after; // empty: refused, unchanged
        i32 lengthAfter;
    };
    // In the first case residues 2 and 3 go from columns 3 and 4 to 2 and 3. The free column
    // passes from their left to their right, and the residue at column 5 stays, so the length is
    // still 6. The second case starts from that result and is refused because column 1 is taken.
    // The last two cases differ in the function alone: DoSlideSelection may lengthen the layer,
    // the set version may not.
    const std::vector<Case> cases = {
        {"stretch into a one-column gap on the left",
         {0, 1, 3, 4, 5},
         "..++.",
         -1,
         true,
         {0, 1, 2, 3, 5},
         6},
        {"again: no room left any more", {0, 1, 2, 3, 5}, "..++.", -1, true, {}, 6},
        {"right against the next residue", {0, 1, 2, 3, 4}, ".++..", 1, true, {}, 5},
        {"right into a gap", {0, 1, 2, 5, 6}, ".++..", 1, false, {0, 2, 3, 5, 6}, 7},
        {"last residue slides right and takes the length", {0, 1, 2}, "..+", 1, true, {0, 1, 3}, 4},
        {"but not in the set version", {0, 1, 2}, "..+", 1, false, {}, 3},
    };
    for (const Case &c : cases) {
        // The reset keeps layers and selections of the previous case out of this one.
        ResetAllGlobals();
        const i16 l = SequenceLayer(std::string(c.columns.size(), 'A').c_str());
        SetColumns(l, c.columns);
        Select(l, c.selected);
        const u32 beeps = headless::BeepCount();
        if (c.whole)
            DoSlideSelection(c.delta, static_cast<u16>(l), 0);
        else
            DoSlideSelectionInSelectedLayers(l, c.delta);
        // A refused slide must leave the columns alone and beep once. There is then no move to
        // undo, so the inverse check is skipped.
        if (c.after.empty()) {
            EXPECT_EQ(ColumnsOf(l), c.columns) << c.what;
            EXPECT_EQ(headless::BeepCount(), beeps + 1) << c.what;
            continue;
        }
        EXPECT_EQ(ColumnsOf(l), c.after) << c.what;
        EXPECT_EQ(PDB[l].alignLength, c.lengthAfter) << c.what;
        // the inverse slide gives back the columns and the length
        DoSlideSelection(static_cast<i16>(-c.delta), static_cast<u16>(l), 0);
        EXPECT_EQ(ColumnsOf(l), c.columns) << c.what;
        // The length has to come back as well: in the case that slides the last residue from
        // column 2 to 3 it grows from 3 to 4, and the inverse must make it 3 again.
        EXPECT_EQ(PDB[l].alignLength, static_cast<u16>(c.columns.back() + 1)) << c.what;
    }
}

// Layer a has column 2 free before its selected residue, while in b the residue at column 1 is
// directly in front. One layer without room must stop the edit for both, or the layers would lose
// their relative alignment.
TEST_F(GapEdit, SeveralLayersAreCheckedBeforeAnyChanges) {
    const i16 a = SequenceLayer("ACDEF", "a");
    const i16 b = SequenceLayer("ACDEF", "b");
    SetColumns(a, {0, 1, 3, 4, 5});
    SetColumns(b, {0, 1, 2, 3, 4});
    Select(a, "..+..");
    Select(b, "..+..");
    const u32 beeps = headless::BeepCount();
    InsertGapInSelectedLayers(a, -1, 0); // b has no gap before its residue
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 3, 4, 5}));
    EXPECT_EQ(ColumnsOf(b), Range(0, 4));
    // The insertion opens a free column before the selected residue of b too, so the same deletion
    // that was refused above now succeeds in both layers.
    InsertGapInSelectedLayers(a, 1, 0);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 4, 5, 6}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1, 3, 4, 5}));
    InsertGapInSelectedLayers(a, -1, 0);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 3, 4, 5}));
    EXPECT_EQ(ColumnsOf(b), Range(0, 4));
}

// Layers a and b open the gap at their own selected residues, columns 3 and 1. Layer c has none
// and uses the smaller of the two, column 1.
TEST_F(GapEdit, ALayerWithoutSelectionTakesTheGapAtTheLeftmostSelectedColumn) {
    const i16 a = SequenceLayer("ACDEF", "a");
    const i16 b = SequenceLayer("ACDEF", "b");
    const i16 c = SequenceLayer("ACDEF", "c");
    SetColumns(a, Range(0, 4));
    SetColumns(b, Range(0, 4));
    SetColumns(c, Range(0, 4));
    Select(a, "...+.");
    Select(b, ".+...");
    const u32 beeps = headless::BeepCount();
    InsertGapInSelectedLayers(a, 1, 0);
    // The edit is carried out and still beeps once, so with a layer lacking a selection a beep
    // does not mean a refusal.
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2, 4, 5}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2, 3, 4, 5}));
    EXPECT_EQ(ColumnsOf(c), (std::vector<i32>{0, 2, 3, 4, 5}));
    // The selected residues now stand at columns 4 and 2, so c is edited at column 2, where its
    // second residue has moved. The column before it is free, and the deletion fits all three
    // layers.
    InsertGapInSelectedLayers(a, -1, 0);
    for (i16 l : {a, b, c})
        EXPECT_EQ(ColumnsOf(l), Range(0, 4));
    // a deletion that would make two residues of c meet is refused for all
    InsertGapInSelectedLayers(a, -1, 0);
    for (i16 l : {a, b, c})
        EXPECT_EQ(ColumnsOf(l), Range(0, 4));
}

// With no selected residue in any layer of the set there is no column for the gap: no
// residue moves, each layer's length changes by the gap (never below what its residues
// need) and the edit beeps once, without the single-layer edit's message.
TEST_F(GapEdit, ASetWithoutAnySelectionBeepsAndOnlyTheLengthsChange) {
    const i16 a = SequenceLayer("ACDEF", "a");
    const i16 b = SequenceLayer("ACD", "b");
    SetColumns(a, Range(0, 4));
    // Three residues spread over columns 0 to 4 give b the same length as a, 5, although it has
    // fewer residues.
    SetColumns(b, {0, 2, 4});
    u32 beeps = headless::BeepCount();
    InsertGapInSelectedLayers(a, 1, 0);
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_FALSE(Shown("you must select an aa in the align window"));
    EXPECT_EQ(ColumnsOf(a), Range(0, 4));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2, 4}));
    EXPECT_EQ(PDB[a].alignLength, 6);
    EXPECT_EQ(PDB[b].alignLength, 6);
    // The first pass takes both lengths from 6 to 5. The second leaves them at 5, because the
    // residue at column 4 in each layer needs that length.
    for (int k = 0; k < 2; ++k) { // the second deletion finds no column left to drop
        beeps = headless::BeepCount();
        InsertGapInSelectedLayers(a, -1, 0);
        EXPECT_EQ(headless::BeepCount(), beeps + 1);
        EXPECT_EQ(ColumnsOf(a), Range(0, 4));
        EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2, 4}));
        EXPECT_EQ(PDB[a].alignLength, 5);
        EXPECT_EQ(PDB[b].alignLength, 5);
    }
    EXPECT_FALSE(Shown("you must select an aa in the align window"));
}

// All three layers have a selected residue, so it is the missing mark alone that keeps c out of
// the edit.
TEST_F(GapEdit, MarkedLayersAloneTakeTheMultiLayerEdit) {
    const i16 a = SequenceLayer("ACD", "a");
    const i16 b = SequenceLayer("ACD", "b");
    const i16 c = SequenceLayer("ACD", "c");
    for (i16 l : {a, b, c})
        SetColumns(l, Range(0, 2)), Select(l, ".+.");
    PDB[a].flags |= kLayerMarked;
    PDB[b].flags |= kLayerMarked;
    PDB[c].flags &= ~static_cast<u32>(kLayerMarked);
    // The last argument, 1, limits the edit to marked layers; the tests above pass 0 and reach
    // unmarked ones as well.
    InsertGapInSelectedLayers(a, 1, 1);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 2, 3}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2, 3}));
    EXPECT_EQ(ColumnsOf(c), Range(0, 2));
}

// With 1 as its last argument DoSlideSelection also slides the selections of the other layers in
// the same layerGroup. Layer c has the same columns and selection but is moved to another group,
// so it must stay.
TEST_F(GapEdit, WholeLayerGroupSlidesTogether) {
    const i16 a = SequenceLayer("ACDE", "a");
    const i16 b = SequenceLayer("ACDE", "b");
    const i16 c = SequenceLayer("ACDE", "c");
    PDB[c].layerGroup = 2;
    for (i16 l : {a, b, c})
        SetColumns(l, {0, 2, 3, 5}), Select(l, ".+..");
    DoSlideSelection(-1, static_cast<u16>(a), 1);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 3, 5}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1, 3, 5}));
    EXPECT_EQ(ColumnsOf(c), (std::vector<i32>{0, 2, 3, 5}));
}

// Columns 0, 2, 3, 5 and 7 hold a residue in at least one layer and become 0 to 4. Column 2 is
// empty in b and column 3 in a, yet both stay, since removing them would make residues collide or
// shift the layers against each other.
TEST_F(GapEdit, PurgeRemovesOnlyColumnsEmptyInEveryLayer) {
    const i16 a = SequenceLayer("ACDE", "a");
    const i16 b = SequenceLayer("ACD", "b");
    SetColumns(a, {0, 2, 5, 7});
    SetColumns(b, {0, 3, 5});
    PurgeGaps();
    // columns 1, 4 and 6 were empty everywhere
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 3, 4}));
    // The residue at column 3 loses the one empty column before it, the residue at column 5 loses
    // two (1 and 4).
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2, 3}));
}

} // namespace
} // namespace ormex::align_test
