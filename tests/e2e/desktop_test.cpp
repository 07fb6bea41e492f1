// The desktop back end under a real X server (Xvfb): the menu bar, a command key as a menu
// command, a window's pixels read back from the screen, a modal dialog ended by Return and
// by Esc, and a GL window that shows a lit sphere. Input comes from xdotool; pixels are read
// back with ImageMagick's import.
#include <FL/Fl.H>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../platform/gl_sphere.h"
#include "platform/desktop.h"
#include "platform/platform.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string &name) {
    return (fs::temp_directory_path() / ("ormex_e2e_" + name)).string();
}

// Runs a program and answers its standard output.
std::string RunTool(const std::vector<std::string> &argv, int *status = nullptr) {
    SpawnOptions o;
    o.stdoutPath = TempPath("out.txt");
    int st = -1;
    SpawnProgram(argv, o, &st);
    if (status) *status = st;
    std::ifstream in(o.stdoutPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes events until pred accepts one, for at most `seconds`.
bool PumpUntil(const std::function<bool(const EventRecord &)> &pred, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        EventRecord e;
        if (WaitNextEvent(kEveryEvent, &e, 3) && pred(e)) return true;
    }
    return false;
}

void Settle(double seconds = 0.3) {
    PumpUntil([](const EventRecord &) { return false; }, seconds);
}

// The X window id of the window with that exact title ("" when none).
std::string XWindow(const std::string &title) {
    std::string out;
    for (int i = 0; i < 50 && out.empty(); ++i) {
        out = RunTool({"xdotool", "search", "--name", "^" + title + "$"});
        if (out.empty()) Settle(0.1);
    }
    std::istringstream ss(out);
    std::string id;
    ss >> id;
    return id;
}

struct Image {
    int width = 0, height = 0;
    std::vector<u8> rgb;
    u32 At(int x, int y) const {
        size_t k = (static_cast<size_t>(y) * width + x) * 3;
        return (static_cast<u32>(rgb[k]) << 16) | (static_cast<u32>(rgb[k + 1]) << 8) | rgb[k + 2];
    }
};

// A screenshot of one X window's content.
Image Capture(const std::string &xid) {
    Image img;
    std::string path = TempPath("shot.png");
    fs::remove(path);
    RunTool({"import", "-window", xid, "png24:" + path});
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return img;
    p.format = PNG_FORMAT_RGB;
    img.rgb.resize(PNG_IMAGE_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, img.rgb.data(), 0, nullptr)) return {};
    img.width = static_cast<int>(p.width);
    img.height = static_cast<int>(p.height);
    return img;
}

class Desktop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        static char arg0[] = "test_e2e";
        static char *argv[] = {arg0, nullptr};
        installed_ = InstallDesktopPlatform(1, argv);
        if (installed_) {
            MenuRef file = NewMenu(129, "File");
            AppendMenuItem(file, "Open...");
            AppendMenuItem(file, "Quit");
            SetMenuItemCommandKey(file, 2, 'Q', 0);
            InsertMenu(file, 0);
            DrawMenuBar();
        }
    }
    void SetUp() override {
        if (!installed_)
            GTEST_SKIP() << "no display (the e2e tests start an X server of their own)";
        ASSERT_FALSE(IsHeadless());
    }
    WindowRef Make(const std::string &title, Rect bounds, bool gl = false) {
        WindowSpec s;
        s.title = title;
        s.bounds = bounds;
        s.visible = true;
        s.openGL = gl;
        WindowRef w = NewWindow(s);
        Settle();
        return w;
    }
    static bool installed_;
};
bool Desktop::installed_ = false;

TEST_F(Desktop, TheMenuBarWindowIsShown) {
    EXPECT_FALSE(XWindow("Ormex").empty());
}

