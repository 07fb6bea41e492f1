// The scanner: tokens of the script file, with the reading points that loops, labels,
// subroutines and "stop" record.
#include "script/scanner.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fileutil.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/functions.h"
#include "script/interp.h"
#include "script/keywords.h"
#include "script/output.h"
#include "script/parse_value.h"
#include "script/parser.hpp"

namespace ormex {

char yytext[kScriptTokenMax + 1];
i32 yylineno = 0;
i64 lastinstruction = 0;
i32 lastinstructionLine = 1;
i32 curLabelPos = 0;
i32 curLabelLine = 1;
std::vector<std::string> gScriptArg;

namespace {

constexpr std::size_t kReadChunk = 8192; // one read takes at most this many characters

std::FILE *gIn = nullptr;
std::string gBuf; // read, not yet consumed: gBuf[gPos..]
std::size_t gPos = 0;
bool gPushedSemicolon = false; // the ";" that follows an inline block
// gBuf[0..gDetachedEnd) no longer lies just before the stream's position: the rest of an
// "inline>" line, read before its data block was copied past it, and the ";" pushed after
// the block. A reading point there is the place after the data block, where reading goes
// on; from gDetachedEnd on, the buffer is the file's text up to the stream's position.
std::size_t gDetachedEnd = 0;

// One read: up to and including the next line end (LF, CR LF, or a CR alone), at most
// kReadChunk characters. False at the end of the stream.
bool Refill() {
    if (gPos > 0 && gPos >= gBuf.size()) {
        gBuf.clear();
        gPos = 0;
        gDetachedEnd = 0;
    }
    if (gPushedSemicolon) {
        gPushedSemicolon = false;
        gBuf.push_back(';');
        gDetachedEnd = gBuf.size();
        return true;
    }
    if (!gIn) return false;
    std::size_t n = 0;
    for (;;) {
        const int c = std::getc(gIn);
        if (c == EOF) {
            if (std::ferror(gIn)) {
                std::clearerr(gIn);
                ScriptFail("cannot read the script file");
            }
            break;
        }
        gBuf.push_back(static_cast<char>(c));
        ++n;
        if (c == '\n') break;
        if (c == '\r') {
            const int d = std::getc(gIn);
            if (d == '\n') {
                gBuf.push_back('\n');
                ++n;
            } else if (d != EOF) {
                std::ungetc(d, gIn);
            }
            break;
        }
        if (n >= kReadChunk) break;
    }
    return n > 0;
}

// The character k places ahead (reading more lines as needed), or -1 at the end.
int Peek(std::size_t k = 0) {
    while (gPos + k >= gBuf.size())
        if (!Refill()) return -1;
    return static_cast<unsigned char>(gBuf[gPos + k]);
}

bool IsLetter(int c) {
    return c >= 0 && std::isalpha(c);
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Consumes n characters, counting their line ends; the text goes to yytext.
void Take(std::size_t n) {
    std::size_t len = n < kScriptTokenMax ? n : kScriptTokenMax;
    std::memcpy(yytext, gBuf.data() + gPos, len);
    yytext[len] = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = gBuf[gPos + k];
        if (c == '\n') {
            if (k == 0 || gBuf[gPos + k - 1] != '\r') ++yylineno;
        } else if (c == '\r') {
            ++yylineno;
        }
    }
    gPos += n;
}

// The line ends (LF, CR LF or a lone CR) in gBuf[from..to).
i32 BufferLineEnds(std::size_t from, std::size_t to) {
    i32 n = 0;
    for (std::size_t k = from; k < to; ++k) {
        const char c = gBuf[k];
        if (c == '\r' || (c == '\n' && (k == 0 || gBuf[k - 1] != '\r'))) ++n;
    }
    return n;
}

// The line, as an editor numbers it, that starts at the stream's position: the current line
// and one more for every line end read into the buffer and not consumed yet (the buffer holds
// whole lines, so the stream stands at a line start).
i32 StreamLine() {
    return yylineno + BufferLineEnds(gPos, gBuf.size());
}

bool Matches(std::size_t at, const char *word) {
    for (std::size_t k = 0; word[k]; ++k)
        if (Peek(at + k) != static_cast<unsigned char>(word[k])) return false;
    return true;
}

// Blanks, tabs and line ends from position at; their count.
std::size_t SpaceRun(std::size_t at) {
    std::size_t k = at;
    for (int c = Peek(k); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek(++k)) {
    }
    return k - at;
}

void SetText(ParseValue &v, std::size_t start, std::size_t len) {
    if (len > static_cast<std::size_t>(kScriptTokenMax))
        ScriptFailf("text longer than %d characters", kScriptTokenMax);
    std::memcpy(v.text, gBuf.data() + start, len);
    v.text[len] = 0;
}

// Whether "(" comes next on the line, after blanks and tabs (the rest of the line is read
// already: no further line is read for the test).
bool CallFollows() {
    std::size_t k = 0;
    while (Peek(k) == ' ' || Peek(k) == '\t')
        ++k;
    return Peek(k) == '(';
}

void RecordStatementEnd() {
    const ScriptPosition p = ScannerReadingPoint();
    lastinstruction = p.pos;
    lastinstructionLine = p.line;
}

void PushLoop(ScriptPosition p, bool isDo) {
    if (gScriptCurLoop + 1 >= kScriptLoopSlots)
        ScriptFailf("too many nested loops (at most %d)", kScriptLoopSlots - 1);
    ++gScriptCurLoop;
    gScriptLoop[gScriptCurLoop] = p;
    gScriptLoopIsDo[gScriptCurLoop] = isDo ? 1 : 0;
}

// The reading point k characters past the next one to scan (read already).
ScriptPosition ReadingPointAhead(std::size_t k) {
    const std::size_t at = gPos + k > gDetachedEnd ? gPos + k : gDetachedEnd;
    return ScriptPosition{ScannerStreamPos() - static_cast<i64>(gBuf.size() - at),
                          yylineno + BufferLineEnds(gPos, at)};
}

// "stop" has just been read. A resumed run goes on right after the stop statement: on its
// own line when more statements follow there (the rest of a loop body written on one line),
// else at the start of the next line. The place of the statement itself is the last
// statement end before it ("silent" included). The notice names the stop's own line.
void RecordStop() {
    gScriptStopLine = yylineno;
    gScriptStopStart = ScriptPosition{lastinstruction, lastinstructionLine};
    std::size_t k = 0;
    while (Peek(k) == ' ' || Peek(k) == '\t')
        ++k;
    if (Peek(k) == ';') ++k;
    std::size_t rest = k;
    while (Peek(rest) == ' ' || Peek(rest) == '\t')
        ++rest;
    int c = Peek(rest);
    if (c >= 0 && c != '#' && c != '\n' && c != '\r') {
        gScript_stop = ReadingPointAhead(k);
        return;
    }
    // Nothing but blanks or a comment is left on the line: the next line's start.
    for (; c >= 0 && c != '\n' && c != '\r'; c = Peek(++rest)) {
    }
    if (c == '\r' && Peek(rest + 1) == '\n') ++rest;
    if (c >= 0) ++rest;
    gScript_stop = ReadingPointAhead(rest);
}

void FillLabel(ParseValue &v, std::size_t start, std::size_t len) {
    if (len > static_cast<std::size_t>(kScriptLabelMax))
        ScriptFailf("label name longer than %d characters", kScriptLabelMax);
    std::memcpy(v.label.name, gBuf.data() + start, len);
    v.label.name[len] = 0;
    const i64 pos = ScannerStreamPos();
    if (pos > INT32_MAX) ScriptFail("script file too large for labels");
    v.label.offset = static_cast<i32>(pos);
    v.label.line = StreamLine();
    curLabelPos = v.label.offset;
    curLabelLine = v.label.line;
}

// "goto" or "sub" (keyword of length kw), one or more blanks, a name, ";" at once.
bool JumpToken(std::size_t kw, ParseValue &v) {
    std::size_t k = kw;
    while (Peek(k) == ' ')
        ++k;
    if (k == kw || !IsLetter(Peek(k))) return false;
    const std::size_t nameStart = k;
    while (IsWordChar(Peek(k)))
        ++k;
    if (Peek(k) != ';') return false;
    const std::size_t start = gPos + nameStart, len = k - nameStart;
    Take(k + 1);
    FillLabel(v, start, len);
    // The jump ends a statement: a while loop after it on its line restarts here.
    RecordStatementEnd();
    return true;
}

// The inline data block after "inline>": the lines up to "<inline" go to inline.txt.
void CopyInlineBlock() {
    char *path = SetFilePath(gTempParID, "inline.txt");
    std::FILE *out = path && *path ? std::fopen(path, "w") : nullptr;
    if (!out) ScriptFail(FileNote("cannot create the file", path ? path : "", errno).c_str());
    std::string line;
    for (;;) {
        line.clear();
        int c = EOF;
        bool ended = false;
        while ((c = std::getc(gIn)) != EOF) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == '\r') {
                const int d = std::getc(gIn);
                if (d != '\n' && d != EOF) std::ungetc(d, gIn);
                ended = true;
                break;
            }
            line.push_back(static_cast<char>(c));
        }
        if (!ended) break; // the end of the file (a last line without line end is dropped)
        ++yylineno;
        if (line.compare(0, 7, "<inline") == 0 || line.compare(0, 7, "<INLINE") == 0) break;
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), out);
    }
    const bool bad = std::ferror(out) != 0;
    errno = 0;
    if (std::fclose(out) != 0 || bad)
        ScriptFail(FileNote("cannot write the file", path, errno).c_str());
    gPushedSemicolon = true;
    gDetachedEnd = gBuf.size();
}

