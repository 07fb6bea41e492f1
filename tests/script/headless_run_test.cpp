// Batch command files end to end: the program run headless on a script named on its
// command line, its standard output against golden files, its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help_texts.h"
#include "script_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

// A private installation for the runs of this process (ORMEX_HOME): the build's data
// folder and a copy of its user folder without preferences, so that what a script sets
// (a background colour, a dot density) is saved there, not beside the build's program where
// other runs would read it, and every run starts on the default preferences.
struct PrivateInstallation {
    fs::path dir;
    PrivateInstallation() {
        char tmpl[] = "/tmp/ormex-home-XXXXXX";
        dir = mkdtemp(tmpl) ? fs::path(tmpl) : fs::temp_directory_path() / "ormex-home";
        const fs::path bin = ORMEX_BIN_DIR;
        std::error_code ec;
        fs::create_directory_symlink(bin / "_stuff_", dir / "_stuff_", ec);
        fs::copy(bin / "usrstuff", dir / "usrstuff", fs::copy_options::recursive, ec);
        fs::remove(dir / "usrstuff" / "Default.prf", ec);
    }
    ~PrivateInstallation() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path &PrivateHome() {
    static const PrivateInstallation home;
    return home.dir;
}

Result RunHeadless(const fs::path &script, const std::string &documentsBefore = "",
                   const fs::path &home = PrivateHome()) {
    const fs::path program = fs::path(ORMEX_BIN_DIR) / "ormex";
    Result r;
    if (!fs::exists(program)) {
        ADD_FAILURE() << "the program is not built: " << program;
        return r;
    }
    const std::string command = "ORMEX_HOME='" + home.string() + "' '" + program.string() +
                                "' --headless " + documentsBefore + "'" + script.string() +
                                "' 2>&1";
    std::FILE *p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int w = pclose(p);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

const fs::path kScripts = fs::path(ORMEX_FIXTURES) / "script";

// Every whole script of the help texts, run by the program as a user would run it without
// a display: `ormex --headless examples/1ubi.pdb.gz SCRIPT`, offline, on the example entry
// the program ships. Each ends normally and says nothing of an error.
TEST(HeadlessScript, EveryScriptOfTheHelpTextsRunsOnTheExampleEntry) {
    const std::vector<std::string> scripts = ormex::help_texts::AllScripts();
    ASSERT_GE(scripts.size(), 2u);
    const fs::path example = fs::path(ORMEX_BIN_DIR) / "examples" / "1ubi.pdb.gz";
    ASSERT_TRUE(fs::exists(example));
    const fs::path dir = PrivateHome() / "help_examples";
    fs::create_directories(dir);
    for (std::size_t k = 0; k < scripts.size(); ++k) {
        const fs::path script = dir / ("example" + std::to_string(k) + ".txt");
        std::ofstream(script, std::ios::binary) << scripts[k];
        const Result r = RunHeadless(script, "'" + example.string() + "' ");
        EXPECT_EQ(r.status, 0) << scripts[k] << r.out;
        for (const char *bad : {"Error", "Sorry", "inexistent"})
            EXPECT_EQ(r.out.find(bad), std::string::npos) << scripts[k] << r.out;
    }
}

TEST(HeadlessScript, RealScriptsPrintTheirGoldenOutput) {
    for (const char *name : {"loops", "loops_one_line", "subroutine", "geometry"}) {
        const Result r = RunHeadless(kScripts / (std::string(name) + ".txt"));
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        EXPECT_EQ(r.out, ormex::ReadFile(kScripts / (std::string(name) + ".out"))) << name;
    }
}

// Lines of text, split at line ends.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Selections, residue numbers, sequences, distances, neighbours and B-factors printed by a
// script over 2hhb, against the values gemmi reads from the same entry
// (tools/gen_script_query_references.py): text exactly, numbers to 1e-4.
TEST(HeadlessScript, GoldenQueriesAgreeWithAnIndependentReading) {
    const fs::path entry = fs::path(ORMEX_FIXTURES) / "pdb" / "2hhb.pdb.gz";
    const Result r = RunHeadless(kScripts / "golden_2hhb.txt", "'" + entry.string() + "' ");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> got = Lines(r.out);
    const std::vector<std::string> want = Lines(ormex::ReadFile(kScripts / "golden_2hhb.ref"));
    ASSERT_EQ(got.size(), want.size()) << r.out;
    for (std::size_t k = 0; k < want.size(); ++k) {
        char *end = nullptr;
        const double w = std::strtod(want[k].c_str(), &end);
        const bool number = !want[k].empty() && *end == 0;
        if (number)
            EXPECT_NEAR(std::strtod(got[k].c_str(), nullptr), w, 1e-4) << "line " << k + 1;
        else
            EXPECT_EQ(got[k], want[k]) << "line " << k + 1;
    }
}

// A multi-model file named on the command line and opened by the script of a headless run:
// with no one to answer the models dialog, each open takes its cancel (the first model
// only), says so, and the run succeeds (it used to fail on the unanswered dialog).
TEST(HeadlessScript, AMultiModelFileLoadsItsFirstModelWithoutAnAnswer) {
    char tmpl[] = "/tmp/ormex-models-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string nmr = (fs::path(ORMEX_FIXTURES) / "pdb" / "1s40_models1-3.pdb.gz").string();
    std::ofstream(dir / "models.txt") << "please do\nprint on stdout;\nopen pdb \"" << nmr
                                      << "\";\nprint layercount;\nthank you\n";
    const Result r = RunHeadless(dir / "models.txt", "'" + nmr + "' ");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("unforeseen"), std::string::npos) << r.out;
    std::size_t notes = 0;
    for (std::size_t at = 0;
         (at = r.out.find("only the first model is loaded", at)) != std::string::npos; ++at)
        ++notes;
    EXPECT_EQ(notes, 2u) << r.out;
    EXPECT_NE(r.out.find("\n2\n"), std::string::npos) << "one layer for each open\n" << r.out;
    fs::remove_all(dir);
}

// Every selection, set, display and query form, run headless on two copies of 1ubi (the
// question of "ask" answered Yes by the replay file), against its golden output.
TEST(HeadlessScript, EveryFormRunsToTheEndOfItsGoldenScript) {
    const fs::path entry = fs::path(ORMEX_FIXTURES) / "pdb" / "1ubi.pdb.gz";
    const std::string before = "--replay '" + (kScripts / "golden_forms.replay").string() + "' '" +
                               entry.string() + "' '" + entry.string() + "' ";
    const Result r = RunHeadless(kScripts / "golden_forms.txt", before);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, ormex::ReadFile(kScripts / "golden_forms.out"));
}

