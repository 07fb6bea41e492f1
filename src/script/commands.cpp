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
    return table;
}

const ScriptCommand *gCommand = nullptr;
std::vector<Item> gItems;

bool Match(const char *pattern, ScriptCommandArgs &args) {
    std::istringstream in(pattern);
    std::string token;
    std::size_t k = 0;
    args = ScriptCommandArgs{};
    while (in >> token) {
        if (k >= gItems.size()) return false;
        const Item &item = gItems[k++];
        if (token == "e") {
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
    return k == gItems.size();
}

} // namespace

void RegisterScriptCommand(const ScriptCommand &command) {
    for (ScriptCommand &c : Table()) {
        if (std::strcmp(c.name, command.name) == 0) {
            c = command;
            return;
        }
    }
    Table().push_back(command);
}

const ScriptCommand *FindScriptCommand(const char *name) {
    for (const ScriptCommand &c : Table())
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

void BeginCommand(const ParseValue &word) {
    gCommand = FindScriptCommand(word.text);
    gItems.clear();
}

void AddCommandWord(const ParseValue &word) {
    gItems.push_back(Item{Item::kWord, word.text, {}});
}

void AddCommandText(const char *word) {
    gItems.push_back(Item{Item::kWord, word, {}});
}

void AddCommandValue(const ParseValue &value) {
    gItems.push_back(Item{Item::kValue, "", value.v});
}

void AddCommandColor(const ParseValue &colour) {
    gItems.push_back(Item{Item::kColor, colour.text, colour.v});
}

namespace {
// The pattern the items match (a syntax error when none does).
int MatchPatterns(const std::vector<const char *> &patterns, ScriptCommandArgs &args) {
    int pattern = -1;
    for (std::size_t k = 0; gCommand && k < patterns.size(); ++k) {
        if (Match(patterns[k], args)) {
            pattern = static_cast<int>(k);
            break;
        }
    }
    gItems.clear();
    if (pattern < 0) {
        yyerror("syntax error");
        throw ScriptError{1};
    }
    return pattern;
}
} // namespace

void StoreCommandValue() {
    ScriptCommandArgs args;
    static const std::vector<const char *> none;
    const int pattern =
        MatchPatterns(gCommand && gCommand->value ? gCommand->valuePatterns : none, args);
    if (!Exec()) return;
    selDepth = 0;
    ParseValue v{};
    v.v = gCommand->value(pattern, args);
    // A failed open stores nothing: the variable keeps what it held.
    if (const char *failure = TakeOpenFailure()) ScriptFail(failure);
    AssignStore(v);
}

void RunCommand() {
    ScriptCommandArgs args;
    static const std::vector<const char *> none;
    const int pattern = MatchPatterns(gCommand && gCommand->run ? gCommand->patterns : none, args);
    if (!Exec()) return;
    selDepth = 0;
    gCommand->run(pattern, args);
    if (gCommand->redraws && gAutoRefresh) PDBpreview();
}

void ClearCommandItems() {
    gItems.clear();
    gCommand = nullptr;
}

} // namespace ormex
