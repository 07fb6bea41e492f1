// Layer lifecycle: empty state, new tables, teardown, removal and disposal of all layers.
#include "model/layers.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "model/mutation_state.h"
#include "model/selection.h"
#include "model/view.h"
#include "settings/settings.h"

namespace ormex {

namespace {

template <typename T> void FreeAndNull(T *&p) {
    std::free(p);
    p = nullptr;
}

struct NoticeEntry {
    LayerNotices notices;
    int priority;
    int order;
};

std::vector<NoticeEntry> &Subscribers() {
    static std::vector<NoticeEntry> subscribers;
    return subscribers;
}

template <typename Fn> void Tell(Fn fn) {
    // A copy: a subscriber may subscribe others while it is told.
    std::vector<NoticeEntry> list = Subscribers();
    for (const NoticeEntry &e : list)
        fn(e.notices);
}

} // namespace

bool AnyLayerLoaded() {
    return nbLayer >= 0;
}

bool IsScratchLayer(i16 layer) {
    return LayerIndexValid(layer) && (PDB[layer].flags & kLayerScratch) != 0;
}

bool LastLayerIsEmpty() {
    if (nbLayer < 0 || nbLayer >= kMaxLayers) return true;
    return PDB[nbLayer].nbGroups == 0 || PDB[nbLayer].groups == nullptr;
}

void SubscribeLayerNotices(const LayerNotices &n, int priority) {
    auto &list = Subscribers();
    for (const NoticeEntry &e : list)
        if (e.notices.destroyed == n.destroyed && e.notices.removed == n.removed &&
            e.notices.allDisposed == n.allDisposed && e.notices.groupsMoved == n.groupsMoved)
            return;
    list.push_back({n, priority, static_cast<int>(list.size())});
    std::stable_sort(list.begin(), list.end(), [](const NoticeEntry &a, const NoticeEntry &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
}

void TellGroupsMoved(i16 layer, const u16 *newIndex, u16 oldCount) {
    Tell([&](const LayerNotices &n) {
        if (n.groupsMoved) n.groupsMoved(layer, newIndex, oldCount);
    });
}

void InitFramePoints(LayerFramePoints &fp) {
    fp = kInitialFramePoints;
}

u16 NewLayerDrawRank(i16 layer) {
    for (i16 l = 0; l < layer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerRawSequence) return static_cast<u16>(layer - 1);
    return static_cast<u16>(std::max<i16>(layer, 0));
}

bool DrawRankHeldByAnother(i16 layer) {
    if (!LayerIndexValid(layer)) return false;
    for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != layer && !(PDB[l].flags & kLayerRawSequence) &&
            PDB[l].drawOrder == PDB[layer].drawOrder)
            return true;
    return false;
}

void ResetLayerInfos(i16 layer) {
    if (LayerIndexValid(layer)) ResetLayerFields(PDB[layer]);
}

int AllocateMemoryForNewLayer(i16 layer) {
    if (!LayerIndexValid(layer)) return 1;
    LayerRecord &L = PDB[layer];
    if (L.groups && L.atoms) return 0;
    auto *groups = static_cast<GroupRecord **>(std::calloc(kGroupTableStep, sizeof(GroupRecord *)));
    auto *atoms = static_cast<AtomRecord **>(std::calloc(kGroupTableStep, sizeof(AtomRecord *)));
    if (!groups || !atoms) {
        std::free(groups);
        std::free(atoms);
        ShowMessage("Not enough memory for a new Layer", 0);
        return 1;
    }
    std::free(L.groups);
    std::free(L.atoms);
    L.groups = groups;
    L.atoms = atoms;
    L.groupCapacity = kGroupTableStep;
    return 0;
}

void ResetTransformationMatrix(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    InitFramePoints(L.frame);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
}

void DestroyHandHbonds(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    FreeAndNull(L.hbonds);
    FreeAndNull(L.hydrogens);
    L.nbHbonds = L.nbHydrogens = 0;
    L.hbondCapacity = L.hydrogenCapacity = 0;
    L.flags |= kLayerRecomputeH;
}

void DestroyUserLabels(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.userLabels) return;
    FreeAndNull(L.userLabels);
    L.nbUserLabels = 0;
    L.userLabelCapacity = 0;
}

void DestroySurface(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    FreeAndNull(L.surfVertices);
    FreeAndNull(L.surfTriangles);
    FreeAndNull(L.surfPieces);
    L.nbSurfaceVertices = L.nbSurfaceTriangles = 0;
    L.nbSurfacePieces = 0;
    // The window lists the pieces of a user's layer; a scratch copy has none in it.
    if (!(L.flags & kLayerScratch)) CloseFrameWindow(FrameWindow::Cavity);
}

void DestroyUserDots(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *gr = L.groups[g];
        if (!gr) continue;
        FreeAndNull(gr->points);
        FreeAndNull(gr->secondBlock);
    }
}

