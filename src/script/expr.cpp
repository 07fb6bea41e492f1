// Expressions: literals, the arithmetic, vector and string operators with their type rules,
// casts and conditions.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/keywords.h"
#include "script/parse_value.h"
#include "script/parser.hpp"
#include "script/selections.h"

namespace ormex {

namespace {

// Evaluates the operators, casts, formats and comparisons of script expressions. The evaluating
// actions do nothing, or give 0, while Exec() is off; otherwise they pass their operands through
// Known and choose the operation from the operand types. Binary hands selection pairs to
// SelectionOperator and other pairs to one helper per operator. A type error usually ends the
// script through ScriptFail, but some operators report two operands of the same unsuitable type
// through Continue and carry on with the left one. Integer sums, differences and products wrap at
// 32 bits, and text that is joined or formatted is checked against kScriptTextMax.
bool Numeric(u32 t) {
    return t == kScriptInt || t == kScriptFloat;
}

// A message in the error form after which the statement goes on with the left operand.
void Continue(ParseValue &out, const ParseValue &a, const char *message) {
    // yyerror only reports and returns; it is ScriptFail that leaves the statement.
    yyerror(message);
    out.v = a.v;
}

void Concatenate(ParseValue &out, const char *a, const char *b) {
    // The joined length is checked before the string is built, so an overlong result is refused
    // instead of being cut.
    NeedTextRoom(std::strlen(a) + std::strlen(b), kScriptTextMax);
    std::string s = std::string(a) + b;
    out.v = MakeString(s.c_str());
}

// Callers compute in 64 bits, where the sum, difference or product of two i32 values fits, and the
// low 32 bits are kept here. So 2147483647 + 1 gives -2147483648, without the undefined behaviour
// of a signed 32-bit overflow.
i32 Wrap(i64 x) {
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(x)));
}

// The one arithmetic helper that mixes int and float: 1 + 2.5 gives 3.5, while 1 - 2.5 stops the
// script. It also joins strings, and it has no carry-on case, so it does not need the left
// ParseValue.
void Plus(ParseValue &out, const ScriptValue &a, const ScriptValue &b) {
    const u32 ta = a.type, tb = b.type;
    if (ta == kScriptInt && tb == kScriptInt)
        out.v = MakeInt(Wrap(static_cast<i64>(a.value.i) + b.value.i));
    else if (ta == kScriptFloat && tb == kScriptFloat)
        out.v = MakeFloat(a.value.f + b.value.f);
    else if (ta == kScriptInt && tb == kScriptFloat)
        out.v = MakeFloat(static_cast<f32>(a.value.i) + b.value.f);
    else if (ta == kScriptFloat && tb == kScriptInt)
        out.v = MakeFloat(a.value.f + static_cast<f32>(b.value.i));
    else if (ta == kScriptVector && tb == kScriptVector)
        out.v = MakeVector(a.value.v[0] + b.value.v[0], a.value.v[1] + b.value.v[1],
                           a.value.v[2] + b.value.v[2]);
    else if (ta == kScriptString && tb == kScriptString)
        Concatenate(out, a.value.s, b.value.s);
    else if (ta == tb)
        ScriptFail("bad type for internal variable");
    else
        ScriptFail("internal variable types mismatch");
}

// Both operands must have the same type. Two strings print the message and yield the left string;
// an int and a float stop the script. The parameter pa is there to supply that left operand.
void Minus(ParseValue &out, const ParseValue &pa, const ScriptValue &a, const ScriptValue &b) {
    const u32 ta = a.type, tb = b.type;
    if (ta == kScriptInt && tb == kScriptInt)
        out.v = MakeInt(Wrap(static_cast<i64>(a.value.i) - b.value.i));
    else if (ta == kScriptFloat && tb == kScriptFloat)
        out.v = MakeFloat(a.value.f - b.value.f);
    else if (ta == kScriptVector && tb == kScriptVector)
        out.v = MakeVector(a.value.v[0] - b.value.v[0], a.value.v[1] - b.value.v[1],
                           a.value.v[2] - b.value.v[2]);
    else if (ta == tb)
        Continue(out, pa, "bad type for internal variable");
    else
        ScriptFail("bad type for internal variable");
}

