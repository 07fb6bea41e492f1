// The Coulomb sum and the finite-difference Poisson-Boltzmann solver (maps/electrostatics.h).
#include "maps/electrostatics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "core/alerts.h"

namespace ormex {

namespace {

constexpr f64 kFourPi = 12.566370614359172;
// Ions per angstrom^3 in a solution of 1 mol/l.
constexpr f64 kMolarToPerA3 = 6.02214076e-4;
// Starting values are spread within this many points of a charge.
constexpr i32 kNearWidth = 20;

// The number of set bits of each 6-bit edge mask (the protein-side edges of a point), a
// table made at compile time: the sweep reads it once a point, with no bit counting at run
// time whatever instructions the processor has.
constexpr std::array<u8, 64> kEdgesInside = [] {
    std::array<u8, 64> t{};
    for (unsigned f = 0; f < 64; ++f)
        t[f] = static_cast<u8>(std::popcount(f));
    return t;
}();

} // namespace

CoulombCharges::CoulombCharges(const std::vector<PointCharge> &charges) {
    x.reserve(charges.size());
    y.reserve(charges.size());
    z.reserve(charges.size());
    q.reserve(charges.size());
    for (const PointCharge &c : charges) {
        x.push_back(c.x);
        y.push_back(c.y);
        z.push_back(c.z);
        q.push_back(c.q);
    }
}

f64 CoulombPotentialAt(const CoulombCharges &c, f64 px, f64 py, f64 pz, f64 epsS) {
    const std::size_t n = c.Size();
    const f64 *cx = c.x.data(), *cy = c.y.data(), *cz = c.z.data(), *cq = c.q.data();
    f64 sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const f64 dx = cx[j] - px, dy = cy[j] - py, dz = cz[j] - pz;
        const f64 r = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5);
        sum += cq[j] / r;
    }
    return sum * (kCoulombKT / epsS);
}

f64 DebyeKappa(f64 ionic, f64 epsS) {
    if (!(ionic > 0) || !(epsS > 0)) return 0;
    return std::sqrt(8.0 * M_PI * (kCoulombKT / epsS) * kMolarToPerA3 * ionic);
}