int Unmatched() {
    // No rule matches this character: it is echoed and skipped, not an error.
    std::fputc(gBuf[gPos], ScriptOut());
    ++gPos;
    return -1;
}

int Number(ParseValue &v) {
    std::size_t k = Peek(0) == '-' ? 1 : 0;
    while (IsDigit(Peek(k)))
        ++k;
    bool isFloat = false;
    if (Peek(k) == '.' && IsDigit(Peek(k + 1))) {
        isFloat = true;
        ++k;
        while (IsDigit(Peek(k)))
            ++k;
    }
    const std::size_t start = gPos;
    Take(k);
    SetText(v, start, k);
    if (isFloat) {
        v.v = MakeFloat(static_cast<f32>(std::strtod(v.text, nullptr)));
        return FLOAT;
    }
    errno = 0;
    const long long n = std::strtoll(v.text, nullptr, 10);
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) ScriptFail("integer out of range");
    v.v = MakeInt(static_cast<i32>(n));
    return INTEGER;
}

int Cast(ParseValue &v) {
    struct CastForm {
        const char *lower;
        const char *upper;
        int token;
        i32 code;
    };
    static const CastForm forms[] = {{"(int)[", "(INT)[", DECL, kScriptInt},
                                     {"(float)[", "(FLOAT)[", DECL, kScriptFloat},
                                     {"(string)[", "(STRING)[", DECL, kScriptString},
                                     {"(vector)[", "(VECTOR)[", DECL, kScriptVector},
                                     {"(int)", "(INT)", CAST, kCastInt},
                                     {"(float)", "(FLOAT)", CAST, kCastFloat},
                                     {"(string)", "(STRING)", CAST, kCastString},
                                     {"(vector)", "(VECTOR)", VECTORCAST, 0},
                                     {"(deg)", "(DEG)", CAST, kCastDeg},
                                     {"(rad)", "(RAD)", CAST, kCastRad},
                                     {"(uppercase)", "(UPPERCASE)", CAST, kCastUpper},
                                     {"(lowercase)", "(LOWERCASE)", CAST, kCastLower},
                                     {"(fstring", "(FSTRING", FSTRING, 0}};
    for (const CastForm &f : forms) {
        if (Matches(0, f.lower) || Matches(0, f.upper)) {
            const std::size_t n = std::strlen(f.lower);
            if (f.token == FSTRING && IsWordChar(Peek(n))) continue;
            Take(n);
            v.code = f.code;
            return f.token;
        }
    }
    Take(1);
    return '(';
}

