// The energy terms on small fixtures against hand computations, and every force against
// central finite differences of its energy (forces are -dE/dr in kJ/mol/nm, positions in Å).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "energy/energy_terms.h"
#include "energy/nonbonded.h"

namespace ormex {
namespace {

using Pts = std::vector<std::array<f64, 3>>;
// Energy of the points; forces added into f (one triple per point).
using TermFn = std::function<f64(const Pts &, Pts &)>;

// Compares the analytic forces with -dE/dr by central differences (per nm: x 10 per Å).
void CheckForces(const TermFn &term, Pts p, f64 tol = 1e-5) {
    Pts f(p.size(), {0, 0, 0});
    term(p, f);
    const f64 h = 1e-6;
    for (size_t a = 0; a < p.size(); ++a) {
        for (int c = 0; c < 3; ++c) {
            Pts plus = p, minus = p, scratch(p.size(), {0, 0, 0});
            plus[a][c] += h;
            minus[a][c] -= h;
            const f64 dEdx = (term(plus, scratch) - term(minus, scratch)) / (2 * h);
            const f64 want = -10.0 * dEdx; // per nm
            EXPECT_NEAR(f[a][c], want, tol * std::max(1.0, std::fabs(want)))
                << "atom " << a << " axis " << c;
        }
    }
}

TEST(EnergyTerms, CoulombOfTwoOppositeChargesThreeAngstromsApart) {
    f64 a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, fa[3] = {}, fb[3] = {};
    f64 lj = 0, coul = 0;
    PairTerm(a, b, 0, 0, -1.0, true, fa, fb, &lj, &coul);
    EXPECT_NEAR(coul, -463.118, 0.001); // 138.9354 x (+1)(-1) / 0.3 nm
    EXPECT_EQ(lj, 0);
    // Attraction: a is pulled towards b, with magnitude |E| / r = 463.118 / 0.3 kJ/mol/nm.
    EXPECT_NEAR(fa[0], 463.118 / 0.3, 0.01);
    EXPECT_NEAR(fb[0], -463.118 / 0.3, 0.01);
}

TEST(EnergyTerms, LennardJonesAtItsMinimumHasNoForce) {
    const f64 c6 = 0.0023, c12 = 2.3e-6;
    const f64 rmin = std::pow(2 * c12 / c6, 1.0 / 6.0) * 10.0; // Å
    f64 a[3] = {0, 0, 0}, b[3] = {rmin, 0, 0}, fa[3] = {}, fb[3] = {};
    f64 lj = 0, coul = 0;
    PairTerm(a, b, c6, c12, 1.0, false, fa, fb, &lj, &coul);
    EXPECT_NEAR(lj, -c6 * c6 / (4 * c12), 1e-12);
    EXPECT_NEAR(fa[0], 0, 1e-9);
    EXPECT_EQ(coul, 0);
}

TEST(EnergyTerms, BondAtItsLengthAndTenPercentLong) {
    const f64 kb = 1.5e6, b0 = 0.1; // stored constant, nm
    f64 a[3] = {0, 0, 0}, b[3] = {1.0, 0, 0}, fa[3] = {}, fb[3] = {};
    EXPECT_NEAR(BondTerm(a, b, kb, b0, fa, fb), 0, 1e-20);
    EXPECT_NEAR(fa[0], 0, 1e-9);
    b[0] = 1.1;
    const f64 want = 2.5 * kb * std::pow(0.11 * 0.11 - 0.01, 2);
    EXPECT_NEAR(BondTerm(a, b, kb, b0, fa, fb), want, want * 1e-12);
}

TEST(EnergyTerms, TorsionOfMultiplicityThreeAtTrans) {
    // i-j-k-l trans: phi = 180 degrees; 5 (1 + cos 540) = 0.
    f64 i[3] = {1, 1, 0}, j[3] = {0, 0, 0}, k[3] = {1.5, 0, 0}, l[3] = {0.5, -1, 0};
    f64 f[4][3] = {};
    EXPECT_NEAR(std::fabs(DihedralAngle(i, j, k, l)), M_PI, 1e-12);
    EXPECT_NEAR(TorsionTerm(i, j, k, l, 5.0, 1.0, 3, f[0], f[1], f[2], f[3]), 0.0, 1e-12);
    // Multiplicity 0 or above 6: K (1 + cos delta), no force.
    f64 g[4][3] = {};
    EXPECT_NEAR(TorsionTerm(i, j, k, l, 5.0, -1.0, 7, g[0], g[1], g[2], g[3]), 0.0, 1e-12);
    EXPECT_NEAR(TorsionTerm(i, j, k, l, 5.0, 1.0, 0, g[0], g[1], g[2], g[3]), 10.0, 1e-12);
    for (auto &r : g)
        for (f64 v : r)
            EXPECT_EQ(v, 0);
}

TEST(EnergyTerms, AngleAndImproperAgainstHandValues) {
    // A right angle with ideal 109.5: 0.05 K (0 - cos 109.5)^2.
    f64 c[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, f[3][3] = {};
    const f64 cos0 = std::cos(109.5 * M_PI / 180);
    EXPECT_NEAR(AngleTerm(c, a, b, 4600, cos0, f[0], f[1], f[2]), 0.05 * 4600 * cos0 * cos0, 1e-9);
    // An improper 10 degrees off: 0.05 K 10^2.
    f64 i[3] = {0, 1, 0}, j[3] = {0, 0, 0}, k[3] = {1, 0, 0};
    const f64 t = 10 * M_PI / 180;
    f64 l[3] = {1, std::cos(t), std::sin(t)};
    f64 g[4][3] = {};
    const f64 xi = DihedralAngle(i, j, k, l);
    EXPECT_NEAR(std::fabs(xi), t, 1e-12);
    EXPECT_NEAR(ImproperTerm(i, j, k, l, 0.51, 0.0, g[0], g[1], g[2], g[3]), 0.05 * 0.51 * 100.0,
                1e-9);
}

TEST(EnergyTerms, RestraintForceIsTenTimesItsGradient) {
    f64 r[3] = {1, 2, 3}, r0[3] = {1, 2, 2}, f[3] = {};
    EXPECT_NEAR(RestraintTerm(r, r0, 50, f), 0.005 * 50 * 1.0, 1e-12);
    // dE/dz = 0.01 K dz per Å = 0.1 K dz per nm; the force the minimiser uses is -K dz.
    EXPECT_NEAR(f[2], -50.0, 1e-12);
}

TEST(EnergyTerms, DegenerateGeometryGivesNoNumberProblems) {
    f64 p[3] = {1, 1, 1};
    f64 f[4][3] = {};
    EXPECT_TRUE(std::isfinite(AngleTerm(p, p, p, 500, 0.3, f[0], f[1], f[2])));
    EXPECT_TRUE(std::isfinite(TorsionTerm(p, p, p, p, 5, 1, 3, f[0], f[1], f[2], f[3])));
    EXPECT_TRUE(std::isfinite(ImproperTerm(p, p, p, p, 0.5, 0.3, f[0], f[1], f[2], f[3])));
    f64 lj = 0, coul = 0;
    PairTerm(p, p, 0.002, 1e-6, 1, true, f[0], f[1], &lj, &coul);
    for (auto &r : f)
        for (f64 v : r)
            EXPECT_FALSE(std::isnan(v));
    // Collinear dihedral atoms.
    f64 a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, d[3] = {3, 1, 0};
    EXPECT_TRUE(std::isfinite(TorsionTerm(a, b, c, d, 5, 1, 3, f[0], f[1], f[2], f[3])));
}

// Off-axis points so that no derivative sits on a singularity.
const Pts kFour = {{{0.3, 1.2, 0.1}}, {{0.0, 0.0, 0.0}}, {{1.5, 0.1, -0.2}}, {{2.1, -0.8, 0.9}}};

TEST(EnergyTerms, ThePairKernelGivesPairTermsValuesToTheBit) {
    // The vectorised kernel of the non-bonded pass against PairTerm, pair by pair: random
    // separations from touching to far, coincident atoms, atoms closer than 1e-9 A, an odd
    // number of pairs (the vector loop's remainder), with and without Coulomb.
    std::mt19937 rng(3);
    std::uniform_real_distribution<f64> coord(-12.0, 12.0), c6(0.0005, 0.005), c12(1e-7, 5e-6),
        q(-0.8, 0.8);
    const f64 a[3] = {1.25, -0.5, 3.0};
    std::vector<f64> bx, by, bz, p6, p12, qq;
    for (int k = 0; k < 301; ++k) {
        f64 b[3] = {coord(rng), coord(rng), coord(rng)};
        if (k == 7) std::memcpy(b, a, sizeof b);
        if (k == 8) b[0] = a[0] + 5e-10, b[1] = a[1], b[2] = a[2];
        if (k == 9) b[0] = a[0] + 1e-9, b[1] = a[1], b[2] = a[2];
        if (k % 10 == 3) b[0] = a[0] + 0.3 * coord(rng) / 12.0, b[1] = a[1], b[2] = a[2];
        bx.push_back(b[0]), by.push_back(b[1]), bz.push_back(b[2]);
        p6.push_back(c6(rng)), p12.push_back(c12(rng)), qq.push_back(q(rng) * q(rng));
    }
    const std::size_t n = bx.size();
    for (bool coulomb : {true, false}) {
        std::vector<f64> dx(n), dy(n), dz(n), lj(n), cl(n), f(n);
        NonBondedPairKernel(a, bx.data(), by.data(), bz.data(), p6.data(), p12.data(), qq.data(), n,
                            coulomb, dx.data(), dy.data(), dz.data(), lj.data(), cl.data(),
                            f.data());
        auto same = [](f64 x, f64 y) { return std::memcmp(&x, &y, sizeof x) == 0; };
        for (std::size_t k = 0; k < n; ++k) {
            const f64 b[3] = {bx[k], by[k], bz[k]};
            f64 fa[3] = {0, 0, 0}, fb[3] = {0, 0, 0}, wantLj = 0, wantCl = 0;
            PairTerm(a, b, p6[k], p12[k], qq[k], coulomb, fa, fb, &wantLj, &wantCl);
            EXPECT_TRUE(same(lj[k], wantLj)) << k << " " << lj[k] << " " << wantLj;
            EXPECT_TRUE(same(cl[k], wantCl)) << k << " " << cl[k] << " " << wantCl;
            const f64 d[3] = {dx[k], dy[k], dz[k]};
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(same(0.0 + f[k] * d[c], fa[c])) << k << " " << c;
                EXPECT_TRUE(same(0.0 - f[k] * d[c], fb[c])) << k << " " << c;
            }
        }
    }
}

TEST(EnergyForces, BondMatchesFiniteDifferences) {
    CheckForces(
        [](const Pts &p, Pts &f) {
            return BondTerm(p[0].data(), p[1].data(), 1.2e6, 0.133, f[0].data(), f[1].data());
        },
        {{{0.1, 0.2, 0.3}}, {{1.2, 0.9, -0.4}}});
}

TEST(EnergyForces, AngleMatchesFiniteDifferences) {
    CheckForces(
        [](const Pts &p, Pts &f) {
            return AngleTerm(p[1].data(), p[0].data(), p[2].data(), 5200, std::cos(2.0),
                             f[1].data(), f[0].data(), f[2].data());
        },
        {kFour[0], kFour[1], kFour[2]});
}

TEST(EnergyForces, TorsionOfEveryMultiplicityMatchesFiniteDifferences) {
    for (i16 n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        for (f64 phase : {1.0, -1.0})
            CheckForces(
                [n, phase](const Pts &p, Pts &f) {
                    return TorsionTerm(p[0].data(), p[1].data(), p[2].data(), p[3].data(), 5.86,
                                       phase, n, f[0].data(), f[1].data(), f[2].data(),
                                       f[3].data());
                },
                kFour);
    }
}

TEST(EnergyForces, ImproperMatchesFiniteDifferences) {
    for (f64 xi0 : {0.0, 0.6154797}) {
        CheckForces(
            [xi0](const Pts &p, Pts &f) {
                return ImproperTerm(p[0].data(), p[1].data(), p[2].data(), p[3].data(), 1.02, xi0,
                                    f[0].data(), f[1].data(), f[2].data(), f[3].data());
            },
            kFour);
    }
}

TEST(EnergyForces, LennardJonesAndCoulombMatchFiniteDifferences) {
    CheckForces(
        [](const Pts &p, Pts &f) {
            f64 lj = 0, coul = 0;
            PairTerm(p[0].data(), p[1].data(), 0.0023, 2.5e-6, -0.38 * 0.28, true, f[0].data(),
                     f[1].data(), &lj, &coul);
            return lj + coul;
        },
        {{{0.1, 0.2, 0.3}}, {{2.4, 1.9, -1.4}}});
}

} // namespace
} // namespace ormex