// Two vectors give their dot product as a float: (1,2,3) * (4,5,6) is 4 + 10 + 18 = 32. A vector
// can be scaled by a float on either side but not by an int, so a factor of 2 must be written 2.0.
void Times(ParseValue &out, const ParseValue &pa, const ScriptValue &a, const ScriptValue &b) {
    const u32 ta = a.type, tb = b.type;
    if (ta == kScriptInt && tb == kScriptInt)
        out.v = MakeInt(Wrap(static_cast<i64>(a.value.i) * b.value.i));
    else if (ta == kScriptFloat && tb == kScriptFloat)
        out.v = MakeFloat(a.value.f * b.value.f);
    else if (ta == kScriptVector && tb == kScriptVector) {
        // Summed in f64 and narrowed once at the end, which keeps rounding out of the partial
        // sums.
        const f64 dot =
            a.value.v[0] * b.value.v[0] + a.value.v[1] * b.value.v[1] + a.value.v[2] * b.value.v[2];
        out.v = MakeFloat(static_cast<f32>(dot));
    } else if (ta == kScriptVector && tb == kScriptFloat) {
        out.v = MakeVector(a.value.v[0] * b.value.f, a.value.v[1] * b.value.f,
                           a.value.v[2] * b.value.f);
    } else if (ta == kScriptFloat && tb == kScriptVector) {
        out.v = MakeVector(b.value.v[0] * a.value.f, b.value.v[1] * a.value.f,
                           b.value.v[2] * a.value.f);
    } else if (ta == tb) {
        Continue(out, pa, "bad type for internal variable");
    } else {
        ScriptFail("bad type for internal variable");
    }
}

// Integer division drops the fraction towards zero: 7 / 2 is 3 and -7 / 2 is -3. Only a vector on
// the left can be combined with a float; a float divided by a vector is a type mismatch.
void Divide(ParseValue &out, const ParseValue &pa, const ScriptValue &a, const ScriptValue &b) {
    const u32 ta = a.type, tb = b.type;
    if (ta == kScriptInt && tb == kScriptInt) {
        // The processor stops the program on these two: the script stops instead.
        if (b.value.i == 0) ScriptFail("division by zero");
        // The quotient would be 2147483648, one more than an i32 can hold.
        if (a.value.i == INT_MIN && b.value.i == -1) ScriptFail("integer overflow in division");
        out.v = MakeInt(a.value.i / b.value.i);
    } else if (ta == kScriptFloat && tb == kScriptFloat) {
        out.v = MakeFloat(a.value.f / b.value.f);
    } else if (ta == kScriptVector && tb == kScriptFloat) {
        const f64 k = 1.0 / static_cast<f64>(b.value.f);
        out.v = MakeVector(a.value.v[0] * k, a.value.v[1] * k, a.value.v[2] * k);
    } else if (ta == tb) {
        Continue(out, pa, "division not possible (bad type)");
    } else {
        ScriptFail("division not possible (type mismatch)");
    }
}

void Modulo(ParseValue &out, const ScriptValue &a, const ScriptValue &b) {
    if (a.type != kScriptInt || b.type != kScriptInt)
        ScriptFail("modulo not possible (type mismatch: not integers)");
    if (b.value.i == 0) ScriptFail("division by zero");
    // Every integer leaves remainder 0 with -1, so that case is answered without dividing; INT_MIN
    // % -1 would overflow just as the division does. Otherwise the sign follows the left operand:
    // -7 % 3 is -1.
    out.v = MakeInt(b.value.i == -1 ? 0 : a.value.i % b.value.i);
}

