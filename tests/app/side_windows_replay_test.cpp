// The whole program run headless on replays: 2hhb opened, side chains shown for every group
// and hidden again for chain A from the control panel's header, a range of residues chosen
// by a drag over their names and coloured from the colour title, the layer saved; then the
// saved file opened in a second run and saved again: the display flags and colours of the
// tag records come back unchanged.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixtures.h"

namespace fs = std::filesystem;

namespace ormex {
namespace {

class SideWindowsReplayTest : public InstallationTest {
  protected:
    SideWindowsReplayTest() : InstallationTest("side-windows") {}
};

// The tag records of a file whose name starts with one of the prefixes.
std::vector<std::string> Records(const fs::path &file, const std::vector<std::string> &prefixes) {
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        for (const std::string &p : prefixes)
            if (line.rfind(p, 0) == 0) out.push_back(line);
    return out;
}

// The per-group values of records "NAME v v v ..." in order (colours: three words a group).
std::vector<std::string> Values(const std::vector<std::string> &lines, int wordsPerGroup) {
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        std::istringstream in(line.substr(6));
        std::string word, group;
        int n = 0;
        while (in >> word) {
            group += (n ? " " : "") + word;
            if (++n == wordsPerGroup) {
                out.push_back(group);
                group.clear();
                n = 0;
            }
        }
    }
    return out;
}

TEST_F(SideWindowsReplayTest, FlagsAndColoursSetInTheControlPanelSurviveSaveAndReopen) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    const fs::path saved = app_ / "edited.pdb", again = app_ / "again.pdb";
    // Rows of the list: row r at y = 94 + 12 r.
    std::ofstream(app_ / "edit.txt")
        << "wait 10\n"
           "click \"Control Panel\" 5 94 shift\n"      // every group selected
           "click \"Control Panel\" 95 55\n"           // side chains shown (plus row)
           "click \"Control Panel\" 5 94\n"            // chain A selected
           "click \"Control Panel\" 95 48\n"           // its side chains hidden (minus row)
           "drag \"Control Panel\" 40 130 40 190 12\n" // groups 3 to 8 selected
           "click \"Control Panel\" 168 70\n"          // colour of the selected groups
           "answer color 65535 0 0\n"
           "wait 5\n"
           "menu 141 1\n"
           "answer save \""
        << saved.string()
        << "\"\n"
           "wait 5\n"
           "menu 129 22\n";
    ASSERT_EQ(Run({"--headless", "--replay", (app_ / "edit.txt").string(), source}), 0);

    const std::vector<std::string> flags = Values(Records(saved, {"ORMEXf"}), 1);
    ASSERT_GT(flags.size(), 400u);
    for (size_t g = 0; g < 141; ++g)
        EXPECT_EQ(std::stoi(flags[g]) & 2, 0) << "chain A group " << g;
    // Chains B, C and D (433 residues after chain A and its terminal and hetero groups)
    // keep their side chains.
    int sideShown = 0;
    for (size_t g = 141; g < flags.size(); ++g)
        sideShown += (std::stoi(flags[g]) & 2) != 0;
    EXPECT_GE(sideShown, 433);
    for (size_t g = 0; g < 141; ++g)
        EXPECT_EQ(std::stoi(flags[g]) & 0x10, (g >= 3 && g <= 8) ? 0x10 : 0) << g;

    const std::vector<std::string> colours = Values(Records(saved, {"ORMEXc"}), 3);
    ASSERT_GT(colours.size(), 9u);
    for (size_t g = 0; g <= 9; ++g)
        EXPECT_EQ(colours[g] == "1.00 0.00 0.00", g >= 3 && g <= 8)
            << "group " << g << ": " << colours[g];

    std::ofstream(app_ / "reopen.txt") << "wait 10\n"
                                          "menu 141 1\n"
                                          "answer save \""
                                       << again.string()
                                       << "\"\n"
                                          "wait 5\n"
                                          "menu 129 22\n";
    ASSERT_EQ(Run({"--headless", "--replay", (app_ / "reopen.txt").string(), saved.string()}), 0);
    const std::vector<std::string> kept = {"ORMEXf", "ORMEXc", "ORMEXC", "ORMEXR"};
    EXPECT_EQ(Records(again, kept), Records(saved, kept));
    EXPECT_FALSE(Records(again, kept).empty());
}

} // namespace
} // namespace ormex
