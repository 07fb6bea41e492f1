// The built-in functions of expressions, as a table: a name written "name(arguments)", the
// number of arguments it takes, and the routine that computes its value. Adding a function
// is adding an entry.
#pragma once

#include <vector>

#include "script/value.h"

namespace ormex {

struct ScriptFunction {
    const char *name; // the keyword, lower case
    int minArgs, maxArgs;
    // Computes the value from the arguments (only called while execution is on).
    ScriptValue (*compute)(const ScriptValue *args, int count);
};

// The function of that (lower-case) name, or null.
const ScriptFunction *FindScriptFunction(const char *name);

// The functions that read and compute molecular data (script/queries.cpp).
void AddQueryFunctions(std::vector<ScriptFunction> &table);

} // namespace ormex
