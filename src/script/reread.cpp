// Reading the script again from a saved point: loop heads, labels and return points, and
// the forward search for a label not met yet.
#include <cstdio>
#include <cstring>
#include <string>

#include "script/interp.h"
#include "script/scanner.h"

namespace ormex {

namespace {

void SeekTo(i64 pos) {
    std::FILE *in = ScannerStream();
    DiscardScannerInput();
    if (!in) return;
    std::clearerr(in);
    if (fseeko(in, static_cast<off_t>(pos), SEEK_SET) != 0)
        ScriptFail("cannot move in the script file");
}

// One whole line (up to LF, CR LF or CR); false at the end of the file before any
// character. Lines of any length are read whole, so a long line never passes as several.
bool ReadLine(std::FILE *in, std::string &line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (c == '\r') {
            const int d = std::getc(in);
            if (d != '\n' && d != EOF) std::ungetc(d, in);
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(in)) ScriptFail("cannot read the script file");
    return any;
}

} // namespace

void ParseFrom(i32 index) {
    const ScriptPosition p = gScriptLoop[index];
    SeekTo(p.pos);
    yylineno = p.line;
    lastinstruction = p.pos;
    lastinstructionLine = p.line;
    ScannerSkipBlanks();
}

void ParseFromLabel(ScriptLabel label) {
    SeekTo(label.offset);
    yylineno = label.line;
    // A while loop right after the place reached restarts there.
    lastinstruction = label.offset;
    lastinstructionLine = label.line;
}

i32 JumpToDownstreamLabel(const char *name, std::string *passed) {
    SeekTo(curLabelPos);
    std::FILE *in = ScannerStream();
    if (!in) return 1;
    const std::size_t n = std::strlen(name);
    // The search starts at the line after the jump; once the label line is read, reading
    // goes on at the line after it, and yylineno names that line.
    i32 lineNumber = curLabelLine;
    std::string line;
    for (;; ++lineNumber) {
        if (!ReadLine(in, line)) return 1; // yylineno stays the jump's line
        if (line.size() > n && line.compare(0, n, name) == 0 && line[n] == ':') {
            yylineno = lineNumber + 1;
            lastinstruction = static_cast<i64>(ftello(in));
            lastinstructionLine = yylineno;
            return 0;
        }
        if (passed) *passed += line + "\n";
    }
}

} // namespace ormex
