// The structure-editing items of the Build and Edit menus on real entries: the current layer
// or every layer with Shift, undo of a one-layer edit, the enabled rules, the question
// before hydrogens are added to a raw sequence, and the two rename dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../../app/app_fixtures.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/undo.h"
#include "dialogs/entry_dialogs.h"
#include "edit_fixture.h"
#include "layer_consistency.h"
#include "measure/pick.h"
#include "model/pdb_in.h"
#include "model/selection.h"
#include "platform/headless/headless.h"
#include "ui/editing/editing_menus.h"

namespace ormex {
namespace {

using namespace testing_util;

// Drives the registered menu handlers directly and checks what they leave in the global layer
// table. A test loads fixture entries as new layers, points currentControlLayer at one, marks
// groups as selected and queues the dialog or alert answers. Choose then looks up the command and
// calls its handler, which reads that shared state. The answers have to be queued before Choose,
// because the handler consumes them while it runs. Undo is judged by comparing the LayerText taken
// before an edit with the text after choosing Edit item 1.
class EditingMenusTest : public FolderMenuTest {
  protected:
    EditingMenusTest() : FolderMenuTest("editing") {}
    // The base set-up comes first; the commands must be registered before any test runs, since
    // Choose and Enabled find them through FindMenuCommand.
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        RegisterEditingMenuCommands();
    }
    // Returns the index of the first layer the file adds. nbLayer is the index of the last layer,
    // not a count, so the next free one is nbLayer + 1, and it must be read before loading moves
    // it on. The check is an EXPECT because gtest's ASSERT macros need a function returning void.
    static i16 Load(const char *name) {
        const i16 first = static_cast<i16>(nbLayer + 1);
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name;
        EXPECT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        return first;
    }
    // Calls the handler without consulting the enabled rule, so a test that cares about the rule
    // asks Enabled separately. The modifiers go back to 0 afterwards so that a Shift does not leak
    // into the next choice.
    static void Choose(i16 menu, u16 item, u16 mods = 0) {
        gEvent.modifiers = mods;
        const MenuCommand *c = FindMenuCommand(menu, static_cast<i16>(item));
        ASSERT_NE(c, nullptr) << menu << " " << item;
        c->handler(item);
        gEvent.modifiers = 0;
    }
    // An unregistered item counts as disabled, while a registered one without a rule of its own
    // counts as enabled.
    static bool Enabled(i16 menu, u16 item) {
        const MenuCommand *c = FindMenuCommand(menu, static_cast<i16>(item));
        return c && (!c->enabled || c->enabled(menu, static_cast<i16>(item)));
    }
    // Compares the whole message, so a test must give the exact wording, punctuation included.
    static bool Shown(const std::string &text) {
        for (const std::string &m : headless::Messages())
            if (m == text) return true;
        return false;
    }
};

TEST_F(EditingMenusTest, RemoveSelectedResiduesOfTheCurrentLayerIsUndone) {
    const i16 a = Load("1hel.pdb.gz");
    const i16 b = Load("1hel.pdb.gz");
    currentControlLayer = b;
    const std::string before = LayerText(b);
    const u16 count = PDB[b].nbGroups;
    // Layer a gets a selection too; without one, its unchanged group count would not show that the
    // command kept to the current layer.
    SelectOnly(a, {4});
    SelectOnly(b, {4, 5, 90});
    Choose(kMenuBuild, 15);
    EXPECT_EQ(PDB[b].nbGroups, count - 3);
    EXPECT_EQ(PDB[a].nbGroups, count) << "without Shift only the current layer";
    EXPECT_LAYER_CONSISTENT(b);
    Choose(kMenuEdit, 1); // Undo
    EXPECT_EQ(LayerText(b), before);
    EXPECT_LAYER_CONSISTENT(b);
    // The same Edit item redoes when Shift is held, so the three groups 4, 5 and 90 are gone
    // again.
    Choose(kMenuEdit, 1, kShiftKey); // Redo
    EXPECT_EQ(PDB[b].nbGroups, count - 3);
}

TEST_F(EditingMenusTest, ShiftRemovesInEveryLayer) {
    const i16 a = Load("1hel.pdb.gz");
    const i16 b = Load("1ubi.pdb.gz");
    currentControlLayer = b;
    const u16 na = PDB[a].nbGroups, nb = PDB[b].nbGroups;
    SelectOnly(a, {1});
    SelectOnly(b, {2, 3});
    Choose(kMenuBuild, 15, kShiftKey);
    EXPECT_EQ(PDB[a].nbGroups, na - 1);
    EXPECT_EQ(PDB[b].nbGroups, nb - 2);
    EXPECT_EQ(UndoCode, 0) << "an edit of every layer is not kept for undo";
}

TEST_F(EditingMenusTest, HydrogenItemsFollowTheCurrentLayersHydrogens) {
    const i16 bare = Load("1hel.pdb.gz");
    const i16 withH = Load("3nzl.pdb.gz");
    currentControlLayer = bare;
    EXPECT_FALSE(Enabled(kMenuBuild, 18));
    EXPECT_FALSE(Enabled(kMenuBuild, 19));
    EXPECT_TRUE(Enabled(kMenuBuild, 15));
    currentControlLayer = withH;
    EXPECT_TRUE(Enabled(kMenuBuild, 18));
    EXPECT_TRUE(Enabled(kMenuBuild, 19));
    // The full count is the reference for both steps: item 19 must remove some hydrogens but not
    // all, and undo must bring back exactly this number before item 18 removes every one.
    const u16 all = PDB[withH].nbHydrogens;
    Choose(kMenuBuild, 19);
    EXPECT_LT(PDB[withH].nbHydrogens, all);
    EXPECT_GT(PDB[withH].nbHydrogens, 0);
    Choose(kMenuEdit, 1);
    EXPECT_EQ(PDB[withH].nbHydrogens, all);
    Choose(kMenuBuild, 18);
    EXPECT_EQ(PDB[withH].nbHydrogens, 0);
    EXPECT_LAYER_CONSISTENT(withH);
}

TEST_F(EditingMenusTest, AddingHydrogensToARawSequenceAsksFirst) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    // The entry is an ordinary structure, so the flag is set by hand to bring up the question.
    PDB[l].flags |= kLayerRawSequence;
    const std::string before = LayerText(l);
    headless::AnswerAlertCancel();
    Choose(kMenuBuild, 12);
    EXPECT_EQ(LayerText(l), before);
    EXPECT_EQ(PDB[l].nbHydrogens, 0);
}

