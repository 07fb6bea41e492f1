// The Select and Color menus: scope and add mode, the selection file commands, the colour
// target, the copy items and the Custom Scale submenu on hand-made layers; then the whole
// program run headless: open 2hhb, Color > Chain, Select > HETATM, save, reopen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../app/app_fixtures.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "model/geometry.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/view.h"
#include "platform/headless/headless.h"
#include "render/colour.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/render/select_colour_menus.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

// Checks the Select and Color commands on small layers built in memory, then in a whole headless
// session on a real structure. Layer builds groups from a string of kinds, Choose sets the
// modifier keys and calls the registered handler, and Pattern returns the selection as a string to
// compare. The commands work on shared globals such as the layer table, currentControlLayer and
// the colour target, so a test sets these before it chooses. The last test runs the program from a
// script instead, resets the state and inspects the file it saved.
class MenuTest : public FolderMenuTest {
  protected:
    MenuTest() : FolderMenuTest("selcol") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        // Without a stream the messages are still recorded: the selection file test reads them
        // from headless::Messages().
        headless::SetMessageStream(nullptr);
        RegisterSelectColorMenuCommands();
    }
    // Layer l with groups of the given kinds ('~' hetero, 'w' a water), 4 slots each.
    static void Layer(i16 l, const char *kinds) {
        // nbLayer is the highest layer index, not a count: 0 means one layer and -1 means none. It
        // is only ever raised here.
        if (nbLayer < l) nbLayer = l;
        ResetLayerInfos(l);
        ASSERT_EQ(AllocateMemoryForNewLayer(l), 0);
        for (int i = 0; kinds[i]; ++i) {
            GroupRecord *g = NewGroupRecord(4);
            const char k = kinds[i];
            // Waters and other hetero groups share one kind and differ only by kGroupSolvent. Any
            // other letter is stored as the kind itself, so 'a' and 'A' are different kinds.
            g->kind = (k == '~' || k == 'w') ? kKindHetero : static_cast<u8>(k);
            if (k == 'w') g->flags |= kGroupSolvent;
            g->atomCount = 4;
            for (u16 a = 0; a < 4; ++a) {
                // Groups lie 100 apart along x and their atoms 1 apart along y, all at z 0: atom 3
                // of group 2 is at (200, 3, 0). Tests that need depth change z afterwards.
                g->coords()[a][0] = 100.0 * i;
                g->coords()[a][1] = a;
                g->coords()[a][2] = 0;
            }
            PDB[l].groups[i] = g;
            PDB[l].atoms[i] = static_cast<AtomRecord *>(std::calloc(5, sizeof(AtomRecord)));
            PDB[l].nbGroups = static_cast<u16>(i + 1);
        }
    }
    // One character per group, group 0 first: "0100" means that only group 1 is selected.
    static std::string Pattern(i16 l) {
        std::string s;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            s += (PDB[l].groups[g]->flags & kGroupSelected) ? '1' : '0';
        return s;
    }
    static void Choose(i16 menu, u16 item, u16 mods = 0) {
        // Written on every call, so a modifier key given to one Choose does not carry over to the
        // next.
        gEvent.modifiers = mods;
        const MenuCommand *c = FindMenuCommand(menu, static_cast<i16>(item));
        ASSERT_NE(c, nullptr) << menu << " " << item;
        c->handler(item);
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
};

// Without keys the command replaces the selection of the current layer, 1000 becoming 0100. Shift
// sends it to the marked layers 0 and 2 instead and leaves layer 1, which is not marked, alone.
// Option or Control adds to the selection, giving 1100, and Shift with Option does both.
TEST_F(MenuTest, ScopeAndAddModeOfTheSelectMenu) {
    struct Case {
        u16 mods;
        const char *layer0;
        const char *layer1;
        const char *layer2;
    };
    // Layer 1 is current, layers 0 and 2 are ticked in the layers window; each layer has
    // its group 0 (an alanine) selected before; Group Kind > Asp (D) is chosen.
    const Case cases[] = {
        {0, "1000", "0100", "1000"},
        {kShiftKey, "0100", "1000", "0100"},
        {kOptionKey, "1000", "1100", "1000"},
        {kControlKey, "1000", "1100", "1000"},
        {kShiftKey | kOptionKey, "1100", "1000", "1100"},
    };
    for (const Case &c : cases) {
        for (i16 l = 0; l < 3; ++l) {
            // The layers are built afresh for each case, because every expected pattern assumes a
            // start from 1000.
            Layer(l, "ADw~");
            PDB[l].groups[0]->flags |= kGroupSelected;
        }
        PDB[0].flags |= kLayerMarked;
        PDB[2].flags |= kLayerMarked;
        currentControlLayer = 1;
        gMustRedrawWindow = 0;
        Choose(kMenuGroupKind, 2, c.mods);
        EXPECT_EQ(Pattern(0), c.layer0) << c.mods;
        EXPECT_EQ(Pattern(1), c.layer1) << c.mods;
        EXPECT_EQ(Pattern(2), c.layer2) << c.mods;
        // Masked, since the command may ask for other redraws too; the flags were cleared just
        // before, so these bits come from this command.
        EXPECT_EQ(gMustRedrawWindow & kRedrawSelectionViews, kRedrawSelectionViews);
        // The layer named for redrawing is the current one in every case, even with Shift, when
        // the selection changes in layers 0 and 2.
        EXPECT_EQ(gRedrawControlWhichLayer, 1);
        for (i16 l = 2; l >= 0; --l)
            DestroyLayer(l);
        nbLayer = -1;
    }
}

