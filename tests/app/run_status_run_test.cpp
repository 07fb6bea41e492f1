// The exit status of headless runs of the whole program whose work was refused: scores of a
// loop that could not be written into its list (the list changed or became read-only since
// its window read it) and a download that could not be stored end the run with 1, as a
// refused save does; an empty replay file name is refused with 2, as a missing one is. They
// ended with 0 (the empty replay name was ignored), as if everything had been done.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class RunStatus : public HeadlessChildRun {
  protected:
    // The arguments of a run that opens the loop list `list` (File > Open Text File), then a
    // script from outside (its shell command allowed) that runs `shell`, then clicks the
    // list's first loop (the first click brings its window to the front). The header takes
    // the window's first four rows of 10 pixels.
    // The files of each such run are named after `tag`.
    std::vector<std::string> LoopClickAfter(const std::string &tag, const fs::path &list,
                                            const std::string &shell) {
        const fs::path structure = home_ / "1hel.pdb.gz";
        if (!fs::exists(structure))
            fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/1hel.pdb.gz", structure);
        const fs::path script = home_ / (tag + ".txt");
        std::ofstream(script) << "please do\nprint on stdout;\nsystem \"" << shell
                              << "\";\nthank you\n";
        const fs::path replay = home_ / (tag + ".replay");
        std::ofstream(replay) << "wait 10\nmenu 129 5\nanswer open \"" << list.string()
                              << "\"\nwait 10\nopen \"" << script.string()
                              << "\"\nanswer alert 2\nanswer alert 2\nwait 10\n"
                              << "click \"" << list.string() << "\" 20 45\nwait 10\n"
                              << "click \"" << list.string() << "\" 20 45\nwait 10\n";
        return {"--replay", replay.string(), structure.string()};
    }
};

TEST_F(RunStatus, RefusedWorkEndsTheRunWithAFailureStatus) {
    const fs::path list = home_ / "list.txt";
    const std::string fixtureList = (fs::path(ORMEX_FIXTURES) / "loops/database_short_line.txt");
    const std::string notScored = "The scores of the loop could not be written into the list " +
                                  list.string() +
                                  " (it changed on disk since it was opened; reopen it): the "
                                  "list was left as it was.";
    const fs::path download = home_ / "download";
    const fs::path fetch = home_ / "fetch.txt";
    std::ofstream(fetch) << "please do\nprint on stdout;\nopen pdb from \"net\" \"1abc\";\n"
                            "thank you\n";
    const struct {
        const char *what;
        std::vector<std::string> args;
        int status;
        std::string said; // a line of the run's output
    } cases[] = {
        {"a loop's scores written into its list", LoopClickAfter("unchanged", list, "true"), 0, ""},
        {"a loop-list click refused: the list changed since it was read",
         LoopClickAfter("changed", list, "echo '#' >> '" + list.string() + "'"), 1, notScored},
        {"a loop-list click refused: the list became read-only since it was read",
         LoopClickAfter("read_only", list, "chmod 444 '" + list.string() + "'"), 1, notScored},
        {"a download that cannot be stored (a folder at its name)",
         {fetch.string()},
         1,
         "Cannot store the download in " + (download / "1abc.pdb").string() + ": it is a folder."},
        {"an empty replay file name",
         {"--replay", "", fetch.string()},
         2,
         "ormex: no replay file was named (--replay \"\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(list);
        fs::copy_file(fixtureList, list);
        fs::remove_all(download);
        fs::create_directories(download / "1abc.pdb");
        StartHeadless(c.args);
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running\n" << Output();
        EXPECT_EQ(status, c.status) << Output();
        if (!c.said.empty()) {
            EXPECT_NE(Output().find(c.said + "\n"), std::string::npos) << Output();
        }
        if (c.status == 0) {
            EXPECT_NE(ormex::testing_util::ReadFile(list.string()),
                      ormex::testing_util::ReadFile(fixtureList))
                << "the scores were not written";
        }
        fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write);
    }
}

} // namespace
