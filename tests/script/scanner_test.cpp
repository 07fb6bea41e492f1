// The scanner: tokens, letter case, positions and line counting.
#include <string>
#include <vector>

#include "script/parse_value.h"
#include "script/parser.hpp"
#include "script/scanner.h"
#include "script_fixture.h"

namespace ormex {
namespace {

// Runs the scanner alone over a text and turns its tokens into readable strings, so that a test
// can compare whole token lists. Tokens() feeds the text through a file in the fixture's temporary
// folder, and Name() takes the token's value from the global yylval. Because the scanner keeps its
// last value and line count in globals, a value must be turned into text before the next yylex
// call, while yylineno can still be checked after Tokens() returns. Tests of errors and inline
// blocks also run whole scripts and look at the alerts or files left behind.
class ScannerTest : public ScriptTest {
  protected:
    // The tokens of the text, as "NAME" or "NAME:text" (text for words, names and values).
    std::vector<std::string> Tokens(const std::string &text) {
        const std::filesystem::path p = dir_ / "lex.txt";
        // Binary mode keeps CR and CR LF as written, which the line counting test needs. The
        // temporary stream closes at the end of the statement, so the text is complete before
        // fopen reads it.
        std::ofstream(p, std::ios::binary) << text;
        std::FILE *f = std::fopen(p.string().c_str(), "rb");
        yyrestart(f);
        // Every text counts its lines from 1, so yylineno afterwards is 1 plus the line ends read.
        yylineno = 1;
        std::vector<std::string> out;
        // 0 marks the end of the input.
        for (int t = yylex(); t != 0; t = yylex())
            out.push_back(Name(t));
        // The scanner lets go of the file before fclose, so it is not left holding a closed
        // stream.
        yyrestart(nullptr);
        std::fclose(f);
        return out;
    }
    static std::string Name(int t) {
        const ParseValue &v = yylval;
        switch (t) {
        case IDENT:
            return std::string("IDENT:") + v.text;
        case WORD:
            return std::string("WORD:") + v.text;
        case CMDWORD:
            return std::string("CMD:") + v.text;
        case FUNC:
            return std::string("FUNC:") + v.text;
        case VARIABLE:
            return std::string("VAR:") + v.text;
        case STRING:
            return std::string("STR:") + v.text;
        case INTEGER:
            return "INT:" + std::to_string(v.v.value.i);
        // std::to_string writes six decimals, so 1.5 appears as FLOAT:1.500000 in the expected
        // lists.
        case FLOAT:
            return "FLOAT:" + std::to_string(v.v.value.f);
        case LABEL:
            return std::string("LABEL:") + v.label.name;
        case GOTO:
            return std::string("GOTO:") + v.label.name;
        case SUB:
            return std::string("SUB:") + v.label.name;
        case COLOR:
            return std::string("COLOR:") + v.text;
        case CAST:
            return "CAST";
        case DECL:
            return "DECL";
        case FSTRING:
            return "FSTRING";
        case PLEASEDO:
            return "PLEASEDO";
        case THANKYOU:
            return "THANKYOU";
        case WHILE:
            return "WHILE";
        case DOSTART:
            return "DOSTART";
        case DOEND:
            return "DOEND";
        case IF:
            return "IF";
        case AND:
            return "AND";
        case OR:
            return "OR";
        case CROSS:
            return "CROSS";
        case EQ:
            return "EQ";
        case INC:
            return "INC";
        case DEC:
            return "DEC";
        case STOP:
            return "STOP";
        case BADSTRING:
            return "BADSTRING";
        case INTERACTIVEEND:
            return "END";
        case K_SELECT:
            return "SELECT";
        case QUERY:
            return "QUERY:" + std::string(v.text);
        default:
            // A code below 256 is the character itself, such as ";" or "(". A named token without
            // a case above shows its number, as INLINE does in the inline block test.
            return t < 256 ? std::string(1, static_cast<char>(t)) : "TOKEN" + std::to_string(t);
        }
    }
};

// Spacing and letter case decide many of these rows. "x-1" gives the integer -1, but "$a - 1"
// keeps the minus as a token of its own. "goto again;" is one token that takes the semicolon with
// it, while a space before the semicolon leaves plain names. Words match in all lower or all upper
// case, so "Select" is a name. There are no exponents: "1.5e3" is 1.5 followed by the name e3. The
// characters of the last row give no token at all.
TEST_F(ScannerTest, TokensOfTheLanguage) {
    const struct {
        const char *text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"x-1", {"IDENT:x", "INT:-1"}},
        {"$a - 1", {"VAR:$a", "-", "INT:1"}},
        {"1.5e3", {"FLOAT:1.500000", "IDENT:e3"}},
        {".5", {"INT:5"}},
        {"5.", {"INT:5"}},
        {"007", {"INT:7"}},
        {"-0.25", {"FLOAT:-0.250000"}},
        {"}\n\n  while", {"DOEND"}},
        {"}while", {"}", "WHILE"}},
        {"}\n# a comment\nwhile", {"}", "WHILE"}},
        {"do {", {"DOSTART"}},
        {"do\n{", {"DOSTART"}},
        {"do{", {"IDENT:do", "{"}},
        {"select SELECT Select", {"SELECT", "SELECT", "IDENT:Select"}},
        {"aa AA Aa", {"WORD:aa", "WORD:aa", "IDENT:Aa"}},
        {"NORMALIZE NORMILIZE( normalize (",
         {"IDENT:NORMALIZE", "FUNC:normalize", "(", "FUNC:normalize", "("}},
        // A function's name is a function only before "(" on its line.
        {"res \"A\" res\t(", {"WORD:res", "STR:A", "FUNC:res", "("}},
        {"ss\n(", {"WORD:ss", "("}},
        {"selcount SELCOUNT", {"QUERY:selcount", "QUERY:selcount"}},
        {"AXIS AXOS MODEL MODE", {"IDENT:AXIS", "WORD:axis", "IDENT:MODEL", "WORD:model"}},
        {"atoms vdw hoh side", {"WORD:atom", "WORD:dot", "WORD:water", "WORD:sidechain"}},
        {"goto  again;", {"GOTO:again"}},
        {"goto again ;", {"IDENT:goto", "IDENT:again", ";"}},
        {"GOTO again;", {"IDENT:GOTO", "IDENT:again", ";"}},
        {"sub compute;", {"SUB:compute"}},
        {"again:", {"LABEL:again"}},
        {"please do", {"PLEASEDO"}},
        {"Please Do", {"PLEASEDO"}},
        {"please  do", {"IDENT:please", "IDENT:do"}},
        {"PLEASE DO", {"IDENT:PLEASE", "IDENT:DO"}},
        {"thank you", {"THANKYOU"}},
        {"Thanks", {"THANKYOU"}},
        {"THANKS", {"IDENT:THANKS"}},
        {"\"a\nb\"", {"STR:a\nb"}},
        {"\"zzz", {"BADSTRING", "IDENT:zzz"}},
        {"$0 $1 $12", {"STR:", "STR:", "STR:"}},
        {"$ x", {"IDENT:x"}},
        {"$count_2", {"VAR:$count_2"}},
        {"TRUE false PI", {"INT:1", "INT:0", "FLOAT:3.141593"}},
        {"red GREY", {"COLOR:red", "COLOR:grey"}},
        {"(int) (INT)[ (fstring ( int )", {"CAST", "DECL", "FSTRING", "(", "IDENT:int", ")"}},
        {"a == b && c || d X e",
         {"IDENT:a", "EQ", "IDENT:b", "AND", "IDENT:c", "OR", "IDENT:d", "CROSS", "IDENT:e"}},
        {"$i++ --$j", {"VAR:$i", "INC", "DEC", "VAR:$j"}},
        {"print ; # comment\nredraw", {"CMD:print", ";", "CMD:redraw"}},
        {"interactivcmdend.", {"END"}},
        {"'?@\\^`~!|", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

// Only the count matters here, so the token list is dropped. Of the eight line ends, the fifth
// lies inside the string, the sixth inside the "do {" token and the last two between "}" and
// "while".
TEST_F(ScannerTest, LineEndsOfEveryKindAreCounted) {
    // LF, CR LF and CR alone each count once, also inside strings, comments and do-loop tokens.
    Tokens("a\nb\r\nc\rd # x\r\n\"s\r\nt\" do\r\n{ }\n\nwhile e");
    EXPECT_EQ(yylineno, 1 + 8);
}

// The "$" counts towards a variable's 23 characters, so 23 letters after it are one too many and
// 22 fit. A label's colon does not count: 24 letters fail and 23 fit.
TEST_F(ScannerTest, TokensLongerThanTheirRecordsStopTheScript) {
    const std::string longName = "$" + std::string(23, 'a');
    const std::string longLabel = std::string(24, 'l') + ":";
    const std::string longText = "\"" + std::string(160, 'x') + "\"";
    const struct {
        std::string text;
        const char *message;
    } cases[] = {{longName, "variable name longer than 23 characters"},
                 {longLabel, "label name longer than 23 characters"},
                 {longText, "text longer than 159 characters"},
                 {"99999999999", "integer out of range"}};
    for (const auto &c : cases) {
        // Alerts() joins the messages shown so far, so each row starts afresh and cannot pass on
        // the message of the row before.
        headless::ResetHeadless();
        EXPECT_EQ(Run("please do\n" + c.text + ";\nthank you\n"), 1) << c.text;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos) << Alerts();
        EXPECT_NE(Alerts().find("on line 2"), std::string::npos) << Alerts();
    }
    // The longest that fit are taken.
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("$" + std::string(22, 'a') + " = 1;\n" + std::string(23, 'l') +
                      ":\nprint \"" + std::string(119, 'x') + "\";"),
              0)
        << Alerts();
}

// The block's text starts on the line after "inline>" and ends before a line that starts with
// "<inline". "< inline", with a space, is ordinary text and stays in the file.
TEST_F(ScannerTest, InlineBlockGoesToAFileAndASemicolonFollows) {
    // No statement takes the inline block yet: the run stops at it, with the file written.
    Run("please do\ninline> \nATOM 1\n< inline kept\n<inline anything\nthank you\n");
    EXPECT_EQ(ReadFile(dir_ / "inline.txt"), "ATOM 1\n< inline kept\n");
    const std::filesystem::path p = dir_ / "lex.txt";
    // The rest of the opening line is still scanned, so y comes before the added semicolon. The
    // end mark is also taken in capitals.
    EXPECT_EQ(Tokens("x inline> y\nline\n<INLINE\nz"),
              (std::vector<std::string>{"IDENT:x", "TOKEN" + std::to_string(INLINE), "IDENT:y", ";",
                                        "IDENT:z"}));
    // The second block replaces the first one's text in the same file.
    EXPECT_EQ(ReadFile(dir_ / "inline.txt"), "line\n");
}

} // namespace
} // namespace ormex
