// The variable table: lookup, creation and release of array storage and open files.
#pragma once
#include "script/value.h"

namespace ormex {

// Entry of the variable named name, or -1.
i32 FindVariable(const char *name);
// Entry of the variable, created when absent (newvar set to 1); a full table is the script
// error "Sorry, too many variables in script.".
i32 FindOrCreateVariable(const char *name);
// Frees the array storage of every entry (data null, dim1 0; names and values stay).
void FreeArrays();
// Frees array storage and closes the files the variables hold (the interpreter reset).
void ReleaseVariables();
// The error of reading a variable that does not exist: "uninitialized variable (name)",
// then "non existent var", and the run ends.
[[noreturn]] void UnknownVariable(const char *name);

} // namespace ormex
