// Colours of groups: the colour target and the operations on a layer's colour slots.
#include "model/group_colors.h"

#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Reads and writes the per-group colour slots of a layer, with the current target kind deciding
// which slot is meant. ColorSelected takes that kind from gControlPanelColorKind, whereas undo
// uses gUndoColorTargetKind, which SaveColors records along with one saved index per group.
// SaveColors therefore has to run before a colouring that SwapColors is to undo. Some operations
// borrow the selection flags or the target kind as working state and put them back before
// returning.
i16 gControlPanelColorKind = kTargetBackboneAndSide;
i16 gUndoColorTargetKind = kTargetBackboneAndSide;

namespace {
// Bits 0 to 3, 5 and 6; bit 4 is left out.
constexpr u32 kModelViews = 0x6F; // redraw bits of all model views

// The colour target kinds go back to their start values with the module that owns them, so
// that test programs linked without the render module start from them too.
void ResetColorTargets() {
    gControlPanelColorKind = kTargetBackboneAndSide;
    gUndoColorTargetKind = kTargetBackboneAndSide;
}
GlobalResetRegistrar gResetColorTargets(&ResetColorTargets, 20);
} // namespace

// ---------------------------------------------------------------- slots by target kind
void SetGroupColorByKind(GroupRecord &g, i16 kind, u32 index) {
    switch (kind) {
    case kTargetBackbone:
        g.backboneColor = index;
        break;
    case kTargetSideChain:
        g.sideColor = index;
        break;
    case kTargetRibbon:
        g.ribbonColor = index;
        break;
    case kTargetLabel:
        g.labelColor = index;
        break;
    case kTargetSurface:
        g.surfaceColor = index;
        break;
    default:
        g.backboneColor = index;
        g.sideColor = index;
        break;
    }
}

// Kind 0 is written to two slots but read from one, the side chain. SaveColors handles that kind
// itself because it wants the backbone index.
u32 GetGroupColorByKind(const GroupRecord &g, i16 kind) {
    switch (kind) {
    case kTargetBackbone:
        return g.backboneColor;
    case kTargetRibbon:
        return g.ribbonColor;
    case kTargetLabel:
        return g.labelColor;
    case kTargetSurface:
        return g.surfaceColor;
    default:
        return g.sideColor;
    }
}

namespace {

// Layers out of range, layers with no group table and null entries are passed over silently, so
// the callers below need no checks of their own.
template <typename Fn> void ForGroups(i16 layer, Fn fn) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord &L = PDB[layer];
    if (!L.groups) return;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) fn(*L.groups[g]);
}

// Kind 0 would yield the side-chain slot alone, which is why SwapGroupColors calls this just for
// kinds 1 to 5.
u32 *SlotOf(GroupRecord &g, i16 kind) {
    switch (kind) {
    case kTargetBackbone:
        return &g.backboneColor;
    case kTargetRibbon:
        return &g.ribbonColor;
    case kTargetLabel:
        return &g.labelColor;
    case kTargetSurface:
        return &g.surfaceColor;
    default:
        return &g.sideColor;
    }
}

} // namespace

// ---------------------------------------------------------------- operations
void ColorSelected(i16 layer, u32 index) {
    const i16 kind = gControlPanelColorKind;
    ForGroups(layer, [=](GroupRecord &g) {
        if (g.flags & kGroupSelected) SetGroupColorByKind(g, kind, index);
    });
}

void SaveColors(i16 layer) {
    const i16 kind = gControlPanelColorKind;
    // Remembered so that undo finds the right slot after the user picks another target.
    gUndoColorTargetKind = kind;
    ForGroups(layer, [=](GroupRecord &g) {
        g.savedColor =
            (kind == kTargetBackboneAndSide) ? g.backboneColor : GetGroupColorByKind(g, kind);
    });
    UndoCode = 13;
    // A new undo step drops any pending redo.
    RedoCode = 0;
    undoLayersConcerned = static_cast<u32>(layer);
}

