// Every example of the shipped script help is script text that the interpreter accepts:
// each statement written on a line parses (in a branch that is not taken, where patterns
// and argument counts are still checked), and the two whole scripts of the help run.
#include <fstream>
#include <string>
#include <vector>

#include "model/records.h"
#include "script_fixture.h"

namespace ormex {
namespace {

using HelpExamplesTest = ScriptTest;

std::vector<std::string> HelpLines() {
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/../../data/_stuff_/ScriptingLanguage.hlp");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Trim(const std::string &s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The help split into its whole scripts (from "please do" to their last line) and the
// statements written on the other lines (a line's pieces between runs of two or more
// blanks that end with ";").
struct Examples {
    std::vector<std::string> scripts;
    std::vector<std::string> statements;
};

Examples Split(const std::vector<std::string> &lines) {
    Examples e;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (Trim(lines[k]) == "please do" && lines[k].rfind("  ", 0) == 0 &&
            (k + 1 < lines.size() && Trim(lines[k + 1]) != "...statements, each ending with a "
                                                           "semicolon...")) {
            // A whole script: to the blank line that follows it.
            std::string script;
            for (; k < lines.size() && !Trim(lines[k]).empty(); ++k)
                script += Trim(lines[k]) + "\n";
            e.scripts.push_back(script);
            continue;
        }
        const std::string &l = lines[k];
        std::size_t from = 0;
        while (from <= l.size()) {
            std::size_t gap = l.find("  ", from);
            if (gap == std::string::npos) gap = l.size();
            const std::string piece = Trim(l.substr(from, gap - from));
            if (!piece.empty() && piece.back() == ';') e.statements.push_back(piece);
            from = gap + 2;
        }
    }
    return e;
}

TEST_F(HelpExamplesTest, EveryStatementOfTheHelpParses) {
    const Examples e = Split(HelpLines());
    ASSERT_FALSE(e.statements.empty()) << "the help was not found";
    for (const std::string &s : e.statements) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody("if (0 > 1) {\n" + s + "\n}"), 0) << s << "\n" << Alerts();
    }
    // The forms the help once showed and the language does not have.
    for (const char *bad : {"show ribbon of all;", "hide res, sidechain of all;",
                            "$s = select all;", "select chain \"A\" & res \"C\";"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(std::string("if (0 > 1) {\n") + bad + "\n}"), 1) << bad;
        for (const std::string &s : e.statements)
            EXPECT_NE(s, bad);
    }
}

TEST_F(HelpExamplesTest, TheScriptOfBlocksAndJumpsRunsAsTheHelpSays) {
    const Examples e = Split(HelpLines());
    ASSERT_EQ(e.scripts.size(), 2u);
    // The messages go to the standard output instead of alerts.
    std::string script = e.scripts[0];
    script.insert(script.find('\n') + 1, "print on stdout;\n");
    EXPECT_EQ(Run(script), 0) << Alerts();
    EXPECT_EQ(Out(), "2 or less\nin mysub\n2\nThank you for using ormex.\n");
}

TEST_F(HelpExamplesTest, TheExampleScriptShowsRibbonsAndTheLysineSideChains) {
    const Examples e = Split(HelpLines());
    ASSERT_EQ(e.scripts.size(), 2u);
    std::string script = e.scripts[1];
    // The example downloads 1ubi; the test opens the same entry from its fixture.
    const std::string download = "open pdb from \"net\" \"1UBI\";";
    const std::size_t at = script.find(download);
    ASSERT_NE(at, std::string::npos) << script;
    script.replace(at, download.size(),
                   "open \"" + std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz\";");
    EXPECT_EQ(Run(script), 0) << Alerts();
    ASSERT_EQ(nbLayer, 0);
    u32 lysines = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        EXPECT_TRUE(G.flags & kGroupRibbon) << g;
        EXPECT_FALSE(G.flags & kGroupShown) << g;
        const bool lysine = std::string(G.name).substr(0, 3) == "LYS";
        lysines += lysine;
        EXPECT_EQ((G.flags & kGroupSideChainShown) != 0, lysine) << g << " " << G.name;
    }
    EXPECT_EQ(lysines, 7u); // 1ubi has seven lysines
}

} // namespace
} // namespace ormex
