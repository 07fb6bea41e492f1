// The electrostatics engine against analytic results: the Coulomb sum against a second,
// independent sum in long double; the Poisson-Boltzmann solver against the Born ion (a
// charge at the centre of a dielectric sphere) with and without salt (Debye-Hueckel).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "maps/electrostatics.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {
namespace {

class Electrostatics : public StartStateTest {};

// The distance field of one sphere of radius a at c on a lattice of spacing s that reaches
// `reach` angstrom beyond the sphere.
SurfGrid SphereField(const f64 c[3], f64 a, f32 s, f64 reach) {
    SurfGrid g;
    g.spacing = s;
    g.level = 0;
    for (int k = 0; k < 3; ++k) {
        g.first[k] = static_cast<i32>(std::floor((c[k] - a - reach) / s));
        g.n[k] = static_cast<i32>(std::ceil((c[k] + a + reach) / s)) - g.first[k] + 1;
    }
    g.value.resize(g.Points());
    for (i32 z = 0; z < g.n[2]; ++z)
        for (i32 y = 0; y < g.n[1]; ++y)
            for (i32 x = 0; x < g.n[0]; ++x) {
                const f64 p[3] = {(g.first[0] + x) * static_cast<f64>(s),
                                  (g.first[1] + y) * static_cast<f64>(s),
                                  (g.first[2] + z) * static_cast<f64>(s)};
                const f64 r = std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]);
                g.value[g.Index(x, y, z)] = static_cast<f32>(r - a);
            }
    return g;
}

struct BornRun {
    std::vector<f32> phi;
    i32 first[3], n[3];
    f32 s;
    bool converged;
    i32 sweeps;
};

BornRun SolveBorn(const f64 c[3], f64 a, f32 s, f64 reach, f32 epsP, f32 epsS, f32 ionic,
                  f32 q = 1) {
    PbSolver solver;
    PbParams p;
    p.epsP = epsP;
    p.epsS = epsS;
    p.ionic = ionic;
    p.maxSweeps = 20000;
    p.tolerance = 1e-4f;
    EXPECT_EQ(solver.Setup(SphereField(c, a, s, reach), {{c[0], c[1], c[2], q}}, p),
              PbSetupStatus::kReady);
    BornRun r;
    r.converged = solver.Relax();
    r.sweeps = solver.SweepsDone();
    for (int k = 0; k < 3; ++k) {
        r.first[k] = solver.First()[k];
        r.n[k] = solver.Extent()[k];
    }
    r.s = solver.Spacing();
    r.phi = solver.TakePotential();
    return r;
}

f64 At(const BornRun &r, const f64 c[3], f64 dx, f64 dy, f64 dz) {
    return InterpolateLattice(r.phi, r.first, r.n, r.s, c[0] + dx, c[1] + dy, c[2] + dz);
}

TEST_F(Electrostatics, CoulombSumMatchesAnIndependentSum) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<f64> pos(-15, 15), chg(-1, 1);
    std::vector<PointCharge> charges;
    for (int i = 0; i < 600; ++i)
        charges.push_back({pos(rng), pos(rng), pos(rng), static_cast<f32>(chg(rng))});
    const CoulombCharges soa(charges);
    for (int t = 0; t < 200; ++t) {
        const f64 p[3] = {pos(rng) * 1.5, pos(rng) * 1.5, pos(rng) * 1.5};
        long double ref = 0;
        for (const PointCharge &c : charges) {
            long double r = std::sqrt((long double)(c.x - p[0]) * (c.x - p[0]) +
                                      (long double)(c.y - p[1]) * (c.y - p[1]) +
                                      (long double)(c.z - p[2]) * (c.z - p[2]));
            if (r < 0.5L) r = 0.5L;
            ref += c.q / r;
        }
        ref *= 561.0L / 80.0L;
        const f64 got = CoulombPotentialAt(soa, p[0], p[1], p[2], 80.0);
        ASSERT_NEAR(got, static_cast<f64>(ref), 1e-9 * std::max(1.0, std::fabs((f64)ref)));
    }
    // A point on a charge takes the 0.5 A floor, not an infinity.
    const f64 on = CoulombPotentialAt(CoulombCharges({{1, 2, 3, 1.0f}}), 1, 2, 3, 80.0);
    EXPECT_DOUBLE_EQ(on, 561.0 / 80.0 / 0.5);
}

TEST_F(Electrostatics, DebyeLengthOfPhysiologicalSalt) {
    // 0.15 mol/l of a 1:1 salt in water (eps 78.5 at 298 K): Debye length 7.85 A.
    EXPECT_NEAR(1.0 / DebyeKappa(0.15, 78.5), 7.85, 0.05);
    EXPECT_EQ(DebyeKappa(0, 80), 0.0);
}

// Born ion: the reaction field at the charge is 561 q (1/eps_s - 1/eps_p) / a, taken as the
// difference of two solutions on the same lattice (the lattice's own self-potential cancels).
// Outside the sphere the potential is 561 q / (eps_s r).
TEST_F(Electrostatics, BornIonReactionFieldAndOutsidePotential) {
    const f64 c[3] = {0.5, -0.5, 1.0}; // a lattice point (spacing 0.5)
    const f64 a = 3.0;
    const BornRun solvated = SolveBorn(c, a, 0.5f, 12, 4, 80, 0);
    const BornRun uniform = SolveBorn(c, a, 0.5f, 12, 4, 4, 0);
    ASSERT_TRUE(solvated.converged) << solvated.sweeps;
    ASSERT_TRUE(uniform.converged) << uniform.sweeps;
    const f64 reaction = At(solvated, c, 0, 0, 0) - At(uniform, c, 0, 0, 0);
    const f64 born = 561.0 * (1.0 / 80 - 1.0 / 4) / a;
    EXPECT_NEAR(reaction, born, 0.02 * std::fabs(born));
    for (const f64 r : {5.0, 6.5, 9.0}) {
        const f64 want = 561.0 / (80 * r);
        EXPECT_NEAR(At(solvated, c, r, 0, 0), want, 0.02 * want) << r;
        EXPECT_NEAR(At(solvated, c, 0, 0, -r), want, 0.02 * want) << r;
    }
}

// With salt the potential outside the ion is the Debye-Hueckel one of a charge whose ions
// stay outside its radius: 561 q exp(-kappa (r - a)) / (eps_s r (1 + kappa a)).
TEST_F(Electrostatics, BornIonInSaltFollowsDebyeHueckel) {
    const f64 c[3] = {0, 0, 0};
    const f64 a = 3.0;
    const f32 ionic = 0.1f;
    const f64 kappa = DebyeKappa(ionic, 80);
    // A small charge keeps the potential in the linear range.
    const BornRun run = SolveBorn(c, a, 0.5f, 14, 4, 80, ionic, 0.1f);
    ASSERT_TRUE(run.converged);
    for (const f64 r : {4.0, 6.0, 9.0}) {
        const f64 want = 561.0 * 0.1 * std::exp(-kappa * (r - a)) / (80 * r * (1 + kappa * a));
        EXPECT_NEAR(At(run, c, r, 0, 0), want, 0.03 * want) << r;
    }
}

} // namespace
} // namespace ormex
