// The 3D view: the rotation each key and pixel gives, the frame points
// saved when a selection rotation begins, and the projection of side-by-side stereo.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/redraw.h"
#include "core/undo.h"
#include "model/transform.h"
#include "platform/platform.h"
#include "render/view_motion.h"
#include "settings/colors.h"
#include "view_fixture.h"
#include "view_gl_fixture.h"

namespace ormex::viewtest {
namespace {

class ViewMotion : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        RenderWithGL = 0;
        gMoveOnlySelection = 0;
        gRecomputeHbondsInRealTime = 0;
    }
    static void Layer(i16 l, bool movable) {
        NewLayer(l, kLayerVisible | (movable ? kLayerMoves : 0u));
        for (int i = 0; i < 4; ++i)
            AddSimple(l, 'G', 4, 4.0 * i + l);
    }
};

// The view target turns by one degree per pixel about the screen axis the keys choose
// (ctrl and option together only spin a selected helix; command beats option beats ctrl).
TEST_F(ViewMotion, OneDegreePerPixelAboutTheAxisOfTheKeys) {
    struct Case {
        const char *keys;
        u32 ctrl, option, command;
        f64 rx, ry, rz; // expected degrees, applied in the order x, y, z
    };
    const i32 dx = 30, dy = 20;
    const Case cases[] = {
        {"none", 0, 0, 0, dy, dx, 0},         {"ctrl", 1, 0, 0, dy, 0, 0},
        {"option", 0, 1, 0, 0, dx, 0},        {"command", 0, 0, 1, 0, 0, -dx},
        {"ctrl+command", 1, 0, 1, 0, 0, -dx}, {"option+command", 0, 1, 1, 0, 0, -dx},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        RenderWithGL = 0;
        gMoveOnlySelection = 0;
        Layer(0, true);
        RotateObject(1, 0, 0, c.ctrl, c.option, c.command);
        RotateObject(0, dx, dy, c.ctrl, c.option, c.command);
        RotateObject(2, 0, 0, c.ctrl, c.option, c.command);
        Matrix53 expected;
        LoadIndentityMatrix53(expected);
        if (c.rx != 0) M4RotateX(expected, c.rx * M_PI / 180);
        if (c.ry != 0) M4RotateY(expected, c.ry * M_PI / 180);
        if (c.rz != 0) M4RotateZ(expected, c.rz * M_PI / 180);
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(gViewMatrix[i][k], expected[i][k], 1e-12) << c.keys;
        EXPECT_EQ(UndoCode, 2) << c.keys;
    }
}

// A rotation of the selection copies every layer's frame points into their saved copy when
// it begins (the undo of the move exchanges the two).
TEST_F(ViewMotion, SelectionRotationSavesEveryLayersFramePoints) {
    Layer(0, true);
    Layer(1, false);
    PDB[0].groups[1]->flags |= kGroupSelected;
    // Frames that differ from the start values, saved copies that differ from them.
    for (i16 l = 0; l <= 1; ++l)
        for (int j = 0; j < 7; ++j)
            for (int k = 0; k < 3; ++k) {
                PDB[l].frame.p[j][k] = 10.0 * l + j + 0.1 * k;
                PDB[l].savedFrame.p[j][k] = -1;
            }
    gMoveOnlySelection = 1;
    currentControlLayer = 0;
    RotateObject(1, 0, 0, 0, 0, 0);
    for (i16 l = 0; l <= 1; ++l)
        EXPECT_EQ(std::memcmp(&PDB[l].savedFrame, &PDB[l].frame, sizeof(LayerFramePoints)), 0) << l;
    RotateObject(0, 10, 0, 0, 0, 0);
    RotateObject(2, 0, 0, 0, 0, 0);
    EXPECT_EQ(UndoCode, 10);
}

// The recording back end sees the colour set-up of OpenGL: a residue whose backbone has a
// colour and whose side chain is coloured by element draws its side chain by element (the
// backbone drawer switches the solid colours to the side chain's), and a hydrogen of a
// coloured group takes the group colour.
TEST_F(ViewMotion, RecorderFollowsTheOpenGLColourSetUp) {
    NewLayer(0);
    GroupRecord *g = AddGroup(0, 'A', "ALA", "1",
                              {{" N  ", 7, 0, 0, 0},
                               {" CA ", 6, 1, 0, 0},
                               {" C  ", 6, 2, 0, 0},
                               {" O  ", 8, 2, 1, 0},
                               {" CB ", 6, 1, -1, 0}});
    g->backboneColor = Color2Index(RGBColor{0, 65535, 0});
    g->sideColor = blackColorIndex;
    Render_Molec(0);
    const auto bonds = Of(RecordKind::Bond);
    ASSERT_FALSE(bonds.empty());
    // The backbone bonds in the group colour, the CA-CB bond (the last one) by element.
    EXPECT_EQ(bonds.front().cpk, 0);
    EXPECT_EQ(bonds.back().cpk, 1);
    EXPECT_TRUE(Near3(bonds.back().p2, 1, -1, 0));
}

