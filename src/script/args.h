// The argument kinds through which commands and functions take their operands. Each checks
// or converts a value and ends the run with its message when the value does not fit.
#pragma once
#include <string>

#include "model/geometry.h"
#include "script/value.h"

namespace ormex {

// The value itself, after checking that it is not the read of a variable that does not
// exist ("uninitialized variable (name)", "non existent var").
const ScriptValue &Known(const ScriptValue &v);
// A string value: its text ("expression is not of string type").
std::string ArgString(const ScriptValue &v);
// An int (as is), a float (truncated toward zero) or a string (its leading decimal
// integer, 0 when none) ("can't convert expression to int").
i32 ArgInt(const ScriptValue &v);
// A float value only, widened ("expression is not of float type").
f64 ArgFloat(const ScriptValue &v);
// A vector value ("expression is not of vector type").
void ArgVector(const ScriptValue &v, f64 out[3]);
// A layer reference: a variable holding a layer number or name, a quoted name ("*": every
// layer, -1) or a number; "inexistent layer" when there is no such layer. Negative numbers
// are refused as well.
i32 ArgLayer(const ScriptValue &v);
// The leading decimal integer of a text, as "%ld" reads it; 0 when none.
i32 LeadingInt(const char *text);

} // namespace ormex
