// The frame's window records as the layers below the frame see them: the frame-window
// services the model and the engines use, the windows closing with the layers, the window
// geometry of the preferences file, and the factory preferences file with the first
// geometry of the frame's windows.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/control_panel.h"
#include "app/window_records.h"
#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/reset.h"
#include "model/find_sequence.h"
#include "model/layers.h"
#include "prefs/prefs.h"
#include "settings/settings.h"
#include "side_windows_fixture.h"

namespace ormex {
namespace {

struct Named {
    FrameWindow which;
    WindowRecord *record;
};
const Named kFrameWindows[] = {
    {FrameWindow::Graphic, &GraphicWind},      {FrameWindow::Tool, &ToolWind},
    {FrameWindow::ControlPanel, &ControlWind}, {FrameWindow::Alignment, &AlignWind},
    {FrameWindow::Layers, &LayerWind},         {FrameWindow::Ramachandran, &rachaWind},
    {FrameWindow::MapInfo, &XtalWind},         {FrameWindow::Cavity, &CavityWind}};

void OpenWindow(WindowRecord &record) {
    WindowSpec spec;
    spec.title = "w";
    spec.bounds = Rect{100, 100, 200, 300};
    record.window = NewWindow(spec);
    ASSERT_NE(record.window, nullptr);
}

class WindowRecordsTest : public SideWindowsTest {};

TEST_F(WindowRecordsTest, LowerLayersSeeAndCloseEachWindowOfItsOwnRecord) {
    for (const Named &n : kFrameWindows) {
        SCOPED_TRACE(static_cast<int>(n.which));
        EXPECT_FALSE(FrameWindowOpen(n.which));
        OpenWindow(*n.record);
        for (const Named &other : kFrameWindows)
            EXPECT_EQ(FrameWindowOpen(other.which), other.record == n.record);
        EXPECT_EQ(FrameWindowRef(n.which), n.record->window);
        CloseFrameWindow(n.which);
        EXPECT_EQ(n.record->window, nullptr);
        CloseFrameWindow(n.which); // a closed window is left alone
    }
}

TEST_F(WindowRecordsTest, DisposingOfEveryLayerClosesTheWindowsAndNotesTheListWindows) {
    MakeTestLayer(0, 3);
    for (WindowRecord *r : {&GraphicWind, &ToolWind, &ControlWind, &LayerWind, &rachaWind})
        OpenWindow(*r);
    ToolWind.top = 12;
    gAutoShowAlignWind = 1;
    DisposeAll();
    for (const Named &n : kFrameWindows)
        EXPECT_EQ(n.record->window, nullptr) << static_cast<int>(n.which);
    EXPECT_EQ(gAutoShowControlWind, 1);
    EXPECT_EQ(gAutoShowLayerWind, 1);
    EXPECT_EQ(gAutoShowAlignWind, 0);
    EXPECT_EQ(ToolWind.top, 40) << "the tool window comes back below the menu bar";
}

TEST_F(WindowRecordsTest, AFoundGroupIsScrolledIntoTheControlPanel) {
    MakeTestLayer(0, 200);
    DoShowControlWindow(0);
    ASSERT_NE(ControlWind.vScrollBar, nullptr);
    ASSERT_LT(ControlWind.visibleLines, 200);
    std::snprintf(gFindStr, sizeof gFindStr, "A");
    gFindFrom = 150;
    DoFind(0);
    EXPECT_EQ(GetControlValue(ControlWind.vScrollBar), 150 - ControlWind.visibleLines / 2);
}

// ---------------------------------------------------------------- preferences file
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SavedGeometryTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        screenWidth = 1024;
        screenHeight = 768;
        InitWindowGeometry();
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_saved_geometry_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        FrameTest::TearDown();
    }
    std::string PathOf(const char *name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(SavedGeometryTest, FactoryFileMatchesGolden) {
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/settings/Default.prf";
    const std::string path = PathOf("Default.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    const std::string text = ReadAll(path);
    if (const char *regen = std::getenv("ORMEX_REGENERATE_GOLDEN"); regen && *regen) {
        std::ofstream(golden, std::ios::binary | std::ios::trunc) << text;
    }
    EXPECT_EQ(text, ReadAll(golden));
}

// Each window's saved place and stereo geometry come back into its own record; the
// alignment window's saved height is the one the user gave it, which comes back as such
// (the window's own record keeps the height the window has).
TEST_F(SavedGeometryTest, EachWindowsGeometryComesBackIntoItsRecord) {
    WindowRecord *saved[] = {&ToolWind, &ControlWind, &AlignWind,   &LayerWind,  &rachaWind,
                             &XtalWind, &CavityWind,  &GraphicWind, &textWind[0]};
    i16 k = 0;
    for (WindowRecord *r : saved) {
        r->top = static_cast<i16>(30 + k);
        r->left = static_cast<i16>(10 + k);
        r->content = Rect{0, 0, static_cast<i16>(60 + k), static_cast<i16>(100 + k)};
        r->stereoTop = static_cast<i16>(25 + k);
        r->stereoRect = Rect{0, 0, static_cast<i16>(40 + k), static_cast<i16>(90 + k)};
        if (r == &AlignWind) gAlignUserHeight = static_cast<i16>(60 + k);
        ++k;
    }
    const std::string path = PathOf("p.prf");
    ASSERT_EQ(DoSavePrefs(path.c_str()), 0u);
    ResetAllGlobals();
    screenWidth = 1024;
    screenHeight = 768;
    InitWindowGeometry();
    ASSERT_EQ(ReadPrefs(path.c_str()), 0u);
    k = 0;
    for (WindowRecord *r : saved) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r->top, 30 + k);
        EXPECT_EQ(r->left, 10 + k);
        // The control panel keeps its width, the tool window its size.
        const i16 width = r == &ControlWind ? 185 : r == &ToolWind ? 640 : 100 + k;
        const i16 height = r == &ToolWind ? 55 : 60 + k;
        EXPECT_EQ(r->content.right, width);
        EXPECT_EQ(r == &AlignWind ? gAlignUserHeight : r->content.bottom, height);
        EXPECT_EQ(r->stereoTop, 25 + k);
        EXPECT_EQ(r->stereoRect.right, 90 + k);
        EXPECT_EQ(r->stereoRect.bottom, 40 + k);
        ++k;
    }
}

// The reset of all globals reaches the frame's own state in every program that links the
// frame, so that one test's tool, quit request, open documents or type-ahead never carry
// into the next test of the same process.
TEST_F(WindowRecordsTest, TheResetOfAllGlobalsReturnsTheFramesStateToItsStart) {
    CurTool = 7;
    gTheEnd = 1;
    gNbPDBin = 4;
    KeyBufferIndex = 3;
    gNbLoopsDone = 2;
    ControlWind.top = 300;
    ResetAllGlobals();
    EXPECT_EQ(CurTool, 3);
    EXPECT_EQ(gTheEnd, 0);
    EXPECT_EQ(gNbPDBin, 0u);
    EXPECT_EQ(KeyBufferIndex, 0);
    EXPECT_EQ(gNbLoopsDone, 0);
    EXPECT_NE(ControlWind.top, 300);
}

} // namespace
} // namespace ormex
