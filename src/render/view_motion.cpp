// Mouse motion of the view, the movable layers and the selection: rotation, translation,
// zoom and slab, each driven by a begin call, step calls and an end call.
#include "render/view_motion.h"

#include <cmath>

#include "core/alerts.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/hbond.h"
#include "model/moved_atoms.h"
#include "model/records.h"
#include "model/transform.h"
#include "modelling/bond_rotation.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

// Turns pointer drags into changes of the view or of the atoms, with phase 1 starting a drag,
// phase 2 finishing it and other phases applying one step. Rotation and translation share
// BeginMove, MoveTarget and EndMove: the target picked at the start decides whether a step changes
// gViewMatrix or carries atoms along through gRotateCoordMatrix, which holds the drag's motion so
// far. Zoom and slab skip that machinery and change gViewScale or the slab bounds directly. All
// four save the display settings at the start and restore them at the end, so a begin has to come
// before its steps and its end.
MotionTarget gMotionTarget = MotionTarget::View;
Matrix53 gRotateCoordMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}};
u8 alterFwdMatrix = 0;
// Product of the step factors since the zoom began, whereas xAmount, yAmount and zAmount hold the
// latest step's factor and lastXz, lastYz and lastZz the finished total in percent.
f64 totalZoomAmount = 1;
f64 xAmount = 1, yAmount = 1, zAmount = 1;
f64 lastXz = 100, lastYz = 100, lastZz = 100;
Rect sourceRct{};

namespace {

// Display settings put aside by EraseSelectedObjects. RestoreParameters writes them back only
// while `saved` is true, so an end without a begin cannot overwrite live settings with these
// defaults.
struct SavedMotionSettings {
    u8 allowDirect2Screen = 0;
    u8 renderWithGL = 0;
    u8 realTimeDrawHbonds = 0;
    u8 realTimeDrawLabels = 0;
    u16 strandCount = 0;
    u8 solidRibbon = 0;
    bool saved = false;
};
SavedMotionSettings gSaved;

void ResetMotionGlobals() {
    gMotionTarget = MotionTarget::View;
    LoadIndentityMatrix53(gRotateCoordMatrix);
    alterFwdMatrix = 0;
    totalZoomAmount = 1;
    xAmount = yAmount = zAmount = 1;
    lastXz = lastYz = lastZz = 100;
    sourceRct = Rect{};
    gSaved = SavedMotionSettings{};
}
GlobalResetRegistrar gResetMotion(&ResetMotionGlobals, 50);

u16 MovableLayerCount() {
    u16 n = 0;
    CountSelectedLayers(&n);
    return n;
}

// nbLayer is the index of the last layer, not a count, hence `<=`. The range tests come first so
// that PDB is never indexed with a bad layer.
bool LayerMovable(i16 l) {
    return l >= 0 && l <= nbLayer && l < kMaxLayers && (PDB[l].flags & kLayerMoves);
}

bool LayerHasSelection(i16 l) {
    if (l < 0 || l > nbLayer || l >= kMaxLayers) return false;
    const LayerRecord &L = PDB[l];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected)) return true;
    return false;
}

// Selection mode wins. Otherwise a single layer without kLayerMoves forces Layers, because turning
// the view would carry the fixed layer along too; with three layers of which one is fixed, the
// other two get their atoms moved. When every layer moves, changing the view matrix is enough and
// coordinates stay untouched.
MotionTarget ChooseTarget() {
    if (gMoveOnlySelection) return MotionTarget::Selection;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (!(PDB[l].flags & kLayerMoves)) return MotionTarget::Layers;
    return MotionTarget::View;
}

