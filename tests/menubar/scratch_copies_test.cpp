// The work the program does on a hidden scratch copy of a layer (the force-field scoring of a
// loop list's line, the sorting and the ranking of a loop list, the electrostatic potential)
// adds that copy as a last layer and takes it away again. That copy is none of the user's
// layers: its teardown leaves a waiting pick tool waiting (the distance tool at its second
// atom, its first pick, its prompt and the answer of the distance before), the atom the
// pointer rests on, and every redraw that was pending, in the whole program on ubiquitin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "../case_name.h"
#include "../installed_folders.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "maps/maps.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/view.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_build.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

constexpr u16 kDistanceTool = 0;

// Ten pixels an angstrom, the model's origin 500 pixels in from the window's corner.
void TenPixelsPerAngstrom(i16 out[2], const f64 q[3]) {
    out[0] = static_cast<i16>(std::lround(q[0] * 10 + 500));
    out[1] = static_cast<i16>(std::lround(q[1] * 10 + 500));
}

u16 Residue(int number) {
    for (u32 g = 0; g < PDB[0].nbGroups; ++g)
        if (std::atoi(PDB[0].groups[g]->resNum) == number &&
            IsAminoAcidKind(PDB[0].groups[g]->kind))
            return static_cast<u16>(g);
    ADD_FAILURE() << number;
    return 0;
}

// The window point where the CA of a residue of layer 0 is drawn.
Point WhereIsCA(int number) {
    i16 at[2];
    TenPixelsPerAngstrom(at, PDB[0].groups[Residue(number)]->coords()[1]);
    return Point{at[0], at[1]};
}

// What the user has of a pick tool: the tool and its step, its first pick, the strip.
struct ToolState {
    u16 tool = 0, step = 0, curTool = 0;
    PickRecord first;
    std::string prompt, answer;
};

ToolState ToolNow() {
    ToolState s;
    s.tool = gWait4AtomSelectionFunc;
    s.step = gWait4AtomSelection;
    s.curTool = static_cast<u16>(CurTool);
    s.first = gPickAtom[0];
    s.prompt = gCommunicationString;
    s.answer = gAnswerString;
    return s;
}

// The scratch copies taken away, as the layer notices tell them.
int gScratchCopiesGone = 0;
void CountScratchCopy(i16 layer) {
    if (IsScratchLayer(layer)) ++gScratchCopiesGone;
}

struct ScratchRoad {
    const char *what;
    std::function<void(int listSlot)> run;
    bool writesTheAnswer; // the work itself says something in the answer line
};

void PrintTo(const ScratchRoad &r, std::ostream *os) {
    *os << r.what;
}

class ScratchCopiesTest : public WholeProgramOnUbiquitinTest,
                          public ::testing::WithParamInterface<ScratchRoad> {
  protected:
    ScratchCopiesTest() : WholeProgramOnUbiquitinTest("scratch_copies") {}
    void SetUp() override {
        WholeProgramOnUbiquitinTest::SetUp();
        if (HasFatalFailure()) return;
        InstallTextWindowServices();
        UseInstalledDataFolders();
        LoadInstalledRotoLib();
        if (HasFatalFailure()) return;
        InstallLoopScoringFunctions();
        currentControlLayer = 0;
        SetPickProjection(&TenPixelsPerAngstrom);
    }
    void TearDown() override {
        SetPickProjection(nullptr);
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        InstallLoopScoring(LoopScoringFunctions{});
        FreeRotoLib();
        WholeProgramOnUbiquitinTest::TearDown();
    }
};

