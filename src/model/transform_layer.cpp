// Layer transformation, translation and centring of the view.
#include <cmath>
#include <cstdlib>

#include "core/alerts.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/bbox.h"
#include "model/records.h"
#include "model/transform.h"
#include "model/view.h"
#include "settings/settings.h"

namespace ormex {

Matrix53 gTransformMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}};
u32 gUndoLayersMask[4] = {0, 0, 0, 0};

namespace {

void ResetTransformGlobals() {
    LoadIndentityMatrix53(gTransformMatrix);
    for (u32 &w : gUndoLayersMask)
        w = 0;
}
GlobalResetRegistrar gResetTransform(&ResetTransformGlobals, 50);

void MapPoint(f64 *p, const Matrix53 &m) {
    f64 out[3];
    TransformCoord(out, p[0], p[1], p[2], m);
    p[0] = out[0];
    p[1] = out[1];
    p[2] = out[2];
}

// Records the movable layers in the undo mask; returns their number.
u16 RecordMovableLayers() {
    for (u32 &w : gUndoLayersMask)
        w = 0;
    u16 n = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerMoves) {
            gUndoLayersMask[l >> 5] |= 1u << (l & 31);
            ++n;
        }
    // Older readers of undoLayersConcerned get the layers 0 to 31 only, never a layer
    // aliased from a higher index.
    undoLayersConcerned = gUndoLayersMask[0];
    return n;
}

void Translate(i16 layer, int axis, f64 d) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u32 s = 0; s < G->atomCount; ++s)
            G->coords()[s][axis] += d;
    }
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        HydrogenRecord &H = L.hydrogens[h];
        (axis == 0 ? H.x : axis == 1 ? H.y : H.z) += d;
    }
    for (auto &p : L.frame.p)
        p[axis] += d;
    for (auto &c : L.bbox)
        c[axis] += d;
    if (L.userLabels) {
        for (u32 i = 0; i < L.nbUserLabels; ++i) {
            L.userLabels[i].p1[axis] += d;
            L.userLabels[i].p2[axis] += d;
        }
    }
}

f64 Extreme(i16 layer, int axis, bool wantMax) {
    f64 v = wantMax ? -99999999.0 : 99999999.0;
    if (layer < 0 || layer >= kMaxLayers) return v;
    for (const auto &c : PDB[layer].bbox) {
        if (wantMax ? c[axis] > v : c[axis] < v) v = c[axis];
    }
    return v;
}

} // namespace

bool CentringBox::Empty() const {
    const f64 vals[5] = {mx[0], mx[1], mx[2], mn[0], mn[1]};
    for (f64 v : vals)
        if (std::fabs(v) > 99999990) return true;
    return false;
}

void CentringBox::AddAtoms(const GroupRecord *g, u32 n) {
    if (n > g->atomCount) n = g->atomCount;
    for (u32 s = 0; s < n; ++s) {
        const f64 *p = g->coords()[s];
        if (IsUndefinedCoord(p)) break;
        Add(p);
    }
}

void CentreViewOnBox(const CentringBox &box, bool singlePrecision) {
    f64 c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = box.mx[k] - 0.5 * (box.mx[k] - box.mn[k]);
    undoAutoCenter[0] = c[0];
    undoAutoCenter[1] = c[1];
    undoAutoCenter[2] = c[2];
    undoAutoCenter[3] = gViewScale;
    CopyMatrix53(gPrevViewMatrix, gViewMatrix);
    if (singlePrecision)
        LoadMatrix53(gViewMatrix, 3, static_cast<f32>(c[0]), static_cast<f32>(c[1]),
                     static_cast<f32>(c[2]));
    else
        for (int k = 0; k < 3; ++k)
            gViewMatrix[3][k] = c[k];
    for (int k = 0; k < 3; ++k)
        gViewMatrix[4][k] = 0;
}

void FinishCentring() {
    slabPos = 0;
    slabMin = -slabRangeDiv2;
    slabMax = slabRangeDiv2;
    UndoCode = 4;
    RedoCode = 0;
    gMustRedrawWindow |= kRedrawGraphic;
}

bool UndoLayerMarked(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return false;
    return (gUndoLayersMask[layer >> 5] >> (layer & 31)) & 1u;
}

