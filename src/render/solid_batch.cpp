// Solid atoms and sticks gathered into vertex arrays and drawn in bulk.
#include "render/solid_batch.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "render/primitives.h"
#include "render/ribbon_shapes.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

bool gSolidStickCulling = true;
bool gSolidFrontHalves = true;
bool gSolidBuffersKept = true;

namespace {

// The quadric tessellations cap their slices and stacks at this.
constexpr int kMaxQuadricDivisions = 239;

// Strip of quads between two rows of vertices (row a then row b at each column, as the
// quadric's GL_QUAD_STRIP gives them, the seam column repeated at the end): two triangles
// per quad, split along the diagonal OpenGL implementations split it along and ending in
// the vertex that provokes the quad (the fourth).
void QuadStrip(std::vector<u32> &tri, const std::vector<u32> &a, const std::vector<u32> &b) {
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        const u32 v0 = a[i], v1 = b[i], v2 = a[i + 1], v3 = b[i + 1];
        tri.insert(tri.end(), {v2, v0, v3, v0, v1, v3});
    }
}

// Sines and cosines of the slice angles 2 pi i / slices, in single precision as the quadric
// computes them, the first repeated at the end for the seam.
void SliceTable(int slices, std::vector<f32> &sa, std::vector<f32> &ca) {
    sa.assign(slices + 1, 0);
    ca.assign(slices + 1, 0);
    for (int i = 0; i < slices; ++i) {
        const f32 angle = static_cast<f32>(2 * M_PI * i / slices);
        sa[i] = static_cast<f32>(std::sin(angle));
        ca[i] = static_cast<f32>(std::cos(angle));
    }
    sa[slices] = sa[0];
    ca[slices] = ca[0];
}

u32 AddVertex(SolidMesh &m, f32 x, f32 y, f32 z, f32 nx, f32 ny, f32 nz) {
    const u32 index = static_cast<u32>(m.Vertices());
    m.pos.insert(m.pos.end(), {x, y, z});
    m.normal.insert(m.normal.end(), {nx, ny, nz});
    return index;
}

} // namespace

SolidMesh QuadricSphereMesh(f64 radius, int slices, int stacks) {
    SolidMesh m;
    if (slices < 2 || stacks < 2 || radius < 0) return m;
    slices = std::min(slices, kMaxQuadricDivisions);
    stacks = std::min(stacks, kMaxQuadricDivisions);
    std::vector<f32> sa, ca, sb(stacks + 1), cb(stacks + 1), nsb(stacks + 1), ncb(stacks + 1);
    SliceTable(slices, sa, ca);
    for (int j = 0; j <= stacks; ++j) {
        const f32 angle = static_cast<f32>(M_PI * j / stacks);
        nsb[j] = static_cast<f32>(std::sin(angle));
        ncb[j] = static_cast<f32>(std::cos(angle));
        sb[j] = static_cast<f32>(radius * std::sin(angle));
        cb[j] = static_cast<f32>(radius * std::cos(angle));
    }
    sb[0] = sb[stacks] = 0;
    nsb[0] = nsb[stacks] = 0;

    const u32 top = AddVertex(m, 0, 0, static_cast<f32>(radius), 0, 0, ncb[0]);
    const u32 bottom = AddVertex(m, 0, 0, static_cast<f32>(-radius), 0, 0, ncb[stacks]);
    // Rows 1 .. stacks-1, each listed over slices 0 .. slices (the seam column twice).
    std::vector<std::vector<u32>> row(stacks + 1);
    for (int j = 1; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i)
            row[j].push_back(AddVertex(m, sb[j] * sa[i], sb[j] * ca[i], cb[j], sa[i] * nsb[j],
                                       ca[i] * nsb[j], ncb[j]));
        row[j].push_back(row[j][0]);
    }
    // The cap at +z: a fan over row 1 from the last slice back to the first.
    for (int k = slices; k > 0; --k)
        m.triangles.insert(m.triangles.end(), {top, row[1][k], row[1][k - 1]});
    // The cap at -z: a fan over the last row from the first slice on.
    for (int k = 0; k < slices; ++k)
        m.triangles.insert(m.triangles.end(), {bottom, row[stacks - 1][k], row[stacks - 1][k + 1]});
    // The bands between: the strip lists the lower row's vertex first at each column.
    for (int j = 1; j + 1 < stacks; ++j)
        QuadStrip(m.triangles, row[j + 1], row[j]);
    return m;
}

