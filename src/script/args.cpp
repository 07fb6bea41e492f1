// The argument kinds.
#include "script/args.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "model/records.h"
#include "script/interp.h"
#include "script/vars.h"

namespace ormex {

// Script values pass through here on their way to commands and functions, and a value that does
// not fit ends in ScriptFail. Known runs first in each Arg function, so an unknown variable is
// reported by name before its type is judged. Only ArgInt converts between types; ArgFloat refuses
// even an int.
const ScriptValue &Known(const ScriptValue &v) {
    if (v.type == kScriptUnknownVar) UnknownVariable(v.name);
    return v;
}

std::string ArgString(const ScriptValue &v) {
    if (Known(v).type != kScriptString) ScriptFail("expression is not of string type");
    return v.value.s;
}

// Reading stops at the first character that is no digit: "12abc" gives 12. Values beyond 32 bits
// saturate, so "3000000000" gives 2147483647.
i32 LeadingInt(const char *text) {
    errno = 0;
    char *end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return n < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<i32>(n);
}

namespace {
// Truncation toward zero that stays defined for every float: out-of-range values and NaN
// are refused as the conversion error.
bool TruncToInt(f64 x, i32 *out) {
    // Written as a negated range test because NaN fails both comparisons and is thus refused. The
    // bounds apply before truncation: -2147483648.5 passes and becomes -2147483648, while
    // 2147483648.0 is refused.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
    *out = static_cast<i32>(x);
    return true;
}
} // namespace

i32 ArgInt(const ScriptValue &v) {
    switch (Known(v).type) {
    case kScriptInt:
        return v.value.i;
    case kScriptFloat: {
        i32 r = 0;
        if (!TruncToInt(v.value.f, &r)) ScriptFail("can't convert expression to int");
        return r;
    }
    case kScriptString:
        return LeadingInt(v.value.s);
    default:
        ScriptFail("can't convert expression to int");
    }
}

f64 ArgFloat(const ScriptValue &v) {
    if (Known(v).type != kScriptFloat) ScriptFail("expression is not of float type");
    return v.value.f;
}

void ArgVector(const ScriptValue &v, f64 out[3]) {
    if (Known(v).type != kScriptVector) ScriptFail("expression is not of vector type");
    for (int k = 0; k < 3; ++k)
        out[k] = v.value.v[k];
}

namespace {
// Case is ignored and the first match wins when names repeat. nbLayer is itself a valid index,
// hence the <=.
i32 LayerByName(const char *name) {
    if (std::strcmp(name, "*") == 0) return -1;
    for (i32 l = 0; l <= nbLayer; ++l)
        if (strcasecmp(PDB[l].name, name) == 0) return l;
    ScriptFail("inexistent layer");
}

i32 LayerByNumber(i32 n) {
    // Refuses -1 too, so the every-layer value can only come from the name "*".
    if (n > nbLayer || n < 0) ScriptFail("inexistent layer");
    return n;
}
} // namespace

i32 ArgLayer(const ScriptValue &v) {
    // Called for its check alone; the result is not needed.
    Known(v);
    if (v.type == kScriptInt) return LayerByNumber(v.value.i);
    if (v.type == kScriptString) return LayerByName(v.value.s);
    ScriptFail("expecting reference to a layer but variable is not of string or integer type");
}

} // namespace ormex
