// The camera: projection of model points to window pixels against the perspective formula,
// the camera distance after a resize, and zoom to fit.
#include "core/alerts.h"
#include "core/stereo.h"
#include "render/scene_internal.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

// Window pixel of a view-space point seen by the mono camera (eye on +z at d, looking at
// the origin), from the perspective formula directly.
void Analytic(const f64 v[3], f64 *x, f64 *y) {
    const f64 d = CameraPosZ / gViewScale;
    const f64 f = 1.0 / std::tan(gViewAngle * M_PI / 360.0);
    const f64 aspect = static_cast<f64>(RenderW) / RenderH;
    const f64 nx = f / aspect * v[0] / (d - v[2]);
    const f64 ny = f * v[1] / (d - v[2]);
    *x = RenderW * (nx + 1) / 2;
    *y = RenderH - RenderH * (ny + 1) / 2;
}

class CameraTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        WindowSpec spec;
        spec.title = "3D";
        spec.bounds = Rect{40, 0, 640, 800};
        GraphicWind.window = NewWindow(spec);
        ASSERT_NE(GraphicWind.window, nullptr);
        RenderWithGL = 0;
    }
    void TearDown() override {
        KillWindow(&GraphicWind);
        ViewTest::TearDown();
    }
};

TEST_F(CameraTest, ProjectionMatchesThePerspectiveFormula) {
    SetWindow(800, 600);
    gViewScale = 2.5;
    gViewMatrix[4][0] = 1.5; // translation of the view
    GL_SetCameraPos();
    const f64 points[][3] = {{0, 0, 0}, {10, -4, 3}, {-20, 7, -15}, {3, 3, 40}};
    for (const auto &p : points) {
        i16 s[2];
        GL_IntersectScreen(s, p);
        const f64 v[3] = {p[0] + 1.5, p[1], p[2]};
        f64 x, y;
        Analytic(v, &x, &y);
        EXPECT_NEAR(s[0], std::trunc(x), 1.0) << p[0];
        EXPECT_NEAR(s[1], RenderH - std::trunc(RenderH - y), 1.0) << p[0];
    }
    // The view centre projects to the middle of the window.
    const f64 c[3] = {-1.5, 0, 0};
    i16 s[2];
    GL_IntersectScreen(s, c);
    EXPECT_EQ(s[0], 400);
    EXPECT_EQ(s[1], 300);
}

TEST_F(CameraTest, UnprojectedPixelLiesOnTheNearPlaneUnderThatPixel) {
    SetWindow(800, 600);
    const i16 w[2] = {600, 450};
    f64 v[3];
    Intersect_Object(v, w);
    EXPECT_NEAR(CameraPosZ / gViewScale - v[2], gCamera.nearPlane, 1e-3);
    f64 x, y;
    Analytic(v, &x, &y);
    EXPECT_NEAR(x, 600, 1e-3);
    EXPECT_NEAR(RenderH - y, 450, 1e-3); // the window y is used unflipped
}

TEST_F(CameraTest, AdjustCameraKeepsTheEyeDistance) {
    RenderW = 800;
    RenderH = 300;
    CameraPosZ = 0;
    AdjustCamera();
    gViewScale = 1.7;
    const f64 camera = CameraPosZ, d = CameraPosZ / gViewScale;
    EXPECT_NEAR(camera, 150 / std::tan(gViewAngle * M_PI / 360.0), 1e-9);
    RenderH = 600;
    AdjustCamera();
    EXPECT_NEAR(CameraPosZ, 2 * camera, 1e-9);
    EXPECT_NEAR(gViewScale, 2 * 1.7, 1e-9);
    EXPECT_NEAR(CameraPosZ / gViewScale, d, 1e-9);
    RenderW = 1000; // the height is still the smaller side
    AdjustCamera();
    EXPECT_NEAR(CameraPosZ, 2 * camera, 1e-9);
    EXPECT_EQ(xDecal, 500);
    EXPECT_EQ(yDecal, 300);
}

TEST_F(CameraTest, AdjustViewFitsTheCornerWithOneStepToSpare) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, -10, -5, -2}, {" C2 ", 6, 12, 8, 3}});
    SetWindow(800, 600);
    AdjustView();
    const f64 corner[3] = {12, 8, 3};
    const f64 s = gViewScale;
    f64 x, y;
    gViewScale = s * 1.1; // the last scale that still fitted
    Analytic(corner, &x, &y);
    EXPECT_TRUE(x >= 0 && x <= 800 && y >= 0 && y <= 600) << x << " " << y;
    gViewScale = s * 1.21; // the first that did not
    Analytic(corner, &x, &y);
    EXPECT_TRUE(x < 0 || x > 801 || y < -1 || y > 600) << x << " " << y;
    // 0.2 x 1.1^n / 1.21 for a whole n.
    const f64 n = std::log(s * 1.21 / 0.2) / std::log(1.1);
    EXPECT_NEAR(n, std::round(n), 1e-6);
    EXPECT_EQ(GL_rendering_stereo_left, 1u);
}

TEST_F(CameraTest, AdjustViewOfOneAtomAtTheCentreStopsAtTheScaleLimit) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "XE", "1", {{"XE  ", 54, 0, 0, 0}});
    SetWindow(800, 600);
    AdjustView();
    EXPECT_GE(gViewScale, 10000);
    EXPECT_LT(gViewScale / 1.1, 10000);
}

