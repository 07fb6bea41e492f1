// The whole program run headless: start-up on a private installation, a replayed session
// that opens a document, clicks, types and quits from the menu, and the state it leaves.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A replay may hold a press for 100000000 ticks (about 19 days) and wait as long: the run
// plays it out (the program idles until its next event, not 10 ticks at a time) and ends
// normally, the clock past both.
TEST_F(AppMainTest, APressHeldForDaysAndALongWaitEnd) {
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    const fs::path replay = app_ / "held.txt";
    std::ofstream(replay) << "wait 5\n"
                             "click \"Control Panel\" 20 100 hold 100000000\n"
                             "wait 100000000\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), 0);
    for (const std::string &f : headless::Failures())
        ADD_FAILURE() << f;
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_GE(TickCount(), 200000000u);
}

// File > Save > Current Layer into a folder that does not exist: the run says so and ends
// with a failure status; the same save into a real folder ends with 0.
TEST_F(AppMainTest, ASaveThatFailsIsSaidAndFailsTheHeadlessRun) {
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    struct Case {
        fs::path target;
        int status;
    };
    for (const Case &c :
         {Case{app_ / "no-such-folder" / "saved.pdb", 1}, Case{app_ / "saved.pdb", 0}}) {
        SCOPED_TRACE(c.target.string());
        const fs::path replay = app_ / "save.txt";
        std::ofstream(replay) << "wait 5\n"
                                 "answer save \""
                              << c.target.string()
                              << "\"\n"
                                 "menu 141 1\n"
                                 "wait 3\n"
                                 "menu 129 22\n";
        headless::SetMessageStream(nullptr);
        EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), c.status);
        const auto &said = headless::Messages();
        // The note names the file and why.
        const std::string note =
            "Cannot create file " + c.target.string() + ": " + std::strerror(ENOENT) + ".";
        EXPECT_EQ(std::count(said.begin(), said.end(), note), c.status);
        EXPECT_EQ(fs::exists(c.target), c.status == 0);
    }
}

// The preferences and the recent files cannot be written at quit (a folder stands where
// each file goes, and where the preferences' backup would go): the old ones stay, what this
// run loses is said (the files it opened; no setting changed, so none is lost), and the run
// ends with a failure status.
TEST_F(AppMainTest, PreferencesAndRecentFilesLostAtQuitAreSaid) {
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    for (const char *blocked : {"Default.prf", "Default.prf.bak", "recfiles.ini"}) {
        fs::create_directories(app_ / "usrstuff" / blocked);
        std::ofstream(app_ / "usrstuff" / blocked / "kept") << "kept\n";
    }
    const fs::path replay = app_ / "quit.txt";
    std::ofstream(replay) << "wait 5\nmenu 129 22\n";
    headless::SetMessageStream(nullptr);
    EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), 1);
    auto said = [](const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("The list of recent files could not be saved in "));
    EXPECT_TRUE(said("the files opened in this run are not added to it."));
    EXPECT_FALSE(said("The preferences could not be saved in "));
    for (const char *blocked : {"Default.prf", "Default.prf.bak", "recfiles.ini"})
        EXPECT_TRUE(fs::exists(app_ / "usrstuff" / blocked / "kept")) << blocked;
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

// "--" ends the options: the words after it are documents, one named like an option too
// (here in the current folder), and the run opens them; without "--" such a name is an
// unknown option.
TEST_F(AppMainTest, TwoDashesEndTheOptions) {
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", app_ / "--mini.pdb");
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", app_ / "--");
    const fs::path before = fs::current_path();
    fs::current_path(app_);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};
    EXPECT_EQ(Run({"--headless", "--mini.pdb"}), 2);
    EXPECT_FALSE(fs::exists(app_ / "temp"));
    // A second "--" is a document too.
    EXPECT_EQ(Run({"--headless", "--", "--mini.pdb", "--"}), 0);
    for (const std::string &f : headless::Failures())
        ADD_FAILURE() << f;
    std::ifstream recent(app_ / "usrstuff/recfiles.ini");
    const std::string list((std::istreambuf_iterator<char>(recent)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(list.find((app_ / "--mini.pdb").string() + "\n"), std::string::npos) << list;
    EXPECT_NE(list.find((app_ / "--").string() + "\n"), std::string::npos) << list;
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
