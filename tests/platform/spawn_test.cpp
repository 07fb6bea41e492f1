// Starting programs with an argument list: no shell ever reads the arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

// Gives the whole file as one string; a file that cannot be opened gives an empty one, which then
// fails the comparison.
std::string Slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Spawn, ArgumentsArePassedAsTheyAre) {
    std::string out = (std::filesystem::temp_directory_path() / "ormex_spawn_test.txt").string();
    SpawnOptions o;
    o.stdoutPath = out;
    // No test here expects -5, so a status that was never written shows up.
    int status = -5;
    // A shell would run the "; rm" part and expand the '$' and '*'.
    ASSERT_TRUE(SpawnProgram({"printf", "%s|", "a b", "; rm -rf x", "$HOME", "*"}, o, &status));
    EXPECT_EQ(status, 0);
    // printf uses its format again for each argument left, so every argument ends with its own bar
    // and a split or joined one would show.
    EXPECT_EQ(Slurp(out), "a b|; rm -rf x|$HOME|*|");
    std::filesystem::remove(out);
}

TEST(Spawn, ExitStatusAndFailures) {
    SpawnOptions o;
    int status = -5;
    // A program that runs and fails was still started: the call answers true and the status
    // carries the 1. False is for a program that cannot be started and for an empty list.
    EXPECT_TRUE(SpawnProgram({"false"}, o, &status));
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(SpawnProgram({"/nonexistent/program"}, o, &status));
    EXPECT_FALSE(SpawnProgram({}, o, &status));
    o.workingDirectory = std::filesystem::temp_directory_path().string();
    o.stdoutPath = (std::filesystem::temp_directory_path() / "ormex_spawn_pwd.txt").string();
    ASSERT_TRUE(SpawnProgram({"pwd"}, o, &status));
    EXPECT_EQ(Slurp(o.stdoutPath), o.workingDirectory + "\n");
    std::filesystem::remove(o.stdoutPath);
}

TEST(Spawn, HeadlessOpenInDesktopOnlyReports) {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    EXPECT_TRUE(OpenInDesktop("https://www.rcsb.org/structure/1CRN"));
    EXPECT_FALSE(OpenInDesktop(""));
    // The refused empty address is not recorded, so only the first one counts.
    ASSERT_EQ(headless::OpenedInDesktop().size(), 1u);
    EXPECT_EQ(headless::Messages().back(), "open https://www.rcsb.org/structure/1CRN");
}

// The running program's folder is where the build put this test program, whatever the
// current folder.
TEST(Spawn, TheRunningProgramsFolderIsWhereItsFileIs) {
    namespace fs = std::filesystem;
    // The current folder belongs to the whole process. It is put back before the first assertion,
    // since a failed ASSERT leaves the test at once.
    const fs::path old = fs::current_path();
    fs::current_path("/");
    const std::string folder = RunningProgramFolder();
    fs::current_path(old);
    ASSERT_FALSE(folder.empty());
    // Both paths are made canonical so that links or dots in one of them make no difference.
    EXPECT_EQ(fs::canonical(folder), fs::canonical(ORMEX_BIN_DIR));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "test_platform"));
}

TEST(Clipboard, HeadlessKeepsTextInMemory) {
    headless::ResetHeadless();
    EXPECT_EQ(GetClipboardText(), "");
    SetClipboardText("MKV\nLLA");
    EXPECT_EQ(GetClipboardText(), "MKV\nLLA");
}

TEST(Spawn, AChildIsWatchedReapedAndStoppedOnRequest) {
    SpawnOptions o;
    long child = 0;
    ASSERT_TRUE(StartChildProgram({"sh", "-c", "exit 7"}, o, &child));
    // Waiting gives the exit status and reaps the child, so the poll after it no longer knows the
    // number.
    EXPECT_EQ(WaitChildProgram(child), 7);
    EXPECT_EQ(PollChildProgram(child, nullptr), -1); // reaped: no longer a child

    // Thirty seconds keep the child running through both polls, which answer 0 for it.
    ASSERT_TRUE(StartChildProgram({"sleep", "30"}, o, &child));
    int status = -5;
    EXPECT_EQ(PollChildProgram(child, &status), 0);
    // A program started without waiting meanwhile does not reap the watched child.
    ASSERT_TRUE(SpawnProgram({"true"}, SpawnOptions{false, "", ""}, &status));
    EXPECT_EQ(PollChildProgram(child, &status), 0);
    StopChildProgram(child);
    // The child is unknown right after the stop, so stopping also reaps it.
    EXPECT_EQ(PollChildProgram(child, &status), -1);
    EXPECT_FALSE(StartChildProgram({"/nonexistent/program"}, o, &child));
}

} // namespace
} // namespace ormex
