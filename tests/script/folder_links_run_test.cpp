// Names given "in usrstuff" or "in download" (and "from usrstuff" ...) in a headless run of the
// whole program, with links inside those folders: a name whose real path leaves the folder
// (a link to a folder elsewhere, a link to a file elsewhere that is not there yet, a link at
// the name of the include file a scene comes with) is refused with its reason and the script
// stops, nothing written or read outside; a link that points back inside the folder is
// followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "headless_child_run.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;

class FolderLinksRun : public HeadlessChildRun {};

TEST_F(FolderLinksRun, ANameThatLeavesItsFolderThroughALinkIsRefused) {
    const fs::path outside = home_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "secret.txt") << "secret\n";
    std::ofstream(outside / "secret.pdb")
        << ormex::testing_util::ReadFile(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb");
    fs::create_directories(home_ / "download");
    fs::create_directories(home_ / "usrstuff" / "kept");
    for (const char *folder : {"usrstuff", "download"}) {
        fs::create_directory_symlink(outside, home_ / folder / "esc");
        fs::create_symlink(outside / "made.pdb", home_ / folder / "made.pdb");
    }
    fs::create_directory_symlink("kept", home_ / "usrstuff" / "inside");
    // The include file a scene "s.pov" comes with is "s.inc".
    fs::create_symlink(outside / "secret.txt", home_ / "usrstuff" / "s.inc");
    const std::string realOutside = fs::canonical(outside).string();
    const struct {
        const char *statement;
        const char *folder;
        const char *leadsTo; // the file outside the folder; null: the statement is followed
    } cases[] = {
        {"save 0 in usrstuff as \"esc/leak.pdb\";", "usrstuff", "leak.pdb"},
        {"save 0 in download as \"esc/leak.pdb\";", "download", "leak.pdb"},
        {"save selection of 0 in usrstuff as \"made.pdb\";", "usrstuff", "made.pdb"},
        {"$f = open file \"esc/secret.txt\" in usrstuff;", "usrstuff", "secret.txt"},
        {"$f = open file \"made.pdb\" in download for writing;", "download", "made.pdb"},
        {"open text \"esc/secret.txt\" in usrstuff;", "usrstuff", "secret.txt"},
        {"open from usrstuff \"esc/secret.pdb\";", "usrstuff", "secret.pdb"},
        {"open pdb from download \"esc/secret.pdb\";", "download", "secret.pdb"},
        {"open seq \"esc/secret.txt\" in usrstuff;", "usrstuff", "secret.txt"},
        {"export pov in usrstuff as \"s.pov\";", "usrstuff", "secret.txt"},
        {"save 0 in usrstuff as \"inside/ok.pdb\";", "usrstuff", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const fs::path script = home_ / "links.txt";
        std::ofstream(script) << "please do\nprint on stdout;\n"
                              << c.statement << "\nprint \"after the statement\";\nthank you\n";
        StartHeadless({(fs::path(ORMEX_FIXTURES) / "pdb/mini.pdb").string(), script.string()});
        const int status = WaitForEnd();
        const std::string out = Output();
        if (c.leadsTo) {
            EXPECT_EQ(status, 1) << out;
            const std::string real = (fs::canonical(home_ / c.folder)).string();
            EXPECT_NE(out.find("it leads to " + realOutside + "/" + c.leadsTo +
                               ", outside the folder " + real + ". found"),
                      std::string::npos)
                << out;
            EXPECT_EQ(out.find("after the statement"), std::string::npos) << out;
        } else {
            EXPECT_EQ(status, 0) << out;
            EXPECT_NE(ormex::testing_util::ReadFile(home_ / "usrstuff" / "kept" / "ok.pdb")
                          .find("ATOM      2  CA  SER A   1"),
                      std::string::npos);
        }
        // Nothing was written outside, and what is there is as it was.
        EXPECT_FALSE(fs::exists(outside / "leak.pdb"));
        EXPECT_FALSE(fs::exists(outside / "made.pdb"));
        EXPECT_FALSE(fs::exists(home_ / "usrstuff" / "s.pov"));
        EXPECT_EQ(ormex::testing_util::ReadFile(outside / "secret.txt"), "secret\n");
        // No layer or text window came from outside: the run's recent files name none of it.
        EXPECT_EQ(
            ormex::testing_util::ReadFile(home_ / "usrstuff" / "recfiles.ini").find("outside"),
            std::string::npos);
        fs::remove(home_ / "usrstuff" / "Default.prf");
        fs::remove(home_ / "usrstuff" / "recfiles.ini");
    }
}

} // namespace
