// Selections in scripts: the selection levels that expressions work in, the selection
// variables that keep sets of groups in the 16 user-selection bits of the groups, and the
// layer references of the selection, display and query statements.
#pragma once
#include "script/parse_value.h"

namespace ormex {

extern i32 selectLayer; // the layer the selection primaries act on
extern u32 nbSelVar;    // user-selection bits handed out since the interpreter reset

constexpr i32 kSelLevels = 4;           // selection levels of one statement
constexpr u32 kSelLevelBit = 0x8000000; // the group flag of level 0; level d: << d
constexpr u32 kMaxSelVars = 16;

inline u32 LevelBit(i32 level) {
    return kSelLevelBit << level;
}

// The layer a layer reference written in a statement names: a variable holding a layer
// number or name, a quoted name or a number. "*" (every layer) and layers that are not
// loaded stop the script with "inexistent layer".
i32 OneLayer(const ParseValue &ref);
// The next selection level ("selection too complex" when the four are in use).
i32 TakeSelLevel();
// A selection value of the layer and level.
ScriptValue MakeSelection(i32 layer, i32 level);
// A selection variable's groups put into a new level: the selection value. The script stops
// when the name is no variable or the variable holds no selection.
ScriptValue ExpandSelectionVariable(const char *name);
// The same for the variable written as a statement's operand (a number or a name there is
// "var does not contain a selection").
ScriptValue SelectionArg(const ParseValue &ref);
// The same for a variable's value already read (a copy of its entry).
ScriptValue ExpandSelectionValue(const ScriptValue &var);
// The selection value of an expression ("var does not contain a selection" otherwise).
ScriptValue ArgSelection(const ScriptValue &v);
// Makes the selection value the visible selection of its layer (group flag 0x10).
void ShowSelectionValue(const ScriptValue &sel);
// The union (+), difference (-) or intersection (&) of two selection values.
ScriptValue SelectionOperator(const ScriptValue &a, int op, const ScriptValue &b);
// The complement of a selection value within its layer; it becomes the layer's selection.
ScriptValue SelectionComplement(const ScriptValue &a);
// Stores a selection value into the target of the assignment in progress.
void StoreSelectionValue(const ScriptValue &sel);

} // namespace ormex
