// The note that a display has no hardware stereo comes once, after the frame: when it is
// shown, gBusy is clear, the slab has its own planes again and no pass is running.
#include <stdio.h>

#include "core/redraw.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/scene_internal.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

struct AtTheNote {
    int notes = 0;
    u32 busy = 0;
    f64 slabMin = 0, slabMax = 0;
    bool pass = false;
    std::string text;
};
AtTheNote gSeen;

// The headless back end writes each note to its message stream: this stream notes what
// the program's state was at that moment.
ssize_t NoteWriter(void *, const char *buf, size_t size) {
    gSeen.text.append(buf, size);
    if (gSeen.text.find("no hardware stereo") != std::string::npos && gSeen.notes == 0) {
        ++gSeen.notes;
        gSeen.busy = gBusy;
        gSeen.slabMin = slabMin;
        gSeen.slabMax = slabMax;
        gSeen.pass = gGLPassActive;
    }
    return static_cast<ssize_t>(size);
}

class StereoNoteTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        gRenderRecorder = nullptr;
        ctx = CreateOffscreenGLContext(200, 150);
        if (!ctx) GTEST_SKIP() << "no off-screen OpenGL context on this machine";
        RenderWithGL = 1;
        RenderType = kRenderOpenGL;
        RenderW = 200;
        RenderH = 150;
        cookie_io_functions_t io{};
        io.write = NoteWriter;
        stream_ = fopencookie(nullptr, "w", io);
        ASSERT_NE(stream_, nullptr);
        headless::SetMessageStream(stream_);
        gSeen = AtTheNote{};
    }
    void TearDown() override {
        headless::SetMessageStream(nullptr);
        if (stream_) std::fclose(stream_);
        if (ctx) DestroyGLContext(ctx);
        ctx = nullptr;
        ViewTest::TearDown();
    }
    FILE *stream_ = nullptr;
};

TEST_F(StereoNoteTest, TheNoteComesAfterTheFrame) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, 0, 0, 0}});
    gStereoDisplay = 1;
    gStereoType = 2; // needs quad buffers, which Mesa's contexts never have
    slab = 1;
    slabMin = -3;
    slabMax = 3;
    gBusy = 0;
    GLRender();
    ASSERT_EQ(gSeen.notes, 1);
    EXPECT_EQ(gSeen.busy, 0u) << "the note is not shown while the frame holds gBusy";
    EXPECT_DOUBLE_EQ(gSeen.slabMin, -3.0) << "nor with the slab widened for the frame";
    EXPECT_DOUBLE_EQ(gSeen.slabMax, 3.0);
    EXPECT_FALSE(gSeen.pass);
    // Once a run.
    GLRender();
    EXPECT_EQ(gSeen.notes, 1);
    EXPECT_EQ(headless::Messages().size(), 1u);
}

} // namespace
} // namespace ormex::viewtest
