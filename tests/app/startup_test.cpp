// Start-up's installation check, the run's private temporary folder, the open-document
// event and the quit road.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/events.h"
#include "app/menus.h"
#include "app/startup.h"
#include "core/fileutil.h"
#include "frame_fixture.h"
#include "model/records.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

// Runs the start-up check on throwaway folder trees and compares its result, the folder ids it
// sets and the tree on disk, which Listing turns into a set of relative names with "/" after
// folders. StartupTest keeps everything under one home folder, SplitFoldersTest separates data,
// user and temporary folders, and RunFoldersTest derives the folders from environment variables.
// The order is CheckInstallation, then MakeRunTempFolder, then CleanUp, which removes the run's
// folder. The remaining tests pass events and documents straight to their handlers and read the
// global window state.
std::set<std::string> Listing(const fs::path &root) {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    return out;
}

// Makes the parent folders too, so a list of file paths is enough to build a tree. An existing
// file is cut to the one line written here.
void Touch(const fs::path &p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x\n";
}

class StartupTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        char tmpl[] = "/tmp/ormex-frame-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        app_ = tmpl;
    }
    void TearDown() override {
        // Comes before app_ is removed because the run's folder can lie outside it: the tests run
        // as root get theirs under /tmp/ormex-0.
        RemoveRunTempFolder();
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so the base
        // class's TearDown still runs.
        fs::remove_all(app_, ec);
        FrameTest::TearDown();
    }
    // A complete installation.
    void Install() {
        Touch(app_ / "usrstuff/user.htm");
        Touch(app_ / "usrstuff/matrix/default.txt");
        Touch(app_ / "_stuff_/Rotolib.aa");
        // This file and ALA.tpl are the two whose absence gives a note and not a failure.
        Touch(app_ / "_stuff_/grmparam/bonds.prm");
        Touch(app_ / "_stuff_/grmtopol/ALA.tpl");
    }
    fs::path app_;
};

// Each item the program cannot run without, missing or there as something else (a named
// pipe or a folder where a file should be, a file where a folder should be): its message,
// the item and why, and nothing is made.
TEST_F(StartupTest, EachMissingItemGivesItsMessageAndNothingIsWritten) {
    // The reason is taken from the C library at run time, so the expected text matches its wording
    // on the machine that runs the test.
    const std::string missing = std::strerror(ENOENT);
    // The step is the number expected in InstallCheck::failed. Removing a folder also removes what
    // it holds, yet the folder is what gets reported: without usrstuff the answer is 1, not the 5
    // of the user.htm that went with it.
    struct Case {
        const char *item;
        const char *instead; // "" (removed), "fifo", "folder" or "file"
        int step;
        const char *message;
        std::string why;
    } cases[] = {
        {"usrstuff", "", 1, "Fatal Error: The folder 'usrstuff' is missing", missing},
        {"usrstuff/user.htm", "", 5,
         "Fatal Error: The file 'user.htm' is not in the 'usrstuff' folder", missing},
        {"usrstuff/user.htm", "fifo", 5,
         "Fatal Error: The file 'user.htm' is not in the 'usrstuff' folder", "it is a named pipe"},
        {"usrstuff/user.htm", "folder", 5,
         "Fatal Error: The file 'user.htm' is not in the 'usrstuff' folder", "it is a folder"},
        {"usrstuff/matrix", "", 6,
         "Fatal Error: The folder 'matrix' in in the 'usrstuff' directory is missing", missing},
        {"usrstuff/matrix", "file", 6,
         "Fatal Error: The folder 'matrix' in in the 'usrstuff' directory is missing",
         "it is a file"},
        {"usrstuff/matrix/default.txt", "", 7,
         "Fatal Error: The file 'default.txt' is not in the 'matrix' folder", missing},
        {"_stuff_", "", 8, "Fatal Error: The folder '_stuff_' is missing", missing},
        {"_stuff_/Rotolib.aa", "", 9,
         "Fatal Error: The file 'Rotolib.aa' is not in the '_stuff_' folder", missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.instead);
        // Each case starts from an empty folder. A named pipe left by the case before would make
        // Install hang, since opening a pipe for writing waits for a reader.
        fs::remove_all(app_);
        fs::create_directories(app_);
        Install();
        const fs::path item = app_ / c.item;
        // Takes away a file or a whole folder alike, which frees the name for the pipe, folder or
        // file put there next.
        fs::remove_all(item);
        if (std::string(c.instead) == "fifo") {
            ASSERT_EQ(mkfifo(item.c_str(), 0644), 0);
        } else if (std::string(c.instead) == "folder") {
            fs::create_directory(item);
        } else if (std::string(c.instead) == "file") {
            std::ofstream(item) << "x\n";
        }
        const auto before = Listing(app_);
        const InstallCheck r = CheckInstallation(FoldersInHome(app_.string()));
        EXPECT_EQ(r.failed, c.step);
        // For the pipe case the text ends in "(", the full path of user.htm, ": it is a named
        // pipe)".
        EXPECT_EQ(r.message, std::string(c.message) + " (" + item.string() + ": " + c.why + ")");
        // This holds for steps 5 to 9 as well, although failures of the temp and scripts folders
        // are numbered 3 and 4. The numbers identify the item and are not the order of the work:
        // folders are made only once the required items have been found.
        EXPECT_EQ(Listing(app_), before); // no download, temp or scripts folder made
    }
}

