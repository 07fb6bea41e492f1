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

} // namespace
} // namespace ormex::align_test
