// H-bond detection: whole layers (with hydrogens or from heavy atoms) and one group at a
// time. The searches visit the candidate groups of a spatial index in increasing group
// order, which gives exactly the records, in the order, of a loop over every group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/progress.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/hbond_grid.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Slots of a group that take part in H-bonds: all when its side chain can make H-bonds,
// else the four backbone slots.
inline u16 HbondSlots(const GroupRecord *gr) {
    // The min keeps the range valid for a group with fewer than four slots: a group of 3 atoms
    // gives 3.
    return (gr->flags & kGroupPolar) ? gr->atomCount : std::min<u16>(gr->atomCount, 4);
}

// First slot of a group at a squared distance strictly between 0.01 and 4 from p
// (a covalent neighbour); -1 when none.
int CovalentNeighbour(const GroupRecord *gr, const f64 *p) {
    // The whole group is scanned, not only the slots of HbondSlots. The lower bound keeps an atom
    // from being its own neighbour (d2 is 0), and an undefined slot is so far away that it fails
    // the upper bound.
    for (u16 s = 0; s < gr->atomCount; ++s) {
        f64 d2 = Dist2(gr->coords()[s], p);
        if (d2 > 0.01 && d2 < 4.0) return s;
    }
    return -1;
}

f64 Angle(const f64 *a, const f64 *b, const f64 *c) {
    return CalcAngle(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
}

// Appends one record at the end of the list; 0 ok, else the HbondListMakeRoom code.
int AppendRecord(i16 layer, const HBondRecord &r, HBondRecord **append) {
    // Room is made before L.hbonds is read, so the record is written to the array as it stands
    // after the call.
    int rc = HbondListMakeRoom(layer);
    if (rc) return rc;
    LayerRecord &L = PDB[layer];
    L.hbonds[L.nbHbonds] = r;
    ++L.nbHbonds;
    // The caller's pointer is left one past the new record, where the next one would go.
    if (append) *append = L.hbonds + L.nbHbonds;
    return 0;
}

} // namespace

// Bits are only added, so flags set for an earlier type stay unless the caller clears them. A
// letter found in both strings sets both bits: N with 'B' becomes donor and acceptor, N with '2'
// donor only.
void UpdateDonorAcceptor(u16 *atomFlags, u8 elementLetter, u8 typeLetter) {
    // strchr also matches the terminating zero of the set, so a zero letter must be refused first.
    auto in = [](u8 c, const char *set) { return c != 0 && std::strchr(set, c) != nullptr; };
    switch (elementLetter) {
    case 'N':
        if (in(typeLetter, "2 BC_")) *atomFlags |= kAtomDonor;
        if (in(typeLetter, "BA3")) *atomFlags |= kAtomAcceptor;
        break;
    case 'O':
        if (in(typeLetter, "H_")) *atomFlags |= kAtomDonor;
        if (in(typeLetter, "H 2_")) *atomFlags |= kAtomAcceptor;
        break;
    case 'S':
        if (in(typeLetter, " H")) *atomFlags |= kAtomDonor | kAtomAcceptor;
        break;
    default:
        break;
    }
}

