// Crystal cells: the Cartesian frame of a cell and fractional to Cartesian coordinates.
#pragma once
#include "platform/types.h"

namespace ormex {

// The edge vectors of a cell (a, b, c in angstrom, alpha, beta, gamma in degrees) in the
// cell frame: a along +x, b in the xy plane at the angle gamma from a, c of length c at the
// angle beta with a and alpha with b, on the side of positive z. When the angles admit no
// vector c, c is (999.99, 0, 0) and the answer is false.
bool CellVectors(const f64 cell[6], f64 a[3], f64 b[3], f64 c[3]);

// Whether a cell can be used: lengths above 0, angles strictly between 0 and 180 degrees,
// every value finite, and angles that admit a cell vector c.
bool CellIsValid(const f64 cell[6]);

// Converts the layer's coordinates from fractional to Cartesian with the layer's cell.
void Fract2Cartesian(i16 layer);

} // namespace ormex
