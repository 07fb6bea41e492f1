// The marching-cubes walk over a map's grid, the emission of one classified cube through the
// case table, and the drawing pass of one contour level (maps/contour.h, maps/map_draw.h).
#include "maps/contour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/progress.h"
#include "maps/crystal.h"
#include "maps/density_fit.h"
#include "maps/map_draw.h"
#include "maps/maps.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/platform.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// ContourWalk fills this and gFacePatches afresh before each SolidifyCube call; neither is cleared
// afterwards, so other code that emits a cube with a nonzero code has to set both first.
f32 gCubeCoeff[kCubeEdges];
u8 gFacePatches = 0;
u8 inverseNormals = 0;
f64 TempPt[kMaxTempPts][3];
u16 nbTmpPts = 0;
u8 EMapDotted = 0;
ContourSink gContourSink;

namespace {

// Its callbacks stay null until InstallContourView runs, so each one is tested before it is
// called.
ContourView gView;
// Negative means no override. Zero counts as one, so forcing kContourNone also hides the view's
// back end.
i16 gBackendOverride = -1;
constexpr u16 kContourProgressMessage = 32; // "Progress..."
// The colour of the cell edge UnitCellLine draws; null: the caller's line colour.
const u32 *gCellColour = nullptr;
// The cube being emitted: its eight corner positions (A, B, C, D, A2, B2, C2, D2) and its
// twelve edge points.
f64 gCorner[8][3];
f64 gEdgePoint[kCubeEdges][3];

// Back ends that take triangles get nothing from here, so the unit cell, which is made of lines
// only, leaves no trace in a fit or a triangle list. The ray-tracer scene gets its lines solid
// even when dotted is asked for.
void Line(const f64 a[3], const f64 b[3], bool dotted, const u32 *colour) {
    const i16 backend = ContourBackendInUse();
    if (backend != kContourLines && backend != kContourPOV && backend != kContourRecord) return;
    if (gView.line) gView.line(a, b, dotted && backend != kContourPOV, colour);
}

// Every surface primitive ends up here. Line back ends get the three sides, so a side shared by
// two triangles is drawn twice; any other back end passes the triangle to the sink, if one is set.
// The pointers lead into scratch arrays that the next primitive or cube overwrites, so a sink that
// keeps points must copy them.
void EmitTriangle(const f64 *p0, const f64 *p1, const f64 *p2) {
    const i16 backend = ContourBackendInUse();
    if (backend == kContourLines || backend == kContourPOV || backend == kContourRecord) {
        const bool dotted = EMapDotted != 0;
        Line(p0, p1, dotted, nullptr);
        Line(p1, p2, dotted, nullptr);
        Line(p2, p0, dotted, nullptr);
        return;
    }
    if (gContourSink.proc) gContourSink.proc(p0, p1, p2, inverseNormals, gContourSink.data);
}

// The points of one polygon or patch live in TempPt for the primitive's emission only.
u16 PushTemp(const f64 *p) {
    // The index wraps instead of running past the array. A polygon needs at most 7 places (6
    // corners and a centroid) and a face patch 5, and both restart at 0, so the 28 places suffice
    // without wrapping.
    if (nbTmpPts >= kMaxTempPts) nbTmpPts = 0;
    std::memcpy(TempPt[nbTmpPts], p, sizeof(f64) * 3);
    return nbTmpPts++;
}

// Splits a convex or bent polygon of k points into k triangles around its centroid, or into k - 2
// triangles fanned from its first point: 6 against 4 for a hexagon. The points must not lie in
// TempPt themselves, since the copying starts again at its first place and could overwrite one not
// yet read.
void EmitPolygon(const f64 *const *pts, int k) {
    nbTmpPts = 0;
    u16 idx[7];
    for (int i = 0; i < k; ++i)
        idx[i] = PushTemp(pts[i]);
    if (gTriangulationAccuracy == 1) {
        // The centroid, with the factors of a mean of 4, 5 or 6 points.
        const f64 factor = k == 4 ? 0.25 : k == 5 ? 0.2 : 0.16666666667;
        f64 c[3] = {0, 0, 0};
        for (int i = 0; i < k; ++i)
            for (int d = 0; d < 3; ++d)
                c[d] += pts[i][d];
        for (f64 &v : c)
            v *= factor;
        const u16 ci = PushTemp(c);
        for (int i = 0; i < k; ++i)
            ADD_T(idx[i], idx[(i + 1) % k], ci);
    } else {
        // For k = 5 this gives (0,1,2), (0,2,3), (0,3,4), which keeps the boundary order and with
        // it the orientation of the normals.
        for (int i = 1; i + 1 < k; ++i)
            ADD_T(idx[0], idx[i], idx[i + 1]);
    }
}

// Closes the gap between two cubes that cut their common face differently. The finer split meets
// at the middle of the face, the mean of its four corners, and not at the mean of the four edge
// points as in EmitPolygon; the plain split runs along the diagonal a to c.
void EmitFacePatch(const CasePrimitive &p) {
    nbTmpPts = 0;
    const f64 *a = gEdgePoint[p.edge[0]], *b = gEdgePoint[p.edge[1]], *c = gEdgePoint[p.edge[2]],
              *d = gEdgePoint[p.edge[3]];
    if (gTriangulationAccuracy == 1) {
        const u8 *corners = CubeFaceCorners(p.face);
        f64 f[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                f[k] += gCorner[corners[i]][k] * 0.25;
        const u16 ia = PushTemp(a), ib = PushTemp(b), ic = PushTemp(c), id = PushTemp(d),
                  fi = PushTemp(f);
        ADD_T(ia, ib, fi);
        ADD_T(ib, ic, fi);
        ADD_T(ic, id, fi);
        ADD_T(id, ia, fi);
    } else {
        EmitTriangle(a, b, c);
        EmitTriangle(a, c, d);
    }
}

// Only edges that the level crosses may appear in a row, because gEdgePoint keeps the previous
// cube's point for an uncrossed edge.
void EmitPrimitive(const CasePrimitive &p) {
    const f64 *v[6];
    for (int i = 0; i < p.count; ++i)
        v[i] = gEdgePoint[p.edge[i]];
    switch (p.kind) {
    case 't':
        EmitTriangle(v[0], v[1], v[2]);
        break;
    case 'p':
        if (p.count == 4) ADD_V4T(v[0], v[1], v[2], v[3]);
        if (p.count == 5) ADD_V5Tnew(v[0], v[1], v[2], v[3], v[4]);
        if (p.count == 6) ADD_V6Tnew(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    case 'f':
        EmitFacePatch(p);
        break;
    default:
        break;
    }
}

// Expects gCorner to hold the corners of the whole cell, which is the case when DrawEmap has put
// the full cell edges into EDMcell and called SolidifyCube with code 0.
void DrawUnitCellCube() {
    const MapRecord &m = EMap[curEmap];
    RGBColor red, green, blue;
    SetRGBColor(&red, 1, 0, 0);
    SetRGBColor(&green, 0, 1, 0);
    SetRGBColor(&blue, 0.3, 0.3, 1.0);
    const u32 colours[3] = {Color2Index(red), Color2Index(green), Color2Index(blue)};
    const u16 na = static_cast<u16>(m.gridIntervals[0]), nb = static_cast<u16>(m.gridIntervals[1]),
              nc = static_cast<u16>(m.gridIntervals[2]);
    enum { A, B, C, D, A2, B2, C2, D2 };
    // The three axes in their colours, then the other nine edges in the caller's colour.
    const struct {
        int from, to;
        u16 count;
        int colour;
    } edges[12] = {{A, D, na, 0},    {A, B, nb, 1},    {A, A2, nc, 2},  {D, C, nb, -1},
                   {A2, B2, nb, -1}, {D2, C2, nb, -1}, {B, C, na, -1},  {B2, C2, na, -1},
                   {A2, D2, na, -1}, {B, B2, nc, -1},  {C, C2, nc, -1}, {D, D2, nc, -1}};
    for (const auto &e : edges) {
        const u32 *colour = e.colour >= 0 ? &colours[e.colour] : nullptr;
        const f64 *p1 = gCorner[e.from], *p2 = gCorner[e.to];
        // UnitCellLine has no colour parameter, so the axis colour reaches it through this
        // pointer. It points into the local array colours and must be null again before this
        // function returns.
        gCellColour = colour;
        UnitCellLine(p1, p2, e.count);
        gCellColour = nullptr;
    }
}

// Squared distance below 1.5 A from corner c to an atom of a selected group of any layer.
bool NearSelectedAtom(const f64 *c) {
    // nbLayer itself is included as an index, hence the second bound against kMaxLayers.
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!L.groups) continue;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!G || !(G->flags & kGroupSelected)) continue;
            const f64(*xyz)[3] = G->coords();
            for (u16 a = 0; a < G->atomCount; ++a)
                if (Dist2(c, xyz[a]) < 2.25) return true;
        }
    }
    return false;
}

