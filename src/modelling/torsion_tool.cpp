// The bond-rotation tool's engine: start, accept and cancel of a rotation.
#include "modelling/torsion_tool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/disulfide.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/naming.h"
#include "modelling/placement.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

// Runs one bond rotation at a time, from start to accept or cancel, on the state in gTorsion.
// BeginResidueTorsion (amino acids) and BeginHeteroTorsion (other groups) save the coordinates and
// raise gTorsionInProgress; the turns then change the group in place. AcceptTorsion keeps the new
// positions, while CancelTorsion turns phi and psi back to the angles held here and restores the
// saved atoms. Both end by freeing the work blocks, so whatever needs the saved data has to run
// before that.
f64 SAVEphi = 0;
f64 SAVEpsi = 0;

namespace {

// gTorsion.work[0]: saved absolute coordinates, one triple per slot (and the count of
// triples in kSavedCount); work[1]: the rotatable-bond list, pairs of u16 atom slots.
u32 gSavedCount = 0;

// Null once FreeTorsionWork has run, so callers test it before reading.
f64 (*Saved())[3] {
    return static_cast<f64(*)[3]>(gTorsion.work[0]);
}

// Every group's coordinates when the rotation started (one vector per group of the
// layer), for the undo step an accepted rotation leaves.
std::vector<std::vector<f64>> gStartCoords;

// Leaves the heap blocks of gTorsion alone; the reset of the tool states frees those.
void ResetSaved() {
    SAVEphi = SAVEpsi = 0;
    gSavedCount = 0;
    gStartCoords.clear();
}

// Covers the whole layer because a phi or psi turn also moves other groups of the chain. A null
// group keeps an empty vector, so the indices still match the group table.
void KeepStartCoords(i16 layer) {
    gStartCoords.clear();
    const LayerRecord &L = PDB[layer];
    gStartCoords.resize(L.nbGroups);
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) {
            const f64 *p = &L.groups[g]->coords()[0][0];
            gStartCoords[g].assign(p, p + 3u * AtomsOf(*L.groups[g]));
        }
}

// Puts the coordinates of group g at the start into the block G when it still has as many
// atoms; true when it did.
bool PutStartCoords(u16 g, GroupRecord &G) {
    // A block whose atom count has changed is refused, since the saved triples would no longer
    // match its slots.
    if (g >= gStartCoords.size() || gStartCoords[g].size() != 3u * AtomsOf(G)) return false;
    std::memcpy(G.coords(), gStartCoords[g].data(), gStartCoords[g].size() * sizeof(f64));
    return true;
}
GlobalResetRegistrar gResetTorsionTool(&ResetSaved);

// Checks the stored layer and group against the tables at each call, because either may have gone
// since the rotation began. Callers treat null as nothing to work on.
GroupRecord *TorsionGroup() {
    const i16 l = gTorsion.layer;
    if (l < 0 || l >= kMaxLayers || l > nbLayer || !PDB[l].groups ||
        gTorsion.group >= PDB[l].nbGroups)
        return nullptr;
    return PDB[l].groups[gTorsion.group];
}

bool SaveCoordinates(const GroupRecord &G) {
    std::free(gTorsion.work[0]);
    const u32 n = AtomsOf(G);
    // At least one triple is requested, so that a group without atoms is not mistaken for a failed
    // allocation.
    gTorsion.work[0] = std::malloc((n ? n : 1) * 3 * sizeof(f64));
    if (!gTorsion.work[0]) {
        gSavedCount = 0;
        return false;
    }
    std::memcpy(gTorsion.work[0], G.coords(), n * 3 * sizeof(f64));
    gSavedCount = n;
    return true;
}

// Marks, from the atoms already marked, every atom reached through the group's own bonds;
// the bond `skipA`-`skipB` (either direction) is not used and atom `never` is never marked.
void Spread(const GroupRecord &G, u16 group, u8 *mask, int skipA, int skipB, int never) {
    // Passes repeat until one adds no mark, so the order of the bond list does not matter. With
    // atom 1 marked and the bonds listed as 2-3, 1-2, the first pass marks 2 and the second marks
    // 3.
    for (bool changed = true; changed;) {
        changed = false;
        for (u32 b = 0; b < G.bondCount; ++b) {
            const BondRecord &r = G.bonds[b];
            // Bonds to other groups are left out: their partner slot indexes another group's atoms
            // and would overrun this mask.
            if (r.partnerGroup != group || r.atom >= G.atomCount || r.partnerAtom >= G.atomCount)
                continue;
            const int i = r.atom, j = r.partnerAtom;
            if ((i == skipA && j == skipB) || (i == skipB && j == skipA)) continue;
            // An atom given as never acts as a wall: it gets no mark, so nothing is reached
            // through it. Passing -1 turns the wall off, as no slot has that number.
            if (mask[i] && !mask[j] && j != never) mask[j] = 1, changed = true;
            if (mask[j] && !mask[i] && i != never) mask[i] = 1, changed = true;
        }
    }
}

