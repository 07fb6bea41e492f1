// The function table and the call of a function; the mathematical functions and max / min.
#include "script/functions.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/print.h"
#include "script/vectors.h"

namespace ormex {

namespace {

// The arguments of the calls being parsed, innermost last.
std::vector<ScriptValue> gArgs;

// The number reaches fn as it stands, so sin, cos and tan work in radians. An int is converted to
// f32 first: sin of the int 0 gives the float 0.0. Other types stop the script, so no return
// follows the failure.
ScriptValue Trig(const ScriptValue &a, f32 (*fn)(f32), const char *name) {
    Known(a);
    if (a.type == kScriptInt) return MakeFloat(fn(static_cast<f32>(a.value.i)));
    if (a.type == kScriptFloat) return MakeFloat(fn(a.value.f));
    ScriptFailf("bad data type for %s", name);
}

// Unlike Trig this converts nothing: sqrt of the float 4.0 gives 2.0, sqrt of the int 4 stops the
// script.
ScriptValue FloatOnly(const ScriptValue &a, f32 (*fn)(f32), const char *name) {
    Known(a);
    if (a.type != kScriptFloat) ScriptFailf("bad data type for %s", name);
    return MakeFloat(fn(a.value.f));
}

f32 Sin(f32 x) {
    return std::sin(x);
}
f32 Cos(f32 x) {
    return std::cos(x);
}
f32 Tan(f32 x) {
    return std::tan(x);
}
f32 Asin(f32 x) {
    return std::asin(x);
}
f32 Acos(f32 x) {
    return std::acos(x);
}
f32 Atan(f32 x) {
    return std::atan(x);
}
f32 Sqrt(f32 x) {
    return std::sqrt(x);
}

// Int and float are not mixed: max of 3 and 7 gives the int 7, max of 3 and 7.0 stops the script.
ScriptValue MaxMin(const ScriptValue *a, bool max) {
    Known(a[0]);
    Known(a[1]);
    if (a[0].type != a[1].type) ScriptFail("arguments are not of same type");
    if (a[0].type == kScriptInt)
        return MakeInt(max ? std::max(a[0].value.i, a[1].value.i)
                           : std::min(a[0].value.i, a[1].value.i));
    if (a[0].type == kScriptFloat)
        return MakeFloat(max ? std::max(a[0].value.f, a[1].value.f)
                             : std::min(a[0].value.f, a[1].value.f));
    // Any other pair: the message, and the script goes on with the first argument.
    yyerror("arguments are not of float or int numbers");
    return a[0];
}

// The routines index their arguments without looking at the count; CallFunction has checked it
// against the entry's limits. FindScriptFunction hands out pointers into this vector, so it must
// not grow after the first call has filled it.
std::vector<ScriptFunction> &Table() {
    static std::vector<ScriptFunction> table = {
        {"sin", 1, 1, [](const ScriptValue *a, int) { return Trig(a[0], Sin, "sin"); }},
        {"cos", 1, 1, [](const ScriptValue *a, int) { return Trig(a[0], Cos, "cos"); }},
        {"tan", 1, 1, [](const ScriptValue *a, int) { return Trig(a[0], Tan, "tan"); }},
        {"asin", 1, 1, [](const ScriptValue *a, int) { return FloatOnly(a[0], Asin, "asin"); }},
        {"acos", 1, 1, [](const ScriptValue *a, int) { return FloatOnly(a[0], Acos, "acos"); }},
        {"atan", 1, 1, [](const ScriptValue *a, int) { return FloatOnly(a[0], Atan, "atan"); }},
        {"sqrt", 1, 1, [](const ScriptValue *a, int) { return FloatOnly(a[0], Sqrt, "sqrt"); }},
        {"max", 2, 2, [](const ScriptValue *a, int) { return MaxMin(a, true); }},
        {"min", 2, 2, [](const ScriptValue *a, int) { return MaxMin(a, false); }},
        {"normalize", 1, 1, [](const ScriptValue *a, int) { return Normalize(a[0]); }},
        {"dist", 2, 2, [](const ScriptValue *a, int) { return Distance(a[0], a[1]); }},
        {"angle", 3, 3, [](const ScriptValue *a, int) { return Angle(a[0], a[1], a[2]); }},
        {"torsion", 4, 4,
         [](const ScriptValue *a, int) { return Torsion(a[0], a[1], a[2], a[3]); }},
        {"eof", 1, 1, [](const ScriptValue *a, int) { return EndOfFileValue(a[0]); }},
    };
    // The static makes this run once, on the first call. A name added here that the list above
    // already has would not be found, since the search takes the first match.
    static const bool added = (AddQueryFunctions(table), true);
    (void)added;
    return table;
}

} // namespace

const ScriptFunction *FindScriptFunction(const char *name) {
    for (const ScriptFunction &f : Table())
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

// Nested calls share the stack. In max(1.0, sin(0.0)) the stack holds 1.0 and 0.0 when sin is
// called; sin takes only the last one, and 1.0 stays for max.
void AddFunctionArg(i32, const ParseValue &value) {
    gArgs.push_back(value.v);
}

void CallFunction(ParseValue &out, const ParseValue &function, i32 count, const void *) {
    const ScriptFunction *f = FindScriptFunction(function.text);
    std::vector<ScriptValue> args;
    if (count > 0) {
        // The arguments leave the stack before any check and also in skipped code, so an enclosing
        // call finds its own on top.
        args.assign(gArgs.end() - count, gArgs.end());
        gArgs.resize(gArgs.size() - static_cast<std::size_t>(count));
    }
    // The number of arguments is part of the syntax: checked also where nothing executes.
    if (!f || count < f->minArgs || count > f->maxArgs) {
        yyerror("syntax error");
        throw ScriptError{1};
    }
    out = ParseValue{};
    // In a skipped block the result stays an empty ParseValue and compute is not called, so a
    // wrong argument type goes unreported there, while a wrong count has already ended the run.
    if (!Exec()) return;
    out.v = f->compute(args.data(), count);
}

// An error thrown between AddFunctionArg and CallFunction leaves arguments behind, which a later
// run must not inherit.
void ClearFunctionArgs() {
    gArgs.clear();
}

} // namespace ormex
