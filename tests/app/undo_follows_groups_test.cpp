// A torsion drag in the Ramachandran plot, undone, then groups inserted before its residue
// (the loop tool's entry adds the terminal groups, then Esc): redo turns the residue that
// was dragged, not the one that took its group number, and puts every atom exactly where the
// drag left it; the residue removed drops the record with a note.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "core/undo.h"
#include "frame_fixture.h"
#include "installed_folders.h"
#include "measure/loop_tool.h"
#include "measure/pick.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/structure_edit.h"
#include "model/torsion.h"
#include "platform/headless/headless.h"
#include "scored_layer_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class UndoFollowsGroupsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        BuildMenuBar();
        temp_ = UseOwnTempFolder("undo_follows");
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        gNbNMR2Load = 1;
        std::FILE *log = std::tmpfile();
        ASSERT_EQ(LoadPdbLayers(path.c_str(), log, 0), 1);
        if (log) std::fclose(log);
        currentControlLayer = 0;
    }
    void TearDown() override {
        RemoveOwnTempFolder(temp_);
        FrameTest::TearDown();
    }
    std::filesystem::path temp_;
    static u16 Residue(i32 number) { return ResidueGroup(number); }
    static std::pair<f64, f64> PhiPsi(i32 number) {
        f64 phi, psi;
        GetPhiPsi(0, Residue(number), &phi, &psi);
        return {phi, psi};
    }
    // GLY 75's point dragged in the plot.
    static void DragGly75() {
        SelectNone(0, 0);
        PDB[0].groups[Residue(75)]->flags |= kGroupSelected;
        ASSERT_EQ(DrawRacha(0), 0u);
        const auto [phi, psi] = PhiPsi(75);
        Point from;
        RachaPixelOf(phi, psi, &from.h, &from.v);
        const Point to{static_cast<i16>(from.h + 30), static_cast<i16>(from.v - 40)};
        if (headless::ScriptTime() > TickCount())
            headless::AdvanceTicks(headless::ScriptTime() - TickCount());
        headless::QueueDrag(rachaWind.window, from, to, 10);
        RachaClick(0, from.h, from.v, 0);
        ASSERT_EQ(UndoCode, 5);
    }
    // Every atom slot of the layer's residues (not the terminal groups a road adds), in order.
    static std::vector<f64> Residues() {
        std::vector<f64> xyz;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord *G = PDB[0].groups[g];
            if (G->flags & (kGroupHHT | kGroupOXT)) continue;
            xyz.insert(xyz.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        }
        return xyz;
    }
    static void Edit(i16 item) {
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | static_cast<u32>(item));
    }
};

TEST_F(UndoFollowsGroupsTest, RedoTurnsTheDraggedResidueAfterGroupsWereInsertedBeforeIt) {
    const auto arg74 = PhiPsi(74), gly75 = PhiPsi(75);
    const std::vector<f64> atomsBefore = Residues();
    DragGly75();
    const auto dragged = PhiPsi(75);
    const std::vector<f64> atomsDragged = Residues();
    ASSERT_GT(std::abs(dragged.first - gly75.first), 1.0);
    Edit(1); // Edit > Undo
    EXPECT_NEAR(PhiPsi(75).first, gly75.first, 1e-6);
    EXPECT_TRUE(Residues() == atomsBefore) << "undo left an atom away from its place";
    // Build > Build Loop, then Esc: the terminal groups go in before the first residue
    const u16 before = Residue(75);
    DoBuildLoop(0);
    KillSelectionMode();
    ASSERT_GT(Residue(75), before) << "no group was inserted before the residue";
    ASSERT_EQ(RedoCode, 5);
    Edit(2); // Edit > Redo
    EXPECT_NEAR(PhiPsi(75).first, dragged.first, 1e-6);
    EXPECT_NEAR(PhiPsi(75).second, dragged.second, 1e-6);
    EXPECT_NEAR(PhiPsi(74).first, arg74.first, 1e-6) << "the torsions went to ARG 74";
    EXPECT_NEAR(PhiPsi(74).second, arg74.second, 1e-6);
    EXPECT_TRUE(Residues() == atomsDragged) << "redo left an atom away from where the drag put it";
}

TEST_F(UndoFollowsGroupsTest, TheDraggedResidueRemovedDropsTheRecordWithANote) {
    DragGly75();
    Edit(1);
    ASSERT_EQ(RedoCode, 5);
    const size_t said = headless::Messages().size();
    DeleteFragment(0, Residue(75), 1, 0);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(UndoCode, 0);
    ASSERT_GT(headless::Messages().size(), said);
    EXPECT_EQ(headless::Messages().back(), kUndoDroppedNote);
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kMenuEdit), 2)) << "Redo is offered";
}

} // namespace
} // namespace ormex
