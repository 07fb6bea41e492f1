// Undo and redo of every undo code the program records: each case does an undoable step
// through the code that records it, then undo must give back the state before, redo the
// state after, and a second undo must change nothing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../case_name.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/panel_undo.h"
#include "app/undo_replays.h"
#include "core/undo.h"
#include "installed_folders.h"
#include "measure/centring.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/group_colors.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/rotolib.h"
#include "model/structure_edit.h"
#include "model/structure_undo.h"
#include "model/terminal_groups.h"
#include "model/transform.h"
#include "model/view.h"
#include "modelling/placement.h"
#include "platform/headless/headless.h"
#include "render/view_motion.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

// Everything an undoable step may change.
struct State {
    std::vector<f64> numbers; // view matrix, view scale, coordinates, frame points
    std::vector<u32> words;   // group flags and colours, layer flags
};

bool Inserted(const GroupRecord &G) {
    return std::strncmp(G.name, "HHT", 3) == 0 || std::strncmp(G.name, "OXT", 3) == 0;
}
bool InsertedOrRemoved(const GroupRecord &G) {
    return Inserted(G) || std::strncmp(G.name, "DEL", 3) == 0;
}
// The marks a residue gets when a terminal group is added beside it.
constexpr u32 kRoadMarks = kGroupOwnsHHT | kGroupOwnsOXT;

// With keptOnly, the groups a road inserted or removes (and the marks it gives the residues
// beside them, and the layers' flags) are left out.
State Capture(bool keptOnly = false) {
    State s;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
            s.numbers.push_back(gViewMatrix[r][k]);
    s.numbers.push_back(gViewScale);
    const u32 masked = kGroupParkB | kGroupScratch | (keptOnly ? kRoadMarks : 0u);
    for (i16 l = 0; l <= nbLayer; ++l) {
        const LayerRecord &L = PDB[l];
        if (!keptOnly) s.words.push_back(L.flags & ~static_cast<u32>(kLayerMoved));
        for (const auto &p : L.frame.p)
            for (int k = 0; k < 3; ++k)
                s.numbers.push_back(p[k]);
        for (u32 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (keptOnly && InsertedOrRemoved(*G)) continue;
            s.words.push_back(G->flags & ~masked);
            s.words.push_back(G->sideColor);
            s.words.push_back(G->backboneColor);
            for (u32 a = 0; a < G->atomCount; ++a)
                for (int k = 0; k < 3; ++k)
                    s.numbers.push_back(G->coords()[a][k]);
        }
    }
    return s;
}

::testing::AssertionResult Same(const State &a, const State &b) {
    if (a.words != b.words) {
        for (size_t i = 0; i < a.words.size() && i < b.words.size(); ++i)
            if (a.words[i] != b.words[i])
                return ::testing::AssertionFailure() << "flags or colours differ: word " << i
                                                     << ": " << a.words[i] << " vs " << b.words[i];
        return ::testing::AssertionFailure() << "flags or colours differ";
    }
    if (a.numbers.size() != b.numbers.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < a.numbers.size(); ++i)
        if (std::fabs(a.numbers[i] - b.numbers[i]) > 1e-9)
            return ::testing::AssertionFailure()
                   << "number " << i << ": " << a.numbers[i] << " vs " << b.numbers[i];
    return ::testing::AssertionSuccess();
}

void Drag(void (*fn)(i32, i32, i32, u32, u32, u32), i32 dx, i32 dy) {
    fn(1, 0, 0, 0, 0, 0);
    fn(0, dx, dy, 0, 0, 0);
    fn(2, 0, 0, 0, 0, 0);
}

struct UndoCase {
    const char *what;
    u16 code;
    std::function<void()> prepare; // the state before (not recorded)
    std::function<void()> step;    // the undoable step
};

void PrintTo(const UndoCase &c, std::ostream *os) {
    *os << c.what;
}

