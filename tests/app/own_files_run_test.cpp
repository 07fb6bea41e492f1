// The program's own files of usrstuff (the preferences and the list of recent files) in
// headless runs of the whole program, as root with a user's folder and as that ordinary user:
// a file the program may not replace there (a link of the user's to a root-owned file
// outside, to a folder, to a device, to the user's own file outside that is no preferences
// file) is left exactly as it is, nothing is set aside or written there, and the run says
// which file and why at its start, and at its end what it could not save there (a failure
// status, as for any save a run loses).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

    fs::path elsewhere_;
};

TEST_F(OwnFilesRun, APreferencesLinkToWhatIsNotTheProgramsToReplaceIsLeftAsItIs) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown((home_ / "usrstuff").c_str(), kOrdinaryUser, kOrdinaryUser), 0);
        RunCases("Default.prf", Targets(), false, {}, "The preferences file ",
                 "The preferences could not be saved in ");
    }
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    RunCases("Default.prf", Targets(), true, {}, "The preferences file ",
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

} // namespace