TEST_F(StartupTest, AFreshInstallationGetsItsWorkingFoldersAndTheIds) {
    Install();
    const InstallCheck r = CheckInstallation(FoldersInHome(app_.string()));
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(r.notes.empty());
    for (const char *d : {"download", "temp", "scripts"})
        EXPECT_TRUE(fs::is_directory(app_ / d)) << d;
    // The ids are handles that FolderPath turns back into paths. They are compared as paths
    // because the values of the handles do not matter.
    EXPECT_EQ(std::string(FolderPath(gStuffParID)), (app_ / "_stuff_").string());
    EXPECT_EQ(std::string(FolderPath(gMatrixParID)), (app_ / "usrstuff/matrix").string());
    EXPECT_EQ(std::string(FolderPath(gParamsParID)), (app_ / "_stuff_/grmparam").string());
    EXPECT_EQ(std::string(SetFilePath(gStuffParID, "Rotolib.aa")),
              (app_ / "_stuff_/Rotolib.aa").string());
}

TEST_F(StartupTest, MissingForceFieldFilesAreNotesOnly) {
    Install();
    // Two ways to lack the files: here the folder stays without its file, below the whole folder
    // goes. Both end in a note and an id of 0, and the notes are compared in order, parameters
    // before topology.
    fs::remove(app_ / "_stuff_/grmparam/bonds.prm");
    fs::remove_all(app_ / "_stuff_/grmtopol");
    const InstallCheck r = CheckInstallation(FoldersInHome(app_.string()));
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"bonds.prm is missing", "ALA.tpl is missing"}));
    EXPECT_EQ(gParamsParID, 0u);
    EXPECT_EQ(gTopologyParID, 0u);
}

TEST_F(StartupTest, AWorkingFolderThatCannotBeCreatedIsFatal) {
    Install();
    Touch(app_ / "scripts"); // a file where the folder should be
    const InstallCheck r = CheckInstallation(FoldersInHome(app_.string()));
    EXPECT_EQ(r.failed, 4);
    EXPECT_EQ(r.message,
              "Fatal Error: Cannot create the folder 'scripts' in ormex application folder (" +
                  (app_ / "scripts").string() + ": it exists and is not a folder)");
    // A temporary folder this user may not write (root may write any).
    if (geteuid() != 0) {
        // The blocking file goes first, so that the temp folder is the only thing left to fail.
        fs::remove(app_ / "scripts");
        fs::create_directory(app_ / "temp");
        fs::permissions(app_ / "temp", fs::perms(0555));
        const InstallCheck t = CheckInstallation(FoldersInHome(app_.string()));
        EXPECT_EQ(t.failed, 3);
        EXPECT_EQ(t.message,
                  "Fatal Error: Cannot create the folder 'temp' in ormex application folder (" +
                      (app_ / "temp").string() + ": it exists and is not writable (" +
                      std::strerror(EACCES) + "))");
        fs::permissions(app_ / "temp", fs::perms(0755));
    }
}

