// The molecular surface engine: closed meshes, enclosed volumes against analytic solids,
// areas of real entries against independent programs (reference figures made by
// tools/surface_references.sh), the pieces and their areas and volumes, and the colouring.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../model/model_fixture.h"
#include "../model/pdb_test_util.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "full_size.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;

class Surface : public testing::ModelTest {
  protected:
    void SetUp() override {
        testing::ModelTest::SetUp();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
    }
    void TearDown() override {
        headless::SetMessageStream(nullptr);
        testing::ModelTest::TearDown();
    }
    // A layer of hetero atoms at the given centres, all carbon (radius 1.7) unless said.
    static void MakeAtoms(i16 layer, const std::vector<std::array<f64, 3>> &centres,
                          u16 element = 6) {
        MakeLayer(layer, "");
        GroupRecord *G = AddGroup(layer, kKindHetero, "BAL", "1", 0);
        (void)G;
        LayerRecord &L = PDB[layer];
        const u16 n = static_cast<u16>(centres.size());
        L.groups[0] = ResizeGroupRecord(L.groups[0], n);
        L.groups[0]->atomCount = n;
        std::free(L.atoms[0]);
        L.atoms[0] = static_cast<AtomRecord *>(std::calloc(n + 1u, sizeof(AtomRecord)));
        for (u16 a = 0; a < n; ++a) {
            for (int k = 0; k < 3; ++k)
                L.groups[0]->coords()[a][k] = centres[a][k];
            L.atoms[0][a].element = element;
            std::snprintf(L.atoms[0][a].name, sizeof L.atoms[0][a].name, " C%-2d", a % 100);
        }
    }
    static SurfParams Fine(f32 probe, f32 spacing = 0.25f) {
        SurfParams p;
        p.probe = probe;
        p.spacing = spacing;
        p.margin = 4;
        p.scan = 4;
        p.level = 0;
        return p;
    }
    static void Compute(i16 layer, const SurfParams &p) {
        SurfGrid grid;
        ASSERT_EQ(ComputeMolecularSurf(layer, 0, p, false, grid), 0);
        ASSERT_EQ(TriangulateSurfGrid(layer, grid), 0u);
    }
    // Every message shown so far, one a line.
    static std::string Said() {
        std::string out;
        for (const std::string &m : headless::Messages())
            out += m + "\n";
        return out;
    }
};

// Every edge of the mesh is shared by exactly two triangles, used once in each direction
// (consistent orientation).
void ExpectClosedAndOriented(i16 layer) {
    const LayerRecord &L = PDB[layer];
    ASSERT_GT(L.nbSurfaceTriangles, 0u);
    std::map<std::pair<u32, u32>, int> directed;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const u32 *v = L.surfTriangles[t].v;
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(v[k], L.nbSurfaceVertices);
            ++directed[{v[k], v[(k + 1) % 3]}];
        }
    }
    for (const auto &[e, count] : directed) {
        ASSERT_EQ(count, 1) << "edge " << e.first << "-" << e.second << " used twice one way";
        ASSERT_EQ(directed.count({e.second, e.first}), 1u)
            << "edge " << e.first << "-" << e.second << " has one triangle";
    }
}

TEST_F(Surface, SingleSphereIsClosedWithTheSphereVolume) {
    MakeAtoms(0, {{{3.1, -2.2, 0.7}}});
    Compute(0, Fine(1.4f));
    ExpectClosedAndOriented(0);
    f64 area, volume;
    SurfaceAreaVolume(0, &area, &volume);
    const f64 R = 1.7;
    EXPECT_NEAR(volume, 4.0 / 3.0 * M_PI * R * R * R, 0.01 * 4.0 / 3.0 * M_PI * R * R * R);
    EXPECT_NEAR(area, 4 * M_PI * R * R, 0.02 * 4 * M_PI * R * R);
    // Outward normals: the vertex normals point away from the centre.
    const LayerRecord &L = PDB[0];
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        const SurfaceVertex &V = L.surfVertices[v];
        const f64 d = (V.x - 3.1) * V.nx + (V.y + 2.2) * V.ny + (V.z - 0.7) * V.nz;
        ASSERT_GT(d, 0) << "vertex " << v;
        ASSERT_EQ(V.group, 0);
        ASSERT_EQ(V.atom, 0);
    }
    EXPECT_TRUE(L.groups[0]->flags & kGroupSurface);
}

// The mesh's arrays are sized from the grid edges along x that cross the surface. A sheet of
// atoms lying across x crosses few of them (its arrays grow as the contour goes), one lying
// along x crosses many: the same sheet turned either way gives the same mesh, closed and
// oriented, with unit normals, as many vertices and triangles, and the same area and
// volume (the grid is anchored at the origin and the atoms lie on grid points, so swapping
// x and z maps the lattice and the cut of its cubes onto themselves: only rounding in the
// distances may move a point across the level).
TEST_F(Surface, ASheetAcrossOrAlongXGivesTheSameMesh) {
    std::vector<std::array<f64, 3>> flat, upright;
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 14; ++j) {
            flat.push_back({{3.0 * i, 3.0 * j, 0.0}});    // normal along z: few x crossings
            upright.push_back({{0.0, 3.0 * j, 3.0 * i}}); // normal along x: many
        }
    struct Mesh {
        u32 vertices, triangles;
        f64 area, volume;
    };
    auto mesh = [&](i16 layer, const std::vector<std::array<f64, 3>> &atoms) {
        MakeAtoms(layer, atoms);
        Compute(layer, Fine(1.4f, 0.75f));
        ExpectClosedAndOriented(layer);
        const LayerRecord &L = PDB[layer];
        for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
            const SurfaceVertex &V = L.surfVertices[v];
            EXPECT_NEAR(std::sqrt(V.nx * V.nx + V.ny * V.ny + V.nz * V.nz), 1.0, 1e-5) << v;
        }
        Mesh m{L.nbSurfaceVertices, L.nbSurfaceTriangles, 0, 0};
        SurfaceAreaVolume(layer, &m.area, &m.volume);
        return m;
    };
    const Mesh a = mesh(0, flat), b = mesh(1, upright);
    EXPECT_GT(a.triangles, 5000u);
    EXPECT_NEAR(b.vertices, a.vertices, a.vertices / 50.0);
    EXPECT_NEAR(b.triangles, a.triangles, a.triangles / 50.0);
    EXPECT_NEAR(b.area, a.area, 0.01 * a.area);
    EXPECT_NEAR(b.volume, a.volume, 0.01 * a.volume);
}