TEST_P(ScratchCopiesTest, AWaitingPickToolAndThePendingRedrawsOutliveTheCopy) {
    const ScratchRoad &road = GetParam();
    // A loop list of residues 7 to 12 of ubiquitin, open in its window.
    ASSERT_GT(BuildLoop(0, Residue(7), 5, nullptr, 0, 0, 0), 2u);
    const int slot = OpenTextWindowAt(LastLoopListPath());
    ASSERT_GE(slot, 0);

    // The distance tool, as its palette button starts it: one distance measured, then the
    // first atom of the next picked; the tool waits for the second.
    RunPickTool(kDistanceTool, false);
    ASSERT_EQ(gWait4AtomSelectionFunc, kDistanceTool);
    for (const int number : {30, 40, 50}) {
        const Point p = WhereIsCA(number);
        DoSelectAtom(0, static_cast<u16>(p.h), static_cast<u16>(p.v), 0);
    }
    const ToolState before = ToolNow();
    ASSERT_EQ(before.step, 1);
    ASSERT_EQ(before.answer.rfind("Distance is : ", 0), 0u) << before.answer;
    // The pointer rests on the atom just picked: it describes nothing, the answer stays.
    char said[64];
    const Point last = WhereIsCA(50);
    ASSERT_FALSE(DescribeAtomAt(last.h, last.v, said)) << said;
    gMustRedrawWindow |= kRedrawMenus;
    const u32 pending = gMustRedrawWindow;
    const i16 layers = nbLayer;
    SubscribeLayerNotices({&CountScratchCopy, nullptr, nullptr});
    gScratchCopiesGone = 0;

    road.run(slot);

    ASSERT_TRUE(headless::Failures().empty()) << headless::Failures().front();
    ASSERT_GT(gScratchCopiesGone, 0) << "the work made no scratch copy";
    ASSERT_EQ(nbLayer, layers) << "the copy is gone";
    const ToolState after = ToolNow();
    EXPECT_EQ(after.tool, kDistanceTool) << "the distance tool still waits";
    EXPECT_EQ(after.step, 1) << "for the second atom";
    EXPECT_EQ(after.curTool, before.curTool);
    EXPECT_EQ(after.first.layer, before.first.layer);
    EXPECT_EQ(after.first.group, before.first.group);
    EXPECT_EQ(after.first.atom, before.first.atom);
    EXPECT_EQ(after.prompt, before.prompt);
    if (!road.writesTheAnswer) {
        EXPECT_EQ(after.answer, before.answer);
    }
    EXPECT_EQ(gMustRedrawWindow & pending, pending) << "a pending redraw was dropped";
    EXPECT_FALSE(DescribeAtomAt(last.h, last.v, said))
        << "the atom under the pointer was forgotten: it was described again (" << said << ")";

    // The tool takes its second atom as before: the distance from the first pick.
    const Point second = WhereIsCA(60);
    DoSelectAtom(0, static_cast<u16>(second.h), static_cast<u16>(second.v), 0);
    EXPECT_EQ(std::string(gAnswerString).rfind("Distance is : ", 0), 0u) << gAnswerString;
    EXPECT_EQ(gWait4AtomSelectionFunc, kDistanceTool);
    EXPECT_EQ(gWait4AtomSelection, 0);
}

const ScratchRoad kRoads[] = {
    {"a line of the loop list clicked and scored",
     [](int slot) {
         const u32 first = textFile[slot].firstLine;
         DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (2 - first + 4) + 5), 0);
     },
     false},
    {"the loop list sorted by a score",
     [](int slot) {
         DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 5, 10, 0);
         ASSERT_NE(gTextFileSortedBy, 0u);
     },
     false},
    {"the loop list ranked by the force field",
     [](int) { RankLoopList(LastLoopListPath(), LoopRanking::kForceField); }, false},
    // Tools > Compute Electrostatic Potential, its dialog accepted (the Coulomb potential):
    // the computation empties the answer line itself.
    {"Tools > Compute Electrostatic Potential",
     [](int) {
         headless::AnswerDialog(164, {headless::DialogStep::Hit(1)});
         UpdateMenus();
         DoMenuCommand((static_cast<u32>(kMenuTools) << 16) | 5u);
         ASSERT_GT(nbEmap, 0) << "no potential was computed";
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Roads, ScratchCopiesTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<ScratchRoad> &info) {
                             return testing_util::CaseName(info.param.what);
                         });

} // namespace
} // namespace ormex