TEST_F(StartupTest, TheRunKeepsItsTemporaryFilesInAPrivateFolderRemovedAtQuit) {
    Install();
    ASSERT_EQ(CheckInstallation(FoldersInHome(app_.string())).failed, 0);
    Touch(app_ / "temp/other-run-file.txt"); // another run's file
    ASSERT_TRUE(MakeRunTempFolder(FoldersInHome(app_.string())));
    // Copied into a string now, because CleanUp sets the id to 0 and the path could not be looked
    // up afterwards.
    const std::string mine = FolderPath(gTempParID);
    ASSERT_EQ(fs::path(mine).parent_path(), app_ / "temp");
    struct stat st {};
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. What is left must give the owner full access
    // and nobody else any.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Touch(fs::path(mine) / "inputlog1.txt");
    Touch(fs::path(mine) / "scrap.txt");
    // A subfolder next to the files means the removal has to be recursive to succeed.
    fs::create_directories(fs::path(mine) / "sub");
    gNbPDBin = 1;
    CleanUp();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(app_ / "temp/other-run-file.txt"));
    EXPECT_EQ(gTempParID, 0u);
}

// The installed layout: the data in one folder, the user's folder and the temporary
// folder elsewhere (what FindRunFolders gives without ORMEX_HOME).
class SplitFoldersTest : public StartupTest {
  protected:
    void SetUp() override {
        // Has to run first, as it makes app_, from which the paths below are built.
        StartupTest::SetUp();
        folders_.data = (app_ / "share/ormex").string();
        folders_.user = (app_ / "config/ormex").string();
        folders_.temp = (app_ / "runtime/ormex").string();
        folders_.split = true;
        // Only the parent is made. The ormex folder inside it is left to the check, so that its
        // mode can be tested, or to a test that puts a link there. The config folder is left out
        // altogether.
        fs::create_directories(app_ / "runtime");
        const fs::path data = folders_.data;
        Touch(data / "usrstuff/user.htm");
        Touch(data / "usrstuff/matrix/default.txt");
        // No case expects a failure over this file. It shows that the copy takes in everything in
        // usrstuff, and it later serves as the file the user edits.
        Touch(data / "usrstuff/customcolor.txt");
        Touch(data / "_stuff_/Rotolib.aa");
        Touch(data / "_stuff_/grmparam/bonds.prm");
        Touch(data / "_stuff_/grmtopol/ALA.tpl");
    }
    RunFolders folders_;
};

