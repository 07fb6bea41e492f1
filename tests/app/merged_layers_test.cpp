// Edit > Create Merged Layer from Selection on the headless back end: by layer, the selected
// groups of two layers become one new layer in layer order with their coordinates as read;
// by column, the selected stretches come in the order of their alignment columns and the
// selected groups without a column last; one layer with a selection is refused. And the
// models dialog of a file of several models: the number typed is read, a word is refused,
// Cancel reads the first model only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "dialogs/entry_dialogs.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using headless::DialogStep;

class MergedLayersTest : public FolderMenuTest {
  protected:
    MergedLayersTest() : FolderMenuTest("merged_layers") {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
    }
    static void Open(const char *fixture) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + fixture;
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u) << fixture;
    }
    // Two copies of ubiquitin, nothing selected and no group in an alignment column.
    static void TwoUbiquitins() {
        Open("1ubi.pdb.gz");
        Open("1ubi.pdb.gz");
        ASSERT_EQ(nbLayer, 1);
        for (i16 l = 0; l <= 1; ++l)
            for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                PDB[l].groups[g]->flags &= ~kGroupSelected;
                PDB[l].groups[g]->alignColumn = 65535;
            }
    }
    static void Select(i16 layer, u32 first, u32 last, int column = -1) {
        for (u32 g = first; g <= last; ++g) {
            PDB[layer].groups[g]->flags |= kGroupSelected;
            if (column >= 0)
                PDB[layer].groups[g]->alignColumn = static_cast<u16>(column + g - first);
        }
    }
    static void Choose(i16 item) {
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | static_cast<u32>(item));
    }
    // The new layer's groups, as (source layer, source group) found by equal coordinates of
    // the first atom and equal residue names.
    static std::vector<std::pair<i16, u32>> Sources(i16 merged) {
        std::vector<std::pair<i16, u32>> out;
        const LayerRecord &M = PDB[merged];
        for (u32 m = 0; m < M.nbGroups; ++m) {
            const GroupRecord *G = M.groups[m];
            std::pair<i16, u32> found{-1, 0};
            for (i16 l = 0; l < merged && found.first < 0; ++l)
                for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                    const GroupRecord *S = PDB[l].groups[g];
                    if (std::string(S->name) != G->name || S->atomCount != G->atomCount) continue;
                    bool same = true;
                    for (u16 a = 0; a < S->atomCount && same; ++a)
                        for (int k = 0; k < 3; ++k)
                            same = same && std::abs(S->coords()[a][k] - G->coords()[a][k]) < 5e-4;
                    if (same && (S->flags & kGroupSelected)) {
                        found = {l, g};
                        break;
                    }
                }
            out.push_back(found);
        }
        return out;
    }
};

TEST_F(MergedLayersTest, ByLayerWritesTheSelectedGroupsOfEachLayerInOrder) {
    TwoUbiquitins();
    // Layer 1 moved, so that its groups cannot be mistaken for layer 0's.
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        for (u16 a = 0; a < PDB[1].groups[g]->atomCount; ++a)
            PDB[1].groups[g]->coords()[a][0] += 50.0;
    Select(0, 0, 4);
    Select(1, 10, 14);
    // The original-orientation setting is the user's: the merge reads and changes nothing of
    // it, and the merged layer has no cell of its own.
    gSaveInOriginalOrientation = 1;
    Choose(8);
    ASSERT_EQ(nbLayer, 2);
    EXPECT_EQ(gSaveInOriginalOrientation, 1);
    EXPECT_EQ(PDB[2].cryst1[0], 0);
    const auto src = Sources(2);
    ASSERT_EQ(src.size(), 10u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(src[i], std::make_pair(i16{0}, i)) << i;
        EXPECT_EQ(src[5 + i], std::make_pair(i16{1}, 10 + i)) << i;
    }
}