TEST_F(Desktop, ACommandKeyArrivesAsAMenuCommand) {
    WindowRef w = Make("E2E Keys", {100, 100, 200, 300});
    std::string xid = XWindow("E2E Keys");
    ASSERT_FALSE(xid.empty());
    RunTool({"xdotool", "windowfocus", "--sync", xid});
    Settle();
    RunTool({"xdotool", "key", "ctrl+q"});
    EventRecord got;
    ASSERT_TRUE(PumpUntil([&](const EventRecord &e) {
        got = e;
        return e.what == kMenuCommand || e.what == kKeyDown;
    }));
    EXPECT_EQ(got.what, kMenuCommand);
    EXPECT_EQ(got.message, (129u << 16) | 2);
    EXPECT_TRUE(got.modifiers & kCmdKey);
    // A plain key is a key-down with its character.
    RunTool({"xdotool", "key", "shift+a"});
    ASSERT_TRUE(PumpUntil([&](const EventRecord &e) {
        got = e;
        return e.what == kKeyDown;
    }));
    EXPECT_EQ(got.message & 0xFF, 'A');
    EXPECT_EQ(got.window, w);
    DisposeWindow(w);
}

TEST_F(Desktop, AFramedRectanglesPixelsReadBackExactly) {
    WindowRef w = Make("E2E Pixels", {150, 150, 270, 310});
    Canvas *c = GetWindowCanvas(w);
    c->SetForeColor({0, 0, 0});
    c->FrameRect({20, 10, 60, 50});
    c->SetForeColor({0xFFFF, 0, 0});
    c->PaintRect({30, 70, 40, 90});
    c->SetForeColor({0, 0, 0});
    c->TextSize(9);
    c->MoveTo(10, 100);
    c->DrawString("Ormex 1crn");
    Settle(0.5);
    std::string xid = XWindow("E2E Pixels");
    ASSERT_FALSE(xid.empty());
    Image img = Capture(xid);
    ASSERT_EQ(img.width, 160);
    ASSERT_EQ(img.height, 120);
    // Every pixel of the window is the canvas's pixel.
    int differ = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            differ += img.At(x, y) != c->GetPixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(img.At(10, 20), 0x000000u);
    EXPECT_EQ(img.At(49, 59), 0x000000u);
    EXPECT_EQ(img.At(11, 21), 0xFFFFFFu);
    EXPECT_EQ(img.At(75, 35), 0xFF0000u);
    DisposeWindow(w);
}

bool Keys(DialogRef d, EventRecord *e, i16 *hit) {
    if (e->what != kKeyDown) return false;
    char ch = static_cast<char>(e->message & 0xFF);
    const DialogSpec &s = GetDialogSpec(d);
    if (ch == kReturnCharCode || ch == kEnterCharCode) return *hit = s.defaultItem, true;
    if (ch == kEscapeCharCode) return *hit = s.cancelItem, true;
    return false;
}

i16 RunDialogWithKeys(const std::string &title, const std::vector<std::string> &keys,
                      std::string *typed) {
    DialogSpec spec;
    spec.number = 128;
    spec.title = title;
    spec.width = 260;
    spec.height = 110;
    spec.items = {{kButtonDialogItem, {70, 170, 94, 245}, "OK"},
                  {kButtonDialogItem, {70, 85, 94, 160}, "Cancel"},
                  {kEditTextDialogItem, {20, 20, 44, 240}, ""}};
    DialogRef d = NewDialog(spec);
    ShowDialog(d);
    SelectDialogItemText(d, 3, 0, 32767);
    // The keys come from another program while the dialog runs (typed through XTEST, as
    // a user would), once the dialog is shown and has the focus.
    std::string script = "xdotool search --sync --onlyvisible --name '^" + spec.title +
                         "$' windowfocus --sync; xdotool key";
    for (const std::string &k : keys)
        script += " " + k;
    SpawnOptions o;
    o.wait = false;
    SpawnProgram({"sh", "-c", script}, o, nullptr);
    i16 hit = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    do
        ModalDialog(Keys, &hit);
    while (hit != 1 && hit != 2 && std::chrono::steady_clock::now() < end);
    if (typed) *typed = GetDialogItemText(d, 3);
    DisposeDialog(d);
    return hit;
}