TEST_F(SplitFoldersTest, AFirstRunMakesTheUsersFolderFromTheInstalledDefaults) {
    const auto installed = Listing(folders_.data);
    const InstallCheck r = CheckInstallation(folders_);
    ASSERT_EQ(r.failed, 0) << r.message;
    EXPECT_EQ(Listing(folders_.data), installed) << "nothing is written into the installation";
    EXPECT_EQ(Listing(fs::path(folders_.user) / "usrstuff"),
              Listing(fs::path(folders_.data) / "usrstuff"));
    // Comparing whole sets makes an extra entry fail as well as a missing one, which is how a
    // leftover partial copy would show.
    EXPECT_EQ(Listing(folders_.user),
              (std::set<std::string>{"download/", "scripts/", "usrstuff/",
                                     "usrstuff/customcolor.txt", "usrstuff/matrix/",
                                     "usrstuff/matrix/default.txt", "usrstuff/user.htm"}))
        << "no half-made copy is left beside it";
    // What the user may edit resolves to the user's folder, while _stuff_ and the parameters below
    // it are used straight from the installed data.
    EXPECT_EQ(std::string(FolderPath(gUsrStuffParID)), folders_.user + "/usrstuff");
    EXPECT_EQ(std::string(FolderPath(gMatrixParID)), folders_.user + "/usrstuff/matrix");
    EXPECT_EQ(std::string(FolderPath(gDownloadParID)), folders_.user + "/download");
    EXPECT_EQ(std::string(FolderPath(gScriptsParID)), folders_.user + "/scripts");
    EXPECT_EQ(std::string(FolderPath(gStuffParID)), folders_.data + "/_stuff_");
    EXPECT_EQ(std::string(FolderPath(gParamsParID)), folders_.data + "/_stuff_/grmparam");
    struct stat st {};
    ASSERT_EQ(stat(folders_.temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(MakeRunTempFolder(folders_));
    EXPECT_EQ(fs::path(FolderPath(gTempParID)).parent_path(), fs::path(folders_.temp));
}

TEST_F(SplitFoldersTest, ALaterRunKeepsTheUsersChanges) {
    // This first check makes the user's copy. The second one below finds usrstuff in place and
    // must neither overwrite it nor fill its gaps.
    ASSERT_EQ(CheckInstallation(folders_).failed, 0);
    const fs::path usr = fs::path(folders_.user) / "usrstuff";
    std::ofstream(usr / "customcolor.txt") << "mine\n";
    fs::remove(usr / "user.htm"); // a file the user removed is not brought back...
    Touch(usr / "matrix/mine.txt");
    const InstallCheck r = CheckInstallation(folders_);
    EXPECT_EQ(r.failed, 5) << "...and the check says so";
    std::ifstream in(usr / "customcolor.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "mine");
    EXPECT_TRUE(fs::exists(usr / "matrix/mine.txt"));
}

TEST_F(SplitFoldersTest, ABrokenInstallationGivesItsMessageAndMakesNoUserFolder) {
    struct Case {
        const char *remove;
        int step;
        // True where the copy was made before the failure: a missing folder stops the check early,
        // but without default.txt the copy still goes ahead and step 7 fails after it.
        bool userFolderMade;
    } cases[] = {
        {"usrstuff", 1, false}, {"_stuff_", 8, false}, {"usrstuff/matrix/default.txt", 7, true}};
    const fs::path kept = app_ / "kept";
    // An intact copy of the data, from which each case restores what the previous one removed.
    fs::copy(folders_.data, kept, fs::copy_options::recursive);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remove);
        fs::remove_all(folders_.user);
        // The damaged data has to go before it is restored, since fs::copy with these options
        // throws on a file that already exists.
        fs::remove_all(folders_.data);
        fs::copy(kept, folders_.data, fs::copy_options::recursive);
        fs::remove_all(fs::path(folders_.data) / c.remove);
        const InstallCheck r = CheckInstallation(folders_);
        EXPECT_EQ(r.failed, c.step) << r.message;
        EXPECT_EQ(fs::exists(folders_.user), c.userFolderMade);
    }
}

TEST_F(SplitFoldersTest, ATemporaryFolderNotPrivatelyOursIsRefused) {
    fs::create_directories(app_ / "elsewhere");
    // The link leads to a real folder that can be written to, so following it would succeed. The
    // refusal has to come from looking at the link itself.
    fs::create_directory_symlink(app_ / "elsewhere", folders_.temp);
    InstallCheck r = CheckInstallation(folders_);
    EXPECT_EQ(r.failed, 3);
    EXPECT_EQ(r.message, "Fatal Error: Cannot create the folder 'temp' at " + folders_.temp +
                             " (it is a link)");
    std::string fatal;
    // MakeRunTempFolder refuses the link on its own account and hands back the same message, so it
    // does not depend on the caller having heeded the check.
    EXPECT_FALSE(MakeRunTempFolder(folders_, &fatal));
    EXPECT_EQ(fatal, r.message);
    EXPECT_TRUE(fs::is_empty(app_ / "elsewhere"));

    // Removes the link and not the folder it points to.
    fs::remove(folders_.temp);
    fs::create_directory(folders_.temp);
    // Set in a separate step because the mode of a newly created folder is reduced by the
    // process's umask.
    fs::permissions(folders_.temp, fs::perms(0777));
    ASSERT_EQ(CheckInstallation(folders_).failed, 0) << "our own folder is made private";
    EXPECT_EQ(fs::status(folders_.temp).permissions(), fs::perms(0700));

    // Another user's temporary folder is left to that user: the run keeps its files in its
    // own /tmp/ormex-UID (only root can hand a folder to another user).
    if (geteuid() == 0) {
        // The folder now has mode 0700 but another owner. Root could still write to it, so
        // permissions cannot decide the matter, only the owner can. Unlike the link, this is no
        // failure: the check passes and another place is used.
        ASSERT_EQ(chown(folders_.temp.c_str(), 65534, 65534), 0);
        EXPECT_EQ(CheckInstallation(folders_).failed, 0);
        ASSERT_TRUE(MakeRunTempFolder(folders_));
        EXPECT_EQ(fs::path(FolderPath(gTempParID)).parent_path(), fs::path("/tmp/ormex-0"));
        EXPECT_TRUE(fs::is_empty(folders_.temp));
    }
}

// A run as root whose user's folder and runtime folder lie in another user's home (sudo
// keeping HOME and XDG_RUNTIME_DIR): every folder and file it makes there is that user's, so
// that the user's own next run goes on, and its temporary folder is its own, outside.
TEST_F(SplitFoldersTest, ARunAsRootInAUsersHomeMakesWhatItMakesThereTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "a home of another user is made by root only";
    constexpr uid_t kUser = 65534;
    const fs::path home = app_ / "home";
    // Only home and run exist beforehand. The .config folder is missing on purpose, so that the
    // check has to make it and hand it over like the rest.
    fs::create_directories(home / "run");
    ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chown((home / "run").c_str(), kUser, kUser), 0);
    folders_.user = (home / ".config/ormex").string();
    folders_.temp = (home / "run/ormex").string();
    const InstallCheck r = CheckInstallation(folders_);
    ASSERT_EQ(r.failed, 0) << r.message;
    ASSERT_TRUE(MakeRunTempFolder(folders_));
    EXPECT_EQ(fs::path(FolderPath(gTempParID)).parent_path(), fs::path("/tmp/ormex-0"));
    EXPECT_EQ(Listing(home / ".config/ormex/usrstuff"),
              Listing(fs::path(folders_.data) / "usrstuff"));
    int entries = 0;
    for (const auto &e : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        // lstat looks at an entry itself, so the owner of a link would be tested and not that of
        // its target.
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser) << e.path();
        EXPECT_EQ(st.st_gid, kUser) << e.path();
        ++entries;
    }
    // The 4 entries are customcolor.txt, matrix, matrix/default.txt and user.htm, which makes 1 +
    // 1 + 1 + 1 + 4 + 1 + 1 = 10. The count also keeps the ownership checks from passing on an
    // empty walk.
    EXPECT_EQ(entries, 10) << "run, .config, ormex, usrstuff and its 4 entries, download, scripts";
    EXPECT_FALSE(fs::exists(folders_.temp)) << "nothing made in the user's runtime folder";
}

