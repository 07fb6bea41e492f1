// AlignSeq and AlignSubSeq: two homologous cytochromes aligned and superposed, a raw
// sequence taking the columns of its template chain by chain, the refusals, and an engine
// failure that leaves the raw sequence's columns alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/match.h"
#include "align/pairwise.h"
#include "align/rms.h"
#include "align_fixture.h"
#include "model/selection.h"

namespace ormex::align_test {
namespace {

using Pairwise = AlignTest;

TEST_F(Pairwise, TwoCytochromesAreAlignedAndSuperposedOnTheAlignedBlocks) {
    ASSERT_EQ(LoadEntry(Fixture("align/d1cih__.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("align/d1lfma_.pdb.gz")), 1);
    ResetAlignPos(0);
    ResetAlignPos(1);
    const std::vector<i32> before0 = ColumnsOf(0), before1 = ColumnsOf(1);
    gRMS_method = 3;
    u16 blocks = 0;
    AlignSeq(0, 1, -1, &blocks);
    EXPECT_GE(blocks, 1);
    EXPECT_EQ(gRMS_method, 3); // lowered to the backbone for the fit only
    EXPECT_TRUE(PDB[1].flags & kLayerMoved);
    const i32 n = CountSelected(0);
    EXPECT_EQ(CountSelected(1), n);
    EXPECT_GT(n, 90);
    EXPECT_EQ(ColumnsOf(0), before0);
    EXPECT_EQ(ColumnsOf(1), before1);
    // Homologous folds: the aligned alpha carbons lie close once superposed.
    gRMS_method = 0;
    const f64 rms = RMS(0, 1);
    EXPECT_GT(rms, 0.2);
    EXPECT_LT(rms, 1.5);
}

TEST_F(Pairwise, OnlyTheChosenBlockIsAddedToTheSelection) {
    // Three blocks: the W runs are separated by insertions in the second sequence.
    const i16 a = SequenceLayer("WWWWWWCCCCCCHHHHHH"),
              b = SequenceLayer("WWWWWWGGGGCCCCCCGGGGHHHHHH");
    PDB[b].groups[0]->flags |= kGroupSelected;
    PDB[a].groups[0]->flags |= kGroupSelected;
    u16 blocks = 0;
    AlignSeq(a, b, 2, &blocks);
    ASSERT_EQ(blocks, 3);
    EXPECT_EQ(Selected(a), "+" + std::string(11, '.') + std::string(6, '+'));
    EXPECT_EQ(Selected(b), "+" + std::string(19, '.') + std::string(6, '+'));
}

TEST_F(Pairwise, ARawSequenceTakesTheColumnsOfItsTemplateChainByChain) {
    const i16 t = NewLayer("template");
    for (char c : std::string("WCHKMFYWCH"))
        AddGroup(t, static_cast<u8>(c), 4, "RES", 'A');
    for (char c : std::string("PEDRNQPEDR"))
        AddGroup(t, static_cast<u8>(c), 4, "RES", 'B');
    ResetAlignPos(t);
    ShiftAllRight(5, 10, 0); // a gap of five columns between the chains
    const i16 raw = NewLayer("target");
    for (char c : std::string("WCHKMFYWCH"))
        AddGroup(raw, static_cast<u8>(c), 4, "RES", 'A');
    for (char c : std::string("PEDRNQPEDR"))
        AddGroup(raw, static_cast<u8>(c), 4, "RES", 'B');
    PDB[raw].flags |= kLayerRawSequence;
    ResetAlignPos(raw);
    const f64 x = PDB[t].groups[3]->coords()[1][0];
    u16 blocks = 0;
    AlignSeq(t, raw, -1, &blocks);
    EXPECT_EQ(ColumnsOf(raw), ColumnsOf(t));
    EXPECT_EQ(ColumnsOf(raw)[10], 15);
    EXPECT_FALSE(PDB[raw].flags & kLayerMoved);
    EXPECT_EQ(PDB[t].groups[3]->coords()[1][0], x);
}

TEST_F(Pairwise, AShortPeptideFacingALongerChainIsRefused) {
    const i16 a = SequenceLayer("ACDEFGHIKLMNPQRSTVWYACDEFGHIKLMNPQRSTVWYACDEFGHIKL"),
              b = SequenceLayer("WCH");
    u16 blocks = 0;
    AlignSeq(a, b, -1, &blocks);
    EXPECT_TRUE(
        Shown("Cannot align non peptidic sequences (or peptides with less than 4 residues)"));
    EXPECT_FALSE(PDB[b].flags & kLayerMoved);
    // Equal short ranges are taken as aligned as they stand.
    const i16 c = SequenceLayer("WCH~");
    AlignSeq(b, c, -1, &blocks);
    EXPECT_EQ(Selected(c), "+++.");
    EXPECT_EQ(Selected(b), "+++");
    EXPECT_FALSE(Shown("Not enough mem"));
}

// When SIM finds nothing the raw sequence keeps its columns (a transfer from an empty
// selection would unplace them all), and the message says what happened.
TEST_F(Pairwise, AnEngineFailureLeavesTheRawSequenceColumnsAlone) {
    const i16 t = SequenceLayer("WWWWWW");
    const i16 raw = SequenceLayer("GGGGG");
    PDB[raw].flags |= kLayerRawSequence;
    ResetAlignPos(t);
    ResetAlignPos(raw);
    u16 blocks = 0;
    AlignSeq(t, raw, -1, &blocks);
    EXPECT_EQ(ColumnsOf(raw), (std::vector<i32>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Shown("fewer than five local alignments"));
    EXPECT_FALSE(Shown("Not enough mem"));
}

TEST_F(Pairwise, MatchingAStructureOntoTheModelWarns) {
    const i16 raw = SequenceLayer("WCHKMFYW");
    PDB[raw].flags |= kLayerRawSequence;
    const i16 s = SequenceLayer("WCHKMFYW");
    u16 blocks = 0;
    AlignSeq(raw, s, -1, &blocks);
    EXPECT_TRUE(Shown("Warning: Your're about to match a structure onto the model."));
}

TEST_F(Pairwise, SubsequenceRealignmentKeepsTheRestOfTheAlignment) {
    const i16 t = SequenceLayer("AAAAWCHKMFYWAAAA");
    const i16 raw = SequenceLayer("AAAAGWCHKMFYWAAAA");
    PDB[raw].flags |= kLayerRawSequence;
    ResetAlignPos(t);
    ResetAlignPos(raw);
    AlignSubSeq(t, static_cast<u16>(raw));
    EXPECT_TRUE(Shown("Cannot align non peptidic sequences"));
    // The stretch W..W of each layer is realigned; the leading A residues keep their columns.
    for (u32 g = 4; g <= 11; ++g)
        PDB[t].groups[g]->flags |= kGroupSelected;
    for (u32 g = 4; g <= 12; ++g)
        PDB[raw].groups[g]->flags |= kGroupSelected;
    AlignSubSeq(t, static_cast<u16>(raw));
    // The inserted G opened one column in front of the stretch, in every layer.
    const std::vector<i32> c = ColumnsOf(raw), ct = ColumnsOf(t);
    for (u32 g = 5; g <= 12; ++g)
        EXPECT_EQ(c[g], ct[g - 1]) << g;
    for (u32 g = 0; g < 4; ++g)
        EXPECT_EQ(c[g], static_cast<i32>(g));
    EXPECT_EQ(c[4], 4);
    EXPECT_EQ(ct[4], 5);
    EXPECT_EQ(Selected(raw), ".....++++++++....");
}

} // namespace
} // namespace ormex::align_test