// Takes the accumulated motion M off a layer (or its selection), lets `change` alter M,
// and puts M back: the target moves by exactly the change, in view space.
template <typename Change> void UndoChangeApply(i16 layer, u16 mode, Change change) {
    // The view matrix stays constant during the call, so one inverse serves both passes. Each pass
    // goes into view space, applies M (bit 0x2 takes it off) and returns. If M is a shift of 3 and
    // the step adds 2, the atoms go back 3 and forward 5, a net 2, while M keeps the whole drag
    // for EndMove.
    Matrix53 viewInverse;
    InverseMatrix53(viewInverse, gViewMatrix);
    MatrixTransformLayer(layer, &gViewMatrix, mode);
    MatrixTransformLayer(layer, &gRotateCoordMatrix, static_cast<u16>(mode | 0x2));
    MatrixTransformLayer(layer, &viewInverse, mode);
    change(gRotateCoordMatrix);
    MatrixTransformLayer(layer, &gViewMatrix, mode);
    MatrixTransformLayer(layer, &gRotateCoordMatrix, mode);
    MatrixTransformLayer(layer, &viewInverse, mode);
}

// Indexes PDB without a range check, so callers must pass a valid layer.
void RefreshSelectionHbonds(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        if (!L.groups[g] || !(L.groups[g]->flags & kGroupSelected)) continue;
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, static_cast<u16>(g), 1, &nh, &nc);
    }
}

void Redraw() {
    if (RenderWithGL) {
        gBusy = 0;
        GLRender();
    }
    if (!gAllowDirect2Screen) LiveRefresh(sourceRct);
}

// Angles are in degrees and applied in the order X, Y, Z; rotations do not commute, so reordering
// these lines changes the result when more than one angle is given.
void RotateM(Matrix53 &m, f64 rx, f64 ry, f64 rz) {
    if (rx != 0) M4RotateX(m, rx * M_PI / 180.0);
    if (ry != 0) M4RotateY(m, ry * M_PI / 180.0);
    if (rz != 0) M4RotateZ(m, rz * M_PI / 180.0);
}

// Refits a layer's move from its seven frame points: rotation rows from the three pairs of
// opposite points, translation from their centroid (the least-squares motion carrying the
// reference points onto the frame points, exact for rigid moves).
void RefitLayerMove(i16 layer) {
    LayerRecord &L = PDB[layer];
    FrameMoveMatrix(L.frame, L.moveMatrix);
    L.flags |= kLayerMoved;
    gMustRedrawWindow |= kRedrawMenus;
}

// Helix-axis spin of the first run of selected amino acids of a layer. The axis needs four
// residues at each end: a shorter run (or none) does not turn.
void SpinSelectedRun(i16 layer, f64 degrees) {
    // The run is the half-open range i0 to i1. Unselected groups, empty slots and kinds above 89
    // end it, and later runs are ignored.
    const LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    u32 i0 = 0;
    while (i0 < L.nbGroups &&
           !(L.groups[i0] && (L.groups[i0]->flags & kGroupSelected) && L.groups[i0]->kind <= 89))
        ++i0;
    if (i0 >= L.nbGroups) return;
    u32 i1 = i0;
    while (i1 < L.nbGroups && L.groups[i1] && (L.groups[i1]->flags & kGroupSelected) &&
           L.groups[i1]->kind <= 89)
        ++i1;
    // Keeps i1 - 4 at or above i0, so both axis ends read only residues of the run and the
    // unsigned subtraction cannot wrap.
    if (i1 - i0 < 4) return;
    // A group with too few atoms yields the undefined coordinate instead of a read past its atoms.
    auto at = [&](u32 g, int s) -> const f64 * {
        const GroupRecord *G = L.groups[g];
        static const f64 undefined[3] = {kUndefinedCoord, kUndefinedCoord, kUndefinedCoord};
        return s < G->atomCount ? G->coords()[s] : undefined;
    };
    f64 p1[3], p2[3];
    for (int k = 0; k < 3; ++k) {
        // Each axis point averages four atoms: index 2 of two residues, then index 1 of the next
        // two. For residues 10 to 17, p1 uses 10 to 13 and p2 uses 14 to 17.
        p1[k] = (at(i0, 2)[k] + at(i0 + 1, 2)[k] + at(i0 + 2, 1)[k] + at(i0 + 3, 1)[k]) / 4;
        p2[k] = (at(i1 - 4, 2)[k] + at(i1 - 3, 2)[k] + at(i1 - 2, 1)[k] + at(i1 - 1, 1)[k]) / 4;
    }
    if (IsUndefinedCoord(p1) || IsUndefinedCoord(p2)) return;
    RotateSelectionAroundAxis(layer, p1[0], p1[1], p1[2], p2[0], p2[1], p2[2],
                              degrees * M_PI / 180.0);
}

