// The idle pass: deferred redraws served once, in their fixed order, held back while busy;
// rock and roll; the polling of pending remote jobs. Driven through DoEvent with scripted
// events, as the loop does.
#include <string>
#include <vector>

#include "app/events.h"
#include "app/idle.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "frame_fixture.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {
namespace {

std::vector<u32> gServed;

// One recorder per consumer slot, each reporting the bit it serves.
template <int I> void Recorder() {
    gServed.push_back(gRedrawConsumers[I].bit);
}
u32 gAddDuringPass = 0;
template <int I> void AddingRecorder() {
    gServed.push_back(gRedrawConsumers[I].bit);
    gMustRedrawWindow |= gAddDuringPass;
    gAddDuringPass = 0;
}

class IdleTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        gServed.clear();
        InstallRecorders<0>();
    }
    template <int I> void InstallRecorders() {
        if constexpr (I < kRedrawConsumerCount) {
            gRedrawConsumers[I].draw = Recorder<I>;
            InstallRecorders<I + 1>();
        }
    }
    static void NullEvent() {
        EventRecord e;
        e.what = kNullEvent;
        DispatchEvent(e);
    }
};

TEST_F(IdleTest, EveryBitIsServedOnceInTheFixedOrder) {
    gMustRedrawWindow = 0x3FFF;
    NullEvent();
    const std::vector<u32> expected = {0x2000, 0x400, 0x100, 0x200, 0x800, 0x1,  0x80,
                                       0x2,    0x4,   0x8,   0x10,  0x20,  0x40, 0x1000};
    EXPECT_EQ(gServed, expected);
    EXPECT_EQ(gMustRedrawWindow, 0u);
    NullEvent(); // nothing left to serve
    EXPECT_EQ(gServed.size(), expected.size());
}

TEST_F(IdleTest, ScriptedEventsLeadToOneRedrawEachAtTheNextPass) {
    // A menu command (an unknown one: it changes nothing) and two key presses: each event
    // runs the idle pass first, so bits set between events are served by the next event.
    std::vector<std::vector<u32>> passes;
    const u32 requests[] = {kRedrawGraphic | kRedrawAlignment, kRedrawLayersInfo | kRedrawGraphic,
                            0};
    EventRecord events[3];
    events[0].what = kMenuCommand;
    events[0].message = (999u << 16) | 1;
    events[1].what = kKeyDown;
    events[1].message = 'x';
    events[2].what = kNullEvent;
    for (int i = 0; i < 3; ++i) {
        gServed.clear();
        DispatchEvent(events[i]);
        passes.push_back(gServed);
        gMustRedrawWindow |= requests[i];
    }
    EXPECT_TRUE(passes[0].empty());
    EXPECT_EQ(passes[1], (std::vector<u32>{kRedrawGraphic, kRedrawAlignment}));
    EXPECT_EQ(passes[2], (std::vector<u32>{kRedrawGraphic, kRedrawLayersInfo}));
}

TEST_F(IdleTest, BusyHoldsRedrawsBackUntilTheFirstPassAfterIt) {
    gBusy = 1;
    gMustRedrawWindow = kRedrawGraphic | kRedrawControlList;
    NullEvent();
    NullEvent();
    EXPECT_TRUE(gServed.empty());
    EXPECT_EQ(gMustRedrawWindow, kRedrawGraphic | kRedrawControlList);
    gBusy = 0;
    NullEvent();
    EXPECT_EQ(gServed, (std::vector<u32>{kRedrawGraphic, kRedrawControlList}));
    gServed.clear();
    NullEvent();
    EXPECT_TRUE(gServed.empty());
}

TEST_F(IdleTest, ABitAddedDuringThePassIsServedWhenItsTurnIsStillToComeElseDropped) {
    // The message-strip consumer (slot 4) asks for a text window and for the menus.
    gRedrawConsumers[4].draw = AddingRecorder<4>;
    gAddDuringPass = kRedrawTextWindow | kRedrawMenus;
    gMustRedrawWindow = kRedrawCommunication;
    NullEvent();
    EXPECT_EQ(gServed, (std::vector<u32>{kRedrawCommunication, kRedrawTextWindow}));
    EXPECT_EQ(gMustRedrawWindow, 0u); // the menus' request is dropped
}

