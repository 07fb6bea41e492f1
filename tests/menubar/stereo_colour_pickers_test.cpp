// Every colour picker of the program opens at the screen's top left (50, 40) while the view
// shows hardware stereo full screen, whatever the hardware kind, and where the platform puts
// it otherwise: the pickers of the settings dialogs, the map dialog, the alignment settings
// and Color > Other Color, reached through the menus of the whole program.
#include <gtest/gtest.h>

#include <string>

#include "core/stereo.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

class StereoColourPickersTest : public WholeProgramOnUbiquitinTest {
  protected:
    StereoColourPickersTest() : WholeProgramOnUbiquitinTest("stereo_pickers") {}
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

TEST_F(StereoColourPickersTest, EveryPickerIsPlacedByTheOneStereoRule) {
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

} // namespace
} // namespace ormex
