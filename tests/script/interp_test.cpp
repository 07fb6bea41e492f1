// The interpreter: variables and arrays, blocks, loops, labels and subroutines, the
// ending statements, and errors with their messages and line numbers.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/text_windows.h"
#include "core/ui_services.h"
#include "script/batch.h"
#include "script/interp.h"
#include "script/scanner.h"
#include "script_fixture.h"

namespace ormex {
namespace {

using InterpTest = ScriptTest;

struct Case {
    std::string body;
    std::string printed; // what the body prints before it ends or stops
    std::string message; // the error message when the script must stop ("" runs to its end)
};

void RunCases(ScriptTest &t, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        headless::ResetHeadless();
        t.ClearOut();
        const i32 r = t.RunBody(c.body);
        EXPECT_EQ(t.Printed(), c.printed) << c.body << "\n" << t.Alerts();
        if (c.message.empty()) {
            EXPECT_EQ(r, 0) << c.body << "\n" << t.Alerts();
            EXPECT_EQ(t.Alerts().find("Error:"), std::string::npos) << c.body << "\n" << t.Alerts();
        } else {
            EXPECT_EQ(r, 1) << c.body;
            EXPECT_NE(t.Alerts().find("Error: " + c.message + " found"), std::string::npos)
                << c.body << "\n"
                << t.Alerts();
        }
    }
}

TEST_F(InterpTest, VariablesAndArrays) {
    RunCases(
        *this,
        {
            {"$a = 1;\n$a = 2.5;",
             "WARNING: attempt to put a float value in an array of non-float\n",
             "can't set variable"},
            {"$a = 1.5;\n$a = 2;",
             "WARNING: attempt to put an integer value in an array of non-integers\n",
             "can't set variable"},
            {"$a = 3;\n$a = $a * 2;\nprint $a;", "6\n", ""},
            {"$x[0] = 3;\n$x[300] = 1;\nprint $x[0];\nprint $x[300];\nprint $x[427];", "3\n1\n0\n",
             ""},
            {"$x[0] = 3;\nprint $x[128];", "", "Array index out of array boundaries"},
            {"$x[200] = 1.5;\nprint $x[327];\nprint $x[200];", "0.000000\n1.500000\n", ""},
            {"$x[1][1] = 1;",
             "WARNING: 2D arrays need to be initialized with maximum boundaries. For ex. $X = "
             "(int)[10][10];\n",
             "can't set variable"},
            {"$x = (int)[3][3];\n$x[1][1] = 7;\n$x[2] = 5;\nprint $x[1][1];\nprint "
             "$x[2][0];\nprint $x[0][1];",
             "7\n5\n0\n", ""},
            {"$x = (int)[3][3];\n$x[3][0] = 1;",
             "WARNING: 2D arrays have a fixed size once allocated. Can't grow.\n",
             "can't set variable"},
            {"$x = (int)[3][3];\n$x[5] = 1;",
             "WARNING: 2D arrays have a fixed size once allocated. Can't grow.\n",
             "can't set variable"},
            {"$x = (int)[3][3];\nprint $x[3][0];", "", "Array index out of array boundaries"},
            {"$x = (int)[3];\n$x = (int)[3];", "",
             "Sorry, this variable is already used. Allocating arrays need new variables names."},
            {"$x = 1;\n$x = (float)[2][2];", "",
             "Sorry, this variable is already used. 2D arrays need new variables names."},
            {"$x = (int)[0];", "", "WARNING: not enough memory for array."},
            {"$x = (int)[-5];", "", "WARNING: not enough memory for array."},
            {"$x = (vector)[100000][100000];", "", "WARNING: not enough memory for array."},
            {"$x = (int)[2147483647];", "", "WARNING: not enough memory for array."},
            {"$x[2147483647] = 1;", "Not enough memory for array.\n", "can't set variable"},
            {"$x[-1] = 1;", "", "Negative array index"},
            {"$x = (string)[3];", "", "syntax error"},
            {"$v = < 0.1, 0.2, 0.3 >;\nprint (fstring \"%.17g %.17g %.17g\") $v;",
             "0.10000000149011612 0.20000000298023224 0.30000001192092896\n", ""},
            // A scalar vector keeps single precision; an element of a vector array keeps double.
            {"$v = normalize(< 1.0, 1.0, 0.0 >);\nprint (fstring \"%.17g\") $v[0];",
             "0.70710676908493042\n", ""},
            {"$w[0] = normalize(< 1.0, 1.0, 0.0 >);\nprint (fstring \"%.17g %.17g %.17g\") $w[0];",
             "0.70710678118654746 0.70710678118654746 0\n", ""},
            {"$s = (string)[2][10];\n$s[1] = \"abcdefghijklmnopqrst\";\nprint $s[1];\nprint $s[0];",
             "abcdefghi\n\n", ""},
            {"$s = (string)[2][10];\n$s[1][2] = \"xyz\";\nprint $s[1][2];", "x\n", ""},
            {"$s = (string)[2][10];\n$s[2] = \"a\";",
             "WARNING: string arrays have a fixed size once allocated. Can't grow.\n",
             "can't set variable"},
            {"$s[1] = \"a\";",
             "WARNING: string arrays need to be initialized with maximum boundaries. For ex. $X = "
             "(string)[2][10]; for two string of 10 chars\n",
             "can't set variable"},
            {"$s = 1;\n$s = \"a\";", "WARNING: attempt to put a string in an array of non-string\n",
             "can't set variable"},
            {"$s = \"" + std::string(100, 'a') + "\";\n$s = $s + \"" + std::string(19, 'b') +
                 "\";\nprint (fstring \"%.3s\") $s;",
             "aaa\n", ""},
            {"$s = \"" + std::string(100, 'a') + "\" + \"" + std::string(20, 'b') + "\";", "",
             "string longer than 119 characters"},
            {"$m = [ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.1,0.0,0.0] [0.0,0.0,0.0] ];\n$m "
             "= 3;",
             "WARNING: attempt to put an integer value in an array of non-integers\n",
             "can't set variable"},
            {"$i = 1;\n$i = [ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.1,0.0,0.0] "
             "[0.0,0.0,0.0] ];\n"
             "print (fstring \"%.9s\") (string) $i;",
             "[ [1.0000\n", ""},
            {"print $undefined;", "", "non existent var"},
            {"$undefined;", "", "non existent var"},
        });
}

// Long texts: a text on its way in a statement holds 255 characters, a string variable 119;
// whatever makes or stores a longer one (a concatenation, a cast, a format, a literal) stops
// the script with the room it did not fit, and nothing is cut without a word.
TEST_F(InterpTest, TooLongTextsStopTheScriptWhateverMadeThem) {
    const std::string a100(100, 'a'), b100(100, 'b'), c55(55, 'c');
    // $x is 1e36 in single precision (just below it): 36 digits and six decimals, so the text
    // of a vector of three is 3 x 43 + 2 = 131 characters, that of a matrix of fifteen far
    // above 255.
    // The text of the matrix $m is 190 characters.
    const std::string big = "$x = 1000000000.0 * 1000000000.0 * 1000000000.0 * 1000000000.0;\n";
    const f32 x = 1e9f * 1e9f * 1e9f * 1e9f;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%f", static_cast<f64>(x));
    ASSERT_EQ(std::strlen(digits), 43u);
    const std::string matrix = "$m = [ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] "
                               "[1234.5,2.5,3.5] [-1.0,-2.0,-3.0] ];\n";
    RunCases(
        *this,
        {
            // On its way: 255 characters are printed whole, one more stops.
            {"print \"" + a100 + "\" + \"" + b100 + "\" + \"" + c55 + "\";",
             a100 + b100 + c55 + "\n", ""},
            {"print \"" + a100 + "\" + \"" + b100 + "\" + \"" + c55 + "c\";", "",
             "string longer than 255 characters"},
            {"print (fstring \"%200d\") 7;", std::string(199, ' ') + "7\n", ""},
            {"print (fstring \"%256d\") 7;", "", "string longer than 255 characters"},
            {matrix + "print (fstring \"%.20s\") (string) $m;", "[ [1.000000,0.000000\n", ""},
            {big + "print (fstring \"%.30s\") (string) < $x, $x, $x >;",
             std::string(digits, 30) + "\n", ""},
            {big + "print (string) [ [$x,$x,$x] [$x,$x,$x] [$x,$x,$x] [$x,$x,$x] [$x,$x,$x] ];", "",
             "string longer than 255 characters"},
            // Into a variable: 119 characters are stored whole, one more stops.
            {"$s = \"" + a100 + "\" + \"" + std::string(19, 'b') + "\";\nprint $s;",
             a100 + std::string(19, 'b') + "\n", ""},
            {"$s = \"" + std::string(120, 'a') + "\";", "", "string longer than 119 characters"},
            {matrix + "$s = (string) $m;", "", "string longer than 119 characters"},
            {big + "$s = (string) < $x, $x, $x >;", "", "string longer than 119 characters"},
            {"$s = (fstring \"%120d\") 7;", "", "string longer than 119 characters"},
            {"$s = \"x\";\n$s = $s + \"" + std::string(119, 'y') + "\";", "",
             "string longer than 119 characters"},
        });
}

TEST_F(InterpTest, ArraysGrowAsTheyAreAssigned) {
    EXPECT_EQ(RunBody("$a[0] = 3;\nstop;"), 2);
    EXPECT_EQ(gVar[0].dim1, 128);
    EXPECT_EQ(RunBody("$a[0] = 3;\n$a[300] = 1;\nstop;"), 2);
    EXPECT_EQ(gVar[0].dim1, 428);
    EXPECT_EQ(RunBody("$b[200] = 1;\nstop;"), 2);
    EXPECT_EQ(gVar[0].dim1, 328);
    // The end of the script frees the storage and keeps the names.
    EXPECT_EQ(RunBody("$b[200] = 1;"), 0);
    EXPECT_EQ(gVar[0].data, nullptr);
    EXPECT_STREQ(gVar[0].name, "$b");
}

TEST_F(InterpTest, NinetyFiveVariablesAndNotOneMore) {
    std::string body;
    for (int k = 0; k < 95; ++k)
        body += "$v" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
    EXPECT_EQ(RunBody(body + "print $v94;"), 0) << Alerts();
    EXPECT_EQ(Printed(), "94\n");
    headless::ResetHeadless();
    EXPECT_EQ(RunBody(body + "$v95 = 1;"), 1);
    EXPECT_NE(Alerts().find("Error: Sorry, too many variables in script. found '1' on line 98"),
              std::string::npos)
        << Alerts();
    EXPECT_EQ(gVar[95].name[0], 0);
}

TEST_F(InterpTest, BlocksAndLoops) {
    RunCases(
        *this,
        {
            {"if ( 1 == 1 ) {\nprint 1;\n} else {\nprint 2;\n}", "1\n", ""},
            {"if ( 1 == 2 ) {\nprint 1;\n} else {\nprint 2;\n}", "2\n", ""},
            {"if ( 1 == 2 ) {\n if ( 1 == 1 ) {\n print 1;\n } else {\n print 2;\n }\n print "
             "$nothing;\n}\nprint 3;",
             "3\n", ""},
            {"$i = 0;\nwhile ( $i < 3 ) {\nprint $i;\n$i++;\n}\nprint \"done\";", "0\n1\n2\ndone\n",
             ""},
            {"while ( 1 == 2 ) {\nprint 1;\n}\nprint 2;", "2\n", ""},
            {"$i = 0;\nwhile ( $i < 10 ) {\n$i++;\nif ( $i == 3 ) {\nbreak;\n}\nprint "
             "$i;\n}\nprint \"after\";",
             "1\n2\nafter\n", ""},
            {"$i = 0;\nwhile ( $i < 10 ) {\n$i++;\nbreak;\nprint $i;\n}\nprint $i;", "1\n", ""},
            {"$i = 0;\nwhile ( $i < 3 ) {\n$j = 0;\n;\nwhile ( $j < 2 ) {\nprint $i * 10 + "
             "$j;\n$j++;\n}\n$i++;\n}",
             "0\n1\n10\n11\n20\n21\n", ""},
            {"$i = 0;\ndo {\nprint $i;\n$i++;\n} while ( $i < 3 );\nprint 9;", "0\n1\n2\n9\n", ""},
            // A do-loop's body is read again from right after its "{": a statement on the
            // "do" line runs on every turn.
            {"$i = 5;\ndo { print \"first\";\nprint $i;\n$i++;\n} while ( $i < 7 );",
             "first\n5\nfirst\n6\n", ""},
            {"$i = 0;\ndo {\n$i++;\nif ( $i == 2 ) {\nbreak;\n}\nprint $i;\n} while ( $i < 5 "
             ");\nprint 9;",
             "1\n9\n", ""},
            {"if ( 1 == 1 ) {\nprint 1;\n}\nwhile ( 1 == 2 ) {\n}", "1\n", "syntax error"},
            {"if ( 1 == 1 ) {\nprint 1;\n}\n;\nwhile ( 1 == 2 ) {\n}\nprint 2;", "1\n2\n", ""},
            {"$i = 0;\nwhile ( $i < 2 ) {\n$i++;\n}\n# keeps the brace apart\nwhile ( $i < 4 ) "
             "{\nprint $i;\n$i++;\n}",
             "2\n3\n", ""},
            // A do loop right after a while loop's "}": the while loop keeps its own entry.
            {"$i = 0;\nwhile ( $i < 3 ) {\n$i++;\n}\ndo {\n$i--;\nprint $i;\n} while ( $i > "
             "1 );",
             "2\n1\n", ""},
            {"if ( 1 == 1 ) {\nprint 0;\n}\ndo {\nprint 1;\n} while ( 1 == 2 );", "0\n1\n", ""},
            {"}", "", "closing a non-existent block"},
            {"break;", "", "break not in a 'if' or 'else' block"},
            {"if ( 1 == 1 ) {\nbreak;\n}", "", "break not in a 'if' or 'else' block"},
            {"$i = 0;\nwhile ( $i < 1 ) {\n$i++;\n} else {\n}", "", "'else' after a 'while' block"},
        });
}

// The layouts of a script written one statement a line: as written; all on one line; and
// mixed, where a block or loop head and a closing brace share the line of the statement
// before them, so that a loop's head shares a line with other statements while its body
// spans lines. A label stays a line of its own: a jump to it goes on at the line after it.
enum class Layout { kLines, kOneLine, kMixed };

bool IsLabelLine(const std::string &line) {
    if (line.empty() || line.back() != ':') return false;
    for (std::size_t k = 0; k + 1 < line.size(); ++k)
        if (!std::isalnum(static_cast<unsigned char>(line[k])) && line[k] != '_') return false;
    return true;
}

std::string Laid(const std::string &text, Layout layout, const std::string &end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t k; (k = text.find('\n', start)) != std::string::npos; start = k + 1)
        lines.push_back(text.substr(start, k - start));
    lines.push_back(text.substr(start));
    std::string out = lines[0];
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string &next = lines[k];
        bool join = layout == Layout::kOneLine;
        if (layout == Layout::kMixed)
            join = next.rfind("}", 0) == 0 || next.rfind("while", 0) == 0 ||
                   next.rfind("do {", 0) == 0 || next.rfind("if", 0) == 0;
        if (IsLabelLine(lines[k - 1]) || IsLabelLine(next)) join = false;
        out += (join ? " " : end) + next;
    }
    return out;
}

