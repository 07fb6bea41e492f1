// The program settings that scripts set and read by name, and the other "set" statements.
//
// Every store is checked against the range of its setting: a value that does not fit the
// setting's width, a light other than 0 to 2, a current layer that is not loaded, or a
// change of the number of loaded layers stops the script instead of writing a bad value
// that every later loop would use.
#include <cmath>
#include <cstring>
#include <string>

#include "measure/motif.h"
#include "model/records.h"
#include "render/scene.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/selections.h"
#include "script/vars.h"
#include "settings/settings.h"

namespace ormex {

namespace {

enum class Width { kU8, kI16, kU16, kU32, kF32, kText };

struct ProgramVariable {
    const char *name;
    void *address;
    Width width;
    // The range a store must fall in; for the layer settings it is computed (below).
    i64 lo, hi;
};

constexpr i64 kI16Lo = -32768, kI16Hi = 32767;

// The table of the settings scripts may set and read by name.
const ProgramVariable *Table(std::size_t *count) {
    static const ProgramVariable table[] = {
        {"gDotDensity", &gDotDensity, Width::kI16, 0, kI16Hi},
        {"gCurrentOS", gCurrentOS, Width::kText, 0, 0},
        {"gReconstructSidechain", &gReconstructSidechain, Width::kI16, 0, 255},
        {"gShowConnectAlert", &gShowConnectAlert, Width::kU8, 0, 255},
        {"gShowHETATMAlert", &gShowTreatedAsHETATMAlert, Width::kU8, 0, 255},
        {"gIgnoreWater", &gLoadProtPrefs.skipWaters, Width::kU8, 0, 255},
        {"gPartialOccupancyWarning", &gPartialOccupancyWarning, Width::kU8, 0, 255},
        {"gSurfaceExcludeSelection", &gSurfaceExcludeSelection, Width::kI16, 0, 255},
        {"SolidRendering", &gGLcomplexRendering, Width::kU32, 0, 255},
        {"gLineWidth", &gLineWidth, Width::kF32, 0, 0},
        {"gSurfTransparency", &gSurfTransparency, Width::kI16, kI16Lo, kI16Hi},
        {"slab", &slab, Width::kU8, 0, 255},
        {"active_layer", &currentControlLayer, Width::kI16, 0, 0},
        {"nbLayer", &nbLayer, Width::kI16, 0, 0},
        {"gExtraDistConstraint", &gExtraDistContraint, Width::kF32, 0, 0},
        {"gSimOpenGap", &gSimOpenGap, Width::kI16, kI16Lo, kI16Hi},
        {"gSimExtendGap", &gSimExtendGap, Width::kI16, kI16Lo, kI16Hi},
    };
    *count = sizeof table / sizeof table[0];
    return table;
}

const ProgramVariable *FindProgramVariable(const char *name) {
    std::size_t n = 0;
    const ProgramVariable *t = Table(&n);
    for (std::size_t k = 0; k < n; ++k)
        if (std::strcmp(t[k].name, name) == 0) return &t[k];
    ScriptFail("Unknown program variable");
}

// The program variable between the two halves of "set NAME = value".
const ProgramVariable *gPending = nullptr;

bool Is(const ParseValue &w, const char *text) {
    return std::strcmp(w.text, text) == 0;
}

void Need(const ParseValue &w, const char *text) {
    if (!Is(w, text)) ScriptSyntaxError();
}

void StoreInt(const ProgramVariable &var, i32 value) {
    i64 lo = var.lo, hi = var.hi;
    if (var.address == &currentControlLayer) {
        // The current layer must be a loaded layer.
        lo = 0;
        hi = nbLayer;
    } else if (var.address == &nbLayer) {
        // The number of layers follows the layers loaded: a script cannot change it.
        lo = hi = nbLayer;
    }
    if (value < lo || value > hi)
        ScriptFailf("value %d out of range for %s (%lld to %lld)", value, var.name,
                    static_cast<long long>(lo), static_cast<long long>(hi));
    switch (var.width) {
    case Width::kU8:
        *static_cast<u8 *>(var.address) = static_cast<u8>(value);
        break;
    case Width::kI16:
        *static_cast<i16 *>(var.address) = static_cast<i16>(value);
        break;
    case Width::kU16:
        *static_cast<u16 *>(var.address) = static_cast<u16>(value);
        break;
    case Width::kU32:
        *static_cast<u32 *>(var.address) = static_cast<u32>(value);
        break;
    default:
        break;
    }
}

i32 LightNumber(const ParseValue &n) {
    const i32 k = ArgInt(n.v);
    if (k < 0 || k > 2) ScriptFailf("light %d does not exist (lights 0 to 2)", k);
    return k;
}

// A colour component from 0 to 1 as a 16-bit component.
u16 Component(f64 c) {
    if (!(c >= 0.0 && c <= 1.0)) ScriptFail("colour components go from 0 to 1");
    return static_cast<u16>(c * 65535.0);
}

i16 Short(const ParseValue &v) {
    const i32 x = ArgInt(v.v);
    if (x < kI16Lo || x > kI16Hi)
        ScriptFailf("value %d out of range (%lld to %lld)", x, static_cast<long long>(kI16Lo),
                    static_cast<long long>(kI16Hi));
    return static_cast<i16>(x);
}

} // namespace

void SetProgramBegin(const ParseValue &name) {
    if (!Exec()) return;
    gPending = FindProgramVariable(name.text);
}

void SetProgramStore(const ParseValue &value) {
    if (!Exec()) return;
    const ProgramVariable *var = gPending;
    gPending = nullptr;
    if (!var) ScriptFail("Unknown program variable");
    const ScriptValue &v = Known(value.v);
    const bool number = var->width != Width::kF32 && var->width != Width::kText;
    if (v.type == kScriptInt) {
        if (!number) {
            yyerror("bad type for internal variable");
            return;
        }
        StoreInt(*var, v.value.i);
    } else if (v.type == kScriptFloat) {
        if (var->width != Width::kF32) {
            yyerror("bad type for internal variable");
            return;
        }
        if (!std::isfinite(v.value.f) || v.value.f < 0)
            ScriptFailf("value out of range for %s (0 or more)", var->name);
        *static_cast<f32 *>(var->address) = v.value.f;
    } else if (v.type == kScriptString) {
        if (var->width != Width::kText || std::strlen(v.value.s) > 7) {
            yyerror("bad type for internal variable");
            return;
        }
        std::snprintf(static_cast<char *>(var->address), 8, "%s", v.value.s);
    } else {
        ScriptFail("Don't know how to set this kind of variable");
    }
}

void GetProgramVariable(ParseValue &out, const ParseValue &name) {
    out = ParseValue{};
    if (!Exec()) return;
    const ProgramVariable *var = FindProgramVariable(name.text);
    switch (var->width) {
    case Width::kU8:
        out.v = MakeInt(*static_cast<const u8 *>(var->address));
        break;
    case Width::kI16:
        out.v = MakeInt(*static_cast<const i16 *>(var->address));
        break;
    case Width::kU16:
        out.v = MakeInt(*static_cast<const u16 *>(var->address));
        break;
    case Width::kU32:
        // The setting is read through its first byte, as it is set.
        out.v = MakeInt(static_cast<i32>(*static_cast<const u32 *>(var->address) & 0xFF));
        break;
    case Width::kF32:
        out.v = MakeFloat(*static_cast<const f32 *>(var->address));
        break;
    case Width::kText:
        out.v = MakeString(static_cast<const char *>(var->address));
        break;
    }
}

void SetCoord(const ParseValue &coord, const ParseValue &atom, const ParseValue &sel,
              const ParseValue &to) {
    Need(coord, "coord");
    if (!Exec()) return;
    selDepth = 0;
    const ScriptValue s = ExpandSelectionVariable(sel.text);
    f64 xyz[3];
    ArgVector(to.v, xyz);
    ShowSelectionValue(s);
    selDepth = 0;
    const i32 l = s.value.sel.layer;
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        GroupRecord *G = PDB[l].groups[g];
        if (!(G->flags & kGroupSelected)) continue;
        const AtomRecord *atoms = PDB[l].atoms[g];
        for (u32 a = 0; a < G->atomCount; ++a) {
            if (std::strncmp(atoms[a].name, atom.text, 4) != 0) continue;
            for (int k = 0; k < 3; ++k)
                G->coords()[a][k] = xyz[k];
            return;
        }
    }
    ScriptFail("couldn't set coord. Atom name not present in selection.");
}

