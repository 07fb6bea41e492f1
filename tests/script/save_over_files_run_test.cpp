// A script's save over an existing file, in a headless run of the whole program: a file the
// user may not write is refused with the system's reason (the run ends with status 1 and the
// file is as it was); a file saved over keeps its owner, group, mode and other links (a run
// as root saving a user's file leaves it the user's).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class SaveOverFilesRun : public HeadlessChildRun {
  protected:
    // A script that opens the small structure (a copy in the home folder) and saves it as
    // target.
    fs::path SaveScript(const fs::path &target) {
        const fs::path structure = home_ / "mini.pdb";
        fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb", structure,
                      fs::copy_options::overwrite_existing);
        const fs::path script = home_ / "save.txt";
        std::ofstream(script) << "please do\nopen \"" << structure.string() << "\";\nsave 0 as \""
                              << target.string() << "\";\nthank you\n";
        return script;
    }
    // The names in the home folder that a save leaves beside its target when it fails.
    int StagingFiles() const {
        int n = 0;
        for (const auto &e : fs::directory_iterator(home_))
            n += e.path().filename().string().find(".ormex-") != std::string::npos;
        return n;
    }
};

TEST_F(SaveOverFilesRun, AFileTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    const fs::path target = home_ / "locked.pdb";
    std::ofstream(target) << "old\n";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    StartHeadlessAsOrdinaryUser({SaveScript(target).string()});
    EXPECT_EQ(WaitForEnd(), 1) << Output();
    EXPECT_EQ(ormex::testing_util::ReadFile(target), "old\n");
    const std::string note =
        "Cannot create file " + target.string() + ": " + std::strerror(EACCES) + ".";
    EXPECT_NE(Output().find(note), std::string::npos) << Output();
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(StagingFiles(), 0);
}

// A file of mode 6755 saved by its owner, an ordinary user, keeps its set-user-id and
// set-group-id bits (the kernel clears them at each write into the file: the mode goes on
// after the last write).
TEST_F(SaveOverFilesRun, AFileSavedByItsOwnerKeepsItsSetIdBits) {
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    const fs::path target = home_ / "tool.pdb";
    std::ofstream(target) << "old\n";
    SaveScript(target);
    // The home and all in it become the user's when the run starts (a change of owner clears
    // the set-id bits): the run gives the mode itself, as the file's owner, before it saves.
    const fs::path script = home_ / "setid.txt";
    std::ofstream(script) << "please do\nsystem \"chmod 6755 '" << target.string()
                          << "'\";\nopen \"" << (home_ / "mini.pdb").string() << "\";\nsave 0 as \""
                          << target.string() << "\";\nthank you\n";
    StartHeadlessAsOrdinaryUser({script.string()});
    EXPECT_EQ(WaitForEnd(), 0) << Output();
    EXPECT_NE(ormex::testing_util::ReadFile(target).find("ATOM      2  CA  SER A   1"),
              std::string::npos);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 06755u);
    EXPECT_EQ(StagingFiles(), 0);
}

// The file saved over belongs to another user when the tests run as root (the run as root
// saves a user's file), to the tests' user otherwise; a second name links to it.
TEST_F(SaveOverFilesRun, AFileSavedOverKeepsItsOwnerModeAndLinks) {
    const fs::path target = home_ / "users.pdb", alias = home_ / "alias.pdb";
    std::ofstream(target) << "old\n";
    fs::create_hard_link(target, alias);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    }
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    StartHeadless({SaveScript(target).string()});
    EXPECT_EQ(WaitForEnd(), 0) << Output();
    const std::string saved = ormex::testing_util::ReadFile(target);
    EXPECT_NE(saved.find("ATOM      2  CA  SER A   1"), std::string::npos) << saved;
    EXPECT_EQ(ormex::testing_util::ReadFile(alias), saved);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(StagingFiles(), 0);
}

// The same file without its second name, saved by root: a rename puts the new file in its
// place, given the user's owner and group.
TEST_F(SaveOverFilesRun, ARunAsRootLeavesAUsersFileTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can save a file that another user owns";
    const fs::path target = home_ / "users.pdb";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(chown(target.c_str(), kOrdinaryUser, kOrdinaryUser), 0);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    StartHeadless({SaveScript(target).string()});
    EXPECT_EQ(WaitForEnd(), 0) << Output();
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kOrdinaryUser);
    EXPECT_EQ(after.st_gid, kOrdinaryUser);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_NE(ormex::testing_util::ReadFile(target).find("ATOM      2  CA  SER A   1"),
              std::string::npos);
}

} // namespace
