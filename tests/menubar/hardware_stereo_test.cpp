// The hardware-stereo rule across the whole program: every colour picker opens at the
// screen's top left (50, 40) while the view shows hardware stereo full screen, whatever the
// hardware kind, and where the platform puts it otherwise (the pickers of the settings
// dialogs, the map dialog, the alignment settings and Color > Other Color, reached through
// the menus); every dialog blanks such a view and puts it back.
#include <gtest/gtest.h>

#include <string>

#include "core/alerts.h"
#include "core/stereo.h"
#include "dialogs/pov_dialog.h"
#include "net/net_dialogs.h"
#include "ui/prefs/prefs_dialogs.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

class HardwareStereoTest : public WholeProgramOnUbiquitinTest {
  protected:
    HardwareStereoTest() : WholeProgramOnUbiquitinTest("stereo_pickers") {}
    void TearDown() override {
        gStereoDisplay = 0;
        gStereoType = 0;
        gQuadBuffersAvailable = -1;
        WholeProgramOnUbiquitinTest::TearDown();
    }
};

struct Road {
    const char *what;
    i16 menu, item;
    i16 dialog, colourItem; // 0: no dialog, the picker comes at once
};
const Road kRoads[] = {
    {"Prefs > Colors", kMenuPrefs, 11, 145, 6},
    {"Prefs > Labels", kMenuPrefs, 10, 137, 10},
    {"Prefs > Stereo Display", kMenuPrefs, 28, 136, 14},
    {"Prefs > Electron Density Maps", kMenuPrefs, 16, 154, 30},
    {"Prefs > Alignments", kMenuPrefs, 21, 141, 24},
    {"Color > Other Color", kMenuColor, 21, 0, 0},
};

TEST_F(HardwareStereoTest, EveryPickerIsPlacedByTheOneStereoRule) {
    struct State {
        u8 on;
        i16 kind;
        i8 buffers;
        bool hardware;
    };
    const State states[] = {{1, 1, -1, true}, {1, 2, 1, true},   {1, 4, 1, true},
                            {1, 2, 0, false}, {1, 0, -1, false}, {1, 3, -1, false},
                            {0, 1, -1, false}};
    for (const State &s : states)
        for (const Road &r : kRoads) {
            SCOPED_TRACE(std::string(r.what) + ", stereo " + std::to_string(s.on) + " kind " +
                         std::to_string(s.kind) + " buffers " + std::to_string(s.buffers));
            gStereoDisplay = s.on;
            gStereoType = s.kind;
            gQuadBuffersAvailable = s.buffers;
            headless::ClearFailures();
            if (r.dialog)
                headless::AnswerDialog(r.dialog, {headless::DialogStep::Hit(r.colourItem),
                                                  headless::DialogStep::Hit(2)});
            headless::AnswerColorCancel();
            const std::size_t before = headless::ColorPickersShown().size();
            Choose(r.menu, r.item);
            ASSERT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
            ASSERT_EQ(headless::ColorPickersShown().size(), before + 1);
            const Point where = headless::ColorPickersShown().back().where;
            EXPECT_EQ(where.h, s.hardware ? 50 : -1);
            EXPECT_EQ(where.v, s.hardware ? 40 : -1);
        }
}

// Every dialog, whichever way it is run (the dialog runner, or its own loop as the ray-tracer
// and import dialogs have), blanks a hardware-stereo view before it opens and puts the
// picture back after it; outside hardware stereo neither.
int gBlanks = 0, gRefreshes = 0;
TEST_F(HardwareStereoTest, EveryDialogBlanksAHardwareStereoViewAndPutsItBack) {
    void (*blank)() = gBlankGraphicWindHook;
    void (*refresh)() = gRefreshGraphicWindHook;
    gBlankGraphicWindHook = [] { ++gBlanks; };
    gRefreshGraphicWindHook = [] { ++gRefreshes; };
    char text[128] = "";
    struct Dialog {
        const char *what;
        i16 number;
        void (*run)(char *text);
    };
    const Dialog dialogs[] = {
        {"a settings dialog", 131, [](char *) { GeneralPrefs_Dialog(); }},
        {"the ray-tracer dialog", kPovRenderDialog, [](char *) { DoSGIPovDlg(); }},
        {"the import dialog", kImportDialog, [](char *t) { DoImportDlog(t); }},
    };
    for (const bool hardware : {true, false})
        for (const Dialog &d : dialogs) {
            SCOPED_TRACE(std::string(d.what) + (hardware ? " in hardware stereo" : " in mono"));
            gStereoDisplay = hardware ? 1 : 0;
            gStereoType = 1;
            gBlanks = gRefreshes = 0;
            headless::ClearFailures();
            headless::AnswerDialog(d.number, {headless::DialogStep::Hit(2)});
            d.run(text);
            ASSERT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
            EXPECT_EQ(gBlanks, hardware ? 1 : 0);
            EXPECT_EQ(gRefreshes, hardware ? 1 : 0);
        }
    gBlankGraphicWindHook = blank;
    gRefreshGraphicWindHook = refresh;
}

} // namespace
} // namespace ormex
