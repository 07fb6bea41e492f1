// The script functions that read the molecular data (residues, selections, layers) and
// those that compute values from it (identity and similarity, H-bond, clash, energy and
// surface figures), with the string functions substring, id_score and sim_score and the
// question to the user.
//
// Every residue, group and piece index is checked against its table: a residue reference
// beyond its layer gives the fixed values of each function, and a group or piece index
// that names nothing in hbondcount, clashcount, energy, vol and area stops the script.
#include <cmath>
#include <cstring>
#include <string>

#include "align/align_select.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "app/cavity_window.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "maps/surface.h"
#include "model/accessibility.h"
#include "model/clash.h"
#include "model/codons.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "model/structure_edit.h"
#include "model/torsion.h"
#include "render/colour_schemes.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/functions.h"
#include "script/interp.h"
#include "script/selections.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool Is(const char *a, const char *b) {
    return std::strcmp(a, b) == 0;
}

i16 L16(i32 l) {
    return static_cast<i16>(l);
}

// A layer reference given as a value (a function argument).
i32 LayerValue(const ScriptValue &v) {
    const i32 l = ArgLayer(v);
    if (l < 0) ScriptFail("inexistent layer");
    return l;
}

// A residue reference: (layer, group) with two arguments, or (selection) with one: the
// selection becomes its layer's selection and names the first selected amino acid.
struct Residue {
    i32 layer;
    i32 group;
    const GroupRecord *G; // null beyond the layer
};

Residue ResidueOf(const ScriptValue *a, int n) {
    Residue r{};
    if (n == 1) {
        const ScriptValue sel = ArgSelection(a[0]);
        ShowSelectionValue(sel);
        r.layer = sel.value.sel.layer;
        r.group = FindFirstAASelected(L16(r.layer));
    } else {
        r.layer = LayerValue(a[0]);
        r.group = ArgInt(a[1]);
    }
    const LayerRecord &L = PDB[r.layer];
    r.G = (r.group >= 0 && r.group < L.nbGroups && L.groups) ? L.groups[r.group] : nullptr;
    return r;
}

ScriptValue Char(char c) {
    const char s[2] = {c, 0};
    return MakeString(s);
}

i32 SSClass(const GroupRecord &G) {
    return RotamerClass(G.flags);
}

// The rotamer-library block of an amino acid in its secondary-structure class; null for a
// group that is no amino acid of the library.
const RotamerIndex *RotamerBlock(const GroupRecord *G) {
    return G ? RotamerBlockOf(G->kind, RotamerClass(G->flags)) : nullptr;
}

const char *CodonText(const GroupRecord &G) {
    if (G.kind == kKindHetero || G.codon >= kNbCodons) return "NNN";
    return codonTable[G.codon].codon;
}

ScriptValue ResidueFunction(const char *name, const ScriptValue *a, int n) {
    const Residue r = ResidueOf(a, n);
    const GroupRecord *G = r.G;
    if (Is(name, "res"))
        return G ? Char(G->kind == kKindHetero ? '-' : static_cast<char>(G->kind)) : Char('?');
    if (Is(name, "chain")) return Char(G ? G->chain : ' ');
    if (Is(name, "name")) return MakeString(G ? G->name : "");
    if (Is(name, "num")) return MakeInt(G ? ResNumValue(G->resNum) : -1);
    if (Is(name, "codon")) return MakeString(G ? CodonText(*G) : "???");
    if (Is(name, "align_pos")) return MakeInt(G ? G->alignColumn : -1);
    if (Is(name, "ss"))
        return Char(!G ? ' ' : SSClass(*G) == 1 ? 'h' : SSClass(*G) == 2 ? 's' : 'c');
    if (Is(name, "access"))
        return MakeFloat(G ? ComputeAccessForGroup(L16(r.layer), static_cast<u16>(r.group)) * 100.0f
                           : -100.0f);
    if (Is(name, "rotamercount")) {
        const RotamerIndex *b = RotamerBlock(G);
        return MakeInt(b ? b->count : 0);
    }
    if (!G) return MakeFloat(-1.0f);
    f64 phi = 0, psi = 0, omega = 0;
    if (Is(name, "omega")) {
        GetOmega(L16(r.layer), static_cast<u16>(r.group), &omega);
        return MakeFloat(static_cast<f32>(omega));
    }
    GetPhiPsi(L16(r.layer), static_cast<u16>(r.group), &phi, &psi);
    return MakeFloat(static_cast<f32>(Is(name, "phi") ? phi : psi));
}