TEST_F(CameraTest, AdjustViewWithCornerAlreadyOutside) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, 0, 0, 0}, {" C2 ", 6, 5000, 5000, 0}});
    SetWindow(800, 600);
    AdjustView();
    EXPECT_NEAR(gViewScale, 0.2 / 1.21, 1e-12);
}

TEST_F(CameraTest, AdjustViewStopsAtTheFirstUndefinedAtomOfAGroup) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "LIG", "1",
             {{" C1 ", 6, -1, -1, 0},
              {" C2 ", 6, 1, 1, 0},
              {" C3 ", 6, kUndefinedCoord, 0, 0},
              {" C4 ", 6, 400, 400, 0}});
    SetWindow(800, 600);
    AdjustView();
    const f64 corner[3] = {1, 1, 0};
    f64 x, y;
    gViewScale *= 1.1;
    Analytic(corner, &x, &y);
    EXPECT_TRUE(x >= 0 && x <= 800 && y >= 0 && y <= 600);
}

TEST_F(CameraTest, NothingShownOrNoWindow) {
    NewLayer(0, 0); // hidden layer
    AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, 1, 1, 0}});
    SetWindow(800, 600);
    gViewScale = 3;
    AdjustView();
    EXPECT_EQ(gViewScale, 3);
    PDB[0].flags |= kLayerVisible;
    KillWindow(&GraphicWind);
    AdjustView();
    EXPECT_EQ(gViewScale, 3);
}

TEST_F(CameraTest, SideBySideStereoFitsHalfTheWidth) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, -10, -1, 0}, {" C2 ", 6, 10, 1, 0}});
    SetWindow(800, 600);
    AdjustView();
    const f64 mono = gViewScale;
    gStereoDisplay = 1;
    gStereoType = 0;
    StereoDist = 160;
    AdjustView();
    EXPECT_EQ(xDecal, 400 - 160);
    // The left eye's half-width viewport holds the corner.
    const f64 corner[3] = {10, 1, 0};
    i16 s[2];
    GL_SetCameraPos();
    GL_IntersectScreen(s, corner);
    EXPECT_GE(s[0], 0);
    EXPECT_LE(s[0], 400);
    EXPECT_NEAR(gViewScale, mono, 0.25 * mono);
}

TEST_F(CameraTest, SlabPlanesAndGuards) {
    SetWindow(800, 600);
    slab = 1;
    const f64 d = CameraPosZ / gViewScale;
    // An inverted slab: far is set 2 behind near.
    slabMin = 30;
    slabMax = 10;
    f64 n, f;
    SlabPlanes(&n, &f);
    EXPECT_NEAR(n, d - 10 + 12, 1e-9);
    EXPECT_NEAR(f, n + 2, 1e-9);
    // The eye inside the slab region: a near plane of 0 is kept just in front of the eye.
    slabMin = -5;
    slabMax = d + 50;
    SlabPlanes(&n, &f);
    EXPECT_EQ(n, 0);
    GL_SetCameraPos();
    EXPECT_GT(gCamera.nearPlane, 0);
    EXPECT_TRUE(std::isfinite(gCamera.projection[10]) && std::isfinite(gCamera.projection[14]));
    // A window of zero height.
    slab = 0;
    RenderH = 0;
    GL_SetCameraPos();
    for (f64 v : gCamera.projection)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CameraTest, StereoViewportsAndEyes) {
    SetWindow(800, 600);
    gStereoDisplay = 1;
    gGlStereoVertOffset = 0;
    gStereoType = 1;
    GL_rendering_stereo_left = 1;
    GL_SetCameraPos();
    EXPECT_EQ(gCamera.viewport[1], 330);
    EXPECT_EQ(gCamera.viewport[3], 270);
    GL_rendering_stereo_left = 0;
    GL_SetCameraPos();
    EXPECT_EQ(gCamera.viewport[1], 0);
    EXPECT_EQ(gCamera.viewport[3], 270);
    gStereoType = 0;
    GL_SetCameraPos();
    EXPECT_EQ(gCamera.viewport[0], 400);
    EXPECT_EQ(gCamera.viewport[2], 400);
    // The right eye sits at +d sin(A/2) and looks at the centre: the centre stays in the
    // middle of its viewport.
    const f64 c[3] = {0, 0, 0};
    i16 s[2];
    GL_IntersectScreen(s, c);
    EXPECT_EQ(s[0], 600);
    // Without quad-buffered hardware, modes 2 and 4 are drawn side by side.
    gStereoType = 2;
    gQuadBuffersAvailable = 0;
    EXPECT_EQ(EffectiveStereoType(), 0);
    gQuadBuffersAvailable = 1;
    EXPECT_EQ(EffectiveStereoType(), 2);
    // While a motion runs without live pairs, the mono camera is used.
    gStereoType = 0;
    gGLRotationInProgress = 1;
    gLiveDrawStereoPairs = 0;
    GL_SetCameraPos();
    EXPECT_EQ(gCamera.viewport[2], 800);
}

} // namespace
} // namespace ormex::viewtest
