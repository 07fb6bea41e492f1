// Paths too long for the program's path buffers: a path of 1,030 characters whose first
// 1,023 characters name another file that exists is refused whole with "The file name is too
// long: PATH (1030 characters; at most 1023 fit)." (PATH shortened in its middle) wherever
// the frame takes a chosen or given path (the choosers of File > Open and of the saves, the
// tool window's text icon, the command line and dropped files, the loading road, the recent
// files); the other file, which a shortened copy of the path names, is never opened or
// written.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/events.h"
#include "app/files.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app/text_windows.h"
#include "app/windows.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "long_path.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "read_file.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

// A structure of two glycines whose residue name tells the files apart.
std::string Pdb(const char *residue) {
    std::string text;
    int serial = 1;
    char line[96];
    for (int g = 0; g < 2; ++g)
        for (const char *atom : {"N", "CA", "C", "O"}) {
            std::snprintf(line, sizeof line,
                          "ATOM  %5d  %-3s %3s A%4d    %8.3f%8.3f%8.3f  1.00 20.00           %c\n",
                          serial++, atom, residue, g + 1, 3.8 * g + (atom[0] == 'C' ? 1.0 : 0.0),
                          atom[0] == 'O' ? 1.2 : 0.0, 0.0, atom[0]);
            text += line;
        }
    return text + "END\n";
}

class LongPathsTest : public FolderMenuTest {
  protected:
    LongPathsTest() : FolderMenuTest("longpaths") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        InstallTextWindowServices();
        ASSERT_EQ(CreateToolWindow(), 0u);
        path_ = testing_util::MakeLongPath(dir_ + "/long", Pdb("GLY"), Pdb("SER"));
        ASSERT_EQ(path_.whole.size(), 1030u);
        ASSERT_EQ(path_.shortened, path_.whole.substr(0, kPathMax - 1));
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ResetUiServices();
        FolderMenuTest::TearDown();
    }
    // Every file under the folder of the long paths, with its content.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto &e : fs::recursive_directory_iterator(dir_ + "/long"))
            if (e.is_regular_file())
                files.push_back(e.path().string() + "\n" + testing_util::ReadFile(e.path()));
        std::sort(files.begin(), files.end());
        return files;
    }
    static bool AnyTextWindow() {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window) return true;
        return false;
    }
    // A click in the tool window's content, dispatched as the event loop does.
    static void ClickInToolWindow(i16 h, i16 v, u16 modifiers) {
        SelectWindow(ToolWind.window);
        DispatchContentEvent(ToolWind.window, kMouseDown, h, v, 0, modifiers);
    }
    // The messages shown since the first `from`.
    static std::vector<std::string> MessagesFrom(size_t from) {
        const std::vector<std::string> &all = headless::Messages();
        return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
    }
    static void Menu(i16 menu, i16 item) {
        UpdateMenus();
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u32>(item));
    }
    testing_util::LongPath path_;
};

// Every way in which the frame opens a path the user chose or gave: the path is refused with
// the one message, no layer is loaded and no text window opens (the file of the shortened
// path, a structure too, would give one or the other).
TEST_F(LongPathsTest, ALongPathIsRefusedWholeWhereverTheFrameOpensIt) {
    const std::string whole = path_.whole;
    struct Route {
        const char *name;
        bool chooser; // the route asks for the file with the open chooser
        std::function<void()> open;
    };
    const Route routes[] = {
        {"File > Open PDB File...", true, [] { Menu(kMenuFile, kFileOpenPDB); }},
        {"File > Open MOL (SDF) File...", true, [] { Menu(kMenuFile, 3); }},
        {"Option-click on the tool window's text icon", true,
         [] { ClickInToolWindow(20, 45, kOptionKey); }},
        {"a document of the command line or dropped on the program", false,
         [&] { OpenDocEvent({whole}); }},
        {"the loading road (scripts, recent files, imports)", false,
         [&] { OpenDocumentFile(whole, 1); }},
    };
    const std::vector<std::string> files = Files();
    for (const Route &r : routes) {
        SCOPED_TRACE(r.name);
        const size_t shown = headless::Messages().size();
        if (r.chooser) headless::AnswerOpenFile(whole);
        r.open();
        // The note names the path (shortened in its middle) and its length.
        EXPECT_EQ(MessagesFrom(shown), std::vector<std::string>{FileNameTooLongNote(whole)});
        EXPECT_EQ(nbLayer, -1) << "a layer was loaded from " << PDB[0].path;
        EXPECT_FALSE(AnyTextWindow());
        EXPECT_EQ(nbTextFiles, 0u);
        EXPECT_NE(std::string(gPathAndFilename), path_.shortened);
        EXPECT_TRUE(headless::PendingAnswers().empty());
        EXPECT_EQ(Files(), files);
    }
    // The same file by a path that fits opens as it should.
    EXPECT_EQ(OpenDocumentFile(path_.shortened, 1), 0u);
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(std::string(PDB[0].path), path_.shortened);
}