SolidMesh QuadricCylinderMesh(f64 radius, f64 height, int slices, int stacks, f64 zOffset) {
    SolidMesh m;
    if (slices < 2 || stacks < 1 || radius < 0 || height < 0) return m;
    slices = std::min(slices, kMaxQuadricDivisions);
    stacks = std::min(stacks, kMaxQuadricDivisions);
    std::vector<f32> sa, ca;
    SliceTable(slices, sa, ca);
    const f32 r = static_cast<f32>(radius);
    std::vector<std::vector<u32>> row(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        const f32 z = static_cast<f32>(zOffset + static_cast<f32>(j * height / stacks));
        for (int i = 0; i < slices; ++i)
            row[j].push_back(AddVertex(m, r * sa[i], r * ca[i], z, sa[i], ca[i], 0));
        row[j].push_back(row[j][0]);
    }
    // Each stack's strip lists the near row's vertex first at each column.
    for (int j = 0; j < stacks; ++j)
        QuadStrip(m.triangles, row[j], row[j + 1]);
    return m;
}

namespace {

struct MeshKey {
    i32 atom = -1, spacefill = -1, bond = -1;
    f64 atomRadius = -1, bondRadius = -1, hbondRadius = -1;
    bool operator==(const MeshKey &) const = default;
};

MeshKey gMeshKey;
// Meshes of each shape by number of slices (made when first asked for); the settings' own
// number is the finest.
std::vector<SolidMesh> gMeshes[kSolidShapes];

SolidMesh DashedStickMesh(f64 radius, int slices) {
    // Five cylinders of 1/9 of the length, starting at 1/11, 3/11 .. 9/11.
    SolidMesh m;
    for (int k = 0; k < 5; ++k) {
        const SolidMesh piece = QuadricCylinderMesh(radius, 1.0 / 9.0, slices, slices,
                                                    static_cast<f32>(2 * k + 1) / 11.0f);
        const u32 base = static_cast<u32>(m.Vertices());
        m.pos.insert(m.pos.end(), piece.pos.begin(), piece.pos.end());
        m.normal.insert(m.normal.end(), piece.normal.begin(), piece.normal.end());
        for (u32 t : piece.triangles)
            m.triangles.push_back(base + t);
    }
    return m;
}

// The vertices being gathered (position, normal, colour), drawn when a chunk is full or at
// a flush. With buffer objects (OpenGL 1.5) a chunk is copied into two buffers made once
// in a context and kept from pass to pass: drivers that copy client arrays on every draw
// (Mesa's software renderer) would otherwise allocate and fault in fresh memory for each
// chunk, and buffers made and deleted every pass cost the same once a frame (two megabytes
// allocated, faulted in and unmapped).
struct SolidVertex {
    f32 pos[3], normal[3], colour[3];
};
constexpr size_t kChunkVertices = 1u << 15;
constexpr size_t kChunkIndices = 6 * kChunkVertices;
GLuint gBuffers[2] = {0, 0};

// Two streams. Closed spheres wholly between the near and far planes go to the second,
// drawn with back faces culled: those faces lie behind the sphere's own front and never
// show, and the rasteriser is spared half the sphere's triangles. Everything else goes to
// the first: sticks are open tubes whose inside shows at an open end, and a sphere cut by
// a plane (the slab, or the eye inside it) shows its inside through the cut. While blending
// is on, everything goes to the first stream in call order, on which blending depends.
struct Stream {
    std::vector<SolidVertex> vertices;
    std::vector<u32> index;
};
enum { kOpenStream = 0, kClosedStream = 1 };
Stream gStreams[2];
bool gSplit = false;

// Sticks are open tubes, but a tube whose two ends lie inside balls drawn in the same pass
// (or inside the coaxial tube of the bond's other half, itself ending in a ball) is closed:
// its inside never shows, and it can go to the culled stream like a closed sphere. A group's
// balls and bonds are asked for together but in no fixed order, so while the streams are
// split such sticks wait here, and are placed in blocks of kStickBlock (or at the flush),
// matched against the balls asked for during the block and the one before. A stick whose
// ball or other half falls outside that window keeps its back faces: the matching stays
// local (a few thousand points sorted at a time) at any size of structure.
using Point = std::array<f64, 3>;
struct PendingStick {
    Point a, b;
    f32 colour[3];
};
std::vector<PendingStick> gPendingSticks;
constexpr size_t kStickBlock = 2048;
// Centres of the balls wide enough to hold a stick's end and drawn whole: those of the
// previous block, of this one, and both sorted at the block's end (the window); and the ends
// of the pending sticks (point, stick index * 2 + end), sorted.
std::vector<Point> gCapPrevious, gCapCurrent, gCapWindow;
std::vector<std::pair<Point, u32>> gStickEnds;
SolidStickCounts gStickCounts;
GLenum gFrontFace = GL_CCW;

void DrawStream(int which);

// Appends a mesh placed by the 3 x 3 matrix m (rows) and the offset t, its normals turned
// by n (rows), in colour c.
void Place(int which, const SolidMesh &mesh, const f64 m[3][3], const f64 n[3][3], const f64 t[3],
           const f32 c[3]) {
    const size_t count = mesh.Vertices();
    if (!count) return;
    Stream &s = gStreams[which];
    if (s.vertices.size() + count > kChunkVertices ||
        s.index.size() + mesh.triangles.size() > kChunkIndices)
        DrawStream(which);
    const u32 base = static_cast<u32>(s.vertices.size());
    const f32 *p = mesh.pos.data();
    const f32 *q = mesh.normal.data();
    for (size_t v = 0; v < count; ++v, p += 3, q += 3) {
        SolidVertex &out = s.vertices.emplace_back();
        for (int k = 0; k < 3; ++k) {
            out.pos[k] = static_cast<f32>(m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2] + t[k]);
            out.normal[k] = static_cast<f32>(n[k][0] * q[0] + n[k][1] * q[1] + n[k][2] * q[2]);
            out.colour[k] = c[k];
        }
    }
    for (u32 i : mesh.triangles)
        s.index.push_back(base + i);
}

