// The marching-cubes engine: every cube code against a brute-force reference, neighbouring
// cubes closing their shared faces, analytic fields whose contour area is known, real maps
// against scikit-image's marching cubes (tools/contour_reference.py wrote the figures), and
// the drawing pass's unit cell and box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>

#include <unistd.h>

#include "../model/model_fixture.h"
#include "core/folders.h"
#include "core/progress.h"
#include "maps/contour.h"
#include "maps/crystal.h"
#include "maps/density_fit.h"
#include "maps/map_draw.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using Vec = std::array<f64, 3>;
struct Tri {
    Vec p[3];
    u8 inverse;
    // The vertices in the order whose right-hand normal points toward the values above the
    // level: the engine's normal is d2 x d1 (d1 x d2 when inverted).
    std::array<Vec, 3> Oriented() const {
        return inverse ? std::array<Vec, 3>{p[0], p[1], p[2]}
                       : std::array<Vec, 3>{p[0], p[2], p[1]};
    }
};

void Collect(const f64 p0[3], const f64 p1[3], const f64 p2[3], u8 inverse, void *data) {
    auto *out = static_cast<std::vector<Tri> *>(data);
    out->push_back(
        {{Vec{p0[0], p0[1], p0[2]}, Vec{p1[0], p1[1], p1[2]}, Vec{p2[0], p2[1], p2[2]}}, inverse});
}

Vec Sub(const Vec &a, const Vec &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
f64 Dot(const Vec &a, const Vec &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Corner positions of the unit cube in the engine's order A, B, C, D, A2, B2, C2, D2.
constexpr int kCorner[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                               {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};

class Contour : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        SetUnitSteps();
        // The readers expand gzip files into the temporary folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex_contour_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        for (MapRecord &m : EMap)
            EmptyMapSlot(m);
        StartStateTest::TearDown();
        ResetFolders();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    static void SetUnitSteps() {
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k)
                EDMcell[c][k] = kCorner[c][k];
    }
    // One cube of a code at (x, y, z) whose low corners hold 0.2 and high ones 0.8 at the
    // level 0.5: every edge point is an edge midpoint. patches: the faces asked to be closed.
    static std::vector<Tri> Cube(u16 code, f32 x, f32 y, f32 z, u8 patches) {
        f32 v[8];
        for (int c = 0; c < 8; ++c)
            v[c] = (code & CornerBit(c)) ? 0.2f : 0.8f;
        for (int e = 0; e < kCubeEdges; ++e) {
            int a, b;
            CubeEdgeCorners(e, &a, &b);
            gCubeCoeff[e] = EdgeCoefficient(v[a], v[b], 0.5f);
        }
        gFacePatches = patches;
        std::vector<Tri> out;
        ContourSinkScope sink(Collect, &out);
        SolidifyCube(code, x, y, z);
        return out;
    }
};

// The sides of oriented triangles, counted +1 one way and -1 the other: a closed patch of
// surface leaves no side with a count.
using SideKey = std::array<i64, 6>;
i64 Key(f64 v) {
    return static_cast<i64>(std::llround(v * 1000.0));
}
void AddSides(std::map<SideKey, int> &sides, const std::vector<Tri> &tris) {
    for (const Tri &t : tris) {
        const auto p = t.Oriented();
        for (int i = 0; i < 3; ++i) {
            const Vec &a = p[i], &b = p[(i + 1) % 3];
            sides[{Key(a[0]), Key(a[1]), Key(a[2]), Key(b[0]), Key(b[1]), Key(b[2])}] += 1;
            sides[{Key(b[0]), Key(b[1]), Key(b[2]), Key(a[0]), Key(a[1]), Key(a[2])}] -= 1;
        }
    }
}

TEST_F(Contour, EveryCodeSeparatesItsCornersWithNormalsTowardTheHighValues) {
    for (u16 code = 1; code < 255; ++code) {
        SCOPED_TRACE(code);
        const auto tris = Cube(code, 0, 0, 0, 0);
        ASSERT_FALSE(tris.empty());
        auto low = [code](int c) { return (code & CornerBit(c)) != 0; };
        // The vertices are exactly the midpoints of the crossed edges.
        std::map<std::array<i64, 3>, int> crossed;
        for (int e = 0; e < kCubeEdges; ++e) {
            int a, b;
            CubeEdgeCorners(e, &a, &b);
            if (low(a) == low(b)) continue;
            crossed[{Key((kCorner[a][0] + kCorner[b][0]) / 2.0),
                     Key((kCorner[a][1] + kCorner[b][1]) / 2.0),
                     Key((kCorner[a][2] + kCorner[b][2]) / 2.0)}] = 0;
        }
        for (const Tri &t : tris)
            for (const Vec &p : t.p) {
                auto it = crossed.find({Key(p[0]), Key(p[1]), Key(p[2])});
                ASSERT_NE(it, crossed.end()) << "a vertex off the crossed edges";
                ++it->second;
            }
        for (const auto &[point, uses] : crossed)
            EXPECT_GT(uses, 0) << "a crossed edge without a vertex";
        // Sides through the cube's interior cancel; the open sides lie on the cube's faces
        // and meet each crossed edge of a face once (the face's contour segments).
        std::map<SideKey, int> sides;
        AddSides(sides, tris);
        std::map<std::pair<int, std::array<i64, 3>>, int> faceUse;
        for (const auto &[k, n] : sides) {
            if (n <= 0) continue;
            EXPECT_EQ(n, 1) << "a side emitted twice the same way";
            int face = -1;
            for (int axis = 0; axis < 3 && face < 0; ++axis)
                for (int side = 0; side < 2; ++side)
                    if (k[axis] == side * 1000 && k[3 + axis] == side * 1000)
                        face = 2 * axis + side;
            ASSERT_GE(face, 0) << "an open side through the inside of the cube";
            ++faceUse[{face, {k[0], k[1], k[2]}}];
            ++faceUse[{face, {k[3], k[4], k[5]}}];
        }
        for (const auto &[fp, n] : faceUse)
            EXPECT_EQ(n, 1) << "face " << fp.first << ": a crossed edge met " << n << " times";
        // Normals: the trilinear field of the corner values grows along each normal.
        auto field = [&](const Vec &p) {
            f64 s = 0;
            for (int c = 0; c < 8; ++c) {
                f64 w = 1;
                for (int k = 0; k < 3; ++k)
                    w *= kCorner[c][k] ? p[k] : 1 - p[k];
                s += w * (low(c) ? 0.2 : 0.8);
            }
            return s;
        };
        for (const Tri &t : tris) {
            const auto p = t.Oriented();
            const Vec n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
            const f64 len = std::sqrt(Dot(n, n));
            ASSERT_GT(len, 0);
            Vec c{};
            for (int k = 0; k < 3; ++k)
                c[k] = (p[0][k] + p[1][k] + p[2][k]) / 3;
            Vec up = c, down = c;
            for (int k = 0; k < 3; ++k) {
                up[k] += 1e-3 * n[k] / len;
                down[k] -= 1e-3 * n[k] / len;
            }
            EXPECT_GT(field(up), field(down)) << "a normal pointing toward the low values";
        }
    }
}

TEST_F(Contour, ComplementaryCodesEmitTheSameTrianglesWithOppositeNormals) {
    for (u16 code = 1; code < 128; ++code) {
        SCOPED_TRACE(code);
        const auto a = Cube(code, 0, 0, 0, 0);
        const auto b = Cube(static_cast<u16>(255 - code), 0, 0, 0, 0);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            for (int v = 0; v < 3; ++v)
                EXPECT_EQ(a[i].p[v], b[i].p[v]);
            EXPECT_NE(a[i].inverse, b[i].inverse);
        }
    }
    // One corner at or below the level: code 128 folds to the inverted row 127, so its
    // triangle comes with the normal flag clear.
    const auto t = Cube(128, 0, 0, 0, 0);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].inverse, 0);
}