// Returns 1 only when a record cannot be appended, else 0. A null append makes it a counting run:
// found is still raised, and nothing is stored. A null grid means a loop over every group in
// [from, to).
u32 DetectHbndsForOneGroupIndexed(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append,
                                  u16 *stored, u16 *found, const GroupGrid *grid) {
    LayerRecord &L = PDB[layer];
    if (!L.groups || g >= L.nbGroups || !L.groups[g]) return 0;
    if (to > L.nbGroups) to = L.nbGroups;
    const f64 lo2 = HbondParams[4] * HbondParams[4];
    const f64 strong2 = HbondParams[5] * HbondParams[5];
    const f64 hiDist = HbondParams[5] + HbondParams[6];
    const f64 hi2 = hiDist * hiDist;
    const GroupRecord *G = L.groups[g];
    const AtomRecord *GA = L.atoms[g];
    const u16 nA = HbondSlots(G);

    std::vector<u32> candidates;
    if (grid) {
        f64 lo[3], hi[3];
        // Without a defined slot no pair is possible, so leaving here gives the same result as the
        // plain loop.
        if (!DefinedBox(L, g, 0, nA, lo, hi)) return 0;
        // The distance test uses the square, so a sum of -3 still accepts pairs up to 3 apart.
        // Candidates turns a negative cutoff into 0 and would miss them, hence the absolute value.
        grid->Candidates(lo, hi, std::fabs(hiDist), candidates);
    }
    u32 result = 0;
    ForPartners(grid ? &candidates : nullptr, from, to, [&](u32 j) {
        if (j == g) return true;
        const GroupRecord *J = L.groups[j];
        if (!J) return true;
        const AtomRecord *JA = L.atoms[j];
        const bool bothAmino = IsAminoAcidKind(G->kind) && IsAminoAcidKind(J->kind);
        const u16 nB = HbondSlots(J);
        for (u16 a = 0; a < nA; ++a) {
            const u16 fa = GA[a].flags;
            if (!(fa & (kAtomDonor | kAtomAcceptor))) continue;
            const f64 *pa = G->coords()[a];
            if (IsUndefinedCoord(pa)) continue;
            // For two amino acids, an atom more than 20 (400 squared) from slot 0 of J ends the
            // work on J: the break also drops the atoms of g that remain.
            if (bothAmino && Dist2(J->coords()[0], pa) > 400.0) break;
            for (u16 b = 0; b < nB; ++b) {
                const u16 fb = JA[b].flags;
                bool pair = ((fa & kAtomDonor) && (fb & kAtomAcceptor)) ||
                            ((fa & kAtomAcceptor) && (fb & kAtomDonor));
                if (!pair) continue;
                const f64 *pb = J->coords()[b];
                if (IsUndefinedCoord(pb)) continue;
                f64 d2 = Dist2(pa, pb);
                // Both limits are inclusive, and squared distances avoid a square root for the
                // pairs that are rejected.
                if (d2 < lo2 || d2 > hi2) continue;
                int na = CovalentNeighbour(G, pa);
                int nb = CovalentNeighbour(J, pb);
                // The angles are tested only when both atoms have a covalent neighbour; otherwise
                // distance alone decides.
                if (na >= 0 && nb >= 0) {
                    // Written as a negated >= so that a NaN angle rejects the pair; a plain <
                    // would let it through.
                    if (!(Angle(G->coords()[na], pa, pb) >= HbondParams[7])) continue;
                    if (!(Angle(J->coords()[nb], pb, pa) >= HbondParams[7])) continue;
                }
                if (found) ++*found;
                if (!append) continue;
                HBondRecord r{};
                // Group g fills the donor fields whichever way the pair matched, so in this mode
                // the record does not tell which atom donates.
                r.donorGroup = g;
                r.acceptorGroup = static_cast<u16>(j);
                r.donorAtom = a;
                r.acceptorAtom = b;
                r.color = HbondNamedColor(d2 <= strong2 ? kNamedStrongHbond : kNamedWeakHbond);
                r.shown = 1;
                r.donorIsHydrogen = 0;
                r.distance = std::sqrt(d2);
                // The return leaves only the lambda and stops the walk; result carries the failure
                // out. The pair is already in found but not in stored.
                if (AppendRecord(layer, r, append)) {
                    result = 1;
                    return false;
                }
                if (stored) ++*stored;
            }
        }
        return true;
    });
    return result;
}

// The grid lives for this one call. A loop over many groups should build one grid and call the
// indexed form, as DetectHbondWith does.
u32 DetectHbndsForOneGroup(i16 layer, u16 g, u16 from, u16 to, HBondRecord **append, u16 *stored,
                           u16 *found) {
    return WithOneOffGrid(PDB[layer], [&](const GroupGrid *grid) {
        return DetectHbndsForOneGroupIndexed(layer, g, from, to, append, stored, found, grid);
    });
}

