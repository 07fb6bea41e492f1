// Script variables: the table, array declarations, the two halves of an assignment and the
// store of each kind of value, reading variables and elements, increments.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/print.h"
#include "script/selections.h"
#include "script/vars.h"

namespace ormex {

namespace {

// Array storage above this size is refused as "not enough memory" (a script asking for
// more is almost certainly wrong, and the allocator may promise what it cannot keep).
constexpr std::size_t kMaxArrayBytes = std::size_t{256} << 20;

// Bytes one element takes in array storage. A vector is kept as three f64, hence 24, while int and
// float take 4. The default of 1 serves strings, whose arrays are plain grids of characters.
std::size_t ElementSize(u32 type) {
    switch (type) {
    case kScriptInt:
    case kScriptFloat:
        return 4;
    case kScriptVector:
        return 24;
    default:
        return 1;
    }
}

// ScriptFail ends the statement, so callers need no return after this call and their checks can
// simply follow one another.
[[noreturn]] void CantSet(const char *warning) {
    ScriptNotice(warning);
    ScriptFail("can't set variable");
}

// Stores an int, float or vector in a variable or in one element of its array. The order matters:
// the type is checked first, then a new variable gets storage, then an existing array is grown,
// and only then is the value written.
void StoreNumber(const ScriptRef &t, const ScriptValue &value) {
    ScriptValue &var = gVar[t.var];
    const u32 type = value.type;
    const char *kind = type == kScriptInt ? "int" : type == kScriptFloat ? "float" : "vector";
    // An existing variable keeps its type, for plain values as well as arrays: after $a = 1, the
    // assignment $a = 1.5 ends here. The type of a new variable is not yet meaningful, so it is
    // not compared.
    if (!newvar && var.type != type) {
        if (type == kScriptInt)
            CantSet("WARNING: attempt to put an integer value in an array of non-integers");
        if (type == kScriptFloat)
            CantSet("WARNING: attempt to put a float value in an array of non-float");
        CantSet("WARNING: attempt to put a vector value in an array of non-vector");
    }
    // One assignment cannot tell how many rows a 2-D array should have, and the rows fix where
    // each column starts, so the script must declare it first.
    if (newvar && t.j >= 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "WARNING: 2D arrays need to be initialized with maximum boundaries. For ex. "
                      "$X = (%s)[10][10];",
                      kind);
        CantSet(text);
    }
    const std::size_t size = ElementSize(type);
    // The first indexed store makes at least 128 elements. Index 5 gives 128. Index 200 gives 200,
    // which does not yet hold element 200, so the bounds test below grows the array to 328.
    if (newvar && t.i >= 0 && !AllocArray(var, t.i > 127 ? t.i : 128, size))
        CantSet("Not enough memory for array.");
    var.type = type;
    // An absent index is -1 and an absent dimension is 0, so this one test also passes plain
    // variables (-1 < 0 twice) and 1-D arrays (the second index is -1 and dim2 is 0).
    if (!(t.i < var.dim1 && t.j < var.dim2)) {
        // A 2-D array keeps its shape: growing its first index would move every column.
        if (t.j >= 0 || var.dim2 > 0)
            CantSet("WARNING: 2D arrays have a fixed size once allocated. Can't grow.");
        // Growing 128 past the index saves a reallocation at each step when a script fills an
        // array in order. The sum is made in i64 because an index near the top of i32 would
        // overflow; GrowArray refuses such a count.
        if (!GrowArray(var, static_cast<i64>(t.i) + 128, size))
            CantSet("not enough memory to increase array size.");
    }
    // No index: the value goes into the variable itself. A vector is narrowed to f32 here, while
    // array elements below keep the full f64.
    if (t.i < 0) {
        if (type == kScriptVector) {
            for (int k = 0; k < 3; ++k)
                var.value.v[k] = static_cast<f32>(value.value.v[k]);
        } else if (type == kScriptInt) {
            var.value.i = value.value.i;
        } else {
            var.value.f = value.value.f;
        }
        return;
    }
    // Numeric arrays are stored column by column. In a [3][4] array, element [1][2] is at 1 + 2 *
    // 3 = 7. ReadElement uses the same formula, and the two must change together.
    const i64 element = static_cast<i64>(t.i) + static_cast<i64>(t.j < 0 ? 0 : t.j) * var.dim1;
    char *at = static_cast<char *>(var.data) + static_cast<std::size_t>(element) * size;
    if (type == kScriptVector)
        std::memcpy(at, value.value.v, 24);
    else if (type == kScriptInt)
        std::memcpy(at, &value.value.i, 4);
    else
        std::memcpy(at, &value.value.f, 4);
}

// 0 stored, 1 refused (a warning was shown).
i32 StoreString(const ScriptRef &t, const char *text) {
    ScriptValue &var = gVar[t.var];
    if (newvar) {
        if (t.i >= 0) {
            ScriptNotice("WARNING: string arrays need to be initialized with maximum boundaries. "
                         "For ex. $X = (string)[2][10]; "
                         "for two string of 10 chars");
            return 1;
        }
        var.type = kScriptString;
    } else if (var.type != kScriptString) {
        ScriptNotice("WARNING: attempt to put a string in an array of non-string");
        return 1;
    }
    // A plain string variable has dim1 0, so any index is refused here: its characters can be read
    // by index but not written.
    if (!(t.i < var.dim1 && t.j < var.dim2)) {
        ScriptNotice("WARNING: string arrays have a fixed size once allocated. Can't grow.");
        return 1;
    }
    if (t.i < 0) {
        // A variable is given the whole text or nothing (a row of a string array keeps the
        // room its declaration gave it, below).
        NeedTextRoom(std::strlen(text), kScriptStringMax);
        std::snprintf(var.value.s, kScriptStringMax + 1, "%s", text);
    } else if (t.j < 0) {
        // String arrays are stored row by row, unlike numeric ones, so that each string is
        // contiguous. With [2][10], row 1 starts at byte 10.
        char *row = static_cast<char *>(var.data) + static_cast<std::size_t>(t.i) * var.dim2;
        // strncpy adds no terminator when the text fills the space, so the last column is set to
        // zero afterwards. A row declared with 10 columns keeps 9 characters and longer text is
        // cut. Declare makes string arrays with at least one column, so dim2 - 1 is not negative.
        std::strncpy(row, text, static_cast<std::size_t>(var.dim2 - 1));
        row[var.dim2 - 1] = 0;
    } else {
        // Only the first character is stored; an empty text stores a zero, which ends the row at
        // that column when it is read whole.
        static_cast<char *>(var.data)[static_cast<std::size_t>(t.i) * var.dim2 + t.j] = text[0];
    }
    return 0;
}

// Whether a variable other than entry `except` holds the stream.
bool StreamHeldElsewhere(std::FILE *f, i32 except) {
    for (i32 k = 0; k < kScriptVarSlots; ++k)
        if (k != except && gVar[k].type == kScriptFile && gVar[k].value.file == f) return true;
    return false;
}

} // namespace

