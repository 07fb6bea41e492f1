// The headless back end's event timeline, virtual clock, live state and menu keys.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

class Events : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    WindowRef MakeWindow(const char *title, Rect bounds) {
        WindowSpec s;
        s.title = title;
        s.bounds = bounds;
        s.visible = true;
        return NewWindow(s);
    }
    // Takes events until one of `what` (skipping activates and updates).
    EventRecord Next(u32 sleep = 1000) {
        EventRecord e;
        for (int i = 0; i < 100; ++i) {
            WaitNextEvent(kEveryEvent, &e, sleep);
            if (e.what != kActivateEvt && e.what != kUpdateEvt) return e;
        }
        return e;
    }
};

TEST_F(Events, WaitJumpsToTheNextScriptedEventOrSleepsItsTime) {
    headless::QueueWait(50);
    headless::QueueKey('a');
    EventRecord e;
    // Nothing before tick 50: a wait of 10 returns a null event 10 ticks later.
    EXPECT_FALSE(WaitNextEvent(kEveryEvent, &e, 10));
    EXPECT_EQ(e.what, kNullEvent);
    EXPECT_EQ(TickCount(), 10u);
    // A long wait stops at the key.
    ASSERT_TRUE(WaitNextEvent(kEveryEvent, &e, 1000));
    EXPECT_EQ(e.what, kKeyDown);
    EXPECT_EQ(e.message & 0xFF, 'a');
    EXPECT_EQ(e.when, 50u);
    EXPECT_EQ(TickCount(), 50u);
    ASSERT_TRUE(WaitNextEvent(kEveryEvent, &e, 1000));
    EXPECT_EQ(e.what, kKeyUp);
    EXPECT_EQ(e.when, 51u);
    EXPECT_TRUE(headless::ScriptDone());
}

// A press waits from the tick it is due until a pump delivers it; a key, a wheel notch or a
// release does not count, and a press still to come does not either. Looking takes nothing.
TEST_F(Events, APressWaitsFromItsTickUntilAPumpDeliversIt) {
    WindowRef w = MakeWindow("Doc", {40, 40, 240, 340});
    EventRecord e;
    while (WaitNextEvent(kEveryEvent, &e, 0)) {
    }
    headless::QueueKey('a');
    headless::QueueWheel(w, {10, 20}, 1);
    EXPECT_FALSE(PressWaiting()) << "a key and a wheel notch are no press";
    headless::QueueWait(5);
    const u32 due = headless::ScriptTime();
    headless::QueueClick(w, {10, 20});
    EXPECT_FALSE(PressWaiting()) << "the press is due 5 ticks from now";
    headless::AdvanceTicks(due - 1 - TickCount());
    EXPECT_FALSE(PressWaiting()) << "the press is due a tick from now";
    headless::AdvanceTicks(1);
    EXPECT_TRUE(PressWaiting());
    EXPECT_TRUE(PressWaiting()) << "looking takes nothing";
    ASSERT_TRUE(WaitNextEvent(EventMask(kMouseDown), &e, 0));
    EXPECT_EQ(e.what, kMouseDown);
    EXPECT_FALSE(PressWaiting()) << "the press was delivered; its release is no press";
}

TEST_F(Events, MasksPostFlushAndAvail) {
    PostEvent(kKeyDown, 'x');
    PostEvent(kMouseDown, 0);
    EventRecord e;
    ASSERT_TRUE(EventAvail(EventMask(kMouseDown), &e));
    EXPECT_EQ(e.what, kMouseDown);
    // Taking by mask leaves the other event queued.
    ASSERT_TRUE(WaitNextEvent(EventMask(kMouseDown), &e, 0));
    EXPECT_EQ(e.what, kMouseDown);
    FlushEvents(EventMask(kKeyDown));
    EXPECT_FALSE(EventAvail(kEveryEvent, nullptr));
}