// Without an atom table no atom counts as hydrogen, so the callers then count them all as heavy.
bool IsHydrogen(i16 layer, u16 group, u32 slot) {
    return PDB[layer].atoms && PDB[layer].atoms[group] &&
           PDB[layer].atoms[group][slot].element == 1;
}

} // namespace

// The number of chi angles that can be picked for a residue letter. Proline falls to the default
// with glycine and alanine, as its side chain is closed in a ring.
u16 ChiCount(u8 kind) {
    switch (kind) {
    case 'C':
    case 'S':
    case 'T':
    case 'V':
        return 1;
    case 'D':
    case 'F':
    case 'H':
    case 'I':
    case 'L':
    case 'N':
    case 'W':
    case 'Y':
        return 2;
    case 'E':
    case 'M':
    case 'Q':
        return 3;
    case 'K':
        return 4;
    case 'R':
        return 5;
    default:
        return 0;
    }
}

// Gives the four atom slots that define chi n. Slots 0 to 3 hold N, CA, C and O, so the side chain
// starts at 4 and chi1 has to jump from CA to CB. From chi3 on the slots are consecutive: chi5 of
// arginine gives 6, 7, 8, 9.
void ChiSlots(u8 kind, u16 n, u16 out[4]) {
    if (n <= 1) {
        out[0] = 0, out[1] = 1, out[2] = 4, out[3] = 5;
    } else if (n == 2) {
        // In isoleucine slot 6 is the second gamma carbon, a branch, so the delta carbon that ends
        // chi2 is in slot 7.
        out[0] = 1, out[1] = 4, out[2] = 5, out[3] = kind == 'I' ? 7 : 6;
    } else {
        out[0] = static_cast<u16>(n + 1), out[1] = static_cast<u16>(n + 2);
        out[2] = static_cast<u16>(n + 3), out[3] = static_cast<u16>(n + 4);
    }
}

void BeginResidueTorsion(i16 layer, u16 group) {
    gTorsion.layer = layer;
    gTorsion.group = group;
    GroupRecord *G = TorsionGroup();
    if (!G) return;
    // Drops the blocks of an earlier rotation before new coordinates are saved below.
    FreeTorsionWork();
    gTorsion.heteroMode = 0;
    gTorsion.nbTorsions = ChiCount(G->kind);
    gTorsion.currentTorsion = 999;
    gTorsionInProgress = 1;
    gTorsion.backboneChanged = 0;
    DropResidueHbonds(layer, group);
    KeepStartCoords(layer);
    // Taken before any turn: CancelTorsion works out how far to turn back from these two angles.
    GetPhiPsi(layer, group, &SAVEphi, &SAVEpsi);
    SaveCoordinates(*PDB[layer].groups[group]);
    gMustRedrawWindow |= kRedrawGraphic;
}

// Arms the bond for turning: atomB and everything bonded to it without passing through atomA will
// move. Answers 0 when armed and 1 when refused. Each call saves the coordinates afresh, so
// cancelling a hetero rotation returns to the positions at the last call, while gStartCoords still
// holds those at the start for undo. The bond list in work[1] is untouched, which lets callers
// pass pairs taken from it.
u16 Look4Atoms2Move(i16 layer, u16 group, u16 atomA, u16 atomB) {
    gTorsion.layer = layer;
    gTorsion.group = group;
    GroupRecord *G = TorsionGroup();
    if (!G || !G->bonds || G->bondCount == 0 || atomA >= G->atomCount || atomB >= G->atomCount)
        return 1;
    std::free(gTorsion.movingMask);
    // Zeroed memory means that every atom stays put until marked.
    gTorsion.movingMask = static_cast<u8 *>(std::calloc(G->atomCount, 1));
    if (!gTorsion.movingMask || !SaveCoordinates(*G)) {
        ShowMessage("not enough memory for temp. storage", 0);
        std::free(gTorsion.movingMask);
        gTorsion.movingMask = nullptr;
        std::free(gTorsion.work[0]);
        gTorsion.work[0] = nullptr;
        return 1;
    }
    gTorsion.atomA = atomA;
    gTorsion.atomB = atomB;
    gTorsion.movingMask[atomB] = 1;
    // No bond is skipped here; atomA itself is the barrier. Even when the bond is part of a ring,
    // atomA keeps mask 0.
    Spread(*G, group, gTorsion.movingMask, -1, -1, atomA);
    return 0;
}