// The code of the cube whose corner A is at grid indices at (steps s along the axes).
u16 CubeCodeAt(const MapRecord &m, const i64 at[3], const i32 s[3], f64 level) {
    // Does no range check: the caller must make sure that the far corners, at + s on each axis,
    // lie in the stored block.
    u16 code = 0;
    for (int c = 0; c < 8; ++c) {
        // Corner offsets: A 000, B 010, C 110, D 100, then the same at z + 1.
        const i64 dx = (c == 2 || c == 3 || c == 6 || c == 7) ? s[0] : 0;
        const i64 dy = (c == 1 || c == 2 || c == 5 || c == 6) ? s[1] : 0;
        const i64 dz = c >= 4 ? s[2] : 0;
        // Values are stored with x running fastest, then y, then z, and the grid indices count
        // from firstIndex, which need not be 0.
        const i64 index =
            ((at[2] + dz - m.firstIndex[2]) * m.extent[1] + (at[1] + dy - m.firstIndex[1])) *
                m.extent[0] +
            (at[0] + dx - m.firstIndex[0]);
        // This has to be the same comparison as in ContourWalk, ties and NaN included. Otherwise a
        // neighbour's code computed here would differ from the one the walk later gives that cube,
        // and patches would be missing or doubled.
        if (level >= m.grid[index]) code |= CornerBit(c);
    }
    return code;
}

} // namespace