void SwapGroupColors(GroupRecord &g) {
    // The slot saved by SaveColors, even when the target was changed since.
    const i16 kind = gUndoColorTargetKind;
    if (kind >= kTargetBackbone && kind <= kTargetSurface) {
        u32 *slot = SlotOf(g, kind);
        const u32 t = *slot;
        *slot = g.savedColor;
        g.savedColor = t;
    } else {
        // One saved index serves both slots. If both held 5 and were coloured 9, the first swap
        // restores 5 and saves 9, and the second swap brings 9 back.
        const u32 formerSide = g.sideColor;
        g.backboneColor = g.savedColor;
        g.sideColor = g.savedColor;
        g.savedColor = formerSide;
    }
}

void SwapColors(i16 layer) {
    ForGroups(layer, [](GroupRecord &g) { SwapGroupColors(g); });
}

void CopyColors(i16 fromLayer, i16 toLayer, u16 fromKind, u16 toKind) {
    // The 32-bit counter can pass a toLayer of 32767 without wrapping.
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        ForGroups(static_cast<i16>(l), [=](GroupRecord &g) {
            SetGroupColorByKind(g, static_cast<i16>(toKind),
                                GetGroupColorByKind(g, static_cast<i16>(fromKind)));
        });
    }
    gMustRedrawWindow |= kModelViews;
}

void AdjustBGindexColor(i16 layer, RGBColor colour, u32 index, u8 reverse) {
    // The flag exchanges the roles: normally index is replaced by the index of colour, with
    // reverse set it is the other way round.
    const u32 from = reverse ? Color2Index(colour) : index;
    const u32 to = reverse ? index : Color2Index(colour);
    if (from == to) return;
    // The selection flags serve below as the mark of groups to recolour, so the user's selection
    // is put aside first.
    SaveSelection(layer);
    const i16 savedKind = gControlPanelColorKind;
    for (i16 kind = kTargetBackboneAndSide; kind <= kTargetSurface; ++kind) {
        ForGroups(layer, [=](GroupRecord &g) {
            if (GetGroupColorByKind(g, kind) == from)
                g.flags |= kGroupSelected;
            else
                g.flags &= ~static_cast<u32>(kGroupSelected);
        });
        // ColorSelected takes its slot from this global, so it follows the loop and is restored
        // afterwards.
        gControlPanelColorKind = kind;
        ColorSelected(layer, to);
    }
    gControlPanelColorKind = savedKind;
    RestoreSelection(layer);
    gMustRedrawWindow |= kRedrawGraphic;
}

void AdjustLabelindexColor(i16 layer, RGBColor colour, u32 index) {
    const u32 to = Color2Index(colour);
    if (to == index) return;
    SaveSelection(layer);
    // Writes the label slot directly, whatever the current target kind is.
    ForGroups(layer, [=](GroupRecord &g) {
        if (g.labelColor == index) g.labelColor = to;
    });
    RestoreSelection(layer);
    gMustRedrawWindow |= kRedrawGraphic;
}

void RedrawWindows() {
    gMustRedrawWindow |= kModelViews;
}

void ColorBySelection(i16 fromLayer, i16 toLayer) {
    const u32 selected = Color2Index(gSelectedColor);
    const u32 deselected = Color2Index(gDeselectedColor);
    // A negative start becomes 0, and layers beyond nbLayer are not visited.
    for (i16 l = fromLayer < 0 ? 0 : fromLayer; l <= toLayer && l <= nbLayer; ++l) {
        ColorSelected(l, selected);
        // ColorSelected reaches selected groups only, so the selection is inverted to colour the
        // rest and inverted again to bring it back.
        InverseSelection(l, l);
        ColorSelected(l, deselected);
        InverseSelection(l, l);
    }
    RedrawWindows();
}

} // namespace ormex