void DestroyLayer(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];

    // 1. pending redraws are dropped; the subsystems that keep state about the layer
    //    (picks, loop lists, tools, maps) forget it while its blocks still exist. A scratch
    //    copy was never drawn: the redraws the user's windows wait for stay pending.
    if (!(L.flags & kLayerScratch)) gMustRedrawWindow = 0;
    Tell([&](const LayerNotices &n) {
        if (n.destroyed) n.destroyed(layer);
    });

    // 3. H-bonds and hydrogens
    DestroyHandHbonds(layer);

    // 4. groups and their atom records
    if (L.groups && L.nbGroups > 0) {
        DestroyExclusionLists(layer);
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord *gr = L.groups[g];
            if (gr) {
                FreeAndNull(gr->bonds);
                FreeAndNull(gr->points);
                FreeAndNull(gr->secondBlock);
                std::free(gr);
                L.groups[g] = nullptr;
            }
            if (L.atoms) FreeAndNull(L.atoms[g]);
        }
    }
    L.nbGroups = 0;

    // 5. the tables themselves, chains and SS vectors
    FreeAndNull(L.groups);
    FreeAndNull(L.atoms);
    L.groupCapacity = 0;
    FreeAndNull(L.chains);
    L.nbChains = 0;
    FreeAndNull(L.ssVectors);
    L.nbSSVectors = 0;

    // 6. surface
    DestroySurface(layer);

    // 7. energy block with its per-kind arrays
    if (L.energy) {
        for (EnergyPair *&p : L.energy->perGroup)
            FreeAndNull(p);
        FreeAndNull(L.energy);
    }

    // 8. user labels
    FreeAndNull(L.userLabels);
    L.nbUserLabels = 0;
    L.userLabelCapacity = 0;

    // 9. the placement record of a mutation on the layer
    if (gMutation.layer == layer) gMutateInProgress = 0;

    // 10. draw order of the alignment window: the ranks after the layer's move up one, so
    //     that they stay 0, 1, 2, ... without a hole. A rank another layer holds as well
    //     (an entry not yet given its own, such as a load that failed or a scratch copy)
    //     leaves no hole, and nothing moves: closing it up would give two layers one rank
    //     and make the alignment window lose a line at each such teardown.
    if (!(L.flags & kLayerRawSequence) && !DrawRankHeldByAnother(layer)) {
        for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (PDB[l].drawOrder > L.drawOrder) --PDB[l].drawOrder;
    }

    // 11. centring
    if (curCenterLayer == layer) curCenterLayer = 0, curCenterGroup = 0, curCenterAtom = 0;

    // 13. saved views
    FreeAndNull(L.views);
    L.nbViews = 0;
}

