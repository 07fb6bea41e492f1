// Side-chain placement from the rotamer library, its score, and the accept and exact cancel
// of a mutation.
#include "modelling/placement.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "model/hbond_grid.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_finish.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/residue_types.h"
#include "model/rotolib.h"
#include "model/structure_undo.h"
#include "modelling/density_rotamer.h"
#include "settings/settings.h"

namespace ormex {

DensityRotamerChoice gDensityRotamerChoice = nullptr;

void InstallDensityRotamerChoice(DensityRotamerChoice choice) {
    gDensityRotamerChoice = choice;
}

namespace {

const GroupGrid *gPlacementGrid = nullptr;

// The residue as it was before the last MutateSidechain, kept whole so that a cancel puts
// back exactly what the user had: every coordinate triple (slots and template hydrogens),
// the atom records (their exclusion lists are not owned here: null), name, kind, counts and
// the flags placement changes.
struct SavedResidue {
    bool valid = false;
    i16 layer = 0;
    u16 group = 0;
    u16 atomCount = 0;
    u16 extraHydrogens = 0;
    u16 ssPartner = kNone16;
    u32 flags = 0;
    u8 kind = 0;
    char name[12] = {};
    std::vector<f64> coords; // AtomsOf triples
    std::vector<AtomRecord> atoms;
};
SavedResidue gSaved;

// Group flags a placement, its accept or the disulfide search may change.
constexpr u32 kPlacementFlags = kGroupPolar | kGroupSideIncomplete | kGroupDisulfide;

void ForgetSaved() {
    gSaved = SavedResidue{};
    gPlacementGrid = nullptr;
}
GlobalResetRegistrar gResetPlacement(&ForgetSaved);

// The saved residue follows the layer table: dropped with its layer, moved down with it.
void ForgetSavedLayer(i16 layer) {
    if (gSaved.layer == layer) gSaved.valid = false;
}
void FollowRemovedLayer(i16 removed) {
    if (gSaved.valid && gSaved.layer > removed) --gSaved.layer;
}
void ForgetAllSaved() {
    gSaved.valid = false;
}
LayerNoticeSubscriber gPlacementNotices({&ForgetSavedLayer, &FollowRemovedLayer, &ForgetAllSaved},
                                        31);

GroupRecord *MutationGroup() {
    const i16 l = gMutation.layer;
    if (l < 0 || l >= kMaxLayers || l > nbLayer) return nullptr;
    LayerRecord &L = PDB[l];
    if (!L.groups || !L.atoms || gMutation.group >= L.nbGroups) return nullptr;
    return L.groups[gMutation.group];
}

bool BackboneDefined(const GroupRecord &G) {
    return G.atomCount >= 4 && !IsUndefinedCoord(G.coords()[0]) &&
           !IsUndefinedCoord(G.coords()[1]) && !IsUndefinedCoord(G.coords()[2]);
}

void SaveResidue(i16 layer, u16 g) {
    const GroupRecord &G = *PDB[layer].groups[g];
    const AtomRecord *A = PDB[layer].atoms[g];
    const u32 n = AtomsOf(G);
    gSaved.valid = true;
    gSaved.layer = layer;
    gSaved.group = g;
    gSaved.atomCount = G.atomCount;
    gSaved.extraHydrogens = G.extraHydrogens;
    gSaved.ssPartner = G.ssPartner;
    gSaved.flags = G.flags;
    gSaved.kind = G.kind;
    std::memcpy(gSaved.name, G.name, sizeof gSaved.name);
    gSaved.coords.assign(&G.coords()[0][0], &G.coords()[0][0] + 3u * n);
    gSaved.atoms.assign(A, A + n);
    for (AtomRecord &r : gSaved.atoms)
        r.exclusions = nullptr;
    // The record every caller reads: name, side-chain count and slots relative to CA.
    std::memcpy(gMutation.nameBefore, G.name, 3);
    gMutation.sideChainCountBefore = static_cast<u16>(G.atomCount > 4 ? G.atomCount - 4 : 0);
    const f64 *ca = G.coords()[1];
    for (u32 s = 0; s < G.atomCount && s < 20; ++s)
        for (int c = 0; c < 3; ++c)
            gMutation.coordsBefore[s][c] = G.coords()[s][c] - ca[c];
}

i32 ScoreOf(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    if (L.hbonds && L.nbHbonds) {
        // The residue's records in the layer's list follow its new side chain.
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, g, 0, &nh, &nc);
    }
    if (gPlacementGrid) return SideChainScore(layer, g, gPlacementGrid);
    return WithGroupGrid(L, g,
                         [&](const GroupGrid *grid) { return SideChainScore(layer, g, grid); });
}

// The grid MutateSidechain scores its rotamers of group g against when its caller set none:
// the open grid session's, else one built for this placement. The session's grid re-reads
// g once placed.
struct ScopedPlacementGrid {
    ScopedPlacementGrid(const LayerRecord &L, u16 g) : layer(L), group(g) {
        if (gPlacementGrid || L.nbGroups < kGridMinGroups) return;
        if (const GroupGrid *shared = LayerGridSession::For(L, g)) {
            gPlacementGrid = shared;
        } else {
            grid.Build(LayerGridSource(L));
            gPlacementGrid = &grid;
        }
        own = true;
    }
    ~ScopedPlacementGrid() {
        if (!own) return;
        gPlacementGrid = nullptr;
        GroupGridMoved(layer, group);
    }
    const LayerRecord &layer;
    u16 group;
    GroupGrid grid;
    bool own = false;
};

} // namespace