// Two cubes sharing a face, for every pair of codes that agree on its corners along each
// axis: with the patch the walk asks for, the two cubes' sides on the shared face cancel.
TEST_F(Contour, NeighbouringCubesCloseEverySharedFace) {
    int ambiguousPairs = 0, patched = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Corner c of the upper cube lies on the shared face when its axis coordinate is 0;
        // it matches the lower cube's corner with the same other coordinates and 1 there.
        int match[8];
        for (int c = 0; c < 8; ++c) {
            match[c] = -1;
            if (kCorner[c][axis] != 0) continue;
            for (int d = 0; d < 8; ++d) {
                bool same = kCorner[d][axis] == 1;
                for (int k = 0; k < 3; ++k)
                    if (k != axis && kCorner[d][k] != kCorner[c][k]) same = false;
                if (same) match[c] = d;
            }
        }
        const int face = 2 * axis + 1;
        for (u16 lower = 1; lower < 255; ++lower)
            for (u16 upper = 1; upper < 255; ++upper) {
                bool agree = true;
                for (int c = 0; c < 8 && agree; ++c)
                    if (match[c] >= 0)
                        agree =
                            ((upper & CornerBit(c)) != 0) == ((lower & CornerBit(match[c])) != 0);
                if (!agree) continue;
                u8 patches = 0;
                if (FaceAmbiguous(lower, face)) {
                    ++ambiguousPairs;
                    if (SeparatesLowCorners(lower) != SeparatesLowCorners(upper)) {
                        patches = static_cast<u8>(1u << face);
                        ++patched;
                    }
                }
                std::map<SideKey, int> sides;
                AddSides(sides, Cube(lower, 0, 0, 0, patches));
                const f32 at[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f,
                                   axis == 2 ? 1.0f : 0.0f};
                AddSides(sides, Cube(upper, at[0], at[1], at[2], 0));
                for (const auto &[k, n] : sides)
                    if (n != 0 && k[axis] == 1000 && k[3 + axis] == 1000)
                        FAIL() << "codes " << lower << " and " << upper << " leave face " << face
                               << " open";
            }
    }
    // Some shared ambiguous faces are cut the same way, others need the patch.
    EXPECT_GT(ambiguousPairs, patched);
    EXPECT_GT(patched, 0);
}

