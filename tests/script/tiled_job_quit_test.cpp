// Headless runs asked to quit by SIGTERM inside the long computations of large entries (copies
// of 1ojx, 21,474 atoms each, side by side: tiled_pdb.h): the force-field evaluation of every
// pair, a minimisation, the Coulomb potential on a grid and the sequence alignment of a
// superposition. Each job is far longer than the test's wait in any build (minutes in a
// release build), and the signal is sent once the job's progress window has opened (the run
// says each window it opens, --say-windows), not after a guessed time: so the signal always
// lands inside the job, however fast or loaded the machine is. The run must then end by the
// road of Quit with the status and the message of a script a quit signal stopped. How fast
// the stops are is measured by bench/quit_stops_headless.sh.
//
// A shell command whose children outlive their shell: the stop leaves no process of the
// command's group behind.
#include <dirent.h>

#include <cstdio>
#include <cstring>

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

constexpr const char *kJobWindow = "window \"Completion\" opened";

class TiledJobQuit : public QuitSignalCpuRun {
  protected:
    // `copies` copies of 1ojx in one file of the home folder (made once per test).
    fs::path Tiled(int copies) {
        const fs::path path = home_ / ("1ojx_x" + std::to_string(copies) + ".pdb");
        if (!fs::exists(path)) WriteTiled(path, "1ojx.pdb.gz", copies);
        return path;
    }

    // Runs the documents and a script that runs `setup`, prints "starting" and then runs
    // `job`; signals once the job's progress window has opened, and checks that the run ended
    // by the road of Quit as a script stopped by a quit signal, before the job's end.
    void ExpectStopInside(const std::string &what, std::vector<std::string> args,
                          const std::string &setup, const std::string &job) {
        const fs::path script = home_ / "job.txt";
        std::ofstream(script) << "please do\nprint on stdout;\n"
                              << setup << "\nprint \"starting\";\n"
                              << job << "\nprint \"after the job\";\nthank you\n";
        args.push_back(script.string());
        args.insert(args.begin(), "--say-windows");
        Start(args);
        ASSERT_TRUE(WaitFor("starting")) << what << "\n" << Output();
        ASSERT_TRUE(WaitUntil([&] {
            const std::string out = Output();
            return out.find(kJobWindow, out.find("starting")) != std::string::npos;
        })) << what
            << ": ended before its progress showed\n"
            << Output();
        double cpu = 0;
        std::chrono::milliseconds wall{};
        const int status = TerminateAndMeasure(&cpu, &wall);
        ASSERT_NE(status, -1) << what << ": still running after SIGTERM";
        std::printf("%s: %.2f s of processor time after SIGTERM, %lld ms on the clock\n",
                    what.c_str(), cpu, static_cast<long long>(wall.count()));
        EXPECT_LE(cpu, kQuitCpu) << what << ": the job did not hear the signal";
        EXPECT_EQ(status, 2) << what << "\n" << Output();
        EXPECT_NE(Output().find("script stopped: the program was asked to quit"), std::string::npos)
            << what << "\n"
            << Output();
        EXPECT_EQ(Output().find("after the job"), std::string::npos) << what;
        ExpectQuitRoad(what);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
};

// An evaluation within a cut-off first prepares the layer (its hydrogens, charges and
// topology), so that the job the signal stops is the pair loops themselves.
constexpr const char *kPrepared = "$w = compute in 0 energy within 8;";

// Every pair of five copies (107,370 atoms): minutes of work in one evaluation.
TEST_F(TiledJobQuit, TheEvaluationOfEveryPairStops) {
    ExpectStopInside("energy", {Tiled(5).string()}, kPrepared, "$e = compute in 0 energy;");
}

// Each step of the minimisation is a whole evaluation of five copies; the stop comes inside
// one of them.
TEST_F(TiledJobQuit, AMinimisationStopsInsideAStep) {
    ExpectStopInside("minimisation", {Tiled(5).string()}, kPrepared,
                     "$s = select in 0 all;\n$e = minimize $s with 100000 cycles;");
}

// The Coulomb potential of twenty copies on a grid around them: each point a sum over every
// charge.
TEST_F(TiledJobQuit, TheCoulombPotentialOfALargeEntryStops) {
    ExpectStopInside("Coulomb potential", {Tiled(20).string()}, "",
                     "compute in 0 electrostatic potential using \"coulomb\" with \"partial\" "
                     "charges;");
}

// Two layers of five copies aligned by sequence before their fit: each pass of the alignment
// goes over 13,000 x 13,000 residue pairs.
TEST_F(TiledJobQuit, TheSequenceAlignmentOfASuperpositionStops) {
    const std::string five = Tiled(5).string();
    ExpectStopInside("superposition", {five, five}, "", "$n = superpose 1 onto 0 using \"CA\";");
}

// The processes whose process group is `group` and which are not zombies (a zombie whose
// parent died waits for init to reap it: it runs no more).
std::vector<int> LiveMembers(int group) {
    std::vector<int> live;
    DIR *proc = opendir("/proc");
    if (!proc) return live;
    while (const dirent *e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string text;
        if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) continue;
        // After the command name: state, parent, process group.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        char state = 0;
        int parent = 0, pgrp = 0;
        if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') live.push_back(pid);
    }
    closedir(proc);
    return live;
}

// A shell command whose shell ends on SIGTERM while the command it started ignores it, and one
// whose shell ignores SIGTERM itself: the stop ends the run with its message and leaves no
// process of the command's group running.
TEST_F(TiledJobQuit, AShellCommandLeavesNoProcessOfItsGroup) {
    const fs::path marker = home_ / "group";
    const struct {
        const char *what;
        std::string command;
    } cases[] = {
        {"a child that ignores SIGTERM",
         "(trap '' TERM; echo $$ > '" + marker.string() + "'; sleep 1000) & wait"},
        {"a shell that ignores SIGTERM",
         "trap '' TERM; echo $$ > '" + marker.string() + "'; sleep 1000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(marker);
        const fs::path script = home_ / "job.txt";
        std::ofstream(script) << "please do\nprint on stdout;\nsystem \"" << c.command
                              << "\";\nprint \"after the job\";\nthank you\n";
        Start(std::vector<std::string>{script.string()});
        int group = 0;
        ASSERT_TRUE(WaitUntil([&] {
            std::ifstream in(marker);
            return static_cast<bool>(in >> group) && group > 0;
        })) << Output();
        const int status = TerminateAndWait();
        ASSERT_NE(status, -1) << "still running after SIGTERM";
        EXPECT_EQ(status, 2) << Output();
        EXPECT_NE(Output().find("shell command stopped"), std::string::npos) << Output();
        EXPECT_EQ(Output().find("after the job"), std::string::npos);
        // The group is the shell's own: its id is the shell's process id ($$ in the shell and
        // its subshells).
        const std::vector<int> left = LiveMembers(group);
        EXPECT_EQ(left, std::vector<int>{}) << "processes of the command's group still run";
        for (int pid : left)
            kill(pid, SIGKILL);
        ExpectQuitRoad(c.what);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

} // namespace
