// Layer lifecycle: empty state, new tables, teardown, removal and disposal of all layers.
#include "model/layers.h"

#include <cstdlib>
#include <cstring>

#include "align/msf.h"
#include "app/layer_refs.h"
#include "app/redraw.h"
#include "app/undo.h"
#include "app/windows.h"
#include "energy/energy.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "measure/labels.h"
#include "measure/pick.h"
#include "model/selection.h"
#include "modelling/mutation.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "render/scene.h"
#include "settings/alerts.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool ValidLayer(i32 layer) { return layer >= 0 && layer < kMaxLayers; }

template <typename T>
void FreeAndNull(T*& p) {
    std::free(p);
    p = nullptr;
}

// Empties one map slot: data freed, size and owner cleared.
void EmptyMapSlot(MapRecord& m) {
    FreeAndNull(m.grid);
    m.gridSize[0] = m.gridSize[1] = m.gridSize[2] = 0;
    m.layer = 0;
}

} // namespace

void InitFramePoints(LayerFramePoints& fp) {
    static const f64 kInit[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0},
                                    {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    std::memcpy(fp.p, kInit, sizeof kInit);
}

void ResetLayerInfos(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    L.groups = nullptr;
    L.atoms = nullptr;
    L.hbonds = nullptr;
    L.hydrogens = nullptr;
    L.userLabels = nullptr;
    L.views = nullptr;
    L.surfVertices = nullptr;
    L.surfTriangles = nullptr;
    L.surfPieces = nullptr;
    L.energy = nullptr;
    L.chains = nullptr;
    L.ssVectors = nullptr;
    L.nbGroups = L.nbHbonds = L.nbHydrogens = L.nbUserLabels = L.nbViews = 0;
    L.nbSurfacePieces = 0;
    L.nbSurfaceVertices = L.nbSurfaceTriangles = 0;
    L.nbChains = L.nbSSVectors = 0;
    L.groupCapacity = L.hydrogenCapacity = L.hbondCapacity = L.userLabelCapacity = 0;
    L.controlScroll = 0;
    L.drawOrder = 0;
    L.taxon = 0;
    L.headerNumber = 0;
    L.spaceGroup = 0;
    for (f64& c : L.cell) c = 0.0;
    std::memset(L.cryst1, 0, sizeof L.cryst1);
    L.flags = kLayerDefaultFlags;
    L.layerGroup = 1;
    LoadIndentityMatrix53(L.origx);
    LoadIndentityMatrix53(L.moveMatrix);
    InitFramePoints(L.frame);
}

int AllocateMemoryForNewLayer(i16 layer) {
    if (!ValidLayer(layer)) return 1;
    LayerRecord& L = PDB[layer];
    if (L.groups && L.atoms) return 0;
    auto* groups = static_cast<GroupRecord**>(std::calloc(kGroupTableStep, sizeof(GroupRecord*)));
    auto* atoms = static_cast<AtomRecord**>(std::calloc(kGroupTableStep, sizeof(AtomRecord*)));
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
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    InitFramePoints(L.frame);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
}

void DestroyHandHbonds(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    FreeAndNull(L.hbonds);
    FreeAndNull(L.hydrogens);
    L.nbHbonds = L.nbHydrogens = 0;
    L.hbondCapacity = L.hydrogenCapacity = 0;
    L.flags |= kLayerRecomputeH;
}

void DestroyUserLabels(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    if (!L.userLabels) return;
    FreeAndNull(L.userLabels);
    L.nbUserLabels = 0;
    L.userLabelCapacity = 0;
}

void DestroySurface(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    FreeAndNull(L.surfVertices);
    FreeAndNull(L.surfTriangles);
    FreeAndNull(L.surfPieces);
    L.nbSurfaceVertices = L.nbSurfaceTriangles = 0;
    L.nbSurfacePieces = 0;
    KillWindow(&CavityWind);
}

void DestroyUserDots(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord* gr = L.groups[g];
        if (!gr) continue;
        FreeAndNull(gr->points);
        FreeAndNull(gr->secondBlock);
    }
}

