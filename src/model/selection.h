// Selection flags and basic queries: set, clear, combine, save, count and find selected
// groups. Group flag 0x10 is the selection; 0x4000 the one-level saved selection; 0x10000 a
// scratch mark; 0x40000000 and 0x80000000 parking places. Layer ranges are inclusive (an
// empty range does nothing). These routines set no redraw bits: callers set 0x2E.
#pragma once
#include "model/records.h"

namespace ormex {

void SelectAll(i16 fromLayer, i16 toLayer);
void SelectNone(i16 fromLayer, i16 toLayer);
void InverseSelection(i16 fromLayer, i16 toLayer);
i32 CountSelected(i16 layer);
i32 CountNbLayersWithSomeSelection();
// Index of the first selected group at or after start; 65535 when none (also for a layer
// that is not loaded or has no groups).
u16 GetFirstSelectedFromLayer(i16 layer, u16 start);
// Index of the first group at or after start that is not selected; the group count when
// none (0 for a layer that is not loaded or has no groups).
u16 GetFirstDeselectedFromLayer(i16 layer, u16 start);
// Index of the first selected group; the group count when none; 0 for an empty layer.
u16 FindFirstSelected(i16 layer);
// Index of the last selected group; 65535 when none.
u16 FindLastSelected(i16 layer);
u16 FindFirstAASelected(i16 layer);
u16 FindLastAASelected(i16 layer);
// First selected amino acid after `after` (search from (after + 1) mod 65536); a result at or
// above the group count means none.
u16 FindNextAASelected(i16 layer, u16 after);
// Selects exactly the groups first..last.
void SelectFromTo(i16 layer, u16 first, u16 last);
// Groups whose residue-number value lies in from..to; add 0 clears the others.
void SelectResNumFromTo(i16 layer, i32 from, i32 to, u8 add);
// Groups whose alignment column lies in from..to; returns the number that qualify.
i32 SelectResAlignposFromTo(i16 layer, i32 from, i32 to, u8 add);
void IfFlagThenAndFlag(i16 layer, u32 test, u32 andMask);
void IfFlagThenOrFlag(i16 layer, u32 test, u32 orMask);
// set := (flags & maskA) && (flags & maskB), on every group.
void AndLayerFlag(i16 layer, u32 set, u32 maskA, u32 maskB);
// dst := (flags & src) != 0, on every group.
void TransferLayerFlag(i16 layer, u32 src, u32 dst);
// 1 when every group holds bits of both masks or of neither.
u32 CompareLayerFlag(i16 layer, u32 maskA, u32 maskB);
void AndAttributeFlag(i16 fromLayer, i16 toLayer, u32 mask);
void NotAttributeFlag(i16 fromLayer, i16 toLayer, u32 mask);
void SaveSelection(i16 layer);
void RestoreSelection(i16 layer);
void SelectAllAtoms(i16 layer);
void DeselectAllAtoms(i16 layer);
void SelectSurfaceAtoms(i16 layer);

// The integer value of a residue-number text: blanks skipped, optional sign, leading digits;
// 0 when there are none.
i32 ResNumValue(const char *resNum);

} // namespace ormex