TEST_F(Contour, EdgeCoefficients) {
    const f32 nan = std::nanf("");
    const struct {
        f32 first, second, level, t;
    } cases[] = {
        {0.2f, 0.8f, 0.5f, 0.5f},  {0.8f, 0.2f, 0.5f, 0.5f},  {0.5f, 0.8f, 0.5f, 0.0f},
        {0.8f, 0.5f, 0.5f, 1.0f},  {0.2f, 0.4f, 0.5f, -1.0f}, {0.6f, 0.9f, 0.5f, -1.0f},
        {0.5f, 0.5f, 0.5f, -1.0f}, {0.0f, 4.0f, 1.0f, 0.25f}, {nan, 0.2f, 0.5f, 0.5f},
        {nan, 0.9f, 0.5f, -1.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(EdgeCoefficient(c.first, c.second, c.level), c.t)
            << c.first << " " << c.second << " " << c.level;
}

TEST_F(Contour, AccuracySplitsPolygonsAroundTheirCentroidAndPatchesAroundTheFaceCentre) {
    // Code 3 (C2, D2 low): one quadrilateral, two triangles or four around its centroid.
    EXPECT_EQ(Cube(3, 0, 0, 0, 0).size(), 2u);
    gTriangulationAccuracy = 1;
    const auto split = Cube(3, 0, 0, 0, 0);
    ASSERT_EQ(split.size(), 4u);
    for (const Tri &t : split) { // the mean of (.5 0 1), (1 0 .5), (1 1 .5), (.5 1 1)
        EXPECT_DOUBLE_EQ(t.p[2][0], 0.75);
        EXPECT_DOUBLE_EQ(t.p[2][1], 0.5);
        EXPECT_DOUBLE_EQ(t.p[2][2], 0.75);
    }
    // Code 5 (B2, D2): an ambiguous top face; its patch meets at the face centre.
    const auto patch = Cube(5, 0, 0, 0, 1u << kFaceZ1);
    ASSERT_EQ(patch.size(), 6u);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(patch[i].p[2][0], 0.5);
        EXPECT_DOUBLE_EQ(patch[i].p[2][1], 0.5);
        EXPECT_DOUBLE_EQ(patch[i].p[2][2], 1.0);
    }
    gTriangulationAccuracy = 0;
    EXPECT_EQ(Cube(5, 0, 0, 0, 1u << kFaceZ1).size(), 4u);
    EXPECT_EQ(Cube(5, 0, 0, 0, 0).size(), 2u);
}

// ---------------------------------------------------------------- whole maps

// A map in slot 0 over grid indices 0 .. n - 1 of an orthogonal cell of spacing h, values
// from f at the grid points.
void MakeMap(int n, f64 h, const std::function<f64(f64, f64, f64)> &f) {
    MapRecord &m = EMap[0];
    EmptyMapSlot(m);
    m.grid = static_cast<f32 *>(std::malloc(sizeof(f32) * n * n * n));
    for (int k = 0; k < 3; ++k) {
        m.gridIntervals[k] = n;
        m.firstIndex[k] = 0;
        m.lastIndex[k] = n - 1;
        m.extent[k] = n;
        m.spacing[k] = h;
        m.cell[k] = h * n;
        m.cell[3 + k] = 90;
    }
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                m.grid[(z * n + y) * n + x] = static_cast<f32>(f(x * h, y * h, z * h));
    nbEmap = 1;
    curEmap = 0;
}

// Vertices merged within 1e-4 A: neighbouring cubes compute a shared edge point from its two
// ends, which can differ in the last bits. Each point gets the id of the first point near it.
class VertexIds {
  public:
    i64 Id(const Vec &p) {
        const i64 c[3] = {Cell(p[0]), Cell(p[1]), Cell(p[2])};
        for (i64 dx = -1; dx <= 1; ++dx)
            for (i64 dy = -1; dy <= 1; ++dy)
                for (i64 dz = -1; dz <= 1; ++dz) {
                    auto it = cells_.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == cells_.end()) continue;
                    for (const auto &[q, id] : it->second)
                        if (Dot(Sub(p, q), Sub(p, q)) < 1e-8) return id;
                }
        const i64 id = next_++;
        cells_[{c[0], c[1], c[2]}].push_back({p, id});
        return id;
    }

  private:
    static i64 Cell(f64 v) { return static_cast<i64>(std::floor(v * 1000.0)); }
    std::map<std::array<i64, 3>, std::vector<std::pair<Vec, i64>>> cells_;
    i64 next_ = 0;
};

// Sides of the triangles between merged vertices that no other triangle closes.
int OpenSides(const std::vector<Tri> &tris) {
    VertexIds ids;
    std::map<std::pair<i64, i64>, int> sides;
    for (const Tri &t : tris) {
        const auto p = t.Oriented();
        const i64 v[3] = {ids.Id(p[0]), ids.Id(p[1]), ids.Id(p[2])};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue; // a triangle of no area
        for (int i = 0; i < 3; ++i) {
            sides[{v[i], v[(i + 1) % 3]}] += 1;
            sides[{v[(i + 1) % 3], v[i]}] -= 1;
        }
    }
    int open = 0;
    for (const auto &[k, n] : sides)
        if (n > 0) open += n;
    return open;
}

struct MeshFigures {
    f64 area = 0;
    f64 volume = 0;
    int openSides = 0;
    std::size_t triangles = 0;
};

// Area, enclosed volume (the region above the level) and open sides of the contour of the
// whole map at a level. Vertices are merged to 1e-3 A (neighbouring cubes compute a shared
// edge point from its two ends).
MeshFigures Measure(f32 level) {
    std::vector<Tri> tris;
    ContourWholeMap(0, level, Collect, &tris);
    MeshFigures out;
    out.triangles = tris.size();
    for (const Tri &t : tris) {
        const auto p = t.Oriented();
        const Vec n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        out.area += 0.5 * std::sqrt(Dot(n, n));
        // The oriented normal points into the region above the level.
        out.volume -= Dot(p[0], Cross(p[1], p[2])) / 6.0;
    }
    out.openSides = OpenSides(tris);
    return out;
}

TEST_F(Contour, AnalyticFieldsGiveTheirAreaWithinOnePercentAndAreClosed) {
    const f64 pi = 3.14159265358979323846;
    const int n = 64;
    const f64 h = 0.5, c = n * h / 2 - 0.13; // off the grid points
    const f64 r = 10.0;
    struct Case {
        const char *name;
        std::function<f64(f64, f64, f64)> field;
        f64 area, volume;
    };
    const f64 R = 9.0, a = 3.5; // torus radii
    const f64 r2 = 7.0;         // two spheres touching at the centre
    const Case cases[] = {
        {"sphere",
         [&](f64 x, f64 y, f64 z) {
             return r - std::sqrt(Dot({x - c, y - c, z - c}, {x - c, y - c, z - c}));
         },
         4 * pi * r * r, 4.0 / 3.0 * pi * r * r * r},
        {"torus",
         [&](f64 x, f64 y, f64 z) {
             const f64 q = std::hypot(x - c, y - c) - R;
             return a - std::hypot(q, z - c);
         },
         4 * pi * pi * R * a, 2 * pi * pi * R * a * a},
        {"two touching spheres",
         [&](f64 x, f64 y, f64 z) {
             const f64 d1 =
                 std::sqrt((x - c + r2) * (x - c + r2) + (y - c) * (y - c) + (z - c) * (z - c));
             const f64 d2 =
                 std::sqrt((x - c - r2) * (x - c - r2) + (y - c) * (y - c) + (z - c) * (z - c));
             return std::max(r2 - d1, r2 - d2);
         },
         2 * 4 * pi * r2 * r2, 2 * 4.0 / 3.0 * pi * r2 * r2 * r2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        MakeMap(n, h, k.field);
        const MeshFigures f = Measure(0.0f);
        EXPECT_GT(f.triangles, 1000u);
        EXPECT_NEAR(f.area, k.area, 0.01 * k.area);
        EXPECT_NEAR(f.volume, k.volume, 0.01 * k.volume);
        EXPECT_EQ(f.openSides, 0);
    }
}

// Two spheres whose fields meet in a saddle between them: ambiguous faces on both sides of
// the level, still closed.
TEST_F(Contour, SaddleFieldsStayClosedAtEveryLevel) {
    const int n = 24;
    MakeMap(n, 1.0, [](f64 x, f64 y, f64 z) {
        auto g = [](f64 dx, f64 dy, f64 dz) {
            return std::exp(-(dx * dx + dy * dy + dz * dz) / 18.0);
        };
        return g(x - 8.3, y - 11.6, z - 11.2) + g(x - 14.9, y - 11.4, z - 11.7) +
               0.3 * std::sin(0.9 * x + 0.4 * y) * std::cos(0.7 * z);
    });
    for (f32 level : {0.1f, 0.35f, 0.6f, 0.85f}) {
        SCOPED_TRACE(level);
        std::vector<Tri> tris;
        ContourWholeMap(0, level, Collect, &tris);
        ASSERT_FALSE(tris.empty());
        std::map<SideKey, int> sides;
        AddSides(sides, tris);
        // Sides on the outer faces of the grid stay open; none inside.
        for (const auto &[k, m] : sides) {
            if (m <= 0) continue;
            bool border = false;
            for (int axis = 0; axis < 3; ++axis)
                for (i64 edge : {i64{0}, i64{(n - 1) * 1000}})
                    if (k[axis] == edge && k[3 + axis] == edge) border = true;
            EXPECT_TRUE(border) << "an open side inside the grid";
        }
    }
}

// Reference figures of scikit-image's marching cubes on the real maps, each padded with one
// plane of low values so that the contour closes (tools/contour_reference.py).
struct Reference {
    std::string map;
    f64 sigmas;
    f64 level, area, volume;
};

std::vector<Reference> References() {
    std::vector<Reference> out;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/maps/contour_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Reference r;
        s >> r.map >> r.sigmas >> r.level >> r.area >> r.volume;
        if (s) out.push_back(r);
    }
    return out;
}

