// The 3D view saved as a PNG file from the frame: one frame, or a stereo pair whose right
// half is the view turned by minus half the stereo angle (drawn first) and whose left half
// is turned by plus half; the view ends where it started.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../render/view_gl_fixture.h"
#include "app/files.h"
#include "app/image_export.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "platform/headless/headless.h"
#include "platform/png_image.h"

namespace fs = std::filesystem;

namespace ormex::viewtest {
namespace {

class ImageExportTest : public ViewGLTest {
  protected:
    void SetUp() override {
        ViewGLTest::SetUp();
        char tmpl[] = "/tmp/ormex-export-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        RenderW = kW;
        RenderH = kH;
        Water(0, 0, 4); // off the rotation axis: a turn moves it sideways
        Water(2, 1, -3);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        ViewGLTest::TearDown();
    }
    std::vector<u8> FrameTurnedBy(f64 degrees) {
        const Matrix53 saved = gViewMatrix;
        M4RotateY(gViewMatrix, degrees * 0.017453292519943295);
        Frame();
        gViewMatrix = saved;
        return image;
    }
    std::vector<u8> Saved(const fs::path &p, i32 *w, i32 *h) {
        std::vector<u8> data, rgb;
        EXPECT_TRUE(ReadWholeFile(p.string(), &data));
        EXPECT_TRUE(DecodePNG(data, &rgb, w, h));
        return rgb;
    }
    fs::path dir_;
};

TEST_F(ImageExportTest, AMonoImageIsTheFrame) {
    Frame();
    const std::vector<u8> frame = image;
    const fs::path out = dir_ / "mono.png";
    std::snprintf(gPathAndFilename, kPathMax, "%s", out.c_str());
    ASSERT_EQ(DoSaveGLimage(0), 0u);
    i32 w = 0, h = 0;
    EXPECT_EQ(Saved(out, &w, &h), frame);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(gGLflushBuffers, 1);
}

TEST_F(ImageExportTest, AStereoPairIsTwoTurnedFramesSideBySideAndTheViewComesBack) {
    RotAngle = 8;
    M4RotateX(gViewMatrix, 0.3); // any starting view
    const Matrix53 before = gViewMatrix;
    const std::vector<u8> left = FrameTurnedBy(+4), right = FrameTurnedBy(-4);
    ASSERT_NE(left, right);
    const fs::path out = dir_ / "pair.png";
    std::snprintf(gPathAndFilename, kPathMax, "%s", out.c_str());
    ASSERT_EQ(DoSaveGLimage(1), 0u);
    i32 w = 0, h = 0;
    const std::vector<u8> rgb = Saved(out, &w, &h);
    ASSERT_EQ(w, 2 * kW);
    ASSERT_EQ(h, kH);
    const size_t row = static_cast<size_t>(kW) * 3;
    for (i32 v = 0; v < kH; ++v) {
        ASSERT_TRUE(std::equal(rgb.begin() + 2 * row * v, rgb.begin() + 2 * row * v + row,
                               left.begin() + row * v))
            << "left half, row " << v;
        ASSERT_TRUE(std::equal(rgb.begin() + 2 * row * v + row, rgb.begin() + 2 * row * (v + 1),
                               right.begin() + row * v))
            << "right half, row " << v;
    }
    EXPECT_EQ(std::memcmp(&gViewMatrix, &before, sizeof before), 0);
    EXPECT_FALSE(fs::exists(dir_ / "tmpimg.bin"));
}

TEST_F(ImageExportTest, WithoutAFrameNothingIsSaved) {
    DestroyGLContext(ctx);
    ctx = nullptr;
    const fs::path out = dir_ / "none.png";
    std::snprintf(gPathAndFilename, kPathMax, "%s", out.c_str());
    EXPECT_EQ(DoSaveGLimage(0), 1u);
    EXPECT_EQ(DoSaveGLimage(1), 1u);
    EXPECT_FALSE(fs::exists(out));
}

// A picture that cannot be saved says why, and nothing is left in the target's place: the
// folder is missing, the view has no OpenGL drawing, or the view shows fewer pixels than the
// picture asks (a window cut, a size the window does not have).
TEST_F(ImageExportTest, AFailedSaveSaysWhy) {
    Frame();
    struct Case {
        const char *what;
        fs::path target;
        i16 renderW;
        bool context;
        std::string why;
    } cases[] = {
        {"a missing folder", dir_ / "missing" / "view.png", kW, true, std::strerror(ENOENT)},
        {"a picture wider than the view", dir_ / "wide.png", kW + 60, true,
         "the 3D view shows 240 x 180 pixels, less than the 300 x 180 of the picture"},
        {"no OpenGL drawing", dir_ / "none.png", kW, false, "the 3D view has no OpenGL drawing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RenderW = c.renderW;
        GLContextRef kept = ctx;
        if (!c.context) ctx = nullptr;
        std::snprintf(gPathAndFilename, kPathMax, "%s", c.target.c_str());
        for (u32 stereo : {0u, 1u}) {
            std::string why;
            EXPECT_EQ(DoSaveGLimage(stereo, &why), 1u);
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_FALSE(fs::exists(c.target));
        }
        ctx = kept;
        RenderW = kW;
    }
    // File > Save > Image says it in its message.
    headless::SetMessageStream(nullptr);
    const fs::path missing = dir_ / "missing" / "view.png";
    headless::AnswerSaveFile(missing.string());
    SavePict(0);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_EQ(headless::Messages().back(),
              "Cannot save the image in " + missing.string() + ": " + std::strerror(ENOENT) + ".");
}

} // namespace
} // namespace ormex::viewtest
