// The one rule for hardware stereo: which stereo kinds are shown full screen, and where the
// alerts blank the view and the colour pickers open, over every kind, with and without the
// display's stereo buffers.
#include <gtest/gtest.h>

#include "core/alerts.h"
#include "core/stereo.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

class StereoTest : public StartStateTest {
  protected:
    void TearDown() override {
        gBlankGraphicWindHook = nullptr;
        gRefreshGraphicWindHook = nullptr;
        gQuadBuffersAvailable = -1;
        StartStateTest::TearDown();
    }
};

int gBlanked = 0, gRefreshed = 0;

TEST_F(StereoTest, HardwareStereoOverEveryKindAndTheDisplaysBuffers) {
    headless::SetMessageStream(nullptr);
    gBlankGraphicWindHook = [] { ++gBlanked; };
    gRefreshGraphicWindHook = [] { ++gRefreshed; };
    struct Case {
        i16 kind;
        bool hardwareKind, quadBuffered;
    };
    // 0 side by side and 3 anaglyph are drawn in the window; 1 above and below; 2 and 4
    // quad-buffered; other numbers are no kind.
    const Case kinds[] = {{-1, false, false}, {0, false, false}, {1, true, false}, {2, true, true},
                          {3, false, false},  {4, true, true},   {5, false, false}};
    for (const Case &c : kinds) {
        EXPECT_EQ(HardwareStereoKind(c.kind), c.hardwareKind) << c.kind;
        EXPECT_EQ(QuadBufferedStereoKind(c.kind), c.quadBuffered) << c.kind;
        for (const u8 on : {0, 1})
            for (const i8 buffers : {-1, 0, 1}) {
                gStereoDisplay = on;
                gStereoType = c.kind;
                gQuadBuffersAvailable = buffers;
                // A quad-buffered kind without stereo buffers (or before the context was
                // asked) is drawn side by side: not hardware stereo.
                const bool shown = on && (c.kind == 1 || (c.quadBuffered && buffers == 1));
                SCOPED_TRACE("kind " + std::to_string(c.kind) + ", stereo " + std::to_string(on) +
                             ", buffers " + std::to_string(buffers));
                EXPECT_EQ(InHardwareStereo(), shown);
                const Point place = ColorPickerPlace();
                EXPECT_EQ(place.h, shown ? 50 : -1);
                EXPECT_EQ(place.v, shown ? 40 : -1);
                // A note blanks the view before it and puts the picture back after it.
                gBlanked = gRefreshed = 0;
                ShowMessage("A note", 0);
                EXPECT_EQ(gBlanked, shown ? 1 : 0);
                EXPECT_EQ(gRefreshed, shown ? 1 : 0);
            }
    }
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