bool HasBufferObjects() {
    const char *v = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2) return false;
    return major > 1 || (major == 1 && minor >= 5);
}

// The pass's projection: clip coordinates of view coordinates (projection x modelview,
// column-major) and half the viewport in pixels.
struct PassProjection {
    bool known = false;
    f64 clip[16];
    f64 rowLength[4]; // length of each row's first three terms
    f64 halfW = 0, halfH = 0;
    // Where the eye is in view coordinates: a point (perspective) or, with w = 0, the
    // direction towards the viewer (orthographic); unknown when the modelview is singular.
    bool eyeKnown = false;
    f64 eye[4];
};
PassProjection gProjection;

void ClipOf(const f64 p[3], f64 out[4]) {
    const f64 *m = gProjection.clip;
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// False when a sphere of radius R about p lies wholly outside the view volume. The test is
// conservative: within R of p, clip coordinates change by at most R times their row lengths.
bool SphereMayShow(const f64 c[4], f64 R) {
    const f64 *L = gProjection.rowLength;
    const f64 slackW = R * L[3];
    for (int k = 0; k < 3; ++k) {
        const f64 slack = R * L[k] + slackW;
        if (c[k] + c[3] < -slack || c[3] - c[k] < -slack) return false;
    }
    return true;
}

// Pixels covered by a length R at clip coordinates c: the larger of its x and y extents.
f64 PixelsOf(const f64 c[4], f64 R) {
    if (c[3] <= 0) return 1e9;
    const f64 *L = gProjection.rowLength;
    return R * std::max(L[0] * gProjection.halfW, L[1] * gProjection.halfH) / c[3];
}

// Whether a sphere of radius R at clip coordinates c lies wholly between the near and far
// planes.
bool SphereWithinDepth(const f64 c[4], f64 R) {
    const f64 *L = gProjection.rowLength;
    const f64 slack = R * (L[2] + L[3]);
    return c[2] + c[3] > slack && c[3] - c[2] > slack;
}

bool IsCapped(const Point &p) {
    return std::binary_search(gCapWindow.begin(), gCapWindow.end(), p);
}

// The end `end` (0: a, 1: b) of pending stick i is closed: a ball holds it, or the coaxial
// stick continuing it from there (the other half of a bond) ends in a ball at its far end.
bool EndClosed(u32 i, int end) {
    const PendingStick &s = gPendingSticks[i];
    const Point &p = end ? s.b : s.a;
    if (IsCapped(p)) return true;
    const Point &q = end ? s.a : s.b; // the stick's other end
    auto it = std::lower_bound(gStickEnds.begin(), gStickEnds.end(), std::make_pair(p, 0u));
    for (; it != gStickEnds.end() && it->first == p; ++it) {
        const u32 j = it->second / 2;
        if (j == i) continue;
        const PendingStick &t = gPendingSticks[j];
        const Point &far = (it->second & 1) ? t.a : t.b;
        // Coaxial and going on past p: (q - p) and (far - p) point opposite ways along one
        // line.
        f64 u[3], v[3], uu = 0, vv = 0, uv = 0;
        for (int k = 0; k < 3; ++k) {
            u[k] = q[k] - p[k];
            v[k] = far[k] - p[k];
            uu += u[k] * u[k];
            vv += v[k] * v[k];
            uv += u[k] * v[k];
        }
        const f64 cx = u[1] * v[2] - u[2] * v[1], cy = u[2] * v[0] - u[0] * v[2],
                  cz = u[0] * v[1] - u[1] * v[0];
        if (uv < 0 && cx * cx + cy * cy + cz * cz <= 1e-18 * uu * vv && IsCapped(far)) return true;
    }
    return false;
}

void PlaceStick(int which, bool dashed, const f32 c[3], const f64 a[3], const f64 b[3]);

// Places the pending sticks, closed ones in the culled stream.
void ResolvePendingSticks() {
    if (gPendingSticks.empty()) return;
    gCapWindow.assign(gCapPrevious.begin(), gCapPrevious.end());
    gCapWindow.insert(gCapWindow.end(), gCapCurrent.begin(), gCapCurrent.end());
    std::sort(gCapWindow.begin(), gCapWindow.end());
    gCapPrevious.swap(gCapCurrent);
    gCapCurrent.clear();
    gStickEnds.clear();
    for (u32 i = 0; i < gPendingSticks.size(); ++i) {
        gStickEnds.emplace_back(gPendingSticks[i].a, 2 * i);
        gStickEnds.emplace_back(gPendingSticks[i].b, 2 * i + 1);
    }
    std::sort(gStickEnds.begin(), gStickEnds.end());
    for (u32 i = 0; i < gPendingSticks.size(); ++i) {
        const PendingStick &s = gPendingSticks[i];
        const bool closed = EndClosed(i, 0) && EndClosed(i, 1);
        PlaceStick(closed ? kClosedStream : kOpenStream, false, s.colour, s.a.data(), s.b.data());
    }
    gPendingSticks.clear();
}

f64 Determinant4(const f64 m[16]) {
    // Expansion by the first column of 2 x 2 minors (column-major storage: m[4 * col + row]).
    auto at = [&](int r, int c) { return m[4 * c + r]; };
    const f64 s0 = at(0, 0) * at(1, 1) - at(1, 0) * at(0, 1),
              s1 = at(0, 0) * at(1, 2) - at(1, 0) * at(0, 2);
    const f64 s2 = at(0, 0) * at(1, 3) - at(1, 0) * at(0, 3),
              s3 = at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2);
    const f64 s4 = at(0, 1) * at(1, 3) - at(1, 1) * at(0, 3),
              s5 = at(0, 2) * at(1, 3) - at(1, 2) * at(0, 3);
    const f64 c5 = at(2, 2) * at(3, 3) - at(3, 2) * at(2, 3),
              c4 = at(2, 1) * at(3, 3) - at(3, 1) * at(2, 3);
    const f64 c3 = at(2, 1) * at(3, 2) - at(3, 1) * at(2, 2),
              c2 = at(2, 0) * at(3, 3) - at(3, 0) * at(2, 3);
    const f64 c1 = at(2, 0) * at(3, 2) - at(3, 0) * at(2, 2),
              c0 = at(2, 0) * at(3, 1) - at(3, 0) * at(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

} // namespace

namespace {

// The eye in the coordinates the modelview mv (column-major) takes: the point the modelview
// sends to the origin, or the direction it sends to +z when the projection pr is
// orthographic.
void FindEye(const f64 mv[16], const f64 pr[16]) {
    PassProjection &P = gProjection;
    auto a = [&](int r, int c) { return mv[4 * c + r]; };
    const f64 det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                    a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                    a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    P.eyeKnown = std::isfinite(det) && std::fabs(det) > 1e-300;
    if (!P.eyeKnown) return;
    // The inverse of the linear part, by cofactors.
    f64 inv[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) / det;
        }
    const bool perspective = pr[11] != 0; // the projection's w row reads z
    const f64 v[3] = {perspective ? -mv[12] : 0, perspective ? -mv[13] : 0,
                      perspective ? -mv[14] : 1};
    for (int r = 0; r < 3; ++r)
        P.eye[r] = inv[r][0] * v[0] + inv[r][1] * v[1] + inv[r][2] * v[2];
    P.eye[3] = perspective ? 1 : 0;
}

} // namespace

