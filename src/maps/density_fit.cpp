// The closest-point scorer of the density fitting and one fit of a residue's atoms.
#include "maps/density_fit.h"

#include <cmath>
#include <cstring>

#include "maps/contour.h"
#include "maps/crystal.h"
#include "maps/maps.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "settings/settings.h"

namespace ormex {

DensityFitState EDMfit;
f32 EDMfitBestavgDist = 0;
u16 EDMfitBestnbIN = 0, EDMfitBestnbOUT = 0;

namespace {

constexpr f64 kNoVertex = 9999.0;
constexpr f64 kSameVertex2 = 0.0001; // squared angstrom

void FitTriangle(const f64 p0[3], const f64 p1[3], const f64 p2[3], u8 inverse, void *) {
    UpdateClosestPoints(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], inverse);
}

} // namespace

void LoadFitAtoms(const f64 (*atoms)[3], u16 n) {
    if (n > kMaxFitAtoms) n = kMaxFitAtoms;
    EDMfit.atomCount = n;
    for (u16 i = 0; i < n; ++i) {
        std::memcpy(EDMfit.atom[i], atoms[i], sizeof(f64) * 3);
        EDMfit.bestDist2[i] = kNoVertex;
        EDMfit.closest[i][0] = EDMfit.closest[i][1] = EDMfit.closest[i][2] = kNoVertex;
    }
}

void UpdateClosestPoints(f64 x0, f64 y0, f64 z0, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2,
                         u8 inverse) {
    const f64 d1[3] = {x1 - x0, y1 - y0, z1 - z0}, d2[3] = {x2 - x0, y2 - y0, z2 - z0};
    const f64 *u = inverse ? d2 : d1, *v = inverse ? d1 : d2;
    f64 n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const f64 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (f64 &c : n)
            c /= len;
    if (EDMfit.atomCount == 0) return;
    const f64 p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    for (u16 i = 0; i < EDMfit.atomCount && i < kMaxFitAtoms; ++i)
        for (const auto &q : p) {
            const f64 d2i = Dist2(q, EDMfit.atom[i]);
            if (EDMfit.bestDist2[i] + kSameVertex2 < d2i) continue;
            EDMfit.bestDist2[i] = d2i;
            if (Dist2(EDMfit.closest[i], q) < kSameVertex2) {
                for (int k = 0; k < 3; ++k)
                    EDMfit.normal[i][k] += n[k];
            } else {
                std::memcpy(EDMfit.closest[i], q, sizeof q);
                std::memcpy(EDMfit.normal[i], n, sizeof n);
            }
        }
}

void ScoreFitAtoms() {
    EDMfit.insideCount = EDMfit.outsideCount = 0;
    EDMfit.score = 0;
    for (u16 i = 0; i < EDMfit.atomCount && i < kMaxFitAtoms; ++i) {
        f64 *delta = EDMfit.atom[i];
        for (int k = 0; k < 3; ++k)
            delta[k] -= EDMfit.closest[i][k];
        const f64 d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
        EDMfit.dist[i] = static_cast<f32>(d);
        bool inside = false;
        if (d <= kFitOutsideDistance) {
            const f64 *n = EDMfit.normal[i];
            const f64 nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const f64 angle =
                std::acos((n[0] * delta[0] + n[1] * delta[1] + n[2] * delta[2]) / (nl * d));
            // The scorer's normals point toward the values below the level: an atom behind
            // them (an angle above a right angle) is inside; an atom on its vertex, whose
            // angle is not a number, counts as inside.
            inside = !(angle <= 1.5707963267948966);
        }
        EDMfit.inside[i] = inside ? 1 : 0;
        if (inside) {
            ++EDMfit.insideCount;
            EDMfit.score += static_cast<f32>(d);
        } else {
            ++EDMfit.outsideCount;
            EDMfit.score -= static_cast<f32>(d);
        }
    }
}