void InstallContourView(const ContourView &view) {
    gView = view;
}

i16 ContourBackendInUse() {
    if (gBackendOverride >= 0) return gBackendOverride;
    return gView.backend ? gView.backend() : static_cast<i16>(kContourNone);
}

// Scopes may nest, each putting back what it found, so they have to end in the reverse order of
// their creation.
ContourBackendScope::ContourBackendScope(i16 backend) : saved(gBackendOverride) {
    gBackendOverride = backend;
}

ContourBackendScope::~ContourBackendScope() {
    gBackendOverride = saved;
}

ContourSinkScope::ContourSinkScope(ContourTriangleProc proc, void *data) : saved(gContourSink) {
    gContourSink.proc = proc;
    gContourSink.data = data;
}

ContourSinkScope::~ContourSinkScope() {
    gContourSink = saved;
}

// The result is the fraction of the way from first to second: values 1 and 3 at level 1.5 give
// 0.25, and 3 and 1 give 0.75, the same point seen from the other end. A value equal to the level
// counts as low, so 1 and 3 at level 1 give 0.
f32 EdgeCoefficient(f32 first, f32 second, f32 level) {
    // A value that is not a number counts as above the level, as in the cube code.
    const bool lowFirst = static_cast<f64>(level) >= first;
    const bool lowSecond = static_cast<f64>(level) >= second;
    // Equal values always fall on the same side and leave here, so the division below never has a
    // zero divisor.
    if (lowFirst == lowSecond) return -1.0f;
    const f64 t = (static_cast<f64>(level) - first) / (static_cast<f64>(second) - first);
    if (!(t >= 0 && t <= 1)) return 0.5f; // a NaN corner: the middle of the edge
    return static_cast<f32>(t);
}