// Two layers of 6 and 3 residues, groups 1 and 2 of the first selected, the view moved.
class UndoLayersTest : public SideWindowsTest {
  protected:
    void SetUp() override {
        SideWindowsTest::SetUp();
        BuildMenuBar();
        MakeTestLayer(0, 6);
        MakeTestLayer(1, 3);
        currentControlLayer = 0;
        RenderWithGL = 0;
        gRecomputeHbondsInRealTime = 0;
        for (u32 g : {1u, 2u})
            Group(0, g).flags |= kGroupSelected;
        gViewMatrix[3][0] = 1.5;
        gViewScale = 2;
    }
};

class UndoTest : public UndoLayersTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoTest, UndoGivesTheStateBeforeRedoTheStateAfter) {
    const UndoCase &c = GetParam();
    if (c.prepare) c.prepare();
    const State before = Capture();
    c.step();
    ASSERT_EQ(UndoCode, c.code) << c.what;
    ASSERT_EQ(RedoCode, 0);
    const State after = Capture();
    ASSERT_FALSE(Same(before, after)) << c.what << ": the step changed nothing";
    // Through the Edit menu, as the user does.
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
    EXPECT_TRUE(Same(Capture(), before)) << c.what << ": undo";
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(RedoCode, c.code);
    DoBiDoUndo();
    EXPECT_TRUE(Same(Capture(), before)) << c.what << ": a second undo does nothing";
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 2);
    EXPECT_TRUE(Same(Capture(), after)) << c.what << ": redo";
    EXPECT_EQ(UndoCode, c.code);
    DoBiDoUndo();
    EXPECT_TRUE(Same(Capture(), before)) << c.what << ": undo after redo";
}

void AllMovable() {
    PDB[0].flags |= kLayerMoves;
    PDB[1].flags |= kLayerMoves;
}

const UndoCase kEveryCode[] = {
    UndoCase{"view translation", 1, AllMovable, [] { Drag(TranslateObject, 12, -7); }},
    UndoCase{"view rotation", 2, AllMovable, [] { Drag(RotateObject, 25, 10); }},
    UndoCase{"zoom", 3, AllMovable,
             [] {
                 ZoomObject(1, 0, 0);
                 ZoomObject(0, 0, 30);
                 ZoomObject(2, 0, 0);
             }},
    UndoCase{"centring on a group", 4, nullptr,
             [] {
                 CenterGroup(4, 0, 1, 0, 0);
                 gViewScale = 3.5; // a later fit: the centring kept the scale before
             }},
    UndoCase{"display flag of every layer", 6, nullptr,
             [] {
                 ParkFlagForUndo(0, kGroupShown, true);
                 Group(0, 0).flags &= ~static_cast<u32>(kGroupShown);
                 Group(1, 2).flags &= ~static_cast<u32>(kGroupShown);
             }},
    UndoCase{"centring on a picked atom", 7, [] { Group(1, 2).flags |= kGroupSelected; },
             [] {
                 CenterOnAtom();
                 gPickAtom[0] = PickRecord{1, 4, 5, 6, 2, 1};
                 CenterOnAtom();
             }},
    UndoCase{"matrix applied to the selection", 8, nullptr,
             [] {
                 LoadIndentityMatrix53(gTransformMatrix);
                 M4RotateZ(gTransformMatrix, 0.4);
                 gTransformMatrix[4][1] = 3;
                 gMatrixTransformRev = 0;
                 DoMatrixTransform();
                 UndoCode = 8;
                 RedoCode = 0;
             }},
    UndoCase{"selection translation", 9,
             [] {
                 AllMovable();
                 gMoveOnlySelection = 1;
             },
             [] { Drag(TranslateObject, 9, 4); }},
    UndoCase{"selection rotation", 10,
             [] {
                 AllMovable();
                 gMoveOnlySelection = 1;
             },
             [] { Drag(RotateObject, 9, 4); }},
    UndoCase{"layer rotation", 12, [] { PDB[1].flags &= ~static_cast<u32>(kLayerMoves); },
             [] { Drag(RotateObject, 20, -15); }},
    UndoCase{"layer translation", 12, [] { PDB[0].flags &= ~static_cast<u32>(kLayerMoves); },
             [] { Drag(TranslateObject, 20, -15); }},
    UndoCase{"colour of every layer", 13, nullptr, [] {
                 gControlPanelColorKind = kTargetSideChain;
                 ParkColorsForUndo(0, true);
                 UndoCode = 13;
                 RedoCode = 0;
                 Group(0, 1).sideColor = 7;
                 Group(1, 0).sideColor = 9;
             }}};

