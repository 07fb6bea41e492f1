// The electrostatic potential of a set of point charges, in kT/e, by two methods
// (docs/electrostatics.md):
//  - Coulomb: the direct sum 561 q / (eps_s r) over every charge, with the solvent
//    dielectric, at any set of points (the vertices of a surface, the points of a grid);
//  - Poisson-Boltzmann: a finite-difference solution on a cubic lattice anchored at the
//    origin, the protein dielectric inside the molecular surface (given as the signed
//    distance field of a SurfGrid) and the solvent dielectric outside it, optional ionic
//    screening, Debye-Hueckel values on the faces of the box, relaxed sweep by sweep.
// Lengths in angstrom, charges in e. The engine takes no layer: the caller collects the
// charges (energy/electrostatic_potential.h does it for a layer).
#pragma once
#include <functional>
#include <vector>

#include "maps/surface.h"
#include "platform/types.h"

namespace ormex {

// e^2 / (4 pi eps0 kT) at room temperature, in angstrom: the Coulomb constant in
// kT.A/e^2 (a temperature of 297.9 K).
constexpr f64 kCoulombKT = 561.0;
// Charges above this magnitude (e) are reported and left out.
constexpr f32 kMaxAtomCharge = 4.0f;

struct PointCharge {
    f64 x, y, z;
    f32 q;
};

// The charges in the layout of the Coulomb loop: one array per coordinate, so that the
// sum over the charges of one point runs through memory in order (points x charges, no
// cut-off).
struct CoulombCharges {
    std::vector<f64> x, y, z, q;
    explicit CoulombCharges(const std::vector<PointCharge> &charges);
    std::size_t Size() const { return q.size(); }
};

// The Coulomb potential at one point: sum of q / max(r, 0.5 A) times 561 / epsS, summed in
// double precision.
f64 CoulombPotentialAt(const CoulombCharges &c, f64 x, f64 y, f64 z, f64 epsS);

// Inverse Debye length (1/A) of a 1:1 salt of ionic strength `ionic` (mol/l) in a solvent of
// dielectric epsS: kappa^2 = 8 pi lB n with the Bjerrum length lB = 561 / epsS and the ion
// number density n. 0 without ions.
f64 DebyeKappa(f64 ionic, f64 epsS);

// Settings of a Poisson-Boltzmann computation.
struct PbParams {
    f32 epsP = 4;  // protein dielectric (inside the surface)
    f32 epsS = 80; // solvent dielectric
    f32 ionic = 0; // ionic strength, mol/l
    i32 maxSweeps = 2000;
    f32 tolerance = 0.01f; // stop when no point moved more than this in a sweep (kT/e)
};

enum class PbSetupStatus : u8 { kReady, kNoMemory, kCancelled };

// The finite-difference solver. Point (i, j, k) of the lattice lies at
// ((first[0] + i) s, (first[1] + j) s, (first[2] + k) s), values x fastest, then y, then z,
// as in a SurfGrid. An edge between two neighbouring points carries the protein dielectric
// when its middle lies inside the molecular surface (the sum of the two distances below
// twice the contour level); ions reach the points more than 0.1 A outside the surface.
// The points of the faces of the box keep the Debye-Hueckel values of the charges.
class PbSolver {
  public:
    // Takes the distance field (its values become a work buffer) and the charges. Each
    // charge is spread onto the eight corners of its cell (trilinear weights); a corner on or
    // beyond a face of the box gets nothing ("Charge position outside grid - ignored.").
    // The interior starts from the Debye-Hueckel potential of each charge within 20 points
    // of it. poll(done, total) is asked now and then; true cancels.
    PbSetupStatus Setup(SurfGrid &&field, const std::vector<PointCharge> &charges,
                        const PbParams &params,
                        const std::function<bool(f64 done, f64 total)> &poll = nullptr);
    // One sweep over the interior points (successive over-relaxation in red-black order);
    // returns the largest change of a value.
    f32 Sweep();
    // Runs sweeps until the change falls to the tolerance or maxSweeps were run; after each
    // sweep `watch(sweep, maxShift)` may stop the run (return false). True when converged.
    bool Relax(const std::function<bool(i32 sweep, f32 maxShift)> &watch = nullptr);

    const std::vector<f32> &Potential() const { return cur_; }
    std::vector<f32> TakePotential() { return std::move(cur_); }
    i32 SweepsDone() const { return sweeps_; }
    f32 LastShift() const { return lastShift_; }
    const i32 *First() const { return first_; }
    const i32 *Extent() const { return n_; }
    f32 Spacing() const { return spacing_; }
    std::size_t Points() const { return static_cast<std::size_t>(n_[0]) * n_[1] * n_[2]; }
    // Charge of the lattice (sum of the spread charges) and how many corners were lost.
    f64 GridCharge() const { return gridCharge_; }
    u32 LostCorners() const { return lostCorners_; }

  private:
    i32 first_[3] = {0, 0, 0};
    i32 n_[3] = {0, 0, 0};
    f32 spacing_ = 1;
    PbParams params_;
    f32 epsP_ = 0, epsS_ = 0; // scaled: eps / 561
    f32 ionTerm_ = 0;         // epsS' kappa^2 s^2, at the points ions reach
    f32 invSum_[7] = {};      // 1 / (k epsP' + (6 - k) epsS')
    std::vector<u8> flags_;   // edge bits 0-5 (+x -x +y -y +z -z inside), 0x40 face, 0x80 ions
    std::vector<f32> cur_;
    f64 omega_ = 1;
    std::vector<u32> chargeIndex_;
    std::vector<f32> chargeTerm_;
    i32 sweeps_ = 0;
    f32 lastShift_ = 999.0f;
    f64 gridCharge_ = 0;
    u32 lostCorners_ = 0;
};

// Trilinear interpolation of lattice values (layout of PbSolver) at a position in angstrom;
// 0 outside the lattice.
f64 InterpolateLattice(const std::vector<f32> &values, const i32 first[3], const i32 n[3],
                       f64 spacing, f64 x, f64 y, f64 z);

} // namespace ormex