// ligate G: links the residue and the next group of its layer (both amino acids of one
// chain, as the link tool requires), the carbonyl oxygen left where it is. A residue beyond
// its layer links nothing. Written as a statement; its value is 0.
ScriptValue Ligate(const ScriptValue *a, int n) {
    const Residue r = ResidueOf(a, n);
    if (r.G) DoLigate(L16(r.layer), static_cast<u16>(r.group), 0);
    return MakeInt(0);
}

#define RESIDUE_FUNCTION(word)                                                                     \
    ScriptFunction {                                                                               \
        word, 1, 2, [](const ScriptValue *a, int n) { return ResidueFunction(word, a, n); }        \
    }

// ---- layer functions ---------------------------------------------------------------------

ScriptValue IsSelected(const ScriptValue *a, int n) {
    const i32 l = n == 2 ? LayerValue(a[0]) : currentControlLayer;
    if (!LayerInStack(l)) ScriptFail("inexistent layer");
    const i32 g = ArgInt(a[n - 1]);
    const LayerRecord &L = PDB[l];
    return MakeInt(g >= 0 && g < L.nbGroups && (L.groups[g]->flags & kGroupSelected) ? 1 : 0);
}

// ---- identity and similarity between layers -----------------------------------------------

// The cut-off of similar letters set for the time of a computation.
struct CutoffScope {
    i16 saved;
    explicit CutoffScope(const ScriptValue *c) : saved(gSimilarityCutoff) {
        if (c) {
            const i32 v = ArgInt(*c);
            if (v < -32768 || v > 32767) ScriptFailf("similarity cut-off %d out of range", v);
            gSimilarityCutoff = static_cast<i16>(v);
        }
    }
    ~CutoffScope() { gSimilarityCutoff = saved; }
};

// The selection of a layer kept in the scratch flag for the time of a computation.
struct SelectionScope {
    i16 l;
    explicit SelectionScope(i16 layer) : l(layer) {
        TransferLayerFlag(l, kGroupSelected, kGroupScratch);
    }
    ~SelectionScope() { TransferLayerFlag(l, kGroupScratch, kGroupSelected); }
};

ScriptValue GlobalPercent(const ScriptValue *a, int n, bool similar) {
    const i32 A = LayerValue(a[0]), B = LayerValue(a[1]);
    if (A == B) return MakeFloat(100.0f);
    CutoffScope cut(n == 3 ? &a[2] : nullptr);
    i32 pairs = 0, count = 0;
    {
        SelectionScope sa(L16(A));
        SelectionScope sb(L16(B));
        pairs = DoMenuSelectIdenticalAA(L16(A), L16(B), similar ? 21 : 20);
        SelectGroupsKindRange(L16(A), L16(A), 'A', 'Y', 0);
        count = CountSelected(L16(A));
    }
    gMustRedrawWindow |= kRedrawAlignment;
    return MakeFloat(static_cast<f32>(pairs * 100.0 / count));
}

ScriptValue AlignedPercent(const ScriptValue *a, int n, bool similar) {
    const i32 A = LayerValue(a[0]), B = LayerValue(a[1]);
    if (A == B) return MakeFloat(100.0f);
    CutoffScope cut(n == 3 ? &a[2] : nullptr);
    u32 ident = 0, simil = 0, count = 0;
    SaveSelection(L16(B));
    SelectAll(L16(B), L16(B));
    GetIdentAndSimilinSelection(L16(A), L16(B), &ident, &simil, &count);
    RestoreSelection(L16(B));
    return MakeFloat(static_cast<f32>((similar ? simil : ident) * 100.0 / count));
}

