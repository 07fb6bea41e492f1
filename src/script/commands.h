// The command table: every command statement is a command word followed by words and
// expressions, matched against the patterns of its entry. Adding a command is adding an
// entry, whose word is a keyword of the language, to the table of its file (FileCommands,
// ShellCommands, StructureCommands; a value form to AddValueCommands).
//
// A pattern is a blank-separated list: "e" takes one expression (its value), "#color" one
// colour name, any other word must be written as it stands (in either case, as the
// scanner gives keywords). The patterns are checked whether or not execution is on, so a
// malformed command is a syntax error also in a branch that is not taken; the routine runs
// only while execution is on.
#pragma once
#include <string>
#include <vector>

#include "script/value.h"

namespace ormex {

struct ScriptCommandArgs {
    std::vector<std::string> words;  // the words written, in order
    std::vector<ScriptValue> values; // the values of the "e" and "#color" slots, in order
};

struct ScriptCommand {
    const char *name;                                        // the command word (lower case)
    std::vector<const char *> patterns;                      // what may follow the word
    void (*run)(int pattern, const ScriptCommandArgs &args); // pattern: index of the match
    bool redraws = false; // a display command: redraw at once when auto redraw is on
    // Patterns and routine of the command written as the value of an assignment
    // ("$f = open file ..."): the routine gives the value to store.
    std::vector<const char *> valuePatterns = {};
    ScriptValue (*value)(int pattern, const ScriptCommandArgs &args) = nullptr;
};

// The command of that word, or null.
const ScriptCommand *FindScriptCommand(const char *name);

// The commands used as values of script/computed.cpp (compute, minimize, regularize).
void AddValueCommands(std::vector<ScriptCommand> &table);

} // namespace ormex
