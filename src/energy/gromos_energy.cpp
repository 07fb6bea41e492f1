// The energy evaluation of a layer and its preparation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "energy/assembly.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/energy_params.h"
#include "energy/energy_report.h"
#include "energy/energy_terms.h"
#include "energy/minimise.h"
#include "energy/nonbonded.h"
#include "energy/polar_h.h"
#include "model/terminal_groups.h"
#include "settings/settings.h"

namespace ormex {

u32 gNbEnergy = 0;

namespace {

bool gEnergyStopped = false; // the last evaluation was stopped before its end

// "Progress...", the text of the force-field jobs' window.
constexpr u16 kEnergyProgressMessage = 32;

constexpr f64 kCap = 99999900.0;
constexpr f32 kCapped = 99999904.0f;

// The position and force of an atom of a term: slot of group g + offset.
struct TermAtoms {
    const LayerRecord &L;
    u16 g;
    bool get(u16 slot, i16 offset, f64 **x, f64 **f) const {
        const i32 t = static_cast<i32>(g) + offset;
        if (t < 0 || t >= L.nbGroups) return false;
        const GroupRecord *G = L.groups[t];
        if (slot >= AtomsOf(*G)) return false;
        f64 *p = L.groups[t]->coords()[slot];
        if (IsUndefinedCoord(p)) return false;
        *x = p;
        *f = L.atoms[t][slot].force;
        return true;
    }
};

f64 EvalBonds(const TermAtoms &at, const TopologyBond *b) {
    f64 e = 0;
    for (; b && b->atom[0] != kTermEnd; ++b) {
        f64 *xi, *xj, *fi, *fj;
        if (!at.get(b->atom[0], b->offset[0], &xi, &fi) ||
            !at.get(b->atom[1], b->offset[1], &xj, &fj))
            continue;
        e += BondTerm(xi, xj, b->force, b->length, fi, fj);
    }
    return e;
}

f64 EvalAngles(const TermAtoms &at, const TopologyAngle *a) {
    f64 e = 0;
    for (; a && a->atom[0] != kTermEnd; ++a) {
        f64 *xc, *x1, *x3, *fc, *f1, *f3;
        if (!at.get(a->atom[0], a->offset[0], &xc, &fc) ||
            !at.get(a->atom[1], a->offset[1], &x1, &f1) ||
            !at.get(a->atom[2], a->offset[2], &x3, &f3))
            continue;
        e += AngleTerm(xc, x1, x3, a->force, a->cosIdeal, fc, f1, f3);
    }
    return e;
}

template <typename Term> bool FourAtoms(const TermAtoms &at, const Term *t, f64 *x[4], f64 *f[4]) {
    for (int k = 0; k < 4; ++k)
        if (!at.get(t->atom[k], t->offset[k], &x[k], &f[k])) return false;
    return true;
}

f64 EvalTorsions(const TermAtoms &at, const TopologyTorsion *t) {
    f64 e = 0;
    for (; t && t->atom[0] != kTermEnd; ++t) {
        f64 *x[4], *f[4];
        if (!FourAtoms(at, t, x, f)) continue;
        e += TorsionTerm(x[0], x[1], x[2], x[3], t->force, t->phase, t->multiplicity, f[0], f[1],
                         f[2], f[3]);
    }
    return e;
}

f64 EvalImpropers(const TermAtoms &at, const TopologyImproper *t) {
    f64 e = 0;
    for (; t && t->atom[0] != kTermEnd; ++t) {
        f64 *x[4], *f[4];
        if (!FourAtoms(at, t, x, f)) continue;
        e += ImproperTerm(x[0], x[1], x[2], x[3], t->force, t->ideal, f[0], f[1], f[2], f[3]);
    }
    return e;
}

f64 EvalRestraints(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[g];
    const f64 K = (G->flags & kGroupSelected) ? gLocalHarmSelected : gLocalHarmNonSelected;
    const u32 n = AtomsOf(*G);
    const bool caOnly =
        (gLocalEnergyMinimizationFlags & kEnergyRestrainCAOnly) && G->atomCount >= 2;
    f64 e = 0;
    for (u32 s = caOnly ? 1 : 0; s < (caOnly ? 2u : n); ++s) {
        f64 *x = G->coords()[s];
        if (IsUndefinedCoord(x)) continue;
        e += RestraintTerm(x, L.atoms[g][s].restraint, K, L.atoms[g][s].force);
    }
    return e;
}

f32 Capped(f64 v) {
    return (v >= kCap || std::isnan(v)) ? kCapped : static_cast<f32>(v);
}

// Atoms of groups with a topology that have no coordinates.
u32 CountUnplaced(i16 layer) {
    const LayerRecord &L = PDB[layer];
    u32 n = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->topology == kNoTopology) continue;
        const u32 a = AtomsOf(*G);
        for (u32 s = 0; s < a; ++s)
            n += IsUndefinedCoord(G->coords()[s]) ? 1 : 0;
    }
    return n;
}

} // namespace