// Every save that asks where to write: the path is refused with the one message (noted as a
// failed write, so that a run without a screen ends with a failure status) before anything
// is written; neither the file of the whole path nor the one of the shortened path changes.
TEST_F(LongPathsTest, ALongPathIsRefusedWholeWhereverTheFrameSavesToIt) {
    const std::string layerFile = dir_ + "/layer.pdb";
    std::ofstream(layerFile) << Pdb("ALA");
    ASSERT_EQ(OpenDocumentFile(layerFile, 1), 0u);
    ASSERT_EQ(nbLayer, 0);
    const std::string whole = path_.whole;
    struct Route {
        const char *name;
        std::function<void()> save;
    };
    const Route routes[] = {
        {"File > Save > Current Layer...", [] { Menu(kMenuSave, 1); }},
        {"the save chooser of the other saves (SaveFile)",
         [] {
             EXPECT_EQ(SaveFile(5), 1u);
             EXPECT_STREQ(gPathAndFilename, "");
         }},
        {"File > Save > Pov-Ray Scene...", [] { Menu(kMenuSave, 19); }},
        {"File > Save > Image...", [] { Menu(kMenuSave, 15); }},
    };
    const std::vector<std::string> files = Files();
    for (const Route &r : routes) {
        SCOPED_TRACE(r.name);
        const size_t shown = headless::Messages().size();
        ClearFailedWrites();
        headless::AnswerSaveFile(whole); // every save asks where to write
        r.save();
        // The note names the path (shortened in its middle) and its length.
        EXPECT_EQ(MessagesFrom(shown), std::vector<std::string>{FileNameTooLongNote(whole)});
        EXPECT_TRUE(AnyWriteFailed());
        EXPECT_TRUE(headless::PendingAnswers().empty());
        EXPECT_EQ(Files(), files);
    }
}

// The recent files keep paths in fixed entries: a line of the list too long for an entry
// leaves its slot empty (it would open the file of the shortened path), and a path too long
// is never recorded.
TEST_F(LongPathsTest, TheRecentFilesNeverHoldAShortenedPath) {
    const std::string fits = dir_ + "/fits.pdb";
    std::ofstream(fits) << Pdb("ALA");
    const std::string list = dir_ + "/usrstuff/recfiles.ini";
    std::ofstream(list) << "MP" << path_.whole << "\n0 0\nP" << fits << "\n0 0\n";
    ASSERT_EQ(LoadRecentFilesNames(list.c_str()), 0u);
    EXPECT_FALSE(RecentSlotHoldsFile(0)) << gRecentFiles[0].path;
    EXPECT_TRUE(RecentSlotHoldsFile(1));
    EXPECT_EQ(std::string(gRecentFiles[1].path), fits);
    DoOpenRecentFile(0, 1);
    EXPECT_EQ(nbLayer, -1);
    DoOpenRecentFile(1, 1);
    EXPECT_EQ(nbLayer, 0);

    const auto paths = [] {
        std::vector<std::string> out;
        for (const RecentFileEntry &e : gRecentFiles)
            out.push_back(e.path);
        return out;
    };
    const std::vector<std::string> before = paths();
    AddRecentPath(path_.whole.c_str(), 'P');
    EXPECT_EQ(paths(), before);
    AddRecentPath(path_.shortened.c_str(), 'P');
    EXPECT_EQ(std::string(gRecentFiles[0].path), path_.shortened); // a path that fits
}

} // namespace
} // namespace ormex
