// The map table: its storage, the start values of the slots' display fields, and what
// happens to the maps of a layer that goes.
#include "maps/maps.h"

#include <cstdlib>

#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "model/layers.h"

namespace ormex {

MapRecord EMap[kMaxMaps];
u16 curEmap = 0;
u16 nbEmap = 0;

// Every map slot's display fields at their start values; slot 1 has colours of its own.
void InitMapSlots() {
    for (MapRecord &m : EMap) {
        m.levelShown[0] = 1;
        m.levelShown[1] = 0;
        m.levelDotted[0] = 1;
        m.levelDotted[1] = 1;
        m.level[0] = 1.0f;
        m.level[1] = 1.5f;
        m.levelColor[0] = {32767, 0, 0};
        m.levelColor[1] = {32767, 32767, 32767};
        for (f64 &h : m.boxHalfSize)
            h = 7.5;
        for (int k = 0; k < 3; ++k)
            m.boxFirst[k] = m.boxLast[k] = 0;
        m.displayStyle = 1;
        m.corX = m.corY = m.corZ = 0;
        m.unitCell = 0;
        m.sigma = 0;
        m.potentialKind = 0;
    }
    EMap[1].levelColor[0] = {32767, 16383, 0};
    EMap[1].levelColor[1] = {0, 16383, 32767};
}

namespace {

// Empties one map slot: data freed, size and owner cleared.
void EmptyMapSlot(MapRecord &m) {
    std::free(m.grid);
    m.grid = nullptr;
    m.gridSize[0] = m.gridSize[1] = m.gridSize[2] = 0;
    m.layer = 0;
}

// The maps owned by a layer that goes are freed; the walk stays on the slot that received
// the next map.
void ForgetMapsOfLayer(i16 layer) {
    for (int s = 0; s < kMaxMaps;) {
        MapRecord &m = EMap[s];
        if (!(m.grid && m.layer == layer)) {
            ++s;
            continue;
        }
        EmptyMapSlot(m);
        if (nbEmap > 0) --nbEmap;
        if (nbEmap > 0) {
            for (int t = s; t < kMaxMaps - 1; ++t)
                EMap[t] = EMap[t + 1];
            EMap[kMaxMaps - 1] = MapRecord{};
            curEmap = 0;
            gMustRedrawWindow |= kRedrawMapInfo;
        } else {
            CloseFrameWindow(FrameWindow::MapInfo);
        }
        gMustRedrawWindow |= kRedrawGraphic;
        gAnswerString[0] = 0;
    }
}

void FollowRemovedLayer(i16 removed) {
    for (MapRecord &m : EMap)
        if (m.grid && m.layer > removed) --m.layer;
}

void DisposeAllMaps() {
    for (MapRecord &m : EMap)
        EmptyMapSlot(m);
    nbEmap = 0;
}

LayerNoticeSubscriber gMapNotices({&ForgetMapsOfLayer, &FollowRemovedLayer, &DisposeAllMaps}, 40);

// The slots' display fields hold their start values from the start of the run; the reset
// of all globals puts them back with the settings.
struct MapSlotsAtLoad {
    MapSlotsAtLoad() { InitMapSlots(); }
} gMapSlotsAtLoad;
GlobalResetRegistrar gResetMapSlots(&InitMapSlots, 10);

} // namespace

} // namespace ormex