INSTANTIATE_TEST_SUITE_P(EveryCode, UndoTest, ::testing::ValuesIn(kEveryCode),
                         [](const ::testing::TestParamInfo<UndoCase> &info) {
                             return testing_util::CaseName(info.param.what);
                         });

// ---------------------------------------------------------------- groups moved after a step
// A road that inserts or removes groups of layer 0 after the undoable step: what the record
// names follows the groups, so that undo and redo act on the same residues as before the
// road, and leave the groups it inserted as they are.
struct GroupRoad {
    const char *what;
    std::function<void()> run;
};

void PrintTo(const GroupRoad &r, std::ostream *os) {
    *os << r.what;
}

const GroupRoad kEveryRoad[] = {
    // a terminal group before every residue (each starts a chain of its own)
    {"terminal groups inserted before", [] { DoAddNH3(0); }},
    {"terminal groups inserted after", [] { DoAddOXT(0); }},
    {"a group removed before", [] { DeleteFragment(0, 0, 1, 0); }},
};

// The display flags and colours of the groups a road inserted.
std::vector<u32> InsertedWords() {
    std::vector<u32> w;
    for (i16 l = 0; l <= nbLayer; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (!Inserted(*G)) continue;
            w.push_back(G->flags & ~static_cast<u32>(kGroupParkB | kGroupScratch));
            w.push_back(G->sideColor);
            w.push_back(G->backboneColor);
        }
    return w;
}

class UndoRoadTest : public UndoLayersTest,
                     public ::testing::WithParamInterface<std::tuple<UndoCase, GroupRoad>> {
  protected:
    void SetUp() override {
        UndoLayersTest::SetUp();
        // the group the removing road takes away
        std::snprintf(Group(0, 0).name, sizeof Group(0, 0).name, "DEL");
    }
};

TEST_P(UndoRoadTest, UndoAndRedoActOnTheSameResiduesAfterGroupsMoved) {
    const UndoCase &c = std::get<0>(GetParam());
    const GroupRoad &road = std::get<1>(GetParam());
    if (c.prepare) c.prepare();
    const State before = Capture(true);
    c.step();
    ASSERT_EQ(UndoCode, c.code);
    const State after = Capture(true);
    const u16 groups = PDB[0].nbGroups;
    road.run();
    ASSERT_NE(PDB[0].nbGroups, groups) << "the road moved no group";
    ASSERT_EQ(UndoCode, c.code) << "the record was dropped";
    const std::vector<u32> inserted = InsertedWords();
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
    EXPECT_TRUE(Same(Capture(true), before)) << "undo";
    EXPECT_EQ(InsertedWords(), inserted) << "undo changed an inserted group";
    UpdateMenus();
    DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 2);
    EXPECT_TRUE(Same(Capture(true), after)) << "redo";
    EXPECT_EQ(InsertedWords(), inserted) << "redo changed an inserted group";
}

INSTANTIATE_TEST_SUITE_P(EveryCodeAndRoad, UndoRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kEveryCode),
                                            ::testing::ValuesIn(kEveryRoad)),
                         [](const ::testing::TestParamInfo<std::tuple<UndoCase, GroupRoad>> &info) {
                             return testing_util::CaseName(std::get<0>(info.param).what) + "_" +
                                    testing_util::CaseName(std::get<1>(info.param).what);
                         });

TEST_F(UndoTest, ANewStepAfterAnUndoMakesRedoUnavailable) {
    AllMovable();
    Drag(RotateObject, 10, 0);
    DoBiDoUndo();
    ASSERT_EQ(RedoCode, 2);
    Drag(TranslateObject, 3, 0);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_EQ(UndoCode, 1);
}

