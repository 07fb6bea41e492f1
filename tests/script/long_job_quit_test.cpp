// A headless run asked to quit by SIGTERM in the middle of a long job ends within two seconds
// (kQuitCpu of processor time after the signal, quit_cpu_run.h): the surface of an entry of some
// 100,000 atoms, a motif set on it, the search by secondary- structure vectors between two tiled
// lysozymes, a motif search, and a shell command. The tiled entries are made from the fixtures by
// copying them side by side (tiled_pdb.h). The test waits for the line printed just before the job
// and then for a second of computing, so that the signal arrives inside the job (the tick clock of
// a headless run stands still meanwhile, which is what once kept the jobs from hearing it).
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "quit_cpu_run.h"
#include "test_paths.h"
#include "tiled_pdb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ormex::testing::kBound;
using ormex::testing::kQuitCpu;
using ormex::testing::QuitSignalCpuRun;
using ormex::testing::WriteTiled;

class LongJobQuit : public QuitSignalCpuRun {
  protected:
    // Runs `ormex --headless ARGS... SCRIPT` where the script prints "starting" and then runs
    // `job`; signals once the job computes, and checks that the run ends within two seconds
    // with the status and message of a script stopped by a quit request.
    void ExpectQuitInside(const std::string &what, std::vector<std::string> args,
                          const std::string &job, const std::string &stopMessage) {
        const fs::path script = home_ / "job.txt";
        std::ofstream(script) << "please do\nprint on stdout;\nprint \"starting\";\n"
                              << job << "\nprint \"after the job\";\nthank you\n";
        args.push_back(script.string());
        Start(args);
        ASSERT_TRUE(WaitFor("starting")) << what << "\n" << Output();
        ASSERT_TRUE(WaitComputing(1.0)) << what << ": ended before the signal\n" << Output();
        double cpu = 0;
        std::chrono::milliseconds wall{};
        const int status = TerminateAndMeasure(&cpu, &wall);
        ASSERT_NE(status, -1) << what << ": still running after SIGTERM";
        EXPECT_LE(cpu, kQuitCpu) << what << ": quit took too long (" << wall.count()
                                 << " ms on the clock)";
        EXPECT_EQ(status, 2) << what << "\n" << Output();
        EXPECT_NE(Output().find(stopMessage), std::string::npos) << what << "\n" << Output();
        EXPECT_EQ(Output().find("after the job"), std::string::npos) << what;
        ExpectQuitRoad(what);
        // The run's temporary folder (where its lists and scratch files go) is gone.
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(home_ / "temp", ec))
            EXPECT_NE(entry.path().filename().string().rfind("run-", 0), 0u)
                << what << ": the run's temporary folder is left";
    }
};

TEST_F(LongJobQuit, TheSurfaceOfALargeEntryStops) {
    const fs::path tiled = home_ / "tiled.pdb";
    WriteTiled(tiled, "2hhb.pdb.gz", 22); // 96,448 atoms
    ExpectQuitInside("surface", {tiled.string()}, "build in 0 molecular surface of quality 6;",
                     "script stopped: the program was asked to quit");
}

// A motif set of some 18,000 motifs of three residues (within the bound of 20,000) on an entry
// of some 100,000 atoms: the set is one long job, and its file is not left behind (it once
// went on for two minutes and wrote every motif).
TEST_F(LongJobQuit, AMotifSetStopsAndLeavesNoFile) {
    const fs::path tiled = home_ / "tiled.pdb";
    WriteTiled(tiled, "2hhb.pdb.gz", 22);
    const fs::path set = home_ / "set.motif";
    ExpectQuitInside("motif set", {tiled.string()},
                     "select pos 0 to 199;\ngenerate triplet constraint \"" + set.string() +
                         "\" from 0, 5 using 1.0;",
                     "script stopped: the program was asked to quit");
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(home_))
        if (e.path().filename().string().find("set.motif") != std::string::npos)
            left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// The moving lysozymes lie 65 A apart, the reference ones 60 A: each reference copy
// superposes on the moving copies one at a time, a search of many solutions.
TEST_F(LongJobQuit, TheSearchBySecondaryStructureVectorsStops) {
    const fs::path tiled = home_ / "lysozymes.pdb";
    const fs::path apart = home_ / "lysozymes_apart.pdb";
    WriteTiled(tiled, "1hel.pdb.gz", 4); // 516 residues
    WriteTiled(apart, "1hel.pdb.gz", 4, 65.0);
    ExpectQuitInside("superpose ss", {tiled.string(), apart.string()},
                     "$n = superpose 1 onto 0 using \"ss\";",
                     "script stopped: the program was asked to quit");
}