TEST_F(IdleTest, RockAndRollWithReverseSwingsBackAndForth) {
    InitGlobals();
    gRockAndRoll = 1;
    gAllowReverseRock = 1;
    gRockStep = 2;
    gRockTotalRot = 20;
    gRockCurRot = 0;
    gRockCurDir = 1;
    gRockAndRollFrameDelay = 50; // 3 ticks
    // Needs a loaded layer: pretend one.
    nbLayer = 0;
    UndoCode = 4;
    std::vector<f64> angles;
    u32 now = 1;
    for (int frame = 0; frame < 40; ++frame) {
        StepRockAndRoll(now);
        angles.push_back(gRockCurRot);
        now = gNextRockAndRollTime + 1;
    }
    nbLayer = -1;
    EXPECT_EQ(UndoCode, 0); // the animation cannot be undone
    f64 lo = 0, hi = 0;
    for (f64 a : angles) {
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
    }
    EXPECT_DOUBLE_EQ(hi, 22); // turns once past the half-amplitude, then back
    EXPECT_DOUBLE_EQ(lo, -22);
    EXPECT_EQ(gNextRockAndRollTime, now - 1);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
}

TEST_F(IdleTest, RockAndRollWithoutReverseTurnsFullCircles) {
    InitGlobals();
    gRockAndRoll = 1;
    gAllowReverseRock = 0;
    gRockStep = 100;
    gRockCurRot = 0;
    gRockCurDir = -1; // the direction is always +1 without reverse
    gRockAndRollFrameDelay = 0;
    nbLayer = 0;
    for (u32 t = 1; t <= 4; ++t)
        StepRockAndRoll(t * 10);
    nbLayer = -1;
    EXPECT_DOUBLE_EQ(gRockCurRot, 40); // 400 wrapped once
    EXPECT_DOUBLE_EQ(gRockCurDir, 1);
}

// How long the headless loop may wait for an event: until the first tick at which a step of
// the pass acts (the type-ahead 31 ticks after the last key, the next rock-and-roll frame,
// the next poll of pending jobs), 10 while redraws wait, without end when nothing waits for
// a time.
TEST_F(IdleTest, TheLoopWaitsUntilThePassHasWorkThatComesWithTime) {
    InitGlobals();
    ASSERT_NE(KM_Prefs, nullptr);
    struct Case {
        const char *what;
        void (*set)();
        u32 now, wait;
    };
    const Case cases[] = {
        {"nothing", [] {}, 5000, kIdleNoDeadline},
        {"a redraw", [] { gMustRedrawWindow = kRedrawGraphic; }, 5000, 10},
        {"the control panel's layer", [] { gRedrawControlWhichGroup = 3; }, 5000, 10},
        {"type-ahead",
         [] {
             KeyBufferIndex = 1;
             LaskKeyTime = 1000;
         },
         1010, 21},
        {"type-ahead due",
         [] {
             KeyBufferIndex = 1;
             LaskKeyTime = 1000;
         },
         1040, 1},
        {"rock and roll",
         [] {
             gRockAndRoll = 1;
             gNextRockAndRollTime = 500;
         },
         490, 11},
        {"a pending job",
         [] {
             KM_Prefs->pollJobs = 1;
             gNextPollKeldaModel = 2170;
         },
         10, 2161},
        {"polling off",
         [] {
             KM_Prefs->pollJobs = 0;
             gNextPollKeldaModel = 2170;
         },
         10, kIdleNoDeadline},
    };
    WindowSpec w;
    w.title = "control";
    w.bounds = Rect{40, 600, 600, 800};
    ControlWind.window = NewWindow(w);
    nbLayer = 0; // rock and roll needs a loaded layer: pretend one
    currentControlLayer = 0;
    for (const Case &c : cases) {
        gMustRedrawWindow = 0;
        gRedrawControlWhichLayer = 0;
        gRedrawControlWhichGroup = kNone16;
        KeyBufferIndex = 0;
        gRockAndRoll = 0;
        KM_Prefs->pollJobs = 0;
        gNextPollKeldaModel = 0;
        c.set();
        EXPECT_EQ(IdleTicksToNextWork(c.now), c.wait) << c.what;
    }
    nbLayer = -1;
    gRockAndRoll = 0;
    KeyBufferIndex = 0;
    DisposeWindow(ControlWind.window);
    ControlWind.window = nullptr;
}