// Each layout with each kind of line end.
struct LaidOut {
    Layout layout;
    const char *end;
    const char *name;
};
constexpr LaidOut kLayouts[] = {
    {Layout::kOneLine, "\n", "one line"},      {Layout::kLines, "\n", "lines (LF)"},
    {Layout::kLines, "\r\n", "lines (CR LF)"}, {Layout::kLines, "\r", "lines (CR)"},
    {Layout::kMixed, "\n", "mixed (LF)"},      {Layout::kMixed, "\r\n", "mixed (CR LF)"},
    {Layout::kMixed, "\r", "mixed (CR)"},
};

// Every loop form of the language (while, do-while, nested in each other, one after the
// other, with break, with if/else, left by a goto, looped by a goto, with subroutine calls
// in the body and before the head) loops the same way however it is laid out: on one line,
// one statement a line with each kind of line end, and mixed.
TEST_F(InterpTest, EveryLoopFormLoopsOnOneLineAndAcrossLines) {
    struct LoopCase {
        const char *name;
        const char *body;     // one statement a line
        const char *routines; // written after "thank you"
        const char *printed;
    };
    const LoopCase cases[] = {
        {"while", "$i = 0;\nwhile ($i < 5) {\nprint $i;\n$i = $i + 1;\n}\nprint \"end\";", "",
         "0\n1\n2\n3\n4\nend\n"},
        {"do-while", "$i = 0;\ndo {\nprint $i;\n$i = $i + 1;\n} while ($i < 5);\nprint \"end\";",
         "", "0\n1\n2\n3\n4\nend\n"},
        {"while never entered", "$i = 7;\nwhile ($i < 5) {\nprint $i;\n}\nprint \"end\";", "",
         "end\n"},
        {"do-while run once", "$i = 7;\ndo {\nprint $i;\n$i++;\n} while ($i < 5);\nprint \"end\";",
         "", "7\nend\n"},
        {"while in while",
         "$i = 0;\nwhile ($i < 3) {\n$j = 0;\nwhile ($j < 2) {\nprint $i * 10 + $j;\n$j++;\n}\n"
         "$i++;\n}",
         "", "0\n1\n10\n11\n20\n21\n"},
        {"while first in a while body",
         "$i = 0;\n$j = 0;\nwhile ($i < 2) {\nwhile ($j < 3) {\nprint $i * 10 + $j;\n$j++;\n}\n"
         "$i++;\n$j = 0;\n}",
         "", "0\n1\n2\n10\n11\n12\n"},
        {"do in while",
         "$i = 0;\nwhile ($i < 2) {\n$j = 0;\ndo {\nprint $i * 10 + $j;\n$j++;\n} while ($j < "
         "2);\n$i++;\n}",
         "", "0\n1\n10\n11\n"},
        {"while first in a do body",
         "$i = 0;\n$j = 0;\ndo {\nwhile ($j < 2) {\nprint $i * 10 + $j;\n$j++;\n}\n$i++;\n$j = "
         "0;\n} while ($i < 2);",
         "", "0\n1\n10\n11\n"},
        {"do first in a do body",
         "$i = 0;\n$j = 0;\ndo {\ndo {\nprint $i * 10 + $j;\n$j++;\n} while ($j < 2);\n$i++;\n$j "
         "= 0;\n} while ($i < 2);",
         "", "0\n1\n10\n11\n"},
        {"three deep",
         "$i = 0;\nwhile ($i < 2) {\n$j = 0;\ndo {\n$k = 0;\nwhile ($k < 2) {\nprint $i * 100 + "
         "$j * 10 + $k;\n$k++;\n}\n$j++;\n} while ($j < 2);\n$i++;\n}",
         "", "0\n1\n10\n11\n100\n101\n110\n111\n"},
        {"while then do",
         "$i = 0;\nwhile ($i < 2) {\nprint $i;\n$i++;\n}\ndo {\nprint $i;\n$i++;\n} while ($i < "
         "4);",
         "", "0\n1\n2\n3\n"},
        {"do then while",
         "$i = 0;\ndo {\nprint $i;\n$i++;\n} while ($i < 2);\nwhile ($i < 4) {\nprint "
         "$i;\n$i++;\n}",
         "", "0\n1\n2\n3\n"},
        {"while then while",
         "$i = 0;\nwhile ($i < 2) {\nprint $i;\n$i++;\n}\n;\nwhile ($i < 4) {\nprint "
         "$i;\n$i++;\n}",
         "", "0\n1\n2\n3\n"},
        {"if and else in the body",
         "$i = 0;\nwhile ($i < 4) {\nif ($i % 2 == 0) {\nprint \"even\";\n} else {\nprint "
         "\"odd\";\n}\n$i++;\n}",
         "", "even\nodd\neven\nodd\n"},
        {"break in an if of a while body",
         "$i = 0;\nwhile ($i < 10) {\n$i++;\nif ($i == 3) {\nbreak;\n}\nprint $i;\n}\nprint "
         "\"after\";",
         "", "1\n2\nafter\n"},
        {"break in a while body",
         "$i = 0;\nwhile ($i < 10) {\n$i++;\nbreak;\nprint $i;\n}\nprint $i;", "", "1\n"},
        {"break in a do body",
         "$i = 0;\ndo {\n$i++;\nif ($i == 2) {\nbreak;\n}\nprint $i;\n} while ($i < 5);\nprint "
         "\"after\";",
         "", "1\nafter\n"},
        {"break leaves the inner loop",
         "$i = 0;\nwhile ($i < 3) {\n$j = 0;\nwhile ($j < 10) {\nif ($j == 2) {\nbreak;\n}\nprint "
         "$i * 10 + $j;\n$j++;\n}\n$i++;\n}",
         "", "0\n1\n10\n11\n20\n21\n"},
        {"goto loop", "$k = 0;\nagain:\n$k++;\nif ($k < 4) {\ngoto again;\n}\nprint $k;", "",
         "4\n"},
        {"goto out of a loop",
         "$i = 0;\nwhile ($i < 10) {\n$i++;\nif ($i == 3) {\ngoto out;\n}\n}\nprint "
         "\"no\";\nout:\nprint $i;",
         "", "3\n"},
        {"goto loop in a loop body",
         "$i = 0;\nwhile ($i < 2) {\n$j = 0;\ninner:\n$j++;\nif ($j < 3) {\ngoto inner;\n}\nprint "
         "$i * 10 + $j;\n$i++;\n}",
         "", "3\n13\n"},
        {"while after a forward jump",
         "$i = 0;\ngoto start;\nprint \"skipped\";\nstart:\nwhile ($i < 3) {\nprint $i;\n$i++;\n}",
         "", "0\n1\n2\n"},
        {"while after a backward jump",
         "$n = 0;\n$m = 0;\ntop:\nwhile ($n < 2) {\n$n++;\n}\nprint $n;\nif ($m < 2) {\n$m++;\n$n "
         "= 0;\ngoto top;\n}",
         "", "2\n2\n2\n"},
        {"call in a while body", "$i = 0;\nwhile ($i < 3) {\nsub show;\n$i++;\n}\nprint \"end\";",
         "show:\n{\nprint $i;\nreturn;\n}", "0\n1\n2\nend\n"},
        {"call in a do body", "$i = 0;\ndo {\nsub show;\n$i++;\n} while ($i < 3);",
         "show:\n{\nprint $i;\nreturn;\n}", "0\n1\n2\n"},
        {"while after a call", "sub init;\nwhile ($i < 3) {\nprint $i;\n$i++;\n}",
         "init:\n{\n$i = 0;\nreturn;\n}", "0\n1\n2\n"},
        {"loop in a routine called in a loop", "$i = 0;\nwhile ($i < 2) {\nsub count;\n$i++;\n}",
         "count:\n{\n$j = 0;\nwhile ($j < 2) {\n$j++;\n}\nprint $i * 10 + $j;\nreturn;\n}",
         "2\n12\n"},
    };
    for (const LoopCase &c : cases) {
        for (const LaidOut &l : kLayouts) {
            const std::string script = Laid(std::string("please do\nprint on stdout;\n") + c.body +
                                                "\nthank you\n" + c.routines,
                                            l.layout, l.end);
            headless::ResetHeadless();
            ClearOut();
            EXPECT_EQ(Run(script), 0) << c.name << ", " << l.name << ":\n" << script << Alerts();
            EXPECT_EQ(Printed(), c.printed) << c.name << ", " << l.name << ":\n" << script;
        }
    }
}