// Tools > Search 3D Motif in Current Layer, with a motif whose distance no pair of residues
// of the entry can take (at least 5,000 A): the search tries every pair. The run was asked to
// quit, so it ends the way Quit does, without the list of hits; its status (2) and its last
// line say that the signal stopped its work.
TEST_F(LongJobQuit, AMotifSearchStops) {
    const fs::path tiled = home_ / "tiled.pdb";
    WriteTiled(tiled, "2hhb.pdb.gz", 22);
    const fs::path motif = home_ / "far.motif";
    std::ofstream(motif) << "#SEARCH3D\nGROUP 0 X *\nGROUP 1 X *\nGROUP 2 X *\n# distances\n"
                            "DIST 0 CA 1 CA 5000.0 5500.0 6000.0\n# END\n";
    const fs::path replay = home_ / "search.replay";
    std::ofstream(replay) << "menu 131 19\nanswer open \"" << motif.string() << "\"\n";
    Start({tiled.string(), "--replay", replay.string()});
    // The list of hits is created in the run's temporary folder just before the search.
    auto listed = [&] {
        std::error_code ec;
        for (const auto &run : fs::directory_iterator(home_ / "temp", ec))
            for (const auto &f : fs::directory_iterator(run.path(), ec))
                if (f.path().filename().string().rfind("search", 0) == 0) return true;
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!listed() && std::chrono::steady_clock::now() < until &&
           waitpid(pid_, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(listed()) << Output();
    ASSERT_TRUE(WaitComputing(1.0)) << "ended before the signal\n" << Output();
    double cpu = 0;
    std::chrono::milliseconds wall{};
    const int status = TerminateAndMeasure(&cpu, &wall);
    ASSERT_NE(status, -1) << "still searching after SIGTERM";
    EXPECT_LE(cpu, kQuitCpu) << wall.count() << " ms on the clock";
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(Output().find("Stopped by a quit signal: the work under way was not finished."),
              std::string::npos)
        << Output();
    ExpectQuitRoad("motif search");
    EXPECT_FALSE(listed()) << "the list of hits is left";
}

// A script stopped inside a long job, its notices left as alerts (no "print on stdout"): the
// alerts of a program asked to quit show nothing, yet the run's output says which script was
// not run to its end and the line of the job it stopped in. The job starts after a shell
// command has made a file, which the test waits for.
TEST_F(LongJobQuit, AScriptStoppedInsideAJobSaysWhatWasNotDone) {
    const fs::path lysozyme = fs::path(ORMEX_FIXTURES) / "pdb" / "1hel.pdb.gz";
    const fs::path tiled = home_ / "lysozymes.pdb";
    const fs::path apart = home_ / "lysozymes_apart.pdb";
    WriteTiled(tiled, "1hel.pdb.gz", 4);
    WriteTiled(apart, "1hel.pdb.gz", 4, 65.0);
    const struct {
        const char *what;
        std::vector<std::string> documents;
        const char *job;
    } cases[] = {
        {"minimisation",
         {lysozyme.string()},
         "$s = select in 0 all;\n$e = minimize $s with 100000 cycles;"},
        {"superposition",
         {tiled.string(), apart.string()},
         "$n = 0;\n$n = superpose 1 onto 0 using \"ss\";"},
    };
    const fs::path started = home_ / "started";
    const fs::path script = home_ / "job.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(started);
        std::ofstream(script) << "please do\nsystem \"touch '" << started.string() << "'\";\n"
                              << c.job << "\nprint \"after the job\";\nthank you\n";
        std::vector<std::string> args = c.documents;
        args.push_back(script.string());
        Start(args);
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); })) << Output();
        ASSERT_TRUE(WaitComputing(1.0)) << "ended before the signal\n" << Output();
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << "still running after SIGTERM";
        EXPECT_EQ(status, 2) << Output();
        EXPECT_NE(Output().find("Stopped by a quit signal: the script " +
                                fs::canonical(script).string() +
                                " was not run to its end (stopped at line 4).\n"),
                  std::string::npos)
            << Output();
        EXPECT_EQ(Output().find("after the job"), std::string::npos);
        ExpectQuitRoad(c.what);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

TEST_F(LongJobQuit, AShellCommandStopsWithItsMessage) {
    const fs::path marker = home_ / "sleeping";
    // The shell computes nothing: the wait is on the file the command writes before sleeping.
    const fs::path script = home_ / "job.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nsystem \"touch '" << marker.string()
                          << "'; sleep 1000\";\nprint \"after the job\";\nthank you\n";
    Start(std::vector<std::string>{script.string()});
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fs::exists(marker)) << Output();
    double cpu = 0;
    std::chrono::milliseconds wall{};
    const int status = TerminateAndMeasure(&cpu, &wall);
    ASSERT_NE(status, -1) << "still running after SIGTERM";
    EXPECT_LE(cpu, kQuitCpu) << wall.count() << " ms on the clock";
    EXPECT_EQ(status, 2) << Output();
    EXPECT_NE(Output().find("shell command stopped"), std::string::npos) << Output();
    EXPECT_EQ(Output().find("after the job"), std::string::npos);
    ExpectQuitRoad("system");
}

} // namespace
