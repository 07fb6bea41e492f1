// The whole program run headless: start-up on a private installation, a replayed session
// that opens a document, clicks, types and quits from the menu, and the state it leaves.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "frame_fixture.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class AppMainTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const fs::path rotolib = fs::path(ORMEX_BIN_DIR) / "_stuff_/Rotolib.aa";
        if (!fs::exists(rotolib)) GTEST_SKIP() << "no rotamer library in " << ORMEX_BIN_DIR;
        char tmpl[] = "/tmp/ormex-appmain-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        app_ = tmpl;
        fs::create_directories(app_ / "usrstuff/matrix");
        fs::create_directories(app_ / "_stuff_");
        std::ofstream(app_ / "usrstuff/user.htm") << "<html></html>\n";
        std::ofstream(app_ / "usrstuff/matrix/default.txt") << "\n";
        fs::copy_file(rotolib, app_ / "_stuff_/Rotolib.aa");
        const char* old = std::getenv("ORMEX_HOME");
        oldHome_ = old ? old : "";
        hadHome_ = old != nullptr;
        setenv("ORMEX_HOME", app_.c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_) setenv("ORMEX_HOME", oldHome_.c_str(), 1);
        else unsetenv("ORMEX_HOME");
        std::error_code ec;
        if (!app_.empty()) fs::remove_all(app_, ec);
        FrameTest::TearDown();
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "ormex");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return AppMain(static_cast<int>(args.size()), argv.data());
    }
    size_t RunFolders() const {
        size_t n = 0;
        if (fs::exists(app_ / "temp"))
            for (const auto& e : fs::directory_iterator(app_ / "temp"))
                n += e.path().filename().string().rfind("run-", 0) == 0 ? 1 : 0;
        return n;
    }
    fs::path app_;
    std::string oldHome_;
    bool hadHome_ = false;
};

TEST_F(AppMainTest, AReplayedSessionOpensADocumentAndQuitsFromTheMenu) {
    const fs::path doc = app_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", doc);
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "wait 5\n"
                             "click Ormex 100 20\n"  // the tool window's palette
                             "key x\n"
                             "wait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string(), doc.string()}), 0);
    for (const std::string& f : headless::Failures()) ADD_FAILURE() << f;
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_TRUE(fs::exists(app_ / "usrstuff/Default.prf"));  // saved at quit
    for (const char* d : {"download", "temp", "scripts"}) EXPECT_TRUE(fs::is_directory(app_ / d)) << d;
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