namespace {

// Hydrogen mode: every hydrogen whose parent atom is a donor against the acceptors of the
// other groups. Returns 0 done, 1 out of memory or full list, 2 cancelled.
int HydrogenModeSearch(i16 layer, const GroupGrid *grid, u32 &stored) {
    LayerRecord &L = PDB[layer];
    const f64 lo2 = HbondParams[0] * HbondParams[0];
    const f64 strong2 = HbondParams[1] * HbondParams[1];
    const f64 hiDist = HbondParams[1] + HbondParams[2];
    const f64 hi2 = hiDist * hiDist;
    LongJob job(19);
    std::vector<u32> candidates;
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        const HydrogenRecord h = L.hydrogens[k];
        const f64 ph[3] = {h.x, h.y, h.z};
        // The order matters: the group number, its pointer and the parent slot are each checked
        // before the next test uses them as an index or dereferences them.
        if (h.group < L.nbGroups && L.groups[h.group] &&
            h.parentAtom < L.groups[h.group]->atomCount &&
            (L.atoms[h.group][h.parentAtom].flags & kAtomDonor) && !IsUndefinedCoord(ph)) {
            const u16 G = h.group;
            const GroupRecord *GR = L.groups[G];
            const f64 *pp = GR->coords()[h.parentAtom];
            if (grid) grid->CandidatesNear(ph, std::fabs(hiDist), candidates);
            bool full = false;
            // Every group is visited, not just the later ones, because the roles are fixed here: a
            // hydrogen of A on an acceptor of B is a different bond from a hydrogen of B on an
            // acceptor of A.
            ForPartners(grid ? &candidates : nullptr, 0, L.nbGroups, [&](u32 j) {
                if (j == G || !L.groups[j]) return true;
                const GroupRecord *J = L.groups[j];
                // Amino acids whose slot 0 is more than 15 (225 squared) from the hydrogen are
                // skipped whole; returning true goes on to the next group.
                if (IsAminoAcidKind(GR->kind) && IsAminoAcidKind(J->kind) &&
                    Dist2(J->coords()[0], ph) > 225.0)
                    return true;
                const u16 nB = HbondSlots(J);
                for (u16 b = 0; b < nB; ++b) {
                    if (!(L.atoms[j][b].flags & kAtomAcceptor)) continue;
                    const f64 *pb = J->coords()[b];
                    if (IsUndefinedCoord(pb)) continue;
                    f64 d2 = Dist2(pb, ph);
                    if (d2 < lo2 || d2 > hi2) continue;
                    if (!(Angle(pp, ph, pb) >= HbondParams[3])) continue;
                    HBondRecord r{};
                    r.donorGroup = G;
                    r.acceptorGroup = static_cast<u16>(j);
                    // This is an index into the hydrogen table, not an atom slot; donorIsHydrogen
                    // tells readers which of the two donorAtom holds.
                    r.donorAtom = k;
                    r.acceptorAtom = b;
                    r.color = HbondNamedColor(d2 <= strong2 ? kNamedStrongHbond : kNamedWeakHbond);
                    r.shown = 1;
                    r.donorIsHydrogen = 1;
                    r.distance = std::sqrt(d2);
                    if (AppendRecord(layer, r, nullptr)) {
                        full = true;
                        return false;
                    }
                    ++stored;
                }
                return true;
            });
            if (full) return 1;
        }
        if (job.Cancelled(L.nbHydrogens, k)) return 2;
    }
    return 0;
}

