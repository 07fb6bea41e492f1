// The values of the script language: the record that is both a script variable and a
// parser value, the saved reading points of the script file, and the fixed capacities of
// the interpreter's tables.
#pragma once
#include <cstdio>

#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {

// Type codes of a ScriptValue.
enum ScriptType : u32 {
    kScriptNone = 0, // an entry that holds no value yet
    kScriptFloat = 2,
    kScriptVector = 4,
    kScriptInt = 5,
    kScriptString = 6,
    kScriptSelection = 7,
    kScriptFile = 8,
    kScriptSurface = 10,
    kScriptMatrix = 11,
    kScriptUnknownVar = 99, // a parser value only: a variable read that found no variable
};

constexpr int kScriptNameMax = 23;    // characters of a variable name, "$" included
constexpr int kScriptStringMax = 119; // characters of a string variable, and of a computed text
constexpr int kScriptTextMax = 255;  // characters of a text value on its way (the text of a matrix)
constexpr int kScriptTokenMax = 159; // characters of a literal, name or other token text
constexpr int kScriptLabelMax = 23;  // characters of a label name
constexpr int kScriptVarSlots = 96;  // gVar entries; the last one only ends the list
constexpr int kScriptMaxVars = kScriptVarSlots - 1;
constexpr int kScriptMaxBlockDepth = 15;
constexpr int kScriptLoopSlots = 10; // entries 1 to 9 are used
constexpr int kScriptMaxLabels = 16;
constexpr int kScriptMaxSubDepth = 16;
constexpr int kScriptRefStack = 32;
constexpr int kScriptLineBuffer = 255; // the forward label search reads lines of this length

// The scalar value of a ScriptValue, by type.
union ScriptScalar {
    f32 f;                      // float
    i32 i;                      // int
    f64 v[3];                   // vector
    char s[kScriptTextMax + 1]; // string (a variable holds at most kScriptStringMax characters)
    f64 m[15];                  // matrix: the rows of a Matrix53
    struct {
        i16 layer;
        i16 level;
    } sel;           // selection
    std::FILE *file; // file
};

struct ScriptValue {
    char name[kScriptNameMax +
              1]; // "$name"; empty: a free entry (or a value not read from a variable)
    u32 type;
    i32 dim1;   // elements of a 1-D array, or range of the first index; 0: scalar
    i32 dim2;   // range of the second index of a 2-D array; 0 otherwise
    void *data; // array storage (heap), null for a scalar
    ScriptScalar value;
};

// A saved reading point of the script file.
struct ScriptPosition {
    i64 pos;
    i32 line;
};

// A label, or the target or return point of a jump.
struct ScriptLabel {
    char name[kScriptLabelMax + 1];
    i32 offset; // byte offset of the line after the label (or the jump)
    i32 line;
};

// Helpers to make values.
inline ScriptValue MakeInt(i32 v) {
    ScriptValue r{};
    r.type = kScriptInt;
    r.value.i = v;
    return r;
}
inline ScriptValue MakeFloat(f32 v) {
    ScriptValue r{};
    r.type = kScriptFloat;
    r.value.f = v;
    return r;
}
inline ScriptValue MakeVector(f64 x, f64 y, f64 z) {
    ScriptValue r{};
    r.type = kScriptVector;
    r.value.v[0] = x;
    r.value.v[1] = y;
    r.value.v[2] = z;
    return r;
}
ScriptValue MakeString(const char *text); // cut to kScriptTextMax characters
ScriptValue MakeMatrix(const Matrix53 &m);
Matrix53 MatrixOf(const ScriptValue &v);

} // namespace ormex
