// A headless run of the whole program under a limit on the size of the files it writes (as
// `ulimit -f`, a user's quota or a batch system sets it): a write past the limit is a failed
// write, said as a full disk is said (the file named, the system's reason, the script
// stopped), never the end of the program by the limit's signal; what was written before stays.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class FileSizeLimitRun : public HeadlessChildRun {};

TEST_F(FileSizeLimitRun, APrintPastTheLimitStopsTheScriptAndKeepsTheLinesBefore) {
    fileSizeLimit_ = 4096;
    const fs::path log = home_ / "log.txt";
    const fs::path script = home_ / "print.txt";
    std::ofstream(script) << "please do\nprint on stdout;\n$f = open file \"" << log.string()
                          << "\" for writing;\n$i = 0;\nwhile ($i < 100000) {\nprint on $f $i;\n"
                             "$i = $i + 1;\n}\nprint \"after the loop\";\nthank you\n";
    StartHeadless({script.string()});
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "still running\n" << Output();
    // A script error, not the end by the limit's signal (128 + SIGXFSZ).
    EXPECT_EQ(status, 1) << Output();
    const std::string out = Output();
    EXPECT_NE(out.find("can't print on file " + log.string() + ": " + std::strerror(EFBIG)),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("after the loop"), std::string::npos) << out;
    // The lines printed before the limit are in the file, in order, up to the limit.
    const std::string text = ormex::testing_util::ReadFile(log);
    EXPECT_LE(text.size(), 4096u);
    std::istringstream lines(text);
    int expected = 0;
    for (std::string line; std::getline(lines, line) && !lines.eof();)
        EXPECT_EQ(line, std::to_string(expected++));
    EXPECT_GE(expected, 500);
}

TEST_F(FileSizeLimitRun, ASavePastTheLimitKeepsTheFormerFile) {
    // Below the size of the saved structure (about 1,700 bytes).
    fileSizeLimit_ = 1000;
    const fs::path target = home_ / "saved.pdb";
    std::ofstream(target) << "the former file\n";
    const fs::path script = home_ / "save.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nsave 0 as \"" << target.string()
                          << "\";\nprint \"after the save\";\nthank you\n";
    StartHeadless({(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string(), script.string()});
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "still running\n" << Output();
    EXPECT_EQ(status, 1) << Output(); // a failed write
    const std::string out = Output();
    bool said = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        said = said || (line.find(target.string()) != std::string::npos &&
                        line.find(std::strerror(EFBIG)) != std::string::npos);
    EXPECT_TRUE(said) << out;
    EXPECT_NE(out.find("after the save"), std::string::npos) << out; // a failed save goes on
    EXPECT_EQ(ormex::testing_util::ReadFile(target), "the former file\n");
}

// An image export past the limit says the system's reason (it said that the 3D view could
// not be drawn, which it was), leaves no file and fails the run; the script goes on.
TEST_F(FileSizeLimitRun, AnImagePastTheLimitSaysTheSystemsReason) {
    // Below the size of the image of the 3D view (about 4 KB).
    fileSizeLimit_ = 2048;
    const fs::path target = home_ / "view.png";
    const fs::path script = home_ / "image.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nexport png as \"" << target.string()
                          << "\";\nprint \"after the export\";\nthank you\n";
    StartHeadless({(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string(), script.string()});
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "still running\n" << Output();
    EXPECT_EQ(status, 1) << Output(); // a failed write
    const std::string out = Output();
    EXPECT_NE(
        out.find("Cannot write the image " + target.string() + ": " + std::strerror(EFBIG) + ".\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("could not be drawn"), std::string::npos) << out;
    EXPECT_NE(out.find("after the export"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