void BeginSolids() {
    // The matrices and viewport the pass draws with, for culling and the level of detail.
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    PassProjection &P = gProjection;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            f64 v = 0;
            for (int k = 0; k < 4; ++k)
                v += pr[4 * k + r] * mv[4 * c + k];
            P.clip[4 * c + r] = v;
        }
    for (int r = 0; r < 4; ++r)
        P.rowLength[r] = std::sqrt(P.clip[r] * P.clip[r] + P.clip[4 + r] * P.clip[4 + r] +
                                   P.clip[8 + r] * P.clip[8 + r]);
    P.halfW = vp[2] / 2.0;
    P.halfH = vp[3] / 2.0;
    FindEye(mv, pr);
    P.known = vp[2] > 0 && vp[3] > 0;
    // The usual cameras (glFrustum, glOrtho after a rotation) have a negative determinant
    // and keep counter-clockwise faces in front; a mirroring one turns them.
    const f64 det = Determinant4(P.clip);
    gFrontFace = det < 0 ? GL_CCW : GL_CW;
    gSplit = P.known && det != 0 && !glIsEnabled(GL_BLEND);
    gPendingSticks.clear();
    gStickCounts = {};
    gCapPrevious.clear();
    gCapCurrent.clear();
    for (Stream &s : gStreams) {
        s.vertices.clear();
        s.index.clear();
        s.vertices.reserve(kChunkVertices);
        s.index.reserve(kChunkIndices);
    }
    if (!HasBufferObjects()) {
        gBuffers[0] = gBuffers[1] = 0;
        return;
    }
    // Buffer names belong to a context. The batch makes the only buffer objects of the
    // program, always these two of these sizes, so names that are buffers of the current
    // context are the pair made in it; otherwise (a context made since, another one current)
    // the pair is made here. A pair left in a context that is no longer current stays there
    // until that context goes.
    if (gBuffers[0] && glIsBuffer(gBuffers[0]) && glIsBuffer(gBuffers[1])) return;
    glGenBuffers(2, gBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, gBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kChunkVertices * sizeof(SolidVertex)),
                 nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kChunkIndices * sizeof(u32)),
                 nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void EndSolids() {
    FlushSolids();
    gProjection.known = false;
    if (!gSolidBuffersKept && gBuffers[0]) {
        glDeleteBuffers(2, gBuffers);
        gBuffers[0] = gBuffers[1] = 0;
    }
}