// Counts the heavy atoms on atomB's side once the bond is cut, atomB included. Unlike
// Look4Atoms2Move it bars only the bond, not atomA, so in a ring the marks run round to atomA and
// the count covers both sides. DoIdentifyRotatableBond recognises ring bonds by this.
i32 SelectDownstreamAtoms(i16 layer, u16 group, u16 atomA, u16 atomB) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return 0;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G || atomB >= G->atomCount) return 0;
    u8 *mask = static_cast<u8 *>(std::calloc(G->atomCount, 1));
    if (!mask) {
        ShowMessage("not enough memory for temp. storage", 0);
        return 0;
    }
    mask[atomB] = 1;
    Spread(*G, group, mask, atomA, atomB, -1);
    i32 n = 0;
    for (u32 s = 0; s < G->atomCount; ++s)
        if (mask[s] && !IsHydrogen(layer, group, s)) ++n;
    std::free(mask);
    return n;
}

// Lists the bonds worth turning in work[1] and sets nbTorsions to their number. Each bond is cut
// and the heavy atoms on both sides are counted, and the larger count decides.
u16 DoIdentifyRotatableBond(i16 layer, u16 group) {
    if (layer < 0 || layer >= kMaxLayers || !PDB[layer].groups || group >= PDB[layer].nbGroups)
        return 0;
    const GroupRecord *G = PDB[layer].groups[group];
    if (!G || !G->bonds || G->bondCount == 0) return 0;
    std::free(gTorsion.work[1]);
    // Room for one pair per bond, the most the loop can store.
    auto *list = static_cast<u16 *>(std::malloc(G->bondCount * 2 * sizeof(u16)));
    gTorsion.work[1] = list;
    if (!list) {
        ShowMessage("not enough memory for temp. storage", 0);
        return 0;
    }
    i32 heavy = 0;
    for (u32 s = 0; s < G->atomCount; ++s)
        if (!IsHydrogen(layer, group, s)) ++heavy;
    u16 count = 0;
    for (u32 b = 0; b < G->bondCount; ++b) {
        const BondRecord &r = G->bonds[b];
        if (r.partnerGroup != group || r.atom >= G->atomCount || r.partnerAtom >= G->atomCount)
            continue;
        const i32 one = SelectDownstreamAtoms(layer, group, r.atom, r.partnerAtom);
        const i32 two = SelectDownstreamAtoms(layer, group, r.partnerAtom, r.atom);
        const i32 n = one > two ? one : two;
        // A bond to an end atom leaves heavy - 1 atoms on its larger side, and a ring bond reaches
        // them all, so both fail. In a chain of four heavy atoms the end bonds give 3, not below
        // 3, and are dropped; the middle bond gives 2 and is kept.
        if (n > 1 && n < heavy - 1) {
            list[2 * count] = r.atom;
            list[2 * count + 1] = r.partnerAtom;
            ++count;
        }
    }
    gTorsion.nbTorsions = count;
    return count;
}

// Bonds are numbered from 0. On false the two outputs keep their values.
bool RotatableBond(u16 i, u16 *atomA, u16 *atomB) {
    if (!gTorsion.work[1] || i >= gTorsion.nbTorsions) return false;
    const u16 *list = static_cast<const u16 *>(gTorsion.work[1]);
    *atomA = list[2 * i];
    *atomB = list[2 * i + 1];
    return true;
}