TEST_F(Events, ClickIsDeliveredInTheWindowsCoordinatesWithLiveButton) {
    WindowRef w = MakeWindow("W", {100, 200, 300, 500});
    headless::QueueClick(w, {10, 20}, kShiftKey, kPrimaryButton, 5);
    EventRecord e = Next();
    ASSERT_EQ(e.what, kMouseDown);
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.local.h, 10);
    EXPECT_EQ(e.local.v, 20);
    EXPECT_EQ(e.where.h, 210);
    EXPECT_EQ(e.where.v, 120);
    EXPECT_EQ(e.modifiers & kShiftKey, kShiftKey);
    EXPECT_EQ(e.part, kInContent);
    // The button stays down for the hold: polled a tick at a time, until the loop has
    // looked at nothing else over two polls; the clock then moves to the release at once.
    int polls = 0;
    while (StillDown())
        ++polls;
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(TickCount(), e.when + 5);
    // WaitMouseUp took the release: only the queue's end remains.
    EXPECT_FALSE(WaitMouseUp());
    EXPECT_FALSE(EventAvail(EventMask(kMouseUp), nullptr));
}

TEST_F(Events, DragMovesThePointerAlongAStraightLine) {
    WindowRef w = MakeWindow("W", {0, 0, 200, 200});
    headless::QueueDrag(w, {0, 0}, {100, 50}, 10);
    EventRecord e = Next();
    ASSERT_EQ(e.what, kMouseDown);
    std::vector<Point> seen;
    while (StillDown())
        seen.push_back(GetMouse(w));
    ASSERT_EQ(seen.size(), 10u);
    // One tick after the press the pointer is a tenth of the way.
    EXPECT_EQ(seen[0].h, 10);
    EXPECT_EQ(seen[0].v, 5);
    EXPECT_EQ(seen[4].h, 50);
    EXPECT_EQ(seen[9].h, 100);
    EXPECT_EQ(seen[9].v, 50);
    // The drag events were followed by the loop and are gone.
    EXPECT_FALSE(EventAvail(EventMask(kMouseDragged), nullptr));
}

TEST_F(Events, DragEventsReachAProgramThatWaits) {
    WindowRef w = MakeWindow("W", {0, 0, 200, 200});
    headless::QueueDrag(w, {10, 10}, {30, 10}, 4, 0, kSecondaryButton);
    std::vector<EventRecord> got;
    EventRecord e;
    while (got.size() < 6 && WaitNextEvent(kEveryEvent, &e, 100))
        if (e.what != kActivateEvt && e.what != kUpdateEvt) got.push_back(e);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].what, kMouseDown);
    EXPECT_EQ(got[0].button, kSecondaryButton);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(got[i].what, kMouseDragged);
        EXPECT_EQ(got[i].local.h, 10 + 5 * i);
    }
    EXPECT_EQ(got[5].what, kMouseUp);
}

TEST_F(Events, HeldKeysAndModifiersFollowTheTimeline) {
    headless::QueueWait(5);
    headless::QueueHoldKey('N', 10);
    headless::QueueHoldModifiers(kOptionKey, 3);
    EXPECT_FALSE(IsKeyDown('n'));
    headless::AdvanceTicks(headless::ScriptTime() - TickCount());
    EXPECT_TRUE(IsKeyDown('n')); // letters in either case
    EXPECT_TRUE(IsKeyDown('N'));
    EXPECT_EQ(GetCurrentModifiers(), kOptionKey);
    headless::AdvanceTicks(3);
    EXPECT_EQ(GetCurrentModifiers(), 0);
    EXPECT_TRUE(IsKeyDown('n'));
    headless::AdvanceTicks(7);
    EXPECT_FALSE(IsKeyDown('n'));
}

class MenuKeys : public Events {
  protected:
    void SetUp() override {
        Events::SetUp();
        MenuRef file = NewMenu(129, "File");
        for (const char *t : {"Open", "-", "Open MOL", "Quit"})
            AppendMenuItem(file, t);
        SetMenuItemCommandKey(file, 1, 'O', 0);
        SetMenuItemCommandKey(file, 3, 'O', kShiftKey);
        SetMenuItemCommandKey(file, 4, 'q', 0);
        InsertMenu(file, 0);
        MenuRef wind = NewMenu(145, "Wind");
        AppendMenuItem(wind, "Text");
        SetMenuItemCommandKey(wind, 1, '$', 0);
        InsertMenu(wind, 0);
        MenuRef display = NewMenu(132, "Display");
        AppendMenuItem(display, "Views");
        InsertMenu(display, 0);
        MenuRef sub = NewMenu(52, "ViewFrom");
        AppendMenuItem(sub, "Front");
        SetMenuItemCommandKey(sub, 1, '5', 0);
        InsertMenu(sub, -1);
        SetMenuItemHierarchicalID(display, 1, 52);
    }
};

