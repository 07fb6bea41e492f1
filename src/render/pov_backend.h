// The ray-tracer back end of the drawing walk (RenderType kRenderPOV): atoms, bonds, points
// and distance labels written as objects of the scene file.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

struct GroupRecord;

// Opens object n of the include file (a declared union named An_shape) for a group.
void POV_create_obj(u32 n, GroupRecord *group);
void POV_atm(f64 x, f64 y, f64 z);
void POV_bnd(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
void POV_point(f64 x, f64 y, f64 z);
void POVWriteDist(const f64 midpoint[3], f64 distance);
// A line of the line ribbon (layer coordinates, through the view matrix as DoDrawGLLine).
void DoDrawPOVLine(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2);
// How a triangle of the scene is written: not at all when its corners, written with
// `decimals` decimals, enclose no area; as a flat triangle when its corner normals lie on
// both sides of its plane (the ray tracer refuses such a smooth triangle with a warning);
// else as a smooth triangle.
enum PovTriangleKind { kPovNoTriangle, kPovFlatTriangle, kPovSmoothTriangle };
PovTriangleKind PovTriangleForm(const f64 *const *corners, const f64 *const *normals, int decimals);
// Appends text to the scene's objects file (the solid ribbon's triangles).
void POV_write(const std::string &text);
// One step of an export's progress (a group or a ribbon band written): true once the export
// was stopped (Esc, Command-period or a quit signal), after which its walk leaves the rest
// out and no file is written. False outside an export.
bool StepPovExport();

} // namespace ormex