// A script shown in its text window, run and resumed by clicks on its lines as a person
// does (the frame's click, which hands the line to the interpreter).
class ScriptWindow {
  public:
    explicit ScriptWindow(const std::string &path) {
        InstallScriptClients();
        InstallTextWindowServices();
        if (OpenNewTextWindowAt(path.c_str()) != 0) return;
        for (int k = 0; k < kMaxTextWindows; ++k)
            if (textFile[k].file && textFile[k].kind == kTextScript) slot_ = k;
    }
    ~ScriptWindow() {
        if (slot_ >= 0) CloseTextFile(static_cast<u16>(slot_));
    }
    bool Open() const { return slot_ >= 0; }
    // A click on line n (counted from 1, as the notices count) of the window.
    void Click(i32 n) const {
        const TextFileRecord &t = textFile[slot_];
        const i32 row = n - 1 - static_cast<i32>(t.firstLine);
        DoTextWindClick(static_cast<u16>(slot_), 30, row * 10 + 5, 0);
    }

  private:
    int slot_ = -1;
};

// What the script printed, without the notices of its stops and its end.
std::string WithoutNotices(const std::string &out) {
    std::string kept;
    std::size_t start = 0;
    for (std::size_t k; (k = out.find('\n', start)) != std::string::npos; start = k + 1) {
        const std::string line = out.substr(start, k - start);
        if (line.rfind("script stopped at line ", 0) != 0 && line != "Thank you for using ormex.")
            kept += line + "\n";
    }
    return kept;
}

