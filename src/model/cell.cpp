// Crystal cells: the Cartesian frame of a cell and fractional to Cartesian coordinates.
#include "model/cell.h"

#include <cmath>

#include "model/geometry.h"
#include "model/records.h"

namespace ormex {

namespace {
constexpr f64 kPi = 3.141592653589793;
constexpr f64 kDeg = kPi / 180.0;
} // namespace

bool CellVectors(const f64 cell[6], f64 a[3], f64 b[3], f64 c[3]) {
    a[0] = cell[0];
    a[1] = a[2] = 0;
    // b at the angle gamma from a, written through gamma - 90 degrees so that a right angle
    // gives b exactly on +y.
    const f64 g = (cell[5] - 90.0) * kDeg;
    b[0] = -cell[1] * std::sin(g);
    b[1] = cell[1] * std::cos(g);
    b[2] = 0;
    // c: its cosines with a and b fix its x and y; z is the positive root.
    const f64 cosBeta = std::cos(cell[4] * kDeg), cosAlpha = std::cos(cell[3] * kDeg);
    const f64 sinGamma = std::cos(g), cosGamma = -std::sin(g);
    const f64 ux = cosBeta;
    const f64 uy = sinGamma != 0 ? (cosAlpha - cosBeta * cosGamma) / sinGamma : NAN;
    const f64 uz2 = 1.0 - ux * ux - uy * uy;
    if (!(uz2 >= 0) || !std::isfinite(uy)) {
        c[0] = kNoAtomSolutionX;
        c[1] = c[2] = 0;
        return false;
    }
    c[0] = cell[2] * ux;
    c[1] = cell[2] * uy;
    c[2] = cell[2] * std::sqrt(uz2);
    return true;
}

bool CellIsValid(const f64 cell[6]) {
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(cell[k])) return false;
    for (int k = 0; k < 3; ++k)
        if (!(cell[k] > 0)) return false;
    for (int k = 3; k < 6; ++k)
        if (!(cell[k] > 0 && cell[k] < 180)) return false;
    f64 a[3], b[3], c[3];
    return CellVectors(cell, a, b, c) && c[2] > 0;
}

void Fract2Cartesian(i16 layer) {
    LayerRecord &L = PDB[layer];
    f64 a[3], b[3], c[3];
    if (!CellVectors(L.cell, a, b, c)) return;
    auto toCartesian = [&](f64 *p) {
        const f64 u = p[0], v = p[1], w = p[2];
        f64 q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = u * a[k] + v * b[k] + w * c[k];
        TransformCoord(p, q[0], q[1], q[2], L.moveMatrix);
    };
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u32 s = 0; s < AtomsOf(*G); ++s) {
            f64 *p = G->coords()[s];
            if (!IsUndefinedCoord(p)) toCartesian(p);
        }
    }
    // The hydrogen table holds coordinates of the same frame.
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        HydrogenRecord &H = L.hydrogens[h];
        f64 p[3] = {H.x, H.y, H.z};
        toCartesian(p);
        H.x = p[0], H.y = p[1], H.z = p[2];
    }
}

} // namespace ormex
