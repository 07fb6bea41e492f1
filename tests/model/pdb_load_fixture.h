// The fixture of the loader tests: every test starts from the program's start state with
// the headless back end, messages collected, and a load log in a temporary file.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/reset.h"
#include "pdb_test_util.h"
#include "platform/headless/headless.h"
#include "start_state.h"

namespace ormex::testing_util {

class LoadTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        log_ = std::tmpfile();
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        if (log_) std::fclose(log_);
        StartStateTest::TearDown();
    }
    i32 Load(const std::string &text, const char *name = "test.pdb") {
        return LoadText(text, log_, name);
    }
    std::string Log() { return ReadAll(log_); }
    // True when some message shown so far contains the text.
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    FILE *log_ = nullptr;
};

} // namespace ormex::testing_util