ScriptValue SelectedPercent(const ScriptValue *a, int n, bool similar) {
    const i32 A = LayerValue(a[0]), B = LayerValue(a[1]);
    if (A == B) return MakeFloat(100.0f);
    CutoffScope cut(n == 3 ? &a[2] : nullptr);
    // The k-th selected residue of B with the k-th selected residue of A.
    u32 ident = 0, simil = 0, pairs = 0;
    GetIdentAndSimilinNonAlignedSelection(L16(A), L16(B), &ident, &simil, &pairs);
    return MakeFloat(static_cast<f32>((similar ? simil : ident) * 100.0 / pairs));
}

// ---- residue figures -------------------------------------------------------------------------

// Layer and group of hbondcount, clashcount and energy: two ints naming a group.
void GroupArgs(const ScriptValue *a, i32 *layer, i32 *group) {
    if (Known(a[0]).type != kScriptInt || Known(a[1]).type != kScriptInt)
        ScriptFail("bad data type to access a residue");
    *layer = a[0].value.i;
    *group = a[1].value.i;
    if (!LayerInStack(*layer)) ScriptFail("inexistent layer");
    if (*group < 0 || *group >= PDB[*layer].nbGroups)
        ScriptFailf("layer %d has no group %d", *layer, *group);
}

u8 ClassLetter(const ScriptValue &v) {
    const std::string s = ArgString(v);
    return static_cast<u8>(s.empty() ? 0 : s[0]);
}

ScriptValue CountOfGroup(const ScriptValue *a, bool clashes) {
    i32 l = 0, g = 0;
    GroupArgs(a, &l, &g);
    const u8 c1 = ClassLetter(a[2]), c2 = ClassLetter(a[3]);
    if (clashes) return MakeInt(GetClashCountOfGroup(L16(l), static_cast<u16>(g), c1, c2));
    return MakeInt(static_cast<i32>(GetHbondCountOfGroup(L16(l), static_cast<u16>(g), c1, c2)));
}

ScriptValue EnergyOfGroup(const ScriptValue *a, int) {
    i32 l = 0, g = 0;
    GroupArgs(a, &l, &g);
    const LayerEnergyBlock *e = PDB[l].energy;
    // Kind 1: the force field. The per-group values must have been made for this layer's
    // groups (the layer may have grown since).
    if (!e || !e->perGroup[1] || g >= e->groupCount[1]) return MakeFloat(0.0f);
    return MakeFloat(e->perGroup[1][g].raw);
}

// vol (volume) and area of a surface piece.
ScriptValue PieceFigure(const ScriptValue *a, bool volume) {
    if (Known(a[0]).type != kScriptInt || Known(a[1]).type != kScriptInt)
        ScriptFail(volume ? "bad data type for vol" : "bad data type for surf");
    const i32 l = a[0].value.i, p = a[1].value.i;
    if (!LayerInStack(l)) ScriptFail("inexistent layer");
    if (!PDB[l].surfPieces) {
        DoDetectCavities(L16(l));
        if (!PDB[l].surfPieces) return MakeFloat(-1.0f);
        CreateCavityWindow(L16(l));
    }
    if (p < 0 || p > PDB[l].nbSurfacePieces) ScriptFailf("layer %d has no surface piece %d", l, p);
    const SurfacePiece &piece = PDB[l].surfPieces[p];
    return MakeFloat(volume ? piece.volume : piece.area);
}

ScriptValue BestCavity(const ScriptValue *a, int) {
    const ScriptValue sel = ArgSelection(a[0]);
    const i16 l = sel.value.sel.layer;
    if (!PDB[l].surfPieces) return MakeInt(-1);
    SaveSelection(l);
    ShowSelectionValue(sel);
    const i32 best = FindBestCavityMatchingSelection(l);
    RestoreSelection(l);
    return MakeInt(best);
}

// ---- strings ---------------------------------------------------------------------------

ScriptValue IdScore(const ScriptValue *a, int) {
    const std::string s1 = ArgString(a[0]), s2 = ArgString(a[1]);
    i32 n = 0;
    for (std::size_t i = 0; i < s1.size(); ++i)
        if (i < s2.size() && s1[i] == s2[i]) ++n;
    return MakeInt(n);
}

