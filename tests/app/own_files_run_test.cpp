// The program's own files of usrstuff (the preferences and the list of recent files) in
// headless runs of the whole program, as root with a user's folder and as that ordinary user:
// a file the program may not replace there (a link of the user's to a root-owned file
// outside, to a folder, to a device, to the user's own file outside that is no preferences
// file) is left exactly as it is, nothing is set aside or written there, and the run says
// which file and why at its start, and at its end what it could not save there (a failure
// status, as for any save a run loses). A run as root in a user's home never follows the
// user's link to one of its folders, and what it makes there is the user's, so that the
// user's next run goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "../net/http_server_process.h"
#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class OwnFilesRun : public HeadlessChildRun {
  protected:
    void SetUp() override {
        HeadlessChildRun::SetUp();
        // Outside the user's folder: root's, readable by everyone.
        char tmpl[] = "/tmp/ormex-elsewhere-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        elsewhere_ = tmpl;
        fs::permissions(elsewhere_, fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    }
    void TearDown() override {
        HeadlessChildRun::TearDown();
        std::error_code ec;
        fs::remove_all(elsewhere_, ec);
    }

    // What a target is to the system: its kind, inode, mode and text.
    struct Look {
        fs::file_type type;
        ino_t inode;
        mode_t mode;
        std::string text;
        bool operator==(const Look &) const = default;
    };
    static Look LookAt(const fs::path &p) {
        struct stat st {};
        EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
        const fs::file_type type = fs::symlink_status(p).type();
        return {type, st.st_ino, st.st_mode & 07777,
                type == fs::file_type::regular ? ormex::testing_util::ReadFile(p) : ""};
    }
    // The names ending in ".bak" in the folder.
    static int BackupsIn(const fs::path &folder) {
        int n = 0;
        for (const auto &e : fs::directory_iterator(folder))
            n += e.path().extension() == ".bak";
        return n;
    }

    // One run per case: usrstuff/NAME is a link of the user's to what `make` made; the run
    // (as root with the user's folder, or as the user) leaves it and its target as they were.
    struct Case {
        const char *what;
        std::function<fs::path()> make; // the target, made by the test (root when root)
        bool rootOnly;
    };
    void RunCases(const char *name, const std::vector<Case> &cases, bool asUser,
                  const std::vector<std::string> &documents, const std::string &said,
                  const std::string &quitSaid) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " -> " + c.what + (asUser ? " (user)" : " (root)"));
            if (c.rootOnly && geteuid() != 0) continue;
            const fs::path target = c.make();
            const fs::path link = home_ / "usrstuff" / name;
            fs::create_symlink(target, link);
            if (geteuid() == 0) {
                ASSERT_EQ(lchown(link.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
            }
            const Look before = LookAt(target);
            if (asUser)
                StartHeadlessAsOrdinaryUser(documents);
            else
                StartHeadless(documents);
            EXPECT_EQ(WaitForEnd(), 1) << Output();
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), target);
            EXPECT_TRUE(LookAt(target) == before) << "the target changed";
            EXPECT_EQ(BackupsIn(home_ / "usrstuff"), 0);
            EXPECT_EQ(BackupsIn(target.parent_path()), 0);
            EXPECT_NE(Output().find(said + link.string() + " "), std::string::npos) << Output();
            EXPECT_NE(Output().find("left as it is: "), std::string::npos) << Output();
            EXPECT_NE(Output().find(quitSaid + link.string() + ": "), std::string::npos)
                << Output();
            fs::remove(link);
            fs::remove_all(target);
            fs::remove(home_ / "usrstuff" / "Default.prf");
            fs::remove(home_ / "usrstuff" / "recfiles.ini");
        }
    }
    std::vector<Case> Targets() {
        return {
            {"a root-owned file of mode 600",
             [this] {
                 const fs::path p = elsewhere_ / "secret";
                 std::ofstream(p) << "root's own\n";
                 fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perm_options::replace);
                 return p;
             },
             false},
            {"a folder",
             [this] {
                 const fs::path p = elsewhere_ / "folder";
                 fs::create_directories(p);
                 std::ofstream(p / "inside.txt") << "inside\n";
                 return p;
             },
             false},
            {"a device",
             [this] {
                 const fs::path p = elsewhere_ / "zero";
                 EXPECT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
                 return p;
             },
             true},
            {"the user's own file outside the folder, no preferences file",
             [this] {
                 const fs::path p = home_ / "notes.txt";
                 std::ofstream(p) << "my notes\n";
                 if (geteuid() == 0) {
                     EXPECT_EQ(chown(p.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
                 }
                 return p;
             },
             false},
        };
    }

    // Every name below a folder (links not followed) and what it is to the system: kind,
    // owner, group, mode and text.
    struct Entry {
        fs::file_type type;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string text;
        bool operator==(const Entry &) const = default;
    };
    static std::map<std::string, Entry> Tree(const fs::path &folder) {
        std::map<std::string, Entry> tree;
        for (const auto &e : fs::recursive_directory_iterator(folder)) {
            struct stat st {};
            EXPECT_EQ(lstat(e.path().c_str(), &st), 0) << e.path();
            const fs::file_type type = e.symlink_status().type();
            tree[e.path().lexically_relative(folder).string()] = {
                type, st.st_uid, st.st_gid, st.st_mode & 07777,
                type == fs::file_type::regular ? ormex::testing_util::ReadFile(e.path()) : ""};
        }
        return tree;
    }
    static void WritePrivate(const fs::path &p, const std::string &text) {
        std::ofstream(p) << text;
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
    }
    bool Said(const std::string &text) const { return Output().find(text) != std::string::npos; }

    fs::path elsewhere_;
};

