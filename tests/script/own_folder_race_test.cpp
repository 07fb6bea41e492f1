// A run as root in the home of an ordinary user (uid 65534) while that user swaps one of the
// program's folders (usrstuff, download, scripts, or the whole home two levels above the
// files) back and forth with their own link to a folder of root's (mode 700) that holds root's
// private files (mode 600) under the program's names: the preferences, the list of recent
// files, the names the saves use, a download, a script. The program checks a folder and then
// uses it many times over, so each try races the swaps: whatever it meets, nothing is created,
// replaced, renamed, opened or read in root's folder (watched by inotify), none of root's bytes
// reach the run (its settings, its recent list, its layers, what a script prints) or the
// user's files, each save lands in the user's folder or is refused, said and counted as a
// failed write, and a download opened after it was stored is the file the run stored. Every
// tenth try finds the folder in place all along, so that the work is also seen to land.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../name_swapper.h"
#include "../net/http_server_process.h"
#include "../other_users_link.h"
#include "app/menus.h"
#include "app/recent.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "platform/platform.h"
#include "prefs/prefs.h"
#include "script/menus.h"
#include "script_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using testing::kLinkOwner;
using testing_util::ReadFileAt;

constexpr int kTries = 60;
constexpr char kRootPrefsSecret[] = "/root-secret-pdb-folder";
constexpr char kRootRecentSecret[] = "/root-secret-entry.pdb";
constexpr char kRootScriptSecret[] = "root's secret script";
// Root's copy of the download is the served structure moved this far along x.
constexpr double kRootShift = 500.0;

// The work a try does in the user's folders.
enum Work : unsigned {
    kPrefs = 1,          // the preferences read at start, then saved
    kRecent = 2,         // the recent list read at start, then a file added (saved at once)
    kSaveInUsrstuff = 4, // a script's save and scene export in usrstuff
    kSaveInDownload = 8, // a script's save in download
    kFetch = 16,         // a structure fetched over HTTP into download and opened
    kScript = 32,        // the script of the scripts folder run from its menu
};

struct RaceCase {
    const char *name;
    const char *swapped;  // relative to the user's Unix home: "ormex/usrstuff", "ormex" ...
    const char *rootSide; // root's folder the link leads to, relative to root's tree
    unsigned work;
};