ScriptValue SimScore(const ScriptValue *a, int) {
    const std::string s1 = ArgString(a[0]), s2 = ArgString(a[1]);
    // evalSimilarity adds nothing for "X" and letters outside the matrix.
    u32 sum = 0;
    for (std::size_t i = 0; i < s1.size() && i < s2.size(); ++i)
        evalSimilarity(static_cast<u8>(s1[i]), static_cast<u8>(s2[i]), &sum);
    return MakeInt(static_cast<i32>(sum));
}

// Forms that scripts may write and that compute nothing: the arguments are checked as
// values, the value is 0.
ScriptValue Nothing(const ScriptValue *a, int n) {
    for (int k = 0; k < n; ++k)
        Known(a[k]);
    return MakeInt(0);
}

ScriptValue LayerName(const ScriptValue *a, int) {
    return MakeString(PDB[LayerValue(a[0])].name);
}

} // namespace

// The functions of this file, added to the function table.
void AddQueryFunctions(std::vector<ScriptFunction> &table) {
    const ScriptFunction functions[] = {
        RESIDUE_FUNCTION("res"),
        RESIDUE_FUNCTION("chain"),
        RESIDUE_FUNCTION("name"),
        RESIDUE_FUNCTION("num"),
        RESIDUE_FUNCTION("codon"),
        RESIDUE_FUNCTION("align_pos"),
        RESIDUE_FUNCTION("access"),
        RESIDUE_FUNCTION("phi"),
        RESIDUE_FUNCTION("psi"),
        RESIDUE_FUNCTION("omega"),
        RESIDUE_FUNCTION("ss"),
        RESIDUE_FUNCTION("rotamercount"),
        {"ligate", 1, 2, Ligate},
        {"is_selected", 1, 2, IsSelected},
        {"first_selected", 1, 1,
         [](const ScriptValue *a, int) {
             return MakeInt(FindFirstAASelected(L16(LayerValue(a[0]))));
         }},
        {"last_selected", 1, 1,
         [](const ScriptValue *a, int) {
             return MakeInt(FindLastAASelected(L16(LayerValue(a[0]))));
         }},
        {"layername", 1, 1, LayerName},
        {"alignpos2pos", 2, 2,
         [](const ScriptValue *a, int) {
             const i32 l = LayerValue(a[0]);
             const i32 c = ArgInt(a[1]);
             if (c < 0 || c >= kMsfColumns) return MakeInt(-1);
             const u32 g = AlignPos2Pos(static_cast<u16>(l), static_cast<u16>(c));
             return MakeInt(g == kMsfGap ? -1 : static_cast<i32>(g));
         }},
        {"alignlength", 1, 1,
         [](const ScriptValue *a, int) {
             return MakeInt(GetAlignLength(static_cast<u16>(LayerValue(a[0]))));
         }},
        {"bestcavity", 1, 1, BestCavity},
        {"global_percent_id", 2, 2,
         [](const ScriptValue *a, int n) { return GlobalPercent(a, n, false); }},
        {"global_percent_sim", 3, 3,
         [](const ScriptValue *a, int n) { return GlobalPercent(a, n, true); }},
        {"aligned_percent_id", 2, 2,
         [](const ScriptValue *a, int n) { return AlignedPercent(a, n, false); }},
        {"aligned_percent_sim", 3, 3,
         [](const ScriptValue *a, int n) { return AlignedPercent(a, n, true); }},
        {"selected_percent_id", 2, 2,
         [](const ScriptValue *a, int n) { return SelectedPercent(a, n, false); }},
        {"selected_percent_sim", 3, 3,
         [](const ScriptValue *a, int n) { return SelectedPercent(a, n, true); }},
        {"hbondcount", 4, 4, [](const ScriptValue *a, int) { return CountOfGroup(a, false); }},
        {"clashcount", 4, 4, [](const ScriptValue *a, int) { return CountOfGroup(a, true); }},
        {"energy", 2, 2, EnergyOfGroup},
        {"vol", 2, 2, [](const ScriptValue *a, int) { return PieceFigure(a, true); }},
        {"surf", 2, 2, [](const ScriptValue *a, int) { return PieceFigure(a, false); }},
        {"id_score", 2, 2, IdScore},
        {"sim_score", 2, 2, SimScore},
        {"access_area", 4, 4, Nothing},
        {"intersect", 2, 2, Nothing},
        {"contactsurf", 2, 2, Nothing},
        {"alignscore", 2, 2, Nothing},
        {"alignprob", 2, 2, Nothing},
        {"selectionscore", 0, 0, Nothing},
        {"selectionprob", 0, 0, Nothing},
        {"getAlignBlockStart", 2, 2, Nothing},
        {"getAlignBlockEnd", 2, 2, Nothing},
        {"getenv", 1, 1, Nothing},
    };
    for (const ScriptFunction &f : functions)
        table.push_back(f);
}

