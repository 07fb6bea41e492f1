// The loop tool driven pick by pick on lysozyme: it adds the terminal groups on entry, waits
// for two anchors of the current layer, refuses anchors too close together and segments
// holding anything but amino acids, and runs the search between the anchors in whichever
// order they were picked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/folders.h"
#include "core/frame_state.h"
#include "edit_fixture.h"
#include "measure/loop_tool.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/loop_test_util.h"
#include "modelling/tools_state.h"

namespace ormex {
namespace {

class LoopToolTest : public testing_util::EditTest {
  protected:
    void SetUp() override {
        EditTest::SetUp();
        stuff_ = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        SetFolderPath(kFolderStuff, stuff_.c_str());
        gStuffParID = kFolderStuff;
        layer_ = Load("1hel.pdb.gz");
        currentControlLayer = layer_;
    }
    // The group of residue `number` (after the terminal groups the tool adds).
    u16 Residue(i32 number) const {
        for (u32 g = 0; g < PDB[layer_].nbGroups; ++g) {
            const GroupRecord *G = PDB[layer_].groups[g];
            if (IsAminoAcidKind(G->kind) && !(G->flags & (kGroupOXT | kGroupHHT)) &&
                std::atoi(G->resNum) == number)
                return static_cast<u16>(g);
        }
        ADD_FAILURE() << number;
        return 0;
    }
    static void Pick(i16 layer, u16 group) {
        ASSERT_NE(gWait4AtomSelection, kNoPick);
        PickRecord p;
        p.layer = layer;
        p.group = group;
        p.atom = 1;
        gPickAtom[gWait4AtomSelection] = p;
        DoLoopToolPick();
    }
    // The tool entered with its variant, then the anchors of the two residue numbers (found
    // after the entry has added its terminal groups).
    void Run(u8 database, i32 a, i32 b) {
        DoBuildLoop(database);
        ASSERT_EQ(gWait4AtomSelectionFunc, 21);
        Pick(layer_, Residue(a));
        Pick(layer_, Residue(b));
    }
    std::string stuff_;
    i16 layer_ = 0;
};

TEST_F(LoopToolTest, EntryAddsTheTerminalGroupsAndWaitsForTheFirstAnchor) {
    const u16 before = PDB[layer_].nbGroups;
    DoBuildLoop(1);
    EXPECT_GT(PDB[layer_].nbGroups, before);
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_EQ(gWait4AtomSelectionFunc, 21);
    EXPECT_STREQ(gCommunicationString, "Pick 1st anchor (or hit 'esc')");
    Pick(layer_, Residue(100));
    EXPECT_EQ(gWait4AtomSelection, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd anchor (or hit 'esc')");
}

TEST_F(LoopToolTest, AnchorsTwoApartAreRefusedAndThreeApartAccepted) {
    Run(1, 100, 102);
    EXPECT_TRUE(Shown("It is impossible to rebuild a loop containing less than 2 amino-acids"));
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    headless::ResetHeadless();
    Run(1, 100, 103);
    EXPECT_FALSE(Shown("It is impossible"));
    EXPECT_EQ(gRebuiltLoop.length, 3);
    EXPECT_GT(gRebuiltLoop.nbLoaded, 0u);
}

TEST_F(LoopToolTest, EitherOrderOfTheAnchorsGivesTheSameLoop) {
    Run(1, 105, 100);
    EXPECT_EQ(gRebuiltLoop.firstGroup, Residue(100));
    EXPECT_EQ(gRebuiltLoop.length, 5);
    const std::string forward = testing_util::ReadFile(LastLoopListPath());
    Run(1, 100, 105);
    // The same list (the two files differ only by their number).
    EXPECT_EQ(testing_util::ReadFile(LastLoopListPath()), forward);
    EXPECT_FALSE(forward.empty());
}

TEST_F(LoopToolTest, ASegmentWithAPseudoGroupOrAnotherLayerIsRefused) {
    DoBuildLoop(0);
    // The C-terminal oxygen group the entry added lies after residue 129.
    Pick(layer_, Residue(125));
    ASSERT_TRUE(PDB[layer_].groups[Residue(129) + 1]->flags & kGroupOXT);
    Pick(layer_, static_cast<u16>(Residue(129) + 1));
    EXPECT_TRUE(Shown("You can only rebuild loops with amino acids."));
    const i16 other = Load("1ubi.pdb.gz");
    DoBuildLoop(0);
    PickRecord p;
    p.layer = other;
    p.group = 10;
    gPickAtom[0] = p;
    DoLoopToolPick();
    // A pick outside the current layer keeps the tool at its first anchor.
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_STREQ(gCommunicationString, "You can only rebuild loops in the current Control Layer.");
}

// A model's gap: residues 101-104 without coordinates and, as the model builder leaves
// them, not linked to their neighbours. Both variants build the loop across the gap (no
// terminal group is put inside it), and a line of the list gives the gap's residues a
// backbone that joins both anchors as peptides.
TEST_F(LoopToolTest, AGapWithoutCoordinatesIsRebuiltByBothVariants) {
    for (const u8 database : {u8{1}, u8{0}}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        LayerRecord &L = PDB[layer_];
        for (i32 number = 101; number <= 104; ++number) {
            GroupRecord *G = L.groups[Residue(number)];
            for (u32 s = 0; s < G->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    G->coords()[s][k] = kUndefinedCoord;
        }
        for (i32 number = 100; number <= 105; ++number)
            L.groups[Residue(number)]->flags &=
                ~static_cast<u32>(number < 105 ? kGroupBondedNext : 0u) &
                ~static_cast<u32>(number > 100 ? kGroupBondedPrev : 0u);
        Run(database, 100, 105);
        EXPECT_FALSE(Shown("You can only rebuild loops with amino acids"));
        for (i32 number = 100; number <= 105; ++number)
            EXPECT_FALSE(L.groups[Residue(number) + 1]->flags & kGroupOXT) << number;
        EXPECT_EQ(Residue(105) - Residue(100), 5) << "no group added in the gap";
        ASSERT_GT(gRebuiltLoop.nbLoaded, 0u);
        // the lines of the list applied as the list window does, until one gives the gap a
        // loop joined to both anchors as peptides (a systematic line closes only within the
        // enumeration's window, and not every one closes exactly)
        const std::string path = LastLoopListPath();
        const std::vector<std::string> lines = testing_util::FileLines(path);
        bool joined = false;
        u32 tried = 0;
        for (std::size_t k = 0; k < lines.size() && !joined && tried < 50; ++k) {
            if (lines[k].find('!') == std::string::npos) continue;
            ++tried;
            LoopListFile list;
            list.path = path;
            list.file = std::fopen(path.c_str(), "rb");
            ASSERT_TRUE(list.file);
            char line[4096];
            std::snprintf(line, sizeof line, "%s", lines[k].c_str());
            line[std::strcspn(line, "\n")] = 0;
            if (database)
                ShowLoopFromDB(line, list, testing_util::LineOffset(lines, k), 1);
            else
                ShowLoop(line, list, testing_util::LineOffset(lines, k));
            std::fclose(list.file);
            for (i32 number = 101; number <= 104; ++number)
                for (u32 s = 0; s < 3; ++s)
                    ASSERT_FALSE(IsUndefinedCoord(L.groups[Residue(number)]->coords()[s]))
                        << number << " slot " << s << ", line " << k;
            joined = LoopJoinsAnchors(layer_, Residue(100), 5);
        }
        EXPECT_TRUE(joined) << tried << " lines tried";
        EXPECT_FALSE(Shown("does not have the sequence"));
        headless::ResetHeadless();
    }
}

TEST_F(LoopToolTest, TheMenuItemsAreRefusedWhileAMutationIsPending) {
    gMutateInProgress = 1;
    EXPECT_TRUE(LoopToolRefused());
    EXPECT_TRUE(Shown("You cannot rebuild loop while a mutation or torsion is under process."));
    gMutateInProgress = 0;
    EXPECT_FALSE(LoopToolRefused());
}

} // namespace
} // namespace ormex