// The old list is freed first, so a failed or cancelled search leaves no earlier records behind.
u32 DetectHbondWith(i16 layer, bool indexed) {
    LayerRecord &L = PDB[layer];
    HbondListFree(layer);
    if (HbondListMakeRoom(layer)) return 0;
    if (!L.groups) return 0;
    ProgressGuard progress;
    GroupGrid grid;
    if (indexed) grid.Build(LayerGridSource(L));
    const GroupGrid *gp = indexed ? &grid : nullptr;
    u32 stored = 0;
    int rc = 0;
    // A single hydrogen in the table selects hydrogen mode for the whole layer, and donors without
    // one are then not tried.
    if (L.nbHydrogens > 0 && L.hydrogens) {
        rc = HydrogenModeSearch(layer, gp, stored);
    } else {
        LongJob job(20);
        const u32 n = L.nbGroups;
        HBondRecord *append = L.hbonds;
        // Each pair is visited once: with 4 groups, 0 meets 1 to 3, 1 meets 2 and 3, and 2 meets
        // 3. Writing i + 1 < n also handles an empty layer, where the unsigned n - 1 would wrap.
        for (u32 i = 0; i + 1 < n; ++i) {
            u16 st = 0, fd = 0;
            u32 r =
                DetectHbndsForOneGroupIndexed(layer, static_cast<u16>(i), static_cast<u16>(i + 1),
                                              static_cast<u16>(n), &append, &st, &fd, gp);
            stored += st;
            if (r) {
                rc = 1;
                break;
            }
            if (job.Cancelled(n, i)) {
                rc = 2;
                break;
            }
        }
    }
    progress.Close();
    // Code 1 covers both lack of memory and a full list. A list of 65535 records is full: it falls
    // through, is trimmed and is kept.
    if (rc == 1 && L.nbHbonds < 65535) {
        // Out of memory: the list was released.
        ShowMessage("Out of memory: Too many Hbonds", 0);
        HbondListFree(layer);
        return 0;
    }
    // A cancelled search drops its partial list, so the caller gets 0, the same value as when
    // nothing is found.
    if (rc == 2) {
        HbondListFree(layer);
        return 0;
    }
    HbondListTrim(layer);
    return L.nbHbonds;
}

} // namespace

u32 DetectHbond(i16 layer) {
    return DetectHbondWith(layer, true);
}
// Walks every group without the index, and should give the same records in the same order as
// DetectHbond.
u32 DetectHbondPlain(i16 layer) {
    return DetectHbondWith(layer, false);
}

// The counters are added to, not set, so the caller must initialise them; they are zeroed only
// when there is no room at the start. Either pointer may be null.
void Look4Hbnds(i16 layer, u16 g, u8 alsoClashes, u16 *nHbonds, u16 *nClashes) {
    // The search appends without looking for duplicates, so the group's old records have to go
    // first.
    RemoveHbondsFromGroup(layer, g);
    if (HbondListMakeRoom(layer)) {
        if (nHbonds) *nHbonds = 0;
        if (nClashes) *nClashes = 0;
        return;
    }
    LayerRecord &L = PDB[layer];
    HBondRecord *append = L.hbonds + L.nbHbonds;
    u16 stored = 0, found = 0;
    // The range covers the whole layer, since a single group needs its partners on both sides of
    // its own number.
    if (DetectHbndsForOneGroup(layer, g, 0, L.nbGroups, &append, &stored, &found)) {
        ShowMessage("Out of memory: Too many Hbonds", 0);
    } else {
        if (nHbonds) *nHbonds = static_cast<u16>(*nHbonds + stored);
        if (alsoClashes) {
            u16 clashStored = 0;
            i16 score = 0;
            // The H-bond search has moved append past its own records, so the clash search is
            // handed the new end of the list.
            if (DetectClashForOneGroup(layer, g, 0, L.nbGroups, &append, &clashStored, &score))
                ShowMessage("Out of memory: cannot evaluate bad contacts", 0);
            if (nClashes) *nClashes = static_cast<u16>(*nClashes + clashStored);
        }
    }
    HbondListTrim(layer);
}

} // namespace ormex