void DropResidueHbonds(i16 layer, u16 g) {
    LayerRecord &L = PDB[layer];
    if (L.hbonds) RemoveHbondsFromGroup(layer, g);
    if (L.hydrogens && L.nbHydrogens) {
        RemoveHFromGroup(layer, g);
        HbondListFree(layer);
    }
}

void FollowBackbone(const f64 (*saved)[3], f64 (*xyz)[3], u32 first, u32 n) {
    f64 ax, ay, az, bx, by, bz;
    FindTransformation(xyz[1][0], xyz[1][1], xyz[1][2], xyz[0][0], xyz[0][1], xyz[0][2], xyz[2][0],
                       xyz[2][1], xyz[2][2], &ax, &ay, &az);
    FindTransformation(saved[1][0], saved[1][1], saved[1][2], saved[0][0], saved[0][1], saved[0][2],
                       saved[2][0], saved[2][1], saved[2][2], &bx, &by, &bz);
    for (u32 s = first; s < n; ++s) {
        if (IsUndefinedCoord(saved[s])) {
            for (int c = 0; c < 3; ++c)
                xyz[s][c] = saved[s][c];
            continue;
        }
        f64 p[1][3] = {
            {saved[s][0] - saved[1][0], saved[s][1] - saved[1][1], saved[s][2] - saved[1][2]}};
        zRot(bz, p, 1);
        yRot(by, p, 1);
        xRot(bx - ax, p, 1);
        yRot(-ay, p, 1);
        zRot(-az, p, 1);
        for (int c = 0; c < 3; ++c)
            xyz[s][c] = xyz[1][c] + p[0][c];
    }
}

void SetPlacementGrid(const GroupGrid *grid) {
    gPlacementGrid = grid;
}

bool IsPlaceableResidue(i16 layer, u16 group) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer) return false;
    const LayerRecord &L = PDB[layer];
    if (!L.groups || !L.atoms || group >= L.nbGroups || !L.groups[group]) return false;
    const GroupRecord &G = *L.groups[group];
    if (G.kind > 'Y' || G.kind == kKindUnknownAA || (G.flags & (kGroupHHT | kGroupOXT)))
        return false;
    return FindTemplateByCode(static_cast<char>(G.kind)) >= 0 && BackboneDefined(G);
}

u8 ChangeSidechainTypes(const char *name) {
    GroupRecord *G = MutationGroup();
    if (!G || !name) return 0;
    const int t = FindTemplateByName(name);
    if (t < 0) return 0;
    const i32 polar = GiveTemplateAtomRecords(gMutation.layer, gMutation.group, t);
    return polar > 0 ? static_cast<u8>(polar) : 0;
}