// Volume of the solvent-excluded surface of two spheres as a solid of revolution: the
// union of the spheres, filled up to the probe circle between the two contact points.
f64 TwoSphereSesVolume(f64 R1, f64 R2, f64 D, f64 r) {
    // Probe centre in the (x, y) half plane: |P| = R1 + r, |P - (D, 0)| = R2 + r.
    const f64 a = R1 + r, b = R2 + r;
    const f64 px = (a * a - b * b + D * D) / (2 * D);
    const f64 py = std::sqrt(a * a - px * px);
    const f64 t1 = px * R1 / a, t2 = D + (px - D) * R2 / b; // x of the contact points
    f64 sum = 0;
    const f64 x0 = -R1, x1 = D + R2;
    const int steps = 200000;
    const f64 h = (x1 - x0) / steps;
    for (int i = 0; i < steps; ++i) {
        const f64 x = x0 + (i + 0.5) * h;
        f64 y = 0;
        if (std::fabs(x) < R1) y = std::max(y, std::sqrt(R1 * R1 - x * x));
        if (std::fabs(x - D) < R2) y = std::max(y, std::sqrt(R2 * R2 - (x - D) * (x - D)));
        if (r > 0 && x > t1 && x < t2) y = std::max(y, py - std::sqrt(r * r - (x - px) * (x - px)));
        sum += M_PI * y * y * h;
    }
    return sum;
}

TEST_F(Surface, TwoOverlappingSpheresMatchTheAnalyticVolume) {
    struct Case {
        f32 probe;
        f64 distance;
    };
    for (const Case c : {Case{0.0f, 2.4}, Case{1.4f, 2.4}, Case{1.4f, 3.0}, Case{1.0f, 2.0}}) {
        SCOPED_TRACE(::testing::Message() << "probe " << c.probe << " distance " << c.distance);
        MakeAtoms(0, {{{0.0, 0.0, 0.0}},
                      {{c.distance / std::sqrt(3.0), c.distance / std::sqrt(3.0),
                        c.distance / std::sqrt(3.0)}}});
        Compute(0, Fine(c.probe, 0.2f));
        ExpectClosedAndOriented(0);
        f64 volume;
        SurfaceAreaVolume(0, nullptr, &volume);
        const f64 expected = TwoSphereSesVolume(1.7, 1.7, c.distance, c.probe);
        EXPECT_NEAR(volume, expected, 0.01 * expected);
        DestroyLayer(0);
    }
}

TEST_F(Surface, HollowShellEnclosesACavity) {
    // Carbon atoms 1.6 A apart on a sphere of radius 9 A: a closed shell a probe cannot
    // cross, with an empty inside.
    std::vector<std::array<f64, 3>> centres;
    const f64 Rs = 9.0;
    const int rings = static_cast<int>(M_PI * Rs / 1.6);
    for (int i = 0; i <= rings; ++i) {
        const f64 th = M_PI * i / rings;
        const int m = std::max(1, static_cast<int>(std::round(2 * M_PI * Rs * std::sin(th) / 1.6)));
        for (int j = 0; j < m; ++j) {
            const f64 ph = 2 * M_PI * j / m;
            centres.push_back({Rs * std::sin(th) * std::cos(ph), Rs * std::sin(th) * std::sin(ph),
                               Rs * std::cos(th)});
        }
    }
    MakeAtoms(0, centres);
    Compute(0, SurfPresetFor(3, 1.4f));
    ExpectClosedAndOriented(0);
    ASSERT_EQ(DoDetectCavities(0), 0u);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbSurfacePieces, 1); // outer envelope and the inner lining
    const SurfacePiece &outer = L.surfPieces[0], &inner = L.surfPieces[1];
    EXPECT_GT(outer.area, inner.area);
    EXPECT_EQ(outer.displayRow, 0);
    EXPECT_EQ(inner.displayRow, 1);
    // The inner lining lies near radius 9 - 1.7, a little inside where the atoms touch
    // it and outside between them.
    const f64 ri = Rs - 1.7;
    EXPECT_NEAR(inner.volume, 4.0 / 3.0 * M_PI * ri * ri * ri,
                0.12 * 4.0 / 3.0 * M_PI * ri * ri * ri);
    EXPECT_TRUE(inner.flags & 1);
    // Each triangle's piece, and the vertex labels, agree.
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        ASSERT_LE(T.piece, 1);
        for (const u32 v : T.v)
            ASSERT_EQ(L.surfVertices[v].scalar, -static_cast<f32>(T.piece));
    }
    // Pieces are drawn in the palette colours.
    EXPECT_EQ(L.surfPieces[1].color, Color2Index(gDefaultColorLayer[1]));
}

