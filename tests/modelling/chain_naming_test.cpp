// Renaming the chain and renumbering the selected residues of a layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"
#include "modelling/chain_naming.h"

namespace ormex {
namespace {

class ChainNamingTest : public ::testing::Test {
  protected:
    // Eight groups numbered 1 to 8 on chain A; the selected ones given as a mask.
    void Make(u32 selectedMask) {
        ResetAllGlobals();
        nbLayer = 0;
        ResetLayerInfos(0);
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        for (u32 g = 0; g < 8; ++g) {
            GroupRecord *G = NewGroupRecord(1);
            G->atomCount = 1;
            G->chain = 'A';
            std::snprintf(G->resNum, sizeof G->resNum, "%-4u", g + 1);
            if (selectedMask & (1u << g)) G->flags |= kGroupSelected;
            PDB[0].groups[g] = G;
            PDB[0].atoms[g] = static_cast<AtomRecord *>(std::calloc(1, sizeof(AtomRecord)));
        }
        PDB[0].nbGroups = 8;
    }
    void TearDown() override { ResetAllGlobals(); }
    static const char *Num(u32 g) { return PDB[0].groups[g]->resNum; }
};

TEST_F(ChainNamingTest, OnlyTheFirstRunOfSelectedGroupsIsRenumbered) {
    Make(0b11001100); // groups 2, 3 and 6, 7
    RenumberGroups(0, 100, 0);
    EXPECT_STREQ(Num(1), "2   ");
    EXPECT_STREQ(Num(2), "100 ");
    EXPECT_STREQ(Num(3), "101 ");
    EXPECT_STREQ(Num(6), "7   ") << "the second run keeps its numbers";
}

TEST_F(ChainNamingTest, NumbersAboveTheLargestStayAtIt) {
    Make(0b00000111);
    RenumberGroups(0, 9998, 0);
    EXPECT_STREQ(Num(0), "9998");
    EXPECT_STREQ(Num(1), "9999");
    EXPECT_STREQ(Num(2), "9999");
}

TEST_F(ChainNamingTest, RelativeNumberingAddsTheStart) {
    Make(0b00000110);
    RenumberGroups(0, 10, 1);
    EXPECT_STREQ(Num(1), "12  ");
    EXPECT_STREQ(Num(2), "13  ");
}

TEST_F(ChainNamingTest, TheSelectedGroupsTakeTheChain) {
    Make(0b10000001);
    RenameChain(0, 'Z');
    EXPECT_EQ(PDB[0].groups[0]->chain, 'Z');
    EXPECT_EQ(PDB[0].groups[1]->chain, 'A');
    EXPECT_EQ(PDB[0].groups[7]->chain, 'Z');
}

} // namespace
} // namespace ormex
