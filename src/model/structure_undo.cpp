// The kept copy of a layer for the undo of structure edits.
#include "model/structure_undo.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/disulfide.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

// What an edit changes in a layer, in the layer's own form (heap blocks, counts).
struct LayerCopy {
    i16 layer = -1;
    GroupRecord **groups = nullptr;
    AtomRecord **atoms = nullptr;
    u32 groupCapacity = 0;
    u16 nbGroups = 0;
    HydrogenRecord *hydrogens = nullptr;
    u32 nbHydrogens = 0;
    u32 hydrogenCapacity = 0;
    HBondRecord *hbonds = nullptr;
    u16 nbHbonds = 0;
    u32 hbondCapacity = 0;
    UserLabelRecord *userLabels = nullptr;
    u16 nbUserLabels = 0;
    u32 userLabelCapacity = 0;
    ChainEntry *chains = nullptr;
    u16 nbChains = 0;
    SSVector *ssVectors = nullptr;
    u16 nbSSVectors = 0;
    u32 flags = 0;
    u16 alignLength = 0;
    char name[32] = {};
};

LayerCopy gCopy;
// The group whose H-bonds are found again after each exchange (kNone16: none).
u16 gCopyResidue = kNone16;

template <typename T> T *Duplicate(const T *from, std::size_t count, bool &ok) {
    if (!from || count == 0) return nullptr;
    T *to = static_cast<T *>(std::malloc(count * sizeof(T)));
    if (!to) {
        ok = false;
        return nullptr;
    }
    std::memcpy(to, from, count * sizeof(T));
    return to;
}

void FreeGroupsOf(GroupRecord **groups, AtomRecord **atoms, u32 count) {
    for (u32 g = 0; g < count; ++g) {
        if (atoms && atoms[g]) {
            const u32 n = groups && groups[g] ? AtomsOf(*groups[g]) : 0;
            for (u32 a = 0; a < n; ++a)
                std::free(atoms[g][a].exclusions);
            std::free(atoms[g]);
        }
        if (groups && groups[g]) {
            std::free(groups[g]->bonds);
            std::free(groups[g]->points);
            std::free(groups[g]->secondBlock);
            std::free(groups[g]);
        }
    }
    std::free(groups);
    std::free(atoms);
}

// Frees every block a copy holds.
void FreeLayerCopy(LayerCopy &c) {
    FreeGroupsOf(c.groups, c.atoms, c.nbGroups);
    std::free(c.hydrogens);
    std::free(c.hbonds);
    std::free(c.userLabels);
    std::free(c.chains);
    std::free(c.ssVectors);
    c = LayerCopy{};
}

void FreeCopy() {
    FreeLayerCopy(gCopy);
    gCopyResidue = kNone16;
}

// A copy of one group with its atoms (without force-field lists), bonds and points.
bool CopyGroup(const GroupRecord &G, const AtomRecord *A, GroupRecord *&outG, AtomRecord *&outA) {
    const u32 slots = G.slotCapacity > G.atomCount ? G.slotCapacity : G.atomCount;
    bool ok = true;
    outG = static_cast<GroupRecord *>(std::malloc(GroupBlockSize(slots > 0 ? slots : 1)));
    const u32 nAtoms = AtomsOf(G);
    outA = static_cast<AtomRecord *>(std::calloc(nAtoms > 0 ? nAtoms : 1, sizeof(AtomRecord)));
    if (!outG || !outA) {
        std::free(outG);
        std::free(outA);
        outG = nullptr;
        outA = nullptr;
        return false;
    }
    std::memcpy(outG, &G, GroupBlockSize(slots));
    outG->slotCapacity = static_cast<u16>(slots);
    outG->bonds = Duplicate(G.bonds, G.bondCount, ok);
    outG->bondCapacity = outG->bonds ? G.bondCount : 0;
    if (!outG->bonds) outG->bondCount = 0;
    outG->points = Duplicate(G.points, G.pointCount, ok);
    outG->secondBlock = nullptr;
    if (A) std::memcpy(outA, A, nAtoms * sizeof(AtomRecord));
    for (u32 a = 0; a < nAtoms; ++a)
        outA[a].exclusions = nullptr;
    return ok;
}

