// Side-chain completion as the loop and model builders use it: the score of the rotamer it
// keeps is the placement score of that side chain (2 x bad contacts - H-bonds), checked with
// the plain clash and H-bond searches; with keepClose the rotamer nearest the atoms given
// wins; glycine and a residue without a backbone stay as they are.
#include <gtest/gtest.h>

#include "model/clash.h"
#include "model/hbond.h"
#include "modelling/sidechain_completion.h"
#include "sidechain_fixture.h"

namespace ormex::sidechain_test {
namespace {

using SidechainCompletionTest = SidechainTest;

// The side-chain slots (from CB on) of a group.
std::vector<f64> Side(const GroupRecord &G) {
    return std::vector<f64>(&G.coords()[4][0], &G.coords()[0][0] + 3u * G.atomCount);
}

TEST_F(SidechainCompletionTest, TheScoreReturnedIsThePlacedSideChainsContactScore) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    u32 checked = 0;
    for (u16 g = 0; g < PDB[0].nbGroups && checked < 25; ++g) {
        const GroupRecord *G = PDB[0].groups[g];
        if (!IsAminoAcidKind(G->kind) || G->kind == 'G' || G->kind == 'A' || G->atomCount <= 5)
            continue;
        const i16 score = CompleteSidechain(0, g, 0);
        // the same contacts counted by the plain searches, without any spatial index
        i16 clash = 0;
        u16 hb = 0;
        DetectClashForOneGroup(0, g, 0, PDB[0].nbGroups, nullptr, nullptr, &clash);
        DetectHbndsForOneGroup(0, g, 0, PDB[0].nbGroups, nullptr, nullptr, &hb);
        EXPECT_EQ(score, 2 * clash - hb) << "group " << g;
        ++checked;
    }
    EXPECT_EQ(checked, 25u);
}

TEST_F(SidechainCompletionTest, KeepCloseTakesTheRotamerNearestTheAtomsGiven) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    u32 checked = 0;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        GroupRecord *G = PDB[0].groups[g];
        if (!IsAminoAcidKind(G->kind) || G->atomCount <= 5 || G->kind == 'P') continue;
        const f64 chi1 = Chi(*G, 1);
        if (std::isnan(chi1)) continue;
        // only CB and the gamma atom are given: the rotamer keeps their chi1
        for (u32 s = 6; s < G->atomCount; ++s)
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] = kUndefinedCoord;
        G->flags |= kGroupSideIncomplete;
        CompleteSidechain(0, g, 1);
        EXPECT_FALSE(G->flags & kGroupSideIncomplete) << g;
        for (u32 s = 4; s < G->atomCount; ++s)
            EXPECT_FALSE(IsUndefinedCoord(G->coords()[s])) << g << " slot " << s;
        EXPECT_LT(AngleDiff(Chi(*G, 1), chi1), 40.0) << "group " << g;
        ++checked;
    }
    EXPECT_GT(checked, 60u);
}

TEST_F(SidechainCompletionTest, AResidueWithoutRotamersIsLeftAsItIs) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        if (PDB[0].groups[g]->kind != 'G') continue;
        const std::vector<f64> before = Side(*PDB[0].groups[g]);
        EXPECT_EQ(CompleteSidechain(0, g, 0), 0) << g;
        EXPECT_EQ(Side(*PDB[0].groups[g]), before) << g;
    }
    // a residue without a backbone gets nothing
    GroupRecord *G = PDB[0].groups[10];
    for (int c = 0; c < 3; ++c)
        G->coords()[1][c] = kUndefinedCoord;
    const std::vector<f64> before = Side(*G);
    EXPECT_EQ(CompleteSidechain(0, 10, 0), 0);
    EXPECT_EQ(Side(*G), before);
}

} // namespace
} // namespace ormex::sidechain_test
