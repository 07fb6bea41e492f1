// Minimal version until the full implementation lands: the ray-tracer back end writes
// nothing and ribbons are not drawn.
#include "render/pov_backend.h"
#include "render/ribbon_draw.h"

namespace ormex {

void POV_atm(f64, f64, f64) {}
void POV_bnd(f64, f64, f64, f64, f64, f64) {}
void POV_point(f64, f64, f64) {}
void POVWriteDist(const f64[3], f64) {}
void DrawRibbon(i16) {}
void DrawSplines(i16) {}

} // namespace ormex
