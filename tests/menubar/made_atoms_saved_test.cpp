// Every road that makes atoms, taken as a user takes it on a real entry (ubiquitin, 1ubi; the
// DNA duplex of 133d for a base change; 3nzl, which has no terminal oxygen of its own;
// cytochrome c modelled on its template, and crambin's two conformers modelled on
// themselves, for the model builder), then saved as a PDB file and read back by the fixed
// columns any reader uses (occupancy 55-60, B-factor 61-66): every atom the road made or
// moved has occupancy 1.00 and the B-factor the road gives (99.99, unknown, for a placed
// atom; 50.00 for an atom a model takes from one template), every atom it left where it was
// keeps the occupancy and B-factor read from the entry, and each chain's residues come in
// the order of their numbers (a terminal oxygen under its residue's). The road taken back
// (Edit > Undo, or the mutation tool's cancel of a pending mutation) gives back the atom
// lines saved before it, column for column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../case_name.h"
#include "../installed_folders.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "app/text_windows.h"
#include "core/folders.h"
#include "core/undo.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/selection.h"
#include "model/structure_undo.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "render/graphic_window.h"
#include "script/interp.h"
#include "script/output.h"
#include "settings/settings.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

using headless::DialogStep;

constexpr i16 kMenuFixSidechains = 54;
constexpr i16 kBuildAddOXT = 7;
constexpr i16 kBuildAddResidue = 9;
constexpr i16 kBuildAddHydrogens = 12;
constexpr i16 kBuildAddWater = 13;
constexpr i16 kBuildSelectedLayersModel = 21;
constexpr u16 kMutateTool = 7;
constexpr u16 kAddResidueTool = 14;
constexpr u16 kAddWaterTool = 13;
constexpr i16 kArgItem = 2; // the pop-up "Mutate To" lists the twenty residues in template order
constexpr i16 kTrpItem = 18;

// One atom line of a saved file as a reader of the format sees it.
struct SavedAtom {
    std::string where;     // chain, residue number, insertion code (columns 22-27), atom name
    std::string residue;   // columns 18-20
    std::string xyz;       // columns 31-54
    std::string occupancy; // columns 55-60, blanks taken off
    std::string bfactor;   // columns 61-66, blanks taken off
    std::string line;
};

std::string Trimmed(const std::string &s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::vector<SavedAtom> ReadAtomLines(const std::string &path) {
    std::vector<SavedAtom> atoms;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        line.resize(std::max<std::size_t>(line.size(), 66), ' ');
        atoms.push_back({line.substr(21, 6) + ":" + line.substr(12, 4), line.substr(17, 3),
                         line.substr(30, 24), Trimmed(line.substr(54, 6)),
                         Trimmed(line.substr(60, 6)), line});
    }
    return atoms;
}

// A reader takes a chain's residues in the order of their numbers: the first atom line whose
// residue number is below the one before it in its chain (every atom of a residue, its
// terminal oxygen included, is written under the residue's number), or "" when none is.
std::string NumberGoingBack(const std::vector<SavedAtom> &atoms) {
    std::map<char, int> last;
    for (const SavedAtom &a : atoms) {
        const char chain = a.line[21];
        const int number = std::atoi(a.line.substr(22, 4).c_str());
        const auto it = last.find(chain);
        if (it != last.end() && number < it->second) return a.line;
        last[chain] = number;
    }
    return "";
}

std::string AtomLinesText(const std::vector<SavedAtom> &atoms) {
    std::string text;
    for (const SavedAtom &a : atoms)
        text += a.line + "\n";
    return text;
}

u16 Residue(i16 layer, char chain, int number) {
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord &G = *PDB[layer].groups[g];
        if (G.chain == chain && std::atoi(G.resNum) == number &&
            !(G.flags & (kGroupHHT | kGroupOXT)))
            return static_cast<u16>(g);
    }
    return kNone16;
}

void SelectResidues(i16 layer, int first, int last) {
    SelectNone(layer, layer);
    for (int n = first; n <= last; ++n)
        PDB[layer].groups[Residue(layer, 'A', n)]->flags |= kGroupSelected;
}

// A menu choice as the event loop hands it on.
void ChooseItem(i16 menu, i16 item) {
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u16>(item));
}