// ---- the table ---------------------------------------------------------------------------

std::size_t ScriptArrayBytes(i64 count, std::size_t size) {
    // Zero doubles as the failure result, so callers test the size before they allocate and never
    // ask for an empty block.
    if (count < 1) return 0;
    const u64 bytes = static_cast<u64>(count) * size;
    if (bytes > kMaxArrayBytes) return 0;
    return static_cast<std::size_t>(bytes);
}

// Does not free storage the variable already has, so it is meant for an entry just created, whose
// data is null.
bool AllocArray(ScriptValue &var, i64 count, std::size_t size) {
    // dim1 is an i32, so a count it cannot hold is refused before the size is worked out.
    const std::size_t bytes = count <= INT32_MAX ? ScriptArrayBytes(count, size) : 0;
    void *data = bytes ? std::calloc(1, bytes) : nullptr;
    if (!data) return false;
    var.data = data;
    var.dim1 = static_cast<i32>(count);
    var.dim2 = 0;
    return true;
}

// count must be at least the present dim1, because the part to clear is the difference of the two
// sizes. A variable without storage is allowed: realloc of null allocates, and the old size counts
// as 0.
bool GrowArray(ScriptValue &var, i64 count, std::size_t size) {
    const std::size_t bytes = count <= INT32_MAX ? ScriptArrayBytes(count, size) : 0;
    void *data = bytes ? std::realloc(var.data, bytes) : nullptr;
    // When realloc fails the old block stays valid, and var.data still points to it because the
    // result was kept apart.
    if (!data) return false;
    // The added elements start at zero rather than at whatever the heap held.
    const std::size_t old = static_cast<std::size_t>(var.data ? var.dim1 : 0) * size;
    std::memset(static_cast<char *>(data) + old, 0, bytes - old);
    var.data = data;
    var.dim1 = static_cast<i32>(count);
    return true;
}