TEST_F(Surface, SmallClosedSheetIsListedButNotShown) {
    // A single small atom: one piece whose volume lies below 68 A^3.
    MakeAtoms(0, {{{0, 0, 0}}}, 8); // oxygen, radius 1.4: 11.5 A^3
    Compute(0, Fine(1.4f));
    ASSERT_EQ(DoDetectCavities(0), 0u);
    EXPECT_EQ(PDB[0].nbSurfacePieces, 0);
    EXPECT_FALSE(PDB[0].surfPieces[0].flags & 1);
    // A second call keeps the table.
    SurfacePiece *table = PDB[0].surfPieces;
    EXPECT_EQ(DoDetectCavities(0), 0u);
    EXPECT_EQ(PDB[0].surfPieces, table);
}

TEST_F(Surface, SolventOnlyLayerGivesAnEmptySurface) {
    MakeAtoms(0, {{{0, 0, 0}}});
    PDB[0].groups[0]->flags |= kGroupSolvent;
    Compute(0, Fine(1.4f));
    EXPECT_EQ(PDB[0].nbSurfaceTriangles, 0u);
    EXPECT_EQ(PDB[0].surfVertices, nullptr);
    EXPECT_TRUE(Said().empty());
}

TEST_F(Surface, EverythingExcludedIsRefused) {
    MakeAtoms(0, {{{0, 0, 0}}});
    PDB[0].groups[0]->flags |= kGroupSelected;
    SurfGrid grid;
    EXPECT_EQ(ComputeMolecularSurf(0, 0, Fine(1.4f), true, grid), 1);
    EXPECT_NE(Said().find("All residues marked to be ignored"), std::string::npos);
}

TEST_F(Surface, AtomsAtOnePointAndSeparateAtoms) {
    // Three atoms at one place give one sphere; a far atom a second closed piece.
    MakeAtoms(0, {{{1, 1, 1}}, {{1, 1, 1}}, {{1, 1, 1}}, {{20, 1, 1}}});
    Compute(0, Fine(1.4f, 0.3f));
    ExpectClosedAndOriented(0);
    ASSERT_EQ(DoDetectCavities(0), 0u);
    EXPECT_EQ(PDB[0].nbSurfacePieces, 1);
    // The first of equal atoms owns the shared sphere.
    for (u32 v = 0; v < PDB[0].nbSurfaceVertices; ++v)
        ASSERT_TRUE(PDB[0].surfVertices[v].atom == 0 || PDB[0].surfVertices[v].atom == 3);
}

TEST_F(Surface, OversizedGridIsRefusedWithAMessage) {
    MakeAtoms(0, {{{-5000, 0, 0}}, {{5000, 0, 0}}, {{0, 5000, 0}}, {{0, 0, 5000}}});
    SurfGrid grid;
    EXPECT_EQ(ComputeMolecularSurf(0, 0, Fine(1.4f), false, grid), 1);
    EXPECT_NE(Said().find("Not enough Memory for grid"), std::string::npos);
    EXPECT_TRUE(grid.value.empty());
}

TEST_F(Surface, MovedLayerKeepsItsSurfaceInTheUnmovedFrame) {
    MakeAtoms(0, {{{0, 0, 0}}});
    LayerRecord &L = PDB[0];
    // Move the atom by +10 in x, as a layer motion would.
    Matrix53 &m = L.moveMatrix;
    std::memset(&m, 0, sizeof m);
    m[0][0] = m[1][1] = m[2][2] = 1;
    m[4][0] = 10;
    L.groups[0]->coords()[0][0] = 10;
    L.flags |= kLayerMoved;
    Compute(0, Fine(1.4f));
    f64 cx = 0;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v)
        cx += L.surfVertices[v].x;
    EXPECT_NEAR(cx / L.nbSurfaceVertices, 0.0, 0.05);
}

// ---------------------------------------------------------------- real entries
struct Reference {
    f64 sesArea = 0, sesVolume = 0, sasArea = 0, sameArea = 0, sameVolume = 0;
};

std::map<std::string, Reference> ReadReferences() {
    std::map<std::string, Reference> out;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/surface/references.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string entry;
        Reference r;
        if (s >> entry >> r.sesArea >> r.sesVolume >> r.sasArea >> r.sameArea >> r.sameVolume)
            out[entry] = r;
    }
    return out;
}

// An entry and how far its solvent-excluded area may lie from EDTSurf's. EDTSurf's own
// radii are larger than this program's (a lone atom of it measures about C 2.0, N 1.7,
// O 1.6 A) and its voxel surface underestimates curved areas (a lone carbon at its scale 4
// comes out 20% small); on a large entry it coarsens its grid to fit 300 voxels a side
// (1tii: scale 3.67). Its larger atoms close small cavities and smooth the crevices, most
// on the large complex 1tii, whose cavities with this program's radii add 6% to the area.
struct EntryCase {
    const char *entry;
    f64 sesTolerance;
};

// The smallest entry (crambin, 1ejg) in the test suite; every entry with a full-size run
// (ORMEX_FULL_SIZE=1, bench/full_size_checks.sh): the others take half a minute (1ubi) to
// two minutes (1tii) each under the sanitizers.
std::vector<EntryCase> SurfaceEntryCases() {
    if (!testing_util::FullSizeChecks()) return {EntryCase{"1ejg", 0.025}};
    return {EntryCase{"1ubi", 0.025}, EntryCase{"1hel", 0.025}, EntryCase{"2hhb", 0.025},
            EntryCase{"1ejg", 0.025}, EntryCase{"1hpv", 0.025}, EntryCase{"1tii", 0.08}};
}

