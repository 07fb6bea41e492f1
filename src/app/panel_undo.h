// The one-level undo of the control panel's changes: a flag column (undo code 6) and a
// colour column (undo code 13), for one layer or for every layer.
#pragma once
#include "platform/types.h"

namespace ormex {

// undoLayersConcerned when a change reached several layers: the replay acts on all.
constexpr u32 kUndoAllLayers = 999;

// Before a flag change: each group's state of `flag` is parked in group flag 0x80000000,
// in the layer or (allLayers) in every layer; records undo code 6.
void ParkFlagForUndo(i16 layer, u32 flag, bool allLayers);
// Before a colour change: the colours of the target slot are saved in the layer or
// (allLayers) in every layer; records undo code 13.
void ParkColorsForUndo(i16 layer, bool allLayers);
// Undo and redo of code 6: the flag and its parked copy are exchanged in the layer, or in
// every layer for 999; the control panel shows the current layer; redraw bits 0x2F.
void SwapParkedFlags();
// Undo and redo of code 13: the colours and their saved copy are exchanged in the layer,
// or in every layer for 999; redraw bits 0xF.
void SwapParkedColors();

} // namespace ormex