i32 getNextRotamer() {
    GroupRecord *G = MutationGroup();
    if (!G || G->atomCount <= 4 || !BackboneDefined(*G)) return 0;
    if (gMutation.rotamerCount == 0) return kNoRotamerScore;
    const u16 k = static_cast<u16>(G->atomCount - 4);
    f64(*xyz)[3] = G->coords();
    if (!RotamerPositions(gMutation.firstAtom, gMutation.currentRotamer, k, xyz[0], xyz[1], xyz[2],
                          xyz + 4))
        return kNoRotamerScore;
    const i16 layer = gMutation.layer;
    if (G->kind == 'C') UpdateSSbonds(layer);
    PDB[layer].flags |= kLayerRecomputeH;
    const i32 score = ScoreOf(layer, gMutation.group);
    return score >= 32768 ? 32767 : score;
}

i16 MutateSidechain(u8 newLetter, u16 rot) {
    GroupRecord *G = MutationGroup();
    if (!G) return 0;
    const i16 layer = gMutation.layer;
    const u16 g = gMutation.group;
    LayerRecord &L = PDB[layer];
    if (newLetter == 0) newLetter = G->kind;
    int t = FindTemplateByCode(static_cast<char>(newLetter));
    if (t < 0) {
        t = 0; // a letter with no template takes the first one (alanine)
        newLetter = static_cast<u8>(aaName[0].code);
    }
    const ResidueTemplate &T = aaName[t];
    if (!BackboneDefined(*G)) {
        ShowMessage("Sorry, this residue has no complete backbone (N, CA, C) to place a side "
                    "chain on.",
                    0);
        return 0;
    }
    // A block without rotamers has nothing to place: the residue stays as it is.
    if (newLetter != 'G') {
        InitRotamerLib(newLetter, static_cast<i32>(G->flags));
        if (gMutation.rotamerCount == 0 || !RotolibAtm) {
            char text[96];
            std::snprintf(text, sizeof text,
                          "Sorry, the rotamer library has no rotamer of %.3s for this "
                          "secondary structure.",
                          T.name);
            ShowMessage(text, 0);
            return 0;
        }
    }
    gMutateInProgress = 1;
    DropResidueHbonds(layer, g);
    gMutateWithSameResidue = newLetter == G->kind ? 1 : 0;
    if (!gMutateWithSameResidue) DestroyExclusionLists(layer);
    SaveResidue(layer, g);

    const u32 n = T.nbSideChain, h = T.nbHydrogens;
    {
        const u32 room = AtomsOf(*G) > 4 + n + h ? AtomsOf(*G) : 4 + n + h;
        GroupRecord *R = G->slotCapacity >= room ? G : ResizeGroupRecord(G, room);
        if (!R) return 0;
        L.groups[g] = G = R;
    }
    const bool sameRecords =
        gMutateWithSameResidue && AtomsOf(*G) == 4u + T.nbSideChain + T.nbHydrogens;
    if (!sameRecords) {
        char name[4] = {T.name[0], T.name[1], T.name[2], 0};
        const u8 polar = ChangeSidechainTypes(name);
        G = MutationGroup();
        if (polar)
            G->flags |= kGroupPolar;
        else
            G->flags &= ~static_cast<u32>(kGroupPolar);
    }
    const u16 oldSlots = G->atomCount;
    G->atomCount = static_cast<u16>(4 + n);
    G->extraHydrogens = static_cast<u16>(h);
    // The template hydrogens and any slot past the old side chain have no position yet.
    for (u32 s = 4; s < 4 + n + h; ++s)
        if (s >= oldSlots || s >= 4 + n)
            for (int c = 0; c < 3; ++c)
                G->coords()[s][c] = kUndefinedCoord;
    std::memcpy(G->name, T.name, 3);
    G->name[3] = 0;
    G->kind = newLetter;
    if (newLetter == 'G') {
        gMutation.currentRotamer = 0;
        gMutation.rotamerCount = 1;
        if (gSaved.kind == 'C') UpdateSSbonds(layer);
        return 0;
    }
    ScopedPlacementGrid scope(L, g);
    // With a map shown, the best rotamer is the one that fits the density best.
    if (rot == kBestRotamer && gDensityRotamerChoice) {
        const i32 fit = gDensityRotamerChoice();
        if (fit >= 0) rot = static_cast<u16>(fit);
    }
    if (rot != kBestRotamer) {
        gMutation.currentRotamer = rot < gMutation.rotamerCount ? rot : 0;
        const i32 s = getNextRotamer();
        return static_cast<i16>(s);
    }
    i32 bound = kNoRotamerScore;
    u16 best = 0;
    for (u16 r = 0; r < gMutation.rotamerCount; ++r) {
        gMutation.currentRotamer = r;
        const i32 s = getNextRotamer();
        if (s < bound) {
            bound = s;
            best = r;
        }
    }
    gMutation.currentRotamer = best;
    return static_cast<i16>(getNextRotamer());
}