void SetCaTrace(const ParseValue &word, const ParseValue &onOff, const ParseValue &forWord,
                const ParseValue &layer) {
    Need(word, "ca_trace");
    if (!Is(onOff, "on") && !Is(onOff, "off")) ScriptSyntaxError();
    Need(forWord, "for");
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    if (Is(onOff, "on"))
        PDB[l].flags |= kLayerCATrace;
    else
        PDB[l].flags &= ~kLayerCATrace;
}

void SetLightOn(const ParseValue &light, const ParseValue &n, const ParseValue &onOff) {
    Need(light, "light");
    if (!Is(onOff, "on") && !Is(onOff, "off")) ScriptSyntaxError();
    if (!Exec()) return;
    Q3myPointLight[LightNumber(n)].on = Is(onOff, "on") ? 1 : 0;
}

void SetLightValue(const ParseValue &light, const ParseValue &n, const ParseValue &value,
                   bool position) {
    Need(light, "light");
    if (!Exec()) return;
    LightSource &s = Q3myPointLight[LightNumber(n)];
    if (position) {
        f64 xyz[3];
        ArgVector(value.v, xyz);
        s.x = static_cast<f32>(xyz[0]);
        s.y = static_cast<f32>(xyz[1]);
        s.z = static_cast<f32>(xyz[2]);
        return;
    }
    const f64 intensity = ArgFloat(value.v);
    if (!(intensity >= 0.0 && intensity <= 1.0)) ScriptFail("light intensity goes from 0 to 1");
    s.intensity = static_cast<f32>(intensity);
}