class SurfaceEntries : public Surface, public ::testing::WithParamInterface<EntryCase> {
  protected:
    // The solvent-accessible area: the van der Waals distance field contoured at the probe
    // radius on a grid of the given spacing.
    static f64 AccessibleArea(f32 spacing) {
        SurfParams vdw = Fine(0.0f, spacing);
        vdw.margin = static_cast<i32>(std::ceil(3.6f / spacing));
        vdw.scan = static_cast<i32>(std::ceil(4.2f / spacing));
        SurfGrid grid;
        EXPECT_EQ(ComputeMolecularSurf(0, 0, vdw, false, grid), 0);
        grid.level = 1.4f;
        EXPECT_EQ(TriangulateSurfGrid(0, grid), 0u);
        f64 area = 0;
        SurfaceAreaVolume(0, &area, nullptr);
        return area;
    }
};

TEST_P(SurfaceEntries, AreasAgreeWithIndependentPrograms) {
    const auto refs = ReadReferences();
    const std::string entry = GetParam().entry;
    ASSERT_TRUE(refs.count(entry)) << "no reference for " << entry;
    const Reference &ref = refs.at(entry);
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0) << Said();

    // FreeSASA's Lee-Richards area with the same radii. Where the accessible spheres of two
    // atoms meet, the accessible surface has a sharp concave crease, and the triangles cut
    // across it: the area lost grows with the spacing itself (1ubi: 2.0% at 0.3 A, 1.4% at
    // 0.2, 1.0% at 0.15), not with its square as on a smooth surface. Both grids come out
    // below; their areas extrapolated linearly to a spacing of 0 meet FreeSASA's.
    const f64 sas3 = AccessibleArea(0.3f), sas2 = AccessibleArea(0.2f);
    EXPECT_LT(sas3, sas2);
    EXPECT_LT(sas2, ref.sasArea);
    EXPECT_NEAR(sas3, ref.sasArea, 0.04 * ref.sasArea);
    const f64 sas0 = 3 * sas2 - 2 * sas3;
    EXPECT_NEAR(sas0, ref.sasArea, 0.01 * ref.sasArea);

    // The solvent-excluded surface on a 0.3 A grid: against the same surface with the same
    // radii and grid from an independent method (tools/ses_reference.py), and against
    // EDTSurf with its own radii.
    Compute(0, Fine(1.4f, 0.3f));
    f64 ses, volume;
    SurfaceAreaVolume(0, &ses, &volume);
    EXPECT_NEAR(ses, ref.sameArea, 0.02 * ref.sameArea);
    EXPECT_NEAR(volume, ref.sameVolume, 0.02 * ref.sameVolume);
    EXPECT_NEAR(ses, ref.sesArea, GetParam().sesTolerance * ref.sesArea);
    std::printf("%s SAS %.1f at 0.3, %.1f at 0.2, %.1f at 0 (ref %.1f)  SES %.1f (same radii "
                "%.1f, EDTSurf %.1f)  volume %.1f (same radii %.1f, EDTSurf %.1f)\n",
                entry.c_str(), sas3, sas2, sas0, ref.sasArea, ses, ref.sameArea, ref.sesArea,
                volume, ref.sameVolume, ref.sesVolume);
}

INSTANTIATE_TEST_SUITE_P(Entries, SurfaceEntries, ::testing::ValuesIn(SurfaceEntryCases()),
                         [](const auto &info) { return std::string(info.param.entry); });

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// ---------------------------------------------------------------- pieces on hand-made meshes
// A layer whose surface is the given meshes: each an octahedron of "radius" r at a centre
// (6 vertices, 8 outward triangles), then single triangles (fragments).
class Pieces : public Surface {
  protected:
    struct Mesh {
        std::vector<SurfaceVertex> v;
        std::vector<SurfaceTriangle> t;
        void Octahedron(f32 cx, f32 cy, f32 cz, f32 r, u16 group = 0) {
            const u32 b = static_cast<u32>(v.size());
            const f32 d[6][3] = {{r, 0, 0},  {-r, 0, 0}, {0, r, 0},
                                 {0, -r, 0}, {0, 0, r},  {0, 0, -r}};
            for (const auto &p : d) {
                SurfaceVertex s{};
                s.x = cx + p[0];
                s.y = cy + p[1];
                s.z = cz + p[2];
                const f32 n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                s.nx = p[0] / n;
                s.ny = p[1] / n;
                s.nz = p[2] / n;
                s.group = group;
                v.push_back(s);
            }
            const u32 f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                 {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
            for (const auto &tri : f)
                t.push_back(SurfaceTriangle{{b + tri[0], b + tri[1], b + tri[2]}, 0});
        }
        void Fragment(f32 x, f32 y, f32 z) {
            const u32 b = static_cast<u32>(v.size());
            for (int k = 0; k < 3; ++k) {
                SurfaceVertex s{};
                s.x = x + (k == 1 ? 1.0f : 0.0f);
                s.y = y + (k == 2 ? 1.0f : 0.0f);
                s.z = z;
                s.nz = 1;
                v.push_back(s);
            }
            t.push_back(SurfaceTriangle{{b, b + 1, b + 2}, 0});
        }
        void Install(i16 layer) {
            LayerRecord &L = PDB[layer];
            DestroySurface(layer);
            L.surfVertices =
                static_cast<SurfaceVertex *>(std::malloc(v.size() * sizeof(SurfaceVertex)));
            L.surfTriangles =
                static_cast<SurfaceTriangle *>(std::malloc(t.size() * sizeof(SurfaceTriangle)));
            std::copy(v.begin(), v.end(), L.surfVertices);
            std::copy(t.begin(), t.end(), L.surfTriangles);
            L.nbSurfaceVertices = static_cast<u32>(v.size());
            L.nbSurfaceTriangles = static_cast<u32>(t.size());
        }
    };
    static f32 OctahedronRadiusForVolume(f64 volume) {
        return static_cast<f32>(std::cbrt(volume * 3.0 / 4.0));
    }
};

TEST_F(Pieces, FragmentsJoinOrWaitForTheNextPiece) {
    MakeLayer(0, "AG");
    Mesh m;
    m.Fragment(100, 0, 0);     // alone, before any piece: goes with the next piece
    m.Octahedron(0, 0, 0, 3);  // piece 0
    m.Fragment(3.05f, 0, 0);   // within 0.1 A of the octahedron's vertex: joins it
    m.Octahedron(20, 0, 0, 3); // piece 1
    m.Fragment(-50, 0, 0);     // after the last piece: a piece of its own
    m.Install(0);
    DetectCavities(0);
    const LayerRecord &L = PDB[0];
    EXPECT_EQ(L.nbSurfacePieces, 2);
    EXPECT_EQ(L.surfTriangles[0].piece, 0);  // the first fragment
    EXPECT_EQ(L.surfTriangles[1].piece, 0);  // octahedron A
    EXPECT_EQ(L.surfTriangles[9].piece, 0);  // the touching fragment
    EXPECT_EQ(L.surfTriangles[10].piece, 1); // octahedron B
    EXPECT_EQ(L.surfTriangles[18].piece, 2); // the last fragment
}

TEST_F(Pieces, VolumeThresholdAndRowOrder) {
    MakeLayer(0, "A");
    Mesh m;
    m.Octahedron(0, 0, 0, OctahedronRadiusForVolume(67.9));
    m.Octahedron(30, 0, 0, OctahedronRadiusForVolume(68.05));
    m.Octahedron(60, 0, 0, 5);
    m.Octahedron(90, 0, 0, 5); // the same area as the one before
    m.Install(0);
    ASSERT_EQ(DoDetectCavities(0), 0u);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbSurfacePieces, 3);
    EXPECT_NEAR(L.surfPieces[0].volume, 67.9, 0.01);
    EXPECT_FALSE(L.surfPieces[0].flags & 1);
    EXPECT_TRUE(L.surfPieces[1].flags & 1);
    // Octahedron area: 8 equilateral faces of side r sqrt(2).
    EXPECT_NEAR(L.surfPieces[2].area, 8 * std::sqrt(3.0) / 4 * 50.0, 1e-3);
    EXPECT_NEAR(L.surfPieces[2].volume, 4.0 / 3.0 * 125.0, 1e-3);
    // Rows by area, equal areas in their previous order.
    EXPECT_EQ(L.surfPieces[2].displayRow, 0);
    EXPECT_EQ(L.surfPieces[3].displayRow, 1);
    EXPECT_EQ(L.surfPieces[1].displayRow, 2);
    EXPECT_EQ(L.surfPieces[0].displayRow, 3);
    // Recolouring by piece resets the measures.
    ColorSurfaceByCavity(0);
    EXPECT_EQ(L.surfPieces[2].area, 0.0f);
    EXPECT_EQ(L.surfPieces[2].displayRow, 2);
}

