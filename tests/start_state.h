// The state every test starts from: every global back to the program's start, then a fresh
// headless back end (the windows of the previous one are closed while it still runs) whose
// messages the test reads from headless::Messages() rather than the output.
#pragma once
#include <gtest/gtest.h>

#include "core/reset.h"
#include "platform/headless/headless.h"

namespace ormex {

inline void ResetToStartState() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

// The base of the fixtures: each test starts from the start state and leaves no globals
// (and no blocks) and no windows behind.
class StartStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetToStartState(); }
    void TearDown() override {
        ResetAllGlobals();
        headless::ResetHeadless();
    }
};

} // namespace ormex
