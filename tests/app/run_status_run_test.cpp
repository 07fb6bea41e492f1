// The exit status of headless runs of the whole program whose work was refused: scores of a
// loop that could not be written into its list (the list changed or became read-only since
// its window read it), a download that could not be stored, and a working file of the run's
// temporary folder that could not be made (the match list of a superposition, the file of a
// typed script command, the list of a motif search) end the run with 1, as a refused save
// does; so do a POV-Ray scene named like its own include file, a scene whose include file
// cannot be written (the note names the include file, which is a folder: it named the scene),
// a structure the archive on the loopback address does not have, a keyword search and a
// template a download server there does not give, a compound, the results of a motif search,
// a remote alignment and a motif search the services there do not give or take, a script's
// server whose port is 0 or past 65535 (which did nothing and said nothing), a query that
// cannot name a file, an empty query and a CCP4 map from a server (what was asked of a server
// and did not come: failed transfers). An
// empty replay file name is refused with 2, as a missing one is. They ended with 0 (the empty
// replay name was ignored), as if everything had been done. The potential of a layer with
// charged atoms without coordinates is computed without them and names them (the note had an
// empty list), with 0.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless_child_run.h"
#include "net/local_servers.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using ormex::testing::HeadlessChildRun;
using ormex::testing::LocalSocketServer;

class RunStatus : public HeadlessChildRun {
  protected:
    // The arguments of a run that opens the loop list `list` (File > Open Text File), then a
    // script from outside (its shell command allowed) that runs `shell`, then clicks the
    // list's first loop (the first click brings its window to the front). The header takes
    // the window's first four rows of 10 pixels.
    // The files of each such run are named after `tag`.
    std::vector<std::string> LoopClickAfter(const std::string &tag, const fs::path &list,
                                            const std::string &shell) {
        const fs::path structure = home_ / "1hel.pdb.gz";
        if (!fs::exists(structure))
            fs::copy_file(fs::path(ORMEX_FIXTURES) / "pdb/1hel.pdb.gz", structure);
        const fs::path script = home_ / (tag + ".txt");
        std::ofstream(script) << "please do\nprint on stdout;\nsystem \"" << shell
                              << "\";\nthank you\n";
        const fs::path replay = home_ / (tag + ".replay");
        std::ofstream(replay) << "wait 10\nmenu 129 5\nanswer open \"" << list.string()
                              << "\"\nwait 10\nopen \"" << script.string()
                              << "\"\nanswer alert 2\nanswer alert 2\nwait 10\n"
                              << "click \"" << list.string() << "\" 20 45\nwait 10\n"
                              << "click \"" << list.string() << "\" 20 45\nwait 10\n";
        return {"--replay", replay.string(), structure.string()};
    }
    // A script (named after `tag`) that makes a folder at each of the names `names`
    // (separated by blanks) of the run's temporary folder (the run's own folder, made anew at
    // its start), then runs `then`.
    fs::path FoldersInTempThen(const std::string &tag, const std::string &names,
                               const std::string &then) {
        const fs::path script = home_ / (tag + ".txt");
        std::ofstream(script) << "please do\nprint on stdout;\nsystem \"for d in '"
                              << (home_ / "temp").string() << "'/run-*; do for n in " << names
                              << "; do mkdir $d/$n; done; done\";\n"
                              << then << "thank you\n";
        return script;
    }
};

// Whether a line of `out` is `pattern`, where each '*' stands for any text of the line.
bool SaysLine(const std::string &out, const std::string &pattern) {
    std::vector<std::string> parts(1);
    for (char ch : pattern)
        if (ch == '*')
            parts.emplace_back();
        else
            parts.back() += ch;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(parts.front(), 0) != 0) continue;
        size_t at = parts.front().size();
        bool whole = true;
        for (size_t k = 1; k < parts.size() && whole; ++k) {
            const size_t found =
                k + 1 == parts.size() ? line.rfind(parts[k]) : line.find(parts[k], at);
            whole = found != std::string::npos && found >= at;
            at = whole ? found + parts[k].size() : at;
        }
        if (whole && at == line.size()) return true;
    }
    return false;
}