// The stored block of slot 0 with one plane of `low` around it.
void PadMap(f32 low) {
    MapRecord &m = EMap[0];
    const i32 e[3] = {m.extent[0] + 2, m.extent[1] + 2, m.extent[2] + 2};
    f32 *g = static_cast<f32 *>(std::malloc(sizeof(f32) * e[0] * e[1] * e[2]));
    for (i64 i = 0; i < static_cast<i64>(e[0]) * e[1] * e[2]; ++i)
        g[i] = low;
    for (i32 z = 0; z < m.extent[2]; ++z)
        for (i32 y = 0; y < m.extent[1]; ++y)
            std::memcpy(g + ((static_cast<i64>(z) + 1) * e[1] + y + 1) * e[0] + 1,
                        m.grid + (static_cast<i64>(z) * m.extent[1] + y) * m.extent[0],
                        sizeof(f32) * m.extent[0]);
    std::free(m.grid);
    m.grid = g;
    for (int k = 0; k < 3; ++k) {
        m.firstIndex[k] -= 1;
        m.lastIndex[k] += 1;
        m.extent[k] = e[k];
    }
}

TEST_F(Contour, RealMapsMatchScikitImageWithinOnePercent) {
    const auto refs = References();
    ASSERT_FALSE(refs.empty());
    int compared = 0;
    for (const Reference &r : refs) {
        SCOPED_TRACE(r.map + " at " + std::to_string(r.sigmas) + " sigma");
        std::string path = std::string(ORMEX_FIXTURES) + "/maps/" + r.map;
        if (std::FILE *f = std::fopen(path.c_str(), "rb"))
            std::fclose(f);
        else
            path = std::string(ORMEX_SHARED_DATA) + "/examples/maps/" + r.map;
        std::FILE *probe = std::fopen(path.c_str(), "rb");
        if (!probe) continue; // a shared map not beside the repository
        std::fclose(probe);
        for (MapRecord &m : EMap)
            EmptyMapSlot(m);
        nbEmap = 0;
        curEmap = 0;
        ASSERT_EQ(LoadCCP4Map(path.c_str()), 0u);
        nbEmap = 1;
        const MapRecord &m = EMap[0];
        EXPECT_NEAR(m.sigma * r.sigmas, r.level, 1e-4 * std::fabs(r.level) + 1e-6);
        const MapStatistics st = ComputeMapStatistics(m.grid, MapPointCount(m));
        PadMap(st.min - 1.0f);
        const MeshFigures f = Measure(static_cast<f32>(r.level));
        EXPECT_NEAR(f.area, r.area, 0.01 * r.area);
        EXPECT_NEAR(f.volume, r.volume, 0.01 * r.volume);
        EXPECT_EQ(f.openSides, 0);
        ++compared;
    }
    EXPECT_GE(compared, 2);
}

// ---------------------------------------------------------------- the drawing pass

struct Segment {
    Vec a, b;
    bool dotted;
    bool ownColour;
    u32 colour;
};
std::vector<Segment> gSegments;
i16 gBackend = kContourLines;

void RecordLine(const f64 a[3], const f64 b[3], bool dotted, const u32 *colour) {
    gSegments.push_back(
        {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, dotted, colour != nullptr, colour ? *colour : 0u});
}

class DrawPass : public Contour {
  protected:
    void SetUp() override {
        Contour::SetUp();
        gSegments.clear();
        gBackend = kContourLines;
        ContourView view;
        view.backend = [] { return gBackend; };
        view.line = RecordLine;
        InstallContourView(view);
    }
    void TearDown() override {
        InstallContourView(ContourView{});
        Contour::TearDown();
    }
};

