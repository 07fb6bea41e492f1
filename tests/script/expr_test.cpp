// Expressions, conditions, vectors and matrices: values printed against values worked out
// by hand, and the type rules with their messages.
#include <cmath>
#include <fstream>
#include <string>

#include "model/records.h"
#include "script_fixture.h"

namespace ormex {
namespace {

using ExprTest = ScriptTest;

struct Case {
    std::string expr;
    std::string printed; // the printed line; empty when the script must stop
    std::string message; // the error message (stop, or a message after which the script goes on)
};

// Each body stops the script with its message.
template <std::size_t N> void ExpectStops(ScriptTest &t, const Case (&cases)[N]) {
    for (const Case &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(t.RunBody(c.expr), 1) << c.expr;
        EXPECT_NE(t.Alerts().find("Error: " + c.message + " found"), std::string::npos)
            << c.expr << t.Alerts();
    }
}

TEST_F(ExprTest, ExpressionsPrintTheirValueOrStopWithTheirMessage) {
    const Case cases[] = {
        {"1 + 2.5", "3.500000", ""},
        {"2.5 + 1", "3.500000", ""},
        {"1 - 2.5", "", "bad type for internal variable"},
        {"2 * 1.5", "", "bad type for internal variable"},
        {"3 / 1.5", "", "division not possible (type mismatch)"},
        {"7 / 2", "3", ""},
        {"-7 / 2", "-3", ""},
        {"-7 % 2", "-1", ""},
        {"7 % -1", "0", ""},
        {"2 + 3 * 4", "14", ""},
        {"( 2 + 3 ) * 4", "20", ""},
        {"12 & 10", "8", ""},
        {"1 + 2 & 3", "3", ""},
        {"2147483647 + 1", "-2147483648", ""},
        {"1 / 0", "", "division by zero"},
        {"1 % 0", "", "division by zero"},
        {"-2147483648 / -1", "", "integer overflow in division"},
        {"1.0 / 0.0", "inf", ""},
        {"1.5 % 2", "", "modulo not possible (type mismatch: not integers)"},
        {"1.5 & 2.5", "", "bad type for logical and operation"},
        {"1 & 2.5", "", "attempt to perform a logical and on two different data types."},
        {"\"ab\" + \"cd\"", "abcd", ""},
        {"\"ab\" - \"cd\"", "ab", "bad type for internal variable"},
        {"\"ab\" * \"cd\"", "ab", "bad type for internal variable"},
        {"\"ab\" / \"cd\"", "ab", "division not possible (bad type)"},
        {"\"ab\" + 1", "", "internal variable types mismatch"},
        {"- \"abc\"", "abc", ""},
        {"(int) -2.7", "-2", ""},
        {"(int) 2.9", "2", ""},
        {"(int) \"42abc\"", "42", ""},
        {"(int) \"abc\"", "0", ""},
        {"(int) <1.0, 2.0, 3.0>", "", "can't convert expression to int"},
        {"(float) 3", "3.000000", ""},
        {"(float) \"2.5x\"", "2.500000", ""},
        {"(string) 0.5", "0.500000", ""},
        {"(string) 12 + \"x\"", "12x", ""},
        {"(rad) 180", "3.141593", ""},
        {"(deg) PI", "180.000000", ""},
        {"(rad) \"x\"", "", "can't convert expression to radians"},
        {"(uppercase) \"aBc\"", "ABC", ""},
        {"(lowercase) \"aBc\"", "abc", ""},
        {"(uppercase) 1", "", "uppercase can only work on strings"},
        {"(fstring \"%5.2f\") 2.5", " 2.50", ""},
        {"(fstring \"n=%03d%%\") 7", "n=007%", ""},
        {"(fstring \"%s!\") \"hi\"", "hi!", ""},
        {"(fstring \"%.1f %.1f %.1f\") <1.0, 2.0, 3.0>", "1.0 2.0 3.0", ""},
        {"(fstring \"%n\") 1", "", "format does not fit the value (fstring)"},
        {"(fstring \"%s\") 1", "", "format does not fit the value (fstring)"},
        {"(fstring \"%d %d\") 1", "", "format does not fit the value (fstring)"},
        {"(fstring \"%*d\") 1", "", "format does not fit the value (fstring)"},
        {"(fstring \"%ld\") 1", "", "format does not fit the value (fstring)"},
        {"(fstring \"%300d\") 1", "", "string longer than 255 characters"},
        {"(fstring 5) 1", "", "expression is not of string type"},
        {"max(2, 5)", "5", ""},
        {"min(2.5, -1.5)", "-1.500000", ""},
        {"max(2, 5.0)", "", "arguments are not of same type"},
        {"max(\"a\", \"b\")", "a", "arguments are not of float or int numbers"},
        {"sqrt(2.0)", "1.414214", ""},
        {"sqrt(2)", "", "bad data type for sqrt"},
        {"sin(0)", "0.000000", ""},
        {"cos(PI)", "-1.000000", ""},
        {"$nothing + 1", "", "non existent var"},
        {"(vector) 1", "", "syntax error"},
        {"< 1, 2, 3 >", "", "expression is not of float type"},
        {"< 1.0, 2.0, 3.0 >", "1.000000 2.000000 3.000000", ""},
        {"< 1.0, 2.0, 3.0 > + < 0.5, 0.5, 0.5 >", "1.500000 2.500000 3.500000", ""},
        {"< 1.0, 2.0, 3.0 > - < 0.5, 0.5, 0.5 >", "0.500000 1.500000 2.500000", ""},
        {"< 1.0, 2.0, 3.0 > * < 4.0, 5.0, 6.0 >", "32.000000", ""},
        {"2.0 * < 1.0, 2.0, 3.0 >", "2.000000 4.000000 6.000000", ""},
        {"< 1.0, 2.0, 3.0 > * 2.0", "2.000000 4.000000 6.000000", ""},
        {"< 1.0, 2.0, 3.0 > * 2", "", "bad type for internal variable"},
        {"< 1.0, 2.0, 4.0 > / 2.0", "0.500000 1.000000 2.000000", ""},
        {"2.0 / < 1.0, 2.0, 4.0 >", "", "division not possible (type mismatch)"},
        {"< 1.0, 2.0, 3.0 > + 1.0", "", "internal variable types mismatch"},
        {"< 1.0, 0.0, 0.0 > X < 0.0, 1.0, 0.0 >", "0.000000 0.000000 1.000000", ""},
        {"< 1.0, 2.0, 3.0 > X < 4.0, 5.0, 6.0 >", "-3.000000 6.000000 -3.000000", ""},
        {"1 X 2", "", "cross product need two vectors."},
        {"normalize(< 3.0, 0.0, 4.0 >)", "0.600000 0.000000 0.800000", ""},
        {"normalize(< 0.0, 0.0, 0.0 >)", "nan nan nan", ""},
        {"normalize(1.0)", "", "normalization requires a vector value"},
        {"dist(< 0.0, 0.0, 0.0 >, < 3.0, 4.0, 0.0 >)", "5.000000", ""},
        {"dist(1.0, < 3.0, 4.0, 0.0 >)", "", "expression is not of vector type"},
        {"angle(< 1.0, 0.0, 0.0 >, < 0.0, 0.0, 0.0 >, < 0.0, 1.0, 0.0 >)", "90.000000", ""},
        {"angle(< 1.0, 0.0, 0.0 >, < 0.0, 0.0, 0.0 >, < -1.0, 1.0, 0.0 >)", "135.000000", ""},
        {"torsion(< 1.0, 0.0, 0.0 >, < 0.0, 0.0, 0.0 >, < 0.0, 1.0, 0.0 >, < -1.0, 1.0, 0.0 >)",
         "180.000000", ""},
        {"torsion(< 1.0, 0.0, 0.0 >, < 0.0, 0.0, 0.0 >, < 0.0, 1.0, 0.0 >, < 0.0, 1.0, 1.0 >)",
         "-90.000000", ""},
        {"torsion(< 1.0, 0.0, 0.0 >, < 0.0, 0.0, 0.0 >, < 0.0, 1.0, 0.0 >, < 0.0, 1.0, -1.0 >)",
         "90.000000", ""},
        {"dist(1)", "", "syntax error"},
        {"(string) [ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [1.5,2.5,3.5] [-1.0,-2.0,-3.0] ]",
         "[ [1.000000,0.000000,0.000000] [0.000000,1.000000,0.000000] [0.000000,0.000000,1.000000] "
         "[1.500000,2.500000,3.500000] [-1.000000,-2.000000,-3.000000] ]",
         ""},
        {"[ [1,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [1.5,2.5,3.5] [-1.0,-2.0,-3.0] ]", "",
         "expression is not of float type"},
        {"not 1", "", "can only apply 'not' operator to selections"},
    };
    for (const Case &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        const i32 r = RunBody("print " + c.expr + ";");
        if (!c.printed.empty()) {
            EXPECT_EQ(r, 0) << c.expr << "\n" << Alerts();
            EXPECT_EQ(Printed(), c.printed + "\n") << c.expr;
        } else {
            EXPECT_EQ(r, 1) << c.expr;
            EXPECT_EQ(Out(), "") << c.expr;
        }
        if (!c.message.empty())
            EXPECT_NE(Alerts().find("Error: " + c.message + " found"), std::string::npos)
                << c.expr << "\n"
                << Alerts();
        else
            EXPECT_EQ(Alerts().find("Error:"), std::string::npos) << c.expr << "\n" << Alerts();
    }
}

TEST_F(ExprTest, ConditionsCompareValuesOfOneType) {
    const struct {
        std::string cond;
        int truth; // -1: the script stops
    } cases[] = {
        {"( 1 < 2 )", 1},
        {"( 2 <= 2 )", 1},
        {"( -1 > 0 )", 0},
        {"( 1.5 >= 1.5 )", 1},
        {"( \"abc\" < \"abd\" )", 1},
        {"( \"b\" == \"b\" )", 1},
        {"( \"B\" < \"a\" )", 1},
        {"( 1 == 1.0 )", -1},
        {"( sqrt(-1.0) == sqrt(-1.0) )", 0},
        {"( sqrt(-1.0) != sqrt(-1.0) )", 1},
        {"( 1 == 1 ) or ( 1 == 2 ) and ( 1 == 3 )", 1},
        {"( ( 1 == 1 ) or ( 1 == 2 ) ) and ( 1 == 3 )", 0},
        {"( 1 == 2 ) || ( 2 == 2 ) && ( 3 == 3 )", 1},
        {"( < 1.0, 0.0, 0.0 > == < 1.0, 0.0, 0.0 > )", -1},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        ClearOut();
        const i32 r = RunBody("if " + c.cond + " {\nprint 1;\n} else {\nprint 0;\n}");
        if (c.truth < 0) {
            EXPECT_EQ(r, 1) << c.cond;
            continue;
        }
        EXPECT_EQ(r, 0) << c.cond << Alerts();
        EXPECT_EQ(Printed(), std::to_string(c.truth) + "\n") << c.cond;
    }
    headless::ResetHeadless();
    RunBody("if ( 1 == 1.0 ) {\n}");
    EXPECT_NE(Alerts().find("Error: attempt to compare values of different types found"),
              std::string::npos);
}

TEST_F(ExprTest, IncrementsAndComponents) {
    EXPECT_EQ(
        RunBody("$i = 5;\nprint $i++;\nprint $i;\nprint ++$i;\nprint $i--;\nprint --$i;\n"
                "$f = 1.5;\n$f++;\nprint $f;\n"
                "$v = < 0.1, 0.2, 0.3 >;\nprint $v[2];\n$s = \"ABC\";\nprint $s[0];\nprint $s[2];"),
        0)
        << Alerts();
    EXPECT_EQ(Printed(), "5\n6\n7\n7\n5\n2.500000\n0.300000\nA\nC\n");
    const Case refused[] = {
        {"$v = < 1.0, 2.0, 3.0 >;\nprint $v[3];", "", "Array index out of array boundaries"},
        {"$v = < 1.0, 2.0, 3.0 >;\nprint $v[-1];", "", "Array index out of array boundaries"},
        {"$s = \"ABC\";\nprint $s[3];", "", "Array index out of array boundaries"},
        {"$i = 1;\nprint $i[0];", "", "Array does not contain int float or vector or string."},
        {"$s = \"x\";\n$s++;", "", "Don't know how to increment this kind of variable"},
        {"$nope++;", "", "Attempt to increment an unknown variable."},
    };
    ExpectStops(*this, refused);
}

TEST_F(ExprTest, GetMatrixOfALayer) {
    nbLayer = 1;
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "Alpha");
    std::snprintf(PDB[1].name, sizeof PDB[1].name, "beta");
    LoadIndentityMatrix53(PDB[0].moveMatrix);
    LoadIndentityMatrix53(PDB[1].moveMatrix);
    PDB[1].moveMatrix.m[4][0] = 2.5;
    EXPECT_EQ(
        RunBody(
            "$m = get matrix of \"BETA\";\nprint (string) $m;\n$n = 0;\n$a = get matrix of $n;\n"
            "print (string) $a;\n$b = get matrix of \"alpha\";"),
        0)
        << Alerts();
    EXPECT_EQ(
        Printed(),
        "[ [1.000000,0.000000,0.000000] [0.000000,1.000000,0.000000] [0.000000,0.000000,1.000000] "
        "[0.000000,0.000000,0.000000] [2.500000,0.000000,0.000000] ]\n"
        "[ [1.000000,0.000000,0.000000] [0.000000,1.000000,0.000000] [0.000000,0.000000,1.000000] "
        "[0.000000,0.000000,0.000000] [0.000000,0.000000,0.000000] ]\n");
    const Case refused[] = {
        {"$m = get matrix of 2;", "", "inexistent layer"},
        {"$m = get matrix of \"*\";", "", "inexistent layer"},
        {"$l = -3;\n$m = get matrix of $l;", "", "inexistent layer"},
        {"$m = get matrix of \"gamma\";", "", "inexistent layer"},
        {"$f = 1.5;\n$m = get matrix of $f;", "",
         "expecting reference to a layer but variable is not of string or integer type"},
        {"$m = get matrix of $none;", "", "uninitialized variable ($none)"},
        {"$m = get matrix at 0;", "", "syntax error"},
    };
    ExpectStops(*this, refused);
    nbLayer = -1;
}

// Every form of the list of computed values, commands used as values and forms without
// effect is part of the language: written in a branch that is not taken, it parses (the
// patterns and argument counts are checked there too), and a misspelt one does not.
TEST_F(ExprTest, EveryListedValueFormParses) {
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/script/value_forms.tsv");
    ASSERT_TRUE(in) << "no list of value forms";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string statement = line.substr(line.find('\t') + 1);
        const bool opens = statement.back() == '{';
        headless::ResetHeadless();
        EXPECT_EQ(RunBody("if (0 > 1) {\n" + statement + (opens ? "\n}" : "") + "\n}"), 0)
            << statement << Alerts();
        ++rows;
    }
    EXPECT_GT(rows, 0);
    for (const char *bad : {"print (rms of 0 and 1 with \"CA\");", "replace atom of $a by $b;",
                            "build in 0 loop from 1;", "print (select all);"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(std::string("if (0 > 1) {\n") + bad + "\n}"), 1) << bad;
        EXPECT_NE(Alerts().find("syntax error"), std::string::npos) << bad << Alerts();
    }
}

} // namespace
} // namespace ormex
