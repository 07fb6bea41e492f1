// Minimal version until the full implementation lands: fractional to Cartesian with the
// standard orthogonalisation (a along x, b in the xy plane).
#include <cmath>

#include "model/cell.h"
#include "model/records.h"

namespace ormex {

void Fract2Cartesian(i16 layer) {
    LayerRecord &L = PDB[layer];
    const f64 a = L.cell[0], b = L.cell[1], c = L.cell[2];
    const f64 d2r = M_PI / 180.0;
    const f64 ca = std::cos(L.cell[3] * d2r), cb = std::cos(L.cell[4] * d2r),
              cg = std::cos(L.cell[5] * d2r);
    const f64 sg = std::sin(L.cell[5] * d2r);
    if (!(sg != 0.0)) return;
    const f64 v = std::sqrt(std::fmax(0.0, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u16 s = 0; s < G->atomCount; ++s) {
            f64 *p = G->coords()[s];
            if (IsUndefinedCoord(p)) continue;
            const f64 x = p[0], y = p[1], z = p[2];
            p[0] = a * x + b * cg * y + c * cb * z;
            p[1] = b * sg * y + c * (ca - cb * cg) / sg * z;
            p[2] = c * v / sg * z;
        }
    }
}

} // namespace ormex