// A stop inside a loop (or a block, or before statements on its line), resumed by clicks on
// the lines of the script's window: every layout prints the same. A click on the line after
// the stop's line goes on right after the stop, with the rest of its line first (the rest of
// a loop body written on one line, so the loop goes on); a click on the stop's own line runs
// the stop again, as where it has a line of its own, and never the loop's head again.
TEST_F(InterpTest, AStopInALoopIsResumedAsTheSameLoopAcrossLines) {
    struct StopCase {
        const char *name;
        const char *body; // one statement a line
        const char *printed;
    };
    const StopCase cases[] = {
        {"while",
         "$i = 0;\nwhile ($i < 3) {\n$i++;\nprint \"turn \" + (string) $i;\nstop;\n}\n"
         "print \"after loop \" + (string) $i;",
         "turn 1\nturn 2\nturn 3\nafter loop 3\n"},
        {"do", "$i = 0;\ndo {\n$i++;\nstop;\nprint $i;\n} while ($i < 3);\nprint \"end\";",
         "1\n2\n3\nend\n"},
        {"in an if of a while body",
         "$i = 0;\nwhile ($i < 4) {\n$i++;\nif ($i % 2 == 0) {\nstop;\n}\nprint $i;\n}\nprint "
         "\"end\";",
         "1\n2\n3\n4\nend\n"},
        {"in an inner loop",
         "$i = 0;\nwhile ($i < 2) {\n$j = 0;\nwhile ($j < 2) {\nprint $i * 10 + "
         "$j;\nstop;\n$j++;\n}"
         "\n$i++;\n}\nprint \"end\";",
         "0\n1\n10\n11\nend\n"},
        {"silent", "$i = 0;\nwhile ($i < 2) {\n$i++;\nsilent stop;\nprint $i;\n}\nprint \"end\";",
         "1\n2\nend\n"},
        {"before statements", "print 1;\nstop;\nprint 2;", "1\n2\n"},
    };
    for (const StopCase &c : cases) {
        for (const LaidOut &l : kLayouts) {
            const std::string script = std::string("please do") + l.end + "print on stdout;" +
                                       l.end + Laid(c.body, l.layout, l.end) + l.end + "thank you" +
                                       l.end;
            const std::string shown = std::string(c.name) + ", " + l.name + ":\n" + script;
            const std::filesystem::path path = dir_ / "stops.txt";
            std::ofstream(path, std::ios::binary) << script;
            headless::ResetHeadless();
            ClearOut();
            const ScriptWindow window(path.string());
            ASSERT_TRUE(window.Open()) << shown;
            window.Click(1); // runs it from the top
            // At the first stop, a click on the stop's own line stops there again and prints
            // nothing else.
            const i32 stopLine = gScriptStopLine;
            const std::string atStop = Out();
            window.Click(stopLine);
            EXPECT_EQ(gScriptStopLine, stopLine) << shown;
            const std::string again = Out().substr(atStop.size());
            if (c.name == std::string("silent"))
                EXPECT_EQ(again, "") << shown;
            else
                EXPECT_EQ(again, "script stopped at line " + std::to_string(stopLine) + "\n")
                    << shown;
            // A typed command meanwhile (it runs with the script's variables and open loops)
            // changes nothing of that. Then each stop is resumed on the line after it, until
            // the script ends.
            EXPECT_EQ(Run("$typed = 1;\ninteractivcmdend.\n", "cmd.txt"), 0) << shown;
            for (int clicks = 0; clicks < 20 && Out().find("Thank you") == std::string::npos &&
                                 Alerts().find("Error") == std::string::npos;
                 ++clicks)
                window.Click(gScriptStopLine + 1);
            EXPECT_EQ(LastScriptResult(), 0) << shown << Out() << Alerts();
            EXPECT_EQ(Alerts().find("Error"), std::string::npos) << shown << Alerts();
            EXPECT_EQ(WithoutNotices(Out()), c.printed) << shown;
        }
    }
}