TEST_F(RunStatus, RefusedWorkEndsTheRunWithAFailureStatus) {
    const fs::path list = home_ / "list.txt";
    const std::string fixtureList = (fs::path(ORMEX_FIXTURES) / "loops/database_short_line.txt");
    const std::string notScored = "The scores of the loop could not be written into the list " +
                                  list.string() +
                                  " (it changed on disk since it was opened; reopen it): the "
                                  "list was left as it was.";
    const fs::path download = home_ / "download";
    const fs::path fetch = home_ / "fetch.txt";
    std::ofstream(fetch) << "please do\nprint on stdout;\nopen pdb from \"net\" \"1abc\";\n"
                            "thank you\n";
    const std::string cytochrome = (fs::path(ORMEX_FIXTURES) / "align/d1cih__.pdb.gz").string();
    const std::string runTemp = (home_ / "temp").string() + "/run-*/";
    const std::string isAFolder = std::strerror(EISDIR);
    // Script > Type Commands...: a print statement.
    const fs::path typed = home_ / "typed.replay";
    std::ofstream(typed) << "wait 10\nmenu 147 1\nanswer dialog 300 set 4 \"print 1;\" hit 1\n"
                            "wait 10\n";
    // Tools > Search 3D Motif in Current Layer...: the motif file (any file will do: the list
    // of the search is made before the motif is read).
    const fs::path motif = home_ / "motif.replay";
    std::ofstream(motif) << "wait 10\nmenu 131 19\nanswer open \"" << fetch.string()
                         << "\"\nwait 10\n";
    // A script of the statements `body`, named after `tag`.
    const auto scriptOf = [&](const std::string &tag, const std::string &body) {
        const fs::path script = home_ / (tag + ".txt");
        std::ofstream(script) << "please do\nprint on stdout;\n" << body << "thank you\n";
        return script.string();
    };
    // A scene whose include file's name ("s.inc") is a folder, and one named like its own
    // include file.
    const fs::path scenes = home_ / "scenes";
    fs::create_directories(scenes / "s.inc");
    // Three residues of which only the CA atoms are known: the potential leaves out the
    // charged atoms the force field gives them without coordinates, and names them.
    const fs::path caOnly = home_ / "ca_only.pdb";
    std::ofstream(caOnly)
        << "ATOM      1  CA  SER A   1       0.000   0.000   0.000  1.00 11.00           C\n"
           "ATOM      2  CA  LYS A   2       3.800   0.000   0.000  1.00 21.00           C\n"
           "ATOM      3  CA  GLU A   3       7.600   0.000   0.000  1.00 21.00           C\n"
           "END\n";
    // The structure archive on the loopback address, which has no entry (404 for every
    // request): a download asked for that does not come. Every run is pointed at it, so that
    // none reaches out.
    LocalSocketServer archive([](int fd) {
        char request[4096];
        (void)!recv(fd, request, sizeof request, 0);
        LocalSocketServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n");
    });
    // A download server on the loopback address that hangs up before its greeting, for the
    // keyword search and the template of `open pdb from` a named server. The modelling
    // server's library, asked first for the template, is the archive above.
    LocalSocketServer hangsUp([](int) {});
    const std::string downloadServer = "127.0.0.1:" + std::to_string(hangsUp.Port());
    const std::string web = "http://127.0.0.1:" + std::to_string(archive.Port());
    const std::vector<std::string> env = {
        "ORMEX_kStructureArchiveBase=" + web, "ORMEX_kModelServerBase=" + web,
        "ORMEX_kMotifServerBase=" + web, "ORMEX_gPubChemBase=" + web};
    // File > Import: the results of the motif search "job1" (the window's button of that
    // kind, item 14).
    const fs::path motifResults = home_ / "motif_results.replay";
    std::ofstream(motifResults) << "wait 10\nmenu 129 7\nanswer dialog 301 set 4 \"job1\" hit 14\n"
                                   "wait 10\n";
    // Fit > Align Selected Columns with nothing selected: all columns, once asked.
    const fs::path remoteAlign = home_ / "remote_align.replay";
    std::ofstream(remoteAlign) << "wait 10\nmenu 138 2\nanswer alert 1\nwait 10\n";
    // Tools > the remote motif search of a constraint file.
    const fs::path motifFile = home_ / "triad.motif";
    std::ofstream(motifFile)
        << "#SEARCH3D\nGROUP 0 S *\nGROUP 1 H *\n# d\nDIST 0 OG 1 NE2 2 3 4\n# END\n";
    const fs::path motifSearch = home_ / "motif_search.replay";
    std::ofstream(motifSearch) << "wait 10\nmenu 131 20\nanswer open \"" << motifFile.string()
                               << "\"\nwait 10\n";
    const struct {
        const char *what;
        std::vector<std::string> args;
        int status;
        std::string said; // a line of the run's output ('*' any text)
    } cases[] = {
        {"a loop's scores written into its list", LoopClickAfter("unchanged", list, "true"), 0, ""},
        {"a loop-list click refused: the list changed since it was read",
         LoopClickAfter("changed", list, "echo '#' >> '" + list.string() + "'"), 1, notScored},
        {"a loop-list click refused: the list became read-only since it was read",
         LoopClickAfter("read_only", list, "chmod 444 '" + list.string() + "'"), 1, notScored},
        {"a download that cannot be stored (a folder at its name)",
         {fetch.string()},
         1,
         "Cannot store the download in " + (download / "1abc.pdb").string() + ": it is a folder."},
        {"the match list of a superposition by secondary structure that cannot be made",
         {cytochrome, cytochrome,
          FoldersInTempThen("match", "match.txt", "superpose 1 onto 0 using \"ss\";\n").string()},
         1,
         "Error: Cannot write temp file."},
        {"the file of a typed script command that cannot be made",
         {"--replay", typed.string(), FoldersInTempThen("typed", "cmd.txt", "").string()},
         1,
         "Cannot create the file " + runTemp + "cmd.txt: " + isAFolder + "."},
        {"the list of a motif search that cannot be made",
         {"--replay", motif.string(), cytochrome,
          FoldersInTempThen("search", "search1.txt search2.txt search3.txt search4.txt", "")
              .string()},
         1,
         "Can't write file:  " + runTemp + "search*.txt (" + isAFolder + ")"},
        {"a scene named like its own include file",
         {cytochrome, scriptOf("pov_inc", "export pov in usrstuff as \"q.inc\";\n")},
         1,
         "A scene file cannot end in .inc: that name is its include file's"},
        {"a scene whose include file's name is a folder",
         {cytochrome,
          scriptOf("pov_folder", "export pov as \"" + (scenes / "s.pov").string() + "\";\n")},
         1,
         "Cannot create file " + (scenes / "s.inc").string() +
             ": it is a folder; the include file and its scene " + (scenes / "s.pov").string() +
             " were left as they were."},
        {"a structure the archive does not have",
         {scriptOf("fetch_missing", "open pdb from \"net\" \"2abc\";\n")},
         1,
         "Sorry, the structure 2abc could not be downloaded."},
        {"a keyword search the download server does not answer",
         {scriptOf("search_missing",
                   "open pdb from \"" + downloadServer + "\" \"kinase domain\";\n")},
         1,
         "Sorry, the search for kinase domain could not be done."},
        {"a template neither server gives",
         {scriptOf("template_missing", "open pdb from \"" + downloadServer + "\" \"1abcA\";\n")},
         1,
         "Sorry, the template 1abcA could not be downloaded."},
        {"a compound the compound server does not have",
         {scriptOf("compound_missing", "open sdf from \"" + downloadServer + "\" \"2244\";\n")},
         1,
         "Sorry, the compound 2244 could not be downloaded."},
        {"a server whose port is 0",
         {scriptOf("port_zero", "open pdb from \"127.0.0.1:0\" \"kinase domain\";\n")},
         1,
         "Not a server port: 127.0.0.1:0 (a port is a number from 1 to 65535); nothing was "
         "fetched."},
        {"a server whose port is past 65535",
         {scriptOf("port_large", "open seq from \"127.0.0.1:70000\" \"P69905\";\n")},
         1,
         "Not a server port: 127.0.0.1:70000 (a port is a number from 1 to 65535); nothing was "
         "fetched."},
        {"a query that cannot name a file",
         {scriptOf("query_name", "open pdb from \"" + downloadServer + "\" \"a/b\";\n")},
         1,
         "Sorry, \"a/b\" cannot be used as the name of a file (letters, digits, '-', '_' and '.' "
         "only)."},
        {"an empty query",
         {scriptOf("query_empty", "open pdb from \"" + downloadServer + "\" \"\";\n")},
         1,
         "Sorry, a query to a server cannot be empty nor hold line ends or other control "
         "characters."},
        {"a map in the CCP4 format from a server",
         {scriptOf("ccp4_from", "open ccp4 from \"" + downloadServer + "\" \"1abc\";\n")},
         1,
         "Sorry, CCP4 maps cannot be imported from a server: nothing was fetched for 1abc."},
        {"the results of a motif search the motif server does not have",
         {"--replay", motifResults.string()},
         1,
         "Sorry, the results of the motif search job1 could not be downloaded."},
        {"a remote alignment the aligner does not answer",
         {"--replay", remoteAlign.string(), cytochrome, cytochrome},
         1,
         "Sorry, the remote alignment could not be done: no answer came from the aligner."},
        {"a remote motif search the motif server does not take",
         {"--replay", motifSearch.string(), cytochrome},
         1,
         "Sorry, the motif search could not be submitted."},
        {"a potential without the charged atoms that have no coordinates (said, not a failure)",
         {caOnly.string(),
          scriptOf("potential", "compute in 0 electrostatic potential using \"coulomb\" with "
                                "\"partial\" charges;\n")},
         0,
         "32 charged atoms without coordinates were left out of the potential: H1 of HHT 1 "
         "chain A, H2 of HHT 1 chain A, N of SER 1 chain A, C of SER 1 chain A, O of SER 1 "
         "chain A, CB of SER 1 chain A, OG of SER 1 chain A, H of SER 1 chain A, HG of SER 1 "
         "chain A, O of OXT 1 chain A and 22 more."},
        {"an empty replay file name",
         {"--replay", "", fetch.string()},
         2,
         "ormex: no replay file was named (--replay \"\")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(list);
        fs::copy_file(fixtureList, list);
        fs::remove_all(download);
        fs::create_directories(download / "1abc.pdb");
        StartHeadless(c.args, env);
        const int status = WaitForEnd();
        ASSERT_NE(status, -1) << "still running\n" << Output();
        EXPECT_EQ(status, c.status) << Output();
        if (!c.said.empty()) {
            EXPECT_TRUE(SaysLine(Output(), c.said)) << c.said << "\n" << Output();
        }
        if (c.args == LoopClickAfter("unchanged", list, "true")) {
            EXPECT_NE(ormex::testing_util::ReadFile(list.string()),
                      ormex::testing_util::ReadFile(fixtureList))
                << "the scores were not written";
        }
        fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write);
    }
}

} // namespace