// The modelling, potential, superposition and alignment commands run headless on three
// copies of 1ubi, against their golden output (the figures themselves are checked against
// the engines and independent references in modelling_commands_test.cpp).
TEST(HeadlessScript, TheModellingCommandsRunToTheEndOfTheirGoldenScript) {
    const std::string entry =
        "'" + (fs::path(ORMEX_FIXTURES) / "pdb" / "1ubi.pdb.gz").string() + "' ";
    const Result r = RunHeadless(kScripts / "golden_modelling.txt", entry + entry + entry);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, ormex::ReadFile(kScripts / "golden_modelling.out"));
}

// Each of those commands with a bad argument stops the job with status 1 and a message
// naming its line (lines are counted from the file's first line).
TEST(HeadlessScript, TheModellingCommandsWithBadArgumentsStopTheJob) {
    char tmpl[] = "/tmp/ormex-badargs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string entry =
        "'" + (fs::path(ORMEX_FIXTURES) / "pdb" / "1ubi.pdb.gz").string() + "' ";
    const struct {
        const char *statement;
        const char *message;
    } cases[] = {
        {"mutate $k to \"J\";", "Sorry, only amino-acids can be mutated."},
        {"mutate 0 to \"A\";", "var does not contain a selection"},
        {"rotamer 99 of $k;", "rotamer 99 does not exist"},
        {"compute in 0 electrostatic potential using \"pb\" with \"no\" charges;",
         "unknown methode: partial or full expected."},
        {"superpose 0 onto 3 using \"ss\";", "inexistent layer"},
        {"align 0 onto 0 using 8;", "inexistent layer"},
        {"align all 3;", "syntax error"},
        {"identify conserved met 50.0 -4;", "identify conserved met: the window -4 is negative"},
        {"ligate (0);", "var does not contain a selection"},
        {"surface of 0 = $S[200];", "Array index out of array boundaries"},
    };
    for (const auto &c : cases) {
        std::ofstream(dir / "bad.txt") << "please do\nprint on stdout;\n$k = select in 0 num 6;\n"
                                          "$S[0] = surface of 0;\n"
                                       << c.statement << "\nprint 9;\nthank you\n";
        const Result r = RunHeadless(dir / "bad.txt", entry);
        EXPECT_EQ(r.status, 1) << c.statement << r.out;
        EXPECT_NE(r.out.find(std::string("Error: ") + c.message), std::string::npos)
            << c.statement << r.out;
        EXPECT_NE(r.out.find("on line 5"), std::string::npos) << c.statement << r.out;
        EXPECT_EQ(r.out.find("9\n"), std::string::npos) << c.statement << r.out;
    }
    fs::remove_all(dir);
}