TEST_F(MenuTest, HetatmLeavesWatersAndPropertyAndSsItems) {
    Layer(0, "ADKw~S");
    currentControlLayer = 0;
    // Item 28 takes hetero groups without the solvent flag, here index 4, and item 29 those with
    // it, index 3.
    Choose(kMenuGroupKind, 28);
    EXPECT_EQ(Pattern(0), "000010");
    Choose(kMenuGroupKind, 29);
    EXPECT_EQ(Pattern(0), "000100");
    Choose(kMenuGroupProperty, 1);
    EXPECT_EQ(Pattern(0), "001000");
    // Control keeps the K at index 2 and adds the D at index 1, giving 011000; item 3 below then
    // inverts that to 100111.
    Choose(kMenuGroupProperty, 2, kControlKey);
    EXPECT_EQ(Pattern(0), "011000");
    Choose(kMenuSelect, 3);
    EXPECT_EQ(Pattern(0), "100111");
    Choose(kMenuSelect, 1);
    EXPECT_EQ(Pattern(0), "000000");
    // Coils: nothing has a secondary structure here, so everything is a coil.
    Choose(kMenuSelectSS, 3);
    EXPECT_EQ(Pattern(0), "111111");
}

TEST_F(MenuTest, SavedSelectionsInMemoryAndInFiles) {
    Layer(0, "AAAAA");
    Layer(1, "AAAA");
    currentControlLayer = 0;
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[1].groups[3]->flags |= kGroupSelected;
    Choose(kMenuSelect, 5);
    // Cleared between storing with item 5 and restoring with item 6. Each layer must end with its
    // own pattern, not only the current one.
    SelectNone(0, 1);
    Choose(kMenuSelect, 6);
    EXPECT_EQ(Pattern(0), "01000");
    EXPECT_EQ(Pattern(1), "0001");
    const std::string file = dir_ + "/sel.txt";
    // Answers are used in order: the save for item 7, then one open for each of the two uses of
    // item 8.
    Replay("answer save \"" + file + "\"\nanswer open \"" + file + "\"\nanswer open \"" + file +
           "\"\n");
    Choose(kMenuSelect, 7);
    ASSERT_TRUE(fs::exists(file));
    // Everything is selected first, so 01000 can only come from the file. That file describes five
    // groups, which is why layer 1 with its four refuses it below.
    SelectAll(0, 0);
    Choose(kMenuSelect, 8);
    EXPECT_EQ(Pattern(0), "01000");
    // Into a layer of another size: refused, with the message, selection kept.
    currentControlLayer = 1;
    Choose(kMenuSelect, 8);
    EXPECT_EQ(Pattern(1), "0001");
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("This is not a valid Selection file"),
              std::string::npos);
}

TEST_F(MenuTest, ColourTargetAndCopyItems) {
    Layer(0, "AA");
    currentControlLayer = 0;
    Choose(kMenuColorBy, 5); // "act on Label"
    EXPECT_EQ(gControlPanelColorKind, kTargetLabel);
    EXPECT_EQ(GetMenuItemText(GetMenuHandle(kMenuColor), 1), "Label");
    EXPECT_TRUE(IsMenuItemChecked(GetMenuHandle(kMenuColorBy), 5));
    EXPECT_FALSE(IsMenuItemChecked(GetMenuHandle(kMenuColorBy), 1));
    const MenuCommand *label = FindMenuCommand(kMenuColor, 26);
    const MenuCommand *backbone = FindMenuCommand(kMenuColor, 22);
    // The enabled callbacks are tested before they are called, as a command may have none.
    ASSERT_TRUE(label && backbone && label->enabled && backbone->enabled);
    // Copying the label colour is disabled while the label is itself the target; the backbone
    // remains a usable source.
    EXPECT_FALSE(label->enabled(kMenuColor, 26));
    EXPECT_TRUE(backbone->enabled(kMenuColor, 22));
    PDB[0].groups[0]->backboneColor = 1234;
    // The copy goes to the slot of the current target, so 1234 arrives in labelColor.
    Choose(kMenuColor, 22);
    EXPECT_EQ(PDB[0].groups[0]->labelColor, 1234u);
}