void MatrixTransformLayer(i16 layer, Matrix53 *m, u16 mode) {
    if (layer < 0 || layer >= kMaxLayers || !m) return;
    Matrix53 mm = *m;
    if (mode & 0x2) InverseMatrix53(mm, *m);
    LayerRecord &L = PDB[layer];
    const bool selectedOnly = (mode & 0x1) != 0;
    bool moved = false;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || (selectedOnly && !(G->flags & kGroupSelected))) continue;
        moved = true;
        for (u32 s = 0; s < G->atomCount; ++s)
            MapPoint(G->coords()[s], mm);
    }
    for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h) {
        HydrogenRecord &H = L.hydrogens[h];
        if (selectedOnly && (H.group >= L.nbGroups || !L.groups[H.group] ||
                             !(L.groups[H.group]->flags & kGroupSelected)))
            continue;
        f64 p[3] = {H.x, H.y, H.z};
        MapPoint(p, mm);
        H.x = p[0];
        H.y = p[1];
        H.z = p[2];
    }
    if (!selectedOnly) {
        for (auto &p : L.frame.p)
            MapPoint(p, mm);
    } else if (!moved) {
        ShowMessage("Nothing has been selected. Only Selected Groups are transformed", 0);
    } else {
        std::free(L.userLabels);
        L.userLabels = nullptr;
        L.nbUserLabels = 0;
        L.userLabelCapacity = 0;
    }
    RecomputeBBox(layer);
}

void FrameMoveMatrix(const LayerFramePoints &frame, Matrix53 &out) {
    const auto &f = frame.p;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            out[i][k] = (f[i][k] - f[4 + i][k]) * 0.5;
    for (int k = 0; k < 3; ++k) {
        f64 s = 0;
        for (int j = 0; j < 7; ++j)
            s += f[j][k];
        out[3][k] = 0;
        out[4][k] = s / 7.0;
    }
}

void DoMatrixTransform() {
    const u16 mode = gMatrixTransformRev ? 3 : 1;
    if (gMatrixTransformAllLayers) {
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            MatrixTransformLayer(l, &gTransformMatrix, mode);
    } else if (LayerInStack(currentControlLayer)) {
        MatrixTransformLayer(currentControlLayer, &gTransformMatrix, mode);
    }
    gMustRedrawWindow |= 0x2001;
}

u32 CountSelLayer() {
    if (RecordMovableLayers() > 0) return 0;
    ShowMessage(
        "Cannot move anything because no layer is marked as 'can move' in the control Panel", 0);
    return 1;
}

void CountSelectedLayers(u16 *count) {
    const u16 n = RecordMovableLayers();
    if (count) *count = n;
}

void XTranslate(i16 layer, f64 d) {
    Translate(layer, 0, d);
}
void YTranslate(i16 layer, f64 d) {
    Translate(layer, 1, d);
}
void ZTranslate(i16 layer, f64 d) {
    Translate(layer, 2, d);
}
f64 MinX(i16 layer) {
    return Extreme(layer, 0, false);
}
f64 MaxX(i16 layer) {
    return Extreme(layer, 0, true);
}
f64 MinY(i16 layer) {
    return Extreme(layer, 1, false);
}
f64 MaxY(i16 layer) {
    return Extreme(layer, 1, true);
}
f64 MinZ(i16 layer) {
    return Extreme(layer, 2, false);
}
f64 MaxZ(i16 layer) {
    return Extreme(layer, 2, true);
}

void CenterSelectedGroups(i16 layer, u32 flagMask) {
    curCenterGroup = 0;
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups || L.nbGroups == 0) return;
    CentringBox box;
    i32 first = -1, last = -1;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & flagMask)) continue;
        if (first < 0) {
            first = static_cast<i32>(g);
            curCenterLayer = layer;
            curCenterGroup = static_cast<u16>(g);
            curCenterAtom = 0;
        }
        G->flags |= kGroupShown;
        last = static_cast<i32>(g);
        const u32 n = G->kind < 90 ? 4u : (G->kind == kKindHetero ? G->atomCount : 11u);
        box.AddAtoms(G, n);
    }
    if (box.Empty()) return;
    CentreViewOnBox(box, false);
    curCenterGroup = static_cast<u16>(first + (last - first) / 2);
    FinishCentring();
}

} // namespace ormex
