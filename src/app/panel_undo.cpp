// The one-level undo of the control panel's flag and colour changes.
#include "app/panel_undo.h"

#include "core/redraw.h"
#include "core/undo.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/selection.h"

namespace ormex {

namespace {

constexpr u32 kParked = kGroupParkB;        // 0x80000000
constexpr u32 kSwapScratch = kGroupScratch; // 0x10000

// Calls fn on the layer, or on every layer 0..nbLayer when `all`.
template <typename Fn> void ForLayers(i16 layer, bool all, Fn fn) {
    if (all) {
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            fn(l);
    } else if (layer >= 0 && layer <= nbLayer) {
        fn(layer);
    }
}

} // namespace

void ParkFlagForUndo(i16 layer, u32 flag, bool allLayers) {
    ForLayers(layer, allLayers, [&](i16 l) { TransferLayerFlag(l, flag, kParked); });
    UndoWhichFlag = flag;
    undoLayersConcerned = allLayers ? kUndoAllLayers : static_cast<u32>(layer);
    UndoCode = 6;
    RedoCode = 0;
}

void ParkColorsForUndo(i16 layer, bool allLayers) {
    // Every layer is saved, so that the exchange of the replay leaves the layers that did
    // not change as they are.
    ForLayers(layer, allLayers, [&](i16 l) { SaveColors(l); });
    undoLayersConcerned = allLayers ? kUndoAllLayers : static_cast<u32>(layer);
}

void SwapParkedFlags() {
    const bool all = undoLayersConcerned == kUndoAllLayers;
    ForLayers(static_cast<i16>(undoLayersConcerned), all, [](i16 l) {
        TransferLayerFlag(l, UndoWhichFlag, kSwapScratch);
        TransferLayerFlag(l, kParked, UndoWhichFlag);
        TransferLayerFlag(l, kSwapScratch, kParked);
    });
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
}

void SwapParkedColors() {
    const bool all = undoLayersConcerned == kUndoAllLayers;
    ForLayers(static_cast<i16>(undoLayersConcerned), all, [](i16 l) { SwapColors(l); });
    gMustRedrawWindow |= 0xF;
}

} // namespace ormex
