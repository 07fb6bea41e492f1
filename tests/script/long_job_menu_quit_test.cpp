// Headless runs driven by their menus (a replay file) and asked to quit by SIGTERM in the middle
// of a long job: Tools > Triangulate Current Map on a large density map. The run must end by
// the road of Quit, having spent at most kQuitCpu of processor time after the signal, with
// the status and the last line of a run whose work a quit signal stopped.
//
// The signal must come inside the job, not while the documents load, whatever the speed of
// the build and the machine: the replay asks a question just before the job (it opens a script
// document and declines to run it, which the run says), and the run says each window it opens
// (--say-windows); the first progress window after that question is the job's, opened half a
// second into it. The job itself takes seconds even in a release build.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "quit_cpu_run.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ormex::testing::kQuitCpu;
using ormex::testing::QuitSignalCpuRun;

void PutWord(std::string &h, std::size_t at, std::int32_t v) {
    std::memcpy(&h[at], &v, 4);
}
void PutFloat(std::string &h, std::size_t at, float v) {
    std::memcpy(&h[at], &v, 4);
}

// A CCP4 map of n^3 points (1 A apart, from index 0) holding sin x sin y sin z with a period
// of `period` points: closed contours all through it at the default level (the machine's own
// byte order, which its stamp says).
void WriteWavesMap(const fs::path &path, int n, double period) {
    std::string h(1024, '\0');
    for (int k = 0; k < 3; ++k) {
        PutWord(h, 4 * k, n);           // columns, rows, sections
        PutWord(h, 16 + 4 * k, 0);      // their first indices
        PutWord(h, 28 + 4 * k, n);      // grid intervals along the cell
        PutFloat(h, 40 + 4 * k, n);     // the cell in angstroms
        PutFloat(h, 52 + 4 * k, 90.0f); // its angles
        PutWord(h, 64 + 4 * k, k + 1);  // columns along x, rows along y, sections along z
    }
    PutWord(h, 12, 2); // 32-bit reals
    PutFloat(h, 76, -1.0f);
    PutFloat(h, 80, 1.0f);
    PutFloat(h, 84, 0.0f);
    PutWord(h, 88, 1); // P1
    std::memcpy(&h[208], "MAP ", 4);
    const std::uint32_t one = 1;
    const bool little = *reinterpret_cast<const std::uint8_t *>(&one) == 1;
    h[212] = little ? 0x44 : 0x11;
    h[213] = little ? 0x41 : 0x11;
    PutFloat(h, 216, 0.354f); // the rms of the product of three sines
    std::vector<float> s(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        s[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(2.0 * M_PI * k / period));
    std::ofstream out(path, std::ios::binary);
    out.write(h.data(), static_cast<std::streamsize>(h.size()));
    std::vector<float> row(static_cast<std::size_t>(n));
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x)
                row[static_cast<std::size_t>(x)] = s[static_cast<std::size_t>(x)] *
                                                   s[static_cast<std::size_t>(y)] *
                                                   s[static_cast<std::size_t>(z)];
            out.write(reinterpret_cast<const char *>(row.data()),
                      static_cast<std::streamsize>(row.size() * sizeof(float)));
        }
    ASSERT_TRUE(out.good()) << path;
}

class MenuJobQuit : public QuitSignalCpuRun {
  protected:
    // Runs the replay `prelude` on `documents`, then a question, then `job`; signals once the
    // job's progress window has opened and checks that the run ended by the road of Quit
    // within kQuitCpu after the signal.
    void ExpectQuitInside(const std::string &what, const std::vector<std::string> &documents,
                          const std::string &prelude, const std::string &job) {
        const fs::path marker = home_ / "marker.txt";
        std::ofstream(marker) << "please do\nthank you\n";
        const fs::path replay = home_ / "job.replay";
        std::ofstream(replay) << prelude << "open \"" << marker.string() << "\"\nanswer alert 1\n"
                              << job;
        std::vector<std::string> args = documents;
        args.insert(args.begin(), "--say-windows");
        args.push_back("--replay");
        args.push_back(replay.string());
        Start(args);
        const std::string question = "\"marker.txt\" is a script. Run it? -> No";
        ASSERT_TRUE(WaitUntil([&] {
            const std::string out = Output();
            const std::size_t asked = out.find(question);
            return asked != std::string::npos &&
                   out.find("window \"Completion\" opened", asked) != std::string::npos;
        })) << what
            << ": ended before the job's progress showed\n"
            << Output();
        double cpu = 0;
        std::chrono::milliseconds wall{};
        const int status = TerminateAndMeasure(&cpu, &wall);
        ASSERT_NE(status, -1) << what << ": still running after SIGTERM";
        std::printf("%s: after SIGTERM %.2f s of processor time, %lld ms on the clock\n",
                    what.c_str(), cpu, static_cast<long long>(wall.count()));
        EXPECT_LE(cpu, kQuitCpu) << what << ": quit took too long";
        EXPECT_EQ(status, 2) << what << "\n" << Output();
        EXPECT_NE(Output().find("Stopped by a quit signal: the work under way was not finished."),
                  std::string::npos)
            << what << "\n"
            << Output();
        ExpectQuitRoad(what);
        // The run's temporary folder is gone.
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(home_ / "temp", ec))
            EXPECT_NE(entry.path().filename().string().rfind("run-", 0), 0u)
                << what << ": the run's temporary folder is left";
    }
};

// Tools > Triangulate Current Map with the whole of a 160^3 map shown (dialog 154: the
// whole-map style and the box of every point): seconds of contouring and owner search in a
// release build, tens of seconds in the sanitizer build.
TEST_F(MenuJobQuit, TriangulatingALargeMapStops) {
    const fs::path map = home_ / "waves.ccp4";
    constexpr int kPoints = 160;
    WriteWavesMap(map, kPoints, 40.0);
    const fs::path pdb = home_ / "1hel.pdb";
    {
        const std::string command = "gzip -dc '" + std::string(ORMEX_FIXTURES) +
                                    "/pdb/1hel.pdb.gz' > '" + pdb.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    const std::string last = std::to_string(kPoints - 1);
    // File > Load Electron Density Map > CCP4 (submenu 11), then the map dialog.
    const std::string prelude = "menu 11 2\nanswer open \"" + map.string() +
                                "\"\nanswer dialog 154 value 36 1 value 37 0 value 38 0 "
                                "set 19 \"0\" set 20 \"0\" set 21 \"0\" set 22 \"" +
                                last + "\" set 23 \"" + last + "\" set 24 \"" + last + "\" hit 1\n";
    ExpectQuitInside("triangulation", {pdb.string()}, prelude, "menu 131 6\n");
    // The job was stopped before its end, where it asks whether to discard the map.
    EXPECT_EQ(Output().find("discard the map"), std::string::npos) << Output();
}

} // namespace