// Volume and area follow the mesh's winding: a few triangles whose vertex normals point the
// wrong way (as a triangulation leaves at creases) change nothing, and moving the whole
// surface far from the origin changes nothing; both equal the octahedron's own figures.
TEST_F(Pieces, VolumeAndAreaDoNotDependOnTheOriginOrOnStrayNormals) {
    MakeLayer(0, "A");
    const f64 r = 5, volume = 4.0 / 3.0 * r * r * r, area = 8 * std::sqrt(3.0) / 4 * 2 * r * r;
    for (const f32 shift : {0.0f, 40.0f, -300.0f}) {
        Mesh m;
        m.Octahedron(shift, 2 * shift, -shift, static_cast<f32>(r));
        // The first triangle takes its own copy of the top vertex with a strong normal
        // pointing down: its normals now disagree with its winding.
        SurfaceVertex top = m.v[4];
        top.nz = -3;
        m.v.push_back(top);
        m.t[0].v[2] = static_cast<u32>(m.v.size() - 1);
        m.Install(0);
        f64 a = 0, v = 0;
        SurfaceAreaVolume(0, &a, &v);
        EXPECT_NEAR(v, volume, 1e-3) << shift;
        EXPECT_NEAR(a, area, 1e-3) << shift;
        FreeSurfacePieces(0);
        ASSERT_EQ(DoDetectCavities(0), 0u);
        EXPECT_NEAR(PDB[0].surfPieces[0].volume, volume, 1e-3) << shift;
        EXPECT_NEAR(PDB[0].surfPieces[0].area, area, 1e-3) << shift;
    }
}

TEST_F(Pieces, PaletteStopsAtItsLastEntryAndOnePieceTakesAColour) {
    MakeLayer(0, "A");
    Mesh m;
    for (int k = 0; k < 201; ++k)
        m.Fragment(static_cast<f32>(5 * k), 0, 0);
    m.Install(0);
    LayerRecord &L = PDB[0];
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        L.surfTriangles[t].piece = static_cast<u16>(t);
    ColorSurfaceByCavity(0);
    EXPECT_EQ(L.surfVertices[3 * 5].color, Color2Index(gDefaultColorLayer[5]));
    EXPECT_EQ(L.surfVertices[3 * 127].color, Color2Index(gDefaultColorLayer[127]));
    EXPECT_EQ(L.surfVertices[3 * 200].color, Color2Index(gDefaultColorLayer[127]));
    // ColorCavityBy on a piece no triangle carries changes only the entry.
    ASSERT_TRUE(AllocSurfacePieces(0, 201));
    const u32 before = L.surfVertices[0].color;
    ColorCavityBy(0, 201, RGBColor{1000, 2000, 3000});
    EXPECT_EQ(L.surfPieces[201].green, 2000);
    EXPECT_EQ(L.surfVertices[0].color, before);
    ColorCavityBy(0, 0, RGBColor{65535, 0, 0});
    EXPECT_EQ(L.surfVertices[0].color, Color2Index(RGBColor{65535, 0, 0}));
}