class OwnFolderRaceTest : public ScriptTest, public ::testing::WithParamInterface<RaceCase> {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "a home of another user is made by root only";
        RegisterScriptMenuCommands();
        BuildMenuBar();
        ASSERT_EQ(RunBody("open \"" + (fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string() + "\";"),
                  0)
            << Alerts();
        char tmpl[] = "/tmp/ormex-ownrace-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        // The user's Unix home and, in it, the program's home with its folders: all the user's.
        user_ = base_ / "user";
        home_ = user_ / "ormex";
        for (const fs::path &p :
             {user_, home_, home_ / "usrstuff", home_ / "download", home_ / "scripts"}) {
            fs::create_directory(p);
            ASSERT_EQ(chown(p.c_str(), kLinkOwner, kLinkOwner), 0);
        }
        WriteUsers(home_ / "scripts" / "run.txt",
                   "please do\nprint on stdout;\nprint \"the user's script\";\nthank you\n");
        MakeRootTree();
        SetFolderPath(kFolderUsrStuff, (home_ / "usrstuff").c_str());
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderDownload, (home_ / "download").c_str());
        gDownloadParID = kFolderDownload;
        SetFolderPath(kFolderScripts, (home_ / "scripts").c_str());
        gScriptsParID = kFolderScripts;
        // The served structure.
        fs::create_directory(base_ / "replies");
        fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", base_ / "replies" / "1abc.pdb");
        ASSERT_TRUE(http_.Start((base_ / "replies").string(), (base_ / "requests.log").string()));
        std::snprintf(kStructureArchiveBase, sizeof kStructureArchiveBase, "http://127.0.0.1:%d",
                      http_.Port());
    }
    void TearDown() override {
        http_.Stop();
        if (watch_ >= 0) close(watch_);
        ORMEX_PDB_PATH[0] = 0;
        InitRecentFiles();
        std::error_code ec;
        if (!base_.empty()) fs::remove_all(base_, ec);
        ScriptTest::TearDown();
    }

    static void WriteUsers(const fs::path &p, const std::string &text) {
        std::ofstream(p) << text;
        ASSERT_EQ(chown(p.c_str(), kLinkOwner, kLinkOwner), 0);
    }
    static void WritePrivate(const fs::path &p, const std::string &text) {
        std::ofstream(p, std::ios::binary) << text;
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }

    // Root's tree: a folder of the program's layout (mode 700) whose every folder holds root's
    // private files under the program's names.
    void MakeRootTree() {
        root_ = base_ / "root";
        // Root's preferences: the factory settings with a folder of root's own.
        std::snprintf(ORMEX_PDB_PATH, sizeof ORMEX_PDB_PATH, "%s", kRootPrefsSecret);
        ASSERT_EQ(DoSavePrefs((base_ / "made.prf").c_str()), 0u);
        ORMEX_PDB_PATH[0] = 0;
        const std::string prefs = ReadFile(base_ / "made.prf");
        ASSERT_NE(prefs.find(kRootPrefsSecret), std::string::npos);
        std::string structure = ReadFile(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb"), moved;
        std::istringstream lines(structure);
        for (std::string line; std::getline(lines, line);) {
            if ((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() > 38) {
                char x[9];
                std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + kRootShift);
                line.replace(30, 8, x);
            }
            moved += line + "\n";
        }
        for (const fs::path &folder :
             {root_, root_ / "usrstuff", root_ / "download", root_ / "scripts"}) {
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            WritePrivate(folder / "Default.prf", prefs);
            WritePrivate(folder / "recfiles.ini",
                         std::string("MP") + kRootRecentSecret + "\n0 0\n");
            for (const char *name : {"u.pdb", "d.pdb", "s.pov", "s.inc"})
                WritePrivate(folder / name, std::string("root's ") + name + "\n");
            WritePrivate(folder / "1abc.pdb", moved);
            WritePrivate(folder / "run.txt", std::string("please do\nprint on stdout;\nprint \"") +
                                                 kRootScriptSecret + "\";\nthank you\n");
        }
    }

    // Every name of root's tree and what it is: kind, inode, owner, mode, size, times, text.
    struct Entry {
        fs::file_type type;
        ino_t inode;
        uid_t owner;
        mode_t mode;
        off_t size;
        long modified, changed;
        std::string text;
        bool operator==(const Entry &) const = default;
    };
    std::map<std::string, Entry> RootTree() const {
        std::map<std::string, Entry> tree;
        for (const auto &e : fs::recursive_directory_iterator(root_)) {
            struct stat st {};
            EXPECT_EQ(lstat(e.path().c_str(), &st), 0) << e.path();
            const fs::file_type type = e.symlink_status().type();
            tree[e.path().lexically_relative(root_).string()] = {
                type,
                st.st_ino,
                st.st_uid,
                st.st_mode & 07777,
                st.st_size,
                st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec,
                st.st_ctim.tv_sec * 1000000000L + st.st_ctim.tv_nsec,
                type == fs::file_type::regular ? ReadFile(e.path()) : ""};
        }
        return tree;
    }

    // Watches every folder of root's tree for anything done in it or to what it holds.
    void WatchRootTree() {
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch_, 0);
        const uint32_t mask = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF;
        for (const fs::path &folder :
             {root_, root_ / "usrstuff", root_ / "download", root_ / "scripts"}) {
            const int wd = inotify_add_watch(watch_, folder.c_str(), mask);
            ASSERT_GE(wd, 0);
            watched_[wd] = folder.string();
        }
    }
    // What was done in root's tree since the watch began, one line per event.
    std::vector<std::string> RootTreeEvents() {
        std::vector<std::string> said;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(watch_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                char mask[16];
                std::snprintf(mask, sizeof mask, "%#x", e->mask);
                said.push_back(watched_[e->wd] + "/" + (e->len ? e->name : "") + " " + mask);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return said;
    }

    // The layers' atoms that lie where root's copy of the download puts them.
    static int RootAtomsLoaded() {
        int found = 0;
        for (i16 l = 0; l <= nbLayer; ++l)
            for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                const GroupRecord *G = PDB[l].groups[g];
                for (u32 a = 0; a < G->atomCount; ++a)
                    found += G->coords()[a][0] > kRootShift / 2 && G->coords()[a][0] < 9000;
            }
        return found;
    }

    // A statement that writes into a user's folder (open as folder) the files `names`: it lands
    // them there, or it is refused, said, and counted as a failed write or a stopped script.
    void SaveLandsOrIsRefused(const std::string &statement, int folder,
                              const std::vector<const char *> &names, int *landed) {
        for (const char *name : names)
            unlinkat(folder, name, 0);
        ClearFailedWrites();
        const std::size_t said = headless::Messages().size();
        const i32 result = RunBody(statement);
        bool all = true;
        for (const char *name : names) {
            struct stat st {};
            all =
                all && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (result == 0 && !AnyWriteFailed() && all) {
            ++*landed;
            return;
        }
        EXPECT_GT(headless::Messages().size(), said) << statement << ": refused without a word";
        EXPECT_TRUE(result != 0 || AnyWriteFailed())
            << statement << ": refused but not counted as a failure";
    }

    fs::path base_, user_, home_, root_;
    testing::LocalHttpServer http_;
    int watch_ = -1;
    std::map<int, std::string> watched_;
};