// Colouring by chain and selecting the hetero groups of 2hhb, then saving the layer: done by
// a script and done through the menus (Color > Chain, Select > Group Kind > HETATM, Save >
// Current Layer) by a replay, the two saved files are the same.
TEST(HeadlessScript, AScriptSavesWhatTheSameMenuChoicesSave) {
    char tmpl[] = "/tmp/ormex-same-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path entry = fs::path(ORMEX_FIXTURES) / "pdb" / "2hhb.pdb.gz";
    const fs::path byMenus = dir / "menus.pdb", byScript = dir / "script.pdb";
    std::ofstream(dir / "menus.replay") << "menu 136 13\nwait 5\nmenu 41 28\nwait 5\n"
                                           "menu 141 1\nanswer save \""
                                        << byMenus.string() << "\"\nwait 5\n";
    const Result m = RunHeadless(entry, "--replay '" + (dir / "menus.replay").string() + "' ");
    EXPECT_EQ(m.status, 0) << m.out;
    std::ofstream(dir / "same.txt") << "please do\ncolor 0 by \"chain\";\nselect het;\n"
                                       "save 0 as \""
                                    << byScript.string() << "\";\nthank you\n";
    const Result s = RunHeadless(dir / "same.txt", "'" + entry.string() + "' ");
    EXPECT_EQ(s.status, 0) << s.out;
    const std::string a = ormex::ReadFile(byMenus), b = ormex::ReadFile(byScript);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "the files differ";
    fs::remove_all(dir);
}

TEST(HeadlessScript, DamagedScriptsStopWithAMessageAndFail) {
    const struct {
        const char *name;
        const char *message;
    } cases[] = {{"damaged_truncated", "Error: syntax error found '' on line 6"},
                 {"damaged_braces", "Error: closing a non-existent block found '}' on line 5"},
                 {"damaged_binary", "Error: "},
                 {"damaged_division", "Error: division by zero found '0' on line 3"}};
    for (const auto &c : cases) {
        const Result r = RunHeadless(kScripts / (std::string(c.name) + ".txt"));
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
    }
}

TEST(HeadlessScript, TenThousandNestedBlocksStopAtTheSixteenth) {
    char tmpl[] = "/tmp/ormex-nest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path script = fs::path(tmpl) / "nested.txt";
    {
        std::ofstream out(script);
        out << "please do\n";
        for (int k = 0; k < 10000; ++k)
            out << "if ( 1 == 1 ) {\n";
        for (int k = 0; k < 10000; ++k)
            out << "}\n";
        out << "thank you\n";
    }
    const Result r = RunHeadless(script);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.out.find("Error: too many nested blocks (if/else or do/while) found '{' on line 17"),
        std::string::npos)
        << r.out;
    fs::remove_all(tmpl);
}

TEST(HeadlessScript, AStopEndsTheRunWithStatusTwo) {
    char tmpl[] = "/tmp/ormex-stop-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path script = fs::path(tmpl) / "stop.txt";
    std::ofstream(script) << "please do\nprint on stdout;\nprint 1;\nstop;\nprint 2;\nthank you\n";
    const Result r = RunHeadless(script);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "1\nscript stopped at line 4\n");
    fs::remove_all(tmpl);
}