TEST_F(DrawPass, AMapWithoutValuesDrawsItsCellAsSolidLinesOfFifteenPieces) {
    MapRecord &m = EMap[0];
    EmptyMapSlot(m);
    const f64 cell[6] = {32, 48, 64, 90, 90, 90};
    std::memcpy(m.cell, cell, sizeof cell);
    m.drawCell = 1;
    curEmap = 0;
    nbEmap = 1;
    DrawEmap(1.0f);
    ASSERT_EQ(gSegments.size(), 12u * 15u);
    // The axes first: a in red, b in green, c in blue, each 15 pieces of its 16 intervals.
    RGBColor red, green, blue;
    SetRGBColor(&red, 1, 0, 0);
    SetRGBColor(&green, 0, 1, 0);
    SetRGBColor(&blue, 0.3, 0.3, 1.0);
    const u32 axis[3] = {Color2Index(red), Color2Index(green), Color2Index(blue)};
    for (int e = 0; e < 3; ++e)
        for (int i = 0; i < 15; ++i) {
            const Segment &s = gSegments[e * 15 + i];
            ASSERT_TRUE(s.ownColour);
            EXPECT_EQ(s.colour, axis[e]);
            EXPECT_FALSE(s.dotted);
            EXPECT_NEAR(std::sqrt(Dot(Sub(s.b, s.a), Sub(s.b, s.a))), cell[e] / 15, 1e-9);
        }
    for (std::size_t i = 45; i < gSegments.size(); ++i)
        EXPECT_FALSE(gSegments[i].ownColour);
    // Level above 9999.9 and a map with values: the cell alone, dashed, a coloured dash
    // every fifth.
    gSegments.clear();
    MakeMap(8, 1.0, [](f64 x, f64, f64) { return x; });
    m.drawCell = 1;
    DrawEmap(10000.0f);
    ASSERT_EQ(gSegments.size(), 12u * 4u); // 7 pieces of 8 intervals, every second drawn
    int named = 0;
    for (const Segment &s : gSegments)
        named += s.ownColour && s.colour == gIndexColor[5];
    EXPECT_EQ(named, 0); // k = 8 is past the 7 pieces
}

TEST_F(DrawPass, ContourLinesFollowTheDottedFlagAndTheBox) {
    const f64 c = 7.9;
    MakeMap(16, 1.0, [&](f64 x, f64 y, f64 z) {
        return 5 - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    });
    MapRecord &m = EMap[0];
    m.displayStyle = 0;
    Check_EmapBoundaries(0, 0, 0, 15, 15, 15);
    EMapDotted = 1;
    DrawEmap(0.0f);
    ASSERT_FALSE(gSegments.empty());
    EXPECT_EQ(gSegments.size() % 3, 0u);
    for (const Segment &s : gSegments)
        EXPECT_TRUE(s.dotted);
    const std::size_t whole = gSegments.size();
    // Half the box along x: fewer lines, all within it.
    gSegments.clear();
    EMapDotted = 0;
    Check_EmapBoundaries(0, 0, 0, 7, 15, 15);
    DrawEmap(0.0f);
    EXPECT_LT(gSegments.size(), whole);
    EXPECT_GT(gSegments.size(), 0u);
    for (const Segment &s : gSegments) {
        EXPECT_FALSE(s.dotted);
        EXPECT_LE(s.a[0], 7.0 + 1e-9);
        EXPECT_LE(s.b[0], 7.0 + 1e-9);
    }
    // A box one point thick gives no cube.
    gSegments.clear();
    Check_EmapBoundaries(4, 0, 0, 4, 15, 15);
    DrawEmap(0.0f);
    EXPECT_TRUE(gSegments.empty());
    // No back end that draws lines: nothing.
    gBackend = kContourNone;
    Check_EmapBoundaries(0, 0, 0, 15, 15, 15);
    DrawEmap(0.0f);
    EXPECT_TRUE(gSegments.empty());
}

// The walk looks for a key between planes once half a second of real time has gone (a
// clock of the test's, one millisecond a line, with the tick clock moving as well): Esc
// stops it (the cell is still drawn), another key is taken and the walk goes on.
i64 gLineClockMs = 0;
i64 LineClock() {
    return gLineClockMs;
}
void TickingLine(const f64 a[3], const f64 b[3], bool dotted, const u32 *colour) {
    RecordLine(a, b, dotted, colour);
    headless::AdvanceTicks(1);
    gLineClockMs += 1000 / 60;
}
struct LineClockScope {
    LineClockScope() { SetLongJobClock(&LineClock); }
    ~LineClockScope() { SetLongJobClock(nullptr); }
};

TEST_F(DrawPass, EscapeStopsTheWalkBetweenPlanesAndTheCellIsStillDrawn) {
    ContourView view;
    view.backend = [] { return gBackend; };
    view.line = TickingLine;
    InstallContourView(view);
    const LineClockScope clock;
    MakeMap(24, 1.0,
            [](f64 x, f64 y, f64 z) { return std::sin(0.7 * x) * std::cos(0.5 * y) + 0.1 * z; });
    MapRecord &m = EMap[0];
    m.displayStyle = 0;
    Check_EmapBoundaries(0, 0, 0, 23, 23, 23);
    DrawEmap(0.3f);
    const std::size_t whole = gSegments.size();
    ASSERT_GT(whole, 1000u);
    for (char key : {'a', static_cast<char>(kEscapeCharCode)}) {
        SCOPED_TRACE(static_cast<int>(key));
        gSegments.clear();
        m.drawCell = 1;
        PostEvent(kKeyDown, static_cast<u8>(key));
        DrawEmap(0.3f);
        EXPECT_FALSE(EventAvail(EventMask(kKeyDown), nullptr)) << "the key is taken";
        const std::size_t cell = 12 * 12; // 24 intervals: 23 pieces, every second one drawn
        if (key == 'a') {
            EXPECT_EQ(gSegments.size(), whole + cell);
        } else {
            EXPECT_LT(gSegments.size(), whole / 2);
            EXPECT_GT(gSegments.size(), cell);
        }
        // The last lines are the cell's, its three axes first.
        EXPECT_TRUE(gSegments[gSegments.size() - cell].ownColour);
    }
}