// Everything an undo needs is kept here, before the first step moves an atom. The codes given to
// KeepPositionsBeforeStep (12 for layers, 10 or 9 for a selection's rotation or translation) match
// those EndMove stores in UndoCode, so change them together.
void BeginMove(bool rotation) {
    gGLRotationInProgress = 1;
    gMotionTarget = ChooseTarget();
    // A move of the layers, and a rotation of the selection, keep every layer's frame points
    // for its undo.
    if (gMotionTarget == MotionTarget::Layers ||
        (rotation && gMotionTarget == MotionTarget::Selection))
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            PDB[l].savedFrame = PDB[l].frame;
    // A move of the layers or of the selection keeps the positions of the atoms it may move,
    // so that its undo puts each one back exactly.
    if (gMotionTarget == MotionTarget::Layers)
        KeepPositionsBeforeStep(12, kMovedAtomsEveryLayer);
    else if (gMotionTarget == MotionTarget::Selection)
        KeepPositionsBeforeStep(rotation ? 10 : 9, currentControlLayer);
    alterFwdMatrix = gMotionTarget == MotionTarget::Layers ? 1 : 0;
    // M must start from identity: the first step takes M off the atoms before putting it back
    // changed, and a leftover from an earlier drag would be removed from atoms along with it.
    LoadIndentityMatrix53(gRotateCoordMatrix);
    if (gMotionTarget != MotionTarget::Selection) CopyMatrix53(gPrevViewMatrix, gViewMatrix);
    // Only a notice: the drag goes on, and MoveTarget then leaves the atoms alone.
    if (gMotionTarget == MotionTarget::Selection && !LayerHasSelection(currentControlLayer))
        ShowMessage("Nothing has been selected. Only Selected Groups are transformed", 0);
    EraseSelectedObjects();
}

// viewCode and selectionCode differ between rotation and translation, while a move of layers is
// recorded as 12 for both. The target chosen by BeginMove is still in force here.
void EndMove(u16 viewCode, u16 selectionCode) {
    switch (gMotionTarget) {
    case MotionTarget::Layers:
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (LayerMovable(l)) RefitLayerMove(l);
        KeepMovedAtoms();
        UndoCode = 12;
        break;
    case MotionTarget::Selection:
        // Hands on the drag's whole motion, not just its last step.
        CopyMatrix53(gTransformMatrix, gRotateCoordMatrix);
        // The moved groups get their H-bonds detected anew; the records of the other groups
        // (hand-made ones included) stay.
        if (LayerMovable(currentControlLayer) && LayerHasSelection(currentControlLayer) &&
            !gRecomputeHbondsInRealTime)
            RefreshSelectionHbonds(currentControlLayer);
        KeepMovedAtoms();
        UndoCode = selectionCode;
        break;
    case MotionTarget::View:
        UndoCode = viewCode;
        break;
    }
    RestoreParameters();
    // A new move makes any earlier redo meaningless.
    RedoCode = 0;
    gGLRotationInProgress = 0;
}

// Moves the current target by a change of M (layers, selection) or of the view matrix.
template <typename Change> void MoveTarget(Change change) {
    // The same `change` is applied to M for atoms but straight to gViewMatrix for the view, so
    // callers need not know the target.
    switch (gMotionTarget) {
    case MotionTarget::Selection: {
        const i16 L = currentControlLayer;
        if (LayerMovable(L) && LayerHasSelection(L)) UndoChangeApply(L, 1, change);
        if (gRecomputeHbondsInRealTime && L >= 0 && L <= nbLayer) RefreshSelectionHbonds(L);
        break;
    }
    case MotionTarget::Layers:
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
            if (!LayerMovable(l)) continue;
            UndoChangeApply(l, 0, change);
            PDB[l].flags |= kLayerMoved;
            gMustRedrawWindow |= kRedrawMenus;
        }
        break;
    case MotionTarget::View:
        change(gViewMatrix);
        break;
    }
}

} // namespace