TEST_F(Pieces, AtomAreasSelectionMatchAndLining) {
    // Two amino acids, each owning one octahedron; atom 0 of group 0 owns the top half
    // of its octahedron's vertices.
    MakeLayer(0, "AG");
    for (u16 g = 0; g < 2; ++g)
        for (u16 a = 0; a < 4; ++a) {
            PDB[0].atoms[g][a].element = a == 1 ? 7 : 6;
            std::snprintf(PDB[0].atoms[g][a].name, 5, " X%d ", a);
        }
    PDB[0].groups[1]->chain = 'A';
    Mesh m;
    m.Octahedron(0, 0, 0, 5, 0);
    m.Octahedron(30, 0, 0, 5, 1);
    for (int k = 0; k < 6; ++k)
        m.v[k].atom = k == 4 ? 0 : 5; // vertex 4 (top) on atom 0, the others on atom 5
    for (int k = 6; k < 12; ++k)
        m.v[k].atom = k % 2 ? 1 : 2; // group 1: atoms 1 and 2
    m.Install(0);
    ASSERT_EQ(DoDetectCavities(0), 0u);
    const f64 face = std::sqrt(3.0) / 4 * 50.0;
    // Atom 0 is one vertex of the four upper faces: a third of each.
    EXPECT_NEAR(ComputeSurfaceOfAtom(0, 0, 0), 4 * face / 3, 1e-3);
    // Group 1: everything, backbone (slots 0-3) everything, side chain nothing, nitrogen
    // (atom 1) half its vertex shares.
    EXPECT_NEAR(ComputeSurfaceOfGroup(0, 1, "all", '*'), 8 * face, 1e-3);
    EXPECT_NEAR(ComputeSurfaceOfGroup(0, 1, "backbone", '*'), 8 * face, 1e-3);
    EXPECT_EQ(ComputeSurfaceOfGroup(0, 1, "sidechain", '*'), 0.0f);
    EXPECT_NEAR(ComputeSurfaceOfGroup(0, 1, "all", 'N') + ComputeSurfaceOfGroup(0, 1, "all", 'C'),
                8 * face, 1e-3);
    EXPECT_EQ(ComputeSurfaceOfGroup(0, 1, "other", '*'), 0.0f);

    EXPECT_EQ(FindBestCavityMatchingSelection(0), -1); // nothing selected
    PDB[0].groups[1]->flags |= kGroupSelected;
    EXPECT_EQ(FindBestCavityMatchingSelection(0), 1);

    std::FILE *f = std::tmpfile();
    ListAtomsAdjacentToCavity(0, 1, f);
    std::rewind(f);
    char buf[4096] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string text(buf, n);
    // Atoms 1 and 2 of group 1, once each, whatever the number of triangles.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_NE(text.find("G:RES:A:2   : X1 :c:bckb: 86.6\n"), std::string::npos) << text;
    EXPECT_TRUE(PDB[0].atoms[1][1].flags & kAtomSelected);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// A U-shaped cleft of carbon sheets: walls at x = 0 and x = 7.5, floor at y = 0, 12 A
// deep and 12 A long. A 1.4 A probe fits between the walls, a 5.6 A probe does not.
void MakeCleft(i16 layer, std::vector<std::array<f64, 3>> &c) {
    for (f64 a = 0; a <= 12.01; a += 1.5)
        for (f64 z = 0; z <= 12.01; z += 1.5) {
            c.push_back({0.0, a, z});
            c.push_back({7.5, a, z});
            if (a > 0 && a < 7.5) c.push_back({a, 0.0, z});
        }
    (void)layer;
}

TEST_F(Surface, GroovesAreWhereOnlyTheSmallProbeGoes) {
    std::vector<std::array<f64, 3>> c;
    MakeCleft(0, c);
    MakeAtoms(0, c);
    ASSERT_EQ(ComputeGrooves(0, 5.6f, 0), 0);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceTriangles, 0u);
    ExpectClosedAndOriented(0);
    // Every groove vertex lies between the walls and above the floor.
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        ASSERT_GT(L.surfVertices[v].x, 0.5f);
        ASSERT_LT(L.surfVertices[v].x, 7.0f);
        ASSERT_GT(L.surfVertices[v].y, 0.5f);
    }
    ASSERT_EQ(DoDetectCavities(0), 0u);
    f32 largest = 0;
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
        largest = std::max(largest, L.surfPieces[k].volume);
    // The cleft holds about 4 x 10 x 12 A of probe-reachable room; the filter keeps the
    // part away from the large probe's reach.
    EXPECT_GT(largest, 40.0f);
    EXPECT_LT(largest, 4.1f * 12.5f * 13.0f);

    // With the standard probe itself there is no groove.
    ASSERT_EQ(ComputeGrooves(0, 1.4f, 0), 0);
    EXPECT_EQ(L.nbSurfaceTriangles, 0u);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// A compact cluster: 60 atoms on a jittered lattice of 1.5 A in a 5 x 4 x 3 block.
std::vector<std::array<f64, 3>> Cluster(f64 dx) {
    std::vector<std::array<f64, 3>> c;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k)
                c.push_back({dx + 1.5 * i + 0.2 * ((i + j) % 2), 1.5 * j + 0.15 * (k % 2),
                             1.5 * k + 0.1 * ((i + k) % 3)});
    return c;
}