// Style 1: every pass contours the box around the atom of the last centring, so the contour
// follows the centring; a moved layer's atom is brought back into the map's frame.
TEST_F(DrawPass, TheBoxFollowsTheCentreAtom) {
    MakeMap(40, 0.5, [](f64 x, f64, f64) { return x; });
    MapRecord &m = EMap[0];
    m.displayStyle = 1;
    for (f64 &hs : m.halfSize)
        hs = 2.0; // 4 grid points
    testing::MakeLayer(0, "AG");
    m.layer = 0;
    PDB[0].groups[0]->coords()[1][0] = 5.0;
    PDB[0].groups[0]->coords()[1][1] = 6.0;
    PDB[0].groups[0]->coords()[1][2] = 7.0;
    PDB[0].groups[1]->coords()[3][0] = 15.2;
    PDB[0].groups[1]->coords()[3][1] = 10.0;
    PDB[0].groups[1]->coords()[3][2] = 1.0;
    curCenterLayer = 0;
    curCenterGroup = 0;
    curCenterAtom = 1;
    DrawEmap(5.0f);
    EXPECT_EQ(m.shownFirst[0], 6);
    EXPECT_EQ(m.shownLast[0], 14);
    EXPECT_EQ(m.shownFirst[2], 10);
    EXPECT_EQ(m.shownLast[2], 18);
    const std::size_t first = gSegments.size();
    EXPECT_GT(first, 0u);
    for (const Segment &s : gSegments) // the plane x = 5 inside the box
        EXPECT_NEAR(s.a[0], 5.0, 1e-6);
    curCenterGroup = 1;
    curCenterAtom = 3;
    DrawEmap(5.0f);
    EXPECT_EQ(m.shownFirst[0], 26);
    EXPECT_EQ(m.shownLast[0], 34);
    EXPECT_EQ(m.shownFirst[2], 0);
    EXPECT_EQ(m.shownLast[2], 6);
    EXPECT_EQ(gSegments.size(), first) << "the plane x = 5 lies outside the new box";
}

TEST_F(DrawPass, TheBoxAroundACentreIsClampedIntoTheStoredBlock) {
    MakeMap(16, 0.5, [](f64, f64, f64) { return 0.0; });
    MapRecord &m = EMap[0];
    for (f64 &hs : m.halfSize)
        hs = 2.0; // 4 grid points
    SetEDMcell(0);
    const f64 centre[3] = {3.2, 0.3, 7.9};
    MapBoxAround(m, centre);
    EXPECT_EQ(m.shownFirst[0], 2);
    EXPECT_EQ(m.shownLast[0], 10);
    EXPECT_EQ(m.shownFirst[1], 0);
    EXPECT_EQ(m.shownLast[1], 4);
    EXPECT_EQ(m.shownFirst[2], 11);
    EXPECT_EQ(m.shownLast[2], 15);
}

// Boxes, centres and half-sizes past the ends of i32 or not numbers: the box stays within
// the stored block, and a box past the block draws what the block itself draws.
TEST_F(DrawPass, ABoxPastTheStoredBlockDrawsTheBlock) {
    const f64 c = 7.9;
    MakeMap(16, 1.0, [&](f64 x, f64 y, f64 z) {
        return 5 - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    });
    MapRecord &m = EMap[0];
    m.displayStyle = 0;
    Check_EmapBoundaries(0, 0, 0, 15, 15, 15);
    DrawEmap(0.0f);
    const std::vector<Segment> block = gSegments;
    ASSERT_FALSE(block.empty());
    const i32 firsts[][3] = {{-2000000000, 0, 0}, {INT32_MIN, INT32_MIN, INT32_MIN}, {0, 0, 0}};
    const i32 lasts[][3] = {{15, 15, 15}, {INT32_MAX, INT32_MAX, INT32_MAX}, {2000000000, 15, 99}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::memcpy(m.shownFirst, firsts[i], sizeof m.shownFirst);
        std::memcpy(m.shownLast, lasts[i], sizeof m.shownLast);
        for (u8 coarse : {0, 1}) {
            std::memset(m.coarse, coarse, 3);
            gSegments.clear();
            DrawEmap(0.0f);
            if (coarse) {
                EXPECT_FALSE(gSegments.empty());
                continue;
            }
            ASSERT_EQ(gSegments.size(), block.size());
            for (std::size_t k = 0; k < block.size(); ++k)
                ASSERT_TRUE(gSegments[k].a == block[k].a && gSegments[k].b == block[k].b) << k;
        }
        std::memset(m.coarse, 0, 3);
    }
}

TEST_F(DrawPass, TheBoxAroundACentreStaysInTheBlockWhateverTheSizes) {
    MakeMap(16, 0.5, [](f64, f64, f64) { return 0.0; });
    MapRecord &m = EMap[0];
    SetEDMcell(0);
    const f64 inf = std::numeric_limits<f64>::infinity(), nan = std::nan("");
    struct Case {
        f64 half;
        f64 centre;
        i32 first, last; // on every axis
    };
    const Case cases[] = {
        {1e300, 3.0, 0, 15},   {inf, 3.0, 0, 15},  {nan, 3.0, 6, 6}, {-inf, 3.0, 15, 0},
        {2.0, 1e30, 15, 15},   {2.0, -1e30, 0, 0}, {2.0, nan, 0, 4}, {2.0, inf, 0, 4},
        {1e300, 1e300, 0, 15}, {0.0, 3.0, 6, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.half << " around " << c.centre);
        for (f64 &hs : m.halfSize)
            hs = c.half;
        const f64 centre[3] = {c.centre, c.centre, c.centre};
        MapBoxAround(m, centre);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.shownFirst[k], c.first);
            EXPECT_EQ(m.shownLast[k], c.last);
        }
    }
}

// The program's own potential-map file with a displayed box far outside its grid: the read
// brings it into the grid with a note, and the map then draws.
TEST_F(DrawPass, APotentialFileWithABoxOutsideItsGridIsBroughtIntoItAndDraws) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/maps/hostile/shown_box.pot";
    PotentialGrid g;
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    ASSERT_EQ(ReadPotentialMap(path.c_str(), g), 0);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(headless::Messages()[0],
              "The displayed box or display style of the potential map were out of its grid; "
              "they were brought into it (shown_box.pot).");
    EXPECT_EQ(g.displayStyle, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(g.shownFirst[k], g.firstIndex[k]);
        EXPECT_LE(g.shownFirst[k], g.shownLast[k]);
        EXPECT_LE(g.shownLast[k], g.lastIndex[k]);
    }
    ASSERT_TRUE(PotentialGridToSlot(g, 0));
    nbEmap = 1;
    curEmap = 0;
    gSegments.clear();
    DrawEmap(0.0f);
    EXPECT_FALSE(gSegments.empty());
}

