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

namespace ormex {

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Windows of the previous back end are closed while it still runs, then forgotten.
        ResetAllGlobals();
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ResetFolders();
    }
    void TearDown() override {
        ResetAllGlobals();
        headless::ResetHeadless();
    }
};

} // namespace ormex