// ---------------------------------------------------------------- OpenGL

// The frames of the view fixture (a 240 x 180 off-screen context, ten pixels per angstrom).
using StereoProjectionGL = ViewGLTest;

// Side-by-side stereo draws each eye with y scaled by 0.5 in its half of the window; a
// point projected after the frame (as the dots of the pass and the atom picking do) lands
// where OpenGL's own matrices put it.
TEST_F(StereoProjectionGL, SideBySideStereoProjectsWithTheEyesMatrices) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, 0, 0, 0}});
    gStereoDisplay = 1;
    gStereoType = 0;
    gBusy = 0;
    GLRender();
    ASSERT_EQ(GL_rendering_stereo_left, 1u);
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], kW / 2);
    const f64 points[][3] = {{3, 4, 0}, {-2, -5, 1}, {1, 6, -2}};
    for (const auto &p : points) {
        f64 q[3];
        TransformCoord(q, p[0], p[1], p[2], gViewMatrix);
        GLdouble wx, wy, wz;
        ASSERT_EQ(gluProject(q[0], q[1], q[2], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
        i16 s[2];
        GL_IntersectScreen(s, p);
        EXPECT_EQ(s[0], static_cast<i16>(wx)) << p[1];
        EXPECT_EQ(s[1], static_cast<i16>(kH - static_cast<i16>(wy))) << p[1];
    }
}

// With the slab on, the frame clips at the slab's own limits (the widening by 12 of the
// frame is taken off again by the camera) and fogs from the view centre to the far plane.
TEST_F(StereoProjectionGL, SlabPlanesAndFogOfAFrame) {
    NewLayer(0);
    AddGroup(0, kKindHetero, "HOH", "1", {{" O  ", 8, 0, 0, 0}});
    slab = 1;
    slabMin = -3;
    slabMax = 4;
    gBusy = 0;
    GLRender();
    EXPECT_EQ(slabMin, -3);
    EXPECT_EQ(slabMax, 4);
    const f64 d = CameraPosZ / gViewScale;
    GLdouble pr[16];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    // gluPerspective: m10 = (f + n) / (n - f), m14 = 2 f n / (n - f).
    const f64 n = pr[14] / (pr[10] - 1), f = pr[14] / (pr[10] + 1);
    EXPECT_NEAR(n, d - 4, 1e-4 * d);
    EXPECT_NEAR(f, d + 3, 1e-4 * d);
    GLfloat start = 0, end = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(start, static_cast<f32>(d));
    EXPECT_FLOAT_EQ(end, static_cast<f32>(d + 3));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    slab = 0;
    gBusy = 0;
    GLRender();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    EXPECT_NEAR(pr[14] / (pr[10] - 1), 10, 1e-4); // OpenGL keeps single precision
    EXPECT_NEAR(pr[14] / (pr[10] + 1), 2000, 0.1);
}

// The eyes of the stereo modes sit at (-+d sin(A/2), 0, d) and look at the view centre:
// the left eye on the left; A is RotAngle in modes 0 and 3, gRotAngle_HWstereo in 1.
TEST_F(ViewMotion, StereoEyePositions) {
    RenderW = 800;
    RenderH = 600;
    CameraPosZ = 0;
    AdjustCamera();
    gStereoDisplay = 1;
    RotAngle = 6;
    gRotAngle_HWstereo = 10;
    const f64 d = CameraPosZ / gViewScale;
    for (i16 mode : {0, 1, 3}) {
        gStereoType = mode;
        const f64 A = mode == 1 ? 10 : 6;
        for (u32 left : {0u, 1u}) {
            GL_rendering_stereo_left = left;
            GL_SetCameraPos();
            // eye = -R^T t of the modelview (column-major rotation R, translation t).
            const f64 *m = gCamera.modelview;
            f64 eye[3];
            for (int k = 0; k < 3; ++k)
                eye[k] = -(m[4 * k + 0] * m[12] + m[4 * k + 1] * m[13] + m[4 * k + 2] * m[14]);
            const f64 ex = d * std::sin(A * M_PI / 360) * (left ? -1 : 1);
            EXPECT_NEAR(eye[0], ex, 1e-6) << mode << left;
            EXPECT_NEAR(eye[1], 0, 1e-9) << mode << left;
            EXPECT_NEAR(eye[2], static_cast<f32>(d), 1e-6) << mode << left;
        }
    }
}

} // namespace
} // namespace ormex::viewtest