TEST_F(IdleTest, PendingJobsArePolledEvery2160TicksUntilNoneIsPending) {
    InitGlobals();
    ASSERT_NE(KM_Prefs, nullptr);
    KM_Prefs->pollJobs = 1;
    for (auto &job : KM_submitted)
        job.status = 0;
    KM_submitted[3].status = 1;
    KM_submitted[9].status = 1;
    gNextPollKeldaModel = 100;
    PollRemoteJobs(100); // not past it yet
    EXPECT_EQ(gNextPollKeldaModel, 100u);
    PollRemoteJobs(101);
    EXPECT_EQ(gNextPollKeldaModel, 101u + 2160u); // still pending: next poll in 36 s
    KM_submitted[3].status = 0;
    KM_submitted[9].status = 0;
    PollRemoteJobs(101 + 2161);
    EXPECT_EQ(gNextPollKeldaModel, 0u); // nothing pending: polling stops
}

} // namespace
} // namespace ormex

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/layers.h"

namespace ormex {
namespace {

// A layer of 200 residues numbered 1 to 200 on chain A, shown in an open control panel.
class TypeAheadTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        LayerRecord &L = PDB[0];
        const u32 n = 200;
        if (L.groupCapacity < n) {
            L.groups =
                static_cast<GroupRecord **>(std::realloc(L.groups, n * sizeof(GroupRecord *)));
            L.atoms = static_cast<AtomRecord **>(std::realloc(L.atoms, n * sizeof(AtomRecord *)));
            L.groupCapacity = n;
        }
        for (u32 g = 0; g < n; ++g) {
            L.groups[g] = NewGroupRecord(4);
            L.atoms[g] = nullptr;
            std::snprintf(L.groups[g]->resNum, sizeof L.groups[g]->resNum, "%-4u", g + 1);
            L.groups[g]->chain = 'A';
            std::snprintf(L.groups[g]->name, sizeof L.groups[g]->name, "ALA");
        }
        L.nbGroups = static_cast<u16>(n);
        nbLayer = 0;
        currentControlLayer = 0;
        WindowSpec w;
        w.title = "control";
        w.bounds = Rect{40, 600, 600, 800};
        w.visible = true;
        ControlWind.window = NewWindow(w);
        ControlWind.visibleLines = 40;
        ControlWind.vScrollBar = NewControl(ControlWind.window, Rect{0, 185, 500, 200}, "", 0, 0,
                                            200, kScrollBarControl);
        gCurSelChain = 'A';
    }
    static void Type(const char *digits, u32 at) {
        std::snprintf(KeyBuffer, sizeof KeyBuffer, "%s", digits);
        KeyBufferIndex = static_cast<u16>(std::strlen(digits));
        LaskKeyTime = at;
    }
    static std::vector<u16> Selected() {
        std::vector<u16> out;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            if (PDB[0].groups[g]->flags & 0x10) out.push_back(g);
        return out;
    }
};

TEST_F(TypeAheadTest, TwoDigitsSelectTheirResidue31TicksAfterTheLastKey) {
    PDB[0].groups[3]->flags |= 0x10;
    Type("12", 1000);
    DoIdle(0, 1030); // 30 ticks: still waiting for more digits
    EXPECT_EQ(KeyBufferIndex, 2);
    DoIdle(0, 1031);
    EXPECT_EQ(Selected(), (std::vector<u16>{11})); // residue 12 alone
    EXPECT_EQ(KeyBufferIndex, 0);
    EXPECT_EQ(GetControlValue(ControlWind.vScrollBar), 0); // 11 - 20, kept within the bar
    EXPECT_EQ(gMustRedrawWindow & 0x2E, 0x2Eu);
}

TEST_F(TypeAheadTest, WithControlHeldThePreviousSelectionStays) {
    PDB[0].groups[3]->flags |= 0x10;
    Type("150", 1000);
    DoIdle(0x1000, 1040);
    EXPECT_EQ(Selected(), (std::vector<u16>{3, 149}));
    EXPECT_EQ(GetControlValue(ControlWind.vScrollBar), 149 - 20);
}

TEST_F(TypeAheadTest, NoMatchOnlyEmptiesTheBuffer) {
    PDB[0].groups[3]->flags |= 0x10;
    Type("999", 1000);
    DoIdle(0, 1040);
    EXPECT_EQ(Selected(), (std::vector<u16>{3}));
    EXPECT_EQ(KeyBufferIndex, 0);
    gCurSelChain = 'B'; // another chain: nothing of chain B
    Type("12", 2000);
    DoIdle(0, 2040);
    EXPECT_EQ(Selected(), (std::vector<u16>{3}));
}

} // namespace
} // namespace ormex