TEST_F(Surface, CarbonSurfaceFormsHydrophobicPatches) {
    MakeAtoms(0, Cluster(0));
    // Nothing to look at yet.
    EXPECT_EQ(DoDetectHydrophobicPatches(0), 1u);
    EXPECT_NE(Said().find("Please, compute a molecular surface prior to detecting hydrophobic "
                          "patches"),
              std::string::npos);
    Compute(0, SurfPresetFor(3, 1.4f));
    ASSERT_EQ(DoDetectHydrophobicPatches(0), 0u);
    const LayerRecord &L = PDB[0];
    ASSERT_NE(L.surfPieces, nullptr);
    f64 total = 0;
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k) {
        const SurfacePiece &P = L.surfPieces[k];
        EXPECT_GT(P.area, 25.0f) << "piece " << k;
        EXPECT_EQ(P.volume, 0.0f);
        EXPECT_EQ((P.flags & 1) != 0, k >= 1 && P.area >= 100.0f) << "piece " << k;
        total += P.area;
    }
    f64 area;
    SurfaceAreaVolume(0, &area, nullptr);
    EXPECT_NEAR(total, area, 1e-3 * area); // every triangle belongs to one piece
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        ASSERT_LE(L.surfTriangles[t].piece, L.nbSurfacePieces);
    // The surface stays coloured by atom: all carbon.
    EXPECT_EQ(L.surfVertices[0].color, periodicTable[6].color);
    // A layer that has pieces keeps them.
    SurfacePiece *table = L.surfPieces;
    EXPECT_EQ(DoDetectHydrophobicPatches(0), 0u);
    EXPECT_EQ(L.surfPieces, table);
}

TEST_F(Surface, PatchesStayOnTheCarbonSide) {
    // Carbon block at x < 0, an oxygen block beside it at x > 8.
    auto c = Cluster(-8.5);
    const std::size_t carbons = c.size();
    for (const auto &p : Cluster(1.0))
        c.push_back(p);
    MakeAtoms(0, c);
    for (std::size_t a = carbons; a < c.size(); ++a)
        PDB[0].atoms[0][a].element = 8;
    Compute(0, SurfPresetFor(3, 1.4f));
    ASSERT_EQ(DoDetectHydrophobicPatches(0), 0u);
    const LayerRecord &L = PDB[0];
    f64 carbonSide = 0, oxygenSide = 0;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (T.piece == 0 || !(L.surfPieces[T.piece].flags & 1)) continue;
        const f64 x =
            (L.surfVertices[T.v[0]].x + L.surfVertices[T.v[1]].x + L.surfVertices[T.v[2]].x) / 3;
        (x < -0.5 ? carbonSide : oxygenSide) += 1;
    }
    EXPECT_GT(carbonSide, 100);
    EXPECT_LT(oxygenSide, 0.05 * carbonSide);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

TEST_F(Surface, ContactSurfaceIsWhereTwoLayersTouch) {
    // Two clusters 8 A apart along x: their surfaces meet around x = 4.
    auto left = Cluster(-7.5);
    auto right = Cluster(1.5);
    MakeAtoms(0, left);
    MakeAtoms(1, right);
    Compute(0, SurfPresetFor(3, 1.4f));
    Compute(1, SurfPresetFor(3, 1.4f));
    PDB[1].groups[0]->flags |= kGroupSelected; // a selection to be put back
    // Proximity settings unlike the contact's own action (select only, 5 A, layer 1 against
    // the others): the contact neither follows nor changes them.
    gLastGetRealButtonState = 0;
    gLastGetRealActForAllLayers = 1;
    currentControlLayer = 0;
    SelectContactSurface(0, 1);
    EXPECT_EQ(gLastGetRealButtonState, 0);
    EXPECT_EQ(gLastGetRealActForAllLayers, 1);
    EXPECT_EQ(currentControlLayer, 0);
    for (i16 l = 0; l < 2; ++l) {
        SCOPED_TRACE(l);
        const LayerRecord &L = PDB[l];
        ASSERT_NE(L.surfPieces, nullptr);
        ASSERT_EQ(L.nbSurfacePieces, 1);
        EXPECT_GT(L.surfPieces[1].area, 5.0f);
        EXPECT_LT(L.surfPieces[1].area, 0.5f * L.surfPieces[0].area);
        EXPECT_TRUE(L.surfPieces[0].flags & 1);
        EXPECT_TRUE(L.surfPieces[1].flags & 1);
        EXPECT_EQ(L.surfPieces[1].volume, 0.0f);
        // The contact triangles face the other cluster.
        for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
            const SurfaceTriangle &T = L.surfTriangles[t];
            if (T.piece != 1) continue;
            const f32 x = L.surfVertices[T.v[0]].x;
            ASSERT_GT(x, -3.0f);
            ASSERT_LT(x, 3.0f);
        }
    }
    EXPECT_FALSE(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[1].groups[0]->flags & kGroupSelected);
    EXPECT_EQ(gViewSphereRadius, 6.0);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

TEST_F(Surface, OverlapClassesAndScore) {
    const auto c = Cluster(0);
    MakeAtoms(0, c);
    Compute(0, SurfPresetFor(3, 1.4f));
    struct Case {
        const char *what;
        f64 shift;
        u16 element;
        u16 piece; // the class every triangle takes
        f32 score;
    };
    for (const Case k :
         {Case{"same place, same element", 0, 6, 1, 1.0f},
          Case{"same place, other element", 0, 8, 3, 1.0f}, Case{"far away", 60, 6, 0, 0.0f}}) {
        SCOPED_TRACE(k.what);
        std::vector<std::array<f64, 3>> moved = c;
        for (auto &p : moved)
            p[0] += k.shift;
        MakeAtoms(1, moved, k.element);
        Compute(1, SurfPresetFor(3, 1.4f));
        FreeSurfacePieces(0);
        EXPECT_NEAR(QuantifySurfaceOverlap(0, 1), k.score, 1e-5);
        const LayerRecord &L = PDB[0];
        ASSERT_EQ(L.nbSurfacePieces, 3);
        u32 others = 0;
        for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
            others += L.surfTriangles[t].piece != k.piece;
        EXPECT_EQ(others, 0u);
        DestroyLayer(1);
    }
}