// ---- query forms of the grammar --------------------------------------------------------------

namespace {
// The selection variable written as the operand of a query becomes the selection of its
// layer (the statement's first level).
ScriptValue SelectVariableOperand(const ParseValue &ref) {
    selDepth = 0;
    const ScriptValue sel = SelectionArg(ref);
    ShowSelectionValue(sel);
    return sel;
}

// The rotamer block of the first selected amino acid of the selection's layer, or null.
const RotamerIndex *FirstSelectedRotamers(const ScriptValue &sel) {
    const i16 l = sel.value.sel.layer;
    const u16 g = FindFirstAASelected(l);
    return g < PDB[l].nbGroups ? RotamerBlock(PDB[l].groups[g]) : nullptr;
}
} // namespace

void LayerCount(ParseValue &out) {
    out = ParseValue{};
    if (!Exec()) return;
    out.v = MakeInt(nbLayer + 1);
}

void QueryOf(ParseValue &out, const ParseValue &word, const ParseValue &ref) {
    out = ParseValue{};
    if (!Exec()) return;
    const char *w = word.text;
    if (Is(w, "rotamercount")) {
        const RotamerIndex *b = FirstSelectedRotamers(SelectVariableOperand(ref));
        out.v = MakeInt(b ? b->count : 0);
        return;
    }
    const i16 l = L16(OneLayer(ref));
    if (Is(w, "selcount")) {
        out.v = MakeInt(CountSelected(l));
    } else if (Is(w, "groupcount")) {
        out.v = MakeInt(PDB[l].nbGroups);
    } else if (Is(w, "layername")) {
        out.v = MakeString(PDB[l].name);
    } else {
        // cavitycount: pieces are numbered from 0 to nbSurfacePieces; a layer without
        // surface triangles has none.
        DoDetectCavities(l);
        if (PDB[l].surfPieces) CreateCavityWindow(l);
        const LayerRecord &L = PDB[l];
        const bool none = !L.surfPieces || (L.nbSurfacePieces == 0 && L.nbSurfaceTriangles == 0);
        out.v = MakeInt(none ? 0 : L.nbSurfacePieces + 1);
    }
}

void RotamerProb(ParseValue &out, const ParseValue &n, const ParseValue &ref) {
    out = ParseValue{};
    if (!Exec()) return;
    const i32 k = ArgInt(n.v);
    const RotamerIndex *b = FirstSelectedRotamers(SelectVariableOperand(ref));
    if (!b || b->count == 0) ScriptFail("no rotamer for this residue");
    if (k < 0 || k >= b->count) ScriptFailf("rotamer %d does not exist (0 to %d)", k, b->count - 1);
    const RotamerInfo *info = RotamerInfoOf(*b, static_cast<u32>(k));
    if (!info) ScriptFail("no rotamer probabilities loaded");
    out.v = MakeFloat(static_cast<f32>(info->probability * 0.0001));
}