u16 CountBackboneClashForOneGroup(i16 layer, u16 group, u16 from, u16 to) {
    if (layer < 0 || layer >= kMaxLayers) return 0;
    const LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups || !L.groups[group]) return 0;
    const GroupRecord &G = *L.groups[group];
    if (G.atomCount <= 4) return 0;
    const f64 d2 = HbondParams[4] * HbondParams[4];
    u16 count = 0;
    if (to > L.nbGroups) to = L.nbGroups;
    for (u32 k = from; k < to; ++k) {
        if (k == group || !L.groups[k]) continue;
        const GroupRecord &K = *L.groups[k];
        if (G.kind <= 'Y' && K.kind <= 'Y' && K.atomCount > 1 &&
            Dist2(G.coords()[1], K.coords()[1]) > 400.0)
            continue;
        const u32 m = K.atomCount < 5 ? K.atomCount : 5;
        for (u32 s = 4; s < G.atomCount; ++s) {
            const f64 *p = G.coords()[s];
            if (IsUndefinedCoord(p)) continue;
            for (u32 b = 0; b < m; ++b) {
                const f64 *q = K.coords()[b];
                if (IsUndefinedCoord(q)) continue;
                const f64 dd = Dist2(p, q);
                if (dd > 0.00025 && dd < d2) ++count;
            }
        }
    }
    return count;
}

void AcceptMutation() {
    GroupRecord *G = MutationGroup();
    if (G) {
        AtomRecord *A = PDB[gMutation.layer].atoms[gMutation.group];
        for (u32 s = 4; s < G->atomCount; ++s)
            A[s].bfactor = kBfactorUnknown;
        for (u32 s = 1; s < G->atomCount; ++s)
            A[s].insertionCode = A[0].insertionCode;
        G->flags |= kGroupSideIncomplete;
        if (gMutation.kindBefore == 'C') UpdateSSbonds(gMutation.layer);
        PDB[gMutation.layer].flags &= ~static_cast<u32>(kLayerNothin);
        gPdbReader.ReconstructedAA = true;
    }
    gSaved.valid = false;
    gMutateInProgress = 0;
}

namespace {

// Puts the residue kept by the last MutateSidechain into the group block G and its atom
// records A (a live group, or the undo copy's): names, atom records, counts, kind and the
// placement flags; coordinates bit-identical while N, CA, C of G are where they were, else
// the old side chain follows them. Atom records keep the exclusion lists G's records had;
// the ones beyond the new count are freed. False (nothing changed) when memory is short.
bool PutSavedResidue(GroupRecord *&G, AtomRecord *&old) {
    const u32 n = static_cast<u32>(gSaved.atoms.size());
    // Everything that can fail first: the residue then changes whole or not at all.
    GroupRecord *R = G->slotCapacity >= n ? G : ResizeGroupRecord(G, n);
    if (!R) return false;
    G = R;
    auto *A = static_cast<AtomRecord *>(std::malloc((n ? n : 1) * sizeof(AtomRecord)));
    if (!A) return false;
    const u32 had = old ? AtomsOf(*G) : 0;
    for (u32 i = 0; i < n; ++i) {
        A[i] = gSaved.atoms[i];
        A[i].exclusions = i < had ? old[i].exclusions : nullptr;
    }
    for (u32 i = n; i < had; ++i)
        std::free(old[i].exclusions);
    std::free(old);
    old = A;

    const f64(*saved)[3] = reinterpret_cast<const f64(*)[3]>(gSaved.coords.data());
    f64(*xyz)[3] = G->coords();
    const bool backboneKept = std::memcmp(saved, xyz, 3 * 3 * sizeof(f64)) == 0;
    if (backboneKept) {
        std::memcpy(xyz, saved, n * 3 * sizeof(f64));
    } else {
        // The backbone moved since: the old side chain follows it (its place in the frame of
        // N, CA, C is kept); the backbone stays where it is now.
        FollowBackbone(saved, xyz, 4, n);
    }
    G->atomCount = gSaved.atomCount;
    G->extraHydrogens = gSaved.extraHydrogens;
    G->kind = gSaved.kind;
    G->ssPartner = gSaved.ssPartner;
    std::memcpy(G->name, gSaved.name, sizeof G->name);
    G->flags = (G->flags & ~kPlacementFlags) | (gSaved.flags & kPlacementFlags);
    return true;
}

bool SavedIsMutation() {
    return gSaved.valid && gSaved.layer == gMutation.layer && gSaved.group == gMutation.group;
}

} // namespace

