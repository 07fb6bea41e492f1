// Solid balls and sticks drawn in bulk, checked against the same shapes drawn one by one
// with GLU quadrics under glTranslate / glRotate / glScale (how the view drew them before),
// in one off-screen context with the same camera and lights.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/reset.h"
#include "platform/platform.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/solid_batch.h"
#include "settings/settings.h"

namespace ormex {
namespace {

constexpr int kW = 320, kH = 240;

struct Instance {
    enum Kind { Ball, Sphere, Stick, Dashed } kind;
    f32 colour[3];
    f64 a[3];
    f64 b[3]; // stick end; for balls b[0] is the scale
};

class SolidBatchTest : public ::testing::Test {
  protected:
    GLContextRef context = nullptr;
    bool orthographic = false; // the camera's projection
    void SetUp() override {
        ResetAllGlobals();
        context = CreateOffscreenGLContext(kW, kH);
        if (!context || !SetCurrentGLContext(context))
            GTEST_SKIP() << "no off-screen OpenGL context on this machine";
        Q3DatomRadius = 1.2;
        Q3DbondRadius = 0.35;
        Q3DhbondRadius = 0.3;
        atomSmoothness = 2 * 2 + 3;
        spacefillAtomSmoothness = 2 * 4 + 3;
        bondSmoothness = 2 * 2 + 3;
        PrepareSolidMeshes();
    }
    void TearDown() override {
        if (context) DestroyGLContext(context);
        ResetAllGlobals();
    }

