// The variable table: lookup, creation and release of array storage and open files.
#pragma once
#include <cstddef>

#include "script/interp.h"
#include "script/value.h"

namespace ormex {

// Entry of the variable named name, or -1.
i32 FindVariable(const char *name);
// Entry of the variable, created when absent (newvar set to 1); a full table is the script
// error "Sorry, too many variables in script.".
i32 FindOrCreateVariable(const char *name);
// Frees the array storage of every entry (data null, no dimensions; names and values stay).
void FreeArrays();
// Frees the array storage of one variable, with the surface copies its snapshots own: a
// variable that takes a kind of value without an array (a matrix, a file, a selection)
// keeps nothing of the array it held.
void FreeArray(ScriptValue &var);
// Frees array storage and closes the files the variables hold (the interpreter reset).
void ReleaseVariables();
// The error of reading a variable that does not exist: "uninitialized variable (name)",
// then "non existent var", and the run ends.
[[noreturn]] void UnknownVariable(const char *name);

// The target of the assignment in progress, taken off the reference stack ("can't set
// variable" when there is none).
ScriptRef PopAssignTarget();

// Bytes of an array of count elements of size, or 0 when the count is below 1 or the array
// would pass the bound of script arrays (256 MiB).
std::size_t ScriptArrayBytes(i64 count, std::size_t size);
// Gives the variable a zeroed 1-D array of count elements of size bytes (dim1 count, dim2
// 0); false, and the variable untouched, when the storage cannot be had (beyond the bound of
// script arrays, or refused by the allocator).
bool AllocArray(ScriptValue &var, i64 count, std::size_t size);
// Grows the variable's 1-D array to count elements, keeping the old ones and zeroing the
// added ones; false, and the array as it was, when the storage cannot be had.
bool GrowArray(ScriptValue &var, i64 count, std::size_t size);
// Frees the surface copies a surface variable's snapshots own (not the table itself).
void FreeSurfaceSnapshots(ScriptValue &var);

} // namespace ormex