TEST_F(Surface, HydrogensCountAsTheirHeavyAtom) {
    MakeAtoms(0, {{{0, 0, 0}}, {{1.0, 0, 0}}, {{0, 1.0, 0}}});
    LayerRecord &L = PDB[0];
    L.atoms[0][1].element = 1;
    L.atoms[0][2].element = 1;
    GroupRecord *G = L.groups[0];
    G->bonds = static_cast<BondRecord *>(std::calloc(2, sizeof(BondRecord)));
    G->bondCount = 2;
    G->bonds[0] = BondRecord{1, 0, 0, 0, 0}; // H 1 - C 0
    G->bonds[1] = BondRecord{0, 2, 0, 0, 0}; // C 0 - H 2
    L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(3, sizeof(SurfaceVertex)));
    L.surfTriangles = static_cast<SurfaceTriangle *>(std::calloc(1, sizeof(SurfaceTriangle)));
    L.nbSurfaceVertices = 3;
    L.nbSurfaceTriangles = 1;
    for (u16 v = 0; v < 3; ++v) {
        L.surfVertices[v].atom = v;
        L.surfTriangles[0].v[v] = v;
    }
    EXPECT_EQ(GetMajorityTriangleAtmTypes(0, 0), 'C');
    G->bondCount = 0; // no bond: the hydrogens stay hydrogens
    EXPECT_EQ(GetMajorityTriangleAtmTypes(0, 0), 'H');
    L.surfVertices[1].atom = 0; // C, C, H
    EXPECT_EQ(GetMajorityTriangleAtmTypes(0, 0), 'C');
    EXPECT_EQ(GetMajorityTriangleAtmTypes(0, 5), 0);
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// The computation with its quality and exclusion given follows them, not the surface
// settings, and leaves the settings as they were; the plain one follows the settings.
TEST_F(Surface, GivenQualityAndExclusionOverTheSettings) {
    gSurfQuality = 6;
    gSurfaceExcludeSelection = 0;
    for (const i16 quality : {0, 2}) {
        SCOPED_TRACE(quality);
        MakeAtoms(0, Cluster(0));
        Compute(0, SurfPresetFor(quality, kStandardProbe));
        const u32 expected = PDB[0].nbSurfaceVertices;
        ASSERT_GT(expected, 0u);
        DestroySurface(0);
        ASSERT_EQ(ComputeMolecularSurface(0, 0, quality, false), 0) << Said();
        EXPECT_EQ(PDB[0].nbSurfaceVertices, expected);
        DestroyLayer(0);
    }
    MakeAtoms(0, Cluster(0));
    PDB[0].groups[0]->flags |= kGroupSelected;
    EXPECT_EQ(ComputeMolecularSurface(0, 0, 0, true), 1);
    EXPECT_NE(Said().find("All residues marked to be ignored"), std::string::npos);
    EXPECT_EQ(ComputeMolecularSurface(0, 0), 0) << Said();
    EXPECT_GT(PDB[0].nbSurfaceVertices, 0u);
    EXPECT_EQ(gSurfQuality, 6);
    EXPECT_EQ(gSurfaceExcludeSelection, 0);
}

TEST_F(Surface, DomainsOfUbiquitinByRatio) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0) << Said();
    LayerRecord &L = PDB[0];
    // Ubiquitin's strands and helices (as its HELIX and SHEET records give them).
    const int ss[][3] = {{0, 6, kGroupStrand},   {9, 16, kGroupStrand},  {22, 33, kGroupHelix},
                         {39, 44, kGroupStrand}, {47, 49, kGroupStrand}, {55, 58, kGroupHelix},
                         {65, 71, kGroupStrand}};
    for (const auto &r : ss)
        for (int g = r[0]; g <= r[1]; ++g)
            L.groups[g]->flags |= static_cast<u32>(r[2]);
    int runs = 0;
    for (u16 g = 0; g < L.nbGroups; ++g)
        runs += (L.groups[g]->flags & kGroupSSMask) &&
                (g == 0 ||
                 (L.groups[g - 1]->flags & kGroupSSMask) != (L.groups[g]->flags & kGroupSSMask));
    ASSERT_EQ(runs, 7);
    const i32 n = DetectDomain(0);
    ASSERT_GT(n, 0) << Said();
    char file[kPathMax];
    SetFilePathInLocal(file, gTempParID, (std::string(L.name) + "_domain.txt").c_str());
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "#DOMAIN");
    int count = 0;
    f64 lastRatio = -1;
    while (std::getline(in, line)) {
        int first, last;
        f64 area, volume, ratio;
        ASSERT_EQ(
            std::sscanf(line.c_str(), "%d %d %lf %lf %lf", &first, &last, &area, &volume, &ratio),
            5)
            << line;
        EXPECT_GE(last - first + 1, 30);
        EXPECT_GE(ratio, lastRatio);
        EXPECT_NEAR(ratio, area / volume, 1e-3 * ratio + 1e-4);
        lastRatio = ratio;
        ++count;
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(L.surfVertices, nullptr); // the layer is left without a surface
    EXPECT_EQ(gSurfQuality, 1);
    EXPECT_EQ(gSurfaceExcludeSelection, 0);
}

TEST_F(Surface, DomainsNeedSecondaryStructure) {
    MakeAtoms(0, Cluster(0));
    EXPECT_EQ(DetectDomain(0), 0);
    EXPECT_NE(Said().find("cannot find domain for this protein"), std::string::npos);
}

} // namespace
} // namespace ormex
