// Frames of the OpenGL back end rendered off-screen (EGL), read back for pixel samples.
#pragma once
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/redraw.h"
#include "platform/platform.h"
#include "render/scene_internal.h"
#include "view_fixture.h"

namespace ormex::viewtest {

// Renders whole frames through OpenGL into an off-screen context and hands tests the resulting
// pixels. SetUp replaces the recording back end with a live context, a black background and a
// fixed small view; a test then fills layers, calls Frame(), and samples the stored image by pixel
// or by model position. Samples show the last Frame() only, so a changed setting needs another
// one.
constexpr i32 kW = 240, kH = 180;

struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

class ViewGLTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        gRenderRecorder = nullptr;
        ctx = CreateOffscreenGLContext(kW, kH);
        // The skip returns from SetUp at once, but TearDown still runs, hence its null check on
        // ctx.
        if (!ctx) GTEST_SKIP() << "no off-screen OpenGL context on this machine";
        RenderWithGL = 1;
        RenderType = kRenderOpenGL;
        Q3DbgColor = RGBColor{0, 0, 0};
        // Repeated because ViewTest::SetUp made these calls before the context existed and the
        // background was set to black.
        InitIndexedColors();
        GL_init();
        gGLcomplexRendering = 1;
        Q3DatomRadius = 1.0;
        Q3DkeepAtomProportions = 0;
        Q3DuseMeshes = 1;
        gStereoDisplay = 0;
        SetWindow(kW, kH);
        gViewScale = 10; // about ten pixels per angstrom
    }
    void TearDown() override {
        if (ctx) DestroyGLContext(ctx);
        ctx = nullptr;
        ViewTest::TearDown();
    }
    void Frame() {
        gBusy = 0;
        GLRender();
        image = ReadGLPixels(ctx);
        ASSERT_EQ(image.size(), static_cast<size_t>(kW * kH * 3));
        if (const char *dump = std::getenv("ORMEX_VIEW_DUMP")) {
            // Static, so numbering continues across tests in one run and no frame overwrites an
            // earlier one.
            static int n = 0;
            const std::string path = std::string(dump) + "/frame" + std::to_string(n++) + ".ppm";
            if (FILE *f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P6 %d %d 255\n", kW, kH);
                std::fwrite(image.data(), 1, image.size(), f);
                std::fclose(f);
            }
        }
    }
    Pixel At(int x, int y) const {
        // Rows run from the top, three bytes a pixel: (2, 1) starts at (240 + 2) * 3 = 726.
        // Coordinates are not checked.
        const size_t i = (static_cast<size_t>(y) * kW + x) * 3;
        return {image[i], image[i + 1], image[i + 2]};
    }
    Pixel AtModel(f64 x, f64 y, f64 z) {
        const f64 p[3] = {x, y, z};
        i16 s[2];
        GL_IntersectScreen(s, p);
        EXPECT_TRUE(s[0] >= 0 && s[0] < kW && s[1] >= 0 && s[1] < kH) << s[0] << "," << s[1];
        // The check above does not stop the test, so clamping keeps the read inside the image.
        return At(std::clamp<int>(s[0], 0, kW - 1), std::clamp<int>(s[1], 0, kH - 1));
    }
    // A lone oxygen (a water: always drawn as a ball).
    static void Water(f64 x, f64 y, f64 z) {
        // Later atoms join the highest layer; only the first call creates layer 0.
        const i16 l = nbLayer < 0 ? 0 : nbLayer;
        if (nbLayer < 0) NewLayer(0);
        AddGroup(l, kKindHetero, "HOH", "1", {{" O  ", 8, x, y, z}});
    }
    // Layer 0 with one distance label at (x, 0, 0), its dotted line along the view axis.
    static UserLabelRecord &DistanceLabel(f64 x) {
        NewLayer(0);
        LayerRecord &L = PDB[0];
        L.userLabels = static_cast<UserLabelRecord *>(std::calloc(1, sizeof(UserLabelRecord)));
        L.nbUserLabels = 1;
        UserLabelRecord &u = L.userLabels[0];
        u.p1[0] = u.p2[0] = x;
        u.p1[2] = -1;
        u.p2[2] = 1;
        return u;
    }
    std::vector<u8> image;
};

} // namespace ormex::viewtest