// Opening the script again in its window resets the interpreter: the loop a stop left open
// is forgotten, and with it the stop, so a click on the line after the stop's line starts at
// that line.
TEST_F(InterpTest, AResetForgetsTheStop) {
    const std::filesystem::path path = dir_ / "stops.txt";
    std::ofstream(path, std::ios::binary)
        << "please do\nprint on stdout;\n$i = 0; while ($i < 3) { $i++; stop; } print 9;\n"
           "print on stdout; print \"next\";\nthank you\n";
    {
        const ScriptWindow window(path.string());
        ASSERT_TRUE(window.Open());
        window.Click(1);
        EXPECT_EQ(LastScriptResult(), 2) << Alerts();
    }
    const ScriptWindow again(path.string());
    ASSERT_TRUE(again.Open());
    ClearOut();
    again.Click(4);
    EXPECT_EQ(LastScriptResult(), 0) << Alerts();
    EXPECT_EQ(Printed(), "next\n");
}

// Subroutines s0, s1 ... each calling the next, n calls deep.
std::string Chain(int n) {
    std::string s = "sub s0;\nthank you\n";
    for (int k = 0; k < n; ++k) {
        s += "s" + std::to_string(k) + ":\n{\n";
        s += k + 1 < n ? "sub s" + std::to_string(k + 1) + ";\n"
                       : "print " + std::to_string(n) + ";\n";
        s += "return;\n}\n";
    }
    return s;
}