// A pick of atom `atom` of group g of layer 0 handed to the waiting tool, as the pick
// dispatcher hands a click on it.
void PickAtom(u16 tool, u16 g, u16 atom) {
    ASSERT_NE(g, kNone16);
    ASSERT_EQ(gWait4AtomSelectionFunc, tool);
    const f64 *p = PDB[0].groups[g]->coords()[atom];
    gPickAtom[0] = PickRecord{0, p[0], p[1], p[2], g, atom};
    gWait4AtomSelection = 0;
    RunPickTool(tool, false);
}

// A script run as the program runs a script file named on its command line.
void RunScript(const std::string &dir, const std::string &body) {
    const std::string path = dir + "/road.txt";
    std::ofstream(path) << "please do\n" << body << "\nthank you\n";
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    DoRunScript(f, 1);
    std::fclose(f);
    ASSERT_EQ(LastScriptResult(), 0) << body;
}

// The mutation tool by the mouse on residue `number` of ubiquitin: the tool's button, the
// pick, the pop-up's choice.
void MutateByMouse(int number, i16 item) {
    DoMutate(1, -1);
    headless::AnswerPopUp(item);
    PickAtom(kMutateTool, Residue(0, 'A', number), 1);
    ASSERT_EQ(gMutateInProgress, 1);
}

// How the user takes a road back: Edit > Undo; the mutation tool's button answered "cancel"
// (a mutation left pending is no undo step: the tool's cancel puts the residue back); or not
// at all.
enum class TakeBack { kUndo, kCancelMutation, kNone };

// The entry `target` of tests/fixtures opened as layer 1, aligned on layer 0 by sequence, and
// modelled on it by the modelling menu's item, with layer 0 marked as the template and layer 1
// selected in the layers window.
void BuildModelOn(const char *target) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/" + target;
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(DoOpen(100, 0, 1), 0u);
    ASSERT_EQ(nbLayer, 1);
    ResetAlignPos(0);
    ResetAlignPos(1);
    u16 blocks = 0;
    AlignSeq(0, 1, -1, &blocks);
    gAlignRefSeq = 0;
    PDB[0].flags |= kLayerTemplate;
    PDB[1].flags |= kLayerMarked;
    ChooseItem(kMenuKeldaModel, kBuildSelectedLayersModel);
}

struct Road {
    const char *what;
    const char *entry; // the entry of tests/fixtures opened as layer 0
    std::function<void(const std::string &dir)> step;
    std::set<std::string> madeB; // the B-factors the road gives the atoms it makes or moves
    u32 fewestMade;              // at least this many atoms made or moved
    TakeBack takeBack = TakeBack::kUndo;
    bool model = false; // a model built on layer 0 as layer 1, whose atoms without a position
                        // (9999.999) are written as such
    std::function<void()> prepare = nullptr; // the state before the road (saved as read)
    // an atom the road only nudges, which stays the atom read (chain, number, insertion code,
    // ":" and name, as SavedAtom::where)
    const char *nudged = nullptr;
};

void PrintTo(const Road &r, std::ostream *os) {
    *os << r.what;
}

const char *const kUnknownB = "99.99";

// A script's mutation of Lys 6 (position 5) into `letter`, left pending as the script leaves
// its last one.
Road ScriptMutation(const char *what, const char *letter, u32 made) {
    return {what,
            "pdb/1ubi.pdb.gz",
            [letter](const std::string &dir) {
                RunScript(dir,
                          std::string("$s = select in 0 pos 5;\nmutate $s to \"") + letter + "\";");
            },
            {kUnknownB},
            made,
            TakeBack::kCancelMutation};
}

