// Every undoable change that moves atoms, made in the whole program on ubiquitin as the user
// makes it (a drag in the Ramachandran plot, a matrix line of a text window, mouse moves of
// the selection and of a layer, the tools' accepted changes, a menu item, a loop list's
// line): Edit > Undo must give back every atom of every layer exactly (the same groups, atom
// names, occupancies, B-factors and coordinates, bit for bit, the hydrogen table's too), Edit
// > Redo exactly the state after the change. A replay that made the change again the other
// way leaves rounding in every moved atom, and a rebuilt carbonyl oxygen 0.2 A away.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../case_name.h"
#include "../installed_folders.h"
#include "app/crystal_records.h"
#include "app/racha_window.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/undo.h"
#include "dialogs/matrix_dialog.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/selection.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/placement.h"
#include "modelling/residue_transfer.h"
#include "modelling/tools_state.h"
#include "modelling/torsion_tool.h"
#include "render/view_motion.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

using headless::DialogStep;

// The Fix Sidechains submenu of the Tools menu.
constexpr i16 kMenuFixSidechains = 54;

// Every atom of every layer: group names and numbers, atom names with their occupancies and
// B-factors, coordinates, and the hydrogen table.
struct Atoms {
    std::vector<std::string> names;
    std::vector<f64> xyz;
};

Atoms Capture() {
    Atoms a;
    for (i16 l = 0; l <= nbLayer; ++l) {
        const LayerRecord &L = PDB[l];
        a.names.push_back("layer " + std::to_string(l) + ": " + std::to_string(L.nbGroups));
        for (u32 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord &G = *L.groups[g];
            const std::string group = std::string(G.name) + G.resNum;
            for (u32 s = 0; s < G.atomCount; ++s) {
                const AtomRecord &r = L.atoms[g][s];
                a.names.push_back(group + ":" + r.name + " occupancy " +
                                  std::to_string(r.occupancy) + " B " + std::to_string(r.bfactor));
                a.xyz.insert(a.xyz.end(), G.coords()[s], G.coords()[s] + 3);
            }
        }
        for (u32 h = 0; h < L.nbHydrogens; ++h) {
            const HydrogenRecord &H = L.hydrogens[h];
            a.names.push_back("H of group " + std::to_string(H.group) + ":" +
                              std::string(H.name, 4));
            a.xyz.insert(a.xyz.end(), {H.x, H.y, H.z});
        }
    }
    return a;
}

// Exactly the same atoms at exactly the same places; else the first atom that differs.
::testing::AssertionResult Same(const Atoms &now, const Atoms &want) {
    if (now.names != want.names) {
        for (std::size_t i = 0; i < now.names.size() && i < want.names.size(); ++i)
            if (now.names[i] != want.names[i])
                return ::testing::AssertionFailure()
                       << "atom " << i << " is " << now.names[i] << ", was " << want.names[i];
        return ::testing::AssertionFailure()
               << now.names.size() << " atoms and layers, " << want.names.size() << " wanted";
    }
    // the names of the group slots, in the order of the coordinates
    std::vector<std::string> atoms;
    for (const std::string &n : now.names)
        if (n.rfind("layer ", 0) != 0) atoms.push_back(n);
    // the atom that lies farthest from its place, and how many do not lie at theirs
    std::size_t off = 0, worst = 0;
    f64 farthest = 0;
    for (std::size_t i = 0; i < now.xyz.size(); i += 3) {
        if (now.xyz[i] == want.xyz[i] && now.xyz[i + 1] == want.xyz[i + 1] &&
            now.xyz[i + 2] == want.xyz[i + 2])
            continue;
        ++off;
        const f64 d = std::sqrt(std::pow(now.xyz[i] - want.xyz[i], 2) +
                                std::pow(now.xyz[i + 1] - want.xyz[i + 1], 2) +
                                std::pow(now.xyz[i + 2] - want.xyz[i + 2], 2));
        if (!(d <= farthest)) farthest = d, worst = i / 3;
    }
    if (off == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << off << " atoms are not where they were, the farthest "
                                         << atoms[worst] << " " << farthest << " A away";
}

// A menu choice as the event loop hands it on.
void ChooseItem(i16 menu, i16 item) {
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u16>(item));
}

u16 Residue(i16 layer, int number) {
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        if (std::atoi(PDB[layer].groups[g]->resNum) == number &&
            IsAminoAcidKind(PDB[layer].groups[g]->kind))
            return static_cast<u16>(g);
    return kNone16;
}

void SelectResidues(i16 layer, int first, int last) {
    SelectNone(layer, layer);
    for (int n = first; n <= last; ++n)
        PDB[layer].groups[Residue(layer, n)]->flags |= kGroupSelected;
}

