// A headless run asked to quit by SIGTERM in the middle of a long job ends within two seconds
// (kQuitCpu of processor time after the signal, quit_cpu_run.h): the surface of an entry of some
// 100,000 atoms, the search by secondary- structure vectors between two tiled lysozymes, a motif
// search, and a shell command (and a vector search of many elements ending at once). The tiled
// entries are made from the fixtures by copying them side by side. The test waits for the line
// printed just before the job and then for a second of computing, so that the signal arrives inside
// the job (the tick clock of a headless run stands still meanwhile, which is what once kept the
// jobs from hearing it).
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "quit_cpu_run.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ormex::testing::kBound;
using ormex::testing::kQuitCpu;
using ormex::testing::QuitSignalCpuRun;

// The ATOM records of a gzipped PDB fixture.
std::vector<std::string> AtomLines(const std::string &fixture) {
    const std::string command =
        "gzip -dc '" + std::string(ORMEX_FIXTURES) + "/pdb/" + fixture + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> in(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> lines;
    char line[256];
    while (in && std::fgets(line, sizeof line, in.get()))
        if (std::strncmp(line, "ATOM  ", 6) == 0) lines.emplace_back(line);
    return lines;
}

// `copies` copies of the fixture's atoms side by side (`step` A apart along x, then y), each
// copy's chains renamed so that no two copies share a chain.
void WriteTiled(const fs::path &out, const std::string &fixture, int copies, double step = 60.0) {
    const std::vector<std::string> atoms = AtomLines(fixture);
    ASSERT_FALSE(atoms.empty()) << fixture;
    static const char kChains[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string chains; // the fixture's chains in order
    for (const std::string &a : atoms)
        if (chains.find(a[21]) == std::string::npos) chains += a[21];
    std::ofstream file(out);
    long serial = 0;
    for (int t = 0; t < copies; ++t) {
        const double dx = step * (t % 5), dy = step * (t / 5);
        for (const std::string &a : atoms) {
            const std::size_t chain =
                (t * chains.size() + chains.find(a[21])) % (sizeof kChains - 1);
            char xyz[32];
            std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f", std::stod(a.substr(30, 8)) + dx,
                          std::stod(a.substr(38, 8)) + dy);
            char number[8];
            std::snprintf(number, sizeof number, "%5ld", ++serial % 100000);
            file << a.substr(0, 6) << number << a.substr(11, 10) << kChains[chain]
                 << a.substr(22, 8) << xyz << a.substr(46);
        }
    }
    file << "END\n";
}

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

// The moving lysozymes lie 65 A apart, the reference ones 60 A: no superposition pairs every
// residue, so the search goes through its quadruples.
TEST_F(LongJobQuit, TheSearchBySecondaryStructureVectorsStops) {
    const fs::path tiled = home_ / "lysozymes.pdb";
    const fs::path apart = home_ / "lysozymes_apart.pdb";
    WriteTiled(tiled, "1hel.pdb.gz", 4); // 516 residues
    WriteTiled(apart, "1hel.pdb.gz", 4, 65.0);
    ExpectQuitInside("superpose ss", {tiled.string(), apart.string()},
                     "$n = superpose 1 onto 0 using \"ss\";",
                     "script stopped: the program was asked to quit");
}

// Lysozyme tiled 7 times (56 helices and strands) onto itself: layers of many elements are
// searched, and the first solution, which pairs every residue, ends the search at once.
TEST_F(LongJobQuit, TheVectorSearchOfManyElementsEndsAtAnUnbeatableSolution) {
    const fs::path tiled = home_ / "lysozymes.pdb";
    WriteTiled(tiled, "1hel.pdb.gz", 7);
    const fs::path script = home_ / "job.txt";
    std::ofstream(script) << "please do\nprint on stdout;\n$n = superpose 1 onto 0 using \"ss\";\n"
                             "print \"solutions \" + (string) $n;\nthank you\n";
    Start({tiled.string(), tiled.string(), script.string()});
    const auto until = std::chrono::steady_clock::now() + kBound;
    int status = -1;
    while (std::chrono::steady_clock::now() < until) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            pid_ = -1;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(status, 0) << Output();
    EXPECT_EQ(Output().find("Too many helices"), std::string::npos) << Output();
    EXPECT_NE(Output().find("solutions 1\n"), std::string::npos) << Output();
}

// Tools > Search 3D Motif in Current Layer, with a motif whose distance no pair of residues
// of the entry can take (at least 5,000 A): the search tries every pair. The run was asked to
// quit, so it ends the way Quit does (status 0), without the list of hits.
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
    EXPECT_EQ(status, 0) << Output();
    ExpectQuitRoad("motif search");
    EXPECT_FALSE(listed()) << "the list of hits is left";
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
