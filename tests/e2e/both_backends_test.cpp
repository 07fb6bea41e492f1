// One test body run against both back ends: the same program-side code must see the same
// events and answers whether its input comes from the headless script or from a user at
// the desktop (played by xdotool). Each test installs its back end itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "platform/desktop.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

// Gives the program its input: scripted headless, typed or clicked through xdotool on the
// desktop.
class Driver {
  public:
    explicit Driver(bool desktop) : desktop_(desktop) {}
    bool Desktop() const { return desktop_; }

    // A key with modifiers, e.g. ("q", kCmdKey). xdotool names: the key's X name (a key of
    // the numeric keypad, for the headless script, when it begins with "KP_").
    void Key(char ch, u16 mods, const std::string &xname) {
        if (!desktop_) {
            headless::QueueKey(ch, mods, xname.rfind("KP_", 0) == 0);
            return;
        }
        std::string k;
        if (mods & kCmdKey) k += "ctrl+";
        if (mods & kShiftKey) k += "shift+";
        if (mods & kOptionKey) k += "alt+";
        if (mods & kControlKey) k += "super+";
        k += xname;
        Spawn("xdotool key " + k, false);
    }
    void Click(WindowRef w, Point local, u16 mods) {
        if (!desktop_) {
            headless::QueueClick(w, local, mods);
            return;
        }
        Point g = LocalToGlobal(w, local);
        std::string cmd = "xdotool mousemove " + std::to_string(g.h) + " " + std::to_string(g.v);
        if (mods & kShiftKey) cmd += " keydown shift";
        cmd += " click 1";
        if (mods & kShiftKey) cmd += " keyup shift";
        Spawn(cmd, false);
    }
    // Keys typed into the dialog titled `title` once it is up (the program is blocked in
    // ModalDialog meanwhile).
    void DialogKeys(i16 number, const std::string &title, char ch, const std::string &xname) {
        if (!desktop_) {
            headless::AnswerDialog(number, {headless::DialogStep::Key(ch)});
            return;
        }
        Spawn("xdotool search --sync --onlyvisible --name '^" + title +
                  "$' windowfocus --sync; xdotool key " + xname,
              true);
    }
    void Focus(const std::string &title) {
        if (desktop_)
            Spawn("xdotool search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync",
                  false, true);
    }

  private:
    static void Spawn(const std::string &script, bool background, bool wait = true) {
        SpawnOptions o;
        o.wait = !background && wait;
        SpawnProgram({"sh", "-c", script}, o, nullptr);
    }
    bool desktop_;
};

class BothBackends : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "no display (the e2e tests start an X server of their own)";
            static char arg0[] = "test_e2e";
            static char *argv[] = {arg0, nullptr};
            ASSERT_TRUE(InstallDesktopPlatform(1, argv));
        } else {
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
        }
        MenuRef file = NewMenu(129, "File");
        AppendMenuItem(file, "Close");
        AppendMenuItem(file, "Quit");
        SetMenuItemCommandKey(file, 1, 'W', kShiftKey);
        SetMenuItemCommandKey(file, 2, 'Q', 0);
        InsertMenu(file, 0);
        DrawMenuBar();
        WindowSpec s;
        s.title = "Both";
        s.bounds = {200, 200, 400, 500};
        s.visible = true;
        window_ = NewWindow(s);
        driver_ = std::make_unique<Driver>(GetParam());
        Wait(0.3);
        driver_->Focus("Both");
    }
    void TearDown() override { headless::ResetHeadless(); }

    // The next event of one of the kinds in mask, or a null event after `seconds`.
    EventRecord Next(u32 mask, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        EventRecord e;
        while (std::chrono::steady_clock::now() < end) {
            if (WaitNextEvent(kEveryEvent, &e, 5) && (mask & EventMask(e.what))) return e;
            if (!GetParam() && headless::ScriptDone() && !EventAvail(kEveryEvent, nullptr)) break;
        }
        e = EventRecord{};
        return e;
    }
    void Wait(double seconds) {
        if (!GetParam()) return;
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        EventRecord e;
        while (std::chrono::steady_clock::now() < end)
            WaitNextEvent(kEveryEvent, &e, 3);
    }
    WindowRef window_ = nullptr;
    std::unique_ptr<Driver> driver_;
};

TEST_P(BothBackends, CommandKeysBecomeMenuCommandsWithTheirShift) {
    driver_->Key('W', kCmdKey | kShiftKey, "w");
    EventRecord e = Next(EventMask(kMenuCommand) | EventMask(kKeyDown));
    EXPECT_EQ(e.what, kMenuCommand);
    EXPECT_EQ(e.message, (129u << 16) | 1);
    driver_->Key('w', kCmdKey, "w"); // Command-W without Shift names no item
    e = Next(EventMask(kMenuCommand) | EventMask(kKeyDown));
    EXPECT_EQ(e.what, kKeyDown);
    EXPECT_EQ(e.message & 0xFF, 'w');
    EXPECT_EQ(e.modifiers & (kCmdKey | kShiftKey), kCmdKey);
}