// The indices are those returned by PushTemp and hold only until nbTmpPts is next reset.
void ADD_T(u16 i, u16 j, u16 k) {
    EmitTriangle(TempPt[i], TempPt[j], TempPt[k]);
}

void ADD_V4T(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4) {
    const f64 *pts[4] = {p1, p2, p3, p4};
    EmitPolygon(pts, 4);
}

void ADD_V5Tnew(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4, const f64 *p5) {
    const f64 *pts[5] = {p1, p2, p3, p4, p5};
    EmitPolygon(pts, 5);
}

void ADD_V6Tnew(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4, const f64 *p5,
                const f64 *p6) {
    const f64 *pts[6] = {p1, p2, p3, p4, p5, p6};
    EmitPolygon(pts, 6);
}

void UnitCellLine(const f64 p1[3], const f64 p2[3], u16 count) {
    // The edge is cut into count - 1 pieces, so a count of 1 would divide by zero.
    if (count < 2) return;
    const MapRecord &m = EMap[curEmap];
    // With grid values every second piece is left out, which makes the dashes; without them all
    // pieces are drawn and the line is continuous. A count of 48 gives 47 pieces and, with step 2,
    // 24 dashes at k = 0, 2, .. 46.
    const int step = m.grid ? 2 : 1;
    f64 piece[3];
    for (int k = 0; k < 3; ++k)
        piece[k] = (p2[k] - p1[k]) / (count - 1);
    const u32 *own = gCellColour;
    for (int k = 0; k < count - 1; k += step) {
        f64 q[3], r[3];
        for (int d = 0; d < 3; ++d) {
            q[d] = p1[d] + k * piece[d];
            r[d] = q[d] + piece[d];
        }
        // As k takes even values here, k = 8, 18, 28 .. marks every fifth dash with a fixed
        // colour, so that grid intervals can be counted along the edge.
        const u32 *colour = (m.grid && k % 10 == 8) ? &gIndexColor[5] : own;
        Line(q, r, false, colour);
    }
}