// ---------------------------------------------------------------- triangulation

// Two spheres of density, each around the atoms of one group of a two-group layer.
class Triangulate : public Contour {
  protected:
    void SetUp() override {
        Contour::SetUp();
        testing::MakeLayer(0, "AG");
        for (u16 g = 0; g < 2; ++g)
            for (u16 a = 0; a < 4; ++a) {
                f64 *p = PDB[0].groups[g]->coords()[a];
                p[0] = centre_[g][0] + 0.3 * a;
                p[1] = centre_[g][1];
                p[2] = centre_[g][2];
            }
        MakeMap(40, 0.5, [this](f64 x, f64 y, f64 z) {
            f64 v = -1;
            for (const auto &c : centre_)
                v = std::max(v, 4.0 - std::sqrt((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) +
                                                (z - c[2]) * (z - c[2])));
            return v;
        });
        EMap[0].displayStyle = 0;
        Check_EmapBoundaries(0, 0, 0, 39, 39, 39);
        EMap[0].sigma = 1.0f;
        EMap[0].level[0] = 0.0f;
        EMap[0].showLevel[0] = 1;
        EMap[0].showLevel[1] = 0;
    }
    const f64 centre_[2][3] = {{5.1, 9.7, 9.9}, {14.6, 9.8, 10.2}};
};

TEST_F(Triangulate, TheContoursBecomeAClosedSurfaceOwnedByTheNearestGroups) {
    ASSERT_EQ(DoTriangulateMap(0), 0u);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceTriangles, 500u);
    // Every directed side of a triangle is met once the other way.
    std::map<std::pair<u32, u32>, int> sides;
    f64 area = 0;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        Vec p[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_LT(T.v[i], L.nbSurfaceVertices);
            const SurfaceVertex &V = L.surfVertices[T.v[i]];
            p[i] = {V.x, V.y, V.z};
            sides[{T.v[i], T.v[(i + 1) % 3]}] += 1;
            sides[{T.v[(i + 1) % 3], T.v[i]}] -= 1;
        }
        const Vec n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        area += 0.5 * std::sqrt(Dot(n, n));
    }
    for (const auto &[k, n] : sides)
        EXPECT_EQ(n, 0);
    const f64 sphere = 4 * 3.14159265358979323846 * 16;
    EXPECT_NEAR(area, 2 * sphere, 0.02 * 2 * sphere);
    // Each vertex belongs to the group whose sphere it lies on; its normal points inward,
    // toward the higher density.
    u32 perGroup[2] = {0, 0};
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        const int g = V.x < (centre_[0][0] + centre_[1][0]) / 2 ? 0 : 1;
        EXPECT_EQ(V.group, g);
        ++perGroup[V.group & 1];
        const Vec out = Sub({V.x, V.y, V.z}, {centre_[g][0], centre_[g][1], centre_[g][2]});
        EXPECT_LT(Dot(out, {V.nx, V.ny, V.nz}), 0);
        if (v > 0) {
            EXPECT_LE(L.surfVertices[v - 1].group, V.group) << "vertices ordered by group";
        }
    }
    EXPECT_GT(perGroup[0], 100u);
    EXPECT_GT(perGroup[1], 100u);
    EXPECT_TRUE(L.groups[0]->flags & kGroupSurface);
    EXPECT_TRUE(L.groups[1]->flags & kGroupSurface);
    EXPECT_EQ(L.groups[0]->surfaceColor, Color2Index(EMap[0].levelColor[0]));
    EXPECT_NE(EMap[0].grid, nullptr) << "the map keeps its values";
}

// Each vertex belongs to the atom nearest to the grid point nearest to it, the first of
// equals in group and atom order, as a search over every atom finds it; returns how many
// atoms own vertices.
int ExpectOwnersAsABruteForceSearch(i16 layer) {
    const LayerRecord &L = PDB[layer];
    EXPECT_GT(L.nbSurfaceVertices, 100u);
    std::map<std::pair<u16, u16>, u32> owners;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        f64 q[3];
        const f64 at[3] = {V.x, V.y, V.z};
        for (int k = 0; k < 3; ++k)
            q[k] = 0.5 * std::clamp<f64>(std::llround(at[k] / 0.5), 0, 39);
        u16 bestG = 0, bestA = 0;
        f64 best = 1e300;
        for (u16 g = 0; g < L.nbGroups; ++g)
            for (u16 a = 0; a < L.groups[g]->atomCount; ++a) {
                const f64 *p = L.groups[g]->coords()[a];
                const f64 d2 = (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                               (p[2] - q[2]) * (p[2] - q[2]);
                if (d2 < best) {
                    best = d2;
                    bestG = g;
                    bestA = a;
                }
            }
        EXPECT_EQ(V.group, bestG) << "vertex " << v;
        EXPECT_EQ(V.atom, bestA) << "vertex " << v;
        if (V.group != bestG || V.atom != bestA) break;
        ++owners[{bestG, bestA}];
    }
    return static_cast<int>(owners.size());
}

// Atoms far from the map (80 A): the owners are still the nearest atoms.
TEST_F(Triangulate, AMapFarFromTheAtomsIsOwnedAsABruteForceSearchOwnsIt) {
    // Group 0 80 A below the map along x, group 1 80 A above it, their atoms 8 A apart
    // along y.
    for (u16 g = 0; g < 2; ++g)
        for (u16 a = 0; a < 4; ++a) {
            f64 *p = PDB[0].groups[g]->coords()[a];
            p[0] = g == 0 ? -80.0 : 100.0;
            p[1] = 8.0 * a - 4.0;
            p[2] = 10.0;
        }
    ASSERT_EQ(DoTriangulateMap(0), 0u);
    // The case is not trivial: vertices go to more than one atom.
    EXPECT_GT(ExpectOwnersAsABruteForceSearch(0), 1);
}

