// The command table and the generic command statement.
#include "script/commands.h"

#include <cstring>
#include <sstream>

#include "render/view_window.h"
#include "script/actions.h"
#include "script/file_commands.h"
#include "script/interp.h"
#include "script/print.h"
#include "script/shell.h"
#include "script/structure_commands.h"

namespace ormex {

namespace {

struct Item {
    enum Kind { kWord, kValue, kColor } kind;
    std::string word;
    ScriptValue value;
};

std::vector<ScriptCommand> &Table() {
    static std::vector<ScriptCommand> table = {
        {"print",
         {"on stdout", "on dialog", "on e e", "on e cavity e of e", "constraint of e",
          "clashcount of e", "e"},
         &RunPrint},
        {"redraw", {""}, [](int, const ScriptCommandArgs &) { PDBpreview(); }},
        {"readln", {}, nullptr, false, {"from file e", "from user e"}, &ReadLineValue},
    };
    static const bool added = [] {
        for (auto group : {&FileCommands, &ShellCommands, &StructureCommands})
            for (const ScriptCommand &c : group())
                table.push_back(c);
        return true;
    }();
    (void)added;
    // The value forms join the statements of the same word, so they come last.
    static const bool values = (AddValueCommands(table), true);
    (void)values;
    return table;
}

// The command being read, and its items. A command used as a value inside another
// command's items ("print (rms of 1 and 0 using \"CA\");") reads its own frame.
struct Frame {
    const ScriptCommand *command = nullptr;
    std::vector<Item> items;
};
std::vector<Frame> gFrames;

Frame &Top() {
    if (gFrames.empty()) gFrames.emplace_back();
    return gFrames.back();
}

// A command used as a value at the end of another command's items ("print rms of 1 and 0
// using \"CA\";"): which command, which of its value patterns, and its arguments.
struct TailValue {
    const ScriptCommand *command = nullptr;
    int pattern = -1;
    ScriptCommandArgs args;
};

bool Match(const char *pattern, const Item *items, std::size_t count, ScriptCommandArgs &args,
           TailValue *tail);

// The value pattern of `command` that items [0, count) match, or -1.
int MatchValue(const ScriptCommand &command, const Item *items, std::size_t count,
               ScriptCommandArgs &args) {
    for (std::size_t k = 0; command.value && k < command.valuePatterns.size(); ++k)
        if (Match(command.valuePatterns[k], items, count, args, nullptr))
            return static_cast<int>(k);
    return -1;
}

bool Match(const char *pattern, const Item *items, std::size_t count, ScriptCommandArgs &args,
           TailValue *tail) {
    std::istringstream in(pattern);
    std::string token;
    std::size_t k = 0;
    args = ScriptCommandArgs{};
    if (tail) *tail = TailValue{};
    while (in >> token) {
        if (k >= count) return false;
        const Item &item = items[k++];
        if (token == "e") {
            if (item.kind == Item::kWord && tail) {
                // The last slot of a pattern may hold a command used as a value: the
                // command word and everything after it.
                std::string more;
                const ScriptCommand *c = FindScriptCommand(item.word.c_str());
                if (in >> more || !c || !c->value) return false;
                tail->pattern = MatchValue(*c, items + k, count - k, tail->args);
                if (tail->pattern < 0) return false;
                tail->command = c;
                return true;
            }
            if (item.kind != Item::kValue) return false;
            args.values.push_back(item.value);
        } else if (token == "#color") {
            if (item.kind != Item::kColor) return false;
            args.values.push_back(item.value);
        } else {
            if (item.kind != Item::kWord || item.word != token) return false;
            args.words.push_back(item.word);
        }
    }
    return k == count;
}

} // namespace

const ScriptCommand *FindScriptCommand(const char *name) {
    for (const ScriptCommand &c : Table())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

void BeginCommand(const ParseValue &word) {
    gFrames.push_back(Frame{FindScriptCommand(word.text), {}});
}

void AddCommandWord(const ParseValue &word) {
    Top().items.push_back(Item{Item::kWord, word.text, {}});
}

void AddCommandText(const char *word) {
    Top().items.push_back(Item{Item::kWord, word, {}});
}

void AddCommandValue(const ParseValue &value) {
    Top().items.push_back(Item{Item::kValue, "", value.v});
}

void AddCommandColor(const ParseValue &colour) {
    Top().items.push_back(Item{Item::kColor, colour.text, colour.v});
}

namespace {
// Takes the command being read off the stack and finds the pattern its items match (a
// syntax error when none does).
int MatchPatterns(bool value, const ScriptCommand *&command, ScriptCommandArgs &args,
                  TailValue &tail) {
    Frame frame = std::move(Top());
    gFrames.pop_back();
    command = frame.command;
    int pattern = -1;
    const std::vector<const char *> *patterns =
        !command ? nullptr
        : value  ? (command->value ? &command->valuePatterns : nullptr)
                 : (command->run ? &command->patterns : nullptr);
    for (std::size_t k = 0; patterns && k < patterns->size(); ++k) {
        if (Match((*patterns)[k], frame.items.data(), frame.items.size(), args, &tail)) {
            pattern = static_cast<int>(k);
            break;
        }
    }
    if (pattern < 0) {
        yyerror("syntax error");
        throw ScriptError{1};
    }
    return pattern;
}

// The value of a command used as a value; a failed open stops the script.
ScriptValue ValueOf(const ScriptCommand &command, int pattern, const ScriptCommandArgs &args) {
    selDepth = 0;
    ScriptValue v = command.value(pattern, args);
    const std::string failure = TakeOpenFailure();
    if (!failure.empty()) ScriptFail(failure.c_str());
    return v;
}

// The value of a command written as the last slot of another's items, appended to its
// arguments.
void TakeTail(const TailValue &tail, ScriptCommandArgs &args) {
    if (tail.command) args.values.push_back(ValueOf(*tail.command, tail.pattern, tail.args));
}
} // namespace

void StoreCommandValue() {
    ScriptCommandArgs args;
    TailValue tail;
    const ScriptCommand *command = nullptr;
    const int pattern = MatchPatterns(true, command, args, tail);
    if (!Exec()) return;
    TakeTail(tail, args);
    ParseValue v{};
    // A failed open stores nothing: the variable keeps what it held.
    v.v = ValueOf(*command, pattern, args);
    AssignStore(v);
}

void CommandValue(ParseValue &out) {
    ScriptCommandArgs args;
    TailValue tail;
    const ScriptCommand *command = nullptr;
    const int pattern = MatchPatterns(true, command, args, tail);
    out = ParseValue{};
    if (!Exec()) return;
    TakeTail(tail, args);
    out.v = ValueOf(*command, pattern, args);
}

void RunCommand() {
    ScriptCommandArgs args;
    TailValue tail;
    const ScriptCommand *command = nullptr;
    const int pattern = MatchPatterns(false, command, args, tail);
    if (!Exec()) return;
    TakeTail(tail, args);
    selDepth = 0;
    command->run(pattern, args);
    if (command->redraws && gAutoRefresh) PDBpreview();
}

void ClearCommandItems() {
    gFrames.clear();
}

} // namespace ormex
