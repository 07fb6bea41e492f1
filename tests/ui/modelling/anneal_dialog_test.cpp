// Dialog 159 (the annealing schedule) and Edit > Fix Atoms Nomenclature, driven by replayed
// answers.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {
namespace {

class AnnealDialogTest : public StartStateTest {
  protected:
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
};

// OK writes every field (negative counts taken as 0); Cancel keeps the schedule.
TEST_F(AnnealDialogTest, OkWritesTheScheduleCancelKeepsIt) {
    gAnneal = AnnealSettings{{{20, 1000, 1000}, {200, 1000, 300}, {100, 300, 300}}, 0, 1};
    Replay("answer dialog 159 set 6 \"50\" set 8 \"800\" set 12 \"-4\" set 14 \"250.5\" "
           "set 15 \"3\" set 16 \"2\" hit 1\n");
    EXPECT_EQ(DoAnnealDlog(), 0);
    EXPECT_EQ(gAnneal.stage[0].steps, 50u);
    EXPECT_DOUBLE_EQ(gAnneal.stage[0].startTemperature, 1000);
    EXPECT_DOUBLE_EQ(gAnneal.stage[0].endTemperature, 800);
    EXPECT_EQ(gAnneal.stage[1].steps, 200u);
    EXPECT_EQ(gAnneal.stage[2].steps, 0u);
    EXPECT_DOUBLE_EQ(gAnneal.stage[2].endTemperature, 250.5);
    EXPECT_DOUBLE_EQ(gAnneal.warmUp, 3);
    EXPECT_EQ(gAnneal.runs, 2u);

    const AnnealSettings before = gAnneal;
    Replay("answer dialog 159 set 6 \"7\" set 16 \"9\" hit 2\n");
    EXPECT_EQ(DoAnnealDlog(), 1);
    EXPECT_EQ(gAnneal.stage[0].steps, before.stage[0].steps);
    EXPECT_EQ(gAnneal.runs, before.runs);
}

// The menu items this subsystem serves are registered.
TEST_F(AnnealDialogTest, MenuItemsAreServed) {
    ClearMenuCommands();
    RegisterSidechainMenuCommands();
    for (i16 item = 1; item <= 3; ++item)
        EXPECT_NE(FindMenuCommand(54, item), nullptr) << item;
    EXPECT_NE(FindMenuCommand(kMenuEdit, 22), nullptr);
    ClearMenuCommands();
}

} // namespace
} // namespace ormex