// The saved colours belong to the slot that was the target when SaveColors ran. The first swap
// therefore puts ribbon 10 back and keeps 11, the second brings 11 back as a redo, and backbone
// stays at 20 although it is the target by then.
TEST_F(MenuTest, ColourUndoSwapsTheSlotThatWasSaved) {
    Layer(0, "A");
    GroupRecord &g = *PDB[0].groups[0];
    g.ribbonColor = 10;
    g.backboneColor = 20;
    gControlPanelColorKind = kTargetRibbon;
    SaveColors(0);
    g.ribbonColor = 11;
    gControlPanelColorKind = kTargetBackbone; // the target changes before the undo
    SwapColors(0);
    EXPECT_EQ(g.ribbonColor, 10u);
    EXPECT_EQ(g.backboneColor, 20u);
    SwapColors(0);
    EXPECT_EQ(g.ribbonColor, 11u);
}

TEST_F(MenuTest, CustomScaleSubmenuFollowsTheFile) {
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before the submenu is built from it.
    std::ofstream(dir_ + "/usrstuff/customcolor.txt")
        << "#ORMEX custom color\n#Warm\nA 1 0 0\n-\n#Cool\nA 0 0 1\n-\n";
    DoCreateColorCustomSubMenu();
    MenuRef m = GetMenuHandle(kMenuCustomScale);
    ASSERT_NE(m, nullptr);
    // Two fixed items come first, then one per named scale: 2 + 2 here, 2 + 3 after the edit, and
    // 2 alone when the first line is wrong.
    ASSERT_EQ(CountMenuItems(m), 4);
    EXPECT_EQ(GetMenuItemText(m, 1), "Update Custom Colors List");
    EXPECT_EQ(GetMenuItemText(m, 4), "Cool");
    // items counts from 0 while the menu calls count from 1, so this is the seventh item of the
    // Color menu.
    EXPECT_EQ(GetMenuHandle(kMenuColor)->items[6].submenu, kMenuCustomScale);
    Layer(0, "AG");
    currentControlLayer = 0;
    Choose(kMenuCustomScale, 4);
    EXPECT_EQ(PDB[0].groups[0]->sideColor, Color2Index(RGBColor{0, 0, 65535}));
    // After an edit, Update shows the new names; a wrong first line leaves the two items.
    std::ofstream(dir_ + "/usrstuff/customcolor.txt")
        << "#ORMEX custom color\n#One\n#Two\n#Three\n";
    Choose(kMenuCustomScale, 1);
    EXPECT_EQ(CountMenuItems(GetMenuHandle(kMenuCustomScale)), 5);
    std::ofstream(dir_ + "/usrstuff/customcolor.txt") << "colours\n#One\n";
    Choose(kMenuCustomScale, 1);
    EXPECT_EQ(CountMenuItems(GetMenuHandle(kMenuCustomScale)), 2);
}

TEST_F(MenuTest, AccessibleResiduesAskTheCutoffFirst) {
    Layer(0, "GG");
    currentControlLayer = 0;
    PDB[0].groups[0]->flags |= kGroupSelected;
    // Cancel must leave the selection at 10. The second answer sets the cutoff to 0, which both
    // groups meet, so OK selects the two of them.
    Replay("answer dialog 142 hit 2\n");
    Choose(kMenuSelect, 16);
    EXPECT_EQ(Pattern(0), "10");
    Replay("answer dialog 142 set 4 \"0\" hit 1\n");
    Choose(kMenuSelect, 16);
    EXPECT_DOUBLE_EQ(gPercentAccessibleCutoff, 0.0);
    EXPECT_EQ(Pattern(0), "11");
}

