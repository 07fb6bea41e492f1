// The alignment window after every road that adds or removes a layer, in the whole program
// as main builds it (every subsystem registered): the keys, File > Close and Close Selected
// Layers, a script, the layers window, loads, a merged layer, symmetry and unit-cell copies,
// a MOL file and the terminal pseudo-groups. After each, once the event loop's idle pass has
// run, the window shows exactly the layers there are: the same lines, height and picture as
// a window made afresh on those layers, and a horizontal range that reaches the longest
// alignment. The terminal pseudo-groups also link the chains of a multimeric modelling
// target again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../align/align_fixture.h"
#include "../app/app_fixtures.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "app/control_panel.h"
#include "app/crystal_records.h"
#include "app/events.h"
#include "app/keyboard.h"
#include "app/layers_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/ui_services.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/terminal_groups.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "render/view_window.h"
#include "script/interp.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "subsystems.h"
#include "ui/align/align_window_ui.h"

namespace ormex {
namespace {

constexpr i8 kForwardDelete = 0x7F;

class AlignmentWindowRoads : public FolderMenuTest {
  protected:
    AlignmentWindowRoads() : FolderMenuTest("aln_roads") {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterSubsystems();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
    }
    void TearDown() override {
        KillWindow(&AlignWind);
        InstallAlignWindowHooks(AlignWindowHooks{});
        ResetUiServices();
        FolderMenuTest::TearDown();
    }
    std::string Write(const std::string &name, const std::string &text) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // n glycines of chain A, 3.8 A apart along x from dx on.
    static std::string Glycines(int n, double dx) {
        const double x[4] = {0.000, 1.458, 2.009, 1.251}, y[4] = {0.000, 0.000, 1.420, 2.390};
        const char *names[4] = {" N  ", " CA ", " C  ", " O  "};
        std::string out;
        for (int r = 0; r < n; ++r)
            for (int i = 0; i < 4; ++i) {
                char line[96];
                std::snprintf(line, sizeof line,
                              "ATOM  %5d %s GLY A%4d    %8.3f%8.3f%8.3f  1.00 20.00\n",
                              4 * r + i + 1, names[i], r + 1, x[i] + dx + 3.8 * r, y[i], 0.0);
                out += line;
            }
        return out;
    }
    static void Open(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u) << path;
    }
    static void Idle() { DoIdle(0, TickCount()); }
    // Three layers ("alpha" with a unit cell, a recent file; "beta"; "gamma", current) longer
    // than the window is wide, and the alignment window open on them. The 3D view is 600
    // pixels high: the window opens below it with room to grow by a layer's line.
    void ThreeLayersAndTheWindow() {
        DisposeAll();
        KillWindow(&AlignWind);
        RenderH = 600;
        // DisposeAll remembers the open window for the next load; this one is made below.
        gAutoShowAlignWind = 0;
        Open(Write("alpha.pdb", "CRYST1   40.000   50.000   60.000  90.00  90.00  90.00 P 1 "
                                "         1\n" +
                                    Glycines(14, 0) + "END\n"));
        Open(Write("beta.pdb", Glycines(9, 5) + "END\n"));
        Open(Write("gamma.pdb", Glycines(11, 10) + "END\n"));
        ASSERT_EQ(nbLayer, 2);
        Idle();
        ASSERT_EQ(currentControlLayer, 2);
        AlignWind.content = Rect{0, 0, 0, 310}; // ten columns
        ASSERT_EQ(CreateAlignWind(0), 0u);
        Idle();
        ASSERT_EQ(gAlignWindowDrawList.size(), 5u);
    }