TEST_F(MenuKeys, CommandKeysFindTheirItems) {
    struct Case {
        char key;
        u16 mods;
        u32 want;
    } cases[] = {
        {'o', kCmdKey, (129u << 16) | 1},
        {'O', kCmdKey | kShiftKey, (129u << 16) | 3}, // Shift is part of the key
        {'Q', kCmdKey, (129u << 16) | 4},
        {'5', kCmdKey, (52u << 16) | 1},              // in a submenu
        {'$', kCmdKey | kShiftKey, (145u << 16) | 1}, // a sign typed with Shift
        {'4', kCmdKey | kShiftKey, 0},                // Shift-4 without the sign is not '$'
        {'z', kCmdKey, 0},                            // no item
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuKey(c.key, c.mods), c.want) << c.key;
    DisableMenuItem(GetMenuHandle(129), 4);
    EXPECT_EQ(MenuKey('q', kCmdKey), 0u);
    EnableMenuItem(GetMenuHandle(129), 4);
    DisableMenuItem(GetMenuHandle(129), 0); // the whole menu
    EXPECT_EQ(MenuKey('q', kCmdKey), 0u);
}

TEST_F(MenuKeys, ACommandKeyArrivesAsAMenuCommandElseAsAKey) {
    headless::QueueKey('q', kCmdKey);
    headless::QueueWait(5);
    headless::QueueKey('z', kCmdKey);
    EventRecord e = Next();
    EXPECT_EQ(e.what, kMenuCommand);
    EXPECT_EQ(e.message, (129u << 16) | 4);
    EXPECT_EQ(e.modifiers & kCmdKey, kCmdKey);
    e = Next();
    EXPECT_EQ(e.what, kKeyUp);
    e = Next();
    EXPECT_EQ(e.what, kKeyDown);
    EXPECT_EQ(e.message & 0xFF, 'z');
}

TEST_F(MenuKeys, ItemsAreRenumberedWhenInsertedOrDeleted) {
    MenuRef file = GetMenuHandle(129);
    EXPECT_EQ(InsertMenuItem(file, "New", 0), 1);
    EXPECT_EQ(GetMenuItemText(file, 2), "Open");
    EXPECT_EQ(MenuKey('o', kCmdKey), (129u << 16) | 2);
    DeleteMenuItem(file, 1);
    EXPECT_EQ(MenuKey('o', kCmdKey), (129u << 16) | 1);
    EXPECT_FALSE(IsMenuItemEnabled(file, 2)); // the separator
    CheckMenuItem(file, 1, true);
    EXPECT_TRUE(IsMenuItemChecked(file, 1));
    // Build comes in front of Tools; a rebuilt menu keeps its place only if re-inserted.
    MenuRef build = NewMenu(137, "Build");
    InsertMenu(build, 145);
    std::vector<i16> ids;
    for (MenuRef m : GetMenuBar())
        ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<i16>{129, 137, 145, 132}));
    DeleteMenu(137);
    EXPECT_EQ(GetMenuHandle(137), nullptr);
}

TEST_F(Events, HighLevelEventsCarryTheirDocuments) {
    headless::QueueOpenDocuments({"/a/1crn.pdb", "/b/x y.pdb"});
    headless::QueueQuit();
    EventRecord e = Next();
    ASSERT_EQ(e.what, kHighLevelEvent);
    EXPECT_EQ(e.message, kAEOpenDocuments);
    EXPECT_EQ(GetEventDocuments(), (std::vector<std::string>{"/a/1crn.pdb", "/b/x y.pdb"}));
    e = Next();
    EXPECT_EQ(e.message, kAEQuitApplication);
}

TEST_F(Events, QuitWhenIdleEndsAScriptedRun) {
    headless::QueueKey('a');
    headless::SetQuitWhenIdle(true);
    FlushEvents(kEveryEvent); // a flushed quit request comes again
    EXPECT_EQ(Next().what, kKeyDown);
    EXPECT_EQ(Next().what, kKeyUp);
    EventRecord e = Next();
    EXPECT_EQ(e.what, kHighLevelEvent);
    EXPECT_EQ(e.message, kAEQuitApplication);
}

TEST_F(Events, TimersRunAsTheVirtualClockPasses) {
    static int fired = 0;
    fired = 0;
    u32 id = AddTimer(
        20, [](void *) { ++fired; }, nullptr);
    AddTimer(
        5, [](void *) { ++fired; }, nullptr);
    EventRecord e;
    WaitNextEvent(kEveryEvent, &e, 10);
    EXPECT_EQ(fired, 1);
    RemoveTimer(id);
    WaitNextEvent(kEveryEvent, &e, 30);
    EXPECT_EQ(fired, 1);
}

