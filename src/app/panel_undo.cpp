// The one-level undo of the control panel's flag and colour changes.
#include "app/panel_undo.h"

#include <vector>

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

// The groups of each layer the parked record holds (1 each): a group a road inserts after
// the record keeps its own state through the exchange, and the record follows the groups
// that move (codes 6 and 13).
std::vector<u8> gInRecord[kMaxLayers];

void RecordGroupsOf(i16 layer, bool allLayers) {
    for (std::vector<u8> &v : gInRecord)
        v.clear();
    ForLayers(layer, allLayers,
              [](i16 l) { gInRecord[l].assign(PDB[l].groups ? PDB[l].nbGroups : 0, 1); });
}

bool FollowRecordedGroups(i16 layer, const u16 *newIndex, u16 oldCount) {
    if (layer < 0 || layer >= kMaxLayers || gInRecord[layer].empty()) return true;
    std::vector<u8> moved(PDB[layer].nbGroups, 0);
    const std::vector<u8> &was = gInRecord[layer];
    for (u32 g = 0; g < oldCount && g < was.size(); ++g)
        if (was[g] && newIndex[g] < moved.size()) moved[newIndex[g]] = 1;
    gInRecord[layer].swap(moved);
    return true;
}

// Calls fn on each group of the layer that the record holds.
template <typename Fn> void ForRecordedGroups(i16 l, Fn fn) {
    const LayerRecord &L = PDB[l];
    const std::vector<u8> &in = gInRecord[l];
    for (u32 g = 0; L.groups && g < L.nbGroups && g < in.size(); ++g)
        if (in[g] && L.groups[g]) fn(*L.groups[g]);
}

struct RegisterFollowers {
    RegisterFollowers() {
        RegisterUndoGroupsFollower(6, &FollowRecordedGroups);
        RegisterUndoGroupsFollower(13, &FollowRecordedGroups);
    }
} gRegisterFollowers;

} // namespace

void ParkFlagForUndo(i16 layer, u32 flag, bool allLayers) {
    RecordGroupsOf(layer, allLayers);
    ForLayers(layer, allLayers, [&](i16 l) { TransferLayerFlag(l, flag, kParked); });
    UndoWhichFlag = flag;
    undoLayersConcerned = allLayers ? kUndoAllLayers : static_cast<u32>(layer);
    UndoCode = 6;
    RedoCode = 0;
}

void ParkColorsForUndo(i16 layer, bool allLayers) {
    // Every layer is saved, so that the exchange of the replay leaves the layers that did
    // not change as they are.
    RecordGroupsOf(layer, allLayers);
    ForLayers(layer, allLayers, [&](i16 l) { SaveColors(l); });
    undoLayersConcerned = allLayers ? kUndoAllLayers : static_cast<u32>(layer);
}

void SwapParkedFlags() {
    const bool all = undoLayersConcerned == kUndoAllLayers;
    // each flag copied as TransferLayerFlag copies it (all the destination bits set when any
    // source bit is), three times: an exchange
    const auto transfer = [](GroupRecord &g, u32 from, u32 to) {
        if (g.flags & from)
            g.flags |= to;
        else
            g.flags &= ~to;
    };
    ForLayers(static_cast<i16>(undoLayersConcerned), all, [&](i16 l) {
        ForRecordedGroups(l, [&](GroupRecord &g) {
            transfer(g, UndoWhichFlag, kSwapScratch);
            transfer(g, kParked, UndoWhichFlag);
            transfer(g, kSwapScratch, kParked);
        });
    });
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
}

void SwapParkedColors() {
    const bool all = undoLayersConcerned == kUndoAllLayers;
    ForLayers(static_cast<i16>(undoLayersConcerned), all,
              [](i16 l) { ForRecordedGroups(l, [](GroupRecord &g) { SwapGroupColors(g); }); });
    gMustRedrawWindow |= 0xF;
}

} // namespace ormex