ScriptRef PopAssignTarget() {
    if (gStackDepth <= 0) ScriptFail("can't set variable");
    return gStack[--gStackDepth];
}

// Used entries lie together at the start of the table and the first empty name ends it, so an
// entry must not be blanked in the middle.
i32 FindVariable(const char *name) {
    for (i32 k = 0; k < kScriptVarSlots && gVar[k].name[0]; ++k)
        if (std::strcmp(gVar[k].name, name) == 0) return k;
    return -1;
}

i32 FindOrCreateVariable(const char *name) {
    i32 k = 0;
    for (; k < kScriptVarSlots && gVar[k].name[0]; ++k)
        if (std::strcmp(gVar[k].name, name) == 0) return k;
    // The limit leaves room for the empty name written after the new entry, so kScriptMaxVars must
    // stay below kScriptVarSlots.
    if (k >= kScriptMaxVars) ScriptFail("Sorry, too many variables in script.");
    ScriptValue &v = gVar[k];
    std::snprintf(v.name, sizeof v.name, "%s", name);
    v.dim1 = v.dim2 = 0;
    v.data = nullptr;
    // Moves the end mark of the table. Without it, a name left in the next slot would be found
    // again.
    gVar[k + 1].name[0] = 0;
    // Only ever set here, so callers clear newvar before the call when they need to tell a new
    // variable from an old one.
    newvar = 1;
    return k;
}

// The snapshots are released before the table that this function frees. Null data and zero
// dimensions make a second call harmless, as free ignores null.
void FreeArray(ScriptValue &var) {
    FreeSurfaceSnapshots(var);
    std::free(var.data);
    var.data = nullptr;
    var.dim1 = var.dim2 = 0;
}

void FreeArrays() {
    for (ScriptValue &v : gVar)
        FreeArray(v);
}

void ReleaseVariables() {
    FreeArrays();
    for (i32 k = 0; k < kScriptVarSlots; ++k) {
        ScriptValue &v = gVar[k];
        // Each stream once: a copied file variable holds the same stream.
        if (v.type == kScriptFile && v.value.file && !StreamHeldElsewhere(v.value.file, k))
            CloseScriptStream(v.value.file);
        // Clearing the entry as the loop goes on is what closes a shared stream once: with two
        // holders, the first sees the second and leaves the stream open, and the second then finds
        // no other holder and closes it.
        v.value.file = nullptr;
        v.type = kScriptNone;
    }
}

void UnknownVariable(const char *name) {
    char text[80];
    std::snprintf(text, sizeof text, "uninitialized variable (%s)", name);
    yyerror(text);
    ScriptFail("non existent var");
}

// Takes the target off the stack even when StoreString refuses the text, so the stack stays
// balanced. The result is that of StoreString, 0 or 1.
i32 SetStringVariable(const char *text) {
    const ScriptRef t = PopAssignTarget();
    return StoreString(t, text);
}

// ---- assignment and declaration ------------------------------------------------------------

void Target(ParseValue &out, const ParseValue &name, const ParseValue *i, const ParseValue *j) {
    out = name;
    // Recorded even where nothing executes, because Declare rejects an indexed target as a syntax
    // error in skipped code too.
    out.indexed = static_cast<u8>(j ? 2 : i ? 1 : 0);
    out.i = out.j = -1;
    if (!Exec()) return;
    if (i) out.i = ArgInt(i->v);
    if (j) out.j = ArgInt(j->v);
}

// First half of an assignment: finds or creates the variable and pushes the target, which
// AssignStore pops once the value is known. newvar must keep its value between the two halves,
// since the store relies on it.
void AssignBegin(const ParseValue &target) {
    if (!Exec()) return;
    newvar = 0;
    selDepth = 0;
    const i32 var = FindOrCreateVariable(target.text);
    // A negative index has to stop here, because the store functions take -1 to mean that no index
    // was given.
    if ((target.indexed >= 1 && target.i < 0) || (target.indexed == 2 && target.j < 0))
        ScriptFail("Negative array index");
    if (gStackDepth >= kScriptRefStack) ScriptFail("too many assignments in progress");
    gStack[gStackDepth++] = ScriptRef{var, target.i, target.j};
}

