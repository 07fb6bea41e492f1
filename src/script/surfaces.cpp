// Surface variables: snapshots of a layer's molecular surface kept in a script variable
// ($S[i] = surface of L), and the surface overlap of two layers as a value.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/window_records.h"
#include "core/window_record.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/records.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/selections.h"
#include "script/vars.h"

namespace ormex {

namespace {

struct SurfaceSnapshotRecord {
    u32 nbVertices;
    u32 nbTriangles;
    SurfaceVertex *vertices;    // owned copy
    SurfaceTriangle *triangles; // owned copy
    f32 lo[3], hi[3];           // bounding box of the vertices
};

constexpr i32 kFirstSnapshots = 128;

[[noreturn]] void CantCopy(const char *warning) {
    if (warning) ScriptNotice(warning);
    ScriptFail("can't copy surface");
}

void FreeSnapshot(SurfaceSnapshotRecord &s) {
    std::free(s.vertices);
    std::free(s.triangles);
    s = SurfaceSnapshotRecord{};
}

} // namespace

void FreeSurfaceSnapshots(ScriptValue &var) {
    if (var.type != kScriptSurface || !var.data) return;
    auto *table = static_cast<SurfaceSnapshotRecord *>(var.data);
    for (i32 k = 0; k < var.dim1; ++k)
        FreeSnapshot(table[k]);
}

void SurfaceSnapshot(const ParseValue &surface, const ParseValue &layer) {
    if (std::strcmp(surface.text, "surface") != 0) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    const ScriptRef t = PopAssignTarget();
    ScriptValue &var = gVar[t.var];
    if (t.j >= 0) CantCopy("WARNING: surfaces are kept in one-dimensional arrays");
    if (t.i < 0) {
        // Without an index the variable becomes a surface variable and nothing is copied;
        // the array of another kind that it may hold is not taken over.
        if (!newvar && var.type != kScriptSurface && var.data)
            CantCopy("WARNING: attempt to put a surface in an array of non-surface");
        var.type = kScriptSurface;
        return;
    }
    // An element goes only into a surface variable, or into a variable this statement made.
    if (!newvar && var.type != kScriptSurface)
        CantCopy("WARNING: attempt to put a surface in an array of non-surface");
    // A new variable starts with a table of 128 empty snapshots; the table grows to the index
    // plus 128, the added snapshots empty.
    if (newvar && !AllocArray(var, kFirstSnapshots, sizeof(SurfaceSnapshotRecord)))
        CantCopy("WARNING: out of memory");
    var.type = kScriptSurface;
    if (t.i >= var.dim1 &&
        !GrowArray(var, static_cast<i64>(t.i) + kFirstSnapshots, sizeof(SurfaceSnapshotRecord)))
        CantCopy("WARNING: realloc failed.");
    SurfaceSnapshotRecord &s = static_cast<SurfaceSnapshotRecord *>(var.data)[t.i];
    FreeSnapshot(s);
    const LayerRecord &L = PDB[l];
    const u32 nv = L.surfVertices ? L.nbSurfaceVertices : 0;
    const u32 nt = L.surfTriangles ? L.nbSurfaceTriangles : 0;
    SurfaceVertex *v =
        nv ? static_cast<SurfaceVertex *>(std::malloc(nv * sizeof(SurfaceVertex))) : nullptr;
    SurfaceTriangle *tr =
        nt ? static_cast<SurfaceTriangle *>(std::malloc(nt * sizeof(SurfaceTriangle))) : nullptr;
    if ((nv && !v) || (nt && !tr)) {
        std::free(v);
        std::free(tr);
        CantCopy("not enough mem for surface");
    }
    if (nv) std::memcpy(v, L.surfVertices, nv * sizeof(SurfaceVertex));
    if (nt) std::memcpy(tr, L.surfTriangles, nt * sizeof(SurfaceTriangle));
    s.nbVertices = nv;
    s.nbTriangles = nt;
    s.vertices = v;
    s.triangles = tr;
    for (int k = 0; k < 3; ++k) {
        s.lo[k] = 1e10f;
        s.hi[k] = -1e10f;
    }
    for (u32 k = 0; k < nv; ++k) {
        const f32 p[3] = {v[k].x, v[k].y, v[k].z};
        for (int c = 0; c < 3; ++c) {
            if (p[c] < s.lo[c]) s.lo[c] = p[c];
            if (p[c] > s.hi[c]) s.hi[c] = p[c];
        }
    }
}

void SurfaceRestore(const ParseValue &surface, const ParseValue &layer, const ParseValue &name,
                    const ParseValue &index) {
    if (std::strcmp(surface.text, "surface") != 0) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    const i32 k = FindVariable(name.text);
    if (k < 0) {
        // A note: the statement does nothing and the script goes on.
        char text[80];
        std::snprintf(text, sizeof text, "uninitialized variable (%.23s)", name.text);
        yyerror(text);
        return;
    }
    const i32 i = ArgInt(index.v);
    const ScriptValue &var = gVar[k];
    if (!var.data) return;
    if (i < 0 || i >= var.dim1) ScriptFail("Array index out of array boundaries");
    if (var.type != kScriptSurface) ScriptFail("bad var type for surface");
    const SurfaceSnapshotRecord &s = static_cast<const SurfaceSnapshotRecord *>(var.data)[i];
    // The copies are made before the layer's surface goes, so a failure leaves it whole.
    SurfaceVertex *v =
        s.nbVertices
            ? static_cast<SurfaceVertex *>(std::malloc(s.nbVertices * sizeof(SurfaceVertex)))
            : nullptr;
    SurfaceTriangle *tr =
        s.nbTriangles
            ? static_cast<SurfaceTriangle *>(std::malloc(s.nbTriangles * sizeof(SurfaceTriangle)))
            : nullptr;
    if ((s.nbVertices && !v) || (s.nbTriangles && !tr)) {
        std::free(v);
        std::free(tr);
        ScriptFail("not enough memory for surface");
    }
    if (v) std::memcpy(v, s.vertices, s.nbVertices * sizeof(SurfaceVertex));
    if (tr) std::memcpy(tr, s.triangles, s.nbTriangles * sizeof(SurfaceTriangle));
    DestroySurface(static_cast<i16>(l));
    LayerRecord &L = PDB[l];
    L.surfVertices = v;
    L.surfTriangles = tr;
    L.nbSurfaceVertices = s.nbVertices;
    L.nbSurfaceTriangles = s.nbTriangles;
}

void SurfaceOverlap(const ParseValue &surface, const ParseValue &overlap, const ParseValue &a,
                    const ParseValue &b) {
    if (std::strcmp(surface.text, "surface") != 0 || std::strcmp(overlap.text, "overlap") != 0)
        ScriptSyntaxError();
    if (!Exec()) return;
    const i32 la = OneLayer(a), lb = OneLayer(b);
    f32 value = 0.0f;
    if (PDB[la].nbSurfaceTriangles && PDB[la].surfTriangles && PDB[lb].nbSurfaceTriangles &&
        PDB[lb].surfTriangles) {
        KillWindow(&CavityWind);
        const i16 saved = currentControlLayer;
        currentControlLayer = static_cast<i16>(la);
        value = QuantifySurfaceOverlap(static_cast<i16>(la), static_cast<i16>(lb));
        currentControlLayer = saved;
    }
    ParseValue v{};
    v.v = MakeFloat(value);
    AssignStore(v);
}

} // namespace ormex
