// The section templates of the solid ribbon and the placement of a section.
#include "render/ribbon_shapes.h"

#include <cmath>
#include <cstring>

#include "model/records.h"

namespace ormex {

namespace {

// Holds the cross-section templates of the solid ribbon and places them in space. InitRibbonShapes
// fills the first four entries during static initialisation; the other five are working sections
// reached through the global pointers. rotateAroundAxis builds a frame from three points and
// writes a scaled, turned and moved copy of a template into the caller's shape, leaving the
// template unchanged. Every template starts at the bottom centre and runs round in the same
// direction, so point k of one section matches point k of another when a band joins them.
RibbonShape gShapes[9];

constexpr f64 kA = 0.707106781187;
// This is the square root of 1 - 0.9^2, so the normals (kB, 0.9) have unit length.
constexpr f64 kB = 0.435889894354;

struct TemplateRow {
    f64 px, py; // point
    f64 ix, iy; // in normal
    f64 ox, oy; // out normal
};

// Corner points carry different in and out normals, which keeps the edges sharp; the points
// between corners repeat one normal and stay flat.
constexpr TemplateRow kRectangle[10] = {{0, -0.5, 0, -1, 0, -1},    {-0.325, -0.5, 0, -1, 0, -1},
                                        {-0.5, -0.5, 0, -1, -1, 0}, {-0.5, 0.5, -1, 0, 0, 1},
                                        {-0.325, 0.5, 0, 1, 0, 1},  {0, 0.5, 0, 1, 0, 1},
                                        {0.325, 0.5, 0, 1, 0, 1},   {0.5, 0.5, 0, 1, 1, 0},
                                        {0.5, -0.5, 1, 0, 0, -1},   {0.325, -0.5, 0, -1, 0, -1}};

// Flat on top with sharp upper corners. The lower points have equal in and out normals, so the
// underside shades as a curve.
constexpr TemplateRow kTunnel[10] = {
    {0, -0.5, 0, -1, 0, -1},         {-0.325, -0.25, -kB, -0.9, -kB, -0.9},
    {-0.5, 0.1, -kA, -kA, -kA, -kA}, {-0.5, 0.5, -1, 0, 0, 1},
    {-0.325, 0.5, 0, 1, 0, 1},       {0, 0.5, 0, 1, 0, 1},
    {0.325, 0.5, 0, 1, 0, 1},        {0.5, 0.5, 0, 1, 1, 0},
    {0.5, 0.1, kA, -kA, kA, -kA},    {0.325, -0.25, kB, -0.9, kB, -0.9}};

// The tunnel turned over: a flat bottom with sharp corners and a curved top.
constexpr TemplateRow kRevTunnel[10] = {
    {0, -0.5, 0, -1, 0, -1},         {-0.325, -0.5, 0, -1, 0, -1},       {-0.5, -0.5, 0, -1, -1, 0},
    {-0.5, -0.1, -kA, kA, -kA, kA},  {-0.325, 0.25, -kB, 0.9, -kB, 0.9}, {0, 0.5, 0, 1, 0, 1},
    {0.325, 0.25, kB, 0.9, kB, 0.9}, {0.5, -0.1, kA, kA, kA, kA},        {0.5, -0.5, 1, 0, 0, -1},
    {0.325, -0.5, 0, -1, 0, -1}};

void Set3(f64 d[3], f64 x, f64 y, f64 z) {
    d[0] = x;
    d[1] = y;
    d[2] = z;
}

// Beyond the ten outline points, entry 10 holds the centre and the two cap normals, and entry 11 a
// point on the x axis. The normals of entry 11 stay zero from the memset.
void FillShapeFromRows(RibbonShape &s, const TemplateRow *rows, f64 axisX) {
    std::memset(&s, 0, sizeof s);
    for (int k = 0; k < 10; ++k) {
        Set3(s.points[k], rows[k].px, rows[k].py, 0);
        Set3(s.inNormals[k], rows[k].ix, rows[k].iy, 0);
        Set3(s.outNormals[k], rows[k].ox, rows[k].oy, 0);
    }
    Set3(s.points[10], 0, 0, 0);
    Set3(s.points[11], axisX, 0, 0);
    Set3(s.inNormals[10], 0, 0, -1);
    Set3(s.outNormals[10], -1, 0.5, 1);
}

void FillRound(RibbonShape &s) {
    std::memset(&s, 0, sizeof s);
    for (int k = 0; k < 10; ++k) {
        // Steps of 36 degrees from the bottom centre towards negative x, the same start and
        // direction as the tables above.
        const f64 a = k * 0.6283185307179586;
        Set3(s.points[k], -0.5 * std::sin(a), -0.5 * std::cos(a), 0);
        Set3(s.inNormals[k], -std::sin(a), -std::cos(a), 0);
        Set3(s.outNormals[k], -std::sin(a), -std::cos(a), 0);
    }
    Set3(s.points[10], 0, 0, 0);
    Set3(s.points[11], -1, 0, 0);
    Set3(s.inNormals[10], 0, 0, -1);
    Set3(s.outNormals[10], -1, 0.5, 1);
}

f64 Dot(const f64 a[3], const f64 b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(f64 out[3], const f64 a[3], const f64 b[3]) {
    const f64 x = a[1] * b[2] - a[2] * b[1];
    const f64 y = a[2] * b[0] - a[0] * b[2];
    const f64 z = a[0] * b[1] - a[1] * b[0];
    Set3(out, x, y, z);
}

} // namespace

// Crosses v with the coordinate axis along which v is smallest, so the two can never be parallel.
// For (0,0,1) the tie keeps x and the result is (0,1,0). A zero v would divide by zero, so callers
// must pass a vector with length.
void StablePerpendicular(f64 out[3], const f64 v[3]) {
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(v[i]) < std::fabs(v[k])) k = i;
    f64 e[3] = {0, 0, 0};
    e[k] = 1;
    Cross(out, v, e);
    const f64 n = std::sqrt(Dot(out, out));
    for (int i = 0; i < 3; ++i)
        out[i] /= n;
}

namespace {

// The unit normal (c - a) x (b - a), or the fallback of ComputeNormal.
void UnitNormal(f64 n[3], const f64 a[3], const f64 b[3], const f64 c[3]) {
    const f64 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f64 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Cross(n, v, u);
    const f64 len = std::sqrt(Dot(n, n));
    const f64 lu = std::sqrt(Dot(u, u)), lv = std::sqrt(Dot(v, v));
    // The limit scales with both edge lengths, so it measures the angle between them and not the
    // size of the triangle. Points on one line, coinciding points and non-finite results go to the
    // fallback.
    if (std::isfinite(len) && len > 1e-12 * lu * lv && len > 0) {
        for (int i = 0; i < 3; ++i)
            n[i] /= len;
        return;
    }
    static const f64 xAxis[3] = {1, 0, 0};
    // Uses whichever edge has length, so the substitute normal is still at right angles to it;
    // with neither, the x axis stands in.
    StablePerpendicular(n, lu > 0 ? u : lv > 0 ? v : xAxis);
}

} // namespace

// These pointers are constant-initialised, so they are already valid when InitRibbonShapes writes
// through them during start-up.
RibbonShape *RectangleShape = &gShapes[0];
RibbonShape *TunnelShape = &gShapes[1];
RibbonShape *RoundShape = &gShapes[2];
RibbonShape *RevTunnelShape = &gShapes[3];
RibbonShape *DrawShapeN = &gShapes[4];
RibbonShape *DrawShapeC = &gShapes[5];
RibbonShape *LastShapeEnd = &gShapes[6];
RibbonShape *TEMP = &gShapes[7];
RibbonShape *LastTEMP = &gShapes[8];

// The return value exists so that a namespace-scope constant can trigger the call; filling the
// templates again gives the same contents.
u32 InitRibbonShapes() {
    FillShapeFromRows(*RectangleShape, kRectangle, -0.5);
    FillShapeFromRows(*TunnelShape, kTunnel, -0.5);
    FillShapeFromRows(*RevTunnelShape, kRevTunnel, -0.5);
    FillRound(*RoundShape);
    return 1;
}

namespace {
// The templates are ready before anything can draw.
[[maybe_unused]] const u32 gTemplatesReady = InitRibbonShapes();
} // namespace

// The shapes live in a static array, so there is nothing to free.
void DiscardRibbonShapes() {}

// Helix is tested first and wins when a group carries both flags.
u16 RibbonClassOf(const GroupRecord *g) {
    if (g->flags & kGroupHelix) return kRibbonHelix;
    if (g->flags & kGroupStrand) return kRibbonStrand;
    return kRibbonCoil;
}

// The result is a point, not a direction: a moved by length along the normal.
void ComputeNormal(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length) {
    f64 n[3];
    UnitNormal(n, a, b, c);
    Set3(out, a[0] + length * n[0], a[1] + length * n[1], a[2] + length * n[2]);
}

void rotateAroundAxis(const f64 a[3], const f64 b[3], RibbonShape *dst, const f64 c[3], i16 kind,
                      f64 width, f64 thickness) {
    const RibbonShape *t = kind == 0   ? RectangleShape
                           : kind == 1 ? TunnelShape
                           : kind == 2 ? RoundShape
                                       : RevTunnelShape;
    // The target frame: x along b - a, y along the plane's normal, z = x cross y.
    f64 ey[3];
    // The normal is at right angles to b - a, fallback included. When a and b coincide, x is
    // derived from y instead, so the frame remains orthogonal.
    UnitNormal(ey, a, b, c);
    f64 ex[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const f64 lx = std::sqrt(Dot(ex, ex));
    if (lx > 0 && std::isfinite(lx)) {
        for (f64 &v : ex)
            v /= lx;
    } else {
        StablePerpendicular(ex, ey);
    }
    f64 ez[3];
    Cross(ez, ex, ey);
    // Points are scaled and moved to a, normals are only turned. With width 3 and thickness 0.5,
    // rectangle point 2 at (-0.5, -0.5) lands at a - 1.5 ex - 0.25 ey.
    auto place = [&](f64 out[3], const f64 in[3], f64 sx, f64 sy, bool move) {
        const f64 x = in[0] * sx, y = in[1] * sy, z = in[2];
        for (int i = 0; i < 3; ++i)
            out[i] = x * ex[i] + y * ey[i] + z * ez[i] + (move ? a[i] : 0);
    };
    for (int k = 0; k < 12; ++k) {
        place(dst->points[k], t->points[k], width, thickness, true);
        place(dst->inNormals[k], t->inNormals[k], 1, 1, false);
        place(dst->outNormals[k], t->outNormals[k], 1, 1, false);
    }
}

} // namespace ormex
