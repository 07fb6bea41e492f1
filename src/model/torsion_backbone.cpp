// Backbone torsions: measuring phi, psi and omega, turning one side of a chain about a
// backbone bond, rebuilding the carbonyl oxygen and setting the torsions of a selection.
#include <cmath>

#include "core/frame_windows.h"
#include "core/redraw.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/torsion.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr int kN = 0, kCA = 1, kC = 2, kO = 3;

// The index is signed so that callers can pass i - 1 or i + 1 unchecked; beyond either end of the
// table they get null.
GroupRecord *Group(const LayerRecord &L, i32 i) {
    if (!L.groups || i < 0 || i >= static_cast<i32>(L.nbGroups)) return nullptr;
    return L.groups[i];
}

// Never gives null: a missing group or slot yields one shared undefined point, so callers need
// only IsUndefinedCoord to notice a gap.
const f64 *Slot(const GroupRecord *g, int s) {
    static const f64 undefined[3] = {kUndefinedCoord, kUndefinedCoord, kUndefinedCoord};
    if (!g || s >= g->atomCount) return undefined;
    return g->coords()[s];
}

bool IsAA(const GroupRecord *g) {
    return g && g->kind < 90;
}

// Turns every slot of groups [from, to] of the layer about the axis from -> to through
// `from` by -angle (right-handed). The axis is read before anything moves, so its points may
// be slots of the groups turned.
void TurnGroups(const LayerRecord &L, i32 first, i32 last, const f64 *from, const f64 *to,
                f64 angle) {
    if (first > last || IsUndefinedCoord(from) || IsUndefinedCoord(to)) return;
    const f64 o[3] = {from[0], from[1], from[2]};
    f64 u[3] = {to[0] - o[0], to[1] - o[1], to[2] - o[2]};
    const f64 n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(n > 0)) return;
    for (f64 &c : u)
        c /= n;
    const f64 a = -angle, ca = std::cos(a), sa = std::sin(a);
    for (i32 g = first; g <= last; ++g) {
        GroupRecord *G = Group(L, g);
        if (!G) continue;
        for (u32 s = 0; s < G->atomCount; ++s) {
            f64 *p = G->coords()[s];
            if (!IsUndefinedCoord(p)) TurnPointAbout(p, o, u, ca, sa);
        }
    }
}

// Last group of the C-terminal run of i.
i32 CTermEnd(const LayerRecord &L, i32 i) {
    const GroupRecord *g = Group(L, i);
    if (!g || !(g->flags & kGroupBondedNext) || !IsAA(g)) return i;
    // Walks on while the groups are bonded to their next one. In a run of groups 3 to 8 with i =
    // 5, groups 6 and 7 carry the flag and 8 does not, so 8 is returned. The loop bound and the
    // final clamp keep the result inside the table even when the last group carries the flag.
    i32 k = i + 1;
    for (; k < static_cast<i32>(L.nbGroups) - 1; ++k) {
        const GroupRecord *G = Group(L, k);
        if (!G || !(G->flags & kGroupBondedNext) || !IsAA(G)) break;
    }
    return k < static_cast<i32>(L.nbGroups) ? k : static_cast<i32>(L.nbGroups) - 1;
}

// First group of the N-terminal run of i (i itself excluded); i when the run is empty.
i32 NTermStart(const LayerRecord &L, i32 i) {
    // The flag of group i itself is not looked at here; the Reverse rotations test it before they
    // call. In a run of groups 3 to 8 with i = 6, groups 5 and 4 are bonded backwards and 3 is
    // not, so 3 is returned.
    i32 k = i - 1;
    if (k < 0) return i;
    for (; k > 0; --k) {
        const GroupRecord *G = Group(L, k);
        if (!G || !(G->flags & kGroupBondedPrev) || !IsAA(G)) break;
    }
    return k;
}

bool Valid(i16 layer, u16 group) {
    return layer >= 0 && layer < kMaxLayers && PDB[layer].groups && group < PDB[layer].nbGroups &&
           PDB[layer].groups[group];
}

} // namespace

