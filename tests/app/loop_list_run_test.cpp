// A headless run of the whole program by an ordinary user that clicks a line of a loop list
// the user may not write: the loop is applied, its scores are not written (the list stays
// as it was, the note says why) and the run ends with the failure status of a refused save.
// It ended with 0, as if the scores had been kept.
#include <gtest/gtest.h>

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

class LoopListRun : public HeadlessChildRun {};

TEST_F(LoopListRun, AClickOnAListTheUserMayNotWriteFailsTheRun) {
    if (!OrdinaryUserCanRunTheProgram())
        GTEST_SKIP() << "user " << kOrdinaryUser << " cannot reach this build's program";
    const fs::path structure = home_ / "1hel.pdb.gz";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/1hel.pdb.gz", structure);
    const fs::path list = home_ / "list.txt";
    fs::copy_file(fs::path(ORMEX_FIXTURES) / "loops/database_short_line.txt", list);
    const std::string before = ormex::testing_util::ReadFile(list);
    fs::permissions(list, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    // File > Open Text File, then a click on the first loop of the list (the header takes
    // the window's first four rows of 10 pixels).
    const fs::path replay = home_ / "click.replay";
    std::ofstream(replay) << "wait 10\nmenu 129 5\nanswer open \"" << list.string()
                          << "\"\nwait 10\nclick \"" << list.string() << "\" 20 45\nwait 10\n";
    StartHeadlessAsOrdinaryUser({"--replay", replay.string(), structure.string()});
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "still running\n" << Output();
    EXPECT_EQ(status, 1) << Output();
    EXPECT_NE(Output().find("The scores of the loop could not be written into the list " +
                            list.string() + " (it cannot be written: " + std::strerror(EACCES) +
                            "): the list was left as it was."),
              std::string::npos)
        << Output();
    EXPECT_EQ(ormex::testing_util::ReadFile(list), before);
}

} // namespace
