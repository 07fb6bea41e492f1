// Moving a layer up and down among the lines of the alignment window (its draw rank), and
// between the structures and the raw-sequence (modelling target) place.
#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

namespace {

bool Ordinary(i16 l) {
    return !(PDB[l].flags & kLayerRawSequence);
}
bool Shown(i16 l) {
    return Ordinary(l) && (PDB[l].flags & kLayerInAlignment);
}

// The rebuild that ends every move: draw order, reference, the window's lines.
void AfterMove() {
    UpdateDrawOrder();
    ResizeAlignWindow();
    gMustRedrawWindow |= kRedrawLayersInfo | kRedrawAlignment;
}

} // namespace

void DoMenuMoveStructToRaw(i16 layer) {
    // A tool waiting for its next atom would take it from the raw sequence: it ends first.
    LeavePickProtocol();
    if (!LayerHasGroups(layer)) return;
    DoMenuRemoveH(layer, layer, 1);
    const u16 rank = PDB[layer].drawOrder;
    DoMoveStructToRaw(layer);
    if (!Ordinary(layer))
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (Ordinary(l) && PDB[l].drawOrder > rank) --PDB[l].drawOrder;
    AfterMove();
}

void DoMenuMoveRawToStruct() {
    DoMoveRawToStruct();
    AfterMove();
}

void DoMoveSeqUpInAlignWind(i16 layer) {
    if (layer < 0 || layer > nbLayer || !Ordinary(layer)) return;
    const u16 r = PDB[layer].drawOrder;
    if (r == 0) {
        if (FindRawSequenceLayer() >= 0) {
            ShowMessage("Can't move this sequence up. There is already a Raw Sequence.", 0);
            return;
        }
        if (AskUserYesNo("This will move the current structure in the Raw Sequence (modelling) "
                         "layer. Do you still want to proceed?"))
            DoMenuMoveStructToRaw(layer);
        return;
    }
    i32 t = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != layer && Shown(l) && PDB[l].drawOrder < r && PDB[l].drawOrder > t)
            t = PDB[l].drawOrder;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != layer && Ordinary(l) && PDB[l].drawOrder >= t && PDB[l].drawOrder < r)
            ++PDB[l].drawOrder;
    PDB[layer].drawOrder = static_cast<u16>(t);
    AfterMove();
}

void DoMoveSeqDownInAlignWind(i16 layer) {
    if (layer < 0 || layer > nbLayer) return;
    if (!Ordinary(layer)) {
        if (AskUserYesNo("This will move the current Raw Sequence into the 'structure section' of "
                         "the alignment. Do you still want to proceed?"))
            DoMenuMoveRawToStruct();
        return;
    }
    const u16 r = PDB[layer].drawOrder;
    i32 t = -1;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != layer && Shown(l) && PDB[l].drawOrder > r && (t < 0 || PDB[l].drawOrder < t))
            t = PDB[l].drawOrder;
    if (t < 0) t = nbLayer;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != layer && Ordinary(l) && PDB[l].drawOrder > r && PDB[l].drawOrder <= t)
            --PDB[l].drawOrder;
    PDB[layer].drawOrder = static_cast<u16>(t);
    AfterMove();
}

} // namespace ormex
