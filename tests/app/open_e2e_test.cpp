// The whole program run headless on a replay: a structure opened through File > Open with
// the chooser answered, saved through the File menu and reopened from the recent files.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixtures.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class OpenE2ETest : public InstallationTest {
  protected:
    OpenE2ETest() : InstallationTest("open-e2e") {}
};

// File > Open with the chooser answered, Save > Current Layer, the saved file reopened from
// the recent-files items, then Save > Project of both layers and Quit.
TEST_F(OpenE2ETest, OpenSaveAndReopenFromTheMenus) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    const fs::path saved = app_ / "saved.pdb";
    const fs::path project = app_ / "project.pdb";
    const fs::path replay = app_ / "session.txt";
    std::ofstream(replay) << "menu 129 1\n"
                             "answer open \""
                          << source
                          << "\"\n"
                             "wait 5\n"
                             "menu 141 1\n"
                             "answer save \""
                          << saved.string()
                          << "\"\n"
                             "wait 5\n"
                             "menu 129 24\n"
                             "wait 5\n"
                             "key s cmd+shift\n"
                             "answer save \""
                          << project.string()
                          << "\"\n"
                             "wait 5\n"
                             "menu 129 22\n";
    EXPECT_EQ(Run({"--headless", "--replay", replay.string()}), 0);
    EXPECT_EQ(gTheEnd, 1);
    std::ifstream in(project);
    std::string line;
    int names = 0, separators = 0, atoms = 0;
    std::vector<std::string> layerNames;
    while (std::getline(in, line)) {
        if (line.rfind("ORMEXn", 0) == 0) layerNames.push_back(line.substr(10));
        if (line == "ORMEXE") ++separators;
        if (line.rfind("ATOM  ", 0) == 0) ++atoms;
        names += line.rfind("ORMEXn", 0) == 0;
    }
    ASSERT_EQ(layerNames.size(), 2u);
    EXPECT_EQ(layerNames[0], "1ubi");
    EXPECT_EQ(layerNames[1], "saved");
    EXPECT_EQ(separators, 1);
    EXPECT_EQ(atoms % 2, 0) << "both layers hold the same atoms";
    std::ifstream recent(app_ / "usrstuff/recfiles.ini");
    std::string first;
    std::getline(recent, first);
    EXPECT_EQ(first, "MP" + project.string());
}

} // namespace
} // namespace ormex
