// Real-time torsion turning: while the bond-rotation tool holds a residue, phi, psi and the
// side-chain torsions (or a hetero group's rotatable bond) are turned for as long as the
// mouse button is held, by dragging or on the torsion arrows of the tool window.
#pragma once
#include "platform/types.h"

namespace ormex {

// mode 0: drag (0.25 degree per pixel of horizontal movement); 1: arrow decreasing;
// 2: arrow increasing. Returns when the button is released.
void RealTimeTorsion(u16 mode);
// A click at (h, v) in the tool window's torsion area: 0 when handled, else 1. pairX is the
// x of the left arrow of the phi and psi arrow pairs as the strip draws them (a pair is
// clicked from 7 pixels left of it to 19 right of it, its right arrow from 11 right of it).
u32 DoClickTorsionArrow(i16 h, i16 v, i16 pairX = 409);
// A drag in the graphic window while the bond-rotation tool holds an amino acid (not a
// hetero group): with N/9 or C/0 held (keys: DoGetKey bits) turns phi or psi; else the held
// digit 1 to 5 chooses the current chi (999 with none) and turns it when the residue has it.
// True when the drag was taken (and has ended), false for an ordinary motion.
bool TryTorsionDrag(i32 keys);
// Degrees of arrow step k (0 first): 1 up to k = 5, 5 up to k = 10, then 10.
f64 TorsionArrowStep(u32 k);

} // namespace ormex
