// The state every test starts from: every global back to the program's start, then a fresh
// headless back end (the windows of the previous one are closed while it still runs) whose
// messages the test reads from headless::Messages() rather than the output.
#pragma once
#include <gtest/gtest.h>

#include "core/reset.h"
#include "core/ui_services.h"
#include "platform/headless/headless.h"

namespace ormex {

inline void ResetToStartState() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

// The base of the fixtures: each test starts from the start state and leaves no globals
// (and no blocks), no windows and no installed user-interface services behind. The program
// installs those services once at start-up and no reset of the globals takes them back, so
// a test that installs them (the start-up, the entry dialogs) would otherwise hand a later
// test of the same process text windows and questions it does not expect.
class StartStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetToStartState(); }
    void TearDown() override {
        ResetAllGlobals();
        ResetUiServices();
        headless::ResetHeadless();
    }
};

} // namespace ormex