    // The camera, lights and material state of a frame of the view: perspective, one
    // directional light, colour material, depth test.
    void Camera(f64 distance, GLenum shading, bool mirror = false) {
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (orthographic) {
            // The box the perspective shows at the origin's depth.
            const f64 h = distance * std::tan(15 * M_PI / 180);
            glOrtho(-h * kW / kH, h * kW / kH, -h, h, distance / 4, distance * 4);
        } else {
            gluPerspective(30, static_cast<f64>(kW) / kH, distance / 4, distance * 4);
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, distance, 0, 0, 0, 0, 1, 0);
        if (mirror) glScalef(-1, 1, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glShadeModel(shading);
        const GLfloat pos[4] = {0.3f, 0.5f, 1.0f, 0.0f};
        const GLfloat amb[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        glEnable(GL_LIGHTING);
        const GLfloat black[4] = {0, 0, 0, 1};
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.5f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    std::vector<u8> Read() {
        glFinish();
        std::vector<u8> out(static_cast<size_t>(kW) * kH * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    std::vector<u8> Bulk(const std::vector<Instance> &scene, f64 distance, GLenum shading,
                         bool mirror = false) {
        Camera(distance, shading, mirror);
        BeginSolids();
        for (const Instance &i : scene) {
            switch (i.kind) {
            case Instance::Ball:
                AddSolidBall(kSolidBall, i.colour, i.a[0], i.a[1], i.a[2], i.b[0]);
                break;
            case Instance::Sphere:
                AddSolidBall(kSolidSphere, i.colour, i.a[0], i.a[1], i.a[2], i.b[0]);
                break;
            case Instance::Stick:
                AddSolidStick(false, i.colour, i.a, i.b);
                break;
            case Instance::Dashed:
                AddSolidStick(true, i.colour, i.a, i.b);
                break;
            }
        }
        EndSolids();
        return Read();
    }

    std::vector<u8> OneByOne(const std::vector<Instance> &scene, f64 distance, GLenum shading,
                             bool mirror = false) {
        Camera(distance, shading, mirror);
        GLUquadric *q = gluNewQuadric();
        for (const Instance &i : scene) {
            glColor3f(i.colour[0], i.colour[1], i.colour[2]);
            glPushMatrix();
            if (i.kind == Instance::Ball || i.kind == Instance::Sphere) {
                const f32 r = static_cast<f32>(i.b[0]);
                glTranslatef(static_cast<f32>(i.a[0]), static_cast<f32>(i.a[1]),
                             static_cast<f32>(i.a[2]));
                glScalef(r, r, r);
                if (i.kind == Instance::Ball)
                    gluSphere(q, Q3DatomRadius, atomSmoothness, atomSmoothness);
                else
                    gluSphere(q, 1.0, spacefillAtomSmoothness, spacefillAtomSmoothness);
            } else {
                const f64 d[3] = {i.b[0] - i.a[0], i.b[1] - i.a[1], i.b[2] - i.a[2]};
                const f64 L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                f64 angle, axis[3];
                StickRotation(d, &angle, axis);
                glTranslated(i.a[0], i.a[1], i.a[2]);
                glRotated(angle, axis[0], axis[1], axis[2]);
                glScaled(1, 1, L);
                if (i.kind == Instance::Stick) {
                    gluCylinder(q, Q3DbondRadius, Q3DbondRadius, 1.0, bondSmoothness, 1);
                } else {
                    for (int k = 0; k < 5; ++k) {
                        glPushMatrix();
                        glTranslatef(0, 0, static_cast<f32>(2 * k + 1) / 11.0f);
                        gluCylinder(q, Q3DhbondRadius, Q3DhbondRadius, 1.0 / 9.0, bondSmoothness,
                                    bondSmoothness);
                        glPopMatrix();
                    }
                }
            }
            glPopMatrix();
        }
        gluDeleteQuadric(q);
        return Read();
    }
};

struct Difference {
    int covered = 0; // pixels not background in the reference
    int coveredOther = 0;
    int off = 0; // pixels whose largest channel difference is above 3
    int worst = 0;
    long brightness = 0; // sum of every channel of the reference
    long brightnessOther = 0;
};

Difference Compare(const std::vector<u8> &ref, const std::vector<u8> &got) {
    Difference d;
    for (size_t p = 0; p < ref.size(); p += 3) {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(ref[p + k] - got[p + k]));
        d.covered += (ref[p] | ref[p + 1] | ref[p + 2]) != 0;
        d.coveredOther += (got[p] | got[p + 1] | got[p + 2]) != 0;
        d.off += worst > 3;
        d.worst = std::max(d.worst, worst);
        for (int k = 0; k < 3; ++k) {
            d.brightness += ref[p + k];
            d.brightnessOther += got[p + k];
        }
    }
    return d;
}

// Large shapes (full detail): a ball, a space-filling sphere of scale 1.7 (its normals
// shorter than 1, so darker, as under glScale), sticks across the view, along it both
// ways, an H-bond, and a ball half outside the left edge.
std::vector<Instance> LargeScene() {
    return {
        {Instance::Ball, {1, 0.2f, 0.2f}, {-6, 3, 0}, {1, 0, 0}},
        {Instance::Sphere, {0.2f, 1, 0.2f}, {5, 3, 2}, {1.7, 0, 0}},
        {Instance::Stick, {0.3f, 0.3f, 1}, {-8, -4, 0}, {-2, -1, 3}},
        {Instance::Stick, {1, 1, 0.3f}, {0, 0, -5}, {0, 0, 5}},
        {Instance::Stick, {1, 0.5f, 0}, {2, 0, 5}, {2, 0, -5}},
        {Instance::Dashed, {0.8f, 0.8f, 0.8f}, {2, -3, -2}, {8, -5, 1}},
        {Instance::Ball, {0.6f, 0.2f, 1}, {-11.6, -1, 0}, {1, 0, 0}},
        {Instance::Ball, {0.2f, 1, 1}, {-3, -6, 2}, {0.5, 0, 0}},
    };
}

TEST_F(SolidBatchTest, LargeShapesDrawAsTheQuadricsDidSmoothAndFlat) {
    for (GLenum shading : {GL_SMOOTH, GL_FLAT}) {
        SCOPED_TRACE(shading == GL_SMOOTH ? "smooth" : "flat");
        const auto ref = OneByOne(LargeScene(), 40, shading);
        const auto got = Bulk(LargeScene(), 40, shading);
        const Difference d = Compare(ref, got);
        ASSERT_GT(d.covered, 3000) << "the scene is on screen";
        // The same triangles in the same place: only a few edge pixels may round apart.
        EXPECT_LT(d.off, d.covered / 200) << "worst channel difference " << d.worst;
        EXPECT_NEAR(d.coveredOther, d.covered, d.covered / 500 + 2);
    }
}

// The chunk buffers are made once in a context and kept: frames drawn in turn in two
// contexts, then in one made after the other was destroyed, are the picture of the first
// frame, pixel for pixel (a pair of names taken for buffers of the wrong context would draw
// nothing or garbage).
TEST_F(SolidBatchTest, KeptBuffersDrawInEveryContext) {
    const auto first = Bulk(LargeScene(), 40, GL_SMOOTH);
    ASSERT_GT(Compare(first, first).covered, 3000);
    GLContextRef other = CreateOffscreenGLContext(kW, kH);
    ASSERT_TRUE(other && SetCurrentGLContext(other));
    EXPECT_EQ(Bulk(LargeScene(), 40, GL_SMOOTH), first) << "a second context";
    ASSERT_TRUE(SetCurrentGLContext(context));
    EXPECT_EQ(Bulk(LargeScene(), 40, GL_SMOOTH), first) << "the first context again";
    ASSERT_TRUE(SetCurrentGLContext(other));
    EXPECT_EQ(Bulk(LargeScene(), 40, GL_SMOOTH), first) << "the second context again";
    DestroyGLContext(context);
    context = CreateOffscreenGLContext(kW, kH);
    ASSERT_TRUE(context && SetCurrentGLContext(context));
    EXPECT_EQ(Bulk(LargeScene(), 40, GL_SMOOTH), first) << "a context made after one went";
    DestroyGLContext(other);
    ASSERT_TRUE(SetCurrentGLContext(context));
    EXPECT_EQ(Bulk(LargeScene(), 40, GL_SMOOTH), first) << "after the other went";
}

// Spheres drawn without their back faces look the same: under a mirroring camera (which
// turns the faces' winding), and where the near plane cuts a sphere, whose inside then
// shows through the cut as it always did.
TEST_F(SolidBatchTest, CulledBackFacesNeverShow) {
    struct Case {
        const char *what;
        bool mirror;
        std::vector<Instance> scene;
    };
    std::vector<Instance> cut = LargeScene();
    // Spans 26 to 32 in depth; the near plane is 10 in front of the eye at 40.
    cut.push_back({Instance::Sphere, {1, 1, 0.4f}, {1, 1, 29}, {3, 0, 0}});
    const Case cases[] = {{"mirrored camera", true, LargeScene()},
                          {"sphere cut by the near plane", false, cut}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto ref = OneByOne(c.scene, 40, GL_SMOOTH, c.mirror);
        const auto got = Bulk(c.scene, 40, GL_SMOOTH, c.mirror);
        const Difference d = Compare(ref, got);
        ASSERT_GT(d.covered, 3000);
        EXPECT_LT(d.off, d.covered / 200) << "worst channel difference " << d.worst;
        EXPECT_NEAR(d.coveredOther, d.covered, d.covered / 500 + 2);
    }
}

// Balls a few pixels across or less take fewer slices: coverage and colour stay those of
// the full tessellation within a few percent, and nothing straddling the view's edges is
// dropped. A grid of balls joined by sticks, wider and taller than the view, seen from
// three distances: about 1.1, 0.45 and 0.2 pixels per angstrom (balls of 1.4, 0.5 and
// 0.25 pixels' radius, sticks under a pixel wide).
TEST_F(SolidBatchTest, DistantShapesKeepTheirCoverageAndColour) {
    for (f64 scale : {1.0, 2.5, 5.0}) {
        SCOPED_TRACE(scale);
        std::vector<Instance> scene;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 26; ++j) {
                const f64 x = scale * (-157 + 10 * i), y = scale * (-123 + 10 * j),
                          z = (i * 7 + j * 3) % 11 - 5.0;
                const f32 c[3] = {0.3f + 0.03f * (i % 20), 0.9f - 0.03f * (j % 20), 0.5f};
                scene.push_back({Instance::Ball, {c[0], c[1], c[2]}, {x, y, z}, {1, 0, 0}});
                scene.push_back(
                    {Instance::Stick, {c[1], c[0], c[2]}, {x, y, z}, {x + 6, y + 4, z - 3}});
            }
        const auto ref = OneByOne(scene, 400 * scale, GL_SMOOTH);
        const auto got = Bulk(scene, 400 * scale, GL_SMOOTH);
        const Difference d = Compare(ref, got);
        ASSERT_GT(d.covered, 150);
        EXPECT_NEAR(d.coveredOther, d.covered, d.covered * 0.03);
        EXPECT_NEAR(static_cast<f64>(d.brightnessOther), static_cast<f64>(d.brightness),
                    d.brightness * 0.04);
        // Columns at the edges of the view are covered as in the reference.
        auto edgeCount = [](const std::vector<u8> &img) {
            int n = 0;
            for (int y = 0; y < kH; ++y)
                for (int x : {0, 1, kW - 2, kW - 1}) {
                    const size_t p = (static_cast<size_t>(y) * kW + x) * 3;
                    n += (img[p] | img[p + 1] | img[p + 2]) != 0;
                }
            return n;
        };
        if (scale == 1.0) {
            ASSERT_GT(edgeCount(ref), 0);
        }
        EXPECT_NEAR(edgeCount(got), edgeCount(ref), edgeCount(ref) * 0.1 + 2);
    }
}

// Ball-and-stick drawing: a three-dimensional zigzag of atoms (balls) joined by bonds drawn
// as two half-sticks meeting at the midpoint, some bonds pointing at the eye; a stick with
// a free end pointing at the eye, one whose far ball is narrower than the stick, and an
// H-bond. Returns the number of sticks whose tube is closed by balls.
std::vector<Instance> BallAndStickScene(f64 spread, f64 lift, int *closedSticks) {
    std::vector<Instance> scene;
    *closedSticks = 0;
    std::vector<std::array<f64, 3>> atoms;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 7; ++j)
            atoms.push_back({spread * (-8 + 2 * i + 0.6 * (j % 2)), spread * (-6 + 2 * j),
                             spread * (((i * 5 + j * 3) % 7) - 3.0) + lift});
    auto ball = [&](const std::array<f64, 3> &p, f64 scale) {
        scene.push_back({Instance::Ball, {0.9f, 0.5f, 0.3f}, {p[0], p[1], p[2]}, {scale, 0, 0}});
    };
    auto bond = [&](const std::array<f64, 3> &a, const std::array<f64, 3> &b) {
        const f64 m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        scene.push_back(
            {Instance::Stick, {0.3f, 0.8f, 0.4f}, {a[0], a[1], a[2]}, {m[0], m[1], m[2]}});
        scene.push_back(
            {Instance::Stick, {0.4f, 0.4f, 0.9f}, {m[0], m[1], m[2]}, {b[0], b[1], b[2]}});
        *closedSticks += 2;
    };
    for (size_t k = 0; k < atoms.size(); ++k) {
        ball(atoms[k], 1);
        if (k + 1 < atoms.size() && (k + 1) % 7 != 0) bond(atoms[k], atoms[k + 1]);
        if (k + 7 < atoms.size() && k % 3 == 0) bond(atoms[k], atoms[k + 7]);
        // A bond straight at the eye, its inside in full view if it were open.
        if (k % 10 == 4) {
            const std::array<f64, 3> up = {atoms[k][0], atoms[k][1], atoms[k][2] + 3 * spread};
            ball(up, 1);
            bond(atoms[k], up);
        }
    }
    // A free end pointing at the eye (its inside shows), a far ball narrower than the
    // stick, and an H-bond: these keep their back faces.
    const f64 e = spread * 12;
    scene.push_back({Instance::Ball, {1, 1, 1}, {e, 0, 0}, {1, 0, 0}});
    scene.push_back({Instance::Stick, {1, 1, 0.3f}, {e, 0, 0}, {e, 0, 3 * spread}});
    scene.push_back({Instance::Stick, {1, 0.3f, 1}, {e, -3 * spread, 0}, {e, -3 * spread, 2}});
    scene.push_back({Instance::Ball, {1, 0.3f, 1}, {e, -3 * spread, 0}, {1, 0, 0}});
    scene.push_back({Instance::Ball, {1, 0.3f, 1}, {e, -3 * spread, 2}, {0.1, 0, 0}});
    scene.push_back({Instance::Dashed, {0.8f, 0.8f, 0.8f}, {e, 3 * spread, 0}, {e, 5 * spread, 1}});
    return scene;
}

// Sticks closed by balls at both ends are drawn without their back faces: the picture is
// the former one (the quadrics one by one, and the bulk drawing with every back face) in
// near views, with balls wider than the sticks and as wide (the factory radii are equal);
// open sticks, H-bonds, sticks cut by the near plane and sticks under a pixel in radius
// (two distant views) keep theirs.
TEST_F(SolidBatchTest, ClosedSticksLoseOnlyHiddenBackFaces) {
    struct Case {
        const char *what;
        f64 atomRadius, bondRadius, spread, distance, lift;
        bool culled; // sticks of a pixel or more in radius lose their back faces
    };
    // The eye is at `distance` on +z, the near plane a quarter of the way to the origin.
    // The far views put the sticks under a pixel in radius (0.6 and 0.4): drawn whole.
    const Case cases[] = {{"wide balls, near", 1.2, 0.35, 1.0, 40, 0, true},
                          {"equal radii, near", 0.35, 0.35, 0.6, 30, 0, true},
                          {"equal radii, far", 0.35, 0.35, 2.0, 250, 0, false},
                          {"wide balls, far", 1.2, 0.35, 2.0, 400, 0, false},
                          {"cut by the near plane", 0.35, 0.35, 1.0, 40, 27, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Q3DatomRadius = c.atomRadius;
        Q3DbondRadius = c.bondRadius;
        PrepareSolidMeshes();
        int closed = 0;
        const std::vector<Instance> scene = BallAndStickScene(c.spread, c.lift, &closed);
        gSolidStickCulling = false;
        const auto whole = Bulk(scene, c.distance, GL_SMOOTH);
        EXPECT_EQ(LastSolidStickCounts().closed, 0u);
        gSolidStickCulling = true;
        const auto got = Bulk(scene, c.distance, GL_SMOOTH);
        const SolidStickCounts counts = LastSolidStickCounts();
        const Difference d = Compare(whole, got);
        ASSERT_GT(d.covered, 150);
        const int allowed = d.covered / 1000;
        EXPECT_LE(d.off, allowed) << "worst channel difference " << d.worst;
        EXPECT_NEAR(d.coveredOther, d.covered, allowed + 1);
        if (c.distance < 100) {
            const Difference q = Compare(OneByOne(scene, c.distance, GL_SMOOTH), got);
            EXPECT_LT(q.off, q.covered / 200) << "worst channel difference " << q.worst;
        }
        if (!c.culled) {
            EXPECT_EQ(counts.closed, 0u);
            EXPECT_EQ(d.off, 0);
        } else if (c.lift == 0) {
            // Every bond of the zigzag, and nothing else, lost its back faces.
            EXPECT_EQ(counts.closed, static_cast<size_t>(closed));
            EXPECT_EQ(counts.open, 3u);
        } else {
            // The near plane (at 30) cuts the sticks reaching past it: they stay open.
            EXPECT_GT(counts.closed, 0u);
            EXPECT_GT(counts.open, 0u);
        }
    }
}

// Balls and sticks under a pixel in radius are drawn as their halves facing the eye: the
// picture keeps its coverage and brightness (against the whole shapes, under a mirroring
// camera, whose eye lies the other way in the model, and under an orthographic one, whose
// eye is a direction), a stick pointing at the eye
// and H-bonds keep their tubes, and nearer shapes are not touched.
TEST_F(SolidBatchTest, ThinShapesDrawTheirFrontHalves) {
    struct Case {
        const char *what;
        f64 distance;
        bool mirror;
        bool thin; // sticks and balls under a pixel in radius
        bool orthographic;
    };
    const Case cases[] = {{"far", 250, false, true, false},
                          {"farther, mirrored", 400, true, true, false},
                          {"far, orthographic", 250, false, true, true},
                          {"near", 30, false, false, false}};
    Q3DatomRadius = 0.35;
    Q3DbondRadius = 0.35;
    PrepareSolidMeshes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        orthographic = c.orthographic;
        int closed = 0;
        std::vector<Instance> scene = BallAndStickScene(c.distance < 100 ? 0.6 : 2.0, 0, &closed);
        // A stick on the line of sight: its front half has no side to face the eye with.
        scene.push_back({Instance::Stick, {1, 1, 1}, {0, 0, -2}, {0, 0, 2}});
        gSolidFrontHalves = false;
        const auto whole = Bulk(scene, c.distance, GL_SMOOTH, c.mirror);
        EXPECT_EQ(LastSolidStickCounts().thin, 0u);
        gSolidFrontHalves = true;
        const auto got = Bulk(scene, c.distance, GL_SMOOTH, c.mirror);
        const SolidStickCounts counts = LastSolidStickCounts();
        const Difference d = Compare(whole, got);
        ASSERT_GT(d.covered, 150);
        if (!c.thin) {
            EXPECT_EQ(counts.thin, 0u);
            EXPECT_EQ(d.off, 0) << "worst channel difference " << d.worst;
            continue;
        }
        // Every stick is drawn, all but the one on the line of sight and the H-bond (and any
        // other bond pointing within a degree of the eye) as front halves.
        EXPECT_EQ(counts.thin + counts.open + counts.closed, static_cast<size_t>(closed) + 4);
        EXPECT_GE(counts.open, 2u);
        EXPECT_GT(counts.thin, static_cast<size_t>(closed) * 3 / 4);
        EXPECT_NEAR(d.coveredOther, d.covered, d.covered * 0.02);
        EXPECT_NEAR(static_cast<f64>(d.brightnessOther), static_cast<f64>(d.brightness),
                    d.brightness * 0.03);
    }
}

TEST(SolidMeshes, QuadricSphereLiesOnTheSphereWithOutwardNormalsAndFaces) {
    for (int n : {3, 7, 11}) {
        SCOPED_TRACE(n);
        const SolidMesh m = QuadricSphereMesh(2.5, n, n);
        ASSERT_EQ(m.Vertices(), static_cast<size_t>(2 + (n - 1) * n));
        ASSERT_EQ(m.triangles.size(), static_cast<size_t>(3 * 2 * n * (n - 1)));
        for (size_t v = 0; v < m.Vertices(); ++v) {
            const f32 *p = &m.pos[3 * v];
            const f32 *q = &m.normal[3 * v];
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.5, 1e-5);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(q[k], p[k] / 2.5, 1e-5);
        }
        // Every face is wound alike (counter-clockwise seen from outside) and none is empty.
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            const f32 *a = &m.pos[3 * m.triangles[t]];
            const f32 *b = &m.pos[3 * m.triangles[t + 1]];
            const f32 *c = &m.pos[3 * m.triangles[t + 2]];
            const f64 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                      w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const f64 cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                  u[0] * w[1] - u[1] * w[0]};
            const f64 centre[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
            EXPECT_GT(cross[0] * centre[0] + cross[1] * centre[1] + cross[2] * centre[2], 1e-6)
                << t / 3;
        }
    }
    EXPECT_TRUE(QuadricSphereMesh(1, 1, 5).triangles.empty());
    EXPECT_TRUE(QuadricSphereMesh(-1, 7, 7).triangles.empty());
}

TEST(SolidMeshes, QuadricCylinderIsOpenAndOutward) {
    const SolidMesh m = QuadricCylinderMesh(0.2, 1.0, 7, 2);
    ASSERT_EQ(m.Vertices(), 3u * 7u);
    ASSERT_EQ(m.triangles.size(), 3u * 2u * 7u * 2u);
    for (size_t v = 0; v < m.Vertices(); ++v) {
        const f32 *p = &m.pos[3 * v];
        const f32 *q = &m.normal[3 * v];
        EXPECT_NEAR(std::hypot(p[0], p[1]), 0.2, 1e-6);
        EXPECT_TRUE(p[2] == 0 || std::fabs(p[2] - 0.5) < 1e-6 || std::fabs(p[2] - 1) < 1e-6);
        EXPECT_NEAR(q[0], p[0] / 0.2, 1e-5);
        EXPECT_NEAR(q[1], p[1] / 0.2, 1e-5);
        EXPECT_EQ(q[2], 0);
    }
}

TEST(SolidMeshes, SlicesFollowTheSizeOnScreen) {
    // Far from the settings' outline error (over a quarter pixel): the settings' slices.
    EXPECT_EQ(SlicesForPixelRadius(7, 50), 7);
    EXPECT_EQ(SlicesForPixelRadius(7, 2.6), 7);
    EXPECT_EQ(SlicesForPixelRadius(11, 12), 11);
    // Tiny: the fewest allowed.
    EXPECT_EQ(SlicesForPixelRadius(7, 0.1), kSolidMinSlices);
    EXPECT_EQ(SlicesForPixelRadius(11, 0.5), kSolidMinSlices);
    // Never more than the settings give, and the outline within a quarter pixel otherwise.
    int previous = kSolidMinSlices;
    for (f64 px = 0.05; px < 100; px *= 1.1) {
        const int n = SlicesForPixelRadius(11, px);
        EXPECT_GE(n, previous) << px;
        EXPECT_LE(n, 11);
        if (n < 11 && n > kSolidMinSlices) {
            EXPECT_LE(px * (1 - std::cos(M_PI / n)), kSolidPixelTolerance + 1e-9) << px;
        }
        previous = n;
    }
    EXPECT_EQ(SlicesForPixelRadius(3, 0.1), 3); // coarser settings are left alone
}

} // namespace
} // namespace ormex