TEST_F(InterpTest, AWhileLoopFirstAfterTheHeaderRestartsAtItsOwnLine) {
    // The second turn declares the array again: the loop came back to its own head, not to
    // the header (which would be a syntax error).
    EXPECT_EQ(Run("please do\nwhile ( 1 == 1 ) {\n$n = (int)[1];\n}\nthank you\n"), 1);
    EXPECT_NE(
        Alerts().find(
            "Error: Sorry, this variable is already used. Allocating arrays need new variables "
            "names. found ';' on line 3"),
        std::string::npos)
        << Alerts();
}

TEST_F(InterpTest, NestingLimits) {
    std::string fifteen, sixteen;
    for (int k = 0; k < 15; ++k)
        fifteen += "if ( 1 == 1 ) {\n";
    fifteen += "print 15;\n";
    for (int k = 0; k < 15; ++k)
        fifteen += "}\n";
    std::string loops;
    for (int k = 0; k < 10; ++k)
        loops += "do {\n";
    RunCases(*this, {
                        {fifteen, "15\n", ""},
                        {"if ( 1 == 1 ) {\n" + fifteen + "}", "",
                         "too many nested blocks (if/else or do/while)"},
                        {loops, "", "too many nested loops (at most 9)"},
                        {Chain(17), "", "too many nested subroutine calls (at most 16)"},
                        {Chain(16), "16\n", ""},
                    });
}

TEST_F(InterpTest, LabelsJumpsAndSubroutines) {
    RunCases(*this,
             {
                 {"goto ahead;\nprint 1;\nahead:\nprint 2;", "2\n", ""},
                 {"goto ahead;\nprint 1;\n  ahead:\nprint 2;", "",
                  "attempt to jump to an inexistent label"},
                 {"goto ahead;\naheadx:\nprint 1;\nahead: print 9;\nprint 2;", "2\n", ""},
                 {"$i = 0;\nback:\n$i++;\nif ( $i < 3 ) {\ngoto back;\n}\nprint $i;", "3\n", ""},
                 {"goto nowhere;", "", "attempt to jump to an inexistent label"},
                 {"sub twice;\nsub twice;\nprint \"end\";\nthank you\ntwice:\n{\nprint "
                  "\"in\";\nreturn;\n}",
                  "in\nin\nend\n", ""},
                 {"sub outer;\nprint 3;\nthank you\nouter:\n{\nprint 1;\nsub inner;\nprint "
                  "2;\nreturn;\n}\ninner:\n{\nprint 9;\nreturn;\n}",
                  "1\n9\n2\n3\n", ""},
                 {"sub nobrace;\nthank you\nnobrace:\nprint 1;", "",
                  "missing '{' after subroutine label."},
                 {"return;\n}", "", "return found out of a subroutine"},
             });
}

// A goto leaves the blocks and loops it jumps out of, so that a label loop runs any number
// of turns; a jump into a block is refused, and a script that ends inside a block stops
// with a message.
TEST_F(InterpTest, AGotoLeavesTheBlocksItJumpsOutOf) {
    RunCases(
        *this,
        {
            // Backward out of one and of two if blocks, far more turns than 15 blocks.
            {"$i = 0;\nback:\n$i++;\nif ( $i < 100 ) {\ngoto back;\n}\nprint $i;", "100\n", ""},
            {"$i = 0;\nback:\n$i++;\nif ( $i < 50 ) {\nif ( 1 == 1 ) {\ngoto back;\n}\n}\nprint "
             "$i;",
             "50\n", ""},
            // Backward out of a while loop and out of a do-loop: more turns than 9 loops.
            {"$n = 0;\nagain:\n$n++;\n$i = 0;\nwhile ( $i < 5 ) {\n$i++;\nif ( $n < 20 ) "
             "{\ngoto again;\n}\n}\nprint $n;\nprint $i;",
             "20\n5\n", ""},
            {"$n = 0;\nagain:\n$n++;\ndo {\nif ( $n < 20 ) {\ngoto again;\n}\n} while ( 1 == 2 "
             ");\nprint $n;",
             "20\n", ""},
            // A backward jump inside a loop body stays in the loop.
            {"$i = 0;\nwhile ( $i < 3 ) {\n$j = 0;\ninner:\n$j++;\nif ( $j < 4 ) {\ngoto "
             "inner;\n}\n$i++;\n}\nprint $i * 10 + $j;",
             "34\n", ""},
            // Forward out of blocks, the closing brace on the jump's own line or on its own.
            {"if ( 1 == 1 ) { goto out; }\nprint 1;\nout:\nprint 2;", "2\n", ""},
            {"if ( 1 == 1 ) {\nif ( 1 == 1 ) {\ngoto out;\n}\n}\nprint 1;\nout:\nprint 2;", "2\n",
             ""},
            // Forward out of a while loop and out of a do-loop, again and again.
            {"$n = 0;\ntop:\n$n++;\nwhile ( 1 == 1 ) {\nif ( 1 == 1 ) {\ngoto next;\n}\n}\n"
             "next:\nif ( $n < 20 ) {\ngoto top;\n}\nprint $n;",
             "20\n", ""},
            {"$n = 0;\ntop:\n$n++;\ndo {\ngoto next;\n} while ( 1 == 1 );\nnext:\nif ( $n < 20 ) "
             "{\ngoto top;\n}\nprint $n;",
             "20\n", ""},
            // Whole blocks, texts and comments with braces passed over.
            {"if ( 1 == 1 ) {\ngoto out;\n}\nif ( 1 == 2 ) {\nprint \"}\";\n} else {\nprint "
             "\"{\";\n}\n# }\nout:\nprint 4;",
             "4\n", ""},
            // A subroutine called inside a block jumps within its body and returns to it.
            {"$i = 0;\nif ( 1 == 1 ) {\nsub count;\nprint $i;\n}\nsub count;\nprint $i;\nthank "
             "you\ncount:\n{\nagain:\n$i++;\nif ( $i < 20 ) {\ngoto again;\n}\nreturn;\n}",
             "20\n21\n", ""},
            // Into a block, forward and backward.
            {"goto in;\nif ( 1 == 2 ) {\nin:\nprint 1;\n}", "",
             "a goto cannot jump into a block or loop"},
            {"$i = 0;\nif ( 1 == 1 ) {\ninside:\n$i++;\n}\nif ( $i < 2 ) {\ngoto inside;\n}", "",
             "a goto cannot jump into a block or loop"},
            {"goto in;\ndo {\nin:\nprint 1;\n} while ( 1 == 2 );", "",
             "a goto cannot jump into a block or loop"},
            // The end of the script inside a block or a do-loop.
            {"if ( 1 == 1 ) {\nprint 1;", "1\n", "a block is not closed (missing '}')"},
            {"if ( 1 == 2 ) {\nprint 1;", "", "a block is not closed (missing '}')"},
            {"$i = 0;\nwhile ( $i < 1 ) {\n$i++;", "", "a block is not closed (missing '}')"},
            {"do {\nprint 1;", "1\n", "a do loop is not closed (missing '} while')"},
        });
}

