// The Prefs menu's file items (open, save as, reset, the last item again) and the Help menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "settings/settings.h"
#include "start_state.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {
namespace {

// Runs the Prefs and Help menu handlers straight from the command table, with the answers to their
// file dialogs queued beforehand as replay text. SetUp makes a directory for the process,
// registers it as the user folder, so that Default.prf lands there, and fills an emptied command
// table. A test then queues answers with Replay, calls Choose, and looks at the settings, the
// files on disk or the recorded headless messages.
class PrefsMenusTest : public StartStateTest {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        StartStateTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ormex_prefs_menus_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderUsrStuff, dir.string().c_str());
        ClearMenuCommands();
        RegisterPrefsMenuCommands();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        StartStateTest::TearDown();
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
    static void Choose(i16 menu, i16 item) {
        const MenuCommand *c = FindMenuCommand(menu, item);
        // The assertion returns from Choose only, not from the calling test: a missing command is
        // reported and its handler is not called, but the test goes on.
        ASSERT_NE(c, nullptr) << menu << " " << item;
        c->handler(static_cast<u16>(item));
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PrefsMenusTest, SaveAsThenOpenBringsTheSettingsBack) {
    gRockStep = 4.5;
    const std::string path = (dir / "mine.prf").string();
    Replay("answer save \"" + path + "\"\n");
    Choose(kMenuPrefs, 3);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(dir / "Default.prf")); // no save to the default file
    // Another value goes in between, so only reading the file can bring 4.5 back. 4.5 is exact in
    // binary, which lets the test compare without a tolerance.
    gRockStep = 1;
    Replay("answer open \"" + path + "\"\n");
    Choose(kMenuPrefs, 2);
    EXPECT_EQ(gRockStep, 4.5);
    // The last item handled was the open item: item 1 asks for a file again.
    Replay("answer open cancel\n");
    Choose(kMenuPrefs, 1);
    EXPECT_TRUE(headless::Failures().empty())
        << (headless::Failures().empty() ? "" : headless::Failures()[0]);
}

TEST_F(PrefsMenusTest, OpeningAFileThatIsNotPreferencesChangesNothing) {
    const std::string path = (dir / "junk.prf").string();
    std::ofstream(path) << "not preferences\n1 2 3\n";
    gRockStep = 2.25;
    Replay("answer open \"" + path + "\"\n");
    Choose(kMenuPrefs, 2);
    EXPECT_EQ(gRockStep, 2.25);
    EXPECT_TRUE(Shown("This is not a valid Preferences file"));
}

TEST_F(PrefsMenusTest, ResetGivesFactoryValuesAndWritesTheFile) {
    InitDefaultSettings();
    const f64 factory = gRockStep;
    gRockStep = factory + 3;
    Choose(kMenuPrefs, 4);
    EXPECT_EQ(gRockStep, factory);
    ASSERT_TRUE(std::filesystem::exists(dir / "Default.prf"));
    // Memory already holds the factory value here, so it is spoiled again: the last check then
    // passes only if the file itself holds the factory value. ReadPrefs returns 0 on success.
    gRockStep = factory + 3;
    ASSERT_EQ(ReadPrefs((dir / "Default.prf").string().c_str()), 0u);
    EXPECT_EQ(gRockStep, factory);
}

TEST_F(PrefsMenusTest, HelpItemsOpenTheirTextsInTextWindows) {
    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderStuff, stuff.c_str());
    InstallTextWindowServices();
    for (i16 item : {2, 3, 4, 5, 6, 7, 8, 10, 11, 12}) {
        // The count is taken again for each item, so every item has to open one new window even
        // while the earlier ones stay open.
        const u32 before = nbTextFiles;
        Choose(kMenuHelp, item);
        EXPECT_EQ(nbTextFiles, before + 1) << item;
    }
    EXPECT_EQ(FindMenuCommand(kMenuHelp, 9), nullptr); // the separator
    // All slots are closed, whichever the items used, so that no text window is left for a later
    // test; the services installed above are reset only after that.
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        CloseTextFile(s);
    ResetUiServices();
}

} // namespace
} // namespace ormex
