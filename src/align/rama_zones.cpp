// The Ramachandran regions and the residues whose torsions lie outside them.
#include "align/rama_zones.h"

#include <cmath>

#include "model/records.h"
#include "model/torsion.h"

namespace ormex {

namespace {

struct ZoneSpec {
    u16 count, lowest, kind;
    i16 v[16][2];
};

constexpr ZoneSpec kZones[kRamaZoneCount] = {
    {7,
     2,
     2,
     {{-170, 180}, {-160, 120}, {-130, 90}, {-70, 100}, {-40, 135}, {-70, 180}, {-170, 180}}},
    {15,
     6,
     1,
     {{-180, 180},
      {-180, 80},
      {-150, 50},
      {-170, 30},
      {-160, -60},
      {-125, -95},
      {-30, -100},
      {0, -90},
      {0, -50},
      {-60, 30},
      {-60, 75},
      {-20, 100},
      {-15, 150},
      {-40, 180},
      {-180, 180}}},
    {8,
     4,
     2,
     {{-120, 20},
      {-130, -10},
      {-100, -50},
      {-70, -70},
      {-30, -70},
      {-30, -40},
      {-80, 20},
      {-120, 20}}},
    {8, 4, 1, {{65, 100}, {30, 90}, {35, 40}, {60, 0}, {70, -10}, {90, -10}, {85, 20}, {65, 100}}},
    {7, 3, 2, {{55, 60}, {50, 55}, {60, 20}, {70, 15}, {72, 30}, {65, 58}, {55, 60}}},
    {5, 2, 1, {{-180, -160}, {-180, -180}, {-50, -180}, {-50, -160}, {-180, -160}}},
    {6, 3, 1, {{170, 180}, {160, 155}, {175, 90}, {180, 90}, {180, 180}, {170, 180}}},
};

RamaZoneRecord gZoneTable[kRamaZoneCount];

// Side value of the truncated pair against the edge (p, q), differences in 16 bits.
i32 Side(const RamaZoneRecord &z, int p, int q, i16 phi, i16 psi) {
    const i16 psiQ = static_cast<i16>(z.vertices[q].psi - psi),
              phiP = static_cast<i16>(z.vertices[p].phi - phi);
    const i16 psiP = static_cast<i16>(z.vertices[p].psi - psi),
              phiQ = static_cast<i16>(z.vertices[q].phi - phi);
    return psiQ * phiP - psiP * phiQ;
}

bool Defined(f64 t) {
    return std::fabs(t - kUndefinedTorsion) > 1e-6;
}

} // namespace

RamaZoneRecord *gRamaZone = nullptr;
u16 gNbRamaZone = 0;

void InitRamaZones() {
    for (u16 z = 0; z < kRamaZoneCount; ++z) {
        RamaZoneRecord &r = gZoneTable[z];
        r = RamaZoneRecord{};
        r.count = kZones[z].count;
        r.lowest = kZones[z].lowest;
        r.kind = kZones[z].kind;
        for (u16 k = 0; k < r.count; ++k) {
            r.vertices[k].phi = kZones[z].v[k][0];
            r.vertices[k].psi = kZones[z].v[k][1];
        }
    }
    gRamaZone = gZoneTable;
    gNbRamaZone = kRamaZoneCount;
}

bool InRamaZone(const RamaZoneRecord &z, f64 phiIn, f64 psiIn) {
    if (z.count < 2 || z.count > 16 || z.lowest >= z.count) return false;
    if (!(std::fabs(phiIn) < 1000 && std::fabs(psiIn) < 1000)) return false;
    const i16 phi = static_cast<i16>(phiIn), psi = static_cast<i16>(psiIn);
    if (psi < z.vertices[z.lowest].psi || psi > z.vertices[0].psi) return false;
    // Left edge: the first vertex from 1 up at or below psi, with the one before it.
    int lp = 0, lq = 0;
    if (psi < z.vertices[0].psi) {
        for (int k = 1; k < z.count; ++k)
            if (z.vertices[k].psi <= psi) {
                lp = k - 1, lq = k;
                break;
            }
    }
    // Right edge: scanning down from the last vertex, the first at or below psi, with the
    // one after it.
    int rp = z.count - 1, rq = z.count - 1;
    for (int j = z.count - 1; j >= 0; --j)
        if (z.vertices[j].psi <= psi) {
            rp = j;
            rq = j == z.count - 1 ? j : j + 1;
            break;
        }
    // The two edges run in opposite directions round the polygon (down one side, up the
    // other): a pair between them lies on the same side of both, and a pair on an edge
    // gives 0.
    const f64 product =
        static_cast<f64>(Side(z, lp, lq, phi, psi)) * static_cast<f64>(Side(z, rp, rq, phi, psi));
    return product > 0;
}

bool InRamaZones(f64 phi, f64 psi, u16 lowestKind) {
    for (u16 z = 0; gRamaZone && z < gNbRamaZone; ++z)
        if (gRamaZone[z].kind >= lowestKind && InRamaZone(gRamaZone[z], phi, psi)) return true;
    return false;
}

namespace {

// Whether the residue is bad: it has a previous bonded group, both torsions, and lies in
// no zone of kind lowestKind or more.
bool BadTorsions(const GroupRecord *g, f64 phi, f64 psi, u16 lowestKind) {
    if (!(g->flags & kGroupBondedPrev) || !Defined(phi) || !Defined(psi)) return false;
    return !InRamaZones(phi, psi, lowestKind);
}

} // namespace

void selectBadAngles(i16 firstLayer, i16 lastLayer, u16 lowestKind, u8 whole) {
    if (!gRamaZone) InitRamaZones();
    if (!whole) return;
    for (i16 l = firstLayer; l <= lastLayer; ++l) {
        if (l < 0 || l >= kMaxLayers || !PDB[l].groups) continue;
        const LayerRecord &L = PDB[l];
        for (u32 i = 0; i < L.nbGroups; ++i) {
            GroupRecord *g = L.groups[i];
            if (!g) continue;
            f64 phi, psi;
            GetPhiPsi(l, static_cast<u16>(i), &phi, &psi);
            bool bad = BadTorsions(g, phi, psi, lowestKind);
            if (g->kind == 'P' && !(Defined(phi) && phi >= -90 && phi <= -40)) bad = true;
            if (bad)
                g->flags |= kGroupSelected;
            else
                g->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
}

RamaLoopCounts CountLoopBadAngles(i16 layer, u16 first, u16 last, const char *letters,
                                  u16 lowestKind) {
    RamaLoopCounts c;
    if (!gRamaZone) InitRamaZones();
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups) return c;
    const LayerRecord &L = PDB[layer];
    for (u32 i = first; i <= last && i < L.nbGroups; ++i) {
        const GroupRecord *g = L.groups[i];
        if (!g) continue;
        f64 phi, psi;
        GetPhiPsi(layer, static_cast<u16>(i), &phi, &psi);
        if (g->kind == 'P') {
            if (Defined(phi) && (phi < -80 || phi > -35)) {
                ++c.bad;
                ++c.proline;
                if (phi < -100 || phi > -50) ++c.prolineFar;
            }
            continue;
        }
        if (g->kind == 'G' || !BadTorsions(g, phi, psi, lowestKind)) continue;
        ++c.bad;
        if (letters && letters[i - first] == 'G') ++c.badAtG;
    }
    return c;
}

} // namespace ormex
