// Rotations of the bond-rotation tool and of the selection about an axis.
#pragma once
#include "platform/types.h"

namespace ormex {

// Turns the group's atoms after firstMovingAtom in slot order about the bond
// axisAtom -> firstMovingAtom by angle (radians); for an isoleucine with firstMovingAtom 5
// (chi2) only CD1 moves. The template hydrogens (past the slots) stay where they are.
void TurnAboutBond(i16 layer, u16 group, u16 axisAtom, u16 firstMovingAtom, f64 angle);
// TurnAboutBond, then a cysteine's disulfides are detected again.
void rotateBond(i16 layer, u16 group, u16 axisAtom, u16 firstMovingAtom, f64 angle);
// Turns every atom of the group about the axis through point 1 towards point 2.
void rotateBondWithArbitraryAxis(i16 layer, u16 group, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2,
                                 f64 z2, f64 angle);
// Turns the atoms marked in gTorsion's moving mask about the axis atomA -> atomB.
void RotateHETATMbond(i16 layer, u16 group, u16 atomA, u16 atomB, f64 angle);
// Turns every atom of every selected group of the layer about the axis through point 1
// towards point 2.
void RotateSelectionAroundAxis(i16 layer, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2,
                               f64 angle);

} // namespace ormex