TEST_F(InterpTest, StopAndResume) {
    const std::string script =
        "please do\nprint on stdout;\nprint 1;\nstop;\nprint 2;\nthank you\n";
    EXPECT_EQ(Run(script), 2);
    // The notice names the stop's own line; a resumed run goes on at the line after it.
    EXPECT_EQ(Out(), "1\nscript stopped at line 4\n");
    EXPECT_EQ(gScript_stop.line, 5);
    std::FILE *f = std::fopen((dir_ / "s.txt").string().c_str(), "rb");
    DoRunScript(f, 0);
    std::fclose(f);
    EXPECT_EQ(LastScriptResult(), 0);
    EXPECT_EQ(Out(), "1\nscript stopped at line 4\n2\nThank you for using ormex.\n");
    headless::ResetHeadless();
    EXPECT_EQ(Run("please do\nsilent stop;\nthank you\n"), 0);
    EXPECT_EQ(Alerts(), "");
    // In a branch not taken the ending statements are read and pass.
    EXPECT_EQ(RunBody("if ( 1 == 2 ) {\nstop;\nsilent stop;\ninteractivcmdend.\n}\nprint 5;"), 0);
}

TEST_F(InterpTest, ErrorsNameTheTokenAndTheLine) {
    // Lines are counted from the file's first line: the header is line 1.
    EXPECT_EQ(Run("please do\n$x = ;\nthank you\n"), 1);
    EXPECT_NE(Alerts().find("Error: syntax error found ';' on line 2"), std::string::npos)
        << Alerts();
    headless::ResetHeadless();
    EXPECT_EQ(Run("please do\n\n\nprint 1 +\n\"x\";\nthank you\n"), 1);
    EXPECT_NE(Alerts().find("Error: internal variable types mismatch found ';' on line 5"),
              std::string::npos)
        << Alerts();
    headless::ResetHeadless();
    EXPECT_EQ(Run("please do\n$x = 1;\n"), 1);
    EXPECT_NE(Alerts().find("Error: syntax error found '' on line 3"), std::string::npos)
        << Alerts();
    // In a branch not taken, unknown variables and wrong types pass; syntax does not.
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("if ( 1 == 2 ) {\nprint $nothing + \"a\";\n$x = get matrix of 99;\n}"), 0)
        << Alerts();
    EXPECT_EQ(RunBody("if ( 1 == 2 ) {\nprnt 1;\n}"), 1);
}