TEST_F(Desktop, AModalDialogEndsWithReturnAndWithEsc) {
    std::string typed;
    EXPECT_EQ(RunDialogWithKeys("E2E Dialog 1", {"2", "period", "5", "Return"}, &typed), 1);
    EXPECT_EQ(typed, "2.5");
    EXPECT_EQ(RunDialogWithKeys("E2E Dialog 2", {"x", "Escape"}, &typed), 2);
    EXPECT_EQ(typed, "x");
    // The keys that ended the dialogs do not reach the program afterwards.
    bool stray = PumpUntil([](const EventRecord &e) { return e.what == kKeyDown; }, 1.0);
    EXPECT_FALSE(stray);
}

// Draws the lit sphere into the GL window `w` of `size` pixels square and shows it: its
// context, null when none could be made.
static GLContextRef ShowSphereWindow(WindowRef w, int size) {
    GLContextRef ctx = CreateWindowGLContext(w);
    if (!ctx) return nullptr;
    Settle(0.5);
    if (!SetCurrentGLContext(ctx)) return nullptr;
    DrawLitSphere(size, 48);
    SwapGLBuffers(ctx);
    Settle(0.3);
    return ctx;
}

TEST_F(Desktop, AGLWindowShowsTheSphere) {
    constexpr int kSize = 120;
    WindowRef w = Make("E2E GL", {200, 400, 200 + kSize, 400 + kSize}, true);
    GLContextRef ctx = ShowSphereWindow(w, kSize);
    ASSERT_NE(ctx, nullptr);
    std::vector<u8> rgb = ReadGLPixels(ctx);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kSize * kSize * 3));
    size_t centre = (static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 3;
    EXPECT_GT(rgb[centre], 240);
    EXPECT_EQ(rgb[centre + 1], 0);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_NEAR(rgb[2], 64, 1);
    // And on the screen.
    Image img = Capture(XWindow("E2E GL"));
    ASSERT_EQ(img.width, kSize);
    EXPECT_GT((img.At(kSize / 2, kSize / 2) >> 16) & 0xFF, 240u);
    EXPECT_EQ(img.At(2, 2) >> 16, 0u);
    DisposeWindow(w);
}

// A window shown over a GL window and taken away again, while the program handles no
// event but updates (as in a modal loop): without a compositing manager the X server keeps
// nothing of what was covered, and the GL window shows its last frame again by itself.
// The screen is read whole: a window's own picture is undefined where another covers it.
TEST_F(Desktop, AGLWindowUncoveredShowsItsLastFrameWithoutTheProgram) {
    constexpr int kSize = 120, kLeft = 400, kTop = 200;
    WindowRef w = Make("E2E GL Under", {kTop, kLeft, kTop + kSize, kLeft + kSize}, true);
    ASSERT_NE(ShowSphereWindow(w, kSize), nullptr);
    const auto pixel = [&](const Image &screen, int x, int y) {
        return screen.At(kLeft + x, kTop + y);
    };
    Image before = Capture("root");
    ASSERT_GE(before.width, kLeft + kSize);
    ASSERT_GT((pixel(before, kSize / 2, kSize / 2) >> 16) & 0xFF, 240u);
    // A plain white window over the sphere's middle, then gone.
    WindowRef cover =
        Make("E2E Cover", {kTop + 30, kLeft + 30, kTop + kSize - 30, kLeft + kSize - 30});
    Settle(0.3);
    Image covered = Capture("root");
    EXPECT_EQ(pixel(covered, kSize / 2, kSize / 2), 0xFFFFFFu) << "no cover over the sphere";
    DisposeWindow(cover);
    Settle(0.3);
    Image after = Capture("root");
    int differ = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            differ += pixel(after, x, y) != pixel(before, x, y);
    EXPECT_EQ(differ, 0) << "pixels of the uncovered GL window that are not its frame";
    DisposeWindow(w);
}