    struct Shown {
        std::vector<AlignLine> lines;
        i16 height = 0, width = 0;
        u16 visibleLines = 0;
        i32 hMax = 0;
        std::vector<u32> pixels; // the whole content: lines, strip and scroll bars
    };
    static Shown WhatTheWindowShows() {
        Shown s;
        s.lines = gAlignWindowDrawList;
        s.height = AlignWind.content.bottom;
        s.width = AlignWind.content.right;
        s.visibleLines = AlignWind.visibleLines;
        s.hMax = GetControlMaximum(AlignWind.hScrollBar);
        // What an update of the window draws: the content, then the scroll bars.
        DrawAlignedSeq(0, AlignWind.visibleColumns);
        DrawControls(AlignWind.window);
        const Canvas *c = GetWindowCanvas(AlignWind.window);
        for (i16 v = 0; v < s.height; ++v)
            for (i16 h = 0; h < s.width + 15; ++h)
                s.pixels.push_back(c->GetPixel(h, v));
        return s;
    }
    // The window after a road, once the idle pass has run, against a window made afresh on
    // the same layers (of the same width).
    static void ExpectAFreshWindow(const std::string &road) {
        SCOPED_TRACE(road);
        Idle();
        ASSERT_NE(AlignWind.window, nullptr);
        // Every layer there is has its sequence line, and no line names another.
        std::set<i32> listed, loaded;
        for (const AlignLine &l : gAlignWindowDrawList)
            if (l.kind == kAlignLineSequence) listed.insert(l.layer);
        for (i16 l = 0; l <= nbLayer; ++l)
            loaded.insert(l);
        EXPECT_EQ(listed, loaded);
        i32 longest = 0;
        for (i16 l = 0; l <= nbLayer; ++l)
            longest = std::max<i32>(longest, PDB[l].alignLength);
        EXPECT_EQ(GetControlMaximum(AlignWind.hScrollBar),
                  std::max<i32>(0, longest - AlignWind.visibleColumns))
            << "the columns reach the longest alignment";
        const Shown followed = WhatTheWindowShows();
        KillWindow(&AlignWind);
        AlignWind.content.right = followed.width;
        ASSERT_EQ(CreateAlignWind(0), 0u);
        ASSERT_EQ(AlignWind.content.right, followed.width);
        const Shown fresh = WhatTheWindowShows();
        EXPECT_TRUE(followed.lines == fresh.lines);
        EXPECT_EQ(followed.height, fresh.height);
        EXPECT_EQ(followed.visibleLines, fresh.visibleLines);
        EXPECT_EQ(followed.hMax, fresh.hMax);
        std::size_t differs = 0;
        while (differs < std::min(followed.pixels.size(), fresh.pixels.size()) &&
               followed.pixels[differs] == fresh.pixels[differs])
            ++differs;
        const std::size_t row = static_cast<std::size_t>(followed.width + 15);
        EXPECT_TRUE(followed.pixels == fresh.pixels)
            << "the window shows what a new one shows; the first pixel that differs is at x "
            << differs % row << ", y " << differs / row;
    }
};

TEST_F(AlignmentWindowRoads, EveryRoadThatRemovesALayerLeavesTheWindowOnTheLayersThatRemain) {
    const std::vector<std::pair<std::string, std::function<void()>>> roads = {
        {"Forward delete in the alignment window",
         [] { DoKeyDown(AlignWind.window, kForwardDelete, 0, 0, 0); }},
        {"Forward delete in the 3D view",
         [] { DoKeyDown(GraphicWind.window, kForwardDelete, 0, 0, 0); }},
        {"Forward delete in the control panel",
         [] {
             DoShowControlWindow(currentControlLayer);
             DoKeyDown(ControlWind.window, kForwardDelete, 0, 0, 0);
         }},
        {"Forward delete in the layers window",
         [] {
             CreateLayerWindow();
             DoKeyDown(LayerWind.window, kForwardDelete, 0, 0, 0);
         }},
        {"File > Close with the 3D view in front",
         [] {
             SelectWindow(GraphicWind.window);
             gEvent.modifiers = 0;
             DoFileMenu(kFileClose);
         }},
        {"File > Close Selected Layers",
         [] {
             for (i16 l = 0; l <= nbLayer; ++l)
                 PDB[l].flags &= ~static_cast<u32>(kLayerMarked);
             PDB[0].flags |= kLayerMarked;
             DoFileMenu(14);
         }},
        {"the script's close",
         [this] {
             const std::string script = Write("close.txt", "please do\nclose 1;\nthank you\n");
             std::FILE *f = std::fopen(script.c_str(), "rb");
             ASSERT_NE(f, nullptr);
             DoRunScript(f, 1);
             std::fclose(f);
             ASSERT_EQ(LastScriptResult(), 0);
         }},
    };
    for (const auto &[what, road] : roads) {
        ThreeLayersAndTheWindow();
        const i16 before = nbLayer;
        road();
        ASSERT_LT(nbLayer, before) << what;
        ExpectAFreshWindow(what);
        // A second removal leaves no line of the first behind either.
        currentControlLayer = 0;
        DoKeyDown(AlignWind.window, kForwardDelete, 0, 0, 0);
        ExpectAFreshWindow(what + ", then Forward delete again");
    }
}

TEST_F(AlignmentWindowRoads, EveryRoadThatAddsALayerLeavesTheWindowOnTheLayersThereAre) {
    const std::vector<std::pair<std::string, std::function<void()>>> roads = {
        {"File > Open", [this] { Open(Write("delta.pdb", Glycines(16, 20) + "END\n")); }},
        {"the script's open",
         [this] {
             // Named in the temp folder: the script's text is short wherever the tests run.
             Write("temp/delta.pdb", Glycines(16, 20) + "END\n");
             const std::string script =
                 Write("open.txt", "please do\nopen pdb from temp \"delta.pdb\";\nthank you\n");
             std::FILE *f = std::fopen(script.c_str(), "rb");
             ASSERT_NE(f, nullptr);
             DoRunScript(f, 1);
             std::fclose(f);
             ASSERT_EQ(LastScriptResult(), 0);
         }},
        {"Edit > Create Merged Layer from Selection (by layer)",
         [] {
             for (i16 l = 0; l <= 1; ++l)
                 for (u32 g = 0; g < 3; ++g)
                     PDB[l].groups[g]->flags |= kGroupSelected;
             UpdateMenus();
             DoMenuCommand((static_cast<u32>(kMenuEdit) << 16) | 8);
         }},
        {"File > Open MOL (SDF) File...",
         [] {
             const std::string mol = std::string(ORMEX_FIXTURES) + "/compounds/small01.mol";
             std::snprintf(gPathAndFilename, kPathMax, "%s", mol.c_str());
             ASSERT_EQ(DoOpenMol(), 0u);
         }},
        {"a symmetry operator",
         [] {
             currentControlLayer = 0;
             char op[] = "-X,Y+1/2,-Z";
             ASSERT_EQ(ProcessSym(op, 0, 0, 0), 0u);
         }},
        {"a unit-cell move with Shift (a moved copy)",
         [] {
             currentControlLayer = 0;
             std::snprintf(linbuf, sizeof linbuf, "%s", "+00");
             DoUnitCellWindowClick(1);
         }},
    };
    for (const auto &[what, road] : roads) {
        ThreeLayersAndTheWindow();
        road();
        ASSERT_EQ(nbLayer, 3) << what;
        ExpectAFreshWindow(what);
    }
}

// The text the pointer at (h, v) of the alignment window writes in the feedback strip ("" for
// none), through the cursor update of the event loop with the window in front.
std::string HoverText(i16 h, i16 v) {
    SelectWindow(AlignWind.window);
    Canvas *c = GetWindowCanvas(AlignWind.window);
    c->SetRecording(true);
    c->ClearCalls();
    headless::QueueMouseMove(AlignWind.window, Point{h, v});
    WaitNextEvent(kEveryEvent, &gEvent, 1);
    UpdateCursor();
    std::string text;
    for (const CanvasCall &call : c->Calls())
        if (call.op == "DrawString" && call.args[0] == 2 &&
            call.args[1] == AlignWind.content.bottom - 2)
            text = call.text;
    c->SetRecording(false);
    return text;
}

// Pointing at any line that shows residues names the residue in the strip, after a road
// that removed a layer as after one that added one (the lines of a removed layer used to
// stay on the screen, answering nothing).
TEST_F(AlignmentWindowRoads, EveryLineThatShowsResiduesAnswersThePointer) {
    const std::vector<std::pair<std::string, std::function<void()>>> roads = {
        {"Forward delete", [] { DoKeyDown(AlignWind.window, kForwardDelete, 0, 0, 0); }},
        {"File > Open", [this] { Open(Write("delta.pdb", Glycines(16, 20) + "END\n")); }},
    };
    for (const auto &[what, road] : roads) {
        SCOPED_TRACE(what);
        ThreeLayersAndTheWindow();
        road();
        Idle();
        // What an update of the window draws: the content, then the scroll bars.
        DrawAlignedSeq(0, AlignWind.visibleColumns);
        DrawControls(AlignWind.window);
        const Canvas *c = GetWindowCanvas(AlignWind.window);
        const u32 background = c->GetPixel(kAlignNamesWidth + 5, 5); // the blank first line
        const i16 h = static_cast<i16>(gAlignWindowLineHeight);
        int answered = 0;
        for (i16 top = 0; top + h <= AlignWind.content.bottom - kAlignStripHeight; top += h) {
            // The first column of the line: letters there? (A rule crosses every column.)
            bool letters = false, rule = false;
            for (i16 y = top; y < top + h; ++y) {
                int inked = 0;
                for (i16 x = kAlignNamesWidth; x < kAlignNamesWidth + 10; ++x)
                    inked += c->GetPixel(x, y) != background;
                rule = rule || inked == 10;
                letters = letters || inked > 0;
            }
            if (!letters || rule) continue;
            const std::string text = HoverText(kAlignNamesWidth + 5, static_cast<i16>(top + 5));
            EXPECT_NE(text.find(": GLY1"), std::string::npos)
                << "the line at " << top << " answers \"" << text << "\"";
            ++answered;
        }
        EXPECT_EQ(answered, nbLayer + 1) << "a line of residues for every layer";
    }
}

// The residue under the pointer blinks in the 3D view; when another window comes to the
// front, the 3D view is drawn again without the blink.
// A load opens the alignment window when the setting gAutoShowAlignWind asks for it (the
// window's lines those of the layers loaded), leaves an open one as it is, and opens none
// when the setting is off.
TEST_F(AlignmentWindowRoads, ALoadOpensTheWindowWhenTheSettingAsks) {
    const u8 saved = gAutoShowAlignWind;
    DisposeAll();
    KillWindow(&AlignWind);
    gAutoShowAlignWind = 0;
    Open(Write("off.pdb", Glycines(6, 0) + "END\n"));
    Idle();
    EXPECT_EQ(AlignWind.window, nullptr) << "the setting off opens no window";
    DisposeAll();
    gAutoShowAlignWind = 1;
    Open(Write("first.pdb", Glycines(6, 0) + "END\n"));
    ASSERT_NE(AlignWind.window, nullptr) << "the setting on opens the window with the load";
    const WindowRef opened = AlignWind.window;
    Open(Write("second.pdb", Glycines(8, 5) + "END\n"));
    EXPECT_EQ(AlignWind.window, opened) << "an open window is not made again by a load";
    ExpectAFreshWindow("two loads with the window opened by the first");
    gAutoShowAlignWind = saved;
}

TEST_F(AlignmentWindowRoads, AnotherWindowInFrontEndsTheBlink) {
    ThreeLayersAndTheWindow();
    ASSERT_TRUE(ctx && RenderWithGL);
    const RGBColor blink = Index2Color(yellowIndex);
    const auto blinking = [&] {
        const std::vector<u8> rgb = ReadGLPixels(ctx);
        int n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += std::abs(rgb[i] - (blink.red >> 8)) < 40 &&
                 std::abs(rgb[i + 1] - (blink.green >> 8)) < 40 &&
                 std::abs(rgb[i + 2] - (blink.blue >> 8)) < 40;
        return n;
    };
    PDBpreview();
    ASSERT_EQ(blinking(), 0) << "glycines show no yellow of their own";
    EXPECT_NE(HoverText(kAlignNamesWidth + 5, 27), "");
    EXPECT_GT(blinking(), 0) << "the residue under the pointer blinks yellow";
    SelectWindow(GraphicWind.window);
    UpdateCursor();
    EXPECT_EQ(blinking(), 0) << "the blink ended with the alignment window behind";
}

// Build > Add C-terminal Oxygen: every chain end of the current layer gets its OXT group, the
// alignment grows, and the alignment window's columns and the control panel's list reach
// the new ends.
TEST_F(AlignmentWindowRoads, TerminalGroupsRenewTheScrollRanges) {
    ThreeLayersAndTheWindow();
    currentControlLayer = 0;
    DoShowControlWindow(0);
    Idle();
    const u16 groups = PDB[0].nbGroups;
    ASSERT_EQ(DoAddOXT(0), 0u);
    ASSERT_GT(PDB[0].nbGroups, groups);
    EXPECT_EQ(GetControlMaximum(ControlWind.vScrollBar),
              std::max<i32>(0, PDB[0].nbGroups - ControlWind.visibleLines));
    ExpectAFreshWindow("Add C-terminal Oxygen");
}

// With the multimer link on, the pseudo-groups added to a two-chain template are followed by
// the link: the second chain of the raw sequence and of the template sits at the first
// chain's columns plus the last column of the first chains plus one.
TEST_F(AlignmentWindowRoads, TerminalGroupsLinkTheChainsOfAMultimericTargetAgain) {
    DisposeAll();
    const i16 raw = align_test::ChainLayer("ACDE/ACDE", "raw");
    PDB[raw].flags |= kLayerRawSequence | kLayerInAlignment;
    const i16 tpl = align_test::ChainLayer("ACDE/ACDE", "tpl");
    PDB[tpl].flags |= kLayerInAlignment;
    ConnectChain(tpl, 0, 3);
    ConnectChain(tpl, 4, 7);
    // The template's second chain two columns further on than the link lays it.
    for (u32 g = 4; g < 8; ++g)
        PDB[tpl].groups[g]->alignColumn = static_cast<u16>(g + 2);
    PDB[tpl].alignLength = 10;
    gAlignRefSeq = tpl;
    gMultimerLink = 1;
    ASSERT_EQ(DoAddOXT(tpl), 0u);
    ASSERT_EQ(PDB[tpl].nbGroups, 10) << "an OXT group after each chain";
    // The first chain's last column, over both layers.
    const auto chainGroups = [](i16 layer, char chain) {
        std::vector<const GroupRecord *> out;
        for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
            if (PDB[layer].groups[g]->chain == chain) out.push_back(PDB[layer].groups[g]);
        return out;
    };
    i32 m = 0;
    for (i16 l : {raw, tpl})
        m = std::max<i32>(m, chainGroups(l, 'A').back()->alignColumn);
    for (i16 l : {raw, tpl}) {
        const auto a = chainGroups(l, 'A'), b = chainGroups(l, 'B');
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(b[i]->alignColumn, a[i]->alignColumn + m + 1) << PDB[l].name << " " << i;
    }
}

} // namespace
} // namespace ormex