void DestroyLayer(i16 layer) {
    if (!ValidLayer(layer)) return;
    LayerRecord& L = PDB[layer];

    // 1. picks never refer to a layer that goes; pending redraws are dropped
    KillSelectionMode();
    gMustRedrawWindow = 0;

    // 2. loop lists of the loop tool's layer
    if (gRebuiltLoop.layer == layer) CloseLoopTextWindows();

    // 3. H-bonds and hydrogens
    DestroyHandHbonds(layer);

    // 4. groups and their atom records
    if (L.groups && L.nbGroups > 0) {
        DestroyExclusionLists(layer);
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord* gr = L.groups[g];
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
        for (EnergyPair*& p : L.energy->perGroup) FreeAndNull(p);
        FreeAndNull(L.energy);
    }

    // 8. user labels
    FreeAndNull(L.userLabels);
    L.nbUserLabels = 0;
    L.userLabelCapacity = 0;

    // 9. tools working on the layer
    if (gMutation.layer == layer) gMutateInProgress = 0;
    if (gTorsion.layer == layer) {
        gTorsionInProgress = 0;
        FreeTorsionWork();
    }
    if (gRebuiltLoop.layer == layer) gRebuiltLoop.nbLoaded = 0;

    // 10. draw order of the alignment window
    if (!(L.flags & kLayerRawSequence)) {
        for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (PDB[l].drawOrder > L.drawOrder) --PDB[l].drawOrder;
    }

    // 11. centring
    if (curCenterLayer == layer) curCenterLayer = 0, curCenterGroup = 0, curCenterAtom = 0;

    // 12. maps owned by the layer; the walk stays on the slot that received the next map
    for (int s = 0; s < kMaxMaps;) {
        MapRecord& m = EMap[s];
        if (!(m.grid && m.layer == layer)) {
            ++s;
            continue;
        }
        EmptyMapSlot(m);
        if (nbEmap > 0) --nbEmap;
        if (nbEmap > 0) {
            for (int t = s; t < kMaxMaps - 1; ++t) EMap[t] = EMap[t + 1];
            EMap[kMaxMaps - 1] = MapRecord{};
            curEmap = 0;
            ResizeXtalWindow();
            gMustRedrawWindow |= kRedrawMapInfo;
        } else {
            KillWindow(&XtalWind);
        }
        gMustRedrawWindow |= kRedrawGraphic;
        gAnswerString[0] = 0;
    }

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
    for (i32 l = removed; l < nbLayer; ++l) PDB[l] = PDB[l + 1];

    // Everything that names a later layer by index follows the move.
    if (gMutation.layer > removed) --gMutation.layer;
    if (gTorsion.layer > removed) --gTorsion.layer;
    if (gRebuiltLoop.layer > removed) --gRebuiltLoop.layer;
    if (curCenterLayer > removed) --curCenterLayer;
    if (gAlignRefSeq > removed) --gAlignRefSeq;
    else if (gAlignRefSeq == removed) gAlignRefSeq = 0;
    for (MapRecord& m : EMap)
        if (m.grid && m.layer > removed) --m.layer;

    ResetLayerInfos(nbLayer);
    --nbLayer;

    FreeRachaPoints();

    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawCommunication;
    currentControlLayer = kNoControlLayer;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = kNone16;
    UndoCode = 0;
    RedoCode = 0;
    RebuildViewMenu(-1);
}

void NilMSF(u8 freeCells) {
    gNbSEQ = 0;
    for (MsfEntry& e : gMSF) {
        if (freeCells) std::free(e.cells);
        e.cells = nullptr;
    }
    FreeAndNull(gSSL);
}

void DisposeAll() {
    // 1. alignment snapshot
    NilMSF(1);

    // 2. which list windows to show again
    gAutoShowAlignWind = AlignWind.window ? 1 : 0;
    gAutoShowControlWind = ControlWind.window ? 1 : 0;
    gAutoShowLayerWind = LayerWind.window ? 1 : 0;

    // 3. Ramachandran points
    FreeRachaPoints();

    // 4. every layer
    for (i32 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        DestroyLayer(static_cast<i16>(l));
        ResetLayerInfos(static_cast<i16>(l));
    }

    // 5. windows
    KillWindow(&ToolWind);
    KillWindow(&ControlWind);
    KillWindow(&AlignWind);
    KillWindow(&rachaWind);
    KillWindow(&LayerWind);
    KillWindow(&XtalWind);
    KillWindow(&CavityWind);
    KillGraphicWindow();

    // 6. counters, undo and tools
    nbLayer = -1;
    UndoCode = 0;
    RedoCode = 0;
    currentControlLayer = 0;
    gRedrawControlWhichLayer = 0;
    gRedrawControlWhichGroup = kNone16;
    gMutateInProgress = 0;
    gRebuiltLoop.nbLoaded = 0;
    gTorsionInProgress = 0;
    FreeTorsionWork();

    // 7. maps
    for (MapRecord& m : EMap) EmptyMapSlot(m);
    nbEmap = 0;

    // 8. centring and pair potentials
    curCenterLayer = 0;
    curCenterGroup = 0;
    curCenterAtom = 0;
    DisposePairPotentials();

    // 9. the tool window comes back below the menu bar
    if (ToolWind.top < 40) ToolWind.top = 40;

    // 10. views
    RebuildViewMenu(-1);
    LoadIndentityMatrix53(gViewMatrix);
    curView = 0;
    gMoveOnlySelection = 0;
}

void DoMenuRemoveH(i16 first, i16 last, u8 alsoPseudoGroups) {
    for (i32 l = first; l <= last; ++l) {
        if (!ValidLayer(l)) continue;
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

int AllocateAndLoadBuffers() {
    if (LiveLineBufferPtr) return 0;
    LiveLineBufferPtr = std::malloc(kLiveLineBufferSize);
    if (!LiveLineBufferPtr) {
        ShowMessage("Not enough memory to allocate working buffer", 0);
        return 1;
    }
    return 0;
}

} // namespace ormex