TEST_F(Events, WindowsKeepTheirOrderAndUpdates) {
    WindowRef a = MakeWindow("A", {50, 50, 150, 150});
    WindowRef b = MakeWindow("B", {60, 60, 160, 160});
    EXPECT_EQ(FrontWindow(), b);
    EXPECT_EQ(GetNextWindow(b), a);
    WindowRef found = nullptr;
    EXPECT_EQ(FindWindow({70, 70}, &found), kInContent);
    EXPECT_EQ(found, b);
    SelectWindow(a);
    EXPECT_EQ(FrontWindow(), a);
    FlushEvents(kEveryEvent);
    InvalWindowRect(a, nullptr);
    InvalWindowRect(a, nullptr); // one pending update is enough
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(kEveryEvent, &e, 0));
    EXPECT_EQ(e.what, kUpdateEvt);
    EXPECT_EQ(e.window, a);
    EXPECT_FALSE(WaitNextEvent(kEveryEvent, &e, 0));
    SizeWindow(a, 40, 30);
    EXPECT_EQ(GetWindowContentRect(a), (Rect{0, 0, 30, 40}));
    EXPECT_EQ(GetWindowCanvas(a)->Width(), 40);
    MoveWindow(a, 300, 200);
    EXPECT_EQ(GlobalToLocal(a, {305, 210}), (Point{5, 10}));
    DisposeWindow(a);
    EXPECT_EQ(FrontWindow(), b);
    DisposeWindow(a); // disposing twice is harmless
}

// A window disposed of takes its pending events with it (its update, a click, a key) but
// not a menu choice made while it was in front: that stays in its place, naming no window.
TEST_F(Events, AMenuChoiceOutlivesTheWindowThatWasInFront) {
    WindowRef splash = MakeWindow("About", {50, 50, 150, 150});
    WindowRef other = MakeWindow("Other", {200, 200, 300, 300});
    FlushEvents(kEveryEvent);
    const auto post = [](u16 what, u32 message, WindowRef w) {
        EventRecord e;
        e.what = what;
        e.message = message;
        e.window = w;
        PostEvent(e);
    };
    InvalWindowRect(splash, nullptr);
    post(kMouseDown, 0, splash);
    post(kKeyDown, ' ', splash);
    post(kMenuCommand, (129u << 16) | 24u, splash);
    post(kKeyDown, 'x', other);
    post(kMenuCommand, (129u << 16) | 1u, splash); // a command key typed into it
    DisposeWindow(splash);
    struct Kept {
        u16 what;
        u32 message;
        WindowRef window;
    };
    const std::vector<Kept> want = {{kMenuCommand, (129u << 16) | 24u, nullptr},
                                    {kKeyDown, 'x', other},
                                    {kMenuCommand, (129u << 16) | 1u, nullptr}};
    std::vector<Kept> got;
    EventRecord e;
    while (WaitNextEvent(kEveryEvent, &e, 0))
        if (e.what != kActivateEvt && e.what != kUpdateEvt)
            got.push_back({e.what, e.message, e.window});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].what, want[i].what) << i;
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_EQ(got[i].window, want[i].window) << i;
    }
}

// Scroll bars: the arrows step through the action routine while the button is held.
int gActions = 0;
void StepDown(ControlRef c, i16 part) {
    if (part == kControlDownButtonPart) SetControlValue(c, GetControlValue(c) + 1);
    ++gActions;
}

// A press held as long as a replay allows ("click front H V hold 100000000", about 19 days)
// and a loop that waits for its release looking at the button and the pointer alone: the
// clock moves on at once to the release (or to the pointer's next move), not one tick a
// poll, and the loop still sees the pointer where the script puts it meanwhile.
TEST_F(Events, AHeldPressIsWaitedOutInFewPolls) {
    WindowRef w = MakeWindow("W", {0, 0, 200, 200});
    for (const u32 hold : {5u, 1000u, 100000000u}) {
        SCOPED_TRACE(hold);
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(
            "click W 10 20 hold " + std::to_string(hold) + "\nmove W 50 60\n", &error))
            << error;
        EventRecord e;
        do
            WaitNextEvent(kEveryEvent, &e, 100);
        while (e.what != kMouseDown);
        u32 polls = 0;
        Point last = GetMouse(w);
        while (StillDown()) {
            ++polls;
            ASSERT_LT(polls, 100u);
            last = GetMouse(w);
        }
        EXPECT_LE(polls, 3u);
        EXPECT_EQ(TickCount(), e.when + hold);
        EXPECT_EQ(last.h, 10);
        EXPECT_EQ(last.v, 20);
        // the move after the release comes at its tick
        do
            WaitNextEvent(kEveryEvent, &e, 100);
        while (e.what != kMouseMoved);
        EXPECT_EQ(e.when, TickCount());
        EXPECT_EQ(GetMouse(w).h, 50);
    }
}

