// Solid atoms and sticks of an OpenGL pass drawn in bulk.
//
// Each ball, space-filling sphere and stick of solid rendering is one instance of a shared
// unit mesh (the quadric sphere and cylinder tessellations of the view's smoothness
// settings). Instances are placed on the CPU into vertex, normal and colour arrays, in the
// order they were asked for, and the arrays are drawn with one glDrawElements per chunk:
// a frame of 100,000 atoms costs a few draw calls instead of 200,000 matrix changes and
// list calls. The pixels are those of the former per-instance transforms: vertices and
// normals are the same (normals are not renormalised: a ball scaled by r has normals of
// length 1/r, as under glScale), and every triangle ends in the vertex that provoked it
// in the quadric's own primitives, so flat shading colours the same faces alike.
//
// What was gathered must be drawn before the OpenGL state it was gathered under changes:
// the walk flushes after the groups, before dots and surfaces, at the end of each layer,
// and before the pass's labels.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace ormex {

enum SolidShape : u8 {
    kSolidStick = 0,       // bond cylinder, radius Q3DbondRadius, length 1 along +z
    kSolidBall = 1,        // atom ball, radius Q3DatomRadius
    kSolidSphere = 2,      // space-filling sphere, radius 1
    kSolidDashedStick = 3, // H-bond: five short cylinders of radius Q3DhbondRadius
    kSolidShapes = 4
};

// A unit mesh: positions and normals (xyz each) and triangles, the last vertex of each the
// one that provoked its face in the quadric's fans and strips.
struct SolidMesh {
    std::vector<f32> pos, normal;
    std::vector<u32> triangles;
    size_t Vertices() const { return pos.size() / 3; }
};

// The quadric sphere of gluSphere (slices around z, stacks from +z to -z) and the cylinder
// of gluCylinder (along +z from 0 to height), smooth normals pointing out. Empty where the
// quadric draws nothing (fewer than 2 slices or 1 stack, a negative size).
SolidMesh QuadricSphereMesh(f64 radius, int slices, int stacks);
SolidMesh QuadricCylinderMesh(f64 radius, f64 height, int slices, int stacks, f64 zOffset = 0);

// A pass's gathering: BeginSolids readies the buffers (after PrepareSolidMeshes; made once
// in each context and kept for its later passes), EndSolids draws what is left.
void BeginSolids();
void EndSolids();
// For benchmarks: false deletes the buffers at the end of every pass (made anew in the
// next), to measure what keeping them saves.
extern bool gSolidBuffersKept; // true

// Makes the unit meshes of the current smoothness and radius settings (atomSmoothness,
// spacefillAtomSmoothness, bondSmoothness, Q3DatomRadius, Q3DbondRadius, Q3DhbondRadius)
// anew, when first asked for after one of them changed. Called at the start of each pass.
void PrepareSolidMeshes();
// The settings' number of slices of a shape (spheres have as many stacks).
int SolidShapeSlices(SolidShape shape);
// The unit mesh of a shape with `slices` slices (the settings' number when 0 or above it).
const SolidMesh &SolidShapeMesh(SolidShape shape, int slices = 0);

// Level of detail. A ball or sphere covering few pixels is drawn with fewer slices (and
// stacks), never more than the settings give and never fewer than kSolidMinSlices: the
// fewest with which its outline stays within kSolidPixelTolerance pixels of a circle, or
// of the outline the settings' number gives when that is further. Below five slices the
// Gouraud lighting of a dense structure seen from afar darkens by several percent. Sticks
// keep their slices (under a pixel in radius, see gSolidFrontHalves). Shapes wholly outside the
// view volume are not drawn at all, and balls wholly between the near and far planes are drawn
// without their (hidden) back faces. So are sticks wholly between those planes whose two ends are
// held inside such balls at least as wide as the stick (or inside the coaxial other half of the
// bond, which ends in one): the inside of such a tube never shows, and its back faces were half the
// triangles the rasteriser filled for ball-and-stick drawing. Where ball and stick are equally
// wide, the stick's polygon pokes out of the ball's in thin slivers through which a ray met the
// tube's inside; seen from afar, sticks under a pixel wide are mostly such pixels (a fifth
// of a distant structure's pixels changed), so only sticks at least kSolidStickCullPixels
// in radius on screen lose their back faces.
constexpr f64 kSolidStickCullPixels = 1.0;
extern bool gSolidStickCulling; // true; false draws every stick with its back faces
// Sticks, balls and spheres under kSolidStickCullPixels in radius on screen, wholly between
// the near and far planes, are drawn as their halves facing the eye, with the shapes' own
// normals: a stick as five columns of vertices from one side of its outline over its front
// to the other (eight triangles instead of fourteen), a ball as a centre and two rings of
// seven (21 triangles instead of forty or more). The back halves lie behind the front ones
// and the inside of such a tube shows nowhere, so a distant structure keeps its outline and
// its brightness (the pixels shuffle a little: a stick's shading across its width no longer
// depends on how its prism is turned). H-bonds keep their dashed tubes, and a stick within
// a degree of the line of sight its prism.
extern bool gSolidFrontHalves; // true; false draws them whole
// Sticks of the last pass placed without their back faces, with them (H-bonds included),
// and as front halves.
struct SolidStickCounts {
    size_t closed = 0, open = 0, thin = 0;
};
SolidStickCounts LastSolidStickCounts();
constexpr f64 kSolidPixelTolerance = 0.25;
constexpr int kSolidMinSlices = 5;
int SlicesForPixelRadius(int finest, f64 radiusPixels);

// A ball or sphere of scale r centred at (x, y, z) (view coordinates), in colour c.
void AddSolidBall(SolidShape shape, const f32 c[3], f64 x, f64 y, f64 z, f64 r);
// A stick from a to b (view coordinates) in colour c: the unit cylinder turned onto b - a
// (StickRotation) and stretched to its length.
void AddSolidStick(bool dashed, const f32 c[3], const f64 a[3], const f64 b[3]);
// A triangle of three vertices p with normals n (view coordinates, drawn as given: not
// renormalised) in colour c, kept in call order with the sticks and spheres that keep
// their back faces. Surfaces swept by other drawers (the solid ribbon) go through it, so
// that a frame draws them from a few vertex arrays instead of vertex by vertex.
void AddSolidTriangle(const f64 *const p[3], const f64 *const n[3], const f32 c[3]);
// Draws what was gathered, in the current OpenGL state, and empties the arrays.
void FlushSolids();

} // namespace ormex