// Equal atoms ask for the rotatable bonds to be found and the first one armed; two different atoms
// arm just that bond. Answers 0 when the rotation has started, and 1 with the work blocks freed
// when it has not.
u16 BeginHeteroTorsion(i16 layer, u16 group, u16 atomA, u16 atomB) {
    gTorsion.layer = layer;
    gTorsion.group = group;
    GroupRecord *G = TorsionGroup();
    if (!G || !G->bonds || G->bondCount == 0) return 1;
    // Has to come before the list is built, as it frees work[1] too.
    FreeTorsionWork();
    if (atomA == atomB) {
        gTorsion.nbTorsions = 0;
        gTorsion.currentTorsion = 0;
        if (DoIdentifyRotatableBond(layer, group) == 0 || !RotatableBond(0, &atomA, &atomB)) {
            ShowMessage("This group has no rotatable bond.", 0);
            FreeTorsionWork();
            return 1;
        }
        if (Look4Atoms2Move(layer, group, atomA, atomB)) {
            FreeTorsionWork();
            return 1;
        }
        const AtomRecord *A = PDB[layer].atoms[group];
        std::snprintf(gAnswerString, sizeof gAnswerString,
                      "rotate around %.4s -> %.4s (Tab to invert)", A[atomA].name, A[atomB].name);
        gMustRedrawWindow |= kRedrawCommunication;
    } else {
        if (Look4Atoms2Move(layer, group, atomA, atomB)) {
            FreeTorsionWork();
            return 1;
        }
        // No bond list exists in this case, so HasBondList stays false and the swap, step and turn
        // functions below do nothing.
        gTorsion.nbTorsions = 1;
        gTorsion.currentTorsion = 1;
    }
    gTorsion.heteroMode = 1;
    gTorsionInProgress = 1;
    gTorsion.backboneChanged = 0;
    DropResidueHbonds(layer, group);
    KeepStartCoords(layer);
    gMustRedrawWindow |= kRedrawGraphic;
    return 0;
}