// A residue's point dragged in the Ramachandran plot by (dx, dy) pixels.
void DragInThePlot(int number, i16 dx, i16 dy) {
    const u16 g = Residue(0, number);
    SelectNone(0, 0);
    PDB[0].groups[g]->flags |= kGroupSelected;
    ASSERT_EQ(DrawRacha(0), 0u);
    f64 phi, psi;
    GetPhiPsi(0, g, &phi, &psi);
    Point from;
    RachaPixelOf(phi, psi, &from.h, &from.v);
    const Point to{static_cast<i16>(from.h + dx), static_cast<i16>(from.v + dy)};
    if (headless::ScriptTime() > TickCount())
        headless::AdvanceTicks(headless::ScriptTime() - TickCount());
    headless::QueueDrag(rachaWind.window, from, to, 10);
    RachaClick(0, from.h, from.v, 0);
}

// A mouse drag of the graphic window: begin, one step, end.
void Drag(void (*fn)(i32, i32, i32, u32, u32, u32), i32 dx, i32 dy, u32 control = 0,
          u32 option = 0) {
    fn(1, 0, 0, control, option, 0);
    fn(0, dx, dy, control, option, 0);
    fn(2, 0, 0, control, option, 0);
}

// Another copy of ubiquitin as layer 1, which does not move with the mouse.
void SecondLayer() {
    std::snprintf(gPathAndFilename, kPathMax, "%s",
                  (std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz").c_str());
    ASSERT_EQ(DoOpen(100, 0, 1), 0u);
    ASSERT_EQ(nbLayer, 1);
    PDB[1].flags &= ~static_cast<u32>(kLayerMoves);
    currentControlLayer = 0;
}

struct UndoCase {
    const char *what;
    u16 code;
    std::function<void(const std::string &dir)> step; // the change, the test's folder given
    std::function<void()> prepare = nullptr;          // the state before (not recorded)
};

void PrintTo(const UndoCase &c, std::ostream *os) {
    *os << c.what;
}

class UndoEveryAtomTest : public WholeProgramOnUbiquitinTest,
                          public ::testing::WithParamInterface<UndoCase> {
  protected:
    UndoEveryAtomTest() : WholeProgramOnUbiquitinTest("undo_atoms") {}
    void SetUp() override {
        WholeProgramOnUbiquitinTest::SetUp();
        InstallTextWindowServices();
        SetFolderPath(kFolderStuff, (std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
        gStuffParID = kFolderStuff;
        LoadInstalledRotoLib();
        currentControlLayer = 0;
        PDB[0].flags |= kLayerMoves;
        RenderWithGL = 0;
        gRecomputeHbondsInRealTime = 0;
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        FreeRotoLib();
        WholeProgramOnUbiquitinTest::TearDown();
    }
};

TEST_P(UndoEveryAtomTest, UndoPutsEveryAtomBackAndRedoWhereTheChangeLeftIt) {
    const UndoCase &c = GetParam();
    if (c.prepare) c.prepare();
    const Atoms before = Capture();
    c.step(dir_);
    ASSERT_TRUE(headless::Failures().empty()) << headless::Failures().front();
    ASSERT_EQ(UndoCode, c.code);
    ASSERT_EQ(RedoCode, 0);
    const Atoms after = Capture();
    ASSERT_FALSE(Same(after, before)) << "the change moved nothing";
    ChooseItem(kMenuEdit, 1);
    ASSERT_EQ(RedoCode, c.code) << "Edit > Undo did not undo";
    EXPECT_TRUE(Same(Capture(), before)) << "undo";
    ChooseItem(kMenuEdit, 2);
    EXPECT_TRUE(Same(Capture(), after)) << "redo";
    ChooseItem(kMenuEdit, 1);
    EXPECT_TRUE(Same(Capture(), before)) << "undo after redo";
}

const UndoCase kEveryChange[] = {
    // residues of ubiquitin whose oxygen the undo of a drag used to leave 0.2 A away
    {"drag of ILE 3 in the Ramachandran plot", 5,
     [](const std::string &) { DragInThePlot(3, 30, -40); }},
    {"drag of LYS 6 in the Ramachandran plot", 5,
     [](const std::string &) { DragInThePlot(6, -25, 35); }},
    {"matrix line of a text window", 8,
     [](const std::string &dir) {
         const std::string list = dir + "/records.txt";
         std::ofstream(list)
             << "REMARK 350   BIOMT1   1  0.940000 -0.341000  0.000000        3.10000\n"
                "REMARK 350   BIOMT2   1  0.341000  0.940000  0.000000       -1.70000\n"
                "REMARK 350   BIOMT3   1  0.000000  0.000000  1.000000        0.30000\n";
         const int slot = OpenTextWindowAt(list);
         ASSERT_GE(slot, 0);
         SelectResidues(0, 10, 40);
         headless::AnswerDialog(kMatrixTransformDialog, {DialogStep::Hit(1)});
         ASSERT_TRUE(ReadTextLine(static_cast<u16>(slot), 1, linbuf));
         DoCrystalRecordClick(static_cast<u16>(slot), 1);
     }},
    {"selection translated with the mouse", 9,
     [](const std::string &) {
         SelectResidues(0, 20, 30);
         gMoveOnlySelection = 1;
         Drag(TranslateObject, 9, 4);
     }},
    {"selection rotated with the mouse", 10,
     [](const std::string &) {
         SelectResidues(0, 20, 30);
         gMoveOnlySelection = 1;
         Drag(RotateObject, 13, -7);
     }},
    {"selected helix spun about its axis", 10,
     [](const std::string &) {
         SelectResidues(0, 23, 34);
         gMoveOnlySelection = 1;
         Drag(RotateObject, 25, 0, 1, 1);
     }},
    {"layer rotated with the mouse", 12, [](const std::string &) { Drag(RotateObject, 20, -15); },
     &SecondLayer},
    {"layer translated with the mouse", 12,
     [](const std::string &) { Drag(TranslateObject, 20, -15); }, &SecondLayer},
    {"mutation accepted", 40,
     [](const std::string &) {
         gMutation.layer = 0;
         gMutation.group = Residue(0, 44);
         gMutation.kindBefore = PDB[0].groups[gMutation.group]->kind;
         gMutation.requestedRotamer = kBestRotamer;
         MutateSidechain('W', kBestRotamer);
         ASSERT_EQ(gMutateInProgress, 1);
         AcceptMutationWithUndo();
     }},
    {"bond rotation accepted", 40,
     [](const std::string &) {
         const u16 g = Residue(0, 31);
         BeginResidueTorsion(0, g);
         rotatePhi(0, g, 0, 20 * M_PI / 180);
         rotatePsi(0, g, 0, -15 * M_PI / 180);
         gTorsion.backboneChanged = 1;
         rotateBond(0, g, 1, 4, 60 * M_PI / 180);
         AcceptTorsionWithUndo();
     }},
    {"Fix Selected Sidechains", 40,
     [](const std::string &) {
         SelectResidues(0, 40, 50);
         ChooseItem(kMenuFixSidechains, 1); // Fix Selected Sidechains
     }},
    // a pick of the ligate tool that links nothing (a residue linked both ways) is no step:
    // Edit > Undo still undoes the change before it
    {"Fix Selected Sidechains, then a ligate pick that links nothing", 40,
     [](const std::string &) {
         SelectResidues(0, 40, 50);
         ChooseItem(kMenuFixSidechains, 1); // Fix Selected Sidechains
         ChooseItem(kMenuBuild, 6);         // Ligate Backbone
         ASSERT_EQ(gWait4AtomSelectionFunc, 22);
         const u16 g = Residue(0, 30);
         const f64 *ca = PDB[0].groups[g]->coords()[1];
         gPickAtom[0] = PickRecord{0, ca[0], ca[1], ca[2], g, 1};
         RunPickTool(22, false);
         ASSERT_EQ(gWait4AtomSelectionFunc, kNoPick);
     }},
    {"residues pasted onto another layer", 40,
     [](const std::string &) {
         SelectResidues(0, 20, 24);
         DoCopyResidues(0);
         SelectResidues(1, 50, 54);
         DoPasteResidues(1, 0);
     },
     &SecondLayer},
    {"loop of a loop list applied", 40,
     [](const std::string &) {
         ASSERT_GT(BuildLoop(0, Residue(0, 7), 5, nullptr, 0, 0, 0), 2u);
         const int slot = OpenTextWindowAt(LastLoopListPath());
         ASSERT_GE(slot, 0);
         const u32 first = textFile[slot].firstLine;
         DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (2 - first + 4) + 5), 0);
     }},
    {"current layer moved into the raw sequence", 41,
     [](const std::string &) { ChooseItem(kMenuKeldaModel, 13); }},
};

INSTANTIATE_TEST_SUITE_P(EveryChange, UndoEveryAtomTest, ::testing::ValuesIn(kEveryChange),
                         [](const ::testing::TestParamInfo<UndoCase> &info) {
                             return testing_util::CaseName(info.param.what);
                         });

} // namespace
} // namespace ormex