// Numbers and strings must match the type of an existing variable, while a matrix or a file
// replaces whatever it held. Each branch takes exactly one target off the stack or leaves that to
// the function it calls.
void AssignStore(const ParseValue &value) {
    if (!Exec()) return;
    const ScriptValue &v = Known(value.v);
    switch (v.type) {
    case kScriptInt:
    case kScriptFloat:
    case kScriptVector:
        StoreNumber(PopAssignTarget(), v);
        return;
    case kScriptString:
        if (SetStringVariable(v.value.s)) ScriptFail("can't set variable");
        return;
    case kScriptMatrix: {
        const ScriptRef t = PopAssignTarget();
        ScriptValue &var = gVar[t.var];
        FreeArray(var);
        for (int k = 0; k < 15; ++k)
            var.value.m[k] = static_cast<f32>(v.value.m[k]);
        var.type = kScriptMatrix;
        return;
    }
    case kScriptFile: {
        // The variable holds the stream even when the open failed (the caller then stops).
        const ScriptRef t = PopAssignTarget();
        // Assigning a stream to the variable that already holds it must not close it, hence the
        // comparison with the new stream below.
        ScriptValue &var = gVar[t.var];
        // The stream the variable held is closed, unless another variable holds it too.
        if (var.type == kScriptFile && var.value.file && var.value.file != v.value.file &&
            !StreamHeldElsewhere(var.value.file, t.var))
            CloseScriptStream(var.value.file);
        FreeArray(var);
        var.type = kScriptFile;
        var.value.file = v.value.file;
        return;
    }
    case kScriptSelection:
        // The target is still on the reference stack at this point.
        StoreSelectionValue(v);
        return;
    default:
        ScriptFail("Don't know how to set this kind of variable");
    }
}

void Declare(const ParseValue &target, const ParseValue &decl, const ParseValue &n,
             const ParseValue *m) {
    // Forms the language does not have are syntax errors, also where nothing executes.
    if (target.indexed || (decl.code == kScriptString && !m)) {
        yyerror("syntax error");
        throw ScriptError{1};
    }
    if (!Exec()) return;
    newvar = 0;
    selDepth = 0;
    const i32 rows = ArgInt(n.v);
    const i32 cols = m ? ArgInt(m->v) : 0;
    const i32 var = FindOrCreateVariable(target.text);
    // An existing name is refused whatever it holds, so a declaration never has old storage to
    // free.
    if (!newvar) {
        if (!m)
            ScriptFail("Sorry, this variable is already used. Allocating arrays need new variables "
                       "names.");
        ScriptFail("Sorry, this variable is already used. 2D arrays need new variables names.");
    }
    ScriptValue &v = gVar[var];
    const u32 type = static_cast<u32>(decl.code);
    // Columns are tested apart because two negative sizes would give a positive product: -2 rows
    // by -3 columns would pass as 6 elements. The -1 makes ScriptArrayBytes return 0, which ends
    // in the memory error.
    const i64 count = m ? (cols < 1 ? -1 : static_cast<i64>(rows) * cols) : rows;
    const std::size_t bytes = ScriptArrayBytes(count, ElementSize(type));
    void *data = bytes ? std::calloc(1, bytes) : nullptr;
    if (!data) ScriptFail("WARNING: not enough memory for array.");
    v.type = type;
    v.dim1 = rows;
    v.dim2 = cols;
    v.data = data;
}

// ---- reading ---------------------------------------------------------------------------

void ReadVariable(ParseValue &out, const ParseValue &name) {
    out = ParseValue{};
    // The name is kept even in skipped code and for unknown variables, so that the caller can
    // still use the word itself.
    std::memcpy(out.text, name.text, sizeof out.text);
    if (!Exec()) return;
    const i32 k = FindVariable(name.text);
    if (k < 0) {
        // Reported where the value is used: a command may take the name of a variable that
        // does not exist and go on ("print on").
        out.v.type = kScriptUnknownVar;
        std::snprintf(out.v.name, sizeof out.v.name, "%.23s", name.text);
        return;
    }
    out.v = gVar[k];
    // The copy must not share the array pointer, which belongs to the table entry and may be moved
    // by GrowArray or freed. Reading an array by its bare name therefore gives only the plain
    // value.
    out.v.data = nullptr;
    out.v.dim1 = out.v.dim2 = 0;
    // A selection variable read as an operand fills a selection level.
    if (out.v.type == kScriptSelection) out.v = ExpandSelectionValue(gVar[k]);
}

