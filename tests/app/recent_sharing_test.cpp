// The recent-files list of an installation shared by several runs: each addition, and the
// save at quit, read the list again under the folder's lock and put the run's own
// additions on top, so that no run's additions are lost to another's write.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "app/recent.h"
#include "app_fixtures.h"
#include "core/fileutil.h"

namespace ormex {
namespace {

class RecentSharingTest : public FolderMenuTest {
  protected:
    RecentSharingTest() : FolderMenuTest("recent_sharing") {}
    std::string List() const { return dir_ + "/usrstuff/recfiles.ini"; }
    static void Add(const std::string &path) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        AddRecentFile('P');
    }
    std::set<std::string> OnDisk() const {
        InitRecentFiles();
        LoadRecentFilesNames(List().c_str());
        std::set<std::string> paths;
        for (int i = 0; i < kRecentShown; ++i)
            if (RecentSlotHoldsFile(i)) paths.insert(gRecentFiles[i].path);
        return paths;
    }
};

TEST_F(RecentSharingTest, AnotherRunsAdditionSurvivesThisRunsSaves) {
    Add("/data/a.pdb"); // this run
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another run started from the same list adds its own file.
        Add("/data/b.pdb");
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Add("/data/c.pdb");
    EXPECT_STREQ(gRecentFiles[0].path, "/data/c.pdb");
    EXPECT_STREQ(gRecentFiles[1].path, "/data/b.pdb") << "the other run's addition is read back";
    EXPECT_STREQ(gRecentFiles[2].path, "/data/a.pdb");
    // The save at quit keeps it too.
    ASSERT_EQ(SaveRecentFilesNames(List().c_str()), 0u);
    EXPECT_EQ(OnDisk(), (std::set<std::string>{"/data/a.pdb", "/data/b.pdb", "/data/c.pdb"}));
}

TEST_F(RecentSharingTest, TwoRunsAddingAtTheSameTimeLoseNothing) {
    for (int round = 0; round < 8; ++round) {
        InitRecentFiles();
        std::remove(List().c_str());
        ASSERT_EQ(SaveRecentFilesNames(List().c_str()), 0u);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = fork();
            ASSERT_GE(children[k], 0);
            if (children[k] == 0) {
                close(go[1]);
                LoadRecentFilesNames(List().c_str()); // each run read the list at its start
                char byte;
                const ssize_t n = read(go[0], &byte, 1); // then both add at once
                (void)n;
                Add("/run" + std::to_string(k) + "/first.pdb");
                Add("/run" + std::to_string(k) + "/second.pdb");
                _exit(0);
            }
        }
        close(go[0]);
        close(go[1]); // both children wake
        for (pid_t c : children) {
            int status = 0;
            ASSERT_EQ(waitpid(c, &status, 0), c);
        }
        EXPECT_EQ(OnDisk(), (std::set<std::string>{"/run0/first.pdb", "/run0/second.pdb",
                                                   "/run1/first.pdb", "/run1/second.pdb"}))
            << "round " << round;
    }
}

} // namespace
} // namespace ormex