// A stop resumed by clicks on the script's window, as a person goes on after it: the replay
// clicks the line after the stop's line. A loop written on one line goes on from the stop to
// its end, as the same loop written across lines does. Each run counts for the run's exit
// status, the resumed ones too: it is that of the last run that did not end normally, so a
// resumed run that ends in a script error ends the run with 1 (also after a "silent stop",
// whose run ended normally), one that stops again with 2.
TEST(HeadlessScript, AStopIsResumedByAClickAndTheResumedRunCountsForTheStatus) {
    char tmpl[] = "/tmp/ormex-resume-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl, script = dir / "resumed.txt";
    const struct {
        const char *body; // on line 3; the replay clicks line 4 after each stop
        const char *after;
        int clicks;
        int status;
        const char *out;
    } cases[] = {
        {"$i = 0; while ($i < 3) { $i++; print \"turn \" + (string) $i; stop; } print \"after "
         "loop \" + (string) $i;",
         "", 3, 2,
         "turn 1\nscript stopped at line 3\nturn 2\nscript stopped at line 3\nturn 3\nscript "
         "stopped at line 3\nafter loop 3\nThank you for using ormex.\n"},
        {"$i = 0; while ($i < 3) { $i++; print \"turn \" + (string) $i; silent stop; } print "
         "\"after loop \" + (string) $i;",
         "", 3, 0, "turn 1\nturn 2\nturn 3\nafter loop 3\nThank you for using ormex.\n"},
        {"print 1; silent stop; print 2;", "$x = 1 / 0;", 1, 1,
         "1\n2\nError: division by zero found '0' on line 4\n\n"},
        {"print 1; stop; print 2;", "$x = 1 / 0;", 1, 1,
         "1\nscript stopped at line 3\n2\nError: division by zero found '0' on line 4\n\n"},
        {"print 1; silent stop; print 2;", "stop;", 1, 2, "1\n2\nscript stopped at line 4\n"},
    };
    for (const auto &c : cases) {
        std::ofstream(script) << "please do\nprint on stdout;\n"
                              << c.body << "\n"
                              << c.after << "\nthank you\n";
        {
            std::ofstream replay(dir / "clicks.replay");
            for (int k = 0; k < c.clicks; ++k)
                replay << "wait 10\nclick \"" << script.string() << "\" 30 35\n";
        }
        const Result r =
            RunHeadless(script, "--replay '" + (dir / "clicks.replay").string() + "' ");
        EXPECT_EQ(r.status, c.status) << c.body << "\n" << r.out;
        EXPECT_EQ(r.out, c.out) << c.body;
    }
    fs::remove_all(dir);
}

// A file a batch job left open for writing holds what the job printed, however the job
// ended: after a script error or "stop" the lines printed before it, which tell where the job
// stopped; the run's output says nothing of files not written.
TEST(HeadlessScript, AJobThatStopsKeepsWhatItPrinted) {
    char tmpl[] = "/tmp/ormex-printed-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl, out = dir / "out.txt";
    const struct {
        const char *end;
        int status;
        std::string said;
        const char *text;
    } cases[] = {
        {"$x = 1 / 0;", 1, "Error: division by zero found '0' on line 4\n\n", "A\n"},
        {"stop;", 2, "script stopped at line 4\n", "A\n"},
        {"$y = 1;", 0, "Thank you for using ormex.\n", "A\nB\n"},
    };
    for (const auto &c : cases) {
        std::ofstream(out) << "old text\n";
        std::ofstream(dir / "job.txt") << "please do\n$f = open file \"" << out.string()
                                       << "\" for writing;\nprint on $f \"A\";\n"
                                       << c.end << "\nprint on $f \"B\";\nthank you\n";
        const Result r = RunHeadless(dir / "job.txt");
        EXPECT_EQ(r.status, c.status) << c.end;
        EXPECT_EQ(r.out, c.said) << c.end;
        EXPECT_EQ(ormex::ReadFile(out), c.text) << c.end;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
            << c.end << ": the script, its file and nothing more";
    }
    fs::remove_all(dir);
}

