// Moving layers up and down among the alignment window's lines: the ranks, the reference
// that follows rank 0, and the moves between the structures and the raw sequence with their
// questions and refusal.
#include <gtest/gtest.h>

#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align_fixture.h"
#include "platform/headless/headless.h"

namespace ormex::align_test {
namespace {

using DrawMoves = AlignTest;

std::vector<u16> Ranks() {
    std::vector<u16> r;
    for (i16 l = 0; l <= nbLayer; ++l)
        r.push_back(PDB[l].drawOrder);
    return r;
}

i16 LineLayer(const char *letters, u16 rank) {
    const i16 l = GappedLayer(letters, "layer", rank);
    PDB[l].flags |= kLayerInAlignment;
    return l;
}

TEST_F(DrawMoves, UpAndDownAmongTheShownLines) {
    const i16 a = LineLayer("ACD", 0), b = LineLayer("ACD", 1), c = LineLayer("ACD", 2);
    UpdateDrawOrder();
    EXPECT_EQ(gAlignRefSeq, a);
    DoMoveSeqUpInAlignWind(b);
    EXPECT_EQ(Ranks(), (std::vector<u16>{1, 0, 2}));
    EXPECT_EQ(gAlignRefSeq, b);
    DoMoveSeqDownInAlignWind(b);
    EXPECT_EQ(Ranks(), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(gAlignRefSeq, a);
    // a layer without a line is passed over
    PDB[b].flags &= ~static_cast<u32>(kLayerInAlignment);
    DoMoveSeqUpInAlignWind(c);
    EXPECT_EQ(Ranks(), (std::vector<u16>{1, 2, 0}));
    EXPECT_EQ(gAlignRefSeq, c);
}

TEST_F(DrawMoves, TheReferenceBecomesTheRawSequenceAndBack) {
    const i16 a = LineLayer("ACD", 0), b = LineLayer("ACD", 1);
    UpdateDrawOrder();
    headless::AnswerAlert(2); // No: nothing changes
    DoMoveSeqUpInAlignWind(a);
    EXPECT_FALSE(PDB[a].flags & kLayerRawSequence);
    headless::AnswerAlert(1); // Yes
    DoMoveSeqUpInAlignWind(a);
    EXPECT_TRUE(PDB[a].flags & kLayerRawSequence);
    EXPECT_EQ(gAlignRefSeq, b);
    EXPECT_EQ(PDB[b].drawOrder, 0);
    // another reference cannot go up while there is a raw sequence
    DoMoveSeqUpInAlignWind(b);
    EXPECT_TRUE(Shown("There is already a Raw Sequence"));
    headless::AnswerAlert(1);
    DoMoveSeqDownInAlignWind(a);
    EXPECT_FALSE(PDB[a].flags & kLayerRawSequence);
    EXPECT_EQ(gAlignRefSeq, a);
    EXPECT_EQ(Ranks(), (std::vector<u16>{0, 1}));
}

} // namespace
} // namespace ormex::align_test