// Atoms spread through and around the two spheres (a fixed pseudo-random draw, some on
// the same point, some without a position): many atoms own vertices, each vertex its
// nearest.
TEST_F(Triangulate, AtomsAmongTheContoursOwnThemAsABruteForceSearchOwnsThem) {
    testing::MakeLayer(1, "AGSTVLIKRE");
    u64 seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<f64>(seed >> 11) / static_cast<f64>(1ull << 53);
    };
    LayerRecord &L = PDB[1];
    for (u16 g = 0; g < L.nbGroups; ++g)
        for (u16 a = 0; a < L.groups[g]->atomCount; ++a) {
            f64 *p = L.groups[g]->coords()[a];
            for (int k = 0; k < 3; ++k)
                p[k] = -2.0 + 24.0 * next();
        }
    // Two atoms on one point: the first in group and atom order owns its vertices.
    for (int k = 0; k < 3; ++k)
        L.groups[5]->coords()[1][k] = L.groups[2]->coords()[0][k];
    L.groups[7]->coords()[2][0] = std::nan("");
    ASSERT_EQ(DoTriangulateMap(1), 0u);
    EXPECT_GE(ExpectOwnersAsABruteForceSearch(1), 10);
}

TEST_F(Triangulate, AMapWithoutValuesIsRefusedAndLeavesTheSurface) {
    ASSERT_EQ(DoTriangulateMap(0), 0u);
    const u32 triangles = PDB[0].nbSurfaceTriangles;
    std::free(EMap[0].grid);
    EMap[0].grid = nullptr;
    const std::size_t before = headless::Messages().size();
    EXPECT_EQ(DoTriangulateMap(0), 1u);
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, triangles);
    EXPECT_EQ(headless::Messages().size(), before + 1);
}

TEST_F(Triangulate, APotentialIsSplitBySignWithNormalsOutOfThePositiveRegion) {
    EMap[0].potentialKind = 1;
    EMap[0].level[0] = 1.0f; // contour at +1: inside the spheres
    ASSERT_EQ(DoTriangulateMap(0), 0u);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceVertices, 0u);
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        EXPECT_EQ(V.group, 0) << "positive values belong to group 0";
        const int g = V.x < (centre_[0][0] + centre_[1][0]) / 2 ? 0 : 1;
        const Vec out = Sub({V.x, V.y, V.z}, {centre_[g][0], centre_[g][1], centre_[g][2]});
        EXPECT_GT(Dot(out, {V.nx, V.ny, V.nz}), 0);
    }
}

// ---------------------------------------------------------------- density fitting

TEST_F(Contour, TheScorerKeepsTheClosestVertexAndItsNormals) {
    // Atom 0 lies 3.6 A above a vertex, atom 1 exactly on one, atom 2 1 A below the
    // triangle's plane next to the vertex whose normal points up (toward the low values).
    const f64 atoms[3][3] = {{0, 0, 3.6}, {10, 0, 0}, {20, 0, -1}};
    LoadFitAtoms(atoms, 3);
    auto tri = [](f64 x, u8 inverse) {
        // d1 x d2 = +z for the vertex order below: the scorer's normal points up.
        UpdateClosestPoints(x, 0, 0, x + 1, 0, 0, x, 1, 0, inverse);
    };
    tri(0, 0);
    tri(10, 0);
    tri(20, 0);
    // The same vertex met again within 0.0001 A^2: normals add up.
    UpdateClosestPoints(20.005, 0, 0, 25, 0, 0, 20, 5, 0, 0);
    EXPECT_NEAR(EDMfit.normal[2][2], 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(EDMfit.closest[2][0], 20.0) << "the vertex met again is kept";
    ScoreFitAtoms();
    EXPECT_EQ(EDMfit.inside[0], 0) << "3.6 A away: outside whatever the normal";
    EXPECT_NEAR(EDMfit.dist[0], 3.6, 1e-6);
    EXPECT_EQ(EDMfit.inside[1], 1) << "on its vertex: inside";
    EXPECT_EQ(EDMfit.dist[1], 0.0f);
    EXPECT_EQ(EDMfit.inside[2], 1) << "behind the normal: inside";
    EXPECT_EQ(EDMfit.insideCount, 2);
    EXPECT_EQ(EDMfit.outsideCount, 1);
    EXPECT_NEAR(EDMfit.score, -3.6 + 0 + 1.0, 1e-5);
    // Inverted triangles point the normal down: atom 2 is then outside.
    LoadFitAtoms(atoms, 3);
    tri(20, 1);
    ScoreFitAtoms();
    EXPECT_EQ(EDMfit.inside[2], 0);
    // No contour at all: every atom outside.
    LoadFitAtoms(atoms, 3);
    ScoreFitAtoms();
    EXPECT_EQ(EDMfit.outsideCount, 3);
}

TEST_F(Contour, FittingFindsTheAtomsInsideTheDensity) {
    // A ball of density of radius 3 A; the group's atoms 1 A from its centre are inside, those
    // 5 A away outside.
    const f64 c = 10.1;
    MakeMap(40, 0.5, [&](f64 x, f64 y, f64 z) {
        return 3.0 - std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    });
    EMap[0].sigma = 1.0f;
    testing::MakeLayer(0, "A");
    GroupRecord *G = PDB[0].groups[0];
    const f64 offsets[4] = {1.0, -1.0, 5.0, -5.0};
    for (u16 a = 0; a < 4; ++a) {
        G->coords()[a][0] = c + offsets[a];
        G->coords()[a][1] = c;
        G->coords()[a][2] = c;
    }
    {
        DensityFitScope scope(7.6);
        FitEmap222(0, 0, 0, 0, 0.0f);
    }
    ASSERT_EQ(EDMfit.atomCount, 4);
    EXPECT_EQ(EDMfit.inside[0], 1);
    EXPECT_EQ(EDMfit.inside[1], 1);
    EXPECT_EQ(EDMfit.inside[2], 0);
    EXPECT_EQ(EDMfit.inside[3], 0);
    for (int a = 0; a < 4; ++a)
        EXPECT_NEAR(EDMfit.dist[a], 2.0, 0.1);
    EXPECT_NEAR(EDMfit.score, 0.0, 0.2);
    EXPECT_EQ(EDMfit.active, 0);
    EXPECT_DOUBLE_EQ(EMap[0].halfSize[0], 7.5) << "the box half-size is put back";
}

} // namespace
} // namespace ormex