namespace {

// True only for a hetero rotation started with a searched bond list, which the three functions
// below depend on.
bool HasBondList() {
    return gTorsionInProgress && gTorsion.heteroMode && gTorsion.work[1] && gTorsion.nbTorsions;
}

// The coordinates turned so far stay; only the mask, the bond and the saved copy are renewed. The
// message changes only if arming worked.
void Rearm(u16 a, u16 b) {
    if (Look4Atoms2Move(gTorsion.layer, gTorsion.group, a, b) == 0) {
        const AtomRecord *A = PDB[gTorsion.layer].atoms[gTorsion.group];
        std::snprintf(gAnswerString, sizeof gAnswerString,
                      "rotate around %.4s -> %.4s (Tab to invert)", A[a].name, A[b].name);
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawCommunication;
}

} // namespace

bool SwapHeteroBond() {
    if (!HasBondList()) return false;
    u16 *list = static_cast<u16 *>(gTorsion.work[1]);
    const u16 i = gTorsion.currentTorsion < gTorsion.nbTorsions ? gTorsion.currentTorsion : 0;
    // The swap is made in the list itself, so the bond keeps its new direction when the user steps
    // away and returns. A pair 3, 7 moves the side of 7; as 7, 3 it moves the side of 3.
    std::swap(list[2 * i], list[2 * i + 1]);
    Rearm(list[2 * i], list[2 * i + 1]);
    return true;
}

// Moves through the list and wraps at both ends: of three bonds, 2 is followed by 0 and 0 is
// preceded by 2. A step that is not positive goes back by one, whatever its size.
bool StepHeteroBond(i32 step) {
    if (!HasBondList()) return false;
    const u16 n = gTorsion.nbTorsions;
    u16 i = gTorsion.currentTorsion < n ? gTorsion.currentTorsion : 0;
    if (step > 0)
        i = i + 1u >= n ? 0 : static_cast<u16>(i + 1);
    else
        i = i == 0 ? static_cast<u16>(n - 1) : static_cast<u16>(i - 1);
    gTorsion.currentTorsion = i;
    const u16 *list = static_cast<const u16 *>(gTorsion.work[1]);
    Rearm(list[2 * i], list[2 * i + 1]);
    return true;
}

bool TurnHeteroBond(i32 degrees) {
    if (!HasBondList()) return false;
    RotateHETATMbond(gTorsion.layer, gTorsion.group, gTorsion.atomA, gTorsion.atomB,
                     degrees * M_PI / 180.0);
    // The turn changed the distances, so the hydrogen bonds are sought again, except in compound
    // library layers.
    if (!(PDB[gTorsion.layer].flags & kLayerCompoundLibrary)) {
        u16 nh = 0, nc = 0;
        Look4Hbnds(gTorsion.layer, gTorsion.group, 1, &nh, &nc);
    }
    gMustRedrawWindow |= kRedrawGraphic;
    return true;
}

// Makes the current positions final. Without a valid group only the state is cleared, so the tool
// never stays open on a group that has gone.
void AcceptTorsion() {
    GroupRecord *G = TorsionGroup();
    if (G && gTorsionInProgress) {
        const i16 layer = gTorsion.layer;
        const u16 group = gTorsion.group;
        PDB[layer].flags &= ~static_cast<u32>(kLayerNothin);
        AtomRecord *A = PDB[layer].atoms[group];
        if (gTorsion.heteroMode) {
            for (u32 s = 0; s < G->atomCount; ++s)
                A[s].bfactor = kBfactorUnknown;
        } else {
            // Only atoms that moved lose their B-factor: observed values stay where the
            // rotation changed nothing.
            const f64(*saved)[3] = Saved();
            // The backbone slots 0 to 3 are skipped. The comparison is bit for bit, and an atom
            // without a saved triple counts as moved.
            for (u32 s = 4; s < G->atomCount; ++s)
                if (!saved || s >= gSavedCount ||
                    std::memcmp(saved[s], G->coords()[s], 3 * sizeof(f64)) != 0)
                    A[s].bfactor = kBfactorUnknown;
            G->flags |= kGroupSideIncomplete;
            gPdbReader.ReconstructedAA = true;
            u16 fixed = 0;
            CheckNamingConvention(layer, group, &fixed);
            // New hydrogen bonds are needed only when the naming check changed something.
            if (fixed) {
                u16 nh = 0, nc = 0;
                Look4Hbnds(layer, group, 1, &nh, &nc);
            }
        }
    }
    gTorsionInProgress = 0;
    FreeTorsionWork();
    gSavedCount = 0;
    gStartCoords.clear();
}

// Builds the undo step and then accepts. The order matters: AcceptTorsion clears gStartCoords and
// the B-factors, so the copy must be taken first. The rotation is accepted even when no undo step
// can be made.
void AcceptTorsionWithUndo() {
    const GroupRecord *G = TorsionGroup();
    const i16 layer = gTorsion.layer;
    const u16 group = gTorsion.group;
    // The saved vectors are found by group index, so a changed group count makes them unusable.
    if (G && gTorsionInProgress && gStartCoords.size() == PDB[layer].nbGroups &&
        SaveLayerForUndo(layer)) {
        // The copy holds the layer as it is now; what the rotation moved goes back: the
        // residue, and after a phi or psi turn the groups of its chain that moved with it
        // (those that still have the atoms and name they had at the start).
        GroupRecord **CG = nullptr;
        AtomRecord **CA = nullptr;
        bool ok = UndoCopyGroupSlots(group, &CG, &CA) && PutStartCoords(group, **CG);
        if (ok && !gTorsion.heteroMode && gTorsion.backboneChanged) {
            const LayerRecord &L = PDB[layer];
            for (u32 k = 0; k < L.nbGroups; ++k) {
                if (k == group || !L.groups[k] || L.groups[k]->chain != G->chain) continue;
                if (UndoCopyGroupSlots(static_cast<u16>(k), &CG, &CA))
                    PutStartCoords(static_cast<u16>(k), **CG);
            }
        }
        // A copy whose residue could not be put back would undo to the turned state, so it is
        // discarded.
        if (ok)
            SetUndoCopyResidue(group);
        else
            ClearUndo();
    }
    AcceptTorsion();
}

// Puts the group back in stages: first phi and psi, which also returns the other groups that
// moved, then the atoms of the group itself, and last its hydrogen bonds.
void CancelTorsion() {
    GroupRecord *G = TorsionGroup();
    if (!G || !gTorsionInProgress) {
        gTorsionInProgress = 0;
        FreeTorsionWork();
        return;
    }
    const i16 layer = gTorsion.layer;
    const u16 group = gTorsion.group;
    f64(*saved)[3] = Saved();
    // The smaller of the two counts, so the copy can overrun neither block.
    const u32 n = gSavedCount < AtomsOf(*G) ? gSavedCount : AtomsOf(*G);
    if (gTorsion.heteroMode) {
        RemoveHbondsFromGroup(layer, group);
        if (saved) std::memcpy(G->coords(), saved, n * 3 * sizeof(f64));
    } else {
        if (gTorsion.backboneChanged) {
            f64 phi = 0, psi = 0;
            GetPhiPsi(layer, group, &phi, &psi);
            const f64 toRad = M_PI / 180.0;
            if (gSetPhiPsiForward) {
                // An angle of 900 or more is treated as undefined and not turned back. Otherwise
                // the difference is passed in radians: a start of -60 and a present -40 give 20
                // degrees.
                if (phi < 900 && SAVEphi < 900) rotatePhi(layer, group, 0, (phi - SAVEphi) * toRad);
                if (psi < 900 && SAVEpsi < 900) rotatePsi(layer, group, 0, (psi - SAVEpsi) * toRad);
            } else {
                if (phi < 900 && SAVEphi < 900)
                    rotatePhiReverse(layer, group, 0, (phi - SAVEphi) * toRad);
                if (psi < 900 && SAVEpsi < 900)
                    rotatePsiReverse(layer, group, 0, (psi - SAVEpsi) * toRad);
            }
        }
        RemoveHbondsFromGroup(layer, group);
        f64(*xyz)[3] = G->coords();
        if (saved && n >= 4) {
            // An exact match of N, CA and C means the old positions still fit, and the rest is
            // copied straight back. Rounding left by turning there and back already counts as a
            // difference and takes the other branch.
            if (std::memcmp(saved, xyz, 3 * 3 * sizeof(f64)) == 0) {
                std::memcpy(xyz + 3, saved + 3, (n - 3) * 3 * sizeof(f64));
            } else {
                // The backbone moved (phi or psi turned): the saved carbonyl oxygen and side
                // chain follow it, keeping their observed places relative to N, CA and C
                // (no ideal oxygen is built over the observed one).
                FollowBackbone(saved, xyz, 3, n);
            }
        }
        // Moving a cysteine's sulphur changes its distance to possible partners, so the disulfide
        // bonds are worked out again.
        if (G->kind == 'C') UpdateSSbonds(layer);
    }
    if (gTorsion.heteroMode || (G->flags & kGroupPolar)) {
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, group, 1, &nh, &nc);
    }
    gTorsionInProgress = 0;
    FreeTorsionWork();
    gSavedCount = 0;
    gStartCoords.clear();
    gMustRedrawWindow |= kRedrawTorsionScore | kRedrawGraphic;
}

