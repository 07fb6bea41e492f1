// The alignment table and its scores: the rebuild from the columns, the sum of pairs of the
// worked example (-1), search spaces and P values, the gap-free blocks and the sum of pairs
// of the selections.
#include <gtest/gtest.h>

#include <cmath>

#include "align/columns.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "align_fixture.h"

namespace ormex::align_test {
namespace {

using Msf = AlignTest;

// Fills the groups in order from the first, with a negative entry for no column. It leaves
// alignLength alone, and there must be no more entries than groups.
void Place(i16 layer, std::initializer_list<i32> columns) {
    u32 g = 0;
    for (i32 c : columns)
        PDB[layer].groups[g++]->alignColumn = c < 0 ? kNoColumn : static_cast<u16>(c);
}

TEST_F(Msf, SumOfPairsOfTheWorkedExample) {
    const i16 a = SequenceLayer("AC"), b = SequenceLayer("AD");
    ResetAlignPos(a);
    ResetAlignPos(b);
    Layers2MSF();
    // pair(A, A) + pair(C, D) = 2 + trunc(-4 + 0.5) = 2 - 3.
    EXPECT_EQ(ComputeSPscore(0, 1), -1);
    // ComputeSPscore also leaves the number of rows it scored, which ComputePscore later relies
    // on.
    EXPECT_EQ(gNbSelectedSEQ, 2);
    // A range whose first column lies after its last scores 0.
    EXPECT_EQ(ComputeSPscore(1, 0), 0);
}

// Adding a half and truncating lifts a negative whole score by one but leaves a positive one: -4
// becomes -3.5 and then -3, while 12 becomes 12.5 and then 12. A gap, a zero byte and the letter J
// score 0.
TEST_F(Msf, PairScoresRoundTowardZeroAfterAddingAHalf) {
    const struct {
        char a, b;
        i32 score;
    } cases[] = {{'T', 'T', 3},  {'A', 'Q', 0}, {'A', 'R', -1}, {'C', 'D', -3}, {'W', 'C', -5},
                 {'W', 'W', 12}, {'B', 'D', 4}, {'A', '-', 0},  {'A', 0, 0},    {'J', 'J', 0}};
    for (const auto &c : cases)
        EXPECT_EQ(PairScore(static_cast<u8>(c.a), static_cast<u8>(c.b)), c.score) << c.a << c.b;
}

// Of the 3000 residues the last 952 are left out of the row.
TEST_F(Msf, RowsHoldTheFirst2048ColumnsOnly) {
    const i16 l = NewLayer();
    for (int i = 0; i < 3000; ++i)
        AddGroup(l, 'A');
    ResetAlignPos(l);
    Layers2MSF();
    ASSERT_EQ(gNbSEQ, 1);
    EXPECT_EQ(gMSF[0].residues, 2048);
    EXPECT_EQ(gMSF[0].lastColumn, 2047);
    // GetAlignLength answers with the index of the last column, 2047, and not with the number of
    // columns.
    EXPECT_EQ(GetAlignLength(static_cast<u16>(l)), 2047);
    EXPECT_EQ(AlignPos2Pos(static_cast<u16>(l), 100), 100u);
}

// The hetero group of b has no column, so group index and column differ: E is group 1 at column 1,
// F is group 2 at column 2. AlignPos2Pos turns a column into a group index, so column 2 of a gives
// 1, its C.
TEST_F(Msf, LookupsByLayerAndColumn) {
    const i16 a = SequenceLayer("ACD"), b = SequenceLayer("~EF");
    Place(a, {0, 2, 4});
    Place(b, {-1, 1, 2});
    PDB[b].flags |= kLayerMarked;
    PDB[b].groups[2]->flags |= kGroupHelix;
    Layers2MSF();
    EXPECT_EQ(AlignPos2Pos(static_cast<u16>(a), 2), 1u);
    EXPECT_EQ(AlignPos2Pos(static_cast<u16>(a), 3), kMsfGap);
    EXPECT_EQ(AlignPos2Pos(static_cast<u16>(b), 4), kMsfGap); // beyond its last column
    // The layer's mark becomes the row's selected field.
    EXPECT_EQ(gMSF[1].selected, 1);
    EXPECT_EQ(gMSF[1].cells[2].ss, 'h');
    EXPECT_EQ(gMSF[1].cells[1].letter, 'E');
    EXPECT_EQ(GetAlignLength(static_cast<u16>(b)), 2);
    EXPECT_EQ(GetAlignLength(7), -1);
    EXPECT_TRUE(Shown("PDB to MSF problem"));
    // An unknown layer gives the same value as a gap, so the message is what tells the two apart.
    EXPECT_EQ(AlignPos2Pos(9, 0), kMsfGap);
    EXPECT_TRUE(Shown("problem in AlignPos2Pos"));
}

TEST_F(Msf, SearchSpacesAndPValues) {
    const i16 a = NewLayer(), b = NewLayer(), c = NewLayer();
    for (int i = 0; i < 100; ++i)
        AddGroup(a, 'A');
    for (int i = 0; i < 200; ++i)
        AddGroup(b, 'A');
    for (int i = 0; i < 300; ++i)
        AddGroup(c, 'A');
    for (i16 l : {a, b, c})
        ResetAlignPos(l);
    Layers2MSF();
    ASSERT_NE(gSSL, nullptr);
    // Entry 2 sums the products over the pairs of layers: 100 * 200 + 100 * 300 + 200 * 300 =
    // 110000. Entry 3 is the product of all three, 6000000.
    EXPECT_DOUBLE_EQ(gSSL[2], 110000.0);
    EXPECT_DOUBLE_EQ(gSSL[3], 6000000.0);
    // The table holds two constants for each number of sequences n: the factor at n and the
    // exponent's constant at 128 + n.
    EXPECT_FLOAT_EQ(gPscore[2], 0.135f);
    EXPECT_FLOAT_EQ(gPscore[128 + 16], 0.052f);
    gNbSelectedSEQ = 1;
    // A single sequence forms no pair, so no score can be significant and P is 1.
    EXPECT_EQ(ComputePscore(50), 1.0);
    gNbSelectedSEQ = 2; // a partial set: entry 2 of the search spaces
    // P is 1 - exp(-factor * space * exp(-constant * score)). The constants are single precision,
    // so they are written as f32 and widened here to match in the last digits.
    EXPECT_DOUBLE_EQ(ComputePscore(40), 1.0 - std::exp(-static_cast<f64>(0.135f) * 110000.0 *
                                                       std::exp(-static_cast<f64>(0.319f) * 40)));
    gNbSelectedSEQ = 3; // all rows: the product of their residues
    EXPECT_DOUBLE_EQ(ComputePscore(60), 1.0 - std::exp(-static_cast<f64>(0.157f) * 6000000.0 *
                                                       std::exp(-static_cast<f64>(0.254f) * 60)));
}

TEST_F(Msf, TwentySequencesUseTheConstantsOfSixteen) {
    for (int l = 0; l < 20; ++l) {
        const i16 x = NewLayer();
        for (int i = 0; i < 10; ++i)
            AddGroup(x, 'W');
        ResetAlignPos(x);
    }
    Layers2MSF();
    const i32 s = ComputeSPscore(0, 9);
    // Twenty rows make 20 * 19 / 2 = 190 pairs in each of 10 columns, and W with W scores 12.
    EXPECT_EQ(s, 190 * 10 * 12);
    // The constants stop at those of 16 sequences, but the search space still counts all twenty
    // rows, 10 to the power 20.
    EXPECT_DOUBLE_EQ(ComputePscore(s),
                     1.0 - std::exp(-static_cast<f64>(0.017f) * std::pow(10.0, 20) *
                                    std::exp(-static_cast<f64>(0.052f) * s)));
}

// Column 3 is a gap in b, which also ends at column 5. With 0 as the second argument the scans
// look at all rows, with 1 at the selected rows alone.
TEST_F(Msf, GapFreeBlocks) {
    const i16 a = SequenceLayer("ACDEFGH"), b = SequenceLayer("ACDFG"),
              c = SequenceLayer("ACDEFGH");
    Place(a, {0, 1, 2, 3, 4, 5, 6});
    Place(b, {0, 1, 2, 4, 5});
    Place(c, {0, 1, 2, 3, 4, 5, 6});
    Layers2MSF();
    EXPECT_EQ(GetAlignBlockEnd(0, 0), 2);
    EXPECT_EQ(GetAlignBlockEnd(2, 0), 2); // the next column has a gap
    // Going back from column 5, column 4 is still full and column 3 stops the scan.
    EXPECT_EQ(GetAlignBlockStart(5, 0), 4);
    EXPECT_EQ(GetAlignBlockStart(2, 0), 0);
    EXPECT_EQ(GetAlignBlockEnd(9, 0), 6); // beyond the first row's last column
    // Only rows a and c: no gap anywhere.
    gMSF[1].selected = 0;
    gMSF[0].selected = gMSF[2].selected = 1;
    EXPECT_EQ(GetAlignBlockEnd(1, 1), 6);
    EXPECT_EQ(GetAlignBlockStart(5, 1), 0);
    // Rows a and b: column 3 ends the scans.
    gMSF[1].selected = 1;
    gMSF[2].selected = 0;
    EXPECT_EQ(GetAlignBlockEnd(1, 1), 2);
    EXPECT_EQ(GetAlignBlockStart(5, 1), 4);
    // A scan that starts on a column with a gap does not move and returns that column.
    EXPECT_EQ(GetAlignBlockEnd(3, 1), 3);
}

// The selected groups stand at columns 1, 3 and 4. The block is the first unbroken run, so it ends
// at column 1 although more of the selection follows the gap.
TEST_F(Msf, SelectedBlockOfALayer) {
    const i16 a = SequenceLayer("ACDEF");
    Place(a, {0, 1, 3, 4, 6});
    for (u32 g : {1u, 2u, 3u})
        PDB[a].groups[g]->flags |= kGroupSelected;
    Layers2MSF();
    u32 first = 0, last = 0;
    FindSelectedBlock(static_cast<u16>(a), &first, &last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 1u); // column 2 is a gap
}

// Selected residues are paired by their order within each selection, not by column: W and C of a
// meet W and D of b. No call to Layers2MSF is needed first, as the function fills the table
// itself.
TEST_F(Msf, SumOfPairsOfTheSelections) {
    const i16 a = SequenceLayer("WAC"), b = SequenceLayer("CWDA"), c = SequenceLayer("KK");
    PDB[a].groups[0]->flags |= kGroupSelected;
    PDB[a].groups[2]->flags |= kGroupSelected;
    PDB[b].groups[1]->flags |= kGroupSelected;
    PDB[b].groups[2]->flags |= kGroupSelected;
    // W with W, C with D; layer c has no selection and takes no part.
    EXPECT_EQ(ComputeSelectionSPscore(), 12 + PairScore('C', 'D'));
    EXPECT_EQ(gNbSelectedSEQ, 2);
    EXPECT_EQ(gNbSEQ, 3);
    // The row holds the whole layer, not just its two selected residues.
    EXPECT_EQ(gMSF[1].residues, 4);
    // Layer c now takes part with one residue against two in the others, so they cannot be paired.
    PDB[c].groups[0]->flags |= kGroupSelected;
    EXPECT_EQ(ComputeSelectionSPscore(), 0);
    EXPECT_TRUE(Shown("selected residues count not equal in each layer"));
    for (i16 l : {a, b, c})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            PDB[l].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    // A result of 0 can also be a real score, so the message is what shows that nothing was
    // scored.
    EXPECT_EQ(ComputeSelectionSPscore(), 0);
    EXPECT_TRUE(Shown("no residues selected."));
}

} // namespace
} // namespace ormex::align_test
