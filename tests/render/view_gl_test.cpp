// The OpenGL back end rendered off-screen (EGL): pixel samples of whole frames.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/stereo.h"
#include "model/layer_parts.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"
#include "view_gl_fixture.h"

namespace ormex::viewtest {
namespace {

TEST_F(ViewGLTest, AnAtomAppearsWhereItIsProjected) {
    Water(3, 2, 0);
    Frame();
    const Pixel p = AtModel(3, 2, 0);
    EXPECT_GT(p.r, 60);
    EXPECT_GT(p.r, 2 * p.g);
    EXPECT_GT(p.r, 2 * p.b);
    EXPECT_EQ(At(2, 2).Sum(), 0);
    EXPECT_EQ(AtModel(-3, -2, 0).Sum(), 0);
}

TEST_F(ViewGLTest, SoftwareProjectionAgreesWithOpenGLsMatrices) {
    Water(0, 0, 0);
    gViewMatrix[4][0] = 1;
    M4RotateY(gViewMatrix, 0.3);
    Frame();
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    const f64 p[3] = {4, -3, 2};
    f64 q[3];
    TransformCoord(q, p[0], p[1], p[2], gViewMatrix);
    GLdouble wx, wy, wz;
    ASSERT_EQ(gluProject(q[0], q[1], q[2], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
    i16 s[2];
    GL_IntersectScreen(s, p);
    EXPECT_EQ(s[0], static_cast<i16>(wx));
    EXPECT_EQ(s[1], static_cast<i16>(kH - static_cast<i16>(wy)));
}

TEST_F(ViewGLTest, FogDarkensTheFarSide) {
    Water(-4, 0, 6); // in front of the view centre
    Water(4, 0, -8); // behind it
    slab = 1;
    slabPos = 0;
    slabRangeDiv2 = 10;
    slabMin = -10;
    slabMax = 10;
    Frame();
    const Pixel nearAtom = AtModel(-4, 0, 6);
    const Pixel farAtom = AtModel(4, 0, -8);
    EXPECT_GT(nearAtom.r, 60);
    EXPECT_LT(farAtom.r, nearAtom.r / 2);
    // The frame left the slab as it found it.
    EXPECT_EQ(slabMin, -10);
    EXPECT_EQ(slabMax, 10);
}

TEST_F(ViewGLTest, SlabClipsWhatLiesInFrontOfIt) {
    Water(0, 0, 15);
    Water(2, 2, 0);
    slab = 1;
    slabMin = -5;
    slabMax = 5;
    Frame();
    EXPECT_EQ(AtModel(0, 0, 15).Sum(), 0);
    EXPECT_GT(AtModel(2, 2, 0).r, 60);
    slab = 0;
    Frame();
    EXPECT_GT(AtModel(0, 0, 15).r, 60);
}

TEST_F(ViewGLTest, AnaglyphBlendsTheTwoEyeColours) {
    Water(0, 0, 0);  // at the view centre both eyes see it at the same pixel
    Water(0, 4, 12); // well in front: the two images fall apart
    gStereoDisplay = 1;
    gStereoType = 3;
    RotAngle = 6;
    gGLStereoLeftColor[0] = 1, gGLStereoLeftColor[1] = 0, gGLStereoLeftColor[2] = 0;
    gGLStereoRightColor[0] = 0, gGLStereoRightColor[1] = 1, gGLStereoRightColor[2] = 1;
    Frame();
    const Pixel both = AtModel(0, 0, 0);
    EXPECT_GT(both.r, 40);
    EXPECT_GT(both.g, 40);
    // Along the row of the front atom there are pixels of one eye only.
    const f64 front[3] = {0, 4, 12};
    i16 s[2];
    GL_rendering_stereo_left = 0;
    GL_SetCameraPos();
    GL_IntersectScreen(s, front);
    bool redOnly = false, cyanOnly = false;
    for (int x = 0; x < kW; ++x) {
        const Pixel p = At(x, s[1]);
        redOnly |= p.r > 40 && p.g == 0 && p.b == 0;
        cyanOnly |= p.r == 0 && p.g > 40 && p.b > 40;
    }
    EXPECT_TRUE(redOnly);
    EXPECT_TRUE(cyanOnly);
}

TEST_F(ViewGLTest, QuadBufferedStereoFallsBackToSideBySide) {
    Water(0, 0, 0);
    gStereoDisplay = 1;
    gStereoType = 2;
    gQuadBuffersAvailable = -1;
    const size_t before = headless::Messages().size();
    Frame();
    // No stereo buffers off-screen: two half-width images, the atom in the middle of each.
    EXPECT_GT(At(kW / 4, kH / 2).r, 60);
    EXPECT_GT(At(3 * kW / 4, kH / 2).r, 60);
    EXPECT_EQ(At(kW / 2, kH / 2).Sum(), 0);
    EXPECT_EQ(headless::Messages().size(), before + 1);
    Frame();
    EXPECT_EQ(headless::Messages().size(), before + 1) << "the message is shown once";
}

TEST_F(ViewGLTest, LabelsUseTheBitmapFontsWithSpaces) {
    NewLayer(0);
    GroupRecord *g = AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, -6, 0, 0}},
                              kGroupShown | kGroupLabelShown);
    (void)g;
    gLabelDisplayKind = 1;
    gLabelColor = RGBColor{65535, 65535, 65535};
    gLabelTextSize = 10;
    gGLcomplexRendering = 0;
    Q3DatomRadius = 0.01;
    Frame();
    const f64 p[3] = {-6, 0, 0};
    i16 s[2];
    GL_IntersectScreen(s, p);
    // "HOH1" in 8 x 13 glyphs to the right of the raster position: white pixels there.
    int white = 0, rightmost = 0;
    for (int y = std::max(0, s[1] - 14); y <= std::min(kH - 1, s[1] + 3); ++y)
        for (int x = s[0]; x < std::min(kW, s[0] + 60); ++x)
            if (At(x, y).Sum() > 600) {
                ++white;
                rightmost = std::max(rightmost, x - s[0]);
            }
    EXPECT_GT(white, 20);
    EXPECT_GE(rightmost, 3 * 8); // four characters wide
    EXPECT_LT(rightmost, 4 * 8);
}

// The Angstrom sign of a distance label and the degree sign of an angle label (Latin-1
// bytes above 0x7F) are drawn: a label of the sign alone puts white pixels one glyph wide
// beside its point.
TEST_F(ViewGLTest, LabelsDrawTheAngstromAndDegreeSigns) {
    UserLabelRecord &u = DistanceLabel(-6);
    gDrawLabels = 1;
    gDistanceColor = RGBColor{65535, 65535, 65535};
    gLabelTextSize = 9;
    gGLcomplexRendering = 0;
    const f64 p[3] = {-6, 0, 0};
    for (const char *sign : {"\xC5", "\xB0"}) {
        SCOPED_TRACE(static_cast<int>(static_cast<u8>(sign[0])));
        std::snprintf(u.text, sizeof u.text, "%s", sign);
        Frame();
        i16 s[2];
        GL_IntersectScreen(s, p);
        int white = 0, rightmost = 0;
        for (int y = std::max(0, s[1] - 14); y <= std::min(kH - 1, s[1] + 3); ++y)
            for (int x = s[0]; x < std::min(kW, s[0] + 30); ++x)
                if (At(x, y).Sum() == 765) {
                    ++white;
                    rightmost = std::max(rightmost, x - s[0]);
                }
        EXPECT_GT(white, 4) << "the sign's glyph";
        EXPECT_LT(rightmost, 8) << "one 8-pixel glyph";
    }
}

// A label is drawn after every solid of the frame and over it, with a one-pixel outline of
// the background colour: a ball drawn later (a later layer) and in front of the label's
// point neither hides a pixel of its text nor shows right beside it. The text alone (the
// ball hidden) gives the glyph pixels; at 9 and 14 points (the 8 x 13 and 10 x 20 fonts).
// The label is a distance label, whose dotted line runs along the view axis.
TEST_F(ViewGLTest, LabelsLieOverLaterSolidsWithAnOutlineOfTheBackground) {
    UserLabelRecord &u = DistanceLabel(-6);
    std::snprintf(u.text, sizeof u.text, "8.88");
    NewLayer(1);
    // 3 A in front of the label's point and over the whole text.
    GroupRecord *cover = AddGroup(1, kKindHetero, "HOH", "2", {{" O  ", 8, -4.4, 0.8, 3}});
    gDrawLabels = 1;
    gDistanceColor = RGBColor{65535, 65535, 65535};
    gGLcomplexRendering = 1;
    Q3DatomRadius = 3.0;
    const f64 p[3] = {-6, 0, 0};
    auto white = [](const Pixel &q) { return q.r == 255 && q.g == 255 && q.b == 255; };
    for (const i16 size : {9, 14}) {
        SCOPED_TRACE(size);
        gLabelTextSize = size;
        cover->flags = 0;
        Frame();
        i16 s[2];
        GL_IntersectScreen(s, p);
        const int x0 = std::max(0, s[0] - 4), x1 = std::min(kW - 1, s[0] + 60);
        const int y0 = std::max(0, s[1] - 24), y1 = std::min(kH - 1, s[1] + 6);
        std::vector<std::pair<int, int>> glyph;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (white(At(x, y))) glyph.emplace_back(x, y);
        ASSERT_GT(glyph.size(), 30u) << "the text alone";
        cover->flags = kGroupShown;
        Frame();
        // The ball lies under the whole text: its red shows below the baseline.
        EXPECT_GT(At(s[0] + 12, s[1] + 3).r, 60);
        int hidden = 0, ring = 0, ringDark = 0;
        for (const auto &[x, y] : glyph)
            if (!white(At(x, y))) ++hidden;
        for (int y = y0 + 1; y < y1; ++y)
            for (int x = x0 + 1; x < x1; ++x) {
                if (white(At(x, y))) continue;
                bool nextToText = false;
                for (const auto &[gx, gy] : glyph)
                    nextToText |= std::abs(gx - x) <= 1 && std::abs(gy - y) <= 1;
                if (!nextToText) continue;
                ++ring;
                if (At(x, y).Sum() == 0) ++ringDark;
            }
        EXPECT_EQ(hidden, 0) << "text pixels hidden by the ball drawn after the label";
        EXPECT_GT(ring, 0);
        EXPECT_EQ(ringDark, ring) << "outline pixels that are not the background colour";
    }
}

TEST_F(ViewGLTest, EveryFrameTakesTheCurrentElementColours) {
    Water(0, 0, 0);
    for (f32 &c : textureO)
        c = 0; // as before the first GL_init
    Frame();
    const Pixel red = AtModel(0, 0, 0);
    EXPECT_GT(red.r, 60);
    gRGBColor[kColorOxygen] = RGBColor{0, 65535, 0};
    InitIndexedColors();
    Frame();
    const Pixel green = AtModel(0, 0, 0);
    EXPECT_GT(green.g, 60);
    EXPECT_LT(green.r, 10);
}

// Layer 0 with two groups, the first with its surface shown, the second hidden, and a surface
// of two green triangles facing the viewer: (-8, -4) (-2, -4) (-5, 4) and (2, -4) (8, -4)
// (5, 4), each vertex belonging to the group given; the first group's surface colour is the
// background's, so the vertices' own colour is drawn.
void TwoSurfaceTriangles(std::array<u16, 6> group) {
    ViewTest::NewLayer(0, kLayerVisible | kLayerDots);
    GroupRecord *shown = ViewTest::AddGroup(0, kKindHetero, "LIG", "1", {{" C1 ", 6, -50, 0, 0}},
                                            kGroupShown | kGroupSurface);
    ViewTest::AddGroup(0, kKindHetero, "LIG", "2", {{" C1 ", 6, -50, 0, 0}}, kGroupShown);
    LayerRecord &L = PDB[0];
    L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(6, sizeof(SurfaceVertex)));
    L.surfTriangles = static_cast<SurfaceTriangle *>(std::calloc(2, sizeof(SurfaceTriangle)));
    const f32 xy[6][2] = {{-8, -4}, {-2, -4}, {-5, 4}, {2, -4}, {8, -4}, {5, 4}};
    for (int v = 0; v < 6; ++v) {
        SurfaceVertex &V = L.surfVertices[v];
        V.x = xy[v][0], V.y = xy[v][1], V.z = 0;
        V.nz = 1;
        V.color = Color2Index(RGBColor{0, 65535, 0});
        V.group = group[static_cast<std::size_t>(v)];
    }
    L.surfTriangles[0] = SurfaceTriangle{{0, 1, 2}, 0};
    L.surfTriangles[1] = SurfaceTriangle{{3, 4, 5}, 0};
    L.nbSurfaceVertices = 6;
    L.nbSurfaceTriangles = 2;
    shown->surfaceColor = blackColorIndex;
}