// A loop that reads the clock, the keys or the modifiers while the button is held is polled
// once a tick, as before: a timer set within the hold runs at its tick, and a loop that
// waits for a time sees it come.
TEST_F(Events, ALoopThatReadsTheClockIsPolledEveryTick) {
    WindowRef w = MakeWindow("W", {0, 0, 200, 200});
    headless::QueueClick(w, {10, 20}, 0, kPrimaryButton, 40);
    EventRecord e;
    do
        WaitNextEvent(kEveryEvent, &e, 100);
    while (e.what != kMouseDown);
    u32 polls = 0, keyPolls = 0;
    while (StillDown()) {
        ++polls;
        TickCount();
    }
    EXPECT_GE(polls, 39u);
    headless::QueueClick(w, {10, 20}, 0, kPrimaryButton, 40);
    do
        WaitNextEvent(kEveryEvent, &e, 100);
    while (e.what != kMouseDown);
    while (StillDown()) {
        ++keyPolls;
        GetCurrentModifiers();
    }
    EXPECT_GE(keyPolls, 39u);
}

TEST_F(Events, TrackControlRepeatsTheActionWhileHeld) {
    WindowRef w = MakeWindow("W", {0, 0, 200, 215});
    ControlRef bar = NewControl(w, {0, 200, 200, 215}, "", 0, 0, 100, kScrollBarControl);
    ControlRef found = nullptr;
    EXPECT_EQ(FindControl({205, 195}, w, &found), kControlDownButtonPart);
    EXPECT_EQ(found, bar);
    EXPECT_EQ(FindControl({205, 5}, w, &found), kControlUpButtonPart);
    EXPECT_EQ(FindControl({205, 100}, w, &found), kControlPageDownPart);
    EXPECT_EQ(FindControl({100, 100}, w, &found), kControlNoPart);
    // Held 40 ticks: once at once, then every 3 ticks after a pause of 20.
    headless::QueueClick(w, {205, 195}, 0, kPrimaryButton, 40);
    EventRecord e;
    do
        WaitNextEvent(kEveryEvent, &e, 100);
    while (e.what != kMouseDown);
    gActions = 0;
    EXPECT_EQ(TrackControl(bar, e.local, StepDown), kControlDownButtonPart);
    EXPECT_EQ(gActions, 1 + 7);
    EXPECT_EQ(GetControlValue(bar), 8);
    SetControlValue(bar, 500);
    EXPECT_EQ(GetControlValue(bar), 100); // clamped
    HiliteControl(bar, 255);
    EXPECT_EQ(FindControl({205, 195}, w, &found), kControlNoPart);
}

TEST_F(Events, ScrollBarsDrawTheirThumbWhereTheValueIs) {
    WindowRef w = MakeWindow("W", {0, 0, 100, 115});
    ControlRef bar = NewControl(w, {0, 100, 100, 115}, "", 0, 0, 10, kScrollBarControl);
    Canvas *c = GetWindowCanvas(w);
    // The thumb is a white box on the grey track: find its top along the bar's middle.
    auto thumbTop = [&] {
        for (i16 v = 16; v < 85; ++v)
            if (c->GetPixel(107, v) == 0xFFFFFFu && c->GetPixel(107, v - 1) == 0x000000u) return v;
        return i16(-1);
    };
    DrawControls(w);
    i16 atMin = thumbTop();
    SetControlValue(bar, 10); // redraws at once
    i16 atMax = thumbTop();
    EXPECT_EQ(atMin, 16);
    EXPECT_EQ(atMax, 71);      // the track's end less the thumb
    SetControlMaximum(bar, 0); // nothing to scroll: no thumb
    EXPECT_EQ(thumbTop(), -1);
}

} // namespace
} // namespace ormex
