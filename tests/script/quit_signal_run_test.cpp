// A headless run asked to quit by SIGTERM while it is busy: a script in an endless loop (a
// while loop, a label loop, a do-loop), and a long load of a large file; a script never
// waits on a named pipe. The run must stop by the road of Quit (the preferences and the
// recent files written) instead of running on. The waits are bounded so that a run that
// never stops fails the test; no duration is measured.
#include <zlib.h>

#include "quit_signal_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ormex::testing::kBound;
using ormex::testing::QuitSignalRun;

TEST_F(QuitSignalRun, AScriptInAnEndlessLoopStops) {
    const struct {
        const char *name;
        const char *body;
    } cases[] = {
        {"while", "while ( 1 == 1 ) {\n$i = $i + 1;\n}\n"},
        {"label", "top:\n$i = $i + 1;\nif ( 1 == 1 ) {\ngoto top;\n}\n"},
        {"do", "do {\n$i = $i + 1;\n} while ( 1 == 1 );\n"},
    };
    for (const auto &c : cases) {
        const fs::path script = home_ / (std::string(c.name) + ".txt");
        std::ofstream(script) << "please do\nprint on stdout;\n$i = 0;\nprint \"looping\";\n"
                              << c.body << "print \"after the loop\";\nthank you\n";
        Start(script);
        ASSERT_TRUE(WaitFor("looping")) << c.name << "\n" << Output();
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << c.name << ": still running after SIGTERM";
        EXPECT_EQ(status, 2) << c.name << "\n" << Output(); // the script did not end normally
        EXPECT_NE(Output().find("script stopped: the program was asked to quit"), std::string::npos)
            << c.name << "\n"
            << Output();
        EXPECT_EQ(Output().find("after the loop"), std::string::npos) << c.name;
        ExpectQuitRoad(c.name);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

// The number after "Stopped by a quit signal: the script PATH was not run to its end (stopped
// at line " in the output, -1 when the line is not there.
int StoppedAtLine(const std::string &output, const fs::path &script) {
    const std::string said = "Stopped by a quit signal: the script " +
                             fs::canonical(script).string() +
                             " was not run to its end (stopped at line ";
    const std::size_t at = output.find(said);
    if (at == std::string::npos) return -1;
    const std::size_t from = at + said.size();
    const std::size_t end = output.find(").\n", from);
    if (end == std::string::npos) return -1;
    return std::stoi(output.substr(from, end - from));
}

// A script that loops printing into a file, its notices left as alerts (no "print on
// stdout"): the lines printed before the signal are in the file, whole and in order, while
// the run goes on and after it; the run ends with status 2 and its output says which script
// was not run to its end and where it stopped, although the alerts of a program asked to
// quit show nothing.
TEST_F(QuitSignalRun, AScriptPrintingIntoAFileKeepsItsLinesAndSaysWhereItStopped) {
    const fs::path script = home_ / "progress.txt";
    const fs::path log = home_ / "log.txt";
    std::ofstream(script) << "please do\n$f = open file \"" << log.string()
                          << "\" for writing;\n$i = 0;\nwhile (1 == 1) {\nprint on $f $i;\n"
                             "$i = $i + 1;\n}\nthank you\n";
    Start(script);
    // The lines reach the file while the script runs.
    ASSERT_TRUE(WaitUntil([&] { return ormex::ReadFile(log).size() >= 20; })) << Output();
    const int status = TerminateAndWait();
    ASSERT_NE(status, -1) << "still running after SIGTERM";
    EXPECT_EQ(status, 2) << Output();
    const int line = StoppedAtLine(Output(), script);
    // A line of the loop: its head (read again each turn) to its closing brace.
    EXPECT_GE(line, 4) << Output();
    EXPECT_LE(line, 7) << Output();
    // 0, 1, 2 ... each on a line of its own, none cut.
    std::istringstream lines(ormex::ReadFile(log));
    std::string text;
    int expected = 0;
    while (std::getline(lines, text))
        EXPECT_EQ(text, std::to_string(expected++));
    EXPECT_GE(expected, 10);
    EXPECT_EQ(ormex::ReadFile(log).back(), '\n');
    ExpectQuitRoad("printing");
}

TEST_F(QuitSignalRun, AScriptNeverWaitsOnANamedPipe) {
    ASSERT_EQ(mkfifo((home_ / "pipe").c_str(), 0600), 0);
    const fs::path script = home_ / "pipe.txt";
    std::ofstream(script) << "please do\nprint on stdout;\n$f = open file \""
                          << (home_ / "pipe").string()
                          << "\";\n$l = readln from file $f;\nprint \"read\";\nthank you\n";
    Start(script);
    // The open is refused at once: the run ends by itself with the script's error.
    const auto until = std::chrono::steady_clock::now() + kBound;
    int status = 0;
    while (std::chrono::steady_clock::now() < until && waitpid(pid_, &status, WNOHANG) != pid_)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(WIFEXITED(status)) << "still waiting on the pipe\n" << Output();
    pid_ = -1;
    EXPECT_EQ(WEXITSTATUS(status), 1) << Output();
    EXPECT_NE(Output().find("Error: can't open file for reading " + (home_ / "pipe").string() +
                            ": not a regular file."),
              std::string::npos)
        << Output();
}

// Structure files far too long to load before the signal arrives (a PDB file named on the
// command line, an SD file opened with File > Open MOL): the load stops, the layer is not
// kept (the file is not among the recent files) and the run quits, with the status of a run
// whose work a quit signal stopped and a line that says what was not done.
TEST_F(QuitSignalRun, ALongLoadStops) {
    const fs::path pdb = home_ / "many.pdb";
    {
        std::ofstream out(pdb);
        // Alanines of five atoms, 9,999 a chain: more than 300,000 atoms are read before
        // the layer is full.
        static const char *const names[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
        char line[96];
        for (int k = 0; k < 600000; ++k) {
            const int res = k / 5;
            std::snprintf(line, sizeof line,
                          "ATOM  %5d %s ALA %c%4d    %8.3f%8.3f%8.3f  1.00 20.00           %c\n",
                          k % 100000, names[k % 5], 'A' + (res / 9999) % 26, res % 9999 + 1,
                          (res % 50) * 3.8 + (k % 5) * 0.5, (res / 50 % 50) * 3.8,
                          (res / 2500) * 3.8, names[k % 5][1]);
            out << line;
        }
        out << "END\n";
    }
    const fs::path sdf = home_ / "many.sdf";
    {
        // More than 60,000 compounds are read before the layer is full.
        std::ofstream out(sdf);
        for (int m = 0; m < 150000; ++m)
            out << "mol" << m
                << "\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                   "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "    0.0000    1.5000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
                   "  1  2  1  0\n  1  3  1  0\nM  END\n$$$$\n";
    }
    const fs::path replay = home_ / "open_mol.txt";
    std::ofstream(replay) << "menu 129 3\nanswer open \"" << sdf.string() << "\"\n";
    const struct {
        fs::path file;
        std::vector<std::string> args;
        std::string said;
    } runs[] = {{pdb, {pdb.string()}, pdb.string() + " was not opened."},
                {sdf, {"--replay", replay.string()}, "the work under way was not finished."}};
    for (const auto &r : runs) {
        Start(r.args);
        ASSERT_TRUE(WaitForReading(r.file)) << r.file << " was never read\n" << Output();
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << r.file << ": still loading after SIGTERM";
        EXPECT_EQ(status, 2) << r.file << "\n" << Output();
        EXPECT_NE(Output().find("Stopped by a quit signal: " + r.said), std::string::npos)
            << Output();
        ExpectQuitRoad(r.file.string());
        EXPECT_EQ(ormex::ReadFile(home_ / "usrstuff" / "recfiles.ini").find(r.file.string()),
                  std::string::npos)
            << r.file << ": the load was not stopped";
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

// A gzip document small on disk that expands to gigabytes (members of zeros, within a limit
// of expanded documents raised for the test), asked to quit while it expands: the
// expansion stops, nothing is opened, the run says what was not done and ends with the
// status of a run whose work a quit signal stopped, not 0. Neither the expanded copy nor its
// staging file is left.
TEST_F(QuitSignalRun, AQuitDuringTheExpansionOfAGzipDocumentSaysWhatWasNotDone) {
    const fs::path member = home_ / "member.gz";
    {
        gzFile out = gzopen(member.c_str(), "wb9");
        ASSERT_NE(out, nullptr);
        const std::string zeros(16 << 20, '\0');
        ASSERT_EQ(gzwrite(out, zeros.data(), static_cast<unsigned>(zeros.size())),
                  static_cast<int>(zeros.size()));
        ASSERT_EQ(gzclose(out), Z_OK);
    }
    // 256 members: 4 GB expanded, a few megabytes on disk.
    const fs::path big = home_ / "big.pdb.gz";
    {
        const std::string one = ormex::ReadFile(member);
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 256; ++i)
            out << one;
    }
    fs::remove(member);
    StartHeadless({big.string()}, {"ORMEX_gMaxExpandedFileMB=8192"});
    // The expansion fills a staging file in the run's temporary folder: signalled once it
    // holds a megabyte, far from its end.
    const auto staged = [&](std::uintmax_t atLeast) {
        std::error_code ec;
        for (const auto &run : fs::directory_iterator(home_ / "temp", ec))
            for (const auto &f : fs::directory_iterator(run.path(), ec))
                if (f.path().filename().string().find("tmpunzip") != std::string::npos &&
                    fs::file_size(f.path(), ec) >= atLeast)
                    return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return staged(1u << 20); })) << Output();
    const int status = TerminateAndWait();
    ASSERT_NE(status, -1) << "still expanding after SIGTERM";
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(Output().find("Stopped by a quit signal: " + big.string() + " was not opened."),
              std::string::npos)
        << Output();
    ExpectQuitRoad("the expansion");
    EXPECT_EQ(ormex::ReadFile(home_ / "usrstuff" / "recfiles.ini").find("big.pdb"),
              std::string::npos)
        << "a layer was opened";
    EXPECT_FALSE(staged(0)) << "the expansion is left";
}

} // namespace
