// The picture items of the menus on the headless back end: a stereo image asked while the
// display is in stereo is refused before any question.
#include <gtest/gtest.h>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "frame_fixture.h"
#include "model/layers.h"
#include "settings/settings.h"

namespace ormex {
namespace {

class ImageCommandsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        nbLayer = 0;
        ResetLayerInfos(0);
        headless::SetMessageStream(nullptr);
    }
    static void Choose(i16 menu, i16 item) {
        const MenuCommand *c = FindMenuCommand(menu, item);
        ASSERT_NE(c, nullptr) << menu << " " << item;
        c->handler(static_cast<u16>(item));
    }
};

TEST_F(ImageCommandsTest, AStereoImageInStereoDisplayIsRefusedBeforeTheSaveQuestion) {
    gStereoDisplay = 1;
    Choose(kMenuSave, 16);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0],
              "Paradoxically, you must revert to mono display before saving a stereo image...");
    // A mono image goes on to the save question (cancelled here).
    headless::AnswerSaveFile("");
    Choose(kMenuSave, 15);
    EXPECT_TRUE(headless::PendingAnswers().empty());
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(ImageCommandsTest, CopyIsOfferedOnlyWithTheGraphicWindowInFront) {
    const MenuCommand *copy = FindMenuCommand(kMenuEdit, 5);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->enabled, nullptr);
    EXPECT_FALSE(copy->enabled(kMenuEdit, 5)); // no graphic window
}

} // namespace
} // namespace ormex