// Must be paired with RestoreParameters: a second call in between would save the already altered
// values, such as gAllowDirect2Screen at 0, and lose the user's own.
void EraseSelectedObjects() {
    gSaved.allowDirect2Screen = gAllowDirect2Screen;
    gAllowDirect2Screen = 0;
    gSaved.renderWithGL = RenderWithGL;
    gSaved.realTimeDrawHbonds = gRealTimeDrawHbonds;
    gSaved.realTimeDrawLabels = gRealTimeDrawLabels;
    CalculateSourceRect(&GraphicWind, RenderW, RenderH, &sourceRct);
    if (Ribbons_Prefs) {
        gSaved.strandCount = Ribbons_Prefs->strandCount;
        gSaved.solidRibbon = Ribbons_Prefs->solidRibbon;
        Ribbons_Prefs->strandCount = Ribbons_Prefs->strandCountMoving;
        // The solid ribbon is given up during motion only when OpenGL is not drawing.
        if (!RenderWithGL) Ribbons_Prefs->solidRibbon = 0;
    }
    gSaved.saved = true;
    gDrawSidechains = gLiveDrawSidechains;
    gDrawHydrogens = gLiveDrawHydrogens;
    gDrawLabels = gRealTimeDrawLabels;
}

void RestoreParameters() {
    gGLRotationInProgress = 0;
    if (gSaved.saved) {
        RenderWithGL = gSaved.renderWithGL;
        gAllowDirect2Screen = gSaved.allowDirect2Screen;
        gRealTimeDrawHbonds = gSaved.realTimeDrawHbonds;
        gRealTimeDrawLabels = gSaved.realTimeDrawLabels;
        if (Ribbons_Prefs) {
            Ribbons_Prefs->strandCount = gSaved.strandCount;
            Ribbons_Prefs->solidRibbon = gSaved.solidRibbon;
        }
        gSaved.saved = false;
    }
    // These three are set to 1 rather than restored, since outside a motion labels, hydrogens and
    // side chains are not held back by the live settings.
    gDrawLabels = 1;
    gDrawHydrogens = 1;
    gDrawSidechains = 1;
}

void LiveRefresh(Rect) {
    // OpenGL draws straight into the graphic window; without it the off-screen image is
    // copied in.
    if (!RenderWithGL && GraphicWind.window) Refresh();
}

// The cursor of a rotation or translation by the keys held.
static void MotionCursor(bool rotation, u32 control, u32 option, u32 command) {
    // When several keys are held, control takes precedence over option, and option over command.
    if (rotation) {
        SetCursorShape(control   ? kRotateXCursor
                       : option  ? kRotateYCursor
                       : command ? kRotateZCursor
                                 : kRotateXYCursor);
    } else {
        SetCursorShape(control   ? kTranslateXCursor
                       : option  ? kTranslateYCursor
                       : command ? kTranslateZCursor
                                 : kTranslateXYCursor);
    }
}

void RotateObject(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command) {
    if (MovableLayerCount() == 0) return;
    MotionCursor(true, control, option, command);
    if (phase == 1) {
        BeginMove(true);
        return;
    }
    if (phase == 2) {
        EndMove(2, 10);
        return;
    }
    if (dx == 0 && dy == 0) return;
    // Control with option spins the selected run about its own axis. This moves the atoms directly
    // and leaves M unchanged; with another target nothing turns.
    if (control && option) {
        if (gMotionTarget == MotionTarget::Selection && LayerMovable(currentControlLayer)) {
            SpinSelectedRun(currentControlLayer, dx);
            if (gRecomputeHbondsInRealTime) RefreshSelectionHbonds(currentControlLayer);
        }
    } else {
        f64 rx = 0, ry = 0, rz = 0;
        if (command)
            rz = -dx;
        else if (option)
            ry = dx;
        else if (control)
            rx = dy;
        else {
            // One unit of drag is one degree: dx = 10 with dy = 0 turns by 10 degrees about Y.
            rx = dy;
            ry = dx;
        }
        MoveTarget([&](Matrix53 &m) { RotateM(m, rx, ry, rz); });
    }
    Redraw();
}