// A batch job as a user runs it: `ormex --headless job.txt` opens, moves, superposes and
// saves, its shell command reports through its exit status, and the program's exit status
// tells whether the job ended well; a command with bad arguments stops it with status 1 and
// a message naming the line.
TEST(HeadlessScript, ABatchJobOfStructuresAndItsExitStatus) {
    char tmpl[] = "/tmp/ormex-job-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const std::string entry = (fs::path(ORMEX_FIXTURES) / "pdb/1ubi.pdb.gz").string();
    const std::string body =
        "please do\nprint on stdout;\nopen pdb \"" + entry + "\";\nopen pdb \"" + entry +
        "\";\n$m = [ [0.0, 1.0, 0.0] [-1.0, 0.0, 0.0] [0.0, 0.0, 1.0] [10.0, 20.0, 30.0] "
        "[1.0, 2.0, 3.0] ];\ntransform 1 by $m;\n$ok = superpose 1 onto 0 using \"CA\";\n"
        "print $ok;\nsave 1 as \"" +
        (dir / "back.pdb").string() + "\";\n$r = system \"grep -c '^ATOM' '" +
        (dir / "back.pdb").string() + "' > '" + (dir / "count.txt").string() + "'\";\nprint $r;\n";
    std::ofstream(dir / "job.txt") << body << "thank you\n";
    const Result good = RunHeadless(dir / "job.txt");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_EQ(good.out, "1\n0\nThank you for using ormex.\n") << good.out;
    EXPECT_EQ(ormex::ReadFile(dir / "count.txt"), "602\n");

    std::ofstream(dir / "bad.txt") << body << "save 1 as;\nprint 9;\nthank you\n";
    const Result bad = RunHeadless(dir / "bad.txt");
    EXPECT_EQ(bad.status, 1) << bad.out;
    // Lines are counted from the file's first line.
    EXPECT_NE(bad.out.find("Error: syntax error found ';' on line 12"), std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("9\n"), std::string::npos) << bad.out;
    fs::remove_all(dir);
}

// A headless run reads the rotamer library at its first use: with a damaged library, a run
// that opens and saves a structure goes through without a word, and one that asks for
// rotamers is told so there, with the message a start-up read gave, and fails. So does one
// whose library was cut in half (every line read is good, but the residues of the lost half
// are missing): the message names them.
TEST(HeadlessScript, ADamagedRotamerLibraryIsToldAtItsFirstUse) {
    char tmpl[] = "/tmp/ormex-rotolib-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path home = tmpl, bin = ORMEX_BIN_DIR;
    fs::create_directory(home / "_stuff_");
    for (const fs::directory_entry &e : fs::directory_iterator(bin / "_stuff_"))
        if (e.path().filename() != "Rotolib.aa")
            fs::create_symlink(e.path(), home / "_stuff_" / e.path().filename());
    std::ofstream(home / "_stuff_" / "Rotolib.aa") << "    12                      999 1\n";
    fs::copy(bin / "usrstuff", home / "usrstuff", fs::copy_options::recursive);
    fs::remove(home / "usrstuff" / "Default.prf");
    const std::string entry = (fs::path(ORMEX_FIXTURES) / "pdb/1ubi.pdb.gz").string();
    const std::string open = "please do\nprint on stdout;\nopen pdb \"" + entry + "\";\n";
    std::ofstream(home / "save.txt")
        << open << "save 0 as \"" << (home / "out.pdb").string() << "\";\nprint 7;\nthank you\n";
    const Result saved = RunHeadless(home / "save.txt", "", home);
    EXPECT_EQ(saved.status, 0) << saved.out;
    EXPECT_EQ(saved.out, "7\nThank you for using ormex.\n");
    EXPECT_TRUE(fs::exists(home / "out.pdb"));

    std::ofstream(home / "rotamers.txt") << open << "print rotamercount (0, 10);\nthank you\n";
    const Result told = RunHeadless(home / "rotamers.txt", "", home);
    EXPECT_NE(told.out.find("Wrong Rotolib.aa version."), std::string::npos) << told.out;
    EXPECT_EQ(told.status, 1) << told.out;

    const std::string whole = ormex::ReadFile(bin / "_stuff_" / "Rotolib.aa");
    ASSERT_GT(whole.size(), 1000u);
    std::ofstream(home / "_stuff_" / "Rotolib.aa", std::ios::binary)
        << whole.substr(0, whole.size() / 2);
    const Result cut = RunHeadless(home / "rotamers.txt", "", home);
    EXPECT_NE(cut.out.find("Rotolib.aa is damaged. It has no rotamers of "), std::string::npos)
        << cut.out;
    EXPECT_NE(cut.out.find("TRP, TYR, VAL."), std::string::npos) << cut.out;
    EXPECT_EQ(cut.status, 1) << cut.out;
    const Result cutSaved = RunHeadless(home / "save.txt", "", home);
    EXPECT_EQ(cutSaved.status, 0) << cutSaved.out;
    fs::remove_all(home);
}