const Road kRoads[] = {
    // Lys has CB CG CD CE NZ; each new side chain is placed whole (its old atoms move too)
    ScriptMutation("script mutate to Arg", "R", 7),
    ScriptMutation("script mutate to Trp", "W", 10),
    ScriptMutation("script mutate to Tyr", "Y", 8),
    ScriptMutation("script mutate to Phe", "F", 7),
    ScriptMutation("script mutate to His", "H", 6),
    // each residue's mutation and the packing after them are steps of their own: Edit > Undo
    // takes back the last one only
    {"script mutate of two residues, made final",
     "pdb/1ubi.pdb.gz",
     [](const std::string &dir) {
         RunScript(dir, "$s = select in 0 pos 5 to 6;\nmutate $s to \"RW\";");
     },
     {kUnknownB},
     7 + 10,
     TakeBack::kNone},
    {"mutation tool, pending",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) { MutateByMouse(6, kArgItem); },
     {kUnknownB},
     7,
     TakeBack::kCancelMutation},
    {"mutation tool, accepted",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         MutateByMouse(44, kTrpItem);
         headless::AnswerAlert(1, 197); // keep the mutation
         DoMutate(1, -1);
         ASSERT_EQ(gMutateInProgress, 0);
         ASSERT_EQ(UndoCode, kUndoStructureEdit);
     },
     {kUnknownB},
     10},
    {"mutation tool on a DNA base and its partner",
     "pdb/133d.pdb.gz",
     [](const std::string &) {
         DoMutate(1, -1);
         headless::AnswerPopUp(2); // "T"
         headless::AnswerAlert(1); // the paired base too
         PickAtom(kMutateTool, Residue(0, 'A', 1), 0);
         ASSERT_EQ(PDB[0].groups[Residue(0, 'A', 1)]->kind, 't');
     },
     {kUnknownB},
     2 * 9},
    {"Fix Sidechains: Quick And Dirty",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         SelectResidues(0, 40, 50);
         ChooseItem(kMenuFixSidechains, 1);
     },
     {kUnknownB},
     10},
    {"Fix Sidechains: Exhaustive Search",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         SelectResidues(0, 42, 44);
         ChooseItem(kMenuFixSidechains, 2);
     },
     {kUnknownB},
     100},
    {"Fix Sidechains: Simulated Annealing",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         gAnneal = AnnealSettings{{{5, 1000, 1000}, {5, 1000, 300}, {5, 300, 300}}, 0, 1};
         SelectResidues(0, 42, 44);
         headless::AnswerDialog(159, {DialogStep::Hit(1)});
         ChooseItem(kMenuFixSidechains, 3);
     },
     {kUnknownB},
     100},
    // the OXT moves onto the new residue; the old end's O only takes the new peptide's angles
    {"Add Residue at a C end",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         ChooseItem(kMenuBuild, kBuildAddResidue);
         headless::AnswerPopUp(kTrpItem);
         PickAtom(kAddResidueTool, Residue(0, 'A', 76), 2);
     },
     {kUnknownB},
     14 + 1,
     TakeBack::kUndo,
     false,
     nullptr,
     "A  76 : O  "},
    {"Add Residue at an N end",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         ChooseItem(kMenuBuild, kBuildAddResidue);
         headless::AnswerPopUp(kArgItem);
         PickAtom(kAddResidueTool, Residue(0, 'A', 1), 0);
     },
     {kUnknownB},
     11},
    // the N-terminal group the hydrogens bring moves onto the new residue (its 2H and 3H)
    {"Add Residue at an N end owning an N-terminal group",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         ChooseItem(kMenuBuild, kBuildAddResidue);
         headless::AnswerPopUp(kArgItem);
         PickAtom(kAddResidueTool, Residue(0, 'A', 1), 0);
         ASSERT_TRUE(PDB[0].groups[0]->flags & kGroupHHT);
     },
     {kUnknownB},
     11 + 2,
     TakeBack::kUndo,
     false,
     [] { ChooseItem(kMenuBuild, kBuildAddHydrogens); }},
    {"Add H2O",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         ChooseItem(kMenuBuild, kBuildAddWater);
         PickAtom(kAddWaterTool, Residue(0, 'A', 6), 8);
     },
     {kUnknownB},
     1},
    // an entry without a terminal oxygen of its own
    {"Add C-terminal Oxygen (OXT)",
     "pdb/3nzl.pdb.gz",
     [](const std::string &) { ChooseItem(kMenuBuild, kBuildAddOXT); },
     {kUnknownB},
     1},
    {"Add Hydrogens",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) { ChooseItem(kMenuBuild, kBuildAddHydrogens); },
     {kUnknownB},
     100},
    {"loop of a loop list applied",
     "pdb/1ubi.pdb.gz",
     [](const std::string &) {
         ASSERT_GT(BuildLoop(0, Residue(0, 'A', 7), 5, nullptr, 0, 0, 0), 2u);
         const int slot = OpenTextWindowAt(LastLoopListPath());
         ASSERT_GE(slot, 0);
         const u32 first = textFile[slot].firstLine;
         DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (2 - first + 4) + 5), 0);
         ASSERT_EQ(UndoCode, kUndoStructureEdit);
     },
     {kUnknownB},
     10},
    // the target's own atoms are all replaced: one template gives every atom B 50.00; its
    // hetero groups and unaligned residues are left without a position
    {"Build Preliminary Model for Selected Layers",
     "modelbuild/d1m60a_.pdb.gz",
     [](const std::string &) { BuildModelOn("modelbuild/d1cih__.pdb.gz"); },
     {"50.00"},
     500,
     TakeBack::kNone,
     true},
    // a target read with partial occupancies (two conformers of crambin): its model's atoms
    // take none of them
    {"Build Preliminary Model for Selected Layers of an entry with conformers",
     "pdb/1ejg.pdb.gz",
     [](const std::string &) { BuildModelOn("pdb/1ejg.pdb.gz"); },
     {"50.00"},
     300,
     TakeBack::kNone,
     true},
};