void PrepareSolidMeshes() {
    const MeshKey key{atomSmoothness, spacefillAtomSmoothness, bondSmoothness,
                      Q3DatomRadius,  Q3DbondRadius,           Q3DhbondRadius};
    if (key == gMeshKey) return;
    gMeshKey = key;
    for (auto &meshes : gMeshes)
        meshes.clear();
}

int SolidShapeSlices(SolidShape shape) {
    switch (shape) {
    case kSolidBall:
        return atomSmoothness;
    case kSolidSphere:
        return spacefillAtomSmoothness;
    default:
        return bondSmoothness;
    }
}

const SolidMesh &SolidShapeMesh(SolidShape shape, int slices) {
    if (shape >= kSolidShapes) shape = kSolidBall;
    const int finest = SolidShapeSlices(shape);
    if (slices <= 0 || slices > finest) slices = finest;
    std::vector<SolidMesh> &meshes = gMeshes[shape];
    const size_t at = static_cast<size_t>(std::max(slices, 0));
    if (meshes.size() <= at) meshes.resize(at + 1);
    SolidMesh &m = meshes[at];
    if (m.pos.empty() && m.triangles.empty()) {
        // A coarser polygon is widened to the mean width of the settings' own (a regular
        // n-gon of circumradius R is 2 n R sin(pi / n) / pi wide on average): small balls
        // then cover as many pixels as before, not up to a fifth fewer.
        const f64 widen =
            slices < finest ? finest * std::sin(M_PI / finest) / (slices * std::sin(M_PI / slices))
                            : 1.0;
        switch (shape) {
        case kSolidBall:
            m = QuadricSphereMesh(Q3DatomRadius * widen, slices, slices);
            break;
        case kSolidSphere:
            m = QuadricSphereMesh(widen, slices, slices);
            break;
        case kSolidStick:
            m = QuadricCylinderMesh(Q3DbondRadius * widen, 1.0, slices, 1);
            break;
        default:
            m = DashedStickMesh(Q3DhbondRadius * widen, slices);
            break;
        }
    }
    return m;
}

int SlicesForPixelRadius(int finest, f64 pixels) {
    if (finest <= kSolidMinSlices || !(pixels < 1e6)) return finest;
    // A polygon of n sides inscribed in a circle of radius r falls short of it by at most
    // r (1 - cos(pi / n)).
    const f64 shortfall = pixels * (1 - std::cos(M_PI / finest));
    if (shortfall >= kSolidPixelTolerance) return finest;
    const f64 c = 1 - kSolidPixelTolerance / pixels;
    if (c <= -1) return kSolidMinSlices;
    const int n = static_cast<int>(std::ceil(M_PI / std::acos(c)));
    return std::clamp(n, kSolidMinSlices, finest);
}

namespace {
bool PlaceThinStick(const f32 c[3], const f64 a[3], const f64 b[3], const f64 clipMid[4]);
bool PlaceThinBall(const f32 c[3], const f64 p[3], f64 R, int finest, f64 normalScale);
} // namespace