// The same for a window that shows its canvas, while the program takes no event at all (a
// long job between two progress updates): the X server puts the window's picture back
// where a window that covered it went away, and where a window moved off it uncovers it.
TEST_F(Desktop, AWindowUncoveredShowsItsPictureWithoutTheProgram) {
    constexpr int kSize = 120, kLeft = 420, kTop = 220;
    WindowRef w = Make("E2E Canvas Under", {kTop, kLeft, kTop + kSize, kLeft + kSize});
    Canvas *c = GetWindowCanvas(w);
    ASSERT_NE(c, nullptr);
    c->FillRect({0, 0, kSize, kSize}, {0xFFFF, 0, 0});
    c->FillRect({kSize / 2, 0, kSize, kSize / 2}, {0, 0, 0xFFFF});
    Settle(0.3);
    const auto pixel = [&](const Image &screen, int x, int y) {
        return screen.At(kLeft + x, kTop + y);
    };
    Image before = Capture("root");
    ASSERT_GE(before.width, kLeft + kSize);
    ASSERT_EQ(pixel(before, 10, 10), 0xFF0000u) << "the window does not show its canvas";
    ASSERT_EQ(pixel(before, 10, kSize - 10), 0x0000FFu);
    const auto uncovered = [&](const char *what) {
        // No event is taken: the requests are sent (nothing is damaged, so nothing is
        // drawn), and the X server alone answers them.
        Fl::flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Image after = Capture("root");
        int differ = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                differ += pixel(after, x, y) != pixel(before, x, y);
        EXPECT_EQ(differ, 0) << "pixels of the window that are not its picture after " << what;
    };
    WindowRef cover =
        Make("E2E Canvas Cover", {kTop + 30, kLeft + 30, kTop + kSize - 30, kLeft + kSize - 30});
    Image covered = Capture("root");
    ASSERT_EQ(pixel(covered, kSize / 2, kSize / 2), 0xFFFFFFu) << "no cover over the window";
    MoveWindow(cover, static_cast<i16>(kLeft + kSize + 40), static_cast<i16>(kTop));
    uncovered("the cover moved away");
    DisposeWindow(cover);
    Settle(0.3);
    cover =
        Make("E2E Canvas Cover", {kTop + 30, kLeft + 30, kTop + kSize - 30, kLeft + kSize - 30});
    DisposeWindow(cover);
    uncovered("the cover closed");
    Settle(0.3);
    DisposeWindow(w);
}

TEST_F(Desktop, APopUpMenuAnswersTheChosenItem) {
    WindowRef w = Make("E2E PopUp", {300, 300, 400, 500});
    MenuRef m = NewMenu(301, "Surface");
    for (const char *t : {"VDW", "accessible", "molecular"})
        AppendMenuItem(m, t);
    CheckMenuItem(m, 1, true);
    // The keys come once the menu is up (an untitled window taller than a menu title in the
    // window list): one down from the current item, then Return.
    SpawnOptions o;
    o.wait = false;
    SpawnProgram({"sh", "-c",
                  "for i in $(seq 1 600); do xwininfo -root -children | grep '(has no name): ()' | "
                  "grep -Eq ' [0-9]+x([3-9][0-9]|[0-9]{3,})[+]' && break; sleep 0.1; done; "
                  "xdotool key Down Return"},
                 o, nullptr);
    Rect b = GetWindowBounds(w);
    u32 choice = PopUpMenuSelect(m, static_cast<i16>(b.top + 20), static_cast<i16>(b.left + 20), 1);
    EXPECT_EQ(choice, (301u << 16) | 2);
    DeleteMenu(301);
    DisposeWindow(w);
}

TEST_F(Desktop, ClipboardTextRoundTrips) {
    SetClipboardText("MKVLAA\nGG");
    EXPECT_EQ(GetClipboardText(), "MKVLAA\nGG");
}

} // namespace
} // namespace ormex
