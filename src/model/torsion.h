// Backbone torsions: the signed dihedral of four points, phi, psi and omega of a residue,
// the rotations that turn one side of a chain about a backbone bond, the rebuilding of the
// carbonyl oxygen and the command that sets the torsions of the selected residues.
#pragma once
#include "platform/types.h"

namespace ormex {

// An undefined torsion.
constexpr f64 kUndefinedTorsion = 999.999;

// Signed dihedral p1-p2-p3-p4 in degrees, in (-180, 180]; exactly 180 from 179.9999 on.
f64 torchk(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3, f64 x4, f64 y4,
           f64 z4);
// torchk of four points; kUndefinedTorsion when any of them has no position.
f64 Torsion4(const f64 *a, const f64 *b, const f64 *c, const f64 *d);
void GetPhiPsi(i16 layer, u16 group, f64 *phi, f64 *psi);
void GetOmega(i16 layer, u16 group, f64 *omega);
// Each lowers its torsion by angle (radians): the forward routines turn the C-terminal side
// of the chain, the Reverse ones the N-terminal side.
void rotatePhi(i16 layer, u16 group, u32 reserved, f64 angle);
void rotatePsi(i16 layer, u16 group, u32 reserved, f64 angle);
void rotateOmega(i16 layer, u16 group, u32 reserved, f64 angle);
void rotatePhiReverse(i16 layer, u16 group, u32 reserved, f64 angle);
void rotatePsiReverse(i16 layer, u16 group, u32 reserved, f64 angle);
void rotateOmegaReverse(i16 layer, u16 group, u32 reserved, f64 angle);
// Rebuilds the O of a group bonded to its next group into slot 3 and copies slot 3 to out.
void fixOxygen(f64 out[3], i16 layer, u16 group);
// The groups a phi or psi turn of group i moves: forward, i to the end of its C-terminal
// run; reverse, the start of its N-terminal run to i (i included in both, for its O).
void BackboneMovingRun(i16 layer, u16 group, bool forward, u16 *first, u16 *last);
// Sets phi, psi and omega (degrees; 999 or more: unchanged) of every selected amino acid.
void DoSetPhiPsi(i16 layer, f64 phi, f64 psi, f64 omega);

} // namespace ormex