void GetOf(ParseValue &out, const ParseValue &word, const ParseValue &ref) {
    const char *w = word.text;
    if (!Is(w, "matrix") && !Is(w, "seq") && !Is(w, "ss") && !Is(w, "codon") && !Is(w, "selection"))
        ScriptSyntaxError();
    out = ParseValue{};
    if (!Exec()) return;
    if (Is(w, "matrix")) {
        out.v = MakeMatrix(PDB[OneLayer(ref)].moveMatrix);
        return;
    }
    if (Is(w, "selection")) {
        const i16 l = L16(OneLayer(ref));
        const i32 level = TakeSelLevel();
        TransferLayerFlag(l, kGroupSelected, LevelBit(level));
        out.v = MakeSelection(l, level);
        return;
    }
    const ScriptValue sel = SelectVariableOperand(ref);
    const LayerRecord &L = PDB[sel.value.sel.layer];
    // The text is built to its real length: one longer than a text holds stops the script
    // rather than being cut short.
    std::string text;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord &G = *L.groups[g];
        if (!(G.flags & kGroupSelected)) continue;
        if (Is(w, "seq")) {
            text.push_back(static_cast<char>(G.kind));
        } else if (Is(w, "ss")) {
            text.push_back(SSClass(G) == 1 ? 'h' : SSClass(G) == 2 ? 's' : 'c');
        } else {
            if (!text.empty()) text.push_back(' ');
            text += CodonText(G);
        }
    }
    if (text.size() > static_cast<std::size_t>(kScriptTextMax))
        ScriptFailf("get %s: %zu characters, more than a string holds (%d)", w, text.size(),
                    kScriptTextMax);
    out.v = MakeString(text.c_str());
}

void GetBfactor(ParseValue &out, const ParseValue &which, const ParseValue &bfactor,
                const ParseValue &backbone, const ParseValue &ref) {
    if ((!Is(which.text, "max") && !Is(which.text, "avg")) || !Is(bfactor.text, "bfactor") ||
        !Is(backbone.text, "backbone"))
        ScriptSyntaxError();
    out = ParseValue{};
    if (!Exec()) return;
    const ScriptValue sel = SelectVariableOperand(ref);
    f64 maxB = 0, meanB = 0;
    GetBackboneBfactor(sel.value.sel.layer, &maxB, &meanB);
    out.v = MakeFloat(static_cast<f32>(Is(which.text, "max") ? maxB : meanB));
}

void GetCoord(ParseValue &out, const ParseValue &coord, const ParseValue &atom,
              const ParseValue &ref) {
    if (!Is(coord.text, "coord")) ScriptSyntaxError();
    out = ParseValue{};
    if (!Exec()) return;
    const ScriptValue sel = SelectVariableOperand(ref);
    const i32 l = sel.value.sel.layer;
    out.v = MakeVector(0, 0, 0);
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        if (!(G->flags & kGroupSelected)) continue;
        // Only the atom slots carry coordinates (the template hydrogens after them do not).
        for (u32 a = 0; a < G->atomCount; ++a) {
            if (std::strncmp(PDB[l].atoms[g][a].name, atom.text, 4) == 0) {
                out.v = MakeVector(G->coords()[a][0], G->coords()[a][1], G->coords()[a][2]);
                return;
            }
        }
    }
}

void Substring(ParseValue &out, const ParseValue &n, const ParseValue &s, const ParseValue *d) {
    out = ParseValue{};
    if (!Exec()) return;
    i32 k = ArgInt(n.v);
    if (k < 0) k = 0;
    const std::string text = ArgString(s.v);
    const std::string seps = d ? ArgString(d->v) : std::string(" \t\r\n\f\v");
    // Field k: the k-th maximal run of characters that are not separators; beyond the last
    // field the value is the empty string.
    std::string field;
    i32 index = -1;
    bool inField = false;
    for (char c : text) {
        const bool sep = seps.find(c) != std::string::npos;
        if (!sep && !inField) ++index;
        inField = !sep;
        if (!sep && index == k) field.push_back(c);
    }
    out.v = MakeString(field.c_str());
}

void Ask(ParseValue &out, const ParseValue &question) {
    out = ParseValue{};
    if (!Exec()) return;
    const std::string q = ArgString(question.v);
    out.v = MakeInt(AskUserYesNo(q.c_str()) ? 1 : 0);
}

} // namespace ormex