// Works in a fixed order: place the corners, apply the layer's move, drop the cube by slab or by
// selection, interpolate the edge points, fold the code and emit its row. The edge points must
// come after the move, as they are computed from the moved corners. The map is always
// EMap[curEmap], and EDMcell must hold its steps.
void SolidifyCube(u16 code, f32 x, f32 y, f32 z) {
    const MapRecord &m = EMap[curEmap];
    const i16 backend = ContourBackendInUse();
    for (int c = 0; c < 8; ++c) {
        gCorner[c][0] = static_cast<f64>(x) + EDMcell[c][0];
        gCorner[c][1] = static_cast<f64>(y) + EDMcell[c][1];
        gCorner[c][2] = static_cast<f64>(z) + EDMcell[c][2];
    }
    // A triangle list stays in the map's own frame, without the move and without the slab test
    // below.
    const bool layerMoved =
        backend != kContourTriangles && LayerInStack(m.layer) && (PDB[m.layer].flags & kLayerMoved);
    // Layer 0 only gives the reference something to bind to when the map's layer is at or above
    // kMaxLayers; the matrix is read only when layerMoved is set.
    const Matrix53 &move = PDB[m.layer < kMaxLayers ? m.layer : 0].moveMatrix;
    // Corner A goes first because the slab test needs it alone; the other seven are transformed
    // only for a cube that passes.
    if (layerMoved) TransformCoord(gCorner[0], gCorner[0][0], gCorner[0][1], gCorner[0][2], move);
    // The depth of corner A decides for the whole cube, so a cube is never cut at the slab. The
    // unit cell passes through the same test with its origin corner.
    if (backend != kContourTriangles && slab) {
        f64 v[3];
        TransformCoord(v, gCorner[0][0], gCorner[0][1], gCorner[0][2], *gCurViewMatrix);
        if (v[2] < slabMin || v[2] > slabMax) return;
    }
    if (layerMoved)
        for (int c = 1; c < 8; ++c)
            TransformCoord(gCorner[c], gCorner[c][0], gCorner[c][1], gCorner[c][2], move);
    if (code != 0 && m.displayStyle == 2) {
        // Only the cubes near a selected atom: corners A, C2, C, A2 in this order.
        const int tested[4] = {0, 6, 2, 4};
        bool near = false;
        for (int c : tested)
            if (NearSelectedAtom(gCorner[c])) {
                near = true;
                break;
            }
        if (!near) return;
    }
    for (int e = 0; e < kCubeEdges; ++e) {
        // Written as a negation so that a NaN coefficient is skipped along with the -1 of an
        // uncrossed edge.
        if (!(gCubeCoeff[e] >= 0)) continue;
        int a, b;
        CubeEdgeCorners(e, &a, &b);
        const f64 t = gCubeCoeff[e];
        for (int k = 0; k < 3; ++k)
            gEdgePoint[e][k] = gCorner[a][k] + t * (gCorner[b][k] - gCorner[a][k]);
    }
    // Swapping low and high corners leaves the crossed edges unchanged and only turns the surface
    // round, so the table needs just the codes up to 127. Code 128 (only A low) uses row 127 with
    // the flag set. Code 255 would fold to 0 and draw the unit cell, so callers must not pass it.
    if (code > 127) {
        code = static_cast<u16>(255 - code);
        inverseNormals = 1;
    } else {
        inverseNormals = 0;
    }
    nbTmpPts = 0;
    if (code == 0) {
        DrawUnitCellCube();
        return;
    }
    const CaseRow &row = ContourCaseRow(code);
    if (row.inverted) inverseNormals = static_cast<u8>(!inverseNormals);
    for (int i = 0; i < row.alwaysCount; ++i)
        EmitPrimitive(row.always[i]);
    // The row lists patches for its ambiguous faces, but only those the walk marked are wanted.
    // They share the normal flag of the primitives above.
    if (gFacePatches)
        for (int i = 0; i < row.centreCount; ++i)
            if (row.centre[i].face < 6 && (gFacePatches & (1u << row.centre[i].face)))
                EmitPrimitive(row.centre[i]);
}

// Solves centre = i a + j b + k c for the grid indices by Cramer's rule, then goes half a box to
// each side. With index 20, half-size 10 and spacing 0.7, half is trunc(14.28) = 14 and the box
// runs from 6 to 34 before clamping.
void MapBoxAround(MapRecord &m, const f64 centre[3]) {
    // Single grid steps: a coarse axis's doubled step is halved for the solution.
    f64 a[3], b[3], c[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = EDMcell[3][k] / (m.coarse[0] ? 2.0 : 1.0);
        b[k] = EDMcell[1][k] / (m.coarse[1] ? 2.0 : 1.0);
        c[k] = EDMcell[4][k] / (m.coarse[2] ? 2.0 : 1.0);
    }
    auto det = [](const f64 *u, const f64 *v, const f64 *w) {
        return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
               u[2] * (v[0] * w[1] - v[1] * w[0]);
    };
    const f64 volume = det(a, b, c);
    // In f64 then clamped into the stored block: a centre far away, a huge, infinite or
    // NaN half-size never converts out of range (a NaN half-size counts as 0).
    f64 index[3] = {0, 0, 0};
    // Steps that span no volume give no solution; the box then lies around index 0.
    if (volume != 0) {
        index[0] = std::trunc(det(centre, b, c) / volume);
        index[1] = std::trunc(det(a, centre, c) / volume);
        index[2] = std::trunc(det(a, b, centre) / volume);
    }
    for (int k = 0; k < 3; ++k) {
        f64 half = m.spacing[k] > 0 ? std::trunc(m.halfSize[k] / m.spacing[k]) : 0;
        if (std::isnan(half)) half = 0;
        const f64 lo = m.firstIndex[k], hi = m.lastIndex[k];
        // std::clamp hands a NaN through, and converting that to i32 is undefined, so an undefined
        // index is replaced by the first one.
        const f64 at = std::isnan(index[k]) ? lo : index[k];
        m.shownFirst[k] = static_cast<i32>(std::clamp(at - half, lo, hi));
        m.shownLast[k] = static_cast<i32>(std::clamp(at + half, lo, hi));
    }
}