bool TakeCopy(i16 layer, LayerCopy &c) {
    const LayerRecord &L = PDB[layer];
    c.layer = layer;
    const u32 cap = L.nbGroups > 0 ? L.nbGroups : 1;
    c.groups = static_cast<GroupRecord **>(std::calloc(cap, sizeof(GroupRecord *)));
    c.atoms = static_cast<AtomRecord **>(std::calloc(cap, sizeof(AtomRecord *)));
    if (!c.groups || !c.atoms) return false;
    c.groupCapacity = cap;
    c.nbGroups = L.nbGroups;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!L.groups[g]) continue;
        if (!CopyGroup(*L.groups[g], L.atoms ? L.atoms[g] : nullptr, c.groups[g], c.atoms[g]))
            return false;
    }
    bool ok = true;
    c.hydrogens = Duplicate(L.hydrogens, L.nbHydrogens, ok);
    c.nbHydrogens = c.hydrogens ? L.nbHydrogens : 0;
    c.hydrogenCapacity = c.nbHydrogens;
    c.hbonds = Duplicate(L.hbonds, L.nbHbonds, ok);
    c.nbHbonds = c.hbonds ? L.nbHbonds : 0;
    c.hbondCapacity = c.nbHbonds;
    c.userLabels = Duplicate(L.userLabels, L.nbUserLabels, ok);
    c.nbUserLabels = c.userLabels ? L.nbUserLabels : 0;
    c.userLabelCapacity = c.nbUserLabels;
    c.chains = L.chains ? Duplicate(L.chains, L.nbChains + 1u, ok) : nullptr;
    c.nbChains = c.chains ? L.nbChains : 0;
    c.ssVectors = Duplicate(L.ssVectors, L.nbSSVectors, ok);
    c.nbSSVectors = c.ssVectors ? L.nbSSVectors : 0;
    c.flags = L.flags;
    c.alignLength = L.alignLength;
    std::memcpy(c.name, L.name, sizeof c.name);
    return ok;
}

void ForgetLayer(i16 layer) {
    if (gCopy.layer != layer) return;
    FreeCopy();
    if (UndoCode == kUndoStructureEdit) UndoCode = 0;
    if (RedoCode == kUndoStructureEdit) RedoCode = 0;
}
void FollowRemovedLayer(i16 removed) {
    if (gCopy.layer > removed) --gCopy.layer;
}
void ForgetAll() {
    FreeCopy();
}
// The pending undo or redo follows the groups that any road inserts or removes.
LayerNoticeSubscriber
    gUndoCopyNotices({&ForgetLayer, &FollowRemovedLayer, &ForgetAll, &FollowGroupsInUndo}, 5);
GlobalResetRegistrar gResetUndoCopy(&FreeCopy, 55);

struct FreeAtExit {
    ~FreeAtExit() { FreeCopy(); }
} gFreeAtExit;

struct RegisterReplay {
    RegisterReplay() {
        RegisterUndoReplay(kUndoStructureEdit, &SwapLayerWithUndoCopy, &SwapLayerWithUndoCopy);
    }
} gRegisterReplay;

} // namespace

bool SaveLayerForUndo(i16 layer) {
    FreeCopy();
    gCopyResidue = kNone16;
    if (UndoCode == kUndoStructureEdit) UndoCode = 0;
    if (!LayerInStack(layer) || !PDB[layer].groups) return false;
    if (!TakeCopy(layer, gCopy)) {
        FreeCopy();
        return false;
    }
    UndoCode = kUndoStructureEdit;
    RedoCode = 0;
    undoLayersConcerned = static_cast<u32>(layer);
    return true;
}

i16 AddScratchCopyOfLayer(i16 layer) {
    if (!LayerInStack(layer) || !PDB[layer].groups || nbLayer + 1 >= kMaxLayers) return -1;
    LayerCopy c;
    if (!TakeCopy(layer, c)) {
        FreeLayerCopy(c);
        return -1;
    }
    std::free(c.hbonds);
    std::free(c.userLabels);
    const LayerRecord &from = PDB[layer];
    const i16 s = static_cast<i16>(nbLayer + 1);
    ResetLayerInfos(s);
    LayerRecord &L = PDB[s];
    L.groups = c.groups;
    L.atoms = c.atoms;
    L.groupCapacity = c.groupCapacity;
    L.nbGroups = c.nbGroups;
    L.hydrogens = c.hydrogens;
    L.nbHydrogens = c.nbHydrogens;
    L.hydrogenCapacity = c.hydrogenCapacity;
    L.chains = c.chains;
    L.nbChains = c.nbChains;
    L.ssVectors = c.ssVectors;
    L.nbSSVectors = c.nbSSVectors;
    // The copy takes no part in the alignment: groups the force-field preparation adds to it
    // (OXT, HHT) would otherwise shift the columns of every layer.
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) L.groups[g]->alignColumn = kNone16;
    L.alignLength = 0;
    std::memcpy(L.name, c.name, sizeof L.name);
    std::memcpy(L.bbox, from.bbox, sizeof L.bbox);
    L.frame = from.frame;
    L.savedFrame = from.savedFrame;
    L.moveMatrix = from.moveMatrix;
    // Nor a line of the alignment window; it takes the rank after every layer's, as a layer
    // loaded there would, so that its teardown moves no other layer's rank.
    // It is marked as the program's own: its teardown touches nothing of the user's.
    L.flags = (from.flags & ~static_cast<u32>(kLayerVisible | kLayerInAlignment)) | kLayerScratch;
    L.drawOrder = NewLayerDrawRank(s);
    nbLayer = s;
    return s;
}