TEST_F(MergedLayersTest, ByColumnFollowsTheAlignmentAndPutsUnalignedGroupsLast) {
    TwoUbiquitins();
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        for (u16 a = 0; a < PDB[1].groups[g]->atomCount; ++a)
            PDB[1].groups[g]->coords()[a][1] += 50.0;
    Select(0, 0, 4, 5);    // columns 5 to 9
    Select(1, 10, 14, 0);  // columns 0 to 4
    Select(0, 20, 20);     // no column
    Select(1, 30, 32, 10); // columns 10 to 12
    Choose(9);
    ASSERT_EQ(nbLayer, 2);
    const auto src = Sources(2);
    std::vector<std::pair<i16, u32>> want;
    for (u32 g = 10; g <= 14; ++g)
        want.push_back({1, g});
    for (u32 g = 0; g <= 4; ++g)
        want.push_back({0, g});
    for (u32 g = 30; g <= 32; ++g)
        want.push_back({1, g});
    want.push_back({0, 20});
    EXPECT_EQ(src, want);
}

// Every atom of every model, as read, is in the merged layer.
TEST_F(MergedLayersTest, TheModelsOfAnNmrEntryMergeWithAllTheirAtoms) {
    Open("1s40_models1-3.pdb.gz");
    ASSERT_EQ(nbLayer, 2);
    u32 atoms = 0;
    for (i16 l = 0; l <= 2; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            PDB[l].groups[g]->flags |= kGroupSelected;
            atoms += PDB[l].groups[g]->atomCount;
        }
    Choose(8);
    ASSERT_EQ(nbLayer, 3);
    u32 merged = 0;
    for (u32 g = 0; g < PDB[3].nbGroups; ++g)
        merged += PDB[3].groups[g]->atomCount;
    EXPECT_EQ(merged, atoms);
}

TEST_F(MergedLayersTest, OneLayerWithASelectionIsRefused) {
    TwoUbiquitins();
    Select(0, 0, 4);
    Choose(8);
    EXPECT_EQ(nbLayer, 1);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              "You need to select at least one group in two layers to create a merged layer.");
}

TEST_F(MergedLayersTest, TheModelsDialogSaysHowManyModelsAreRead) {
    InstallEntryDialogServices();
    struct Case {
        std::vector<DialogStep> steps;
        i16 layers;
    };
    const std::vector<Case> cases = {
        {{DialogStep::SetText(4, "2"), DialogStep::Hit(1)}, 2},
        {{DialogStep::SetText(4, "many"), DialogStep::Hit(1), DialogStep::SetText(4, "3"),
          DialogStep::Hit(1)},
         3},
        // A blank field keeps the number of the last run.
        {{DialogStep::SetText(4, "  "), DialogStep::Hit(1)}, 3},
        // Not finite, not whole or out of range: refused, the dialog stays for a new entry.
        {{DialogStep::SetText(4, "inf"), DialogStep::Hit(1), DialogStep::SetText(4, "nan"),
          DialogStep::Hit(1), DialogStep::SetText(4, "1e400"), DialogStep::Hit(1),
          DialogStep::SetText(4, "2.5"), DialogStep::Hit(1), DialogStep::SetText(4, "-1"),
          DialogStep::Hit(1), DialogStep::SetText(4, "2"), DialogStep::Hit(1)},
         2},
        {{DialogStep::Hit(2)}, 1},
    };
    for (const Case &c : cases) {
        headless::AnswerDialog(kModelsToLoadDialog, c.steps);
        Open("1s40_models1-3.pdb.gz");
        EXPECT_EQ(nbLayer + 1, c.layers);
        DisposeAll();
    }
    int refused = 0;
    for (const std::string &m : headless::Messages())
        refused += m.find("whole number from 0 to 32767") != std::string::npos;
    EXPECT_EQ(refused, 6) << "\"many\", \"inf\", \"nan\", \"1e400\", \"2.5\" and \"-1\"";
}

} // namespace
} // namespace ormex
