// Off-screen OpenGL through EGL surfaceless: a lit sphere rendered with GLU and read back,
// checked against Lambert's law at a few pixels.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gl_sphere.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

constexpr int kSize = 64;

// Red channel at a pixel (row 0 at the top).
int Red(const std::vector<u8> &rgb, int x, int y) {
    return rgb[(static_cast<size_t>(y) * kSize + x) * 3];
}

TEST(OffscreenGL, ALitSphereReadsBackByLambertsLaw) {
    headless::ResetHeadless();
    GLContextRef ctx = CreateOffscreenGLContext(kSize, kSize);
    ASSERT_NE(ctx, nullptr) << "EGL surfaceless context";
    ASSERT_TRUE(SetCurrentGLContext(ctx));
    DrawLitSphere(kSize, 64);
    std::vector<u8> rgb = ReadGLPixels(ctx);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kSize * kSize * 3));
    // Background in the corner.
    EXPECT_EQ(rgb[0], 0);
    EXPECT_NEAR(rgb[2], 64, 1);
    // Samples along the horizontal through the centre; pixel centres at (x + 0.5).
    const double pixelsPerUnit = kSize / 2.5;
    for (int x : {32, 40, 48, 54}) {
        double r = ((x + 0.5) - kSize / 2.0) / pixelsPerUnit;
        double want = 255.0 * std::sqrt(std::max(0.0, 1.0 - r * r));
        EXPECT_NEAR(Red(rgb, x, kSize / 2), want, 12.0) << "x " << x;
    }
    // Symmetric left and right.
    EXPECT_NEAR(Red(rgb, 16, 32), Red(rgb, 47, 32), 6);
    // Green stays 0 on the sphere: the light is white, the material red.
    EXPECT_EQ(rgb[(32 * kSize + 32) * 3 + 1], 0);
    DestroyGLContext(ctx);
}

TEST(OffscreenGL, TheBackBufferIsWhereAFrameIsReadFrom) {
    headless::ResetHeadless();
    GLContextRef ctx = CreateOffscreenGLContext(8, 4);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(SetCurrentGLContext(ctx));
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    u8 px[3] = {0, 0, 0};
    glReadPixels(7, 3, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[1], 255);
    i32 w = 0, h = 0;
    GetGLContextSize(ctx, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    DestroyGLContext(ctx);
}

TEST(OffscreenGL, AHeadlessGraphicWindowHasAContextOfItsGLRect) {
    headless::ResetHeadless();
    WindowSpec s;
    s.bounds = {40, 40, 240, 340};
    s.openGL = true;
    s.visible = true;
    WindowRef w = NewWindow(s);
    SetWindowGLRect(w, {0, 0, 185, 285}); // scroll bars outside
    GLContextRef ctx = CreateWindowGLContext(w);
    ASSERT_NE(ctx, nullptr);
    i32 gw = 0, gh = 0;
    GetGLContextSize(ctx, &gw, &gh);
    EXPECT_EQ(gw, 285);
    EXPECT_EQ(gh, 185);
    SizeWindow(w, 400, 300);
    SetWindowGLRect(w, {0, 0, 285, 385});
    GetGLContextSize(ctx, &gw, &gh);
    EXPECT_EQ(gw, 385);
    EXPECT_EQ(gh, 285);
    ASSERT_TRUE(SetCurrentGLContext(ctx));
    DisposeWindow(w); // takes its context with it
}

// A headless window's context costs nothing until it is used: resizing it only changes the
// size it will have; reading it back first asks for the frame it should hold, once.
GLContextRef gAsked = nullptr;
int gAskedCount = 0;
void AskedForFrame(GLContextRef c) {
    gAsked = c;
    ++gAskedCount;
    ASSERT_TRUE(SetCurrentGLContext(c));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST(OffscreenGL, AHeadlessWindowContextIsMadeOnFirstUse) {
    headless::ResetHeadless();
    WindowSpec s;
    s.bounds = {40, 40, 140, 240};
    s.openGL = true;
    WindowRef w = NewWindow(s);
    GLContextRef ctx = CreateWindowGLContext(w);
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(GLContextMade(ctx));
    SizeWindow(w, 50, 20);
    SetWindowGLRect(w, {0, 0, 20, 50});
    EXPECT_FALSE(GLContextMade(ctx));
    SetGLFrameRequest(&AskedForFrame);
    gAsked = nullptr;
    gAskedCount = 0;
    std::vector<u8> rgb = ReadGLPixels(ctx);
    SetGLFrameRequest(nullptr);
    EXPECT_EQ(gAsked, ctx);
    EXPECT_TRUE(GLContextMade(ctx));
    ASSERT_EQ(rgb.size(), 50u * 20u * 3u);
    EXPECT_EQ(rgb[2], 255); // the frame drawn on request
    rgb = ReadGLPixels(ctx);
    EXPECT_EQ(gAskedCount, 1);
    // Off-screen contexts are made at once.
    GLContextRef off = CreateOffscreenGLContext(4, 4);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(GLContextMade(off));
    DestroyGLContext(off);
    DisposeWindow(w);
}

} // namespace
} // namespace ormex