void DoRemoveLayer(u16 layer) {
    if (nbLayer < 0) return;
    if (nbLayer == 0) {
        DisposeAll();
        return;
    }
    if (layer == kNone16) return;
    if (layer > static_cast<u16>(nbLayer)) return; // no such layer: nothing to remove

    const i16 removed = static_cast<i16>(layer);
    DestroyLayer(removed);
    for (i32 l = removed; l < nbLayer; ++l)
        PDB[l] = PDB[l + 1];

    // Everything that names a later layer by index follows the move.
    if (gMutation.layer > removed) --gMutation.layer;
    if (curCenterLayer > removed) --curCenterLayer;

    ResetLayerInfos(nbLayer);
    --nbLayer;

    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawCommunication;
    currentControlLayer = kNoControlLayer;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = kNone16;
    UndoCode = 0;
    RedoCode = 0;
    // The Views submenu listed the removed layer's views (or those of a layer that moved).
    RebuildViewMenu(-1);
    Tell([&](const LayerNotices &n) {
        if (n.removed) n.removed(removed);
    });
}

void DisposeAll() {
    // 1. every layer
    for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        DestroyLayer(static_cast<i16>(l));
        ResetLayerInfos(static_cast<i16>(l));
    }

    // 2. counters, undo and the placement record
    nbLayer = -1;
    UndoCode = 0;
    RedoCode = 0;
    currentControlLayer = 0;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = kNone16;
    gMutateInProgress = 0;

    // 3. centring
    curCenterLayer = 0;
    curCenterGroup = 0;
    curCenterAtom = 0;

    // 4. views: none is left to list in the Views submenu
    RebuildViewMenu(-1);
    LoadIndentityMatrix53(gViewMatrix);
    curView = 0;
    gMoveOnlySelection = 0;

    // 5. the subsystems that keep state about layers (the frame's windows first, then
    //    alignment, tools, maps, pair potentials, the frame's plots and menus)
    Tell([](const LayerNotices &n) {
        if (n.allDisposed) n.allDisposed();
    });
}

void DoMenuRemoveH(i16 first, i16 last, u8 alsoPseudoGroups) {
    for (i32 l = first; l <= last; ++l) {
        if (!LayerIndexValid(l)) continue;
        const i16 layer = static_cast<i16>(l);
        DestroyHandHbonds(layer);
        if (alsoPseudoGroups) {
            SaveSelection(layer);
            SelectNone(layer, layer);
            IfFlagThenOrFlag(layer, kGroupHHT, kGroupSelected);
            DoRemoveGroups(layer);
            gMustRedrawWindow |= 0x7;
            RestoreSelection(layer);
        }
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

void DestroyExclusionLists(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || !L.atoms) return;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!L.groups[g] || !L.atoms[g]) continue;
        const u32 n = AtomsOf(*L.groups[g]);
        for (u32 a = 0; a < n; ++a) {
            std::free(L.atoms[g][a].exclusions);
            L.atoms[g][a].exclusions = nullptr;
        }
    }
}

void NilAtomType(i16 layer, u16 group, u16 n) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.atoms || group >= L.nbGroups || !L.atoms[group]) return;
    for (u32 a = 0; a < n; ++a) {
        AtomRecord &r = L.atoms[group][a];
        r.exclusions = nullptr;
        std::memset(r.force, 0, sizeof r.force);
        r.charge = 0;
        r.atomType = 0;
    }
}

namespace {
// The model's part of the reset of all globals, before every other: all layers disposed of,
// every entry back to its empty state (entries above nbLayer may still own blocks after a
// failed load or in a test: they are freed too), the element table and the path buffer.
void ResetLayerTable() {
    DisposeAll();
    for (int l = 0; l < kMaxLayers; ++l) {
        DestroyLayer(static_cast<i16>(l));
        std::memset(static_cast<void *>(&PDB[l]), 0, sizeof(LayerRecord));
        ResetLayerInfos(static_cast<i16>(l));
    }
    nbLayer = -1;
    currentControlLayer = 0;
    ResetPeriodicTable();
    std::memset(gPathAndFilename, 0, sizeof gPathAndFilename);
}
GlobalResetRegistrar gResetLayerTable(&ResetLayerTable, 0);
} // namespace

} // namespace ormex