// Every road that moves the reading point (a loop turn, a jump forward or back, a call, a
// stop) keeps the line count an editor shows: each script names the line of the message it
// must give, with the line ends of every kind.
TEST_F(InterpTest, MessagesNameTheLineAnEditorShowsOnEveryRoad) {
    struct LineCase {
        const char *script;
        const char *message;
        i32 resumeLine; // where a resumed run goes on (0: not a stop)
    };
    const LineCase cases[] = {
        {"please do\nstop;\nthank you\n", "script stopped at line 2", 3},
        {"please do\n$a = 1; stop;\n$b = 2;\nthank you\n", "script stopped at line 2", 3},
        // A stop with statements after it on its line resumes right after it, on its line.
        {"please do\n$a = 1; stop; $b = 2;\nthank you\n", "script stopped at line 2", 2},
        {"please do\nstop; # a comment\nthank you\n", "script stopped at line 2", 3},
        {"please do\n$i = 0;\ndo {\n$i++;\n} while ( $i < 2 );\nstop;\nthank you\n",
         "script stopped at line 6", 7},
        // A do-loop, its brace on the same line or the next.
        {"please do\n$i = 0;\ndo {\n$i++;\n} while ( $i < 2 );\n$y = 1;\n$x = ;\n",
         "found ';' on line 7", 0},
        {"please do\n$i = 0;\ndo\n{\n$i++;\n} while ( $i < 2 );\n$x = ;\n", "found ';' on line 7",
         0},
        // An error on the do-loop's second turn.
        {"please do\n$i = 0;\ndo {\n$i++;\nif ( $i == 2 ) { $x = $none; }\n} while ( $i < 3 );\n",
         "on line 5", 0},
        // A while loop whose statement before it ends lines above it.
        {"please do\n$i = 0;\n# count\nwhile ( $i < 2 ) {\n$i++;\n}\n$x = ;\n",
         "found ';' on line 7", 0},
        {"please do\n$i = 0;\n\nwhile ( $i < 3 ) {\n$i++;\nif ( $i == 2 ) { $x = $none; }\n}\n",
         "on line 6", 0},
        // Forward jumps, from the top level and out of a block.
        {"please do\ngoto ahead;\nprint 1;\nahead:\n$y = 2;\n$z = 3;\n$x = ;\n",
         "found ';' on line 7", 0},
        {"please do\nif ( 1 == 1 ) { goto ahead; }\n$a = 1;\n$b = 1;\nahead:\n$y = 1;\n$x = ;\n",
         "found ';' on line 7", 0},
        {"please do\ngoto ahead;\n\nahead:\nstop;\nthank you\n", "script stopped at line 5", 6},
        // A jump back to a label met before.
        {"please do\n$i = 0;\nagain:\n$i++;\nif ( $i < 2 ) { goto again; }\n$y = 1;\n$x = ;\n",
         "found ';' on line 7", 0},
        // A call of a subroutine found forward, inside its body and after its return.
        {"please do\nsub s;\nthank you\ns:\n{\n$x = ;\n}\n", "found ';' on line 6", 0},
        {"please do\nsub s;\n$y = 1;\n$z = 1;\n$x = ;\nthank you\ns:\n{\nreturn;\n}\n",
         "found ';' on line 5", 0},
        // Loops on one line, their statement before them on it or on a line above; a call
        // that returns inside its line.
        {"please do\n$i = 0; while ( $i < 3 ) { $i++; if ( $i == 2 ) { $x = $none; } }\n",
         "on line 2", 0},
        {"please do\n$i = 0;\n\nwhile ( $i < 3 ) { $i++; if ( $i == 2 ) { $x = $none; } }\n",
         "on line 4", 0},
        {"please do\n$i = 0;\ndo { $i++; if ( $i == 2 ) { $x = $none; } } while ( $i < 3 );\n",
         "on line 3", 0},
        {"please do\n$i = 0; while ( $i < 2 ) { $i++; }\n$y = 1;\n$x = ;\n", "found ';' on line 4",
         0},
        {"please do\n$i = 0; do { $i++; } while ( $i < 2 ); stop;\nthank you\n",
         "script stopped at line 2", 3},
        {"please do\nsub s; $y = 1;\n$x = ;\nthank you\ns:\n{\nreturn;\n}\n", "found ';' on line 3",
         0},
    };
    for (const char *end : {"\n", "\r\n", "\r"}) {
        for (const LineCase &c : cases) {
            std::string script;
            for (const char *p = c.script; *p; ++p)
                script += *p == '\n' ? std::string(end) : std::string(1, *p);
            headless::ResetHeadless();
            const i32 r = Run(script);
            const std::string shown = c.script + std::string(" with ") +
                                      (end[1]           ? "CR LF"
                                       : end[0] == '\r' ? "CR"
                                                        : "LF");
            EXPECT_EQ(r, c.resumeLine ? 2 : 1) << shown;
            EXPECT_NE(Alerts().find(c.message), std::string::npos) << shown << "\n" << Alerts();
            if (c.resumeLine) {
                EXPECT_EQ(gScript_stop.line, c.resumeLine) << shown;
            }
        }
    }
}

TEST_F(InterpTest, DamagedScriptsStopWithAMessage) {
    std::string deepBlocks = "please do\n";
    for (int k = 0; k < 10000; ++k)
        deepBlocks += "if ( 1 == 1 ) {\n";
    std::string deepParens = "please do\nprint ";
    deepParens += std::string(10000, '(') + "1" + std::string(10000, ')') + ";\nthank you\n";
    std::string binary = "please do\n";
    for (int k = 0; k < 4096; ++k)
        binary.push_back(static_cast<char>((k * 7919) & 0xFF));
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {"please do\nprint on stdout;\nprint \"half", "syntax error"},
        {"please do\n$i = 1;\nwhile ( $i < 3 ) {\n$i++;\n", "syntax error"},
        {"please do\n}\n}\nthank you\n", "closing a non-existent block"},
        {deepBlocks, "too many nested blocks (if/else or do/while)"},
        {deepParens, "memory exhausted"},
        {binary, ""},
        {std::string("please do\n\0\0\0\n", 14), "syntax error"},
    };
    SetScriptOut(std::fopen("/dev/null", "w"));
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_NE(Run(c.text), 0);
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos) << Alerts();
    }
    std::fclose(ScriptOut());
    SetScriptOut(out_);
}

TEST_F(InterpTest, AReadErrorStopsTheScriptNotTheProgram) {
    std::FILE *dir = std::fopen(dir_.string().c_str(), "rb"); // reading a folder fails
    ASSERT_NE(dir, nullptr);
    DoRunScript(dir, 1);
    std::fclose(dir);
    EXPECT_EQ(LastScriptResult(), 1);
    EXPECT_NE(Alerts().find("Error: cannot read the script file"), std::string::npos) << Alerts();
}

TEST_F(InterpTest, TypedCommandsUseTheLastScriptsVariables) {
    EXPECT_EQ(RunBody("$n = 41;"), 0);
    headless::ResetHeadless();
    EXPECT_EQ(Run("print on stdout;\nprint $n + 1;\ninteractivcmdend.\n", "cmd.txt"), 0)
        << Alerts();
    EXPECT_EQ(Out(), "Thank you for using ormex.\n42\n");
}

TEST_F(InterpTest, TheReferenceStackDoesNotFillWithFailedCommands) {
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(Run("$x = $missing;\ninteractivcmdend.\n", "cmd.txt"), 1);
        EXPECT_LE(gStackDepth, 1);
    }
    EXPECT_EQ(Run("$y = 1;\ninteractivcmdend.\n", "cmd.txt"), 0) << Alerts();
}

} // namespace
} // namespace ormex