bool ContourWalk(const MapRecord &m, f32 level, const i32 first[3], const i32 last[3],
                 bool abortable) {
    const u64 points = MapPointCount(m);
    // A map with nothing to walk counts as finished, not as stopped.
    if (!m.grid || points == 0 || points > kMaxMapPoints) return true;
    const i32 s[3] = {m.coarse[0] ? 2 : 1, m.coarse[1] ? 2 : 1, m.coarse[2] ? 2 : 1};
    const i64 ex = m.extent[0], ey = m.extent[1];
    const i64 plane = ex * ey;
    const f64 lv = level;
    // A quit signal stops any walk; Esc and Command-period one that may be stopped. The
    // triangulation of a map is a job of its own: it shows the progress window ("Progress...")
    // unless an outer job shows one; a walk that draws the view shows none.
    const LongJob::Show show = !abortable ? LongJob::kSilent
                               : gBackendOverride == kContourTriangles
                                   ? LongJob::WindowUnlessShown()
                                   : LongJob::kKeysOnly;
    LongJob job(kContourProgressMessage, show);
    // The walked box is the asked one within the stored block, whatever the caller's box
    // holds; indices are 64-bit, so no step passes the ends of i32.
    i64 lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max<i64>(first[k], m.firstIndex[k]);
        hi[k] = std::min<i64>(last[k], i64{m.firstIndex[k]} + m.extent[k] - 1);
    }
    // Grid indices to positions: a coarse axis's step spans two intervals.
    const f64 *aStep = EDMcell[3], *bStep = EDMcell[1], *cStep = EDMcell[4];
    // The far plane must lie inside the box too. With step 2 a box 0 .. 5 yields the cubes 0-2 and
    // 2-4, and the last interval is left out.
    for (i64 z = lo[2]; z + s[2] <= hi[2]; z += s[2]) {
        const f32 *lower = m.grid + (z - m.firstIndex[2]) * plane;
        const f32 *upper = lower + s[2] * plane;
        // EDMcell steps already span s intervals, so the index is divided by s: on a coarse axis
        // index 6 lies 3 steps out, and index 5 lies 2.5.
        const f64 zf = static_cast<f64>(z) / s[2];
        for (i64 y = lo[1]; y + s[1] <= hi[1]; y += s[1]) {
            const i64 row0 = (y - m.firstIndex[1]) * ex, row1 = row0 + s[1] * ex;
            const f64 yf = static_cast<f64>(y) / s[1];
            for (i64 x = lo[0]; x + s[0] <= hi[0]; x += s[0]) {
                const i64 x0 = x - m.firstIndex[0], x1 = x0 + s[0];
                // A, B, C, D, A2, B2, C2, D2
                const f32 v[8] = {lower[row0 + x0], lower[row1 + x0], lower[row1 + x1],
                                  lower[row0 + x1], upper[row0 + x0], upper[row1 + x0],
                                  upper[row1 + x1], upper[row0 + x1]};
                u16 code = 0;
                for (int c = 0; c < 8; ++c)
                    if (lv >= v[c]) code |= CornerBit(c);
                // The level crosses no edge of such a cube. The skip is also required because
                // SolidifyCube takes both codes as the order to draw the unit cell.
                if (code == 0 || code == 255) continue;
                gFacePatches = 0;
                // Only the row lookup uses the folded code; the two face tests below get the
                // cube's real code.
                if (ContourCaseRow(code > 127 ? 255 - code : code).centreCount) {
                    const i64 at[3] = {x, y, z};
                    for (int axis = 0; axis < 3; ++axis) {
                        const int face = 2 * axis + 1; // x1, y1, z1
                        // At the border of the box no neighbour is drawn, so no patch is due. The
                        // same test keeps CubeCodeAt within the stored values. The low faces need
                        // no look, since the cube below has handled each of them as its own high
                        // face.
                        if (!FaceAmbiguous(code, face) || at[axis] + 2 * s[axis] > hi[axis])
                            continue;
                        i64 next[3] = {x, y, z};
                        next[axis] += s[axis];
                        if (SeparatesLowCorners(CubeCodeAt(m, next, s, lv)) !=
                            SeparatesLowCorners(code))
                            gFacePatches |= static_cast<u8>(1u << face);
                    }
                }
                for (int e = 0; e < kCubeEdges; ++e) {
                    int ca, cb;
                    CubeEdgeCorners(e, &ca, &cb);
                    gCubeCoeff[e] = EdgeCoefficient(v[ca], v[cb], level);
                }
                const f64 xf = static_cast<f64>(x) / s[0];
                f64 p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = xf * aStep[k] + yf * bStep[k] + zf * cStep[k];
                SolidifyCube(code, static_cast<f32>(p[0]), static_cast<f32>(p[1]),
                             static_cast<f32>(p[2]));
            }
        }
        // Asked once per z plane. A stop leaves the triangles emitted so far with the consumer.
        if (job.Cancelled(static_cast<f64>(hi[2] - lo[2]), static_cast<f64>(z - lo[2])))
            return false;
    }
    return true;
}