// The order of the operands counts: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them gives
// (0,0,-1).
void Cross(ParseValue &out, const ScriptValue &a, const ScriptValue &b) {
    if (a.type != kScriptVector || b.type != kScriptVector)
        ScriptFail("cross product need two vectors.");
    const f64 *u = a.value.v;
    const f64 *w = b.value.v;
    out.v =
        MakeVector(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
}

// Works bit by bit on integers, whatever the messages say: 6 & 3 is 2. Pairs of selections do not
// arrive here, as Binary handles them first.
void And(ParseValue &out, const ScriptValue &a, const ScriptValue &b) {
    if (a.type == kScriptInt && b.type == kScriptInt)
        out.v = MakeInt(a.value.i & b.value.i);
    else if (a.type == b.type)
        ScriptFail("bad type for logical and operation");
    else
        ScriptFail("attempt to perform a logical and on two different data types.");
}

// The attribute lets the compiler check the arguments of each call against its format.
std::string Formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char *format, ...) {
    char buf[kScriptTextMax + 2];
    va_list ap;
    va_start(ap, format);
    // vsnprintf returns the length the whole text needs even when the buffer cuts it, so the room
    // check below sees the true length and not the shortened one.
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) ScriptFail("can't convert expression to string");
    NeedTextRoom(static_cast<std::size_t>(n), kScriptTextMax);
    return buf;
}

// Numbers are written with the six decimals of %f, so 1.5 becomes 1.500000. Strings come back as
// they are, and types without a case here, selections among them, stop the script.
std::string TextOf(const ScriptValue &v) {
    switch (v.type) {
    case kScriptInt:
        return Formatted("%d", v.value.i);
    case kScriptFloat:
        return Formatted("%f", static_cast<f64>(v.value.f));
    case kScriptString:
        return v.value.s;
    case kScriptVector:
        return Formatted("%f %f %f", v.value.v[0], v.value.v[1], v.value.v[2]);
    // A matrix is written as five rows of three, so all fifteen numbers of m are read.
    case kScriptMatrix: {
        const f64 *m = v.value.m;
        return Formatted("[ [%f,%f,%f] [%f,%f,%f] [%f,%f,%f] [%f,%f,%f] [%f,%f,%f] ]", m[0], m[1],
                         m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                         m[14]);
    }
    default:
        ScriptFail("can't convert expression to string");
    }
}

// One conversion of a format: flags, width and precision as digits, then the letter. The
// letter, or 0 when the text at p is not one; p moves past it.
char Conversion(const char *&p) {
    // For "%-8.3f" the steps below pass the flag, the 8, the point and the 3, then return f. A
    // star or a length letter is not skipped but returned as the conversion letter, so "%*d" and
    // "%ld" are turned down by FormatFits.
    ++p; // '%'
    // The test of *p comes first because strchr also finds the terminating zero, and the loop
    // would then run past the end of the text.
    while (*p && std::strchr("-+ #0", *p))
        ++p;
    // Three digits at most: 999 is accepted, and the fourth digit of 1000 returns 0. The precision
    // below has the same limit.
    for (int k = 0; std::isdigit(static_cast<unsigned char>(*p)); ++k, ++p)
        if (k >= 3) return 0;
    if (*p == '.') {
        ++p;
        for (int k = 0; std::isdigit(static_cast<unsigned char>(*p)); ++k, ++p)
            if (k >= 3) return 0;
    }
    // At the end of the text p stays on the terminator, so a caller's loop cannot step over it.
    return *p ? *p++ : 0;
}

// Whether the format holds exactly `count` conversions, each one of `letters`, and no other
// (a literal "%%" apart).
bool FormatFits(const char *format, const char *letters, int count) {
    int n = 0;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        // Only two adjacent percent signs are literal; with anything between them, as in "% %",
        // the text is read as a conversion and refused.
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        const char c = Conversion(p);
        // A zero letter must be caught before strchr, which would find it as the terminator of the
        // list.
        if (!c || !std::strchr(letters, c)) return false;
        ++n;
    }
    // Too many conversions would make printf read arguments that were not passed, and too few
    // would leave part of the value out.
    return n == count;
}

} // namespace

void ExprStatement(const ParseValue &e) {
    // The value is dropped; Known is called for its check alone.
    if (Exec()) Known(e.v);
}

void StringLiteral(ParseValue &out, const ParseValue &token) {
    out = ParseValue{};
    out.v = MakeString(token.text);
}