u16 DoPrepareForEnergyComputation(i16 layer, bool reportUnplaced) {
    if (layer < 0 || layer > nbLayer) return 1;
    DoAddOXT(layer);
    DoAddNH3(layer);
    LayerRecord &L = PDB[layer];
    if (L.flags & kLayerRecomputeH) {
        if (DoAddPolarH(layer) != 0) return 1;
    } else {
        CopyHtableIntoGroups(layer);
    }
    displacmentStep = 0.1;
    if (InitEnergyParams(layer) != 0) return 1;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const u32 n = AtomsOf(*G);
        for (u32 s = 0; s < n; ++s) {
            AtomRecord &a = L.atoms[g][s];
            a.force[0] = a.force[1] = a.force[2] = 0;
            std::memcpy(a.restraint, G->coords()[s], sizeof a.restraint);
        }
    }
    if (const u32 unplaced = reportUnplaced ? CountUnplaced(layer) : 0) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%u atoms have no coordinates (hydrogens that could not be placed or missing "
                      "atoms): they "
                      "are left out of the energy.",
                      unplaced);
        ShowMessage(text, 0);
    }
    return 0;
}

bool EnergyEvaluationStopped() {
    return gEnergyStopped;
}

f32 DoComputeGromosEnergy(i16 layer, u16 first, u16 end, u16 flags,
                          std::unique_ptr<NonBondedPass> *kept) {
    gEnergyStopped = false;
    if (layer < 0 || layer > nbLayer) return 0;
    LayerRecord &L = PDB[layer];
    if (flags & kEnergyPrepare) {
        // Preparing may give groups new blocks (a freed block's address can come back):
        // a kept pass is not trusted across it.
        if (kept) kept->reset();
        const bool whole = first == 0 && end == L.nbGroups;
        if (DoPrepareForEnergyComputation(layer) != 0) {
            // The hydrogens' placement of a large layer is a long job of its own.
            gEnergyStopped = PolarHydrogensStopped();
            return 0;
        }
        if (whole) end = L.nbGroups;
    }
    // The evaluation's own job begins after the preparation, whose placement of hydrogens is
    // a job of its own. Inside another job whose window shows (a minimisation's steps) that
    // window stays as it is and only the keys are heard here.
    LongJob job(kEnergyProgressMessage, LongJob::WindowUnlessShown());
    // No energy from non-bonded parameters that could not be read (the loader said why).
    const bool nbOk = EnsureNonBondedParams();
    if ((flags & kEnergyNonBonded) && !nbOk) return 0;
    if (end > L.nbGroups) end = L.nbGroups;
    if (first > end) first = end;
    const u16 n = L.nbGroups;
    EnergyPair *const pg = EnsureEnergyKind(layer, kEnergyForceField);
    const bool storing = pg != nullptr;
    std::vector<f32> terms[kEnergyTermColumns];
    if (storing || (flags & kEnergyShow))
        for (auto &t : terms)
            t.assign(n, 0.0f);
    const bool arrays = !terms[0].empty();
    EnergyReport report;
    if ((flags & kEnergyReport) && arrays) report.Open(first, end);

    f64 tot[kEnergyTermColumns] = {0, 0, 0, 0, 0, 0, 0};
    auto add = [&](int k, u16 g, f64 e) {
        tot[k] += e;
        if (arrays) terms[k][g] += static_cast<f32>(e);
    };
    // The poll is cheap (a flag and a clock read): once a group of the bonded terms, once a
    // centre of the pair loops, so that even an evaluation of every pair of a large entry
    // hears a stop within a fraction of a second.
    const f64 steps = 2.0 * (end - first) + n;
    for (u16 g = first; g < end; ++g) {
        if (job.Cancelled(steps, g - first)) break;
        const GroupRecord *G = L.groups[g];
        if (G->topology == kNoTopology) continue;
        const TopologyRecord &T = Topology[G->topology];
        const TermAtoms at{L, g};
        if (flags & kEnergyBonds) add(kColBonds, g, EvalBonds(at, T.bonds));
        if (flags & kEnergyAngles) add(kColAngles, g, EvalAngles(at, T.angles));
        if (flags & kEnergyImpropers) add(kColImpropers, g, EvalImpropers(at, T.impropers));
        if (flags & kEnergyTorsions) add(kColTorsions, g, EvalTorsions(at, T.torsions));
        if (flags & kEnergyRestraints) add(kColRestraints, g, EvalRestraints(layer, g));
    }
    if ((flags & kEnergyNonBonded) && nbOk && !job.Stopped()) {
        const bool cut = (flags & kEnergyCutoff) && gNonBondedCutoffDist > 0;
        std::unique_ptr<NonBondedPass> made;
        std::unique_ptr<NonBondedPass> &slot = kept ? *kept : made;
        if (slot && slot->StillFor(layer))
            slot->Refresh();
        else
            slot = std::make_unique<NonBondedPass>(layer, kept != nullptr);
        NonBondedPass &pass = *slot;
        if (pass.badTypes() > 0) {
            const NbAtom *a = pass.firstBadType();
            char text[200];
            std::snprintf(text, sizeof text,
                          "%u atoms have a non-bonded type outside nonbonds.prm (the first: %.4s "
                          "of %s %s); they "
                          "are left out of the non-bonded energy.",
                          pass.badTypes(), L.atoms[a->group][a->slot].name,
                          L.groups[a->group]->name, L.groups[a->group]->resNum);
            ShowMessage(text, 0);
        }
        f32 *ljPG = arrays ? terms[kColLJ].data() : nullptr;
        f32 *clPG = arrays ? terms[kColCoulomb].data() : nullptr;
        // Only pairs with a group of [first, end) count: a centre after the range has none
        // (its partners come after it), a centre before it has some only when a group of the
        // range marks it as a neighbour (the marks are symmetric). An evaluation of a few
        // groups (a loop's) so looks only at the centres around them.
        std::vector<u8> nearRange;
        if (cut && (first > 0 || end < n)) {
            nearRange.assign(n, 0);
            for (u16 v = first; v < end; ++v) {
                if (job.Cancelled(steps, (end - first) + (v - first))) break;
                pass.MarkNeighbours(v, gNonBondedCutoffDist);
                for (u32 w : pass.marked())
                    nearRange[w] = 1;
            }
        }
        for (u16 u = 0; u < n && !job.Stopped(); ++u) {
            if (job.Cancelled(steps, 2.0 * (end - first) + u)) break;
            if ((flags & kEnergyMarkedCentres) && !(L.groups[u]->flags & kGroupParkA)) continue;
            if (!nearRange.empty() && (u >= end || (u < first && !nearRange[u]))) continue;
            if (cut) pass.MarkNeighbours(u, gNonBondedCutoffDist);
            f64 coul = 0;
            tot[kColLJ] +=
                pass.Centre(u, first, end, cut, (flags & kEnergyCoulomb) != 0, &coul, ljPG, clPG);
            tot[kColCoulomb] += coul;
        }
    }
    if (job.Stopped()) {
        report.Discard();
        gEnergyStopped = true;
        return 0;
    }
    job.End();
    const f64 total = tot[kColBonds] + tot[kColAngles] + tot[kColTorsions] + tot[kColImpropers] +
                      tot[kColLJ] + tot[kColCoulomb];
    if (arrays) {
        for (f64 &t : tot)
            if (t > kCap) t = kCap;
        for (u16 g = first; g < end; ++g) {
            f32 v[kEnergyTermColumns];
            f64 sum = 0;
            for (int k = 0; k < kEnergyTermColumns; ++k) {
                v[k] = k == kColRestraints ? terms[k][g] : Capped(terms[k][g]);
                sum += v[k];
            }
            const f32 groupEnergy = Capped(sum);
            report.Line(layer, g, v, groupEnergy);
            if (pg) pg[g].raw = groupEnergy;
        }
    }
    report.Close(tot, total, layer, first, end);
    if (storing) {
        L.energy->total[kEnergyForceField] = static_cast<f32>(total);
        gDrawWhichEnergy = kEnergyForceField;
        SmoothEnergy(layer, gSmoothingWindow);
    }
    gMustRedrawWindow |= kRedrawGraphic;
    if ((flags & kEnergyReport) && (flags & kEnergyShow)) report.Show();
    return static_cast<f32>(total);
}

namespace {
void ResetEnergy() {
    gNbEnergy = 0;
    gEnergyStopped = false;
}
GlobalResetRegistrar gEnergyReset(&ResetEnergy);
} // namespace

} // namespace ormex
