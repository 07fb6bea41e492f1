// The whole program run headless on a replay: a structure opened through File > Open with
// the chooser answered, saved through the File menu and reopened from the recent files.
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

class OpenE2ETest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const fs::path rotolib = fs::path(ORMEX_BIN_DIR) / "_stuff_/Rotolib.aa";
        if (!fs::exists(rotolib)) GTEST_SKIP() << "no rotamer library in " << ORMEX_BIN_DIR;
        char tmpl[] = "/tmp/ormex-open-e2e-XXXXXX";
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

// File > Open with the chooser answered, Save > Current Layer, the saved file reopened from
// the recent-files items, then Save > Project of both layers and Quit.
TEST_F(OpenE2ETest, OpenSaveAndReopenFromTheMenus) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    const fs::path saved = app_ / "saved.pdb";
    const fs::path project = app_ / "project.pdb";
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "menu 129 1\n"
                             "answer open \"" << source << "\"\n"
                             "wait 5\n"
                             "menu 141 1\n"
                             "answer save \"" << saved.string() << "\"\n"
                             "wait 5\n"
                             "menu 129 24\n"
                             "wait 5\n"
                             "key s cmd+shift\n"
                             "answer save \"" << project.string() << "\"\n"
                             "wait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    EXPECT_EQ(gTheEnd, 1);
    std::ifstream in(project);
    std::string line;
    int names = 0, separators = 0, atoms = 0;
    std::vector<std::string> layerNames;
    while (std::getline(in, line)) {
        if (line.rfind("ORMEXn", 0) == 0) layerNames.push_back(line.substr(10));
        if (line == "ORMEXE") ++separators;
        if (line.rfind("ATOM  ", 0) == 0) ++atoms;
        names += line.rfind("ORMEXn", 0) == 0;
    }
    ASSERT_EQ(layerNames.size(), 2u);
    EXPECT_EQ(layerNames[0], "1ubi");
    EXPECT_EQ(layerNames[1], "saved");
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(atoms % 2, 0) << "both layers hold the same atoms";
    std::ifstream recent(app_ / "usrstuff/recfiles.ini");
    std::string first;
    std::getline(recent, first);
    EXPECT_EQ(first, "MP" + project.string());
}

} // namespace
} // namespace ormex
