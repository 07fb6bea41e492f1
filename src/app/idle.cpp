// The idle pass of the event loop.
#include "app/idle.h"

#include <algorithm>

#include "model/layers.h"
#include "render/view_window.h"

#include "align/align_window.h"
#include "app/cavity_window.h"
#include "app/clients.h"
#include "app/control_panel.h"
#include "app/layers_window.h"
#include "app/map_window.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "app/text_windows.h"
#include "app/tool_palette.h"
#include "app/typeahead.h"
#include "app/windows.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "measure/pick.h"
#include "model/records.h"
#include "modelling/scores.h"
#include "platform/platform.h"
#include "render/view_motion.h"
#include "settings/settings.h"

namespace ormex {

u8 gCurSelChain = ' ';
u32 gNextRockAndRollTime = 0;

namespace {

// The bits a consumer of this pass asks for again: its drawing stopped for a press, which the
// loop dispatches before the next pass draws them whole.
u32 gRedrawAgain = 0;

void RedrawGraphic() {
    if (!DrawViewUnlessPressWaits()) gRedrawAgain |= kRedrawGraphic;
}
void RedrawControlHeader() {
    Draw_ControlWindowHeader(currentControlLayer);
}
void RedrawControlList() {
    // Every road that adds or removes groups of the current layer (a residue or a water
    // built, groups pasted, deleted or inserted) ends with the list redrawn: the scroll range
    // takes the new group count here, so the last groups can always be scrolled to.
    updateControlScrollbar(currentControlLayer);
    Draw_ControlWindow(currentControlLayer, 0, 0);
}
void RedrawAlignment() {
    DrawAlignedSeq(0, AlignWind.visibleColumns);
}
void RedrawRamachandran() {
    RachaPlot(currentControlLayer, 1);
}
void RedrawText() {
    DisplayText(gMustRedrawWhichText, 0);
}

constexpr RedrawConsumer kProgramConsumers[kRedrawConsumerCount] = {
    {kRedrawMenus, UpdateMenus},
    {kRedrawToolPalette, DisplayTools},
    {kRedrawMutationScore, DoShowMutationScore},
    {kRedrawTorsionScore, DoShowTorsionScore},
    {kRedrawCommunication, DisplayCommunication},
    {kRedrawGraphic, RedrawGraphic},
    {kRedrawControlHeader, RedrawControlHeader},
    {kRedrawControlList, RedrawControlList},
    {kRedrawAlignment, RedrawAlignment},
    {kRedrawRamachandran, RedrawRamachandran},
    {kRedrawTextWindow, RedrawText},
    {kRedrawLayersInfo, DrawLayerWind},
    {kRedrawMapInfo, DrawXtalWind},
    {kRedrawCavities, DrawCavityWind},
};

constexpr u32 kTypeAheadDelay = 30;    // ticks after the last key (31 or more)
constexpr u32 kJobPollInterval = 2160; // ticks (36 s)

} // namespace

RedrawConsumer gRedrawConsumers[kRedrawConsumerCount] = {
    kProgramConsumers[0],  kProgramConsumers[1],  kProgramConsumers[2],  kProgramConsumers[3],
    kProgramConsumers[4],  kProgramConsumers[5],  kProgramConsumers[6],  kProgramConsumers[7],
    kProgramConsumers[8],  kProgramConsumers[9],  kProgramConsumers[10], kProgramConsumers[11],
    kProgramConsumers[12], kProgramConsumers[13],
};

namespace {

// The consumers of the bits, now (whatever gBusy says: the caller holds the program in its
// own loop and asks for these windows by name).
void DrawConsumersNow(u32 bits) {
    for (const RedrawConsumer &c : gRedrawConsumers)
        if ((bits & c.bit) && c.draw) c.draw();
}

struct InstallDrawNow {
    InstallDrawNow() { InstallRedrawNow(&DrawConsumersNow); }
} gInstallDrawNow;

} // namespace

void ResetRedrawConsumers() {
    for (int i = 0; i < kRedrawConsumerCount; ++i)
        gRedrawConsumers[i] = kProgramConsumers[i];
}

void ServeDeferredRedraws() {
    if (gBusy != 0 || gMustRedrawWindow == 0) return;
    // Asked to quit: the program is on its way out, and a redraw of a large entry would keep
    // it for seconds.
    if (QuitSignalPending()) return;
    // The word is read again before each consumer: a consumer may ask for a redraw that a
    // later consumer serves in the same pass. Bits for consumers already passed are dropped;
    // the word keeps only what a consumer asks again (the view's frame stopped for a press).
    gRedrawAgain = 0;
    for (const RedrawConsumer &c : gRedrawConsumers)
        if ((gMustRedrawWindow & c.bit) && c.draw) c.draw();
    gMustRedrawWindow = gRedrawAgain;
    gRedrawAgain = 0;
}

bool ServeTypeAhead(bool controlHeld, u32 now) {
    if (KeyBufferIndex == 0 || ControlWind.window == 0) return false;
    if (now - LaskKeyTime <= kTypeAheadDelay) return false;
    const u8 c = gCurSelChain;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) gCurSelChain = ' ';
    const bool found =
        JumpControlPanelToTyped(KeyBuffer, KeyBufferIndex, gCurSelChain, controlHeld);
    KeyBufferIndex = 0;
    return found;
}