void FitEmap222(i16 layer, u16 group, u16 centreAtom, u16 firstAtom, f32 level) {
    EDMfit.atomCount = 0;
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups || curEmap >= kMaxMaps) return;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G || centreAtom >= G->atomCount) return;
    const u16 n = firstAtom < G->atomCount ? static_cast<u16>(G->atomCount - firstAtom) : 0;
    LoadFitAtoms(G->coords() + firstAtom, n);
    MapRecord &m = EMap[curEmap];
    if (!m.grid) {
        ScoreFitAtoms();
        return;
    }
    SetEDMcell(curEmap);
    const f64 *c = G->coords()[centreAtom];
    f64 centre[3];
    BackTransformCoord(centre, c[0], c[1], c[2], PDB[layer].moveMatrix);
    MapBoxAround(m, centre);
    {
        ContourSinkScope sink(FitTriangle, nullptr);
        ContourBackendScope backend(kContourFit);
        ContourWalk(m, level, m.shownFirst, m.shownLast, false);
    }
    ScoreFitAtoms();
}

DensityFitScope::DensityFitScope(f64 halfSize) : savedSlab(slab) {
    MapRecord &m = EMap[curEmap < kMaxMaps ? curEmap : 0];
    std::memcpy(savedHalf, m.halfSize, sizeof savedHalf);
    for (f64 &h : m.halfSize)
        h = halfSize;
    m.displayStyle = 1;
    slab = 0;
    EDMfit.active = 1;
}

DensityFitScope::~DensityFitScope() {
    MapRecord &m = EMap[curEmap < kMaxMaps ? curEmap : 0];
    std::memcpy(m.halfSize, savedHalf, sizeof savedHalf);
    slab = savedSlab;
    EDMfit.active = 0;
}

bool CurrentMapHasValues() {
    return curEmap < kMaxMaps && EMap[curEmap].grid != nullptr;
}

f32 CurrentFitLevel() {
    const MapRecord &m = EMap[curEmap];
    return m.sigma * m.level[0];
}

bool PlaceLibraryRotamer(i16 layer, u16 group, u32 firstAtom, u32 rot) {
    GroupRecord *G = PDB[layer].groups[group];
    if (G->atomCount <= 4) return false;
    f64(*xyz)[3] = G->coords();
    return RotamerPositions(firstAtom, rot, static_cast<u16>(G->atomCount - 4), xyz[0], xyz[1],
                            xyz[2], xyz + 4);
}

RotamerFit ScanRotamerFits(i16 layer, u16 group) {
    RotamerFit best;
    const u16 count = gMutation.rotamerCount;
    const u32 first = gMutation.firstAtom;
    const f32 level = CurrentFitLevel();
    f32 bound = kNoFitScore;
    for (u16 r = 0; r < count; ++r) {
        if (!PlaceLibraryRotamer(layer, group, first, r)) break;
        FitEmap222(layer, group, 2, 4, level);
        if (EDMfit.atomCount > 0 && EDMfit.inside[0] == 0) {
            // The CB lies outside the density: the residue type does not fit here at all.
            EDMfit.insideCount = 0;
            EDMfit.score = 0;
            best = {r, 0, EDMfit.outsideCount, 0.0f, true};
            break;
        }
        if (EDMfit.score > bound) {
            bound = EDMfit.score;
            EDMfitBestavgDist = EDMfit.score;
            EDMfitBestnbIN = EDMfit.insideCount;
            EDMfitBestnbOUT = EDMfit.outsideCount;
            best = {r, EDMfit.insideCount, EDMfit.outsideCount, EDMfit.score, false};
        }
    }
    return best;
}

i32 GetBestEDMfittingRotamer() {
    if (!CurrentMapHasValues()) return 0;
    const i16 layer = gMutation.layer;
    if (!LayerHasGroups(layer) || gMutation.group >= PDB[layer].nbGroups) return 0;
    const u16 group = gMutation.group;
    GroupRecord *G = PDB[layer].groups[group];
    if (!G || G->atomCount < 4) return 0;
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    if (gMutation.rotamerCount == 0) return 0;
    RotamerFit best;
    {
        DensityFitScope scope(kRotamerFitHalfSize);
        best = ScanRotamerFits(layer, group);
    }
    PlaceLibraryRotamer(layer, group, gMutation.firstAtom, best.rotamer);
    return best.rotamer;
}

} // namespace ormex