f64 torchk(f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2, f64 x3, f64 y3, f64 z3, f64 x4, f64 y4,
           f64 z4) {
    // A and B are the normals of the two planes that p1 and p4 form with the axis p2-p3, and the
    // angle between them is the size of the torsion. For (1,0,0), (0,0,0), (0,0,1), (0,1,1) they
    // are (0,-1,0) and (1,0,0), so c = 0 and t = 90.
    const f64 b[3] = {x3 - x2, y3 - y2, z3 - z2};
    const f64 p[3] = {x1 - x2, y1 - y2, z1 - z2};
    const f64 q[3] = {x4 - x2, y4 - y2, z4 - z2};
    const f64 A[3] = {p[1] * b[2] - p[2] * b[1], p[2] * b[0] - p[0] * b[2],
                      p[0] * b[1] - p[1] * b[0]};
    const f64 B[3] = {q[1] * b[2] - q[2] * b[1], q[2] * b[0] - q[0] * b[2],
                      q[0] * b[1] - q[1] * b[0]};
    const f64 la = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
    const f64 lb = std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
    f64 c = (A[0] * B[0] + A[1] * B[1] + A[2] * B[2]) / (la * lb);
    // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN.
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const f64 t = std::acos(c) * 180.0 / M_PI;
    // Close to 180 the cross product below almost vanishes and its sign is rounding noise;
    // returning one value keeps a flat trans bond from jumping between 180 and -180.
    if (t >= 179.9999) return 180.0;
    // A x B lies along the axis, and its direction against q gives the sign. In the example above
    // it is (0,0,1), so the result is +90.
    const f64 AB[3] = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                       A[0] * B[1] - A[1] * B[0]};
    return (AB[0] * q[0] + AB[1] * q[1] + AB[2] * q[2]) >= 0 ? t : -t;
}

f64 Torsion4(const f64 *a, const f64 *b, const f64 *c, const f64 *d) {
    if (IsUndefinedCoord(a) || IsUndefinedCoord(b) || IsUndefinedCoord(c) || IsUndefinedCoord(d))
        return kUndefinedTorsion;
    return torchk(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
}

void GetPhiPsi(i16 layer, u16 i, f64 *phi, f64 *psi) {
    *phi = *psi = kUndefinedTorsion;
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    const GroupRecord *prev = Group(L, i - 1);
    const GroupRecord *next = Group(L, i + 1);
    // The HHT and OXT tests keep pseudo-groups out of both torsions. They matter most for psi:
    // slot 0 of an OXT is an oxygen, which would pass for the next N and give a defined but false
    // value.
    if (i > 0 && prev && (g->flags & kGroupBondedPrev) && !(prev->flags & kGroupHHT) &&
        !(g->flags & kGroupOXT))
        *phi = Torsion4(Slot(prev, kC), Slot(g, kN), Slot(g, kCA), Slot(g, kC));
    if (next && (g->flags & kGroupBondedNext) && !(next->flags & kGroupOXT) &&
        !(g->flags & kGroupHHT))
        *psi = Torsion4(Slot(g, kN), Slot(g, kCA), Slot(g, kC), Slot(next, kN));
}

void GetOmega(i16 layer, u16 i, f64 *omega) {
    *omega = kUndefinedTorsion;
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    const GroupRecord *prev = Group(L, i - 1);
    if (i > 0 && prev && (g->flags & kGroupBondedPrev))
        *omega = Torsion4(Slot(prev, kCA), Slot(prev, kC), Slot(g, kN), Slot(g, kCA));
}

void rotatePhi(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    TurnGroups(L, i, CTermEnd(L, i), Slot(g, kN), Slot(g, kCA), angle);
}

void rotatePsi(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    if (!(g->flags & kGroupBondedNext)) return;
    // The turn starts at i + 1, so the O of group i stays behind and no longer fits the N that has
    // moved; DoSetPhiPsi calls fixOxygen for this. When the run ends at i, first is greater than
    // last and nothing moves.
    TurnGroups(L, i + 1, CTermEnd(L, i), Slot(g, kCA), Slot(g, kC), angle);
}

void rotateOmega(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i) || i == 0) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    if (!(g->flags & kGroupBondedPrev)) return;
    const GroupRecord *prev = Group(L, i - 1);
    TurnGroups(L, i, CTermEnd(L, i), Slot(prev, kC), Slot(g, kN), angle);
}

void rotatePhiReverse(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    if (!(g->flags & kGroupBondedPrev) || !IsAA(g)) return;
    const i32 s = NTermStart(L, i);
    // The axis runs from CA to N, the reverse of rotatePhi: the other side of the bond has to turn
    // the opposite way to change the torsion by the same signed amount.
    if (s < i) TurnGroups(L, s, i - 1, Slot(g, kCA), Slot(g, kN), angle);
}

void rotatePsiReverse(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    i32 first = i;
    if ((g->flags & kGroupBondedPrev) && IsAA(g)) first = NTermStart(L, i);
    // Group i turns as a whole, its O included, although that O belongs with the next N, which
    // stays. The oxygen has to be rebuilt here too.
    TurnGroups(L, first, i, Slot(g, kC), Slot(g, kCA), angle);
}

