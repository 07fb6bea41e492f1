// Colours of groups: the colour target of the control panel and the operations that write,
// save, swap, copy and adjust the colour slots of a layer's groups.
#pragma once
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

// ---------------------------------------------------------------- colour targets
enum ColorTargetKind : i16 {
    kTargetBackboneAndSide = 0, // "act on Backbone + Sidechains"
    kTargetBackbone = 1,        // "act on Backbone"
    kTargetSideChain = 2,       // "act on Sidechains"
    kTargetRibbon = 3,          // "act on Ribbon"
    kTargetLabel = 4,           // "act on Label"
    kTargetSurface = 5,         // "act on Molecular Surface"
};
extern i16 gControlPanelColorKind;
// The target kind whose slot the last SaveColors saved: the colour undo swaps that slot.
extern i16 gUndoColorTargetKind;

struct GroupRecord;
// Writes index into the slot(s) of a target kind (any value other than 1..5 writes backbone
// and side chain).
void SetGroupColorByKind(GroupRecord &g, i16 kind, u32 index);
// The slot a target kind reads (kind 0 and unknown values: the side-chain slot).
u32 GetGroupColorByKind(const GroupRecord &g, i16 kind);

// ---------------------------------------------------------------- operations
// Writes index by the target kind into every selected group of the layer.
void ColorSelected(i16 layer, u32 index);
// Undo copy of every group := its slot of the target kind; records undo code 13.
void SaveColors(i16 layer);
// Undo and redo of a colouring: exchanges the slot of gUndoColorTargetKind with the undo copy.
void SwapColors(i16 layer);
// The same exchange for one group.
void SwapGroupColors(GroupRecord &g);
// Copies slot fromKind into slot toKind for every group of fromLayer..toLayer.
void CopyColors(i16 fromLayer, i16 toLayer, u16 fromKind, u16 toKind);
// Keeps the by-element meaning of a layer's colours across a change of background.
void AdjustBGindexColor(i16 layer, RGBColor colour, u32 index, u8 reverse);
// Groups whose label slot holds index get the index of colour.
void AdjustLabelindexColor(i16 layer, RGBColor colour, u32 index);
// Sets the redraw bits of all model views (0x6F).
void RedrawWindows();
// The colour scheme by selection: selected groups get gSelectedColor, the others
// gDeselectedColor, in the slot of the target kind; the selection is unchanged.
void ColorBySelection(i16 fromLayer, i16 toLayer);

} // namespace ormex