int Word(ParseValue &v) {
    std::size_t k = 0;
    while (IsWordChar(Peek(k)))
        ++k;
    const std::size_t start = gPos;
    const std::string word = gBuf.substr(start, k);
    // Forms longer than a word.
    if ((word == "please" && Matches(k, " do") && !IsWordChar(Peek(k + 3))) ||
        (word == "Please" && Matches(k, " Do") && !IsWordChar(Peek(k + 3)))) {
        Take(k + 3);
        // A while loop that is the first statement restarts after the header, not at it.
        RecordStatementEnd();
        return PLEASEDO;
    }
    if ((word == "thank" && Matches(k, " you") && !IsWordChar(Peek(k + 4))) ||
        (word == "Thank" && Matches(k, " You") && !IsWordChar(Peek(k + 4)))) {
        Take(k + 4);
        return THANKYOU;
    }
    if (word == "goto" && JumpToken(k, v)) return GOTO;
    if (word == "sub" && JumpToken(k, v)) {
        // The call returns to the place right after it, on its own line too.
        const ScriptPosition back = ScannerReadingPoint();
        if (back.pos > INT32_MAX) ScriptFail("script file too large for labels");
        v.label.offset = static_cast<i32>(back.pos);
        v.label.line = back.line;
        return SUB;
    }
    if (word == "do" || word == "DO") {
        const std::size_t blanks = SpaceRun(k);
        if (blanks > 0 && Peek(k + blanks) == '{') {
            Take(k + blanks + 1);
            // The body is read again from the place right after the "{", on its line too;
            // a while loop first in the body restarts there as well.
            RecordStatementEnd();
            PushLoop(ScannerReadingPoint(), true);
            return DOSTART;
        }
    }
    if (word == "interactivcmdend" && Peek(k) == '.') {
        Take(k + 1);
        return INTERACTIVEEND;
    }
    if ((word == "inline" || word == "INLINE") && Peek(k) == '>') {
        Take(k + 1);
        CopyInlineBlock();
        return INLINE;
    }
    if (Peek(k) == ':') {
        Take(k + 1);
        FillLabel(v, start, k);
        std::memcpy(v.text, v.label.name, sizeof v.label.name);
        return LABEL;
    }
    Take(k);
    SetText(v, start, k);
    const Keyword *kw = FindKeyword(word);
    if (!kw) return IDENT;
    std::strcpy(v.text, kw->canonical);
    switch (kw->kind) {
    case KeywordKind::kWhile:
        PushLoop(ScriptPosition{lastinstruction, lastinstructionLine}, false);
        return WHILE;
    case KeywordKind::kStop:
        RecordStop();
        return STOP;
    case KeywordKind::kToken:
        return kw->token;
    case KeywordKind::kInteger:
        v.v = MakeInt(kw->code);
        return INTEGER;
    case KeywordKind::kPi:
        v.v = MakeFloat(static_cast<f32>(3.141592653589793));
        return FLOAT;
    case KeywordKind::kColor:
        v.v = MakeVector(kw->rgb[0], kw->rgb[1], kw->rgb[2]);
        v.code = kw->code;
        return COLOR;
    case KeywordKind::kWord:
        break;
    }
    // A function's name is a function only where a call follows ("res (0, 5)"); elsewhere
    // it is a plain word ("select res \"A\"", "color res of ...", "get ss of $s").
    // A function without arguments may also be written without parentheses ("print
    // selectionscore;").
    if (const ScriptFunction *f = FindScriptFunction(v.text))
        if (CallFollows() || f->maxArgs == 0) return CallFollows() ? FUNC : FUNC0;
    if (FindScriptCommand(v.text)) return CMDWORD;
    return WORD;
}