TEST_F(UndoTest, UndoOfAZoomWithNothingMovableChangesNothing) {
    AllMovable();
    ZoomObject(1, 0, 0);
    ZoomObject(0, 0, 30);
    ZoomObject(2, 0, 0);
    const f64 scale = gViewScale;
    PDB[0].flags &= ~static_cast<u32>(kLayerMoves);
    PDB[1].flags &= ~static_cast<u32>(kLayerMoves);
    DoBiDoUndo();
    EXPECT_EQ(gViewScale, scale);
    EXPECT_EQ(RedoCode, 3) << "the codes are exchanged all the same";
}

// A mutation waiting to be accepted or cancelled is not an undo step: Edit > Undo replays
// the step before it (here a centring) and the mutation still waits. A structure edit of
// the same layer (an accepted mutation) is not replayed under a waiting mutation, whose
// residue it would exchange: a note asks to accept or cancel first, and nothing changes.
class PendingMutationUndoTest : public SideWindowsTest {
  protected:
    void SetUp() override {
        SideWindowsTest::SetUp();
        BuildMenuBar();
        UseOwnTempFolder("pending_undo");
        LoadInstalledRotoLib();
        gNbNMR2Load = 1;
        std::FILE *log = std::tmpfile();
        ASSERT_EQ(LoadPdbLayers((std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz").c_str(), log, 0),
                  1);
        if (log) std::fclose(log);
        currentControlLayer = 0;
    }
    void TearDown() override {
        FreeRotoLib();
        SideWindowsTest::TearDown();
    }
    static void Mutate(u16 g, u8 letter) {
        gMutation.layer = 0;
        gMutation.group = g;
        gMutation.kindBefore = PDB[0].groups[g]->kind;
        gMutation.requestedRotamer = kBestRotamer;
        MutateSidechain(letter, kBestRotamer);
        ASSERT_EQ(gMutateInProgress, 1);
    }
    static void EditUndo() {
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 1);
    }
};

TEST_F(PendingMutationUndoTest, UndoReplaysTheStepBeforeAndTheMutationStillWaits) {
    const u8 kind = PDB[0].groups[10]->kind;
    const f64 x = gViewMatrix[3][0], y = gViewMatrix[3][1];
    CenterGroup(10, 0, 1, 0, 0);
    ASSERT_EQ(UndoCode, 4);
    ASSERT_NE(gViewMatrix[3][0], x);
    Mutate(10, 'W');
    const u16 atoms = PDB[0].groups[10]->atomCount;
    EditUndo();
    EXPECT_EQ(gMutateInProgress, 1);
    EXPECT_EQ(PDB[0].groups[10]->kind, 'W');
    EXPECT_EQ(PDB[0].groups[10]->atomCount, atoms);
    EXPECT_EQ(gViewMatrix[3][0], x) << "the centring was not undone";
    EXPECT_EQ(gViewMatrix[3][1], y);
    EXPECT_EQ(RedoCode, 4);
    CancelMutation();
    EXPECT_EQ(PDB[0].groups[10]->kind, kind);
}

TEST_F(PendingMutationUndoTest, AStructureUndoWaitsUntilTheMutationIsSettled) {
    Mutate(10, 'W');
    AcceptMutationWithUndo();
    ASSERT_EQ(UndoCode, kUndoStructureEdit);
    Mutate(20, 'A');
    const u8 kind20 = PDB[0].groups[20]->kind;
    const size_t said = headless::Messages().size();
    EditUndo();
    EXPECT_EQ(UndoCode, kUndoStructureEdit) << "the undo was replayed";
    EXPECT_EQ(PDB[0].groups[10]->kind, 'W');
    EXPECT_EQ(PDB[0].groups[20]->kind, kind20);
    EXPECT_EQ(gMutateInProgress, 1);
    ASSERT_EQ(headless::Messages().size(), said + 1);
    EXPECT_NE(headless::Messages().back().find("Accept or cancel the mutation"), std::string::npos);
    // Once the waiting mutation is cancelled, the accepted one is undone.
    CancelMutation();
    EditUndo();
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(PDB[0].groups[10]->kind, 'K'); // Lys 11 of 1ubi, as read
}

} // namespace
} // namespace ormex
