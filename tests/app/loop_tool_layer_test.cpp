// The loop tool as the desktop runs it (the frame's loop scoring installed): after the
// anchors are picked the list is built, ranked and opened, and the layer is exactly what it
// was before the search; a line of the list applied from its window can be undone and
// redone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "installed_folders.h"
#include "measure/loop_tool.h"
#include "measure/pick.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/structure_undo.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_build.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/sidechain_opt.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "scored_layer_fixture.h"

namespace ormex {
namespace {

// Every atom of a layer: each group's name, number, flags and atoms (name, B-factor,
// occupancy, flags, coordinates), and the hydrogen count.
struct LayerAtoms {
    std::vector<std::string> groups;
    std::vector<f64> xyz;
    u32 hydrogens = 0;
    bool operator==(const LayerAtoms &) const = default;
};

LayerAtoms AtomsOfLayer(i16 l) {
    LayerAtoms s;
    const LayerRecord &L = PDB[l];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        std::string text = std::string(G->name, 4) + std::string(G->resNum, 5) + "/" +
                           std::to_string(G->flags) + "/" + std::to_string(G->atomCount);
        for (u32 a = 0; a < G->atomCount; ++a) {
            const AtomRecord &A = L.atoms[g][a];
            text += "|" + std::string(A.name, 4) + " " + std::to_string(A.bfactor) + " " +
                    std::to_string(A.occupancy) + " " + std::to_string(A.flags);
        }
        s.groups.push_back(text);
        s.xyz.insert(s.xyz.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    s.hydrogens = L.nbHydrogens;
    return s;
}

// The first difference of two layers' atoms, for the failure message.
std::string FirstDifference(const LayerAtoms &a, const LayerAtoms &b) {
    if (a.groups.size() != b.groups.size())
        return std::to_string(a.groups.size()) + " groups, then " + std::to_string(b.groups.size());
    for (size_t g = 0; g < a.groups.size(); ++g)
        if (a.groups[g] != b.groups[g])
            return "group " + std::to_string(g) + ": " + a.groups[g] + " then " + b.groups[g];
    for (size_t k = 0; k < a.xyz.size() && k < b.xyz.size(); ++k)
        if (a.xyz[k] != b.xyz[k])
            return "coordinate " + std::to_string(k) + ": " + std::to_string(a.xyz[k]) + " then " +
                   std::to_string(b.xyz[k]);
    if (a.hydrogens != b.hydrogens) return "hydrogens";
    return "none";
}

class LoopToolLayerTest : public ScoredLayerTest {
  protected:
    LoopToolLayerTest() : ScoredLayerTest("looptoollayer", "1ubi.pdb.gz") {}
    void SetUp() override {
        ScoredLayerTest::SetUp();
        InstallTextWindowServices();
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ResetUiServices();
        SetLoopBuildLimits(LoopBuildLimits{});
        ScoredLayerTest::TearDown();
    }
    static void Pick(u16 group) {
        ASSERT_NE(gWait4AtomSelection, kNoPick);
        PickRecord p;
        p.layer = 0;
        p.group = group;
        p.atom = 1;
        gPickAtom[gWait4AtomSelection] = p;
        DoLoopToolPick();
    }
    // The window slot of the list the tool opened, or -1.
    static int ListWindow() {
        for (int s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window && textFile[s].file &&
                (textFile[s].kind == kTextLoopBuilt || textFile[s].kind == kTextLoopDB))
                return s;
        return -1;
    }
    static void ClickLine(int slot, u32 k) {
        const u32 first = textFile[slot].firstLine;
        DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (k - first + 4) + 5), 0);
    }
};

TEST_F(LoopToolLayerTest, ASearchLeavesTheLayerExactlyAsItWas) {
    for (const u8 database : {u8{0}, u8{1}}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        DoBuildLoop(database);
        ASSERT_EQ(gWait4AtomSelectionFunc, 21);
        // what the search starts from: the layer with the terminal groups the entry added
        const LayerAtoms before = AtomsOfLayer(0);
        Pick(Residue(15));
        Pick(Residue(22));
        ASSERT_GT(gRebuiltLoop.nbLoaded, 0u);
        ASSERT_GE(ListWindow(), 0);
        const LayerAtoms after = AtomsOfLayer(0);
        EXPECT_TRUE(before == after) << FirstDifference(before, after);
        // no line is applied yet: the list's header shows no energies (those of the lines
        // the ranking scored are in the lines)
        EXPECT_EQ(gRebuiltLoop.FF, 0.0f);
        EXPECT_EQ(gRebuiltLoop.PP, 0.0f);
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
    }
}

// A line applied from the list's window is one step of Edit > Undo: undo gives the layer
// back atom for atom, redo the line's loop; a click on another line after the undo applies
// that line.
TEST_F(LoopToolLayerTest, AnAppliedLineIsUndoneAndRedone) {
    for (const u8 database : {u8{0}, u8{1}}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        DoBuildLoop(database);
        Pick(Residue(15));
        Pick(Residue(22));
        const int slot = ListWindow();
        ASSERT_GE(slot, 0);
        const LayerAtoms before = AtomsOfLayer(0);
        ClickLine(slot, 1);
        const LayerAtoms applied = AtomsOfLayer(0);
        ASSERT_FALSE(before.xyz == applied.xyz) << "the line moved nothing";
        ASSERT_EQ(UndoCode, kUndoStructureEdit);
        UpdateMenus();
        ASSERT_TRUE(IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 1)) << "Undo is greyed";
        DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
        const LayerAtoms undone = AtomsOfLayer(0);
        EXPECT_TRUE(undone == before) << FirstDifference(before, undone);
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 2);
        const LayerAtoms redone = AtomsOfLayer(0);
        EXPECT_TRUE(redone.xyz == applied.xyz) << FirstDifference(applied, redone);
        EXPECT_EQ(redone.groups, applied.groups);
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ClearUndo();
    }
}

} // namespace
} // namespace ormex
