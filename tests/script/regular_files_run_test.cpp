// Every reader of outside files, given a named pipe (whose opening waits for a writer that
// never comes) and an endless device (/dev/zero), in a headless run of the whole program:
// each refuses both at once with a note that names the file and says it is not a regular
// file, and the run goes on to its end. The waits are bounded, so that a reader that blocks
// or reads on without end fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_child_run.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class RegularFilesRun : public HeadlessChildRun {
  protected:
    // text with every "@" replaced by path.
    static std::string With(const std::string &text, const std::string &path) {
        std::string out;
        for (char c : text)
            out += c == '@' ? path : std::string(1, c);
        return out;
    }
};

TEST_F(RegularFilesRun, EveryReaderRefusesAPipeAndADeviceWithANote) {
    const fs::path pipe = home_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string structure = (fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string();
    // A statement of a script (its file name "@"), or the lines of a replay choosing a menu
    // item and answering its file dialog with "@".
    const struct {
        const char *what;
        const char *statement;
        const char *replay;
    } cases[] = {
        {"open text", "open text \"@\";", nullptr},
        {"open ss", "open ss \"@\" in 0;", nullptr},
        {"open pdb", "open pdb \"@\";", nullptr},
        {"open seq", "open seq \"@\";", nullptr},
        {"open dna", "open dna \"@\";", nullptr},
        {"open sdf", "open sdf \"@\";", nullptr},
        {"open surface", "open surface in 0 \"@\";", nullptr},
        {"open matrix", "open matrix \"@\";", nullptr},
        {"open rotolib", "open rotolib \"@\";", nullptr},
        {"open bin", "open bin \"@\";", nullptr},
        {"open tressel alignment", "open tressel alignment \"@\";", nullptr},
        {"File > Open Text File", nullptr, "menu 129 5\nanswer open \"@\"\n"},
        {"File > Load Electron Density Map > CCP4", nullptr, "menu 11 2\nanswer open \"@\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {structure};
        if (c.statement) {
            const fs::path script = home_ / "reader.txt";
            std::ofstream(script) << "please do\nprint on stdout;\n"
                                  << With(c.statement, pipe.string()) << "\n"
                                  << With(c.statement, "/dev/zero")
                                  << "\nprint \"after the readers\";\nthank you\n";
            args.push_back(script.string());
        } else {
            const fs::path replay = home_ / "reader.replay";
            std::ofstream(replay) << With(c.replay, pipe.string()) << With(c.replay, "/dev/zero");
            args.insert(args.begin(), {"--replay", replay.string()});
        }
        StartHeadless(args);
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running: a reader waits on the pipe or reads the device\n"
                              << Output();
        EXPECT_EQ(status, 0) << Output();
        const std::string out = Output();
        if (c.statement) {
            EXPECT_NE(out.find("after the readers"), std::string::npos) << out;
        }
        // One note for each file, naming it and saying why.
        for (const std::string &path : {pipe.string(), std::string("/dev/zero")}) {
            bool said = false;
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);)
                said = said || (line.find(path) != std::string::npos &&
                                line.find("not a regular file") != std::string::npos);
            EXPECT_TRUE(said) << path << "\n" << out;
        }
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

// A name that names no file stops the script with an error, as a failed `open file` does: a
// loader would say "file not found: " without a name and the run would end as if all went
// well.
TEST_F(RegularFilesRun, AnEmptyNameStopsTheScript) {
    for (const char *statement : {"open text \"\";", "open \"\";", "open seq \"\";",
                                  "open sdf \"\";", "open ss \"\" in 0;", "open matrix \"\";"}) {
        SCOPED_TRACE(statement);
        const fs::path script = home_ / "empty.txt";
        std::ofstream(script) << "please do\nprint on stdout;\n"
                              << statement << "\nprint \"after the open\";\nthank you\n";
        StartHeadless({(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string(), script.string()});
        EXPECT_EQ(WaitForEnd(), 1) << Output();
        const std::string out = Output();
        EXPECT_NE(out.find("Error: can't open file: no file was named. found"), std::string::npos)
            << out;
        EXPECT_NE(out.find("on line 3"), std::string::npos) << out;
        EXPECT_EQ(out.find("after the open"), std::string::npos) << out;
        EXPECT_EQ(out.find("file not found"), std::string::npos) << out;
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

} // namespace