int Variable(ParseValue &v) {
    if (IsDigit(Peek(1))) {
        std::size_t k = 1;
        while (IsDigit(Peek(k)))
            ++k;
        const std::size_t start = gPos;
        Take(k);
        const long n = std::strtol(gBuf.c_str() + start + 1, nullptr, 10);
        const char *arg = "";
        if (n >= 1 && static_cast<std::size_t>(n) <= gScriptArg.size())
            arg = gScriptArg[n - 1].c_str();
        std::snprintf(v.text, sizeof v.text, "%s", arg);
        return STRING;
    }
    if (!IsLetter(Peek(1))) return Unmatched();
    std::size_t k = 1;
    while (IsWordChar(Peek(k)))
        ++k;
    const std::size_t start = gPos;
    Take(k);
    if (k > static_cast<std::size_t>(kScriptNameMax))
        ScriptFailf("variable name longer than %d characters", kScriptNameMax);
    SetText(v, start, k);
    return VARIABLE;
}

int StringToken(ParseValue &v) {
    std::size_t k = 1;
    for (;;) {
        const int c = Peek(k);
        if (c < 0) {
            Take(1);
            return BADSTRING; // no closing quote: a token no statement accepts
        }
        if (c == '"') break;
        ++k;
    }
    if (k - 1 > static_cast<std::size_t>(kScriptTokenMax))
        ScriptFailf("text longer than %d characters", kScriptTokenMax);
    const std::size_t start = gPos + 1, len = k - 1;
    Take(k + 1);
    SetText(v, start, len);
    return STRING;
}