TEST_F(EditingMenusTest, PickToolsStartFromTheMenu) {
    Load("1hel.pdb.gz");
    struct Case {
        u16 item;
        const char *prompt;
    } cases[] = {{5, "Pick a backbone atom (N or C)"},
                 {6, "Pick atom (or hit 'esc')"},
                 {10, "Pick one atom (or hit 'esc')"},
                 {16, "Pick one atom (or hit 'esc')"}};
    for (const Case &c : cases) {
        Choose(kMenuBuild, c.item);
        EXPECT_STREQ(gCommunicationString, c.prompt) << c.item;
        // No atom is picked between the cases, so from the second one on this also checks that a
        // tool starts at 0 after another was left unfinished.
        EXPECT_EQ(gWait4AtomSelection, 0);
    }
}

TEST_F(EditingMenusTest, HeteroSelectionCheck) {
    const i16 l = Load("2hhb.pdb.gz");
    currentControlLayer = l;
    LayerRecord &L = PDB[l];
    // Zero stands for "not found yet", so each search keeps the first match, and the assertion
    // below stops the test if either group is missing.
    u32 heme = 0, phosphate = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!heme && std::strncmp(L.groups[g]->name, "HEM", 3) == 0) heme = g;
        if (!phosphate && std::strncmp(L.groups[g]->name, "PO4", 3) == 0) phosphate = g;
    }
    ASSERT_TRUE(heme && phosphate);
    // The "different atom counts" case means something only if these two groups really differ in
    // size.
    ASSERT_NE(L.groups[heme]->atomCount, L.groups[phosphate]->atomCount);
    struct Case {
        const char *name;
        std::vector<u32> selected;
        u32 answer;
        const char *message; // empty: none
    } cases[] = {
        {"nothing selected", {}, 1, "Sorry: no HETATMs selected"},
        {"residues only", {3, 4}, 1, "Sorry: no HETATMs selected"},
        {"different atom counts",
         {heme, phosphate},
         1,
         "Sorry: All Selected HETATMs don't have the same number of atoms"},
        {"a heme and residues", {2, heme, 7}, 0, "Note: Only HETATM will be considered."},
        {"a heme alone", {heme}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the previous case, so that Shown and the empty check see this
        // case alone; the message stream is then set to null again, as in SetUp.
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        SelectNone(l, l);
        for (u32 g : c.selected)
            L.groups[g]->flags |= kGroupSelected;
        EXPECT_EQ(CheckSelection(l), c.answer);
        if (c.message[0]) {
            EXPECT_TRUE(Shown(c.message));
        } else {
            EXPECT_TRUE(headless::Messages().empty());
        }
    }
}

