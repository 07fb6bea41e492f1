// Undo and redo of the view moves, centrings, zooms, selection and layer moves, applied
// matrices, flag and colour changes.
#include "app/undo_replays.h"

#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/panel_undo.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "model/hbond.h"
#include "model/moved_atoms.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "model/transform.h"
#include "model/view.h"
#include "modelling/tools_state.h"
#include "render/view_motion.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kEditUndo = 1, kEditRedo = 2;

// Codes 1, 2 and 7: the view before and the view now are exchanged.
void SwapView() {
    SwapMatrix53(gViewMatrix, gPrevViewMatrix);
    gMustRedrawWindow |= kRedrawGraphic;
}

// Code 4: a centring also kept the view scale.
void SwapCentring() {
    const f64 scale = gViewScale;
    gViewScale = undoAutoCenter[3];
    undoAutoCenter[3] = scale;
    SwapView();
}

// Code 3: the zoom factor of the last zoom is taken back (undo) or applied again (redo).
void Zoom(f64 amount) {
    xAmount = yAmount = zAmount = amount;
    if (CountSelLayer() != 0) return;
    gViewScale *= zAmount;
    gMustRedrawWindow |= kRedrawGraphic;
}
void UndoZoom() {
    Zoom(lastZz != 0 ? 100.0 / lastZz : 1.0);
}
void RedoZoom() {
    Zoom(lastZz * 0.01);
}

// The moves of atoms (codes 8, 9, 10 and 12) are replayed as the design says, by the move
// made again the other way; then the atoms the step moved are put exactly where they were
// (ReplayThenPutMovedAtoms).
// Code 8: the matrix applied from a text window, taken back or applied again.
void UndoAppliedMatrix() {
    ReplayThenPutMovedAtoms(8, true, [] {
        gMatrixTransformRev = gMatrixTransformRev ? 0 : 1;
        DoMatrixTransform();
        gMatrixTransformRev = gMatrixTransformRev ? 0 : 1;
    });
}
void RedoAppliedMatrix() {
    ReplayThenPutMovedAtoms(8, false, [] { DoMatrixTransform(); });
}

// Codes 9 and 10: the move of the selected groups of the current layer, made in view
// space, taken back (inverse) or made again. The H-bonds of the moved groups are detected
// anew, as at the end of the drag.
void MoveSelection(u16 code, bool inverse) {
    const i16 layer = currentControlLayer;
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !(PDB[layer].flags & kLayerMoves))
        return;
    ReplayThenPutMovedAtoms(code, inverse, [&] {
        Matrix53 viewInverse;
        InverseMatrix53(viewInverse, gViewMatrix);
        MatrixTransformLayer(layer, &gViewMatrix, 1);
        MatrixTransformLayer(layer, &gTransformMatrix, static_cast<u16>(inverse ? 3 : 1));
        MatrixTransformLayer(layer, &viewInverse, 1);
    });
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        if (!L.groups[g] || !(L.groups[g]->flags & kGroupSelected)) continue;
        u16 nh = 0, nc = 0;
        Look4Hbnds(layer, static_cast<u16>(g), 1, &nh, &nc);
    }
    gMustRedrawWindow |= kRedrawGraphic;
}
template <u16 code> void UndoSelectionMove() {
    MoveSelection(code, true);
}
template <u16 code> void RedoSelectionMove() {
    MoveSelection(code, false);
}

// Code 12: each layer the move concerned goes back to where its frame points were when the
// move began (the frame points of both places are exchanged, so redo is the same step; where
// the moved atoms sit tells which way it goes).
void MoveLayersBack() {
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (!UndoLayerMarked(l)) continue;
        LayerRecord &L = PDB[l];
        Matrix53 now, before;
        FrameMoveMatrix(L.frame, now);
        FrameMoveMatrix(L.savedFrame, before);
        const LayerFramePoints frameNow = L.frame;
        MatrixTransformLayer(l, &now, 2);
        MatrixTransformLayer(l, &before, 0);
        L.frame = L.savedFrame;
        L.savedFrame = frameNow;
        L.moveMatrix = before;
        L.flags |= kLayerMoved;
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawMenus;
}
void SwapLayerMoves() {
    ReplayThenPutMovedAtoms(12, MovedAtomsSitAt(12, true), &MoveLayersBack);
}

// Every code the program records has its replay; an unknown one is not offered.
bool CanUndo(i16, i16) {
    return UndoCode != 0 && CanReplayUndo(UndoCode);
}
bool CanRedo(i16, i16) {
    return RedoCode != 0 && CanReplayUndo(RedoCode);
}

// A mutation or bond rotation waiting to be accepted or cancelled is not an undo step: undo
// and redo replay the step recorded before it (a centring, a colouring...). A structure
// edit of the layer it changes would exchange that residue's records under it, so that
// replay waits until the change is accepted or cancelled (the tool's button asks which):
// the note that says so, or null when the replay may go ahead.
const char *PendingChangeNote(u16 code) {
    if (code != kUndoStructureEdit) return nullptr;
    const i16 layer = UndoCopyLayer();
    if (gMutateInProgress && gMutation.layer == layer)
        return "Accept or cancel the mutation in progress first: click the Mutate button of "
               "the tool window.";
    if (gTorsionInProgress && gTorsion.layer == layer)
        return "Accept or cancel the bond rotation in progress first: click the Rotate bond "
               "button of the tool window.";
    return nullptr;
}

void DoUndoRedo(u16 item) {
    const bool undo = item == kEditUndo && !(gEvent.modifiers & kShiftKey);
    if (const char *note = PendingChangeNote(undo ? UndoCode : RedoCode)) {
        ShowMessage(note, 0);
        return;
    }
    if (undo)
        DoBiDoUndo();
    else
        DoBiDoRedo();
}

} // namespace

void RegisterEditUndoCommands() {
    RegisterUndoReplay(1, &SwapView, &SwapView);
    RegisterUndoReplay(2, &SwapView, &SwapView);
    RegisterUndoReplay(3, &UndoZoom, &RedoZoom);
    RegisterUndoReplay(4, &SwapCentring, &SwapCentring);
    RegisterUndoReplay(6, &SwapParkedFlags, &SwapParkedFlags);
    RegisterUndoReplay(7, &SwapView, &SwapView);
    RegisterUndoReplay(8, &UndoAppliedMatrix, &RedoAppliedMatrix);
    RegisterUndoReplay(9, &UndoSelectionMove<9>, &RedoSelectionMove<9>);
    RegisterUndoReplay(10, &UndoSelectionMove<10>, &RedoSelectionMove<10>);
    RegisterUndoReplay(12, &SwapLayerMoves, &SwapLayerMoves);
    RegisterUndoReplay(13, &SwapParkedColors, &SwapParkedColors);
    RegisterMenuCommand(kMenuEdit, kEditUndo, &DoUndoRedo, &CanUndo);
    RegisterMenuCommand(kMenuEdit, kEditRedo, &DoUndoRedo, &CanRedo);
}

} // namespace ormex
