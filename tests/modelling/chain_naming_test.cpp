// Renaming the chain and renumbering the selected residues of a layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"
#include "modelling/chain_naming.h"
#include "platform/headless/headless.h"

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
            std::snprintf(G->name, sizeof G->name, "ALA");
            G->chain = 'A';
            std::snprintf(G->resNum, sizeof G->resNum, "%-4u", g + 1);
            if (selectedMask & (1u << g)) G->flags |= kGroupSelected;
            PDB[0].groups[g] = G;
            PDB[0].atoms[g] = static_cast<AtomRecord *>(std::calloc(1, sizeof(AtomRecord)));
            PDB[0].atoms[g][0].insertionCode = ' ';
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
    Make(0b00000001);
    EXPECT_TRUE(RenumberGroups(0, 10000, 0));
    EXPECT_STREQ(Num(0), "9999");
}

// A relative renumbering by a negative amount (the script's "add -5", which arrives as the
// 16-bit 65531) gives the residues the negative numbers meant, written as such (they used to
// read 65532 to 65534); a positive amount still adds.
TEST_F(ChainNamingTest, ANegativeAmountGivesNegativeNumbers) {
    struct Case {
        i32 amount;
        const char *numbers[3]; // of groups 0, 1 and 2, numbered 1 to 3 before
    } cases[] = {
        {-5, {"-4  ", "-3  ", "-2  "}},
        {-1, {"0   ", "1   ", "2   "}},
        {-1003, {"-1002", "-1001", "-1000"}},
        {20, {"21  ", "22  ", "23  "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        Make(0b00000111);
        ASSERT_TRUE(RenumberGroups(0, static_cast<u16>(c.amount), 1));
        for (u32 g = 0; g < 3; ++g)
            EXPECT_STREQ(Num(g), c.numbers[g]) << g;
        EXPECT_STREQ(Num(3), "4   ") << "an unselected residue keeps its number";
    }
}

// Renumbering never gives two residues one chain, number and insertion code: it is refused
// with a message naming the clash, and nothing changes.
TEST_F(ChainNamingTest, RenumberingThatWouldRepeatAResidueIsRefused) {
    struct Case {
        const char *name;
        u32 mask;
        u16 start;
        u8 relative;
        const char *message; // empty: renumbered
    } cases[] = {
        {"past the largest number", 0b00000111, 9998, 0,
         "Renumbering refused: chain 'A' would hold two residues numbered 9999 (ALA and ALA)."},
        {"onto an unselected residue", 0b00000011, 4, 0,
         "Renumbering refused: chain 'A' would hold two residues numbered 4 (ALA and ALA)."},
        {"relative onto an unselected residue", 0b00000001, 3, 1,
         "Renumbering refused: chain 'A' would hold two residues numbered 4 (ALA and ALA)."},
        {"onto the run's own old numbers", 0b00001111, 0, 0, ""},
        {"past every residue", 0b00000011, 20, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.mask);
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        std::vector<std::string> before;
        for (u32 g = 0; g < 8; ++g)
            before.push_back(Num(g));
        const bool done = RenumberGroups(0, c.start, c.relative);
        EXPECT_EQ(done, c.message[0] == 0);
        if (c.message[0]) {
            ASSERT_EQ(headless::Messages().size(), 1u);
            EXPECT_EQ(headless::Messages()[0], c.message);
            for (u32 g = 0; g < 8; ++g)
                EXPECT_EQ(before[g], Num(g)) << g;
        } else {
            EXPECT_TRUE(headless::Messages().empty());
        }
    }
}

// Another chain, or another insertion code, is another residue.
TEST_F(ChainNamingTest, TheSameNumberInAnotherChainOrWithAnInsertionCodeIsNoClash) {
    Make(0b00000001);
    PDB[0].groups[4]->chain = 'B';          // B 5
    PDB[0].atoms[5][0].insertionCode = 'A'; // A 6A
    EXPECT_TRUE(RenumberGroups(0, 5, 0));
    EXPECT_STREQ(Num(0), "5   ");
    Make(0b00000001);
    PDB[0].atoms[0][0].insertionCode = 'A';
    EXPECT_TRUE(RenumberGroups(0, 5, 0)) << "A 5A next to A 5";
    Make(0b00000001);
    PDB[0].atoms[0][0].insertionCode = 'A';
    PDB[0].atoms[5][0].insertionCode = 'A';
    EXPECT_FALSE(RenumberGroups(0, 6, 0));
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
