// The marching-cubes contouring engine: one level of the current map (EMap[curEmap]) becomes
// a surface of triangles, each handed to the consumer of the pass (lines of the 3D view or
// of the ray-tracer scene, the closest-point scorer of the density fitting, or a triangle
// list). The map's unit cell is drawn with a pass as dashed lines.
//
// A grid cube has its first corner A at grid indices (x, y, z); its corners and their bits
// in the cube code (set when the corner value is at or below the level):
//   A (x, y, z) 128, B (x, y+1, z) 64, C (x+1, y+1, z) 32, D (x+1, y, z) 16,
//   A2, B2, C2, D2 the same at z+1: 8, 4, 2, 1.
// The corner vectors are EDMcell (maps/crystal.h) in this order. The twelve edges, each
// measured from its first-named corner: 0 AB, 1 BC, 2 CD, 3 DA, 4 A2B2, 5 B2C2, 6 C2D2,
// 7 D2A2, 8 AA2, 9 BB2, 10 CC2, 11 DD2.
//
// The triangle orientation: with d1 = p1 - p0 and d2 = p2 - p0, the normal d2 x d1 (or
// d1 x d2 when the inverse flag is set) points toward the values above the level.
#pragma once
#include "platform/types.h"

namespace ormex {

struct MapRecord;

constexpr int kCubeEdges = 12;

// ---------------------------------------------------------------- the case table
// One primitive of a row: a triangle ('t', 3 edge points), a polygon ('p', 4 to 6 points in
// boundary order) or a face patch ('f', 4 points on the edges of one cube face).
enum CubeFace : u8 { kFaceX0, kFaceX1, kFaceY0, kFaceY1, kFaceZ0, kFaceZ1 };
struct CasePrimitive {
    char kind;
    u8 face; // CubeFace of a face patch
    u8 count;
    u8 edge[6];
};
// One row: primitives emitted for every cube of the code, and the patches of its ambiguous
// faces (face: the CubeFace each lies in), emitted for the faces the walk asks for.
// inverted: the row toggles the normal flag first.
struct CaseRow {
    u8 inverted;
    u8 alwaysCount;
    u8 centreCount;
    CasePrimitive always[6];
    CasePrimitive centre[12];
};
// The row of a folded code 1 .. 127.
const CaseRow &ContourCaseRow(u16 folded);
// The corners (0 A, 1 B, 2 C, 3 D, 4 A2, 5 B2, 6 C2, 7 D2) of edge e, and of face f (in
// boundary order), and the bit of a corner in the cube code.
void CubeEdgeCorners(int e, int *first, int *second);
const u8 *CubeFaceCorners(int f);
constexpr u8 CornerBit(int corner) {
    return static_cast<u8>(128u >> corner);
}
// Whether face f of a cube of this code is ambiguous: its diagonal corners on the same side
// of the level, its neighbouring corners on different sides.
bool FaceAmbiguous(u16 code, int f);
// Whether the primitives of a cube of this code cut its low corners off one by one on its
// ambiguous faces (else its high corners).
bool SeparatesLowCorners(u16 code);

// ---------------------------------------------------------------- engine state
// Per cube, set by the walk before SolidifyCube: the interpolation coefficient of each edge
// (0 at its first-named corner, 1 at the other; -1 for an edge the level does not cross) and
// the faces (bit 1 << CubeFace) whose patch is to be emitted: an ambiguous face that this
// cube and its neighbour across it cut in different ways gets the patch from the cube
// below it (its face x1, y1 or z1), so that the contour is closed across every face.
extern f32 gCubeCoeff[kCubeEdges];
extern u8 gFacePatches;
// The normal flag of the cube's triangles (1 = inverted), set by the fold and the row.
extern u8 inverseNormals;
// gTriangulationAccuracy (settings/settings.h) 1: polygons and face patches are split
// around a centre point. Every pass sets it (1 for triangle lists at the surface qualities
// 2, 4, 6, 8); it keeps its value between passes.
// Scratch points of one cube.
constexpr int kMaxTempPts = 28;
extern f64 TempPt[kMaxTempPts][3];
extern u16 nbTmpPts;

// The coefficient of an edge whose ends hold the values first and second at this level, -1
// when the level does not separate them (one at or below it, the other above).
f32 EdgeCoefficient(f32 first, f32 second, f32 level);

// Emits one classified cube: code is the 8-bit cube code (0 draws the unit cell of EDMcell),
// (x, y, z) the position of corner A in the map's frame.
void SolidifyCube(u16 code, f32 x, f32 y, f32 z);
// Emits the triangle of the points i, j, k of TempPt.
void ADD_T(u16 i, u16 j, u16 k);
// Emit a polygon of 4, 5 or 6 points in boundary order.
void ADD_V4T(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4);
void ADD_V5Tnew(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4, const f64 *p5);
void ADD_V6Tnew(const f64 *p1, const f64 *p2, const f64 *p3, const f64 *p4, const f64 *p5,
                const f64 *p6);
// One edge of the unit cell from p1 to p2, divided by the count of grid intervals of its axis.
void UnitCellLine(const f64 p1[3], const f64 p2[3], u16 count);

// ---------------------------------------------------------------- consumers
// Values of the back end of a pass (the 3D view's RenderType).
enum ContourBackend : i16 {
    kContourNone = 0,
    kContourLines = 1,     // the OpenGL view: three lines per triangle
    kContourPOV = 2,       // the ray-tracer scene: three cylinders per triangle
    kContourFit = 3,       // the density fitting's closest-point scorer
    kContourTriangles = 4, // the triangle list of a map triangulation
    kContourRecord = 5,    // the view's recording test back end: lines, as OpenGL
};

// The 3D view's part of a pass, installed by the view before it draws maps: the back end in
// use, and one line drawn through it in the caller's line colour (colour null) or in a given
// colour index.
struct ContourView {
    i16 (*backend)() = nullptr;
    void (*line)(const f64 a[3], const f64 b[3], bool dotted, const u32 *colour) = nullptr;
    // True while the second image of a stereo pair is drawn (a style-1 map keeps its box).
    bool (*secondStereoImage)() = nullptr;
};
void InstallContourView(const ContourView &view);
// The back end of the pass: the one a fitting or a triangulation forces, else the installed
// view's, kContourNone without one.
i16 ContourBackendInUse();
// Forces a back end for the life of the object (the view's is not asked meanwhile).
struct ContourBackendScope {
    explicit ContourBackendScope(i16 backend);
    ~ContourBackendScope();
    ContourBackendScope(const ContourBackendScope &) = delete;
    ContourBackendScope &operator=(const ContourBackendScope &) = delete;
    i16 saved;
};

// The consumer of the triangles of every back end but lines and the triangle list: the
// density fitting installs its scorer while it is active, tests install their own.
using ContourTriangleProc = void (*)(const f64 p0[3], const f64 p1[3], const f64 p2[3], u8 inverse,
                                     void *data);
struct ContourSink {
    ContourTriangleProc proc = nullptr;
    void *data = nullptr;
};
extern ContourSink gContourSink;
// Installs a sink for the life of the object and puts back the one it found.
struct ContourSinkScope {
    ContourSinkScope(ContourTriangleProc proc, void *data);
    ~ContourSinkScope();
    ContourSinkScope(const ContourSinkScope &) = delete;
    ContourSinkScope &operator=(const ContourSinkScope &) = delete;
    ContourSink saved;
};

// ---------------------------------------------------------------- walks
// The box around the centre atom of the last centring (or, while a density fit is active,
// around its centre): grid indices clamped into the stored block, written into shownFirst
// and shownLast. centre is in the map's frame. EDMcell must hold the map's steps.
void MapBoxAround(MapRecord &m, const f64 centre[3]);
// Walks the cubes of the sub-box first .. last of a map at a level, calling SolidifyCube for
// every cube the level crosses. A quit signal, and with abortable Esc or Command-period, seen
// between planes (keys at most every half second) stop the walk; answers false when it was
// stopped.
bool ContourWalk(const MapRecord &m, f32 level, const i32 first[3], const i32 last[3],
                 bool abortable);
// The whole stored block of map slot `map` at a level, every triangle to proc (no unit cell,
// no layer move): the triangulation and the tests use it.
void ContourWholeMap(u16 map, f32 level, ContourTriangleProc proc, void *data);

} // namespace ormex
