// Shared start of the frame's tests: every global back to its start, a fresh headless
// back end, the frame's folders forgotten.
#pragma once
#include <gtest/gtest.h>

#include "app/events.h"
#include "app/idle.h"
#include "app/motion.h"
#include "app/windows.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex {

class FrameTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        ResetFolders();
    }
};

// An event in the content of `window` at (h, v), dispatched as the event loop does.
inline void DispatchContentEvent(WindowRef window, u16 what, i16 h, i16 v, u32 message = 0,
                                 u16 modifiers = 0) {
    EventRecord e;
    e.what = what;
    e.window = window;
    e.part = kInContent;
    e.local.h = h;
    e.local.v = v;
    e.message = message;
    e.modifiers = modifiers;
    e.button = kPrimaryButton;
    e.when = TickCount();
    DispatchEvent(e);
}

} // namespace ormex
