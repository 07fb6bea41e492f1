// Rigid motions of a layer's atoms, axis-parallel translations, the extremes of a layer's
// box, the check that some layer may be moved, and centring the view on groups.
#pragma once
#include "model/geometry.h"
#include "model/records.h"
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
void MatrixTransformLayer(i16 layer, Matrix53 *m, u16 mode);
// The rigid motion that carries the seven reference points onto the frame points: rotation
// rows from the three pairs of opposite points, translation from their centroid (exact for
// rigid moves).
void FrameMoveMatrix(const LayerFramePoints &frame, Matrix53 &out);
// Applies gTransformMatrix to the selection of the current layer (or of every layer).
void DoMatrixTransform();
// Records the movable layers (flag 0x2) for undo; 0 when there is one, else 1 after a note.
u32 CountSelLayer();
// Number of movable layers into *count; records them for undo; no message.
void CountSelectedLayers(u16 *count);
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
// CenterVisibleGroups, which also fits the zoom, is the 3D view's (render/camera.h).

// The box of the points a centring gathers.
struct GroupRecord;
struct CentringBox {
    f64 mn[3] = {99999999, 99999999, 99999999};
    f64 mx[3] = {-99999999, -99999999, -99999999};
    void Add(const f64 *p) {
        for (int k = 0; k < 3; ++k) {
            if (p[k] < mn[k]) mn[k] = p[k];
            if (p[k] > mx[k]) mx[k] = p[k];
        }
    }
    // The first n slots of the group up to the first undefined one.
    void AddAtoms(const GroupRecord *g, u32 n);
    bool Empty() const;
};
// The view's centre goes to the middle of the box (kept in single precision when asked);
// the view scale and the view matrix before are kept for undo; the view is not moved.
void CentreViewOnBox(const CentringBox &box, bool singlePrecision);
// The slab back around the centre and the undo code of a centring.
void FinishCentring();

} // namespace ormex