void AddSolidBall(SolidShape shape, const f32 c[3], f64 x, f64 y, f64 z, f64 r) {
    // A sphere of no size covers no pixel (and its normals would be infinite).
    if (r == 0) return;
    int slices = SolidShapeSlices(shape);
    int stream = kOpenStream;
    if (gProjection.known) {
        const f64 p[3] = {x, y, z};
        f64 cl[4];
        ClipOf(p, cl);
        const f64 R = std::fabs(r) * (shape == kSolidBall ? std::fabs(Q3DatomRadius) : 1.0);
        if (!SphereMayShow(cl, R)) return;
        const f64 pixels = PixelsOf(cl, R);
        slices = SlicesForPixelRadius(slices, pixels);
        // A negative scale mirrors the mesh and turns its faces: drawn whole.
        if (gSplit && r > 0 && SphereWithinDepth(cl, R)) {
            stream = kClosedStream;
            // A ball at least as wide as a stick holds the stick's end: both polygons are
            // inscribed in circles of their radii about its centre, so where the radii are
            // equal only slivers of the end's polygon lie outside the ball's.
            if (gSolidStickCulling && R >= std::fabs(Q3DbondRadius))
                gCapCurrent.push_back({x, y, z});
            // Balls with no stick waiting (space-filling drawing) only move the window on.
            if (gCapCurrent.size() >= 4 * kStickBlock && gPendingSticks.empty()) {
                gCapPrevious.swap(gCapCurrent);
                gCapCurrent.clear();
            }
        }
        if (gSolidFrontHalves && r > 0 && pixels < kSolidStickCullPixels &&
            SphereWithinDepth(cl, R) && PlaceThinBall(c, p, R, SolidShapeSlices(shape), 1 / r))
            return;
    }
    const f64 m[3][3] = {{r, 0, 0}, {0, r, 0}, {0, 0, r}};
    // Normals as a scaled modelview turns them without renormalising: divided by r.
    const f64 n[3][3] = {{1 / r, 0, 0}, {0, 1 / r, 0}, {0, 0, 1 / r}};
    const f64 t[3] = {x, y, z};
    Place(stream, SolidShapeMesh(shape, slices), m, n, t, c);
}