// SolidifyCube reads the current map, so curEmap is switched for the walk and put back; EDMcell is
// left with this map's steps. The walk's answer is dropped, so after a quit signal proc may have
// seen only part of the surface.
void ContourWholeMap(u16 map, f32 level, ContourTriangleProc proc, void *data) {
    if (map >= kMaxMaps || !EMap[map].grid) return;
    const u16 savedCur = curEmap;
    curEmap = map;
    MapRecord &m = EMap[map];
    SetEDMcell(map);
    ContourSinkScope sink(proc, data);
    ContourBackendScope backend(kContourTriangles);
    const i32 savedStyle = m.displayStyle;
    // Style 2 would make SolidifyCube drop the cubes away from selected atoms.
    m.displayStyle = 0;
    ContourWalk(m, level, m.firstIndex, m.lastIndex, false);
    m.displayStyle = savedStyle;
    curEmap = savedCur;
}

void DrawEmap(f32 level) {
    if (curEmap >= kMaxMaps) return;
    MapRecord &m = EMap[curEmap];
    if (m.cell[3] == 0.0 || m.cell[0] < 1.1) return;
    SetEDMcell(curEmap); // a map without values gets 16 intervals per axis here
    const i16 backend = ContourBackendInUse();
    // A level above 9999.9 draws no surface, but the unit cell can still follow.
    if (m.grid && level <= 9999.9f) {
        // Here the box follows the centre atom, in style 2 it is the whole block with SolidifyCube
        // choosing the cubes, and in other styles shownFirst and shownLast are used as they stand.
        if (EDMfit.active || m.displayStyle == 1) {
            // Both images of a stereo pair must show the same box, so the second reuses the one
            // computed for the first.
            const bool keep = !EDMfit.active && m.displayStyle == 1 && gView.secondStereoImage &&
                              gView.secondStereoImage();
            if (!keep) {
                f64 centre[3];
                bool haveCentre = false;
                if (LayerHasGroups(curCenterLayer) &&
                    curCenterGroup < PDB[curCenterLayer].nbGroups) {
                    GroupRecord *G = PDB[curCenterLayer].groups[curCenterGroup];
                    if (G && curCenterAtom < G->atomCount) {
                        const f64 *p = G->coords()[curCenterAtom];
                        // SolidifyCube applies the map layer's move to the corners, so the atom's
                        // position is taken back through that move to get a centre in the map's
                        // frame.
                        const Matrix53 &move =
                            PDB[LayerInStack(m.layer) ? m.layer : curCenterLayer].moveMatrix;
                        BackTransformCoord(centre, p[0], p[1], p[2], move);
                        haveCentre = true;
                        if (EDMfit.active) LoadFitAtoms(G->coords(), G->atomCount);
                    }
                }
                if (!haveCentre) {
                    // No centring yet: the middle of the stored block.
                    for (int k = 0; k < 3; ++k) {
                        // The middle is found in grid indices, for example 10 for a block from -10
                        // to 30, and then turned into a position with single grid steps.
                        const f64 a = (m.firstIndex[0] + m.lastIndex[0]) * 0.5,
                                  b = (m.firstIndex[1] + m.lastIndex[1]) * 0.5,
                                  c = (m.firstIndex[2] + m.lastIndex[2]) * 0.5;
                        centre[k] = a * EDMcell[3][k] / (m.coarse[0] ? 2 : 1) +
                                    b * EDMcell[1][k] / (m.coarse[1] ? 2 : 1) +
                                    c * EDMcell[4][k] / (m.coarse[2] ? 2 : 1);
                    }
                }
                MapBoxAround(m, centre);
            }
        } else if (m.displayStyle == 2) {
            for (int k = 0; k < 3; ++k) {
                m.shownFirst[k] = std::max(m.firstIndex[k], -999999);
                m.shownLast[k] = std::min(m.lastIndex[k], 999999);
            }
        }
        gTriangulationAccuracy =
            (backend == kContourTriangles &&
             (gSurfQuality == 2 || gSurfQuality == 4 || gSurfQuality == 6 || gSurfQuality == 8))
                ? 1
                : 0;
        ContourWalk(m, level, m.shownFirst, m.shownLast, true);
    }
    // The unit cell, with single grid steps multiplied out to whole cell edges.
    if (!m.drawCell || EDMfit.active) return;
    // SetEDMcell doubles the step of a coarse axis, so the flags are cleared for this one call and
    // restored at once.
    if (m.coarse[0] || m.coarse[1] || m.coarse[2]) {
        u8 saved[3];
        std::memcpy(saved, m.coarse, 3);
        std::memset(m.coarse, 0, 3);
        SetEDMcell(curEmap);
        std::memcpy(m.coarse, saved, 3);
    }
    // These point into EDMcell itself, so the full edges are first collected in ea, eb and ec;
    // writing them straight back would spoil steps still to be read.
    const f64 *a = EDMcell[3], *b = EDMcell[1], *c = EDMcell[4];
    f64 ea[3], eb[3], ec[3];
    for (int k = 0; k < 3; ++k) {
        ea[k] = a[k] * m.gridIntervals[0];
        eb[k] = b[k] * m.gridIntervals[1];
        ec[k] = c[k] * m.gridIntervals[2];
    }
    // Fills the corners in the order A, B, C, D, A2, B2, C2, D2. From here on EDMcell holds the
    // cell and no longer the grid steps, so SetEDMcell has to run before the next walk.
    for (int k = 0; k < 3; ++k) {
        EDMcell[0][k] = 0;
        EDMcell[1][k] = eb[k];
        EDMcell[2][k] = ea[k] + eb[k];
        EDMcell[3][k] = ea[k];
        EDMcell[4][k] = ec[k];
        EDMcell[5][k] = eb[k] + ec[k];
        EDMcell[6][k] = ea[k] + eb[k] + ec[k];
        EDMcell[7][k] = ea[k] + ec[k];
    }
    SolidifyCube(0, 0, 0, 0);
}

} // namespace ormex