void SetKind(const ParseValue &what, const ParseValue &w2, const ParseValue *w3,
             const ParseValue &value) {
    // "label render kind to", "label kind to", "surface render kind to", "surface
    // transparency to".
    enum { kLabelType, kLabelKind, kSurfaceKind, kSurfaceTransparency } which;
    if (Is(what, "label") && w3 && Is(w2, "render") && Is(*w3, "kind"))
        which = kLabelType;
    else if (Is(what, "label") && !w3 && Is(w2, "kind"))
        which = kLabelKind;
    else if (Is(what, "surface") && w3 && Is(w2, "render") && Is(*w3, "kind"))
        which = kSurfaceKind;
    else if (Is(what, "surface") && !w3 && Is(w2, "transparency"))
        which = kSurfaceTransparency;
    else
        ScriptSyntaxError();
    if (!Exec()) return;
    switch (which) {
    case kLabelType:
        gLabelType = Short(value);
        break;
    case kLabelKind:
        gLabelDisplayKind = Short(value);
        break;
    case kSurfaceKind: {
        const i32 x = ArgInt(value.v);
        if (x < 0 || x > 65535) ScriptFailf("value %d out of range (0 to 65535)", x);
        gSurfaceRenderKind = static_cast<u16>(x);
        break;
    }
    case kSurfaceTransparency:
        gSurfTransparency = Short(value);
        break;
    }
}

void SetRenderSize(const ParseValue &render, const ParseValue &size, const ParseValue &w,
                   const ParseValue &h) {
    Need(render, "render");
    Need(size, "size");
    if (!Exec()) return;
    // Accepted without effect; the values are still checked.
    ArgInt(w.v);
    ArgInt(h.v);
}

void SetBackground(const ParseValue &background, const ParseValue &colour) {
    Need(background, "background");
    if (!Exec()) return;
    f64 rgb[3];
    ArgVector(colour.v, rgb);
    const u16 r = Component(rgb[0]), g = Component(rgb[1]), b = Component(rgb[2]);
    Q3DbgColor = RGBColor{r, g, b};
}

void SetAtomColour(const ParseValue &atom, const ParseValue &, const ParseValue &colour) {
    Need(atom, "atom");
    if (!Exec()) return;
    // Accepted without effect.
    f64 rgb[3];
    ArgVector(colour.v, rgb);
}

void SetBfactorFrom(const ParseValue &bfactor, const ParseValue &from, const ParseValue &a,
                    const ParseValue &b) {
    Need(bfactor, "bfactor");
    Need(from, "from");
    if (!Exec()) return;
    // Accepted without effect; the layers must exist.
    OneLayer(a);
    OneLayer(b);
}

void SetLoop(const ParseValue &layer, const ParseValue &loop, const ParseValue &n) {
    Need(loop, "loop");
    if (!Exec()) return;
    // Accepted without effect.
    OneLayer(layer);
    ArgInt(n.v);
}

void BadSet() {
    // Raised whether or not the statement executes.
    ScriptFail("Badly formed SET expression: variable name or '=' is missing: ");
}

} // namespace ormex
