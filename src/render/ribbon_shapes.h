// Cross-sections of the solid ribbon: the section record, the four templates (rectangle,
// tunnel, round, reverse tunnel) and the work sections of the sweep, the ribbon class of a
// group, and the two routines that place a section: ComputeNormal and rotateAroundAxis.
//
// A section lies, in template coordinates, in the plane z = 0 around the origin: x is the
// width axis, y the thickness axis; it spans -0.5 to 0.5 on both. Ten outline points make
// ten faces (face f joins point f - 1 to point f mod 10); faces 4 to 7 are the top, 3 and 8
// the sides, 1, 2, 9 and 10 the bottom. Each point carries the normal of the face that ends
// there (inNormals) and of the face that starts there (outNormals), so corners can be sharp.
#pragma once
#include "platform/types.h"

namespace ormex {

struct GroupRecord;

struct RibbonShape {
    f64 points[12][3];     // 0-9 outline, 10 centre, 11 a point on the -x (width) axis
    f64 inNormals[12][3];  // 0-9 per point, 10 the start-cap normal
    f64 outNormals[12][3]; // 0-9 per point, 10 the end-cap normal
};

// The templates (kinds 0 rectangle, 1 tunnel, 2 round, any other value reverse tunnel) and
// the work sections of the sweep. They live for the whole run.
extern RibbonShape *RectangleShape;
extern RibbonShape *TunnelShape;
extern RibbonShape *RoundShape;
extern RibbonShape *RevTunnelShape;
extern RibbonShape *DrawShapeN;   // the section at the start of the current step
extern RibbonShape *DrawShapeC;   // the section at the end of the current step
extern RibbonShape *LastShapeEnd; // DrawShapeC as it stood after the previous group
extern RibbonShape *TEMP;         // the widened section at the base of an arrowhead
extern RibbonShape *LastTEMP;     // TEMP as it stood after the previous group

// Fills the four templates; 1 (the sections are static storage: nothing can fail).
u32 InitRibbonShapes();
// The sections need no freeing; kept for the shutdown sequence.
void DiscardRibbonShapes();

// Ribbon class of a group: 0 helix (flag 0x400), 1 strand (0x800 without 0x400), 2 coil.
enum RibbonClass : u16 { kRibbonHelix = 0, kRibbonStrand = 1, kRibbonCoil = 2 };
u16 RibbonClassOf(const GroupRecord *g);

// out := the point at distance `length` from a along the unit normal (c - a) x (b - a) of
// the triangle a, b, c. When the three points are (nearly) collinear or coincide the
// normal has no direction: it is then taken at right angles to b - a (or to the x axis when
// b = a too), in the plane of that direction and the coordinate axis it is least aligned
// with, so that the result is always finite.
void ComputeNormal(f64 out[3], const f64 a[3], const f64 b[3], const f64 c[3], f64 length);

// A unit vector at right angles to v (v non-zero): v x e, with e the coordinate axis v is
// least aligned with.
void StablePerpendicular(f64 out[3], const f64 v[3]);

// dst := the template of `kind` scaled by width (x) and thickness (y) and placed in the
// frame of a, b, c: its centre at a, its +x axis along b - a, its +y axis along the normal
// (c - a) x (b - a), its +z axis along their cross product (towards c). Normals are turned
// but not scaled or moved.
void rotateAroundAxis(const f64 a[3], const f64 b[3], RibbonShape *dst, const f64 c[3], i16 kind,
                      f64 width, f64 thickness);

} // namespace ormex