PbSetupStatus PbSolver::Setup(SurfGrid &&field, const std::vector<PointCharge> &charges,
                              const PbParams &params, const std::function<bool(f64, f64)> &poll) {
    params_ = params;
    for (int k = 0; k < 3; ++k) {
        first_[k] = field.first[k];
        n_[k] = field.n[k];
    }
    spacing_ = field.spacing;
    sweeps_ = 0;
    lastShift_ = 999.0f;
    gridCharge_ = 0;
    lostCorners_ = 0;
    const std::size_t N = Points();
    const f64 s = spacing_;
    epsP_ = static_cast<f32>(params.epsP / kCoulombKT);
    epsS_ = static_cast<f32>(params.epsS / kCoulombKT);
    const f64 kappa = DebyeKappa(params.ionic, params.epsS);
    ionTerm_ = static_cast<f32>(epsS_ * kappa * kappa * s * s);
    for (int k = 0; k <= 6; ++k)
        invSum_[k] = 1.0f / (k * epsP_ + (6 - k) * epsS_);
    const i32 nx = n_[0], ny = n_[1], nz = n_[2];
    const std::size_t nxy = static_cast<std::size_t>(nx) * ny;
    auto pollCancelled = [&](f64 done) { return poll && poll(done, 10.0 + charges.size()); };

    try {
        flags_.assign(N, 0);
        cur_.assign(N, 0.0f);
    } catch (const std::bad_alloc &) {
        flags_ = {};
        cur_ = {};
        ShowMessage("Not enough Memory for PB-Calculation (DelPhi).", 0);
        return PbSetupStatus::kNoMemory;
    }

    // Edge flags from the distance field.
    const f32 L = field.level;
    const std::vector<f32> &d = field.value;
    const std::ptrdiff_t step[6] = {
        1, -1, nx, -nx, static_cast<std::ptrdiff_t>(nxy), -static_cast<std::ptrdiff_t>(nxy)};
    for (i32 z = 0; z < nz; ++z)
        for (i32 y = 0; y < ny; ++y)
            for (i32 x = 0; x < nx; ++x) {
                const std::size_t i = z * nxy + static_cast<std::size_t>(y) * nx + x;
                if (x == 0 || y == 0 || z == 0 || x == nx - 1 || y == ny - 1 || z == nz - 1) {
                    flags_[i] = 0x40;
                    continue;
                }
                u8 f = 0;
                for (int b = 0; b < 6; ++b)
                    if (d[i] + d[i + step[b]] < 2 * L) f |= static_cast<u8>(1u << b);
                if (d[i] > L + 0.1f) f |= 0x80;
                flags_[i] = f;
            }
    if (pollCancelled(6)) return PbSetupStatus::kCancelled;

    // The face points of the box, visited once each.
    std::vector<std::size_t> faces;
    for (i32 z = 0; z < nz; ++z)
        for (i32 y = 0; y < ny; ++y)
            for (i32 x = 0; x < nx; ++x) {
                const bool face =
                    x == 0 || y == 0 || z == 0 || x == nx - 1 || y == ny - 1 || z == nz - 1;
                if (!face) {
                    x = nx - 2; // jump to the far x face of this row
                    continue;
                }
                faces.push_back(z * nxy + static_cast<std::size_t>(y) * nx + x);
            }

    const f64 dh = kCoulombKT / params.epsS;
    std::vector<std::pair<std::size_t, f64>> spread; // point, charge
    u32 strange = 0;
    f32 strangeCharge = 0;
    std::size_t done = 0;
    for (const PointCharge &c : charges) {
        ++done;
        if (std::fabs(c.q) > kMaxAtomCharge) {
            if (strange++ == 0) strangeCharge = c.q;
            continue;
        }
        if (c.q == 0) continue;
        const f64 g[3] = {c.x / s, c.y / s, c.z / s};
        const i32 base[3] = {static_cast<i32>(std::floor(g[0])), static_cast<i32>(std::floor(g[1])),
                             static_cast<i32>(std::floor(g[2]))};
        static constexpr i32 kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                              {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        i32 nearest[3] = {base[0], base[1], base[2]};
        f64 nearestWeight = 0;
        for (const auto &o : kCorner) {
            const i32 at[3] = {base[0] + o[0], base[1] + o[1], base[2] + o[2]};
            const f64 w = (1 - std::fabs(g[0] - at[0])) * (1 - std::fabs(g[1] - at[1])) *
                          (1 - std::fabs(g[2] - at[2]));
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                inside = inside && at[k] > first_[k] && at[k] < first_[k] + n_[k] - 1;
            if (!inside) {
                if (w > 0) ++lostCorners_;
                continue;
            }
            if (w > nearestWeight) {
                nearestWeight = w;
                for (int k = 0; k < 3; ++k)
                    nearest[k] = at[k];
            }
            if (w <= 0) continue;
            const std::size_t i = (at[2] - first_[2]) * nxy +
                                  static_cast<std::size_t>(at[1] - first_[1]) * nx +
                                  (at[0] - first_[0]);
            spread.emplace_back(i, w * c.q);
            gridCharge_ += w * c.q;
        }
        // Debye-Hueckel values on the faces.
        for (const std::size_t i : faces) {
            const i32 x = static_cast<i32>(i % nx), y = static_cast<i32>((i / nx) % ny),
                      z = static_cast<i32>(i / nxy);
            const f64 dx = (first_[0] + x) * s - c.x, dy = (first_[1] + y) * s - c.y,
                      dz = (first_[2] + z) * s - c.z;
            const f64 r = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 0.01);
            cur_[i] += static_cast<f32>(c.q * dh * std::exp(-kappa * r) / r);
        }
        // Starting values near the charge.
        i32 lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::max(nearest[k] - kNearWidth, first_[k] + 1) - first_[k];
            hi[k] = std::min(nearest[k] + kNearWidth, first_[k] + n_[k] - 2) - first_[k];
        }
        for (i32 z = lo[2]; z <= hi[2]; ++z) {
            const f64 dz = (first_[2] + z) * s - c.z;
            for (i32 y = lo[1]; y <= hi[1]; ++y) {
                const f64 dy = (first_[1] + y) * s - c.y;
                const f64 dyz = dy * dy + dz * dz;
                std::size_t i = z * nxy + static_cast<std::size_t>(y) * nx + lo[0];
                for (i32 x = lo[0]; x <= hi[0]; ++x, ++i) {
                    const f64 dx = (first_[0] + x) * s - c.x;
                    const f64 r = std::max(std::sqrt(dx * dx + dyz), 0.5);
                    cur_[i] += static_cast<f32>(c.q * dh * std::exp(-kappa * r) / r);
                }
            }
        }
        if ((done & 15) == 0 && pollCancelled(10.0 + done)) return PbSetupStatus::kCancelled;
    }
    if (strange) {
        char text[96];
        std::snprintf(text, sizeof text, "Strange atom charge found - ignored: %.3f",
                      strangeCharge);
        if (strange > 1)
            ShowMessageCode(text, static_cast<i32>(strange), 0);
        else
            ShowMessage(text, 0);
    }
    if (lostCorners_) ShowMessageCode("Charge position outside grid - ignored.", lostCorners_, 0);

    // Charge terms in point order: 4 pi Q / (s * sum of the six edge dielectrics).
    std::sort(spread.begin(), spread.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    chargeIndex_.clear();
    chargeTerm_.clear();
    for (std::size_t k = 0; k < spread.size();) {
        const std::size_t i = spread[k].first;
        f64 Q = 0;
        for (; k < spread.size() && spread[k].first == i; ++k)
            Q += spread[k].second;
        if (Q == 0) continue;
        const int inside = kEdgesInside[flags_[i] & 0x3f];
        chargeIndex_.push_back(static_cast<u32>(i));
        chargeTerm_.push_back(static_cast<f32>(Q / s * invSum_[inside] * kFourPi));
    }

    field = SurfGrid();
    // Over-relaxation factor of the lattice: 2 / (1 + sqrt(1 - rho^2)) with rho the
    // convergence rate of plain Jacobi sweeps on it.
    const f64 rho = (std::cos(M_PI / nx) + std::cos(M_PI / ny) + std::cos(M_PI / nz)) / 3.0;
    omega_ = 2.0 / (1.0 + std::sqrt(std::max(0.0, 1.0 - rho * rho)));
    return PbSetupStatus::kReady;
}

