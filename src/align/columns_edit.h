// Opening room in the alignment and removing the columns that every layer leaves empty.
#pragma once
#include <vector>

#include "platform/types.h"

namespace ormex {

// Which layers ShiftAllRight moves.
enum : u16 {
    kShiftAllLayers = 0,
    kShiftRawLayers = 1,   // raw-sequence layers only
    kShiftOtherLayers = 2, // every layer but the raw-sequence layers
};
// In each layer of the class, every placed amino acid whose column is at least fromColumn
// moves right by delta, and the layer's alignment length grows by delta (also in a layer
// without groups). A shift that would take a column past 65534 or a length past 65535 is
// refused with a note and changes nothing: answer 1; else 0.
u32 ShiftAllRight(u16 delta, i32 fromColumn, u16 which);
// One shift of ShiftAllRightInTurn.
struct ColumnShift {
    i32 fromColumn;
    u16 delta;
};
// The shifts of all layers, each as ShiftAllRight(delta, fromColumn, kShiftAllLayers) made
// one after the other, in one pass over the groups: every fromColumn is given in the columns
// as they are before any of the shifts, and each is above the one before. Stops at the first
// shift that would be refused, with ShiftAllRight's note, the shifts before it made: answer
// 1; else 0.
u32 ShiftAllRightInTurn(const std::vector<ColumnShift> &shifts);
// Removes every column in which all layers show a blank or a gap (terminal pseudo-groups
// keep theirs); then the multimer link when it is on. No redraw bits.
void PurgeGaps();
// The menu and script command: PurgeGaps, the alignment window's scroll range and
// kRedrawAlignment.
void DoPurgeGaps();

// The gap edits of the alignment window. Each acts before the first selected placed amino
// acid of a layer (its column c) and ends with the follow-up: the multimer link when it is
// on, the scroll range, the threading of the raw sequence when re-threading after edits is
// on, and kRedrawAlignment. Every placed amino acid of the layer from c on moves by delta
// (+1 insert, -1 delete) and the layer's length with it; the H-bond list is discarded.
// A deletion with no gap before the residue (c is 0, or the previous residue sits at c - 1)
// beeps and changes nothing. No selection: a message, nothing changes.
void InsertGapInCurrentLayerOnly(i16 layer, i16 delta);
// The same in a set of layers: with multi and the layer marked in the layers window, the
// marked layers, else every layer. All layers are checked before any changes. A layer of
// the set without a selection takes the gap at the leftmost first-selected column of the
// others (a deletion there that would make two residues meet is refused), with one beep.
void InsertGapInSelectedLayers(i16 layer, i16 delta, u8 multi);
// Slides the first selected stretch of the layer (with wholeGroup, of every layer of its
// layer group) one column left (-1) or right (+1). A layer without room is left alone with
// a beep; a stretch that ends with the layer's last residue can always slide right and
// takes the alignment length with it.
void DoSlideSelection(i16 delta, u16 layer, u8 wholeGroup);
// The slide over the marked layers (the layer marked) or the layer's layer group: every
// layer is checked first; the first without room beeps and nothing moves. A stretch ending
// with the layer's last residue cannot slide right here.
void DoSlideSelectionInSelectedLayers(i16 layer, i16 delta);

} // namespace ormex
