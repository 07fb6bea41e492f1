// The substitution matrix named in the settings is loaded at start-up; a missing or broken
// file is reported and the built-in matrix stays; a broken one makes a headless run fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../app/app_fixtures.h"
#include "align/matrix.h"
#include "prefs/prefs.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class StartupMatrix : public InstallationTest {
  protected:
    StartupMatrix() : InstallationTest("matrix") {}
    // Runs the program with the matrix setting `name` until it quits.
    int RunWithMatrix(const std::string &name) {
        std::snprintf(gAlignMatrixName, sizeof gAlignMatrixName, "%s", name.c_str());
        EXPECT_EQ(DoSavePrefs((app_ / "usrstuff/Default.prf").string().c_str()), 0u);
        std::ofstream(app_ / "quit.txt") << "wait 5\nquit\n";
        return Run({"--headless", "--replay", (app_ / "quit.txt").string()});
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(StartupMatrix, TheChosenMatrixIsLoaded) {
    fs::copy_file(fs::path(ORMEX_BIN_DIR) / "usrstuff/matrix/BLOSUM62.txt",
                  app_ / "usrstuff/matrix/BLOSUM62.txt");
    EXPECT_EQ(RunWithMatrix("BLOSUM62.txt"), 0);
    EXPECT_EQ(wgts[0][0], 4.0f);   // A/A of BLOSUM62
    EXPECT_EQ(wgts[4][4], 9.0f);   // C/C
    EXPECT_EQ(wgts[20][20], 4.0f); // B keeps the built-in value
}

TEST_F(StartupMatrix, AMissingMatrixIsReportedAndTheBuiltInOneStays) {
    EXPECT_EQ(RunWithMatrix("PAM999.txt"), 0);
    EXPECT_TRUE(Shown(std::string("Can't open alignment matrix PAM999.txt (") +
                      std::strerror(ENOENT) + "); will use default."));
    EXPECT_EQ(wgts[0][0], 2.0f);
}

TEST_F(StartupMatrix, AMatrixWithAShortRowIsRefusedWhole) {
    std::ofstream out(app_ / "usrstuff/matrix/short.txt");
    out << "ARNDCQEGHILKMFPSTWYV\n";
    for (int i = 0; i < 20; ++i) {
        out << "ARNDCQEGHILKMFPSTWYV"[i];
        for (int j = 0; j < (i == 3 ? 12 : 20); ++j)
            out << " 9";
        out << "\n";
    }
    out.close();
    // The run goes on with the built-in matrix, and a headless run ends with a failure status.
    EXPECT_EQ(RunWithMatrix("short.txt"), 1);
    EXPECT_TRUE(Shown("Wrong Matrix Format. Check that your matrix is similar to 'default.txt' "
                      "matrix from 'usrstuff' directory. (row 4 (D) holds 12 numbers of the 20)"));
    EXPECT_EQ(wgts[0][0], 2.0f);
}

} // namespace
} // namespace ormex
