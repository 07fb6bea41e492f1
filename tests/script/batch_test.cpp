// Batch command files opened from outside the program.
#include <gtest/gtest.h>

#include <csignal>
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

// A script that leaves a file behind when it runs.
fs::path MarkingScript(const fs::path &folder) {
    const fs::path script = folder / "job.txt";
    std::ofstream(script) << "please do\n$f = open file \"" << (folder / "ran").string()
                          << "\" for writing;\nthank you\n";
    return script;
}

TEST_F(BatchTest, OnlyTheYesButtonRunsAScriptFromOutside) {
    enum Road { kYes, kNo, kEscapeOrClose, kQuitPending, kUnforeseen };
    const fs::path script = MarkingScript(app_);
    InstallQuitSignalHandlers();
    for (Road road : {kYes, kNo, kEscapeOrClose, kQuitPending, kUnforeseen}) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        fs::remove(app_ / "ran");
        if (road == kYes) headless::AnswerAlert(2, 195);
        if (road == kNo) headless::AnswerAlert(1, 195);
        if (road == kEscapeOrClose) headless::AnswerAlertCancel(195);
        if (road == kQuitPending) std::raise(SIGTERM);
        OpenDocEvent({script.string()});
        ClearQuitSignal();
        EXPECT_EQ(fs::exists(app_ / "ran"), road == kYes) << "road " << road;
        EXPECT_TRUE(headless::PendingAnswers().empty()) << "road " << road;
        EXPECT_EQ(headless::Failures().empty(), road != kUnforeseen) << "road " << road;
    }
    std::signal(SIGTERM, SIG_DFL);
}

TEST_F(BatchTest, AScriptNamedOnTheCommandLineRunsByRelativeOrAbsolutePath) {
    const fs::path script = MarkingScript(app_);
    const fs::path here = fs::current_path();
    fs::current_path(app_);
    for (const std::string &named :
         {std::string("job.txt"), std::string("./job.txt"), script.string()}) {
        for (const std::string &opened : {std::string("job.txt"), script.string()}) {
            headless::ResetHeadless();
            headless::SetMessageStream(nullptr);
            fs::remove(app_ / "ran");
            TrustCommandLineScripts({named});
            OpenDocEvent({opened});
            EXPECT_TRUE(fs::exists(app_ / "ran")) << named << " opened as " << opened;
            EXPECT_TRUE(headless::Failures().empty()) << named << " opened as " << opened;
        }
    }
    fs::current_path(here);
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
