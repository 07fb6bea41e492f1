// The idle pass: deferred redraws in their fixed order, type-ahead in the control panel,
// the rock-and-roll animation and the polling of pending modelling-server jobs.
#pragma once
#include "core/frame_state.h"
#include "platform/types.h"

namespace ormex {

// One deferred-redraw consumer: the bit it serves and the routine that draws.
struct RedrawConsumer {
    u32 bit;
    void (*draw)();
};
constexpr int kRedrawConsumerCount = 14;
// The consumers in the order DoIdle serves them (menus, tool palette, mutation score,
// torsion score, message strip, graphic window, control-panel header, control-panel list,
// alignment, Ramachandran plot, text window, layers window, map window, cavity window).
// Tests may replace the routines; the order of the bits never changes.
extern RedrawConsumer gRedrawConsumers[kRedrawConsumerCount];
// Puts the program's own consumers back.
void ResetRedrawConsumers();

// Type-ahead of the control panel: the digits typed, their count and the tick of the last
// one are in core/frame_state.h; the chain typed is here.
extern u8 gCurSelChain;
// Next frame of the rock-and-roll animation (ticks).
extern u32 gNextRockAndRollTime;

// One idle pass. `modifiers` are those of the event being dispatched; `now` the tick count.
void DoIdle(u32 modifiers, u32 now);

// How many ticks from now the next idle pass may wait for an event before it has work that
// comes with time: until the type-ahead's jump, the next rock-and-roll frame or the next
// poll of remote jobs (at least 1); 10 while redraws or a change of the control panel's
// layer wait to be served; kIdleNoDeadline when nothing waits for a time.
constexpr u32 kIdleNoDeadline = 0xFFFFFFFFu;
u32 IdleTicksToNextWork(u32 now);

// Steps of the pass, exposed for tests.
void ServeDeferredRedraws();
// True when the typed characters were handled (found or dropped) in this pass.
bool ServeTypeAhead(bool controlHeld, u32 now);
void StepRockAndRoll(u32 now);
void PollRemoteJobs(u32 now);

} // namespace ormex