void TranslateObject(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command) {
    if (MovableLayerCount() == 0) return;
    MotionCursor(false, control, option, command);
    if (phase == 1) {
        BeginMove(false);
        return;
    }
    if (phase == 2) {
        EndMove(1, 9);
        return;
    }
    if (dx == 0 && dy == 0) return;
    // Dividing by the view scale keeps the on-screen shift the same at any zoom: at scale 2 a drag
    // of 10 moves 10 * 0.4 = 4 units. Without OpenGL the step is a fixed 0.1 per unit.
    const f64 s = RenderWithGL ? 0.8 / gViewScale : 0.1;
    f64 t[3];
    if (control)
        t[0] = dx * s, t[1] = 0, t[2] = 0;
    else if (option)
        t[0] = 0, t[1] = -dy * s, t[2] = 0;
    else if (command)
        t[0] = 0, t[1] = 0, t[2] = dy * s;
    else
        t[0] = dx * s, t[1] = -dy * s, t[2] = 0;
    // Row 4 holds the translation, so adding to it shifts along the view's axes whatever rotation
    // the matrix already has.
    MoveTarget([&](Matrix53 &m) {
        for (int k = 0; k < 3; ++k)
            m[4][k] += t[k];
    });
    Redraw();
}

void ZoomObject(i32 phase, i32 dx, i32 dy) {
    if (MovableLayerCount() == 0) return;
    if (phase == 1) {
        totalZoomAmount = 1;
        EraseSelectedObjects();
        gGLRotationInProgress = 1;
        return;
    }
    if (phase == 2) {
        SetCursorShape(kZoomCursor);
        RestoreParameters();
        UndoCode = 3;
        RedoCode = 0;
        // Stored as a percentage: two steps of 1.1 give 121.
        lastXz = lastYz = lastZz = 100 * totalZoomAmount;
        gGLRotationInProgress = 0;
        return;
    }
    if (dx == 0 && dy == 0) return;
    SetCursorShape(kZoomCursor);
    // The larger movement decides, with ties going to dy. A value of 10 gives a factor of 1.1, and
    // -20 gives 0.8.
    const i32 m = std::abs(dx) > std::abs(dy) ? dx : dy;
    const f64 f = (m + 100) * 0.01;
    const f64 next = gViewScale * f;
    // Written as a negated range test so that NaN is refused as well as zero, negative and extreme
    // scales. Returning before the assignments keeps totalZoomAmount in step with gViewScale.
    if (!(next >= 1e-5 && next <= 1e5)) return;
    totalZoomAmount *= f;
    xAmount = yAmount = zAmount = f;
    gViewScale = next;
    Redraw();
}

void MoveSlab(i32 phase, i32 dx, i32 dy) {
    if (MovableLayerCount() == 0) return;
    if (phase == 1) {
        EraseSelectedObjects();
        return;
    }
    if (phase == 2) {
        RestoreParameters();
        return;
    }
    if (dx == 0 && dy == 0) return;
    // A mainly horizontal drag, ties included, changes the thickness; a mainly vertical one shifts
    // the slab. As slabRangeDiv2 is half the thickness, dx = 5 adds 0.5 to it and 1 to the whole
    // slab.
    if (std::abs(dy) <= std::abs(dx)) {
        slabRangeDiv2 += 0.1 * dx;
        // This floor keeps slabMin and slabMax at least 0.5 apart, so a drag cannot close or
        // invert the slab.
        if (slabRangeDiv2 < 0.25) slabRangeDiv2 = 0.25;
    } else {
        slabPos += 0.1 * dy;
    }
    // Both bounds derive from position and half thickness, and must be recomputed after either
    // changes and before the redraw.
    slabMin = slabPos - slabRangeDiv2;
    slabMax = slabPos + slabRangeDiv2;
    Redraw();
}

} // namespace ormex
