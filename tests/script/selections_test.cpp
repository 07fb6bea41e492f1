// Selection expressions, select statements and selection variables of scripts, run on a
// real entry (1ubi) and checked against the groups' own records.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "model/pdb_in.h"
#include "model/records.h"
#include "model/selection.h"
#include "script/selections.h"
#include "structure_fixture.h"

namespace ormex {
namespace {

// Each expression is paired with a condition on the group record, and the set of groups the script
// selected must equal the set that Where() finds with that condition. Two rows select nothing
// without being an error: a chain the entry does not have, and a range written backwards such as
// "num 12 to 10".
TEST_F(SelectionScriptTest, PrimariesSelectTheGroupsTheirRecordsName) {
    const struct {
        const char *expr;
        std::function<bool(const GroupRecord &)> want;
    } cases[] = {
        {"all", [](const GroupRecord &) { return true; }},
        {"none", [](const GroupRecord &) { return false; }},
        {"water", [](const GroupRecord &G) { return (G.flags & kGroupSolvent) != 0; }},
        {"het", [](const GroupRecord &G) { return G.kind == 127; }},
        {"aa",
         [](const GroupRecord &G) {
             // A residue's kind is its letter. The kind 127 of het groups lies outside A to Y, and
             // groups flagged OXT are left out although their kind may be a letter.
             return G.kind >= 'A' && G.kind <= 'Y' && !(G.flags & kGroupOXT);
         }},
        {"res \"K\"", [](const GroupRecord &G) { return G.kind == 'K'; }},
        {"name \"ALA\", \"GLY\", \"SER\", \"THR\", \"VAL\"",
         [](const GroupRecord &G) {
             // A list of names selects a group that matches any one of them.
             for (const char *n : {"ALA", "GLY", "SER", "THR", "VAL"})
                 if (Named(G, n)) return true;
             return false;
         }},
        {"chain \"A\"", [](const GroupRecord &G) { return G.chain == 'A'; }},
        {"chain \"B\"", [](const GroupRecord &) { return false; }},
        {"num 10 to 12", [](const GroupRecord &G) { return Num(G) >= 10 && Num(G) <= 12; }},
        {"num 3, 70 to 72",
         [](const GroupRecord &G) { return Num(G) == 3 || (Num(G) >= 70 && Num(G) <= 72); }},
        {"num 12 to 10", [](const GroupRecord &) { return false; }},
        {"res \"K\" and num 1 to 30",
         [](const GroupRecord &G) { return G.kind == 'K' && Num(G) <= 30; }},
        {"(res \"K\" or res \"R\") and chain \"A\"",
         [](const GroupRecord &G) { return G.kind == 'K' || G.kind == 'R'; }},
    };
    for (const auto &c : cases) {
        // A failed run ends the test here, since Selected() could then still hold the groups of
        // the row before.
        ASSERT_EQ(RunBody(std::string("select ") + c.expr + ";"), 0) << c.expr << Alerts();
        EXPECT_EQ(Selected(), Where(c.want)) << c.expr;
    }
}

// A position is the group's index in its layer, not its residue number. A range is cut to the
// groups that exist, so "pos -3 to 2" gives 0, 1 and 2. A backwards range and a position past the
// last group select nothing, and the script still ends normally.
TEST_F(SelectionScriptTest, PositionsCountFromZeroAndClipTheirRange) {
    const struct {
        const char *expr;
        std::set<u32> want;
    } cases[] = {{"pos 0", {0}},
                 {"pos -3 to 2", {0, 1, 2}},
                 {"pos 5 to 2", {}},
                 {"pos 1, 4 to 5", {1, 4, 5}},
                 {"pos 100000", {}}};
    for (const auto &c : cases) {
        ASSERT_EQ(RunBody(std::string("select ") + c.expr + ";"), 0) << c.expr << Alerts();
        EXPECT_EQ(Selected(), c.want) << c.expr;
    }
}

// The expression must read as helix or (strand and GLY). Grouped the other way, a helix group of
// another residue type would drop out.
TEST_F(SelectionScriptTest, AndBindsMoreTightlyThanOr) {
    ASSERT_EQ(RunBody("select helix or strand and name \"GLY\";"), 0) << Alerts();
    // The helix and strand flags are those the expression itself assigned.
    const std::set<u32> want = Where([](const GroupRecord &G) {
        return (G.flags & kGroupHelix) || ((G.flags & kGroupStrand) && Named(G, "GLY"));
    });
    EXPECT_EQ(Selected(), want);
    // With no helix groups both readings would give the same set, the strand glycines, and the
    // comparison above could not tell them apart.
    EXPECT_FALSE(Where([](const GroupRecord &G) { return (G.flags & kGroupHelix) != 0; }).empty());
}

// The left side of each "and" has to be kept while the bracket on its right is worked out. In the
// first script three sides wait while res "K" is read, which makes four levels; the second script
// has one more bracket and needs five.
TEST_F(SelectionScriptTest, FourNestedLevelsRunAndAFifthStopsTheScript) {
    EXPECT_EQ(RunBody("select all and (all and (all and res \"K\"));"), 0) << Alerts();
    EXPECT_EQ(Selected(), Where([](const GroupRecord &G) { return G.kind == 'K'; }));
    EXPECT_EQ(RunBody("select all and (all and (all and (all and all)));"), 1);
    EXPECT_NE(Alerts().find("Error: selection too complex"), std::string::npos) << Alerts();
}

TEST_F(SelectionScriptTest, SelectInAnotherLayerLeavesTheCurrentOneAlone) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    // The same entry is loaded a second time as layer 1, which must exist before the script can
    // name it.
    ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    SelectNone(0, 1);
    ASSERT_EQ(RunBody("select in 1 num 5;"), 0) << Alerts();
    EXPECT_TRUE(Selected(0).empty());
    EXPECT_EQ(Selected(1), Where([](const GroupRecord &G) { return Num(G) == 5; }, 1));
}

// $s must still hold residues 1 to 5 after "select all" and a second variable have changed what is
// selected.
TEST_F(SelectionScriptTest, VariablesKeepTheirGroupsAcrossOtherSelections) {
    ASSERT_EQ(RunBody("$s = select in 0 num 1 to 5;\n"
                      "select all;\n"
                      "$t = select in 0 num 4 to 8;\n"
                      "select $s;\n"),
              0)
        << Alerts();
    EXPECT_EQ(Selected(), Where([](const GroupRecord &G) { return Num(G) >= 1 && Num(G) <= 5; }));
    // Union, difference, intersection and complement.
    const struct {
        const char *expr;
        std::function<bool(i32)> want;
    } cases[] = {{"$s + $t", [](i32 n) { return n >= 1 && n <= 8; }},
                 {"$s - $t", [](i32 n) { return n >= 1 && n <= 3; }},
                 {"$s & $t", [](i32 n) { return n >= 4 && n <= 5; }}};
    // With 1 to 5 in $s and 4 to 8 in $t, the union is 1 to 8, the difference 1 to 3 and the
    // intersection 4 to 5. Both variables are assigned again in each script so that no row depends
    // on another. "select none" empties the selection first, so the groups found come from $u.
    for (const auto &c : cases) {
        ASSERT_EQ(RunBody(std::string("$s = select in 0 num 1 to 5;\n$t = select in 0 num 4 to 8;\n"
                                      "$u = ") +
                          c.expr + ";\nselect none;\nselect $u;"),
                  0)
            << c.expr << Alerts();
        EXPECT_EQ(Selected(),
                  Where([&](const GroupRecord &G) { return G.kind != 127 && c.want(Num(G)); }))
            << c.expr;
    }
    // The complement is taken over the whole layer, so it holds every group numbered outside 1 to
    // 75, whatever its kind.
    ASSERT_EQ(RunBody("$s = select in 0 all;\n$t = select in 0 num 1 to 75;\n$u = not $t;"
                      "\nselect $u;"),
              0)
        << Alerts();
    EXPECT_EQ(Selected(),
              Where([](const GroupRecord &G) { return !(Num(G) >= 1 && Num(G) <= 75); }));
}

// The loop makes $v0 to $v15, holding residues 1 to 16, which uses up all sixteen places.
TEST_F(SelectionScriptTest, SixteenVariablesRunAndTheSeventeenthStops) {
    std::string body;
    for (int k = 0; k < 16; ++k)
        body += "$v" + std::to_string(k) + " = select in 0 num " + std::to_string(k + 1) + ";\n";
    // Assigning again reuses the variable's bit.
    EXPECT_EQ(RunBody(body + "$v3 = select in 0 num 40;\nselect $v3;"), 0) << Alerts();
    // The new value replaces the old one: residue 4, which $v3 held before, is no longer in it.
    EXPECT_EQ(Selected(), Where([](const GroupRecord &G) { return Num(G) == 40; }));
    EXPECT_EQ(RunBody(body + "$v16 = select in 0 all;"), 1);
    EXPECT_NE(Alerts().find("Too many selection variables. Reuse some old variable names."),
              std::string::npos);
}

TEST_F(SelectionScriptTest, EveryStatementStartsWithNoSelectionLevelInUse) {
    // Each expression statement reads the selection variable into a level; five statements
    // in a row would need five levels if the levels outlived their statements.
    ASSERT_EQ(RunBody("$s = select in 0 num 2;\n$s;\n$s;\n$s;\n$s;\n$s;\nselect $s;\n"
                      "print selcount of 0;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "1\n");
}

// The variable stands on both sides of the assignment, so its old groups must be read before the
// grown set is stored.
TEST_F(SelectionScriptTest, WithinGrowsAVariableInPlaceAndSelectsTheResult) {
    ASSERT_EQ(RunBody("$s = select in 0 num 30;\n$s = select within 4.0 of $s;"), 0) << Alerts();
    const std::set<u32> grown = Selected();
    // Every member has an atom within 4 A of residue 30, which is a member itself.
    const u32 core =
        *Where([](const GroupRecord &G) { return Num(G) == 30 && G.kind != 127; }).begin();
    EXPECT_TRUE(grown.count(core));
    EXPECT_GT(grown.size(), 2u);
    const GroupRecord &C = *PDB[0].groups[core];
    for (u32 g : grown) {
        const GroupRecord &G = *PDB[0].groups[g];
        f64 best = 1e9;
        // The distance between two groups is that of their closest pair of atoms, so every atom of
        // one is measured against every atom of the other.
        for (u32 a = 0; a < G.atomCount; ++a)
            for (u32 b = 0; b < C.atomCount; ++b) {
                f64 d2 = 0;
                for (int k = 0; k < 3; ++k) {
                    const f64 d = G.coords()[a][k] - C.coords()[b][k];
                    d2 += d * d;
                }
                best = std::min(best, d2);
            }
        // The distances are still squared, so 4.0 becomes 16.0, with a small allowance for
        // rounding.
        EXPECT_LE(best, 16.0 + 1e-6) << g;
    }
    // Printed() strips only the last closing notice, so the output of the first script has to go
    // before the second one's is compared.
    ClearOut();
    // Growing an empty selection finds no neighbours and stays empty, which is not an error.
    ASSERT_EQ(RunBody("select none;\n$s = get selection of 0;\n$t = select within 4.0 of $s;"
                      "\nprint selcount of 0;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "0\n");
}

TEST_F(SelectionScriptTest, WrongSelectionsStopTheScriptNamingTheLine) {
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"select in 7 all;", "Error: inexistent layer"},
        {"select in \"*\" all;", "Error: inexistent layer"},
        {"select $nothing;", "Error: uninitialized variable ($nothing)"},
        {"$x = 3;\nselect $x;", "Error: var does not contain a selection"},
        {"select res 5;", "Error: expression is not of string type"},
        {"select num \"x\" to 4, 5;", ""},
        {"select bogus;", "Error: syntax error"},
        {"select res \"K\" to \"L\";", "Error: syntax error"},
        {"$s = select within 4 of $s;", "Error: expression is not of float type"},
    };
    for (const auto &c : cases) {
        // Messages pile up over the rows, so only those added after this point are searched for
        // the row's error.
        const std::size_t seen = headless::Messages().size();
        const i32 r = RunBody(c.body);
        std::string alerts;
        for (std::size_t k = seen; k < headless::Messages().size(); ++k)
            alerts += headless::Messages()[k] + "\n";
        // An empty message marks the row whose script must run to its end.
        if (!*c.message) {
            EXPECT_EQ(r, 0) << c.body << Alerts();
            continue;
        }
        EXPECT_EQ(r, 1) << c.body;
        EXPECT_NE(alerts.find(c.message), std::string::npos) << c.body << "\n" << alerts;
        EXPECT_NE(alerts.find("on line"), std::string::npos) << c.body;
    }
}

// A selection is parsed even where the branch is skipped, so an unknown word still stops the run,
// while a well-formed selection passes.
TEST_F(SelectionScriptTest, MalformedSelectionsAreSyntaxErrorsInBranchesNotTaken) {
    EXPECT_EQ(RunBody("if (1 == 2) {\nselect bogus;\n}"), 1);
    EXPECT_EQ(RunBody("if (1 == 2) {\nselect num 5 to 6;\n}"), 0) << Alerts();
}

} // namespace
} // namespace ormex