void StepRockAndRoll(u32 now) {
    if (!gRockAndRoll || !AnyLayerLoaded() || now <= gNextRockAndRollTime) return;
    if (!gAllowReverseRock) gRockCurDir = 1.0;
    gRockCurRot += gRockCurDir * gRockStep;
    if (!gAllowReverseRock) {
        if (gRockCurRot > 360.0) gRockCurRot -= 360.0;
    } else if (gRockCurDir > 0 && gRockCurRot > gRockTotalRot) {
        gRockCurDir = -1.0;
    } else if (gRockCurDir < 0 && gRockCurRot < -gRockTotalRot) {
        gRockCurDir = 1.0;
    }
    RotateCurrentViewY(gRockStep * gRockCurDir);
    ClearUndo();
    gNextRockAndRollTime = now + static_cast<u32>(gRockAndRollFrameDelay * 60 / 1000);
    gMustRedrawWindow |= kRedrawGraphic;
}

void PollRemoteJobs(u32 now) {
    if (!KM_Prefs || !KM_Prefs->pollJobs || gNextPollKeldaModel == 0 || now <= gNextPollKeldaModel)
        return;
    gNextPollKeldaModel = 0;
    for (int slot = 0; slot < kRemoteJobSlots; ++slot)
        if (KM_submitted[slot].status == 1) PollRemoteJob(static_cast<u16>(slot + 3), 0);
    for (int slot = 0; slot < kRemoteJobSlots; ++slot)
        if (KM_submitted[slot].status == 1) {
            gNextPollKeldaModel = now + kJobPollInterval;
            break;
        }
}

u32 IdleTicksToNextWork(u32 now) {
    if (gMustRedrawWindow != 0 || gRedrawControlWhichGroup != kNone16 ||
        (nbLayer >= 0 && gRedrawControlWhichLayer != currentControlLayer))
        return 10;
    u32 wait = kIdleNoDeadline;
    // The tick at which a step of the pass acts: the first one after `after`.
    const auto due = [&](u32 after) {
        const i64 left = static_cast<i64>(after) + 1 - now;
        wait = std::min<u32>(wait, static_cast<u32>(std::clamp<i64>(left, 1, kIdleNoDeadline)));
    };
    if (KeyBufferIndex != 0 && ControlWind.window != 0) due(LaskKeyTime + kTypeAheadDelay);
    if (gRockAndRoll && AnyLayerLoaded()) due(gNextRockAndRollTime);
    if (KM_Prefs && KM_Prefs->pollJobs && gNextPollKeldaModel != 0) due(gNextPollKeldaModel);
    return wait;
}

void DoIdle(u32 modifiers, u32 now) {
    const bool controlHeld = (modifiers & 0x1000) != 0;
    ChangeCurrentControlLayer(gRedrawControlWhichLayer, gRedrawControlWhichGroup);
    // Whatever added or removed layers, the alignment and layers windows show the layers there
    // are, and the palette's fit button is dimmed while fewer than two are loaded
    // (not while a long operation has the layers half made).
    if (gBusy == 0) {
        AlignWindowFollowLayers();
        LayersWindowFollowLayers();
        ToolPaletteFollowLayers();
    }
    ServeDeferredRedraws();
    if (ServeTypeAhead(controlHeld, now)) return; // the rest waits for the next pass
    StepRockAndRoll(now);
    PollRemoteJobs(now);
}

} // namespace ormex