// The run changes a setting, which the quit then says it could not save.
TEST_F(OwnFilesRun, APreferencesLinkToWhatIsNotTheProgramsToReplaceIsLeftAsItIs) {
    const fs::path script = elsewhere_ / "change.txt";
    std::ofstream(script) << "please do\nset gDotDensity = 13;\nthank you\n";
    if (geteuid() == 0) {
        ASSERT_EQ(chown((home_ / "usrstuff").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        RunCases("Default.prf", Targets(), false, {script.string()}, "The preferences file ",
                 "The preferences could not be saved in ");
    }
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    RunCases("Default.prf", Targets(), true, {script.string()}, "The preferences file ",
             "The preferences could not be saved in ");
}

// The list of recent files: a run that opens a document (and so would write the list) leaves
// a link to a root-owned file untouched.
TEST_F(OwnFilesRun, ARecentFilesLinkToARootOwnedFileIsNeverWritten) {
    // A file of the running user's own, which the user's own link may well lead to, is
    // written as ever: the case needs root to make a file of another user.
    if (geteuid() != 0) GTEST_SKIP() << "a root-owned file is made by root only";
    const fs::path structure = home_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", structure);
    const std::vector<Case> targets = {Targets().front()};
    ASSERT_EQ(chown((home_ / "usrstuff").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    RunCases("recfiles.ini", targets, false, {structure.string()}, "The list of recent files ",
             "The list of recent files could not be saved in ");
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    RunCases("recfiles.ini", targets, true, {structure.string()}, "The list of recent files ",
             "The list of recent files could not be saved in ");
}

// A run as root with a user's home whose usrstuff and download are the user's links to
// folders of root's, holding root's private files: the run follows neither link. It says so,
// works with the factory settings, refuses to store a download there (the request is not
// made), and root's files stay byte for byte, with their owner and mode.
TEST_F(OwnFilesRun, ARunAsRootNeverFollowsTheUsersLinksToItsFolders) {
    if (geteuid() != 0) GTEST_SKIP() << "a home of another user is made by root only";
    const fs::path rootUsr = elsewhere_ / "rootstuff";
    fs::copy(home_ / "usrstuff", rootUsr, fs::copy_options::recursive);
    WritePrivate(rootUsr / "Default.prf", "root's preferences\n");
    WritePrivate(rootUsr / "recfiles.ini", "root's recent files\n");
    const fs::path rootDownload = elsewhere_ / "rootdownload";
    fs::create_directory(rootDownload);
    WritePrivate(rootDownload / "1abc.pdb", "root's 1abc\n");
    fs::remove_all(home_ / "usrstuff");
    for (const auto &[name, target] : std::vector<std::pair<const char *, fs::path>>{
             {"usrstuff", rootUsr}, {"download", rootDownload}}) {
        fs::create_directory_symlink(target, home_ / name);
        ASSERT_EQ(lchown((home_ / name).c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    ASSERT_EQ(chown(home_.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    const fs::path replies = elsewhere_ / "replies";
    fs::create_directory(replies);
    std::ofstream(replies / "1abc.pdb") << "HEADER    the served 1abc\nEND\n";
    ormex::testing::LocalHttpServer http;
    ASSERT_TRUE(http.Start(replies.string(), (elsewhere_ / "requests.log").string()));
    const fs::path script = elsewhere_ / "fetch.txt";
    std::ofstream(script) << "please do\nopen pdb from \"net\" \"1abc\";\nthank you\n";
    const auto before = Tree(elsewhere_ / "rootstuff");
    const auto downloadBefore = Tree(rootDownload);
    StartHeadless({script.string()},
                  {"ORMEX_kStructureArchiveBase=http://127.0.0.1:" + std::to_string(http.Port())});
    EXPECT_NE(WaitForEnd(), -1);
    http.Stop();
    const auto through = [this](const char *link) {
        return "it is reached through the link " + (home_ / link).string() +
               ", which is not the running user's own.";
    };
    EXPECT_TRUE(Said("The preferences file " + (home_ / "usrstuff/Default.prf").string() +
                     " is left as it is: " + through("usrstuff")))
        << Output();
    EXPECT_TRUE(Said("The list of recent files " + (home_ / "usrstuff/recfiles.ini").string() +
                     " is left as it is: " + through("usrstuff")))
        << Output();
    EXPECT_TRUE(Said("Cannot store the download in " + (home_ / "download/1abc.pdb").string() +
                     ": " + through("download")))
        << Output();
    EXPECT_TRUE(Tree(rootUsr) == before) << "root's folder changed";
    EXPECT_TRUE(Tree(rootDownload) == downloadBefore) << "root's download folder changed";
    EXPECT_EQ(ormex::testing_util::ReadFile(rootUsr / "Default.prf"), "root's preferences\n");
    EXPECT_EQ(ormex::testing_util::ReadFile(rootDownload / "1abc.pdb"), "root's 1abc\n");
    const fs::path requests = elsewhere_ / "requests.log";
    EXPECT_TRUE(!fs::exists(requests) || fs::is_empty(requests)) << "the request was not made";
}

// A run as root in a user's home makes what it makes there the user's (the preferences, the
// recent files, download and scripts) and keeps its temporary files in a folder of its own,
// so that the user's own next run starts as before.
TEST_F(OwnFilesRun, AfterARunAsRootTheUsersOwnRunStartsInTheirHome) {
    if (geteuid() != 0) GTEST_SKIP() << "a home of another user is made by root only";
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    GiveHomeToOrdinaryUser();
    const fs::path structure = elsewhere_ / "mini.pdb";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", structure);
    StartHeadless({structure.string()});
    EXPECT_EQ(WaitForEnd(), 0) << Output();
    for (const char *made :
         {"usrstuff/Default.prf", "usrstuff/recfiles.ini", "download", "scripts"})
        EXPECT_TRUE(fs::exists(home_ / made)) << made;
    EXPECT_FALSE(fs::exists(home_ / "temp")) << "the run's temporary folder is its own";
    for (const auto &[name, entry] : Tree(home_)) {
        if (name == "out.txt" || name.rfind("_stuff_", 0) == 0) continue; // the test's own
        EXPECT_EQ(entry.owner, kOrdinaryUser) << name;
        EXPECT_EQ(entry.group, kOrdinaryUser) << name;
    }
    StartHeadlessAsOrdinaryUser({structure.string()}, false);
    EXPECT_EQ(WaitForEnd(), 0) << Output();
    EXPECT_FALSE(Said("Fatal Error")) << Output();
    EXPECT_TRUE(fs::is_directory(home_ / "temp"));
}

// Preferences that cannot be saved (a folder stands at their name) lose what the run changed:
// the quit says so, and the run fails, only when a setting changed.
TEST_F(OwnFilesRun, TheQuitSaysTheSettingsAreLostOnlyWhenOneChanged) {
    const struct {
        const char *what;
        const char *statement;
        int status;
    } cases[] = {
        {"nothing changed", "", 0},
        {"a setting changed", "set gDotDensity = 13;\n", 1},
    };
    fs::create_directories(home_ / "usrstuff/Default.prf");
    std::ofstream(home_ / "usrstuff/Default.prf/kept") << "kept\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path script = elsewhere_ / "settings.txt";
        std::ofstream(script) << "please do\n" << c.statement << "thank you\n";
        StartHeadless({script.string()});
        EXPECT_EQ(WaitForEnd(), c.status) << Output();
        EXPECT_EQ(Said("The preferences could not be saved in " +
                       (home_ / "usrstuff/Default.prf").string() + ": "),
                  c.status == 1)
            << Output();
        EXPECT_EQ(Said("the settings changed in this run are lost."), c.status == 1) << Output();
        EXPECT_EQ(ormex::testing_util::ReadFile(home_ / "usrstuff/Default.prf/kept"), "kept\n");
    }
}

} // namespace
