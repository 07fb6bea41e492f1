// The parser's value: a script value, or the text, label or small numbers of a token.
#pragma once
#include "script/value.h"

namespace ormex {

struct ParseValue {
    ScriptValue v;                  // the value of an expression or literal
    char text[kScriptTokenMax + 1]; // a token's text: a literal, a word, a variable's name
    ScriptLabel label;              // label, "goto" and "sub" tokens
    i32 truth;                      // a condition's value; the count of function arguments
    i32 code;                       // which cast, declaration type or function
    i32 i, j;                       // an assignment target's indices (-1: absent)
    u8 indexed;                     // how many indices the target was written with
};

} // namespace ormex
