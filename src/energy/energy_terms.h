// The GROMOS96 energy terms on atom positions. Positions in Å; energies in kJ/mol; the
// forces added (f += -dE/dr) in kJ/mol/nm. Degenerate geometry (coincident atoms, collinear
// dihedral atoms) gives the energy of the undefined angle as 0 deviation and no force.
#pragma once
#include "platform/types.h"

namespace ormex {

// Quartic bond: 0.25 Kf (b^2 - b0^2)^2 with b in nm; kb the stored constant (file x 0.1).
f64 BondTerm(const f64 ri[3], const f64 rj[3], f64 kb, f64 b0, f64 fi[3], f64 fj[3]);
// Cosine-harmonic angle at the centre: 0.05 K (cos - cos0)^2; k the stored constant.
f64 AngleTerm(const f64 centre[3], const f64 first[3], const f64 third[3], f64 k, f64 cos0,
              f64 fc[3], f64 f1[3], f64 f3[3]);
// Torsion i-j-k-l: K (1 + cos(delta) cos(n phi)); n outside 1..6 gives K (1 + cos(delta))
// and no force.
f64 TorsionTerm(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3], f64 k,
                f64 cosDelta, i16 n, f64 fi[3], f64 fj[3], f64 fk[3], f64 fl[3]);
// Harmonic improper in degrees: 0.05 K (57.29577951308232 (xi - xi0))^2.
f64 ImproperTerm(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3], f64 k, f64 xi0,
                 f64 fi[3], f64 fj[3], f64 fk[3], f64 fl[3]);
// The signed dihedral i-j-k-l in radians (0 when undefined).
f64 DihedralAngle(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3]);
// Lennard-Jones and Coulomb of one pair: *lj = (C12 s^6 - C6) s^6 and, when coulomb,
// *coul = 138.9354 qi qj s, s = 10 / r (1/nm).
void PairTerm(const f64 ri[3], const f64 rj[3], f64 c6, f64 c12, f64 qq, bool coulomb, f64 fi[3],
              f64 fj[3], f64 *lj, f64 *coul);
// Positional restraint 0.005 K |dr|^2 (dr in Å); the force added is -K dr, ten times the
// gradient in kJ/mol/nm, as the minimiser has always used it.
f64 RestraintTerm(const f64 r[3], const f64 r0[3], f64 k, f64 f[3]);

constexpr f64 kCoulombFactor = 138.9354;

} // namespace ormex
