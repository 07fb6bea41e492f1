// A headless run asked to quit by SIGTERM while it is busy: a script in an endless loop (a
// while loop, a label loop, a do-loop), and a long load of a large file; a script never
// waits on a named pipe. The run must stop by the road of Quit (the preferences and the
// recent files written) instead of running on. The waits are bounded so that a run that
// never stops fails the test; no duration is measured.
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
    EXPECT_NE(Output().find("Error: can't open file for reading."), std::string::npos) << Output();
}

// Structure files far too long to load before the signal arrives (a PDB file named on the
// command line, an SD file opened with File > Open MOL): the load stops, the layer is not
// kept (the file is not among the recent files) and the run quits.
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
    } runs[] = {{pdb, {pdb.string()}}, {sdf, {"--replay", replay.string()}}};
    for (const auto &r : runs) {
        Start(r.args);
        ASSERT_TRUE(WaitForReading(r.file)) << r.file << " was never read\n" << Output();
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << r.file << ": still loading after SIGTERM";
        EXPECT_EQ(status, 0) << r.file << ": not the road of Quit\n" << Output();
        ExpectQuitRoad(r.file.string());
        EXPECT_EQ(ormex::ReadFile(home_ / "usrstuff" / "recfiles.ini").find(r.file.string()),
                  std::string::npos)
            << r.file << ": the load was not stopped";
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

} // namespace
