// Secondary-structure predictions read from text files into the predicted word, their
// messages, and the selection of the residues where prediction and assignment differ.
#include <gtest/gtest.h>

#include <string>

#include "align/secondary_structure.h"
#include "ss_fixture.h"

namespace ormex::sstest {
namespace {

// Predicted classes of a layer: 'H', 'E' or '-' per group.
std::string Predicted(i16 layer) {
    std::string s;
    const LayerRecord &L = PDB[layer];
    for (u32 i = 0; i < L.nbGroups; ++i) {
        const u16 w = L.groups[i]->loadedSS;
        s += (w & kGroupHelix) ? 'H' : (w & kGroupStrand) ? 'E' : '-';
    }
    return s;
}

std::string Messages() {
    std::string all;
    for (const std::string &m : headless::Messages())
        all += m + "|";
    return all;
}

struct PredictionCase {
    const char *name;
    const char *text; // file content
    u16 residues;     // amino acids of the layer
    u32 result;
    const char *predicted;
    bool countWarning;
    int ignored; // 0: no message about characters
};

class PredictionFiles : public SSTest, public ::testing::WithParamInterface<PredictionCase> {};

TEST_P(PredictionFiles, ReadIntoThePredictedWord) {
    const PredictionCase c = GetParam();
    BuildLadderLayer(0, c.residues);
    for (u32 i = 0; i < PDB[0].nbGroups; ++i)
        PDB[0].groups[i]->loadedSS = 0x1000;
    const std::string path =
        testing_util::WriteTemp(std::string("pred_") + c.name + ".txt", c.text);
    EXPECT_EQ(DoLoadSSpredIntoLayer(path.c_str(), 0), c.result);
    const std::string msgs = Messages();
    if (c.result == 0) {
        EXPECT_EQ(Predicted(0), c.predicted);
        EXPECT_TRUE(PDB[0].flags & kLayerPredictedSS);
    } else {
        EXPECT_FALSE(PDB[0].flags & kLayerPredictedSS);
    }
    EXPECT_EQ(msgs.find("SSpred count differs") != std::string::npos, c.countWarning) << msgs;
    if (c.ignored)
        EXPECT_NE(msgs.find("Ignored char =  (" + std::to_string(c.ignored) + ")"),
                  std::string::npos)
            << msgs;
    else
        EXPECT_EQ(msgs.find("Ignored char"), std::string::npos) << msgs;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredictionFiles,
    ::testing::Values(PredictionCase{"four_h", "HHHH", 4, 0, "HHHH", false, 0},
                      PredictionCase{"four_h_lf", "HHHH\n", 4, 0, "HHHH", true, 0},
                      PredictionCase{"title", ">pred of 1abc\nhAsEbC.", 7, 0, "HHEEE--", false, 0},
                      PredictionCase{"title_crlf", ">t\r\nH-H E\r\nE", 4, 0, "HHEE", false, 0},
                      PredictionCase{"no_title", "EHC", 3, 0, "EH-", false, 0},
                      PredictionCase{"short_text", "HE", 4, 0, "HE--", false, 0},
                      PredictionCase{"long_text", "HEHE", 2, 0, "HE", true, 0},
                      PredictionCase{"letter_x", "HXH", 2, 0, "HH", false, 1},
                      PredictionCase{"empty", "", 3, 1, "", false, 0},
                      PredictionCase{"title_only", ">title\n", 3, 1, "", false, 0},
                      PredictionCase{"title_never_ends", ">title without end", 3, 1, "", false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SSTest, ALongPredictionIsReadWhole) {
    // Longer than the 8,191 characters of a fixed buffer: the last residues get theirs too.
    BuildLadderLayer(0, 9000);
    std::string text(9000, 'H');
    text[8999] = 'E';
    const std::string path = testing_util::WriteTemp("pred_long.txt", ">long\n" + text);
    EXPECT_EQ(DoLoadSSpredIntoLayer(path.c_str(), 0), 0u);
    EXPECT_EQ(PDB[0].groups[8500]->loadedSS, 0x400);
    EXPECT_EQ(PDB[0].groups[8999]->loadedSS, 0x800);
    EXPECT_TRUE(headless::Messages().empty()) << Messages();
}

TEST_F(SSTest, AnUnreadableFileLoadsNothing) {
    BuildLadderLayer(0, 3);
    EXPECT_EQ(DoLoadSSpredIntoLayer("/nonexistent/folder/pred.txt", 0), 1u);
    EXPECT_EQ(DoLoadSSpredIntoLayer(nullptr, 0), 1u);
    EXPECT_FALSE(PDB[0].flags & kLayerPredictedSS);
    EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(SSTest, OnlyAminoAcidsTakeLettersAndPseudoGroupsArePassedOver) {
    BuildLadderLayer(0, 2);
    AppendGroup(0, 1, kKindHetero, "HOH");
    GroupRecord *oxt = AppendGroup(0, 1, 'X', "OXT");
    oxt->flags |= kGroupOXT;
    AppendGroup(0, 4, 'G', "GLY");
    LoadSSpredIntoLayer(0, "HEH", 3);
    EXPECT_EQ(Predicted(0), "HE--H");
    EXPECT_TRUE(headless::Messages().empty()) << Messages();
}

TEST_F(SSTest, ALayerWithoutGroupsWarnsThatTheCountDiffers) {
    NewLayer(0);
    LoadSSpredIntoLayer(0, "H", 1);
    EXPECT_NE(Messages().find("SSpred count differs"), std::string::npos);
}

TEST_F(SSTest, ThePredictionSurvivesDetectSSAndTheDifferenceIsSelected) {
    BuildChain(0, std::vector<Torsions>(12, Torsions{-57, -47, 180}));
    LoadSSpredIntoLayer(0, "CHHHHHHHHHHC", 12);
    const std::string before = Predicted(0);
    DetectSS(0);
    EXPECT_EQ(Predicted(0), before);
    // Residue 0 is coil in both; set residue 5 to strand by hand: it differs, and so does
    // every residue the computation did not make helix where the prediction says helix.
    PDB[0].groups[5]->flags |= kGroupSelected;
    DoAssignType(0, 1);
    DoSelectSSpredDifference(0);
    const LayerRecord &L = PDB[0];
    for (u32 i = 0; i < L.nbGroups; ++i) {
        const GroupRecord *g = L.groups[i];
        const bool differs = (g->loadedSS & kGroupSSMask) != (g->flags & kGroupSSMask);
        EXPECT_EQ((g->flags & kGroupSelected) != 0, differs) << i;
    }
    EXPECT_TRUE(L.groups[5]->flags & kGroupSelected);
    EXPECT_FALSE(L.groups[0]->flags & kGroupSelected);
}

TEST_F(SSTest, PseudoGroupsAndHeteroGroupsAreNeverSelectedAsDifferent) {
    BuildLadderLayer(0, 2);
    GroupRecord *het = AppendGroup(0, 1, kKindHetero, "HEM");
    GroupRecord *oxt = AppendGroup(0, 1, 'X', "OXT");
    oxt->flags |= kGroupOXT | kGroupSelected;
    het->flags |= kGroupSelected;
    het->loadedSS = 0x400;
    oxt->loadedSS = 0x400;
    PDB[0].groups[0]->loadedSS = 0x800;
    DoSelectSSpredDifference(0);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[0].groups[1]->flags & kGroupSelected);
    EXPECT_FALSE(het->flags & kGroupSelected);
    EXPECT_FALSE(oxt->flags & kGroupSelected);
}

} // namespace
} // namespace ormex::sstest