void rotateOmegaReverse(i16 layer, u16 i, u32, f64 angle) {
    if (!Valid(layer, i) || i == 0) return;
    const LayerRecord &L = PDB[layer];
    const GroupRecord *g = L.groups[i];
    if (!(g->flags & kGroupBondedPrev) || !IsAA(g)) return;
    const GroupRecord *prev = Group(L, i - 1);
    const i32 s = NTermStart(L, i);
    if (s < i) TurnGroups(L, s, i - 1, Slot(g, kN), Slot(prev, kC), angle);
}

void fixOxygen(f64 out[3], i16 layer, u16 i) {
    if (!Valid(layer, i)) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const LayerRecord &L = PDB[layer];
    GroupRecord *g = L.groups[i];
    const GroupRecord *next = Group(L, i + 1);
    if (g->atomCount <= kO) {
        out[0] = out[1] = out[2] = kUndefinedCoord;
        return;
    }
    f64 *o = g->coords()[kO];
    if ((g->flags & kGroupBondedNext) && next) {
        const f64 *c = Slot(g, kC);
        const f64 *ca = Slot(g, kCA);
        const f64 *n = Slot(next, kN);
        if (!IsUndefinedCoord(c) && !IsUndefinedCoord(ca) && !IsUndefinedCoord(n)) {
            f64 p[3];
            AddAtomWithAngles(p, c[0], c[1], c[2], ca[0], ca[1], ca[2], n[0], n[1], n[2], 1.229,
                              120.4, 122.9);
            // An x above 999.9 is taken to mean that no point meets both angles. With 120.4 and
            // 122.9 degrees, a CA-C-N angle of 120 would bring the sum to 363.3, more than the 360
            // that three directions from one point can reach. The O is then put in the plane of
            // CA, C and N, on the side of C-CA away from N.
            if (p[0] > 999.9) {
                const auto q = AddAtomC(c[0], c[1], c[2], ca[0], ca[1], ca[2], n[0], n[1], n[2],
                                        1.229, 120.4, 180);
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
            }
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        }
    }
    out[0] = o[0];
    out[1] = o[1];
    out[2] = o[2];
}

void BackboneMovingRun(i16 layer, u16 i, bool forward, u16 *first, u16 *last) {
    *first = *last = i;
    if (!Valid(layer, i)) return;
    const LayerRecord &L = PDB[layer];
    if (forward)
        *last = static_cast<u16>(CTermEnd(L, i));
    else
        *first = static_cast<u16>(NTermStart(L, i));
}

void DoSetPhiPsi(i16 layer, f64 phi, f64 psi, f64 omega) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer) return;
    LayerRecord &L = PDB[layer];
    // The turns of a long selection take a while: the watch cursor says so.
    SetCursorShape(kWatchCursor);
    HbondListFree(layer);
    L.flags &= ~static_cast<u32>(kLayerNothin);
    const bool fwd = gSetPhiPsiForward != 0;
    for (u32 i = 0; L.groups && i < L.nbGroups; ++i) {
        GroupRecord *g = L.groups[i];
        if (!g || !(g->flags & kGroupSelected) || !IsAA(g)) continue;
        const u16 gi = static_cast<u16>(i);
        f64 curPhi, curPsi, curOmega;
        // The torsions are read once, before the first turn. Turning about one bond leaves the
        // other torsions as they were, so these values still hold for the later turns, and
        // residues set earlier in the loop keep what they were given.
        GetPhiPsi(layer, gi, &curPhi, &curPsi);
        GetOmega(layer, gi, &curOmega);
        // A torsion that is undefined here (chain end, chain break, missing atom) has no
        // current value to turn from: it is left as it is.
        auto defined = [](f64 v) { return std::fabs(v - kUndefinedTorsion) > 1e-6; };
        // The rotations lower a torsion by their angle, so current minus wanted is passed: going
        // from -60 to -120 takes an angle of 60 degrees, converted to radians.
        if (omega < 999 && defined(curOmega))
            (fwd ? rotateOmega : rotateOmegaReverse)(layer, gi, 0,
                                                     (curOmega - omega) * M_PI / 180.0);
        if (phi < 999 && defined(curPhi))
            (fwd ? rotatePhi : rotatePhiReverse)(layer, gi, 0, (curPhi - phi) * M_PI / 180.0);
        if (psi < 999 && defined(curPsi))
            (fwd ? rotatePsi : rotatePsiReverse)(layer, gi, 0, (curPsi - psi) * M_PI / 180.0);
        // An omega turn does not change how CA, C and O of the previous group lie towards the N of
        // this one, so on its own it needs no new oxygen.
        if (phi < 999 || psi < 999) {
            f64 out[3];
            fixOxygen(out, layer, gi);
        }
    }
    SetCursorShape(kArrowCursor);
    UpdateSSbonds(layer);
    if (FrameWindowOpen(FrameWindow::Ramachandran)) gMustRedrawWindow |= kRedrawRamachandran;
}

} // namespace ormex
