// Rigid motions of a layer's atoms, axis-parallel translations, the extremes of a layer's
// box, the check that some layer may be moved, and centring the view on groups.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// The matrix of the apply-matrix command (and of the last selection drag, for undo).
extern Matrix53 gTransformMatrix;
// The layers the last move concerned: one bit per layer index (0 to 127). Undo of a mouse
// move reads it; undoLayersConcerned (app/undo.h) keeps the low 32 bits for older readers.
extern u32 gUndoLayersMask[4];
bool UndoLayerMarked(i16 layer);

// Applies m to a whole layer (mode 0) or to its selected groups (mode bit 0x1); mode bit
// 0x2 applies the inverse of m.
void MatrixTransformLayer(i16 layer, Matrix53* m, u16 mode);
// Applies gTransformMatrix to the selection of the current layer (or of every layer).
void DoMatrixTransform();
// Records the movable layers (flag 0x2) for undo; 0 when there is one, else 1 after a note.
u32 CountSelLayer();
// Number of movable layers into *count; records them for undo; no message.
void CountSelectedLayers(u16* count);
void XTranslate(i16 layer, f64 d);
void YTranslate(i16 layer, f64 d);
void ZTranslate(i16 layer, f64 d);
f64 MinX(i16 layer);
f64 MaxX(i16 layer);
f64 MinY(i16 layer);
f64 MaxY(i16 layer);
f64 MinZ(i16 layer);
f64 MaxZ(i16 layer);
// Centres the view on the groups of a layer whose flags share a bit with flagMask.
void CenterSelectedGroups(i16 layer, u32 flagMask);
// Centres the view on everything shown and fits the zoom.
void CenterVisibleGroups();

} // namespace ormex