int Punctuation() {
    const int c = Peek(0);
    const int d = Peek(1);
    struct Two {
        char a, b;
        int token;
    };
    static const Two twos[] = {{'=', '=', EQ},  {'!', '=', NE},     {'>', '=', GE},
                               {'<', '=', LE},  {'>', '>', SHIFTR}, {'+', '+', INC},
                               {'-', '-', DEC}, {'&', '&', AND},    {'|', '|', OR}};
    for (const Two &t : twos) {
        if (c == t.a && d == t.b) {
            Take(2);
            return t.token;
        }
    }
    if (c == '}') {
        const std::size_t blanks = SpaceRun(1);
        if (blanks > 0 && (Matches(1 + blanks, "while") || Matches(1 + blanks, "WHILE")) &&
            !IsWordChar(Peek(1 + blanks + 5))) {
            Take(1 + blanks + 5);
            return DOEND;
        }
    }
    if (std::strchr(";{}[](),=><+-*/%&", c)) {
        Take(1);
        if (c == ';' || c == '{' || c == '}') RecordStatementEnd();
        return c;
    }
    return Unmatched();
}

int Scan(ParseValue &v) {
    for (;;) {
        const int c = Peek(0);
        if (c < 0) {
            yytext[0] = 0;
            return 0;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ScannerSkipBlanks();
            continue;
        }
        if (c == '#') {
            std::size_t k = 1;
            for (int e = Peek(k); e >= 0 && e != '\n' && e != '\r'; e = Peek(++k)) {
            }
            if (Peek(k) == '\r' && Peek(k + 1) == '\n') ++k;
            if (Peek(k) >= 0) ++k;
            Take(k);
            continue;
        }
        int t = -1;
        if (c == '"')
            t = StringToken(v);
        else if (IsDigit(c) || (c == '-' && IsDigit(Peek(1))))
            t = Number(v);
        else if (c == '$')
            t = Variable(v);
        else if (IsLetter(c))
            t = Word(v);
        else if (c == '(')
            t = Cast(v);
        else
            t = Punctuation();
        if (t >= 0) return t;
    }
}

} // namespace

bool IsWordChar(int c) {
    return c >= 0 && (std::isalnum(c) || c == '_');
}

int yylex() {
    // A program asked to quit (a signal) stops the script at its next token: an endless
    // loop, a jump back or a long run of statements all pass here.
    if (QuitSignalPending()) StopScriptForQuit("script stopped: the program was asked to quit");
    ParseValue &v = yylval;
    v = ParseValue{};
    int t = Scan(v);
    if (expect_left_curly) {
        // A subroutine was called: its body's "{" comes next, and is not a statement.
        expect_left_curly = 0;
        if (t != '{') ScriptFail("missing '{' after subroutine label.");
        v = ParseValue{};
        t = Scan(v);
    }
    return t;
}

void yyrestart(std::FILE *stream) {
    gIn = stream;
    DiscardScannerInput();
}

std::FILE *ScannerStream() {
    return gIn;
}

void DiscardScannerInput() {
    gBuf.clear();
    gPos = 0;
    gPushedSemicolon = false;
    gDetachedEnd = 0;
}

std::string ScannerRestOfLine() {
    return gPos < gBuf.size() ? gBuf.substr(gPos) : std::string();
}

i64 ScannerStreamPos() {
    return gIn ? static_cast<i64>(ftello(gIn)) : 0;
}

void ScannerSkipBlanks() {
    for (int c = Peek(0); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = Peek(0))
        Take(c == '\r' && Peek(1) == '\n' ? 2 : 1);
}

ScriptPosition ScannerReadingPoint() {
    return ReadingPointAhead(0);
}

} // namespace ormex