// How many times the text stands in the output.
int Occurrences(const std::string &text, const std::string &part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The names and residues of the layers a gapped FASTA file holds ("NAME RESIDUES"), gaps
// taken out.
std::vector<std::string> LayersOfGappedFasta(const std::string &text) {
    std::vector<std::string> layers;
    for (const std::string &line : Lines(text)) {
        if (line.rfind('>', 0) == 0)
            layers.push_back(line.substr(1) + " ");
        else if (!layers.empty())
            for (const char c : line)
                if (c != '-') layers.back() += c;
    }
    return layers;
}

// The script words that read sequences, in a whole run whose questions a replay answers:
// `open seq` of forty sequences whose letters look like DNA asks the DNA question once (the
// replay answers "no" once: a second question would be unforeseen and fail the run), `open
// dna` of a file whose middle sequence is empty asks nothing, `open seq` of one whose first
// sequence is empty. Each empty sequence is named in a note, and every other sequence is a
// layer, read as the answer says: the layers saved as a gapped FASTA alignment hold them all.
// (After a "no" the question came again for each sequence, and an empty sequence stopped the
// load: every sequence after it was lost.)
TEST(HeadlessScript, SequenceOpensAskTheDnaQuestionOncePerFileAndLeaveOutEmptySequences) {
    char tmpl[] = "/tmp/ormex-seqopen-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path forty = dir / "forty.fasta", middle = dir / "empty_middle.fasta",
                   first = dir / "empty_first.fasta", saved = dir / "layers.fasta";
    std::vector<std::string> want;
    {
        std::ofstream out(forty);
        for (int k = 0; k < 40; ++k) {
            out << ">cds" << k << "\nGAATGCTAAAGTGAGCCTAAGGT\n";
            want.push_back("cds" + std::to_string(k) + " GAATGCTAAAGTGAGCCTAAGGT");
        }
    }
    // The translations as the nucleotide tests of the model check them.
    std::ofstream(middle) << ">n1\nGAATGCTAAAGTGAGCCTAAGGT\n>e2\n>n2\nGCCGTCTAGAGTAGATTAACAGAT\n";
    std::ofstream(first) << ">e1\n------\n>p1\nMKVLAW\n>p2\nPEPTIDE\n";
    for (const char *layer : {"n1 NAKVSLR", "n2 PSRVD", "p1 MKVLAW", "p2 PEPTIDE"})
        want.push_back(layer);
    const fs::path script = dir / "sequences.txt";
    std::ofstream(script) << "please do\nopen seq \"" << forty.string() << "\";\nopen dna \""
                          << middle.string() << "\";\nopen seq \"" << first.string()
                          << "\";\nsave fasta alignment as \"" << saved.string()
                          << "\";\nthank you\n";
    std::ofstream(dir / "answers.replay") << "answer alert 2\n";
    const Result r = RunHeadless(script, "--replay '" + (dir / "answers.replay").string() + "' ");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Occurrences(r.out, "Treat as DNA?"), 1) << r.out;
    EXPECT_EQ(Occurrences(r.out, "e2: the nucleotide sequence has no codon to translate"), 1)
        << r.out;
    EXPECT_EQ(Occurrences(r.out, "e1: the sequence has no residue (gaps are not residues). The "
                                 "sequence was left out."),
              1)
        << r.out;
    EXPECT_EQ(LayersOfGappedFasta(ormex::ReadFile(saved)), want);
    fs::remove_all(dir);
}

} // namespace