TEST_P(OwnFolderRaceTest, NothingOfRootsFolderIsUsedWhileTheUserSwapsTheirFolderForALink) {
    const RaceCase &c = GetParam();
    // The user's real folders, held open to look at what lands in them whatever the swaps do.
    const auto hold = [](const fs::path &p) { return open(p.c_str(), O_PATH | O_DIRECTORY); };
    const int usrstuff = hold(home_ / "usrstuff"), download = hold(home_ / "download");
    ASSERT_GE(usrstuff, 0);
    ASSERT_GE(download, 0);
    const fs::path real = user_ / c.swapped;
    const fs::path swap = real.string() + ".swap";
    fs::create_directory_symlink(root_ / c.rootSide, swap);
    ASSERT_EQ(lchown(swap.c_str(), kLinkOwner, kLinkOwner), 0);
    const auto before = RootTree();
    ASSERT_NO_FATAL_FAILURE(WatchRootTree());

    // The folder and the link trade places, over and over.
    testing_util::NameSwapper swapper(real.string(), swap.string());
    const std::string prefs = (home_ / "usrstuff" / "Default.prf").string();
    const std::string recent = (home_ / "usrstuff" / "recfiles.ini").string();
    const std::string mini = (fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string();
    int saved = 0, fetched = 0, scripts = 0, prefsRead = 0;
    for (int k = 0; k < kTries; ++k) {
        std::optional<testing_util::NameSwapper::HeldInPlace> still;
        if (k % 10 == 0) still.emplace(swapper);
        if (c.work & kPrefs) {
            ORMEX_PDB_PATH[0] = 0;
            std::string notice;
            prefsRead += ReadOrCreatePrefs(prefs.c_str(), &notice) == 0;
            EXPECT_STRNE(ORMEX_PDB_PATH, kRootPrefsSecret) << "root's preferences were read";
            DoSavePrefs(prefs.c_str());
        }
        if (c.work & kRecent) {
            InitRecentFiles();
            LoadRecentFilesAtStart(recent.c_str());
            for (const RecentFileEntry &e : gRecentFiles)
                EXPECT_EQ(std::strstr(e.path, kRootRecentSecret), nullptr)
                    << "root's list of recent files was read";
            AddRecentPath(mini.c_str(), 'P');
        }
        if (c.work & kSaveInUsrstuff) {
            SaveLandsOrIsRefused("save 0 in usrstuff as \"u.pdb\";", usrstuff, {"u.pdb"}, &saved);
            SaveLandsOrIsRefused("export pov in usrstuff as \"s.pov\";", usrstuff,
                                 {"s.pov", "s.inc"}, &saved);
        }
        if (c.work & kSaveInDownload)
            SaveLandsOrIsRefused("save 0 in download as \"d.pdb\";", download, {"d.pdb"}, &saved);
        if (c.work & kFetch) {
            const i16 layers = nbLayer;
            RunBody("open pdb from \"net\" \"1abc\";");
            EXPECT_EQ(RootAtomsLoaded(), 0) << "root's copy of the download was opened";
            fetched += nbLayer > layers;
            while (nbLayer > 0)
                RunBody("close 1;");
        }
        if (c.work & kScript) {
            ClearOut();
            DoCreateScriptListMenu();
            DoMenuCommand((static_cast<u32>(kMenuScriptList) << 16) | 3);
            const std::string printed = Out();
            EXPECT_EQ(printed.find(kRootScriptSecret), std::string::npos)
                << "root's script was run";
            scripts += printed.find("the user's script") != std::string::npos;
        }
    }
    swapper.Stop();
    // Nothing was done in root's tree: no file opened, read, made, replaced or renamed there.
    const std::vector<std::string> events = RootTreeEvents();
    EXPECT_TRUE(events.empty()) << events.size() << " events in root's folder, the first "
                                << events.front();
    EXPECT_TRUE(RootTree() == before) << "root's folder changed";
    // None of root's bytes reached the user's files.
    for (const char *name : {"Default.prf", "recfiles.ini", "u.pdb", "s.pov", "s.inc"}) {
        const std::string text = ReadFileAt(usrstuff, name);
        EXPECT_EQ(text.find("root"), std::string::npos) << name << ":\n" << text;
    }
    for (const char *name : {"d.pdb", "1abc.pdb"})
        EXPECT_EQ(ReadFileAt(download, name).find("root"), std::string::npos) << name;
    // The tries that found the folder in place did their work there.
    if (c.work & (kSaveInUsrstuff | kSaveInDownload)) {
        EXPECT_GT(saved, 0);
    }
    if (c.work & kPrefs) {
        EXPECT_GT(prefsRead, 0);
    }
    if (c.work & kFetch) {
        EXPECT_GT(fetched, 0);
    }
    if (c.work & kScript) {
        EXPECT_GT(scripts, 0);
    }
    std::printf("%s: %d saves landed, %d preferences read, %d downloads opened, %d scripts run "
                "of %d tries\n",
                c.name, saved, prefsRead, fetched, scripts, kTries);
    close(usrstuff);
    close(download);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OwnFolderRaceTest,
    ::testing::Values(
        RaceCase{"usrstuff", "ormex/usrstuff", "usrstuff", kPrefs | kRecent | kSaveInUsrstuff},
        RaceCase{"download", "ormex/download", "download", kSaveInDownload | kFetch},
        RaceCase{"scripts", "ormex/scripts", "scripts", kScript},
        RaceCase{"home", "ormex", "",
                 kPrefs | kRecent | kSaveInUsrstuff | kSaveInDownload | kFetch | kScript}),
    [](const ::testing::TestParamInfo<RaceCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace ormex
