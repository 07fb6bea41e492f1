// Selections through the columns: a drag range carried to the layer group (exclusive or
// not), a layer's selection copied by column, conserved columns with and without counting
// gaps, identical and similar pairs, and the identity counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/matrix.h"
#include "align_fixture.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

using SelectColumns = AlignTest;

// A placed layer, not marked in the layers window.
i16 Placed(const char *gapped, const char *name) {
    const i16 l = GappedLayer(gapped, name);
    PDB[l].flags &= ~static_cast<u32>(kLayerMarked);
    return l;
}
void Select(i16 l, const std::string &marks) {
    for (std::size_t g = 0; g < marks.size(); ++g)
        if (marks[g] == '+')
            PDB[l].groups[g]->flags |= kGroupSelected;
        else
            PDB[l].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
}

TEST_F(SelectColumns, DragRangeCarriedToTheLayerGroup) {
    const i16 ref = Placed("ACDEFGHIKL", "ref");
    const i16 b = Placed("AC--FGHIKL", "b");
    const i16 other = Placed("ACDEFGHIKL", "other group");
    PDB[other].layerGroup = 2;
    Select(b, "+.......");
    ExtendSelection2All(ref, 5, 9, 0); // residues 5..9: columns 4..8
    EXPECT_EQ(Selected(b), "+.+++++.");
    EXPECT_EQ(Selected(other), "..........");
    ExtendSelection2All(ref, 9, 5, 1); // swapped, exclusive
    EXPECT_EQ(Selected(b), "..+++++.");
    ExtendDeselection2All(ref, 6, 7); // columns 5..6
    EXPECT_EQ(Selected(b), "..+..++.");
}

TEST_F(SelectColumns, SelectionByColumnAndConservedColumns) {
    const i16 a = Placed("ACDEF", "a");
    const i16 b = Placed("AC-EW", "b");
    const i16 c = Placed("ACDEW", "c");
    Select(a, "++..+");
    ExtendSelection(static_cast<u32>(a), static_cast<u32>(b));
    EXPECT_EQ(Selected(b), "++.+");
    DoMenuSelectConservedColumn(a, 0, 0);
    EXPECT_EQ(Selected(a), "++.+.");
    DoMenuSelectConservedColumn(a, 0, 1); // a gap is no difference
    EXPECT_EQ(Selected(a), "++++.");
    DoMenuSelectConservedColumn(a, 2, 0);
    EXPECT_EQ(Selected(a), "+++++");
    (void)c;
}

// Select > Extend to Other Layers: every other layer takes the layer's selection by column
// (the residues facing a gap are deselected); with Shift only the layers marked in the
// layers window do.
TEST_F(SelectColumns, ExtendToOtherLayersCarriesTheSelectionByColumn) {
    const i16 a = Placed("ACDEF", "a");
    const i16 b = Placed("A-DEF", "b");
    const i16 c = Placed("ACD-F", "c");
    Select(a, "+.+.+");
    Select(b, "++++");
    Select(c, "....");
    DoMenuExtendSelection(a);
    EXPECT_EQ(Selected(a), "+.+.+") << "the layer keeps its own";
    EXPECT_EQ(Selected(b), "++.+");
    EXPECT_EQ(Selected(c), "+.++");
    Select(a, "++...");
    PDB[c].flags |= kLayerMarked;
    DoMenuExtendSelectionToSameGroup(a);
    EXPECT_EQ(Selected(b), "++.+") << "not marked: unchanged";
    EXPECT_EQ(Selected(c), "++..");
}

TEST_F(SelectColumns, IdenticalAndSimilarPairs) {
    LoadDefaultWeightMatrix();
    const int L = MatrixLetterIndex('L'), I = MatrixLetterIndex('I');
    wgts[L][I] = wgts[I][L] = 1;
    gSimilarityCutoff = 1;
    const i16 ref = Placed("ACLE", "ref");
    const i16 l = Placed("AWIE", "l");
    EXPECT_EQ(DoMenuSelectIdenticalAA(ref, l, 20), 2);
    EXPECT_EQ(Selected(l), "+..+");
    EXPECT_EQ(Selected(ref), "+..+");
    EXPECT_EQ(DoMenuSelectIdenticalAA(ref, l, 21), 3);
    EXPECT_EQ(Selected(l), "+.++");
    u32 ident = 0, simil = 0, count = 0;
    GetIdentAndSimilinSelection(ref, l, &ident, &simil, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ident, 2u);
    EXPECT_EQ(simil, 3u);
    EXPECT_FALSE(SimilarLetters(' ', ' '));
    EXPECT_EQ(DoMenuSelectIdenticalAA(ref, ref, 20), 0);
}

// The counts in selection order pair the k-th selected residues whatever their columns, stop
// with the shorter selection, and give zero counts with nothing selected on either side.
TEST_F(SelectColumns, IdentityCountsInSelectionOrder) {
    // only L and I are similar (besides equal letters)
    for (auto &row : wgts)
        for (auto &w : row)
            w = -5;
    const int L = MatrixLetterIndex('L'), I = MatrixLetterIndex('I');
    wgts[L][I] = wgts[I][L] = 1;
    gSimilarityCutoff = 1;
    const i16 ref = Placed("ACLEKW", "ref");
    const i16 l = Placed("--GAIEKW", "l"); // columns differ: ignored here
    struct Case {
        const char *refMarks, *layerMarks;
        u32 count, ident, simil;
    };
    const Case cases[] = {
        {"+.+...", "+.+...", 2, 0, 1}, // C-G, L-I (similar)
        {"++++..", "+++...", 3, 0, 1}, // A-G, C-A, L-I: stops with the layer's third
        {"+.....", "+++++.", 1, 0, 0}, // stops when ref has no further selected residue
        {"......", "++++++", 0, 0, 0}, // nothing selected in ref
        {"..++++", "..++++", 4, 3, 4}, // L-I, E-E, K-K, W-W
    };
    for (const Case &c : cases) {
        Select(ref, c.refMarks);
        Select(l, c.layerMarks);
        u32 ident = 99, simil = 99, count = 99;
        GetIdentAndSimilinNonAlignedSelection(ref, l, &ident, &simil, &count);
        EXPECT_EQ(count, c.count) << c.refMarks << " / " << c.layerMarks;
        EXPECT_EQ(ident, c.ident) << c.refMarks << " / " << c.layerMarks;
        EXPECT_EQ(simil, c.simil) << c.refMarks << " / " << c.layerMarks;
    }
    // by column the same selection faces other residues: I-K and E-W, none identical
    Select(ref, "..++++");
    Select(l, "..++++");
    u32 ident = 0, simil = 0, count = 0;
    GetIdentAndSimilinSelection(ref, l, &ident, &simil, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ident, 0u);
    // a layer that is not loaded counts nothing
    GetIdentAndSimilinNonAlignedSelection(ref, 40, &ident, &simil, &count);
    EXPECT_EQ(count + ident + simil, 0u);
    LoadDefaultWeightMatrix();
}

} // namespace
} // namespace ormex::align_test