namespace {

// A stick under a pixel in radius: the half of the tube that faces the eye, in
// kThinStickColumns columns of vertices from one side of the outline over the front to the
// other, each with the tube's own normal there. Nothing behind that half shows through it
// (a tube's back half lies behind its front), so the picture keeps the tube's outline and
// shading from the front, lit at five directions across where the settings' prism has
// three or four facing the eye, in kThinStickColumns * 2 - 2 triangles instead of the
// prism's 2 * slices. Its width is the prism's mean width. False (nothing placed) when the
// stick points at the eye or the eye is unknown.
constexpr int kThinStickColumns = 5;

bool PlaceThinStick(const f32 c[3], const f64 a[3], const f64 b[3], const f64 clipMid[4]) {
    const PassProjection &P = gProjection;
    if (!P.eyeKnown || clipMid[3] <= 0) return false;
    f64 axis[3], toEye[3];
    f64 L = 0;
    for (int k = 0; k < 3; ++k) {
        axis[k] = b[k] - a[k];
        L += axis[k] * axis[k];
    }
    L = std::sqrt(L);
    f64 along = 0, eyeLength = 0;
    for (int k = 0; k < 3; ++k) {
        axis[k] /= L;
        toEye[k] = P.eye[3] != 0 ? P.eye[k] - (a[k] + b[k]) / 2 : P.eye[k];
        along += toEye[k] * axis[k];
        eyeLength += toEye[k] * toEye[k];
    }
    f64 e[3], eLength = 0;
    for (int k = 0; k < 3; ++k) {
        e[k] = toEye[k] - along * axis[k];
        eLength += e[k] * e[k];
    }
    // Within about a degree of pointing at the eye: the prism shows its end.
    if (!(eLength > 3e-4 * eyeLength)) return false;
    eLength = std::sqrt(eLength);
    for (f64 &v : e)
        v /= eLength;
    const f64 side[3] = {axis[1] * e[2] - axis[2] * e[1], axis[2] * e[0] - axis[0] * e[2],
                         axis[0] * e[1] - axis[1] * e[0]};
    const int slices = SolidShapeSlices(kSolidStick);
    const f64 radius = std::fabs(Q3DbondRadius) * slices * std::sin(M_PI / slices) / M_PI;
    Stream &s = gStreams[kOpenStream];
    if (s.vertices.size() + 2 * kThinStickColumns > kChunkVertices ||
        s.index.size() + 6 * (kThinStickColumns - 1) > kChunkIndices)
        DrawStream(kOpenStream);
    // The columns' directions (cosine towards the eye, sine sideways) and the triangles of
    // the strip, made once.
    struct Pattern {
        f64 co[kThinStickColumns], si[kThinStickColumns];
        std::vector<u32> triangles;
    };
    static const Pattern pattern = [] {
        Pattern t;
        std::vector<u32> strip, other;
        for (u32 column = 0; column < kThinStickColumns; ++column) {
            const f64 angle = M_PI * (static_cast<f64>(column) / (kThinStickColumns - 1) - 0.5);
            t.co[column] = std::cos(angle);
            t.si[column] = std::sin(angle);
            strip.push_back(2 * column);
            other.push_back(2 * column + 1);
        }
        QuadStrip(t.triangles, strip, other);
        return t;
    }();
    const u32 base = static_cast<u32>(s.vertices.size());
    for (int column = 0; column < kThinStickColumns; ++column) {
        f64 u[3];
        for (int k = 0; k < 3; ++k)
            u[k] = pattern.co[column] * e[k] + pattern.si[column] * side[k];
        for (const f64 *end : {a, b}) {
            SolidVertex &out = s.vertices.emplace_back();
            for (int k = 0; k < 3; ++k) {
                out.pos[k] = static_cast<f32>(end[k] + radius * u[k]);
                out.normal[k] = static_cast<f32>(u[k]);
                out.colour[k] = c[k];
            }
        }
    }
    for (const u32 i : pattern.triangles)
        s.index.push_back(base + i);
    ++gStickCounts.thin;
    return true;
}

// A ball or sphere under a pixel in radius: the half that faces the eye, a centre vertex
// and two rings of kThinBallSides at 45 and 90 degrees from the eye (the outline), each
// with the sphere's own normal (scaled by normalScale, as the instances' normals are), in
// 3 * kThinBallSides triangles where the settings' sphere of five or more slices has at
// least forty. The outline's width is the settings' own polygon's mean width; seven sides,
// as the factory polygon has (with six, a sparse distant grid of balls covered 2 % fewer
// pixels). False (nothing placed) when the eye is unknown or at the centre.
constexpr int kThinBallSides = 7;

bool PlaceThinBall(const f32 c[3], const f64 p[3], f64 R, int finest, f64 normalScale) {
    const PassProjection &P = gProjection;
    if (!P.eyeKnown) return false;
    f64 e[3], length = 0;
    for (int k = 0; k < 3; ++k) {
        e[k] = P.eye[3] != 0 ? P.eye[k] - p[k] : P.eye[k];
        length += e[k] * e[k];
    }
    if (!(length > 0)) return false;
    length = std::sqrt(length);
    for (f64 &v : e)
        v /= length;
    f64 u[3];
    StablePerpendicular(u, e);
    const f64 w[3] = {e[1] * u[2] - e[2] * u[1], e[2] * u[0] - e[0] * u[2],
                      e[0] * u[1] - e[1] * u[0]};
    const f64 radius =
        R * finest * std::sin(M_PI / finest) / (kThinBallSides * std::sin(M_PI / kThinBallSides));
    Stream &s = gStreams[kOpenStream];
    if (s.vertices.size() + 1 + 2 * kThinBallSides > kChunkVertices ||
        s.index.size() + 9 * kThinBallSides > kChunkIndices)
        DrawStream(kOpenStream);
    // The vertices' directions (towards the eye, along u, along w) and the triangles, made
    // once: the centre, then the two rings.
    constexpr int kVertices = 1 + 2 * kThinBallSides;
    struct Pattern {
        f64 d[kVertices][3];
        std::vector<u32> triangles;
    };
    static const Pattern pattern = [] {
        Pattern t{};
        t.d[0][0] = 1;
        std::vector<u32> inner, outer;
        for (int ring = 0; ring < 2; ++ring)
            for (int i = 0; i < kThinBallSides; ++i) {
                const f64 polar = M_PI / 4 * (ring + 1), azimuth = 2 * M_PI * i / kThinBallSides;
                f64 *d = t.d[1 + ring * kThinBallSides + i];
                d[0] = std::cos(polar);
                d[1] = std::sin(polar) * std::cos(azimuth);
                d[2] = std::sin(polar) * std::sin(azimuth);
            }
        for (u32 i = 0; i <= kThinBallSides; ++i) {
            const u32 at = i % kThinBallSides;
            inner.push_back(1 + at);
            outer.push_back(1 + kThinBallSides + at);
            if (i < kThinBallSides)
                t.triangles.insert(t.triangles.end(), {0, 1 + at, 1 + (at + 1) % kThinBallSides});
        }
        QuadStrip(t.triangles, inner, outer);
        return t;
    }();
    const u32 base = static_cast<u32>(s.vertices.size());
    for (const f64 *d : pattern.d) {
        SolidVertex &out = s.vertices.emplace_back();
        for (int k = 0; k < 3; ++k) {
            const f64 n = d[0] * e[k] + d[1] * u[k] + d[2] * w[k];
            out.pos[k] = static_cast<f32>(p[k] + radius * n);
            out.normal[k] = static_cast<f32>(normalScale * n);
            out.colour[k] = c[k];
        }
    }
    for (const u32 i : pattern.triangles)
        s.index.push_back(base + i);
    return true;
}

} // namespace

void AddSolidStick(bool dashed, const f32 c[3], const f64 a[3], const f64 b[3]) {
    const f64 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f64 L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A stick of no length has no area.
    if (L == 0) return;
    // Sticks keep the settings' slices at every size: a coarser prism, even widened,
    // lights darker (its vertex normals turn further from the eye), which shows over a
    // whole structure seen from afar. Under a pixel in radius only their front half is
    // drawn (with the tube's own normals, so as bright); sticks wholly outside the view
    // are left out.
    if (gProjection.known) {
        const f64 radius = std::fabs(dashed ? Q3DhbondRadius : Q3DbondRadius);
        const f64 mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        f64 cm[4];
        ClipOf(mid, cm);
        if (!SphereMayShow(cm, L / 2 + radius)) return;
        const f64 pixels = PixelsOf(cm, radius);
        if (gSolidFrontHalves && !dashed && pixels < kSolidStickCullPixels &&
            SphereWithinDepth(cm, L / 2 + radius) && PlaceThinStick(c, a, b, cm))
            return;
        // A whole stick between the near and far planes may prove closed at the flush.
        if (gSplit && gSolidStickCulling && !dashed && SphereWithinDepth(cm, L / 2 + radius) &&
            pixels >= kSolidStickCullPixels) {
            PendingStick &s = gPendingSticks.emplace_back();
            s.a = {a[0], a[1], a[2]};
            s.b = {b[0], b[1], b[2]};
            std::copy(c, c + 3, s.colour);
            if (gPendingSticks.size() >= kStickBlock) ResolvePendingSticks();
            return;
        }
    }
    PlaceStick(kOpenStream, dashed, c, a, b);
}