TEST_F(ViewGLTest, SurfaceTrianglesOfShownGroupsOnly) {
    TwoSurfaceTriangles({0, 0, 0, 1, 1, 1});
    gSurfaceRenderKind = 2;
    gSurfTransparency = 0;
    Frame();
    EXPECT_GT(AtModel(-5, -1, 0).g, 60);
    EXPECT_EQ(AtModel(5, -1, 0).Sum(), 0);
    // Half transparent over a black background: about half as bright.
    const int opaque = AtModel(-5, -1, 0).g;
    gSurfTransparency = 50;
    Frame();
    const int half = AtModel(-5, -1, 0).g;
    EXPECT_NEAR(half, opaque / 2.0, opaque * 0.15);
}

// The three kinds of surface drawing and the transparency of the filled one, on two
// triangles: the left one of a group whose surface is shown, the right one joining that group
// to a group whose surface is hidden (never drawn, whatever the kind). Lit pixels are counted
// along the left triangle's base, 60 pixels long: a mesh lights all of them, the dotted mesh
// (stipple 0xFF00) half of them; inside, only the filled kind draws.
TEST_F(ViewGLTest, SurfaceKindsTransparencyAndTrianglesOfAHiddenSurface) {
    TwoSurfaceTriangles({0, 0, 0, 0, 0, 1});

    // The share of the columns along a base (y = -4, x from x0 to x0 + 6) with a lit pixel
    // within a pixel of the line; the ends are left out.
    auto litAlongBase = [&](f64 x0) {
        int lit = 0, columns = 0;
        for (f64 x = x0 + 0.5; x <= x0 + 5.5; x += 0.1) {
            const f64 p[3] = {x, -4, 0};
            i16 s[2];
            GL_IntersectScreen(s, p);
            bool any = false;
            for (int dy = -1; dy <= 1; ++dy)
                any = any || At(s[0], s[1] + dy).g > 30;
            lit += any;
            ++columns;
        }
        return static_cast<f64>(lit) / columns;
    };

    struct Case {
        u16 kind;
        i16 transparency;
        f64 baseLitMin, baseLitMax; // share of the left base lit
        bool inside;                // the left triangle's inside is drawn
    };
    const Case cases[] = {
        {0, 0, 0.35, 0.65, false}, // dotted mesh: 8 pixels on, 8 off
        {1, 0, 0.95, 1.0, false},  // mesh: the edges only
        {2, 0, 0.95, 1.0, true},   // filled
    };
    for (const Case &c : cases) {
        gSurfaceRenderKind = c.kind;
        gSurfTransparency = c.transparency;
        Frame();
        const f64 share = litAlongBase(-8);
        EXPECT_GE(share, c.baseLitMin) << "kind " << c.kind;
        EXPECT_LE(share, c.baseLitMax) << "kind " << c.kind;
        EXPECT_EQ(AtModel(-5, -1, 0).g > 30, c.inside) << "kind " << c.kind;
        // The triangle with a vertex of the hidden surface: nothing, edges or inside.
        EXPECT_EQ(litAlongBase(2), 0.0) << "kind " << c.kind;
        EXPECT_EQ(AtModel(5, -1, 0).Sum(), 0) << "kind " << c.kind;
    }

    // Transparency of the filled kind: alpha 1 - t / 100 over the black background, and an
    // alpha of 0.99 or more is drawn opaque (no blending at all).
    gSurfaceRenderKind = 2;
    gSurfTransparency = 0;
    Frame();
    const int opaque = AtModel(-5, -1, 0).g;
    ASSERT_GT(opaque, 60);
    const struct {
        i16 transparency;
        f64 share; // of the opaque brightness
    } shares[] = {{1, 1.0}, {25, 0.75}, {50, 0.5}, {90, 0.1}, {100, 0.0}};
    for (const auto &t : shares) {
        gSurfTransparency = t.transparency;
        Frame();
        const int g = AtModel(-5, -1, 0).g;
        if (t.transparency == 1)
            EXPECT_EQ(g, opaque);
        else
            EXPECT_NEAR(g, opaque * t.share, 3.0) << "transparency " << t.transparency;
        EXPECT_EQ(AtModel(5, -1, 0).Sum(), 0);
    }
}

