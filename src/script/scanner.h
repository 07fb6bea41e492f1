// The scanner of the script language: cuts the script file into tokens, recording the
// reading points that loops, labels, subroutines and "stop" come back to, and copies inline
// data blocks into a temporary file. It reads the file one line at a time, so that when a
// token is recognised the stream's position is the start of the first line not yet read.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "script/value.h"

namespace ormex {

extern char yytext[kScriptTokenMax + 1]; // text of the last token (cut for long tokens)
extern i32 yylineno;
extern i64 lastinstruction;                 // restart point of the next "while" loop
extern i32 lastinstructionLine;             // the line that holds lastinstruction
extern i32 curLabelPos;                     // where a forward label search starts
extern i32 curLabelLine;                    // the line that starts at curLabelPos
extern std::vector<std::string> gScriptArg; // what $1, $2 ... stand for (empty)

// The next token of the script stream (0 at its end); fills yylval.
int yylex();
// Whether c (a character as unsigned char, or -1) may stand in a word: a letter, a digit
// or '_'.
bool IsWordChar(int c);
// Reads from stream from now on; everything buffered is discarded.
void yyrestart(std::FILE *stream);
// The stream being read.
std::FILE *ScannerStream();
// Forgets the buffered input: the next token is read afresh from the stream's position.
void DiscardScannerInput();
// The stream's position: the start of the first line the scanner has not read. Labels,
// forward label searches and "stop" record it.
i64 ScannerStreamPos();
// The reading point: the place in the file of the next character to scan, and its line.
// Statement ends, loop starts and return points record it, so that a loop or a call comes
// back inside a line as well as at its start.
ScriptPosition ScannerReadingPoint();
// What the scanner has read of the current line and not turned into tokens yet.
std::string ScannerRestOfLine();
// Passes the blanks and line ends at the reading point, counting the lines: a loop that comes
// back to the end of the line before its head stands at the head's line (which a stop there
// names).
void ScannerSkipBlanks();

// Reading again from a saved point (script/reread.cpp).
void ParseFrom(i32 index);
void ParseFromLabel(ScriptLabel label);
// The forward search for a label line "name:"; 0 when found (reading goes on after it),
// 1 when not. The lines passed over are added to *passed when given.
i32 JumpToDownstreamLabel(const char *name, std::string *passed = nullptr);

} // namespace ormex