class MadeAtomsSavedTest : public WholeProgramTest, public ::testing::WithParamInterface<Road> {
  protected:
    MadeAtomsSavedTest() : WholeProgramTest("made_atoms") {}
    void SetUp() override {
        WholeProgramTest::SetUp();
        InstallTextWindowServices();
        UseInstalledDataFolders();
        LoadInstalledRotoLib();
        RenderWithGL = 0;
        gRecomputeHbondsInRealTime = 0;
        out_ = std::tmpfile();
        SetScriptOut(out_);
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        SetScriptOut(nullptr);
        if (out_) std::fclose(out_);
        FreeRotoLib();
        WholeProgramTest::TearDown();
    }
    // The layer saved by the PDB writer as File > Save writes it, read back.
    std::vector<SavedAtom> Saved(i16 layer, const std::string &name) {
        const std::string path = dir_ + "/" + name;
        EXPECT_EQ(pdb_Output(layer, path.c_str(), 1, 0, 0, 0), 0u) << name;
        return ReadAtomLines(path);
    }
    std::FILE *out_ = nullptr;
};

TEST_P(MadeAtomsSavedTest, MadeAtomsHaveFullOccupancyAndTheirBfactorAndUndoGivesBackTheFile) {
    const Road &road = GetParam();
    const std::string entry = std::string(ORMEX_FIXTURES) + "/" + road.entry;
    std::snprintf(gPathAndFilename, kPathMax, "%s", entry.c_str());
    ASSERT_EQ(DoOpen(100, 0, 1), 0u) << road.entry;
    currentControlLayer = 0;
    UpdateMenus();
    if (road.prepare) road.prepare();
    // the layer the road changes: the model builder's target is the layer it opens
    const bool model = road.model;
    const i16 changed = model ? 1 : 0;
    const std::vector<SavedAtom> before = model ? std::vector<SavedAtom>{} : Saved(0, "before.pdb");
    std::map<std::string, const SavedAtom *> read;
    for (const SavedAtom &a : before)
        read[a.where] = &a;

    road.step(dir_);
    ASSERT_TRUE(headless::Failures().empty()) << headless::Failures().front();
    const std::vector<SavedAtom> after = Saved(changed, "after.pdb");

    u32 made = 0, kept = 0;
    for (const SavedAtom &a : after) {
        if (model && a.xyz.find("9999.999") != std::string::npos) continue;
        const auto it = read.find(a.where);
        if (it != read.end() &&
            (it->second->xyz == a.xyz || (road.nudged && a.where == road.nudged))) {
            ++kept;
            EXPECT_EQ(a.occupancy, it->second->occupancy) << "kept atom\n" << a.line;
            EXPECT_EQ(a.bfactor, it->second->bfactor) << "kept atom\n" << a.line;
            continue;
        }
        ++made;
        EXPECT_EQ(a.occupancy, "1.00") << "made atom\n" << a.line;
        EXPECT_EQ(road.madeB.count(a.bfactor), 1u) << "made atom\n" << a.line;
    }
    EXPECT_GE(made, road.fewestMade);
    EXPECT_EQ(NumberGoingBack(after), "");
    if (!model) {
        EXPECT_GT(2 * kept, before.size()) << "most atoms stay where they were";
    }

    switch (road.takeBack) {
    case TakeBack::kNone:
        return;
    case TakeBack::kUndo:
        ChooseItem(kMenuEdit, 1);
        break;
    case TakeBack::kCancelMutation:
        ASSERT_EQ(gMutateInProgress, 1);
        headless::AnswerAlert(2, 197); // cancel the mutation
        DoMutate(1, -1);
        ASSERT_EQ(gMutateInProgress, 0);
        break;
    }
    EXPECT_EQ(AtomLinesText(Saved(0, "taken_back.pdb")), AtomLinesText(before))
        << "the road taken back";
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, MadeAtomsSavedTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             return testing_util::CaseName(info.param.what);
                         });

} // namespace
} // namespace ormex