// While execution is off, out is left as it was and the operands are not examined.
void Binary(ParseValue &out, const ParseValue &pa, int op, const ParseValue &pb) {
    if (!Exec()) return;
    const ScriptValue &a = Known(pa.v);
    const ScriptValue &b = Known(pb.v);
    // The helpers write to r and out is assigned last, so the operands can still be read in full
    // if out is the same object as one of them.
    ParseValue r{};
    // Only these three operators combine selections. With any other, two selections go on to the
    // switch and meet the type errors of the ordinary helpers.
    if (a.type == kScriptSelection && b.type == kScriptSelection &&
        (op == '+' || op == '-' || op == '&')) {
        out.v = SelectionOperator(a, op, b);
        return;
    }
    switch (op) {
    case '+':
        Plus(r, a, b);
        break;
    case '-':
        Minus(r, pa, a, b);
        break;
    case '*':
        Times(r, pa, a, b);
        break;
    case '/':
        Divide(r, pa, a, b);
        break;
    case '%':
        Modulo(r, a, b);
        break;
    case CROSS:
        Cross(r, a, b);
        break;
    case '&':
        And(r, a, b);
        break;
    default:
        ScriptFail("syntax error");
    }
    out = r;
}

void Negate(ParseValue &out, const ParseValue &a) {
    if (!Exec()) return;
    out.v = Known(a.v);
    // Negating in 64 bits keeps the lowest integer defined: -2147483648 becomes 2147483648, which
    // wraps back to -2147483648.
    if (out.v.type == kScriptInt)
        out.v.value.i = Wrap(-static_cast<i64>(out.v.value.i));
    else if (out.v.type == kScriptFloat)
        out.v.value.f = -out.v.value.f;
}

void Not(ParseValue &out, const ParseValue &a) {
    if (!Exec()) return;
    if (Known(a.v).type != kScriptSelection)
        ScriptFail("can only apply 'not' operator to selections");
    out.v = SelectionComplement(a.v);
}

// The token's code selects the conversion. The result is built in r, so out changes only once the
// cast has succeeded.
void Cast(ParseValue &out, const ParseValue &cast, const ParseValue &pa) {
    if (!Exec()) return;
    const ScriptValue &a = Known(pa.v);
    ParseValue r{};
    switch (cast.code) {
    case kCastInt:
        if (a.type == kScriptInt || a.type == kScriptFloat || a.type == kScriptString)
            r.v = MakeInt(ArgInt(a));
        else
            ScriptFail("can't convert expression to int");
        break;
    // Text is read by strtod without looking at where it stopped: "12abc" gives 12, and text that
    // does not start with a number gives 0.
    case kCastFloat:
        if (a.type == kScriptInt)
            r.v = MakeFloat(static_cast<f32>(a.value.i));
        else if (a.type == kScriptFloat)
            r.v = a;
        else if (a.type == kScriptString)
            r.v = MakeFloat(static_cast<f32>(std::strtod(a.value.s, nullptr)));
        else
            ScriptFail("can't convert expression to float");
        break;
    case kCastString:
        r.v = MakeString(TextOf(a).c_str());
        break;
    case kCastRad:
    case kCastDeg: {
        // Pi/180 for rad and 180/pi for deg: the rad cast takes degrees, so 180 becomes about
        // 3.14159, and the deg cast goes the other way. Integers are accepted as well, but the
        // result is a float.
        const f64 k = cast.code == kCastRad ? 0.017453292519943295 : 57.29577951308232;
        if (!Numeric(a.type))
            ScriptFail(cast.code == kCastRad ? "can't convert expression to radians"
                                             : "can't convert expression to degrees");
        const f64 x =
            a.type == kScriptInt ? static_cast<f64>(a.value.i) : static_cast<f64>(a.value.f);
        r.v = MakeFloat(static_cast<f32>(x * k));
        break;
    }
    case kCastUpper:
    case kCastLower: {
        if (a.type != kScriptString)
            ScriptFail(cast.code == kCastUpper ? "uppercase can only work on strings"
                                               : "lowercase can only work on strings");
        r.v = a;
        for (char *c = r.v.value.s; *c; ++c) {
            // toupper and tolower are defined only for unsigned char values and EOF; a plain char
            // above 127 could be negative. The length does not change, so no room check is needed.
            const unsigned char u = static_cast<unsigned char>(*c);
            *c = static_cast<char>(cast.code == kCastUpper ? std::toupper(u) : std::tolower(u));
        }
        break;
    }
    default:
        ScriptFail("syntax error");
    }
    out = r;
}