f32 PbSolver::Sweep() {
    const i32 nx = n_[0], ny = n_[1], nz = n_[2];
    const std::size_t nxy = static_cast<std::size_t>(nx) * ny;
    f32 *phi = cur_.data();
    const u8 *fl = flags_.data();
    const f32 eP = epsP_, eS = epsS_;
    const bool ions = ionTerm_ > 0;
    const f64 omega = omega_;
    const std::size_t nbCharges = chargeIndex_.size();
    f32 maxShift = 0;
    // Red-black order: the points of even x + y + z, then the odd ones, each updated in
    // place from its six neighbours (all of the other colour).
    for (int colour = 0; colour < 2; ++colour) {
        std::size_t nextCharge = 0;
        for (i32 z = 1; z < nz - 1; ++z)
            for (i32 y = 1; y < ny - 1; ++y) {
                const std::size_t row = z * nxy + static_cast<std::size_t>(y) * nx;
                for (i32 x = 1 + ((1 + y + z + colour) & 1); x < nx - 1; x += 2) {
                    const std::size_t i = row + x;
                    const u8 f = fl[i];
                    f32 c = 0;
                    while (nextCharge < nbCharges && chargeIndex_[nextCharge] < i)
                        ++nextCharge;
                    if (nextCharge < nbCharges && chargeIndex_[nextCharge] == i)
                        c = chargeTerm_[nextCharge];
                    const f32 S =
                        ((f & 1) ? eP : eS) * phi[i + 1] + ((f & 2) ? eP : eS) * phi[i - 1] +
                        ((f & 4) ? eP : eS) * phi[i + nx] + ((f & 8) ? eP : eS) * phi[i - nx] +
                        ((f & 16) ? eP : eS) * phi[i + nxy] + ((f & 32) ? eP : eS) * phi[i - nxy];
                    const int k = kEdgesInside[f & 0x3f];
                    const f64 old = phi[i];
                    f64 v;
                    if (!ions || !(f & 0x80)) {
                        v = c + static_cast<f64>(S) * invSum_[k];
                    } else {
                        const f64 sumEps =
                            k * static_cast<f64>(eP) + (6 - k) * static_cast<f64>(eS);
                        const f64 xx = old * old / 6.0;
                        v = (c * sumEps + S) / (sumEps + ionTerm_ * (1 + xx + 0.3 * xx * xx));
                    }
                    const f32 updated = static_cast<f32>(old + omega * (v - old));
                    maxShift = std::max(maxShift, std::fabs(updated - static_cast<f32>(old)));
                    phi[i] = updated;
                }
            }
    }
    ++sweeps_;
    lastShift_ = maxShift;
    return maxShift;
}

bool PbSolver::Relax(const std::function<bool(i32, f32)> &watch) {
    while (sweeps_ < params_.maxSweeps) {
        const f32 shift = Sweep();
        if (shift <= params_.tolerance) return true;
        if (watch && !watch(sweeps_, shift)) return false;
    }
    return lastShift_ <= params_.tolerance;
}

f64 InterpolateLattice(const std::vector<f32> &values, const i32 first[3], const i32 n[3],
                       f64 spacing, f64 x, f64 y, f64 z) {
    const f64 p[3] = {x / spacing - first[0], y / spacing - first[1], z / spacing - first[2]};
    i32 b[3];
    f64 t[3];
    for (int k = 0; k < 3; ++k) {
        if (!(p[k] >= 0) || p[k] > n[k] - 1) return 0;
        b[k] = std::min(static_cast<i32>(p[k]), n[k] - 2);
        t[k] = p[k] - b[k];
    }
    const std::size_t nx = n[0], nxy = static_cast<std::size_t>(n[0]) * n[1];
    f64 sum = 0;
    for (int c = 0; c < 8; ++c) {
        const i32 o[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
        const f64 w =
            (o[0] ? t[0] : 1 - t[0]) * (o[1] ? t[1] : 1 - t[1]) * (o[2] ? t[2] : 1 - t[2]);
        if (w == 0) continue;
        sum += w * values[(b[2] + o[2]) * nxy + (b[1] + o[1]) * nx + (b[0] + o[0])];
    }
    return sum;
}

} // namespace ormex
