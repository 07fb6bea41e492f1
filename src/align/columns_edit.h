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

} // namespace ormex