TEST_F(EditingMenusTest, RenameHeteroGroupsFromTheEditMenu) {
    const i16 l = Load("2hhb.pdb.gz");
    currentControlLayer = l;
    LayerRecord &L = PDB[l];
    std::vector<u32> hemes;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (std::strncmp(L.groups[g]->name, "HEM", 3) == 0) hemes.push_back(g);
    ASSERT_GE(hemes.size(), 2u);
    const std::string before = LayerText(l);
    SelectOnly(l, {hemes[0], hemes[1]});
    // OK without edits: every name stays
    headless::AnswerDialog(kRenameHetDialog, {headless::DialogStep::Hit(1)});
    Choose(kMenuEdit, 21);
    EXPECT_EQ(LayerText(l), before);
    // a new residue name and the first two atom names
    headless::AnswerDialog(
        kRenameHetDialog,
        {headless::DialogStep::SetText(4, "HEX"), headless::DialogStep::SetText(5, "FE1 |NA1 |"),
         headless::DialogStep::SetText(6, ""), headless::DialogStep::SetText(7, ""),
         headless::DialogStep::SetText(8, ""), headless::DialogStep::SetText(9, ""),
         headless::DialogStep::SetText(10, ""), headless::DialogStep::Hit(1)});
    // Taken before the rename. The list "FE1 |NA1 |" holds two four-character names, so atoms 0
    // and 1 change and atom 2 must keep this one. The explicit length 4 keeps trailing blanks in
    // the comparison.
    const std::string third(L.atoms[hemes[0]][2].name, 4);
    Choose(kMenuEdit, 21);
    for (u32 g : {hemes[0], hemes[1]}) {
        EXPECT_STREQ(L.groups[g]->name, "HEX");
        EXPECT_EQ(std::string(L.atoms[g][0].name, 4), "FE1 ");
        EXPECT_EQ(std::string(L.atoms[g][1].name, 4), "NA1 ");
        EXPECT_EQ(std::string(L.atoms[g][2].name, 4), third) << "names past the list stay";
    }
    EXPECT_TRUE(L.flags & kLayerRebuildTopology);
    Choose(kMenuEdit, 1);
    EXPECT_EQ(LayerText(l), before);
}

TEST_F(EditingMenusTest, RenameLayerRenumbersAndRefusesAClash) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    LayerRecord &L = PDB[l];
    // Three residues numbered from 501 become 501, 502 and 503, which is why group 2 is expected
    // at 503.
    SelectOnly(l, {0, 1, 2});
    headless::AnswerDialog(kRenameDialog,
                           {headless::DialogStep::SetText(4, "lysozyme"),
                            headless::DialogStep::SetText(5, "Z"),
                            headless::DialogStep::SetText(6, "501"), headless::DialogStep::Hit(1)});
    Choose(kMenuEdit, 20);
    EXPECT_STREQ(L.name, "lysozyme");
    EXPECT_EQ(ResidueId(l, 0), "Z:501 :LYS");
    EXPECT_EQ(ResidueId(l, 2), "Z:503 :PHE");
    // numbers that residues of chain A already have: refused, numbers kept
    SelectOnly(l, {3, 4});
    // Only the number field is set. Group 3 would become 10, which an ALA of chain A already
    // holds, so the whole renumbering is refused and group 4 keeps its 5 as well.
    headless::AnswerDialog(kRenameDialog,
                           {headless::DialogStep::SetText(6, "10"), headless::DialogStep::Hit(1)});
    Choose(kMenuEdit, 20);
    EXPECT_TRUE(Shown("Renumbering refused: chain 'A' would hold two residues numbered 10 "
                      "(ALA and GLY)."));
    EXPECT_EQ(ResidueId(l, 3), "A:4 :GLY");
    EXPECT_EQ(ResidueId(l, 4), "A:5 :ARG");
}

TEST_F(EditingMenusTest, RandomizeMovesTheSelectedAtomsByTheDisplacementAsked) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    LayerRecord &L = PDB[l];
    SelectOnly(l, {7});
    // Copies of the third atom's coordinates, not a pointer, because the move would change the
    // values behind a pointer.
    const f64 x = L.groups[7]->coords()[2][0], y = L.groups[7]->coords()[2][1],
              z = L.groups[7]->coords()[2][2];
    const f64 other = L.groups[8]->coords()[2][0];
    const std::string before = LayerText(l);
    // cancelled, and an empty field: nothing moves
    headless::AnswerDialog(kGetRealDialog, {headless::DialogStep::Hit(2)});
    Choose(kMenuTools, 22);
    headless::AnswerDialog(kGetRealDialog,
                           {headless::DialogStep::SetText(4, ""), headless::DialogStep::Hit(1)});
    Choose(kMenuTools, 22);
    EXPECT_TRUE(Shown("The displacement must be a number of angstroms."));
    // One comparison covers both the cancelled dialog and the empty field.
    EXPECT_EQ(LayerText(l), before);
    headless::AnswerDialog(
        kGetRealDialog, {headless::DialogStep::SetText(4, "0.75"), headless::DialogStep::Hit(1)});
    Choose(kMenuTools, 22);
    const f64 *p = L.groups[7]->coords()[2];
    // Checks the length of the move, not its direction: the distance between the old and new
    // positions must equal the 0.75 entered.
    EXPECT_NEAR(
        std::sqrt((p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) + (p[2] - z) * (p[2] - z)),
        0.75, 1e-9);
    EXPECT_EQ(L.groups[8]->coords()[2][0], other) << "an unselected group stays";
}

} // namespace
} // namespace ormex
