// Minimal version until the ray-tracer export lands: the back end writes nothing.
#include "render/pov_backend.h"

namespace ormex {

void POV_atm(f64, f64, f64) {}
void POV_bnd(f64, f64, f64, f64, f64, f64) {}
void POV_point(f64, f64, f64) {}
void POVWriteDist(const f64[3], f64) {}
void DoDrawPOVLine(f64, f64, f64, f64, f64, f64) {}
void POV_write(const std::string &) {}

} // namespace ormex