void CancelMutation() {
    GroupRecord *G = MutationGroup();
    if (!G || !SavedIsMutation()) {
        gMutateInProgress = 0;
        return;
    }
    const i16 layer = gMutation.layer;
    const u16 g = gMutation.group;
    LayerRecord &L = PDB[layer];
    DropResidueHbonds(layer, g);
    if (!gMutateWithSameResidue) DestroyExclusionLists(layer);
    if (!PutSavedResidue(L.groups[g], L.atoms[g])) return;
    G = L.groups[g];
    if (gMutation.kindBefore == 'C' || gSaved.kind == 'C') UpdateSSbonds(layer);
    if ((G->flags & kGroupPolar) && L.hbonds) {
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, g, 0, &nh, &nc);
    }
    gSaved.valid = false;
    gMutateInProgress = 0;
    gMustRedrawWindow |= kRedrawCommunication | kRedrawMutationScore | kRedrawAlignment |
                         kRedrawControlList | kRedrawGraphic;
}

void AcceptMutationWithUndo() {
    GroupRecord *G = MutationGroup();
    if (G && gMutateInProgress && SavedIsMutation() && SaveLayerForUndo(gMutation.layer)) {
        // The copy holds the layer as it is now; its residue goes back to what it was.
        GroupRecord **CG = nullptr;
        AtomRecord **CA = nullptr;
        if (UndoCopyGroupSlots(gMutation.group, &CG, &CA) && PutSavedResidue(*CG, *CA))
            SetUndoCopyResidue(gMutation.group);
        else
            ClearUndo();
    }
    AcceptMutation();
}

void StepRotamer(bool previous) {
    if (!gMutateInProgress || gMutation.rotamerCount == 0 || !MutationGroup()) return;
    const u16 n = gMutation.rotamerCount;
    u16 &r = gMutation.currentRotamer;
    if (previous)
        r = r == 0 ? static_cast<u16>(n - 1) : static_cast<u16>(r - 1);
    else
        r = r + 1u >= n ? 0 : static_cast<u16>(r + 1);
    const i32 score = getNextRotamer();
    gMutation.score = static_cast<i16>(score);
    gMustRedrawWindow |= kRedrawGraphic | kRedrawMutationScore | kRedrawCommunication;
}

void DoShowMutationScore() {
    if (!gMutateInProgress) return;
    const GroupRecord *G = MutationGroup();
    char text[sizeof gAnswerString];
    if (RotolibInfos) {
        const RotamerIndex *e = G ? RotamerBlockOf(G->kind, gMutation.ssClass) : nullptr;
        const RotamerInfo *info =
            e && gMutation.rotamerCount ? RotamerInfoOf(*e, gMutation.currentRotamer) : nullptr;
        const RotamerInfo ri = info ? *info : RotamerInfo{0, ' '};
        char p[48];
        DBL2Str(ri.probability * 0.0001, p, static_cast<u16>(gNbDecimals));
        p[8] = 0; // a fraction: "1.000" at most
        const u32 flags = G ? G->flags : 0;
        const char ss = (flags & kGroupHelix) ? 'h' : (flags & kGroupStrand) ? 's' : 'c';
        std::snprintf(text, sizeof text, "R: %u/%u  s: %d  p: %.8s %c/%c",
                      gMutation.currentRotamer + 1u, static_cast<u32>(gMutation.rotamerCount),
                      static_cast<int>(gMutation.score), p, ri.klass ? ri.klass : ' ', ss);
    } else {
        std::snprintf(text, sizeof text, "rotamer %u/%u  score: %d", gMutation.currentRotamer + 1u,
                      static_cast<u32>(gMutation.rotamerCount), static_cast<int>(gMutation.score));
    }
    std::memcpy(gAnswerString, text, sizeof gAnswerString);
    gMustRedrawWindow |= kRedrawCommunication;
}

} // namespace ormex
