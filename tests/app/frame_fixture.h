// Shared start of the frame's tests: every global back to its start, a fresh headless
// back end, the frame's folders forgotten.
#pragma once
#include <gtest/gtest.h>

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

} // namespace ormex