TEST_F(ViewGLTest, LightsGoToTheFirstOpenGLLightsInOrder) {
    Water(0, 0, 0);
    Q3myPointLight[0].on = 0;
    Q3myPointLight[1].on = 1;
    Q3myPointLight[2].on = 1;
    Q3myPointLight[1].intensity = 0.5f;
    Frame();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    GLfloat amb[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    EXPECT_NEAR(amb[0], 0.2f, 1e-6);
    for (auto &l : Q3myPointLight)
        l.on = 0;
    Frame();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0) || glIsEnabled(GL_LIGHT1) || glIsEnabled(GL_LIGHT2));
}

TEST_F(ViewGLTest, LabelsFadeFromTheNearToTheFarSlabPlane) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, -6, 0, 4.9}}, kGroupShown | kGroupLabelShown);
    AddGroup(0, kKindHetero, "HOH", "2", {{" O  ", 8, -6, -4, -4.9}},
             kGroupShown | kGroupLabelShown);
    gLabelDisplayKind = 1;
    gLabelColor = RGBColor{26214, 26214, 26214}; // 0.4
    gLabelTextSize = 10;
    gGLcomplexRendering = 0;
    Q3DatomRadius = 0.01;
    slab = 1;
    slabMin = -5;
    slabMax = 5;
    Frame();
    auto brightest = [&](f64 x, f64 y, f64 z) {
        const f64 p[3] = {x, y, z};
        i16 s[2];
        GL_IntersectScreen(s, p);
        int best = 0;
        for (int yy = std::max(0, s[1] - 14); yy <= std::min(kH - 1, s[1] + 3); ++yy)
            for (int xx = std::max(0, static_cast<int>(s[0])); xx < std::min(kW, s[0] + 40); ++xx)
                if (At(xx, yy).r == At(xx, yy).g) best = std::max(best, At(xx, yy).g);
        return best;
    };
    // Factor 2 - (distance past the near plane) / (far - near): 1.99 near, 1.01 far.
    EXPECT_NEAR(brightest(-6, 0, 4.9), 0.4 * 1.99 * 255, 6);
    EXPECT_NEAR(brightest(-6, -4, -4.9), 0.4 * 1.01 * 255, 6);
}