// Formats a value with a printf pattern from the script, such as "%5.2f" for a float. The type of
// the value decides which letters are allowed, and there is no conversion between types: "%d" with
// a float is refused.
void FormatCast(ParseValue &out, const ParseValue &format, const ParseValue &pa) {
    if (!Exec()) return;
    const std::string f = ArgString(format.v);
    const ScriptValue &a = Known(pa.v);
    // The format is the user's: only conversions that fit the value are passed on.
    const char *bad = "format does not fit the value (fstring)";
    char buf[kScriptTextMax + 2];
    int n = -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (a.type) {
    case kScriptInt:
        if (!FormatFits(f.c_str(), "dioxXuc", 1)) ScriptFail(bad);
        n = std::snprintf(buf, sizeof buf, f.c_str(), a.value.i);
        break;
    case kScriptFloat:
        if (!FormatFits(f.c_str(), "fFeEgGaA", 1)) ScriptFail(bad);
        n = std::snprintf(buf, sizeof buf, f.c_str(), static_cast<f64>(a.value.f));
        break;
    case kScriptString:
        if (!FormatFits(f.c_str(), "s", 1)) ScriptFail(bad);
        n = std::snprintf(buf, sizeof buf, f.c_str(), a.value.s);
        break;
    // A vector needs three conversions, one for each component, as in "%.1f %.1f %.1f"; a single
    // "%f" does not fit.
    case kScriptVector:
        if (!FormatFits(f.c_str(), "fFeEgGaA", 3)) ScriptFail(bad);
        n = std::snprintf(buf, sizeof buf, f.c_str(), a.value.v[0], a.value.v[1], a.value.v[2]);
        break;
    default:
        ScriptFail("can't convert expression to string");
    }
#pragma GCC diagnostic pop
    if (n < 0) ScriptFail(bad);
    // n is the full length even if snprintf had to cut the text, so a wide field or a long string
    // is caught here before the buffer is used.
    NeedTextRoom(static_cast<std::size_t>(n), kScriptTextMax);
    out = ParseValue{};
    out.v = MakeString(buf);
}

// Gives 1 or 0, and 0 while execution is off. The types must be equal, with no widening of int to
// float: comparing 1 with 1.0 stops the script.
i32 Compare(const ParseValue &pa, int op, const ParseValue &pb) {
    if (!Exec()) return 0;
    const ScriptValue &a = Known(pa.v);
    const ScriptValue &b = Known(pb.v);
    if (a.type != b.type) ScriptFail("attempt to compare values of different types");
    int c = 0;
    if (a.type == kScriptInt) {
        // A three-way result without subtracting, since the difference of two distant integers
        // could overflow.
        c = a.value.i < b.value.i ? -1 : a.value.i > b.value.i ? 1 : 0;
    } else if (a.type == kScriptFloat) {
        // Floats apply the operator directly because NaN has no order: a three-way result would
        // come out as 0 and make NaN equal to everything, whereas here only NE holds for it.
        const f32 x = a.value.f, y = b.value.f;
        switch (op) {
        case EQ:
            return x == y;
        case NE:
            return x != y;
        case '<':
            return x < y;
        case '>':
            return x > y;
        case LE:
            return x <= y;
        case GE:
            return x >= y;
        default:
            return 0;
        }
    } else if (a.type == kScriptString) {
        // Compares byte by byte, so case counts and capitals sort before small letters in ASCII:
        // "B" is less than "a".
        c = std::strcmp(a.value.s, b.value.s);
    } else {
        ScriptFail("can only compare int, float or string values");
    }
    // Ints and strings share this step: c is negative, zero or positive, and each operator becomes
    // a test against 0.
    switch (op) {
    case EQ:
        return c == 0;
    case NE:
        return c != 0;
    case '<':
        return c < 0;
    case '>':
        return c > 0;
    case LE:
        return c <= 0;
    case GE:
        return c >= 0;
    default:
        return 0;
    }
}

} // namespace ormex
