// The map table: its storage, the start values of the slots' display fields, the clamp of
// the displayed sub-box, the removal of a map, the scratch slots of the surface
// computations and what happens to the maps of a layer that goes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "maps/maps.h"
#include "model/layers.h"

namespace ormex {

MapRecord EMap[kMaxMaps];
u16 curEmap = 0;
u16 nbEmap = 0;

// Every map slot's display fields at their start values; slot 1 has colours of its own.
void InitMapSlots() {
    for (MapRecord &m : EMap) {
        m.showLevel[0] = 1;
        m.showLevel[1] = 0;
        m.dottedLevel[0] = 1;
        m.dottedLevel[1] = 1;
        m.level[0] = 1.0f;
        m.level[1] = 1.5f;
        m.levelColor[0] = {32767, 0, 0};
        m.levelColor[1] = {32767, 32767, 32767};
        for (f64 &h : m.halfSize)
            h = 7.5;
        for (int k = 0; k < 3; ++k) {
            m.shownFirst[k] = m.shownLast[k] = 0;
            m.coarse[k] = 0;
        }
        for (f64 &c : m.cell)
            c = 0;
        m.displayStyle = 1;
        m.drawCell = 0;
        m.layer = 0;
        m.sigma = 0;
        m.potentialKind = 0;
        m.scale = 0;
        m.centre[0] = m.centre[1] = m.centre[2] = 0;
    }
    EMap[1].levelColor[0] = {32767, 16383, 0};
    EMap[1].levelColor[1] = {0, 16383, 32767};
}

void Check_EmapBoundaries(i32 x0, i32 y0, i32 z0, i32 x1, i32 y1, i32 z1) {
    MapRecord &m = EMap[curEmap];
    const i32 first[3] = {x0, y0, z0}, last[3] = {x1, y1, z1};
    for (int k = 0; k < 3; ++k) {
        const i32 lo = m.firstIndex[k], hi = m.lastIndex[k];
        m.shownFirst[k] = std::min(std::max(first[k], lo), hi);
        m.shownLast[k] = std::max(lo, std::min(last[k], hi));
    }
}

void EmptyMapSlot(MapRecord &m) {
    std::free(m.grid);
    m.grid = nullptr;
    m.layer = 0;
    m.potentialKind = 0;
    m.cell[3] = m.cell[4] = m.cell[5] = 0;
}

namespace {

// Takes slot `s` out of the table: later slots move down by one, the free slot at the end
// keeps no values, and the map window follows.
void RemoveSlot(int s) {
    EmptyMapSlot(EMap[s]);
    const int count = nbEmap;
    if (nbEmap > 0) --nbEmap;
    if (nbEmap > 0) {
        // The slots in use after s move down; the old last one, now a copy of the record
        // moved down, holds no values. Free slots beyond are left alone.
        for (int t = s; t < count - 1 && t < kMaxMaps - 1; ++t)
            EMap[t] = EMap[t + 1];
        if (count - 1 > s) EMap[count - 1].grid = nullptr;
        curEmap = 0;
        gMustRedrawWindow |= kRedrawMapInfo;
    } else {
        curEmap = 0;
        CloseFrameWindow(FrameWindow::MapInfo);
    }
    gMustRedrawWindow |= kRedrawGraphic;
    gAnswerString[0] = 0;
}

} // namespace

// A map in use goes, with or without values (a map whose dialog was cancelled holds none
// and must be removable too).
void DestroyEDM(i16 map) {
    if (map < 0 || map >= kMaxMaps || map >= nbEmap) return;
    RemoveSlot(map);
}

bool MapSlotFree() {
    if (nbEmap < kMaxMaps) return true;
    ShowMessage("Maximum number of Maps exceeded.", 0);
    return false;
}

i16 ReserveScratchMapSlots(u16 count) {
    if (count == 0 || nbEmap + count > kMaxMaps) {
        ShowMessage("Maximum number of Maps exceeded.", 0);
        return -1;
    }
    for (u16 k = 0; k < count; ++k)
        EmptyMapSlot(EMap[nbEmap + k]);
    return static_cast<i16>(nbEmap);
}

void ReleaseScratchMapSlots(i16 first, u16 count) {
    for (int s = first; s >= 0 && s < first + count && s < kMaxMaps; ++s)
        if (s >= nbEmap) EmptyMapSlot(EMap[s]);
    curEmap = 0;
}

MapStatistics ComputeMapStatistics(const f32 *values, u64 n) {
    MapStatistics st;
    if (!values || n == 0) return st;
    f64 sum = 0;
    f32 lo = values[0], hi = values[0];
    for (u64 i = 0; i < n; ++i) {
        sum += values[i];
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    st.mean = sum / static_cast<f64>(n);
    st.min = lo;
    st.max = hi;
    if (n < 2) return st;
    f64 squares = 0;
    for (u64 i = 0; i < n; ++i) {
        const f64 d = values[i] - st.mean;
        squares += d * d;
    }
    st.sigma = std::sqrt(squares / static_cast<f64>(n - 1));
    return st;
}

u64 BlockPointCount(const i32 extent[3]) {
    for (int k = 0; k < 3; ++k)
        if (extent[k] < 1) return 0;
    // Each factor is below 2^31 and each partial product at most 2^30 before the next one,
    // so no product passes 2^61.
    u64 n = 1;
    for (int k = 0; k < 3; ++k) {
        n *= static_cast<u64>(extent[k]);
        if (n > kMaxMapPoints) return kMaxMapPoints + 1;
    }
    return n;
}

u64 MapPointCount(const MapRecord &m) {
    return BlockPointCount(m.extent);
}

namespace {

// The maps owned by a layer that goes are removed (later slots move down); the walk stays
// on the slot that received the next map.
void ForgetMapsOfLayer(i16 layer) {
    for (int s = 0; s < nbEmap && s < kMaxMaps;) {
        if (EMap[s].layer != static_cast<u16>(layer) || !EMap[s].grid) {
            ++s;
            continue;
        }
        RemoveSlot(s);
    }
}

void FollowRemovedLayer(i16 removed) {
    for (int s = 0; s < nbEmap && s < kMaxMaps; ++s)
        if (EMap[s].layer > removed) --EMap[s].layer;
}

void DisposeAllMaps() {
    for (MapRecord &m : EMap)
        EmptyMapSlot(m);
    nbEmap = 0;
    curEmap = 0;
}

LayerNoticeSubscriber gMapNotices({&ForgetMapsOfLayer, &FollowRemovedLayer, &DisposeAllMaps}, 40);

// The slots' display fields hold their start values from the start of the run; the reset
// of all globals puts them back with the settings (after freeing any values left).
struct MapSlotsAtLoad {
    MapSlotsAtLoad() { InitMapSlots(); }
} gMapSlotsAtLoad;
void ResetMapTable() {
    DisposeAllMaps();
    for (MapRecord &m : EMap)
        m = MapRecord{};
    InitMapSlots();
}
GlobalResetRegistrar gResetMapSlots(&ResetMapTable, 10);

} // namespace

} // namespace ormex