// Reads one element of an array or, for a variable without one, a component of a vector or a
// character of a string. Array storage takes precedence when there is any.
void ReadElement(ParseValue &out, const ParseValue &name, const ParseValue *i,
                 const ParseValue *j) {
    out = ParseValue{};
    if (!Exec()) return;
    const i32 k = FindVariable(name.text);
    if (k < 0) UnknownVariable(name.text);
    const i32 a = ArgInt(i->v);
    const i32 b = j ? ArgInt(j->v) : 0;
    const ScriptValue &var = gVar[k];
    const char *bounds = "Array index out of array boundaries";
    if (var.data) {
        if (a < 0 || a >= var.dim1 || (j && (b < 0 || b >= var.dim2))) ScriptFail(bounds);
        // Same column layout as in StoreNumber. With a single index b is 0, so a 2-D numeric array
        // gives its first column.
        const std::size_t element =
            static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * var.dim1;
        const char *base = static_cast<const char *>(var.data);
        switch (var.type) {
        case kScriptInt: {
            i32 x;
            std::memcpy(&x, base + element * 4, 4);
            out.v = MakeInt(x);
            return;
        }
        case kScriptFloat: {
            f32 x;
            std::memcpy(&x, base + element * 4, 4);
            out.v = MakeFloat(x);
            return;
        }
        case kScriptVector: {
            f64 x[3];
            std::memcpy(x, base + element * 24, 24);
            out.v = MakeVector(x[0], x[1], x[2]);
            return;
        }
        case kScriptString: {
            const char *row = base + static_cast<std::size_t>(a) * var.dim2;
            if (j) {
                const char one[2] = {row[b], 0};
                out.v = MakeString(one);
            } else {
                char text[kScriptStringMax + 1];
                // The precision stops the read at the end of the row, since a row filled character
                // by character may hold no terminator.
                std::snprintf(text, sizeof text, "%.*s", var.dim2, row);
                out.v = MakeString(text);
            }
            return;
        }
        default:
            break;
        }
        if (j) ScriptFail("Array does not contain int float vector or chars.");
        ScriptFail("Array does not contain int float or vector or string.");
    }
    if (!j && var.type == kScriptVector) {
        if (a < 0 || a > 2) ScriptFail(bounds);
        out.v = MakeFloat(static_cast<f32>(var.value.v[a]));
        return;
    }
    if (!j && var.type == kScriptString) {
        // The index must be below the length, so an empty string has no valid index.
        if (a < 0 || a >= static_cast<i32>(std::strlen(var.value.s))) ScriptFail(bounds);
        const char one[2] = {var.value.s[a], 0};
        out.v = MakeString(one);
        return;
    }
    if (j) ScriptFail("Array does not contain int float vector or chars.");
    ScriptFail("Array does not contain int float or vector or string.");
}

// The prefix form returns the new value and the postfix form the old one: with 5 and step 1, the
// results are 6 and 5. Only the plain value is changed, never an array element.
void Increment(ParseValue &out, const ParseValue &name, i32 step, bool prefix) {
    out = ParseValue{};
    if (!Exec()) return;
    const i32 k = FindVariable(name.text);
    if (k < 0) ScriptFail("Attempt to increment an unknown variable.");
    ScriptValue &var = gVar[k];
    if (var.type == kScriptInt) {
        const i32 before = var.value.i;
        // The sum is made unsigned because signed overflow is undefined; 2147483647 plus 1 wraps
        // to -2147483648.
        var.value.i = static_cast<i32>(static_cast<u32>(before) + static_cast<u32>(step));
        out.v = MakeInt(prefix ? var.value.i : before);
    } else if (var.type == kScriptFloat) {
        const f32 before = var.value.f;
        var.value.f = before + static_cast<f32>(step);
        out.v = MakeFloat(prefix ? var.value.f : before);
    } else {
        ScriptFail("Don't know how to increment this kind of variable");
    }
}

} // namespace ormex