TEST_F(ViewGLTest, EmptySceneIsTheBackground) {
    Q3DbgColor = RGBColor{0, 0, 65535};
    Frame();
    EXPECT_EQ(At(10, 10).b, 255);
    EXPECT_EQ(At(kW - 1, kH - 1).r, 0);
}

// A structure 800 A tall zoomed out to fit puts the eye about 2,500 A from the view centre:
// everything, in front of the centre and behind it, is still drawn.
TEST_F(ViewGLTest, StructureWiderThanTheFixedDepthIsDrawnWhenFitted) {
    const f64 waters[][3] = {{0, -400, 0}, {0, 0, 0}, {0, 400, 0}, {60, 0, 300}, {-60, 0, -300}};
    for (const auto &w : waters)
        Water(w[0], w[1], w[2]);
    Q3DatomRadius = 25; // big enough balls to be seen at this zoom
    WindowSpec spec;
    spec.title = "3D";
    spec.bounds = Rect{40, 0, 40 + kH, kW};
    GraphicWind.window = NewWindow(spec);
    ASSERT_NE(GraphicWind.window, nullptr);
    SetWindow(kW, kH);
    AdjustView();
    KillWindow(&GraphicWind);
    ASSERT_GT(CameraPosZ / gViewScale, 2000) << "the fit must put the eye beyond the old far plane";
    Frame();
    for (const auto &w : waters)
        EXPECT_GT(AtModel(w[0], w[1], w[2]).r, 40) << w[1] << " " << w[2];
}

} // namespace
} // namespace ormex::viewtest