void RemoveScratchLayer(i16 scratch) {
    if (scratch < 0 || scratch != nbLayer) return;
    DestroyLayer(scratch);
    ResetLayerInfos(scratch);
    --nbLayer;
}

i16 UndoCopyLayer() {
    return gCopy.layer;
}

bool UndoCopyGroupSlots(u16 g, GroupRecord ***group, AtomRecord ***atoms) {
    if (!gCopy.groups || !gCopy.atoms || g >= gCopy.nbGroups || !gCopy.groups[g]) return false;
    *group = &gCopy.groups[g];
    *atoms = &gCopy.atoms[g];
    return true;
}

void SetUndoCopyResidue(u16 g) {
    gCopyResidue = g;
}

void SwapLayerWithUndoCopy() {
    const i16 layer = gCopy.layer;
    if (!LayerInStack(layer) || !gCopy.groups) return;
    LayerRecord &L = PDB[layer];
    const u16 oldCount = L.nbGroups;
    // the surface and the force-field lists belong to the records being replaced
    DestroySurface(layer);
    DestroyExclusionLists(layer);
    std::swap(L.groups, gCopy.groups);
    std::swap(L.atoms, gCopy.atoms);
    std::swap(L.groupCapacity, gCopy.groupCapacity);
    std::swap(L.nbGroups, gCopy.nbGroups);
    std::swap(L.hydrogens, gCopy.hydrogens);
    std::swap(L.nbHydrogens, gCopy.nbHydrogens);
    std::swap(L.hydrogenCapacity, gCopy.hydrogenCapacity);
    std::swap(L.hbonds, gCopy.hbonds);
    std::swap(L.nbHbonds, gCopy.nbHbonds);
    std::swap(L.hbondCapacity, gCopy.hbondCapacity);
    std::swap(L.userLabels, gCopy.userLabels);
    std::swap(L.nbUserLabels, gCopy.nbUserLabels);
    std::swap(L.userLabelCapacity, gCopy.userLabelCapacity);
    std::swap(L.chains, gCopy.chains);
    std::swap(L.nbChains, gCopy.nbChains);
    std::swap(L.ssVectors, gCopy.ssVectors);
    std::swap(L.nbSSVectors, gCopy.nbSSVectors);
    std::swap(L.alignLength, gCopy.alignLength);
    std::swap(L.name, gCopy.name);
    // the display and state flags stay as they are now; the records' own flags follow them
    constexpr u32 kRecordFlags = kLayerNothin;
    const u32 now = L.flags;
    L.flags = (now & ~kRecordFlags) | (gCopy.flags & kRecordFlags);
    gCopy.flags = now;
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;

    if (L.controlScroll >= L.nbGroups)
        L.controlScroll = L.nbGroups > 0 ? static_cast<u16>(L.nbGroups - 1) : 0;
    // the same number of groups: the same residues (an edit of bonds, hydrogens, links or
    // names); otherwise every group was replaced
    std::vector<u16> to(oldCount, kNone16);
    if (oldCount == L.nbGroups)
        for (u32 g = 0; g < oldCount; ++g)
            to[g] = static_cast<u16>(g);
    TellGroupsMoved(layer, to.data(), oldCount);
    if (gCopyResidue < L.nbGroups && L.groups[gCopyResidue]) {
        if (L.hbonds) RemoveHbondsFromGroup(layer, gCopyResidue);
        if (L.hbonds && L.nbHbonds) {
            u16 nh = 0, nc = 0;
            Look4Hbnds(layer, gCopyResidue, 1, &nh, &nc);
        }
        UpdateSSbonds(layer);
    }
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
}

} // namespace ormex
