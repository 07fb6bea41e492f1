// The shell command of scripts: its exit status, what it inherits, the question a script
// from outside asks before it, and the pause.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../app/frame_fixture.h"
#include "app/clients.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "script/batch.h"
#include "script/shell.h"
#include "script_fixture.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using ScriptShellTest = ScriptTest;

TEST_F(ScriptShellTest, TheExitStatusIsTheValue) {
    const struct {
        const char *command;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"false", 1},
        {"kill -9 $$", 128 + 9},
        {"no-such-program-here 2>/dev/null", 127},
    };
    for (const auto &c : cases) {
        ClearOut();
        EXPECT_EQ(RunBody(std::string("$r = system \"") + c.command + "\";\nprint $r;"), 0)
            << c.command << Alerts();
        EXPECT_EQ(Printed(), std::to_string(c.status) + "\n") << c.command;
    }
}

// The string reaches /bin/sh unchanged: pipes, redirections and quotes work.
TEST_F(ScriptShellTest, TheStringGoesToTheShellAsWritten) {
    const std::string out = (dir_ / "piped.txt").string();
    EXPECT_EQ(RunBody("system \"printf 'b\\na\\n' | sort > '" + out + "'\";\nprint 1;"), 0)
        << Alerts();
    EXPECT_EQ(ReadFile(out), "a\nb\n");
    EXPECT_EQ(Printed(), "1\n");
}

// A descriptor the program holds (here one without close-on-exec) is not open in the command.
TEST_F(ScriptShellTest, TheCommandInheritsOnlyTheStandardStreams) {
    const int fd = ::open((dir_ / "held.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 3);
    EXPECT_EQ(RunBody("$r = system \"test -e /proc/$$/fd/" + std::to_string(fd) +
                      "\";\nprint $r;\n$s = system \"test -e /proc/$$/fd/1\";\nprint $s;"),
              0)
        << Alerts();
    ::close(fd);
    EXPECT_EQ(Printed(), "1\n0\n");
}

// A long command shows the progress window: Esc stops the command (its whole process group)
// and the script.
TEST_F(ScriptShellTest, EscapeStopsALongCommand) {
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    const fs::path marker = dir_ / "late";
    const auto t0 = std::chrono::steady_clock::now();
    // The mark would come from a child of the shell, a second after the stop.
    EXPECT_EQ(
        RunBody("system \"(sleep 3; touch '" + marker.string() + "') & sleep 30\";\nprint 1;"), 1);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(s, 20.0);
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(4000));
    EXPECT_NE(Alerts().find("Error: shell command stopped"), std::string::npos) << Alerts();
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ScriptShellTest, BadArgumentsStopTheScript) {
    for (const char *body : {"system 3;", "system;", "pause 1;", "pause \"x\";"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(body), 1) << body;
        EXPECT_NE(Alerts().find("Error: "), std::string::npos) << body;
    }
}

TEST_F(ScriptShellTest, PauseWaitsItsTimeAndNoMore) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(RunBody("pause 0.25;\npause -1.0;\npause 0.0;\nprint 1;"), 0) << Alerts();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(s, 0.24);
    EXPECT_EQ(Printed(), "1\n");
}

// Batch files: one opened from outside asks before its first shell command (once); one
// named on the command line of a headless run does not ask.
class ShellConsentTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        InstallScriptClients();
    }
    void TearDown() override {
        TrustCommandLineScripts({});
        ScriptTest::TearDown();
    }
    // A script running two shell commands, each leaving a mark.
    fs::path Script() {
        const fs::path script = dir_ / "job.txt";
        std::ofstream(script) << "please do\nsystem \"touch '" << (dir_ / "one").string()
                              << "'\";\nsystem \"touch '" << (dir_ / "two").string()
                              << "'\";\nthank you\n";
        return script;
    }
};

TEST_F(ShellConsentTest, NoStopsTheScriptBeforeTheCommand) {
    headless::AnswerAlert(2); // run the script: Yes
    headless::AnswerAlert(1); // its shell commands: No (the default)
    OpenDocEvent({Script().string()});
    EXPECT_TRUE(headless::PendingAnswers().empty());
    EXPECT_FALSE(fs::exists(dir_ / "one"));
    EXPECT_FALSE(fs::exists(dir_ / "two"));
    EXPECT_NE(Alerts().find("Error: shell command refused"), std::string::npos) << Alerts();
    EXPECT_EQ(BatchJobStatus(), 1);
}

TEST_F(ShellConsentTest, EscapeIsNo) {
    headless::AnswerAlert(2);
    headless::AnswerAlertCancel();
    OpenDocEvent({Script().string()});
    EXPECT_TRUE(headless::PendingAnswers().empty());
    EXPECT_FALSE(fs::exists(dir_ / "one"));
}

TEST_F(ShellConsentTest, YesIsAskedOnceForTheRun) {
    headless::AnswerAlert(2);
    headless::AnswerAlert(2);
    OpenDocEvent({Script().string()});
    EXPECT_TRUE(headless::PendingAnswers().empty());
    EXPECT_TRUE(fs::exists(dir_ / "one"));
    EXPECT_TRUE(fs::exists(dir_ / "two"));
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_EQ(BatchJobStatus(), 0);
}

TEST_F(ShellConsentTest, AScriptTheUserNamedDoesNotAsk) {
    const fs::path script = Script();
    TrustCommandLineScripts({script.string()});
    OpenDocEvent({script.string()});
    EXPECT_TRUE(fs::exists(dir_ / "one"));
    EXPECT_TRUE(fs::exists(dir_ / "two"));
    EXPECT_TRUE(headless::Failures().empty()); // no question was asked
    // A script run by the user from the program does not ask either.
    fs::remove(dir_ / "one");
    EXPECT_EQ(Run("please do\nsystem \"touch '" + (dir_ / "one").string() + "'\";\nthank you\n"),
              0);
    EXPECT_TRUE(fs::exists(dir_ / "one"));
}

} // namespace
} // namespace ormex