TEST_P(BothBackends, AClickArrivesInTheWindowsCoordinates) {
    driver_->Click(window_, {37, 52}, kShiftKey);
    EventRecord e = Next(EventMask(kMouseDown));
    ASSERT_EQ(e.what, kMouseDown);
    EXPECT_EQ(e.window, window_);
    EXPECT_EQ(e.local, (Point{37, 52}));
    EXPECT_EQ(e.where, LocalToGlobal(window_, {37, 52}));
    EXPECT_TRUE(e.modifiers & kShiftKey);
    EXPECT_EQ(e.button, kPrimaryButton);
    e = Next(EventMask(kMouseUp));
    EXPECT_EQ(e.what, kMouseUp);
}

bool ReturnIsOK(DialogRef, EventRecord *e, i16 *hit) {
    if (e->what != kKeyDown) return false;
    char c = static_cast<char>(e->message & 0xFF);
    if (c == kReturnCharCode) return *hit = 1, true;
    if (c == kEscapeCharCode) return *hit = 2, true;
    return false;
}

TEST_P(BothBackends, TheDialogFilterSeesReturnAndEsc) {
    for (auto [ch, xname, want] :
         {std::tuple<char, const char *, i16>{kReturnCharCode, "Return", 1},
          std::tuple<char, const char *, i16>{kEscapeCharCode, "Escape", 2}}) {
        DialogSpec spec;
        spec.number = 130;
        spec.title = std::string("Both Dialog ") + xname;
        spec.width = 240;
        spec.height = 80;
        spec.items = {{kButtonDialogItem, {40, 150, 64, 225}, "OK"},
                      {kButtonDialogItem, {40, 60, 64, 135}, "Cancel"}};
        DialogRef d = NewDialog(spec);
        ShowDialog(d);
        driver_->DialogKeys(130, spec.title, ch, xname);
        i16 hit = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        do
            ModalDialog(ReturnIsOK, &hit);
        while (hit != 1 && hit != 2 && std::chrono::steady_clock::now() < end);
        EXPECT_EQ(hit, want) << xname;
        DisposeDialog(d);
    }
    if (!GetParam()) {
        EXPECT_TRUE(headless::Failures().empty());
    }
}

// Every special key of a Linux keyboard and every modifier gives the character code and
// modifier bits the program's key handling expects (numbers written out); the keys of the
// numeric keypad, and only they, are marked kKeypadKey (the main keys' '*' is Shift+8, the
// keypad's needs no Shift). On the desktop the keys are real X key presses.
TEST_P(BothBackends, KeysGiveTheirCharacterCodesAndModifiers) {
    struct Case {
        const char *xname;
        unsigned code;
        u16 mods;
    } cases[] = {
        {"Home", 0x01, 0},      {"KP_Enter", 0x03, 0}, {"End", 0x04, 0},    {"Insert", 0x05, 0},
        {"BackSpace", 0x08, 0}, {"Tab", 0x09, 0},      {"Prior", 0x0B, 0},  {"Next", 0x0C, 0},
        {"Return", 0x0D, 0},    {"Escape", 0x1B, 0},   {"Left", 0x1C, 0},   {"Right", 0x1D, 0},
        {"Up", 0x1E, 0},        {"Down", 0x1F, 0},     {"Delete", 0x7F, 0}, {"a", 'a', 0},
        {"a", 'A', 0x200},      {"a", 'a', 0x800},     {"a", 'a', 0x1000},  {"a", 'a', 0x100},
        {"4", '$', 0x300},      {"KP_7", '7', 0},      {"8", '*', 0x200},   {"KP_Multiply", '*', 0},
    };
    for (const Case &c : cases) {
        driver_->Key(static_cast<char>(c.code), c.mods, c.xname);
        EventRecord e = Next(EventMask(kKeyDown) | EventMask(kMenuCommand));
        EXPECT_EQ(e.what, kKeyDown) << c.xname;
        EXPECT_EQ(e.message & 0xFF, c.code) << c.xname << " mods " << c.mods;
        EXPECT_EQ(e.modifiers & (kCmdKey | kShiftKey | kOptionKey | kControlKey), c.mods)
            << c.xname;
        const bool keypad = std::string(c.xname).rfind("KP_", 0) == 0;
        EXPECT_EQ((e.message & kKeypadKey) != 0, keypad) << c.xname << " mods " << c.mods;
    }
    // Shift with the keypad's '*': the sign, Shift and the keypad mark all arrive.
    driver_->Key('*', kShiftKey, "KP_Multiply");
    const EventRecord e = Next(EventMask(kKeyDown));
    EXPECT_EQ(e.message & (0xFF | kKeypadKey), '*' | kKeypadKey);
    EXPECT_EQ(e.modifiers & (kCmdKey | kShiftKey | kOptionKey | kControlKey), kShiftKey);
}

INSTANTIATE_TEST_SUITE_P(Platform, BothBackends, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? "Desktop" : "Headless";
                         });

} // namespace
} // namespace ormex
