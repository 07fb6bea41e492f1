// Batch command files opened from outside the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../app/frame_fixture.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "model/records.h"
#include "script/batch.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class BatchTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        InstallScriptClients();
        char tmpl[] = "/tmp/ormex-batch-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        app_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(app_, ec);
        FrameTest::TearDown();
    }
    fs::path app_;
};

TEST_F(BatchTest, AScriptOpenedFromOutsideAsksBeforeItRuns) {
    const fs::path script = app_ / "job.txt";
    std::ofstream(script) << "please do\nquit\n";
    headless::AnswerAlert(1); // the default button: No
    OpenDocEvent({script.string()});
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_TRUE(headless::PendingAnswers().empty()); // the question was asked
    EXPECT_EQ(nbLayer, -1);
    EXPECT_EQ(ToolWind.window, nullptr); // not opened as a structure either
}

TEST_F(BatchTest, TheFirstLineAloneMakesABatchFile) {
    const struct {
        const char *text;
        u16 kind;
    } cases[] = {
        {"please do\nquit\n", 1}, {"Please Do\r\n", 1}, {"please do it\n", 0}, {"ATOM\n", 0}};
    for (const auto &c : cases) {
        const fs::path f = app_ / "f.txt";
        std::ofstream(f) << c.text;
        EXPECT_EQ(IsBatchFile(f.string().c_str()), c.kind) << c.text;
    }
    EXPECT_EQ(IsBatchFile((app_ / "missing").string().c_str()), 2);
}

} // namespace
} // namespace ormex