TEST_F(MenuTest, VisibleGroupsFollowTheSlabInclusively) {
    Layer(0, "AAAA~a");
    for (u16 g = 0; g < 6; ++g)
        PDB[0].groups[g]->flags |= kGroupShown;
    PDB[0].groups[3]->flags &= ~static_cast<u32>(kGroupShown);
    const f64 z[4] = {5.0, 5.1, 0.0, 2.0};
    // Only slot 1 decides for the amino acids: group 1 is out at 5.1 although its other atoms lie
    // at z 0, inside the slab. Groups 0 and 2 sit exactly on the limits 5 and 0 and count as
    // visible.
    for (u16 g = 0; g < 4; ++g)
        PDB[0].groups[g]->coords()[1][2] = z[g];
    // For a hetero group one atom within the slab is enough.
    for (u16 a = 0; a < 4; ++a)
        PDB[0].groups[4]->coords()[a][2] = a == 2 ? 3.0 : 50.0; // one atom inside
    *gCurViewMatrix = Matrix53{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}};
    slab = 1;
    slabMin = 0.0;
    slabMax = 5.0;
    DoMenuSelectVis(0, 0);
    // The nucleotide has no slot 10: never selected; the hidden group neither.
    EXPECT_EQ(Pattern(0), "101010");
    slab = 0;
    // With the slab off depth no longer matters, so group 1 joins; the hidden group 3 and the
    // nucleotide stay out.
    DoMenuSelectVis(0, 0);
    EXPECT_EQ(Pattern(0), "111010");
}

TEST_F(MenuTest, RadiusDialogStoresItsItems) {
    Replay("answer dialog 135 hit 6 set 8 \"4.5\" hit 10 hit 1\n");
    gLastGetRealActForAllLayers = 0;
    EXPECT_EQ(GetReal(0), 0u);
    EXPECT_EQ(gLastGetRealButtonState, 2);
    EXPECT_DOUBLE_EQ(gViewSphereRadius, 4.5);
    EXPECT_EQ(gLastGetRealActForAllLayers, 1);
    // Cancel returns 1 and drops the typed 9, so the radius stored by the first run must still be
    // there.
    Replay("answer dialog 135 set 8 \"9\" hit 2\n");
    EXPECT_EQ(GetReal(0), 1u);
    EXPECT_DOUBLE_EQ(gViewSphereRadius, 4.5);
}

// ---------------------------------------------------------------- the whole program
class SelectColourReplay : public InstallationTest {
  protected:
    SelectColourReplay() : InstallationTest("selcol-run") {}
};

TEST_F(SelectColourReplay, ChainColoursAndHetatmSelectionSurviveSaveAndReopen) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    const fs::path saved = app_ / "saved.pdb";
    const fs::path replay = app_ / "session.txt";
    // The steps are open, Color > Chain, Select > HETATM and save, with waits between them; the
    // last menu choice ends the session.
    std::ofstream(replay) << "menu 129 1\nanswer open \"" << source << "\"\nwait 5\n"
                          << "menu 136 13\nwait 2\nmenu 41 28\nwait 2\n"
                          << "menu 141 1\nanswer save \"" << saved.string()
                          << "\"\nwait 5\nmenu 129 22\n";
    // This fixture does not pass through MenuTest::SetUp, so the commands have to be registered
    // here before the run.
    RegisterSelectColorMenuCommands();
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    ASSERT_TRUE(fs::exists(saved));
    // The state is reset so that the selection and colours checked below come from the saved file,
    // not from what the session left in memory.
    ResetToStartState();
    SetFolderPath(kFolderTemp, ::testing::TempDir().c_str());
    gTempParID = kFolderTemp;
    ASSERT_EQ(LoadPdbLayers(saved.string().c_str(), nullptr, 0), 1);
    const LayerRecord &L = PDB[0];
    const char order[] = "ABCD";
    int hetero = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        const bool het = G.kind == kKindHetero && !(G.flags & kGroupSolvent);
        EXPECT_EQ((G.flags & kGroupSelected) != 0, het) << G.name << " " << G.resNum;
        hetero += het;
        const char *at = std::strchr(order, G.chain);
        // strchr also finds the terminating zero, so a group with chain 0 would match at index 4;
        // testing G.chain keeps such groups out. Chain C, for example, gives index 2 and the third
        // default layer colour.
        if (at && G.chain) {
            EXPECT_EQ(G.sideColor, Color2Index(gDefaultColorLayer[at - order]))
                << G.name << G.chain;
        }
    }
    // Without this the selection checks would also pass on a file that had lost all its hetero
    // groups.
    EXPECT_GT(hetero, 0);
}

} // namespace
} // namespace ormex
