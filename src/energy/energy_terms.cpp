// The GROMOS96 energy terms and their forces.
#include "energy/energy_terms.h"

#include <cmath>

namespace ormex {

namespace {

// Computes the separate energy contributions from atom positions and adds the matching forces to
// arrays the caller owns. TorsionTerm, ImproperTerm and DihedralAngle share Dihedral, which works
// out the angle once and can spread a given derivative over the four atoms. Positions come in Å
// while lengths in the constants are in nm, hence the factors of 10, 0.1 and 0.01. Forces are
// accumulated, so the caller must start them at zero. Apart from RestraintTerm, the forces of one
// term add up to zero.
constexpr f64 kRadToDeg = 57.29577951308232;

inline void Sub(const f64 a[3], const f64 b[3], f64 out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline f64 Dot(const f64 a[3], const f64 b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void Cross(const f64 a[3], const f64 b[3], f64 out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The dihedral i-j-k-l and, when dEdphi is given, the forces of an energy whose derivative
// by the angle is *dEdphi (kJ/mol/rad), in kJ/mol/nm. False for degenerate geometry.
struct Dihedral {
    f64 rij[3], rkj[3], rkl[3], m[3], n[3];
    f64 m2 = 0, n2 = 0, rkj2 = 0;
    f64 phi = 0;
    bool ok = false;

    Dihedral(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3]) {
        Sub(ri, rj, rij);
        Sub(rk, rj, rkj);
        Sub(rk, rl, rkl);
        Cross(rij, rkj, m);
        Cross(rkj, rkl, n);
        m2 = Dot(m, m);
        n2 = Dot(n, n);
        rkj2 = Dot(rkj, rkj);
        // Coincident or collinear atoms leave no plane to measure from, and a NaN or an overflow
        // fails isfinite. phi then stays 0 and ok false.
        if (m2 <= 0 || n2 <= 0 || rkj2 <= 0 || !std::isfinite(m2 * n2)) return;
        f64 c = Dot(m, n) / std::sqrt(m2 * n2);
        // Rounding can push the quotient just past 1 or -1, where acos returns NaN.
        c = c > 1 ? 1 : (c < -1 ? -1 : c);
        phi = std::acos(c);
        // acos gives 0 to pi; the side of the j-k-l plane on which i lies gives the sign.
        if (Dot(rij, n) < 0) phi = -phi;
        ok = true;
    }

    void forces(f64 dEdphi, f64 fi[3], f64 fj[3], f64 fk[3], f64 fl[3]) const {
        if (!ok) return;
        const f64 nrkj = std::sqrt(rkj2);
        // Gradient in 1/Å times 10 gives kJ/mol/nm.
        const f64 a = -10.0 * dEdphi * nrkj / m2;
        const f64 b = 10.0 * dEdphi * nrkj / n2;
        f64 f_i[3], f_l[3];
        for (int c = 0; c < 3; ++c) {
            f_i[c] = a * m[c];
            f_l[c] = b * n[c];
        }
        const f64 p = Dot(rij, rkj) / rkj2;
        const f64 q = Dot(rkl, rkj) / rkj2;
        // The shift s, made from the projections p and q, moves force between j and k. It cancels
        // in the sum, so the four forces add up to zero.
        for (int c = 0; c < 3; ++c) {
            const f64 s = p * f_i[c] - q * f_l[c];
            fi[c] += f_i[c];
            fj[c] -= f_i[c] - s;
            fk[c] -= f_l[c] + s;
            fl[c] += f_l[c];
        }
    }
};

// cos(n phi) as the Chebyshev polynomial of c = cos(phi).
f64 Chebyshev(i16 n, f64 c) {
    // For n = 3 at 60 degrees, c = 0.5 gives 4 x 0.125 - 1.5 = -1, which is cos(180 degrees).
    switch (n) {
    case 1:
        return c;
    case 2:
        return 2 * c * c - 1;
    case 3:
        return 4 * c * c * c - 3 * c;
    case 4:
        return 8 * c * c * c * c - 8 * c * c + 1;
    case 5:
        return 16 * std::pow(c, 5) - 20 * c * c * c + 5 * c;
    case 6:
        return 32 * std::pow(c, 6) - 48 * c * c * c * c + 18 * c * c - 1;
    default:
        return 1;
    }
}

} // namespace

f64 BondTerm(const f64 ri[3], const f64 rj[3], f64 kb, f64 b0, f64 fi[3], f64 fj[3]) {
    f64 d[3];
    Sub(ri, rj, d);
    // 0.01 turns Å² into nm². With atoms 2 Å apart and b0 = 0.1, u = 0.04 - 0.01 = 0.03; a kb of
    // 1e6 then gives 2.5e6 x 0.0009 = 2250 kJ/mol.
    const f64 u = 0.01 * Dot(d, d) - b0 * b0;
    for (int c = 0; c < 3; ++c) {
        const f64 f = -kb * u * d[c];
        fi[c] += f;
        fj[c] -= f;
    }
    return 2.5 * kb * u * u;
}

f64 AngleTerm(const f64 centre[3], const f64 first[3], const f64 third[3], f64 k, f64 cos0,
              f64 fc[3], f64 f1[3], f64 f3[3]) {
    f64 a[3], b[3];
    Sub(third, centre, a);
    Sub(first, centre, b);
    const f64 la = std::sqrt(Dot(a, a)), lb = std::sqrt(Dot(b, b));
    if (la <= 0 || lb <= 0) return 0;
    const f64 c = Dot(a, b) / (la * lb);
    const f64 dc = c - cos0;
    // dE/dc = 0.1 K dc; the gradient in 1/Å times 10.
    const f64 g = -k * dc;
    for (int x = 0; x < 3; ++x) {
        const f64 da = b[x] / (la * lb) - c * a[x] / (la * la);
        const f64 db = a[x] / (la * lb) - c * b[x] / (lb * lb);
        f3[x] += g * da;
        f1[x] += g * db;
        fc[x] -= g * (da + db);
    }
    return 0.05 * k * dc * dc;
}

f64 TorsionTerm(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3], f64 k,
                f64 cosDelta, i16 n, f64 fi[3], f64 fj[3], f64 fk[3], f64 fl[3]) {
    if (n < 1 || n > 6) return k * (1 + cosDelta);
    const Dihedral d(ri, rj, rk, rl);
    // An undefined dihedral counts as 0 degrees for the energy, while forces() adds nothing for
    // it.
    const f64 c = d.ok ? std::cos(d.phi) : 1.0;
    const f64 e = k * (1 + cosDelta * Chebyshev(n, c));
    d.forces(-k * cosDelta * n * std::sin(n * d.phi), fi, fj, fk, fl);
    return e;
}

f64 ImproperTerm(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3], f64 k, f64 xi0,
                 f64 fi[3], f64 fj[3], f64 fk[3], f64 fl[3]) {
    const Dihedral d(ri, rj, rk, rl);
    if (!d.ok) return 0;
    const f64 dx = d.phi - xi0;
    // The derivative of the energy below by the angle in radians: both factors of kRadToDeg come
    // from squaring a deviation in degrees.
    d.forces(0.1 * k * kRadToDeg * kRadToDeg * dx, fi, fj, fk, fl);
    const f64 deg = kRadToDeg * dx;
    return 0.05 * k * deg * deg;
}

f64 DihedralAngle(const f64 ri[3], const f64 rj[3], const f64 rk[3], const f64 rl[3]) {
    return Dihedral(ri, rj, rk, rl).phi;
}

void PairTerm(const f64 ri[3], const f64 rj[3], f64 c6, f64 c12, f64 qq, bool coulomb, f64 fi[3],
              f64 fj[3], f64 *lj, f64 *coul) {
    f64 d[3];
    Sub(ri, rj, d);
    const f64 r = std::sqrt(Dot(d, d));
    // The cap equals 10 / 1e-9, so s does not jump at the limit and coincident atoms cause no
    // division by zero.
    const f64 s = r > 1e-9 ? 10.0 / r : 1e10;
    const f64 s2 = s * s, s6 = s2 * s2 * s2;
    *lj = (c12 * s6 - c6) * s6;
    // 0.6 is the 6 from differentiating s^6, times 0.1 because d is in Å.
    f64 f = 0.6 * (2 * c12 * s6 - c6) * s6 * s2;
    *coul = 0;
    if (coulomb) {
        *coul = kCoulombFactor * qq * s;
        f += 0.1 * *coul * s2;
    }
    for (int c = 0; c < 3; ++c) {
        fi[c] += f * d[c];
        fj[c] -= f * d[c];
    }
}

f64 RestraintTerm(const f64 r[3], const f64 r0[3], f64 k, f64 f[3]) {
    f64 d[3];
    Sub(r, r0, d);
    for (int c = 0; c < 3; ++c)
        f[c] -= k * d[c];
    return 0.005 * k * Dot(d, d);
}

} // namespace ormex
