// The whole program run headless: start-up on a private installation, a replayed session
// that opens a document, clicks, types and quits from the menu, and the state it leaves.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixtures.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class AppMainTest : public InstallationTest {
  protected:
    AppMainTest() : InstallationTest("appmain") {}
};

TEST_F(AppMainTest, AReplayedSessionOpensADocumentAndQuitsFromTheMenu) {
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "wait 5\n"
                             "click Ormex 100 20\n" // the tool window's palette
                             "key x\n"
                             "wait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), 0);
    for (const std::string &f : headless::Failures())
        ADD_FAILURE() << f;
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_TRUE(fs::exists(app_ / "usrstuff/Default.prf")); // saved at quit
    for (const char *d : {"download", "temp", "scripts"})
        EXPECT_TRUE(fs::is_directory(app_ / d)) << d;
    EXPECT_EQ(RunFolders(), 0u);
    EXPECT_EQ(ToolWind.window, nullptr);
}

TEST_F(AppMainTest, TheQuitEventTakesTheRoadOfQuit) {
    const fs::path replay = app_ / "quit.txt";
    std::ofstream(replay) << "wait 3\nquit\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_TRUE(fs::exists(app_ / "usrstuff/Default.prf"));
    EXPECT_EQ(RunFolders(), 0u);
}

TEST_F(AppMainTest, UnknownOptionsAreRefused) {
    EXPECT_EQ(Run({"--frobnicate"}), 2);
    EXPECT_FALSE(fs::exists(app_ / "temp"));
}

TEST_F(AppMainTest, AMissingInstallationFileEndsTheProgramBeforeAnythingIsWritten) {
    fs::remove(app_ / "usrstuff/user.htm");
    EXPECT_EXIT(
        {
            headless::SetMessageStream(nullptr);
            Run({"--headless"});
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(fs::exists(app_ / "temp"));
    EXPECT_FALSE(fs::exists(app_ / "download"));
    EXPECT_FALSE(fs::exists(app_ / "usrstuff/Default.prf"));
}

} // namespace
} // namespace ormex
