// Batch command files end to end: the program run headless on a script named on its
// command line, its standard output against golden files, its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "script_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

Result RunHeadless(const fs::path &script) {
    const fs::path program = fs::path(ORMEX_BIN_DIR) / "ormex";
    Result r;
    if (!fs::exists(program)) {
        ADD_FAILURE() << "the program is not built: " << program;
        return r;
    }
    const std::string command =
        "'" + program.string() + "' --headless '" + script.string() + "' 2>&1";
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

TEST(HeadlessScript, RealScriptsPrintTheirGoldenOutput) {
    for (const char *name : {"loops", "subroutine", "geometry"}) {
        const Result r = RunHeadless(kScripts / (std::string(name) + ".txt"));
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        EXPECT_EQ(r.out, ormex::ReadFile(kScripts / (std::string(name) + ".out"))) << name;
    }
}

TEST(HeadlessScript, DamagedScriptsStopWithAMessageAndFail) {
    const struct {
        const char *name;
        const char *message;
    } cases[] = {{"damaged_truncated", "Error: syntax error found '' on line 5"},
                 {"damaged_braces", "Error: closing a non-existent block found '}' on line 4"},
                 {"damaged_binary", "Error: "},
                 {"damaged_division", "Error: division by zero found '0' on line 2"}};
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
        r.out.find("Error: too many nested blocks (if/else or do/while) found '{' on line 16"),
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
    // Lines are counted from the one after the header.
    EXPECT_NE(bad.out.find("Error: syntax error found ';' on line 11"), std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("9\n"), std::string::npos) << bad.out;
    fs::remove_all(dir);
}

} // namespace
