// Fixtures of the frame's tests that work on files: private usrstuff and temp folders with
// the menu bar built (FolderMenuTest), and a whole private installation for runs of the
// whole program (InstallationTest).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/menus.h"
#include "app/startup.h"
#include "app/window_records.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "frame_fixture.h"

namespace ormex {

// The file at path opened in a new text window (as Option-click on the text icon opens a
// file): the window's slot, or -1.
inline int OpenTextWindowAt(const std::string &path) {
    bool before[kMaxTextWindows];
    for (int s = 0; s < kMaxTextWindows; ++s)
        before[s] = textWind[s].window != nullptr;
    if (OpenTextFileAt(path.c_str(), 1) != 0) return -1;
    for (int s = 0; s < kMaxTextWindows; ++s)
        if (textWind[s].window && !before[s]) return s;
    return -1;
}

// A folder of its own per test (/tmp/ormex_TAG_PID_TEST) holding usrstuff and temp, which
// the program's folders name, and the menu bar built.
class FolderMenuTest : public FrameTest {
  protected:
    explicit FolderMenuTest(std::string tag) : tag_(std::move(tag)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        FrameTest::SetUp();
        dir_ = (fs::temp_directory_path() /
                ("ormex_" + tag_ + "_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/usrstuff");
        fs::create_directories(dir_ + "/temp");
        SetFolderPath(kFolderUsrStuff, (dir_ + "/usrstuff").c_str());
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderTemp, (dir_ + "/temp").c_str());
        gTempParID = kFolderTemp;
        BuildMenuBar();
    }
    void TearDown() override {
        FrameTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;

  private:
    std::string tag_;
};

// The whole program run headless on a private installation: a temporary folder with the
// least of usrstuff and _stuff_ (the rotamer library of the build) that ORMEX_HOME names
// while the test runs, AppMain called with an argument list, and the run folders it leaves.
class InstallationTest : public FrameTest {
  protected:
    // tag names the temporary folder (/tmp/ormex-TAG-XXXXXX).
    explicit InstallationTest(std::string tag) : tag_(std::move(tag)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        FrameTest::SetUp();
        const fs::path rotolib = fs::path(ORMEX_BIN_DIR) / "_stuff_/Rotolib.aa";
        if (!fs::exists(rotolib)) GTEST_SKIP() << "no rotamer library in " << ORMEX_BIN_DIR;
        std::string tmpl = "/tmp/ormex-" + tag_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        app_ = tmpl;
        fs::create_directories(app_ / "usrstuff/matrix");
        fs::create_directories(app_ / "_stuff_");
        std::ofstream(app_ / "usrstuff/user.htm") << "<html></html>\n";
        std::ofstream(app_ / "usrstuff/matrix/default.txt") << "\n";
        fs::copy_file(rotolib, app_ / "_stuff_/Rotolib.aa");
        const char *old = std::getenv("ORMEX_HOME");
        oldHome_ = old ? old : "";
        hadHome_ = old != nullptr;
        setenv("ORMEX_HOME", app_.c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_)
            setenv("ORMEX_HOME", oldHome_.c_str(), 1);
        else
            unsetenv("ORMEX_HOME");
        std::error_code ec;
        if (!app_.empty()) std::filesystem::remove_all(app_, ec);
        FrameTest::TearDown(); // also takes back the services the start-up installed
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "ormex");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return AppMain(static_cast<int>(args.size()), argv.data());
    }
    size_t RunFolders() const {
        size_t n = 0;
        if (std::filesystem::exists(app_ / "temp"))
            for (const auto &e : std::filesystem::directory_iterator(app_ / "temp"))
                n += e.path().filename().string().rfind("run-", 0) == 0 ? 1 : 0;
        return n;
    }

    std::filesystem::path app_;

  private:
    std::string tag_;
    std::string oldHome_;
    bool hadHome_ = false;
};

} // namespace ormex