// Picks the chi angle from the digit key held down, the lowest if there are several, and writes
// its value to the answer line.
void DoShowTorsionScore() {
    if (!gTorsionInProgress) return;
    if (!gTorsion.heteroMode) {
        gTorsion.currentTorsion = 999;
        for (int d = 1; d <= 5; ++d)
            if (IsKeyDown(static_cast<char>('0' + d))) {
                gTorsion.currentTorsion = static_cast<u16>(d);
                break;
            }
    }
    const GroupRecord *G = TorsionGroup();
    // The value 999 for no key exceeds any count, so this test also catches it, along with digits
    // beyond the residue's angles, such as 4 on a residue with two. A hetero rotation keeps its
    // own message.
    if (!G || gTorsion.heteroMode || gTorsion.currentTorsion > gTorsion.nbTorsions) {
        if (!gTorsion.heteroMode) {
            gCommunicationString[0] = 0;
            gAnswerString[0] = 0;
        }
    } else {
        u16 s[4];
        ChiSlots(G->kind, gTorsion.currentTorsion, s);
        bool ok = true;
        // One absent or unplaced atom makes the angle meaningless, and the text is then left as it
        // was.
        for (u16 k : s)
            ok = ok && k < G->atomCount && !IsUndefinedCoord(G->coords()[k]);
        if (ok) {
            const f64(*p)[3] = G->coords();
            const f64 t =
                torchk(p[s[0]][0], p[s[0]][1], p[s[0]][2], p[s[1]][0], p[s[1]][1], p[s[1]][2],
                       p[s[2]][0], p[s[2]][1], p[s[2]][2], p[s[3]][0], p[s[3]][1], p[s[3]][2]);
            char number[48];
            DBL2Str(t, number, static_cast<u16>(gNbDecimals));
            // Cuts the number to twelve characters at most.
            number[12] = 0;
            // The degree sign as the strip's Latin-1 font draws it: the byte 0xB0 of every
            // angle text (measure_tools.h's kDegreeSign, a module this one cannot include).
            std::snprintf(gAnswerString, sizeof gAnswerString, "torsion: %s \xB0", number);
        }
    }
    gMustRedrawWindow |= kRedrawCommunication;
}

} // namespace ormex