// The folders a run takes from its environment.
class RunFoldersTest : public ::testing::Test {
  protected:
    // Only variables that are set get saved, as copies, because getenv's pointer may not outlive a
    // later change. One that was unset is therefore cleared by TearDown and stays unset.
    void SetUp() override {
        for (const char *v : kVars)
            if (const char *old = std::getenv(v)) saved_.emplace_back(v, old);
    }
    void TearDown() override {
        for (const char *v : kVars)
            unsetenv(v);
        for (const auto &[name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    // The order has to match the values array in the test below, which pairs the two by index.
    static constexpr const char *kVars[] = {"ORMEX_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                            "HOME"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RunFoldersTest, TheEnvironmentChoosesTheUsersAndTheTemporaryFolders) {
    const std::string uid = std::to_string(static_cast<unsigned long>(geteuid()));
    // A null pointer leaves its variable unset, while "" sets it to nothing. An XDG value counts
    // only if it is an absolute path, and the runtime folder must also exist: "relative/cfg" falls
    // back to /h/.config/ormex and /no/such/folder to /tmp/ormex- and the uid, whereas /proc is
    // accepted. ORMEX_HOME outranks them all, and its trailing slash is cut.
    struct Case {
        const char *home, *config, *runtime, *homeVar;
        std::string user, temp;
    } cases[] = {
        {nullptr, "/cfg", "/proc", "/h", "/cfg/ormex", "/proc/ormex"},
        {nullptr, nullptr, nullptr, "/h", "/h/.config/ormex", "/tmp/ormex-" + uid},
        {nullptr, "relative/cfg", "relative", "/h/", "/h/.config/ormex", "/tmp/ormex-" + uid},
        {nullptr, "", "/no/such/folder", "/h", "/h/.config/ormex", "/tmp/ormex-" + uid},
        {"/inst/", "/cfg", "/proc", "/h", "/inst", "/inst/temp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user + " " + c.temp);
        // Clears what the previous case set, since a null in this one would otherwise leave the
        // old value in force.
        for (const char *v : kVars)
            unsetenv(v);
        const char *values[] = {c.home, c.config, c.runtime, c.homeVar};
        for (size_t i = 0; i < 4; ++i)
            if (values[i]) setenv(kVars[i], values[i], 1);
        const RunFolders f = FindRunFolders("ormex");
        EXPECT_EQ(f.user, c.user);
        EXPECT_EQ(f.temp, c.temp);
        EXPECT_EQ(f.split, c.home == nullptr);
        if (c.home) {
            EXPECT_EQ(f.data, "/inst");
        }
    }
    // A build tree: the data is beside the executable (this test program's folder).
    unsetenv("ORMEX_HOME");
    // The last case left ORMEX_HOME at /inst, hence the unset before this. canonical follows the
    // /proc link to the real path of the running program.
    EXPECT_EQ(fs::path(FindRunFolders("ormex").data),
              fs::canonical("/proc/self/exe").parent_path());
}

TEST_F(StartupTest, CleanUpSavesThePreferences) {
    Install();
    // CleanUp writes Default.prf into the usrstuff folder, so the check that finds this folder has
    // to come first.
    ASSERT_EQ(CheckInstallation(FoldersInHome(app_.string())).failed, 0);
    ASSERT_TRUE(MakeRunTempFolder(FoldersInHome(app_.string())));
    InitGlobals();
    CleanUp();
    EXPECT_TRUE(fs::exists(app_ / "usrstuff/Default.prf"));
}

TEST_F(StartupTest, QuitFromTheMenuEndsTheLoopAndRemembersTheSideWindows) {
    BuildMenuBar();
    CreateToolWindow();
    EventRecord e;
    e.what = kMenuCommand;
    // The menu goes in the high 16 bits and the item in the low ones, the same packing that
    // MenuKey returns for the quit key in the next test.
    e.message = (static_cast<u32>(kMenuFile) << 16) | kFileQuit;
    DispatchEvent(e);
    EXPECT_EQ(gTheEnd, 1);
    EXPECT_EQ(ToolWind.window, nullptr);
    // Just the tool window was opened here, so the control window is remembered as not shown.
    EXPECT_EQ(gAutoShowControlWind, 0);
}

TEST_F(StartupTest, TheQuitKeyIsBoundToTheMenu) {
    BuildMenuBar();
    EXPECT_EQ(MenuKey('q', 0), (static_cast<u32>(kMenuFile) << 16) | kFileQuit);
}

TEST_F(StartupTest, ClosingTheToolWindowRemovesTheLayersAndTheGraphicWindow) {
    CreateToolWindow();
    CreateModelGraficsWindow(300, 300);
    ASSERT_NE(GraphicWind.window, nullptr);
    EventRecord e;
    e.what = kWindowClose;
    e.window = ToolWind.window;
    DispatchEvent(e);
    EXPECT_EQ(ToolWind.window, nullptr);
    EXPECT_EQ(GraphicWind.window, nullptr);
    EXPECT_EQ(CurTool, 0);
    // Closing the tool window clears the work but does not quit, unlike the menu command tested
    // above.
    EXPECT_EQ(gTheEnd, 0);
}

} // namespace
} // namespace ormex

#include "prefs/prefs.h"

namespace ormex {
namespace {

TEST_F(StartupTest, AFullLayerTableStopsTheDocumentsWithANote) {
    // nbLayer is the index of the last layer, so 127 stands for 128 layers.
    nbLayer = 127; // the table is full
    const fs::path doc = app_ / "a.pdb";
    std::ofstream(doc) << "END\n";
    // Two documents are passed but a single message is expected below: the first refusal ends the
    // whole list.
    OpenDocEvent({doc.string(), doc.string()});
    // Back to no layers before the ASSERT, which may leave the test early. Otherwise the clean-up
    // could take the 128 layers, never filled, for real ones.
    nbLayer = -1;
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("Not all molecules could be added"), std::string::npos);
    EXPECT_EQ(ToolWind.window, nullptr);
}

TEST_F(StartupTest, APreferencesFileOpenedFromOutsideIsRead) {
    InitGlobals();
    gRockStep = 7.5;
    const fs::path prf = app_ / "mine.prf";
    ASSERT_EQ(DoSavePrefs(prf.c_str()), 0u);
    // Restores the default, so that a 7.5 seen later can only have come from the file. The
    // assertion after it makes sure that the default is a different number.
    InitGlobals();
    ASSERT_NE(gRockStep, 7.5);
    // The answer is queued before the event because the question is asked while OpenDocEvent runs.
    headless::AnswerAlert(2, 195); // "Use them in place of the current ones?" Yes
    OpenDocEvent({prf.string()});
    EXPECT_DOUBLE_EQ(gRockStep, 7.5);
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_EQ(ToolWind.window, nullptr); // not opened as a structure
}

} // namespace
} // namespace ormex