void AddSolidTriangle(const f64 *const p[3], const f64 *const n[3], const f32 c[3]) {
    Stream &s = gStreams[kOpenStream];
    if (s.vertices.size() + 3 > kChunkVertices || s.index.size() + 3 > kChunkIndices)
        DrawStream(kOpenStream);
    for (int v = 0; v < 3; ++v) {
        s.index.push_back(static_cast<u32>(s.vertices.size()));
        SolidVertex &out = s.vertices.emplace_back();
        for (int k = 0; k < 3; ++k) {
            out.pos[k] = static_cast<f32>(p[v][k]);
            out.normal[k] = static_cast<f32>(n[v][k]);
            out.colour[k] = c[k];
        }
    }
}

namespace {

void PlaceStick(int which, bool dashed, const f32 c[3], const f64 a[3], const f64 b[3]) {
    ++(which == kClosedStream ? gStickCounts.closed : gStickCounts.open);
    const f64 d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f64 L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    f64 angle, axis[3];
    StickRotation(d, &angle, axis);
    // The rotation matrix of glRotate (axis normalised), then the stretch along z.
    const f64 rad = angle * M_PI / 180.0, co = std::cos(rad), si = std::sin(rad), t1 = 1 - co;
    const f64 len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const f64 x = axis[0] / len, y = axis[1] / len, z = axis[2] / len;
    const f64 R[3][3] = {{x * x * t1 + co, x * y * t1 - z * si, x * z * t1 + y * si},
                         {y * x * t1 + z * si, y * y * t1 + co, y * z * t1 - x * si},
                         {x * z * t1 - y * si, y * z * t1 + x * si, z * z * t1 + co}};
    f64 m[3][3], n[3][3];
    for (int k = 0; k < 3; ++k) {
        m[k][0] = R[k][0];
        m[k][1] = R[k][1];
        m[k][2] = R[k][2] * L;
        n[k][0] = R[k][0];
        n[k][1] = R[k][1];
        n[k][2] = R[k][2] / L;
    }
    Place(which, SolidShapeMesh(dashed ? kSolidDashedStick : kSolidStick), m, n, a, c);
}

void DrawStream(int which) {
    Stream &s = gStreams[which];
    if (s.index.empty()) {
        s.vertices.clear();
        return;
    }
    const char *base = reinterpret_cast<const char *>(s.vertices.data());
    const void *indices = s.index.data();
    if (gBuffers[0]) {
        glBindBuffer(GL_ARRAY_BUFFER, gBuffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(s.vertices.size() * sizeof(SolidVertex)), base);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gBuffers[1]);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(s.index.size() * sizeof(u32)), indices);
        base = nullptr;
        indices = nullptr;
    }
    const bool cull = which == kClosedStream;
    GLboolean wasCulling = GL_FALSE;
    GLint cullMode = GL_BACK, frontFace = GL_CCW;
    if (cull) {
        wasCulling = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        glCullFace(GL_BACK);
        glFrontFace(gFrontFace);
        glEnable(GL_CULL_FACE);
    }
    constexpr GLsizei stride = sizeof(SolidVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base + offsetof(SolidVertex, pos));
    glNormalPointer(GL_FLOAT, stride, base + offsetof(SolidVertex, normal));
    glColorPointer(3, GL_FLOAT, stride, base + offsetof(SolidVertex, colour));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.index.size()), GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (cull) {
        glCullFace(static_cast<GLenum>(cullMode));
        glFrontFace(static_cast<GLenum>(frontFace));
        if (!wasCulling) glDisable(GL_CULL_FACE);
    }
    if (gBuffers[0]) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The current colour is undefined after a colour array; a colour no drawer sets (alpha
    // 0) makes the next glColor take effect in the colour material whatever it is.
    glColor4f(0, 0, 0, 0);
    s.vertices.clear();
    s.index.clear();
}

} // namespace

SolidStickCounts LastSolidStickCounts() {
    return gStickCounts;
}

void FlushSolids() {
    ResolvePendingSticks();
    DrawStream(kClosedStream);
    DrawStream(kOpenStream);
}

} // namespace ormex
