// Selection expressions, the select statements and selection variables.
//
// A primary of an expression sets the selection flag (0x10) of its layer's groups to its own
// set and copies it into the next free selection level (group flag 0x8000000 << level);
// "and", "or" and the joins of lists combine two levels into the first and free the second.
// Every step leaves its result as the visible selection of the layer.
#include "script/selections.h"

#include <cstring>
#include <string>

#include "align/align_select.h"
#include "align/msf.h"
#include "align/rama_zones.h"
#include "align/select_ss.h"
#include "core/redraw.h"
#include "model/facing.h"
#include "model/find_sequence.h"
#include "model/records.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "render/view_window.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/parser.hpp"
#include "script/vars.h"
#include "settings/settings.h"

namespace ormex {

i32 selectLayer = 0;
u32 nbSelVar = 0;

namespace {

i16 L16(i32 layer) {
    return static_cast<i16>(layer);
}

// Ends a primary: the selection flag of the selection layer into a new level.
void EndPrimary(ParseValue &out, i32 level) {
    TransferLayerFlag(L16(selectLayer), kGroupSelected, LevelBit(level));
    out.v = MakeSelection(selectLayer, level);
}

// Level b joined into level a of the layer (and: kept where both; or: where either), the
// result also the visible selection; level b is free again.
void Join(i32 layer, i32 a, int op, i32 b) {
    const i16 l = L16(layer);
    TransferLayerFlag(l, LevelBit(a), kGroupSelected);
    if (op == AND)
        AndLayerFlag(l, kGroupSelected, kGroupSelected, LevelBit(b));
    else
        IfFlagThenOrFlag(l, LevelBit(b), kGroupSelected);
    TransferLayerFlag(l, kGroupSelected, LevelBit(a));
    --selDepth;
}

bool Is(const char *text, const char *word) {
    return std::strcmp(text, word) == 0;
}

// The words of selection lists.
bool ListWord(const char *w) {
    for (const char *k : {"res", "name", "chain", "num", "pos", "seq"})
        if (Is(w, k)) return true;
    return false;
}

// One item of a list selected on its own in the selection layer.
void SelectItem(const char *head, const ParseValue &item) {
    const i16 l = L16(selectLayer);
    if (Is(head, "num") || Is(head, "pos")) {
        const i32 from = item.i, to = item.indexed ? item.j : item.i;
        if (Is(head, "num")) {
            SelectResNumFromTo(l, from, to, 0);
            return;
        }
        // Positions count from 0; a negative start counts as 0; an empty range selects
        // nothing, as does a range beyond the last group.
        SelectNone(l, l);
        const i32 n = PDB[l].nbGroups;
        const i32 a = from < 0 ? 0 : from, b = to >= n ? n - 1 : to;
        if (a <= b) SelectFromTo(l, static_cast<u16>(a), static_cast<u16>(b));
        return;
    }
    const std::string text = ArgString(item.v);
    if (Is(head, "res")) {
        SelectGroupsKind(l, l, static_cast<u8>(text.empty() ? 0 : text[0]), 0);
    } else if (Is(head, "name")) {
        SelectGroupsByName(l, l, text.c_str(), 0);
    } else if (Is(head, "chain")) {
        SelectChain(l, static_cast<u8>(text.empty() ? 0 : text[0]));
    } else {
        // A sequence pattern: the first stretch that matches, searched from the first group.
        SelectNone(l, l);
        gFindFrom = 0;
        std::snprintf(gFindStr, gFindStrLen, "%s", text.c_str());
        DoFindProsite(l, 1);
    }
}

i32 ItemInt(const ParseValue &v) {
    return ArgInt(v.v);
}

} // namespace

// ---- shared helpers -----------------------------------------------------------------------

i32 OneLayer(const ParseValue &ref) {
    ScriptValue v = ref.v;
    if (ref.text[0] == '$' && v.type == kScriptNone) {
        const i32 k = FindVariable(ref.text);
        if (k < 0) UnknownVariable(ref.text);
        v = gVar[k];
    }
    const i32 l = ArgLayer(v);
    if (l < 0) ScriptFail("inexistent layer");
    return l;
}

i32 TakeSelLevel() {
    if (selDepth >= kSelLevels) ScriptFail("selection too complex");
    return selDepth++;
}

ScriptValue MakeSelection(i32 layer, i32 level) {
    ScriptValue v{};
    v.type = kScriptSelection;
    v.value.sel.layer = L16(layer);
    v.value.sel.level = static_cast<i16>(level);
    return v;
}

ScriptValue ExpandSelectionValue(const ScriptValue &var) {
    if (var.type != kScriptSelection) ScriptFail("var does not contain a selection");
    const i32 layer = var.value.sel.layer;
    // The variable's layer may have been closed since it was stored.
    if (!LayerInStack(layer)) ScriptFail("inexistent layer");
    const i32 level = TakeSelLevel();
    const u16 bit = static_cast<u16>(1u << var.value.sel.level);
    const u32 mask = LevelBit(level);
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        GroupRecord *G = PDB[layer].groups[g];
        if (G->userSelection & bit)
            G->flags |= mask;
        else
            G->flags &= ~mask;
    }
    return MakeSelection(layer, level);
}

ScriptValue ExpandSelectionVariable(const char *name) {
    const i32 k = FindVariable(name);
    if (k < 0) UnknownVariable(name);
    return ExpandSelectionValue(gVar[k]);
}

ScriptValue SelectionArg(const ParseValue &ref) {
    // A layer number or name written where a selection variable belongs.
    if (ref.text[0] != '$') ScriptFail("var does not contain a selection");
    return ExpandSelectionVariable(ref.text);
}

ScriptValue ArgSelection(const ScriptValue &v) {
    if (Known(v).type != kScriptSelection) ScriptFail("var does not contain a selection");
    return v;
}

void ShowSelectionValue(const ScriptValue &sel) {
    TransferLayerFlag(sel.value.sel.layer, LevelBit(sel.value.sel.level), kGroupSelected);
}

ScriptValue SelectionOperator(const ScriptValue &a, int op, const ScriptValue &b) {
    const i16 l = a.value.sel.layer;
    const u32 la = LevelBit(a.value.sel.level), lb = LevelBit(b.value.sel.level);
    if (selDepth > kSelLevels) ScriptFail("selection too complex");
    if (op == '+') {
        IfFlagThenOrFlag(l, lb, la);
    } else if (op == '-') {
        IfFlagThenAndFlag(l, lb, ~la);
    } else {
        TransferLayerFlag(l, la, kGroupSelected);
        AndLayerFlag(l, kGroupSelected, kGroupSelected, lb);
        TransferLayerFlag(l, kGroupSelected, la);
    }
    if (selDepth > 0) --selDepth;
    return a;
}

ScriptValue SelectionComplement(const ScriptValue &a) {
    const i16 l = a.value.sel.layer;
    const u32 la = LevelBit(a.value.sel.level);
    TransferLayerFlag(l, la, kGroupSelected);
    NotAttributeFlag(l, l, kGroupSelected);
    TransferLayerFlag(l, kGroupSelected, la);
    return a;
}

// ---- expressions -------------------------------------------------------------------------

void SelPrepare(const ParseValue *layer) {
    if (!Exec()) return;
    selDepth = 0;
    if (layer) {
        selectLayer = OneLayer(*layer);
    } else {
        // The current layer; with no layer loaded (or after a removal) there is none.
        if (!LayerInStack(currentControlLayer)) ScriptFail("inexistent layer");
        selectLayer = currentControlLayer;
    }
}

void SelWord(ParseValue &out, const ParseValue &word) {
    static const char *const kWords[] = {
        "all", "none", "water", "helix", "strand", "not_in_rama_core", "not_in_rama_allowed",
        "het", "aa",   "nt"};
    bool known = false;
    for (const char *w : kWords)
        known = known || Is(word.text, w);
    if (!known) ScriptSyntaxError();
    out = ParseValue{};
    if (!Exec()) return;
    const i32 level = TakeSelLevel();
    const i16 l = L16(selectLayer);
    const char *w = word.text;
    if (Is(w, "all")) {
        SelectAll(l, l);
    } else if (Is(w, "none")) {
        SelectNone(l, l);
    } else if (Is(w, "water")) {
        SelectSolvent(l, l, 0);
    } else if (Is(w, "helix")) {
        SelectSS(l, l, kGroupHelix, 0, 1);
    } else if (Is(w, "strand")) {
        SelectSS(l, l, kGroupStrand, 0, 1);
    } else if (Is(w, "not_in_rama_core")) {
        selectBadAngles(l, l, 2, 1);
    } else if (Is(w, "not_in_rama_allowed")) {
        selectBadAngles(l, l, 1, 1);
    } else if (Is(w, "het")) {
        SelectGroupsKind(l, l, 127, 0);
    } else if (Is(w, "aa")) {
        SelectGroupsKindRange(l, l, 'A', 'Y', 0);
        IfFlagThenAndFlag(l, kGroupOXT, ~kGroupSelected);
    } else {
        SelectGroupsKindRange(l, l, 'g', 'u', 0);
    }
    EndPrimary(out, level);
}

void SelItem(ParseValue &out, const ParseValue &first, const ParseValue *last) {
    out = first;
    out.indexed = last ? 1 : 0;
    if (!Exec()) return;
    if (last) {
        out.i = ItemInt(first);
        out.j = ItemInt(*last);
    } else if (Known(first.v).type != kScriptString) {
        out.i = ItemInt(first);
    }
}

void SelListItem(ParseValue &out, const ParseValue &head, const ParseValue &item, bool first) {
    if (!ListWord(head.text)) ScriptSyntaxError();
    const bool range = Is(head.text, "num") || Is(head.text, "pos");
    if (item.indexed && !range) ScriptSyntaxError();
    if (first) {
        out = ParseValue{};
        std::memcpy(out.text, head.text, sizeof out.text);
    } else {
        out = head;
    }
    if (!Exec()) return;
    const i32 level = TakeSelLevel();
    SelectItem(out.text, item);
    ParseValue one{};
    EndPrimary(one, level);
    if (first) {
        out.v = one.v;
        return;
    }
    Join(head.v.value.sel.layer, head.v.value.sel.level, OR, level);
    out.v = head.v;
}

void SelCombine(ParseValue &out, const ParseValue &a, int op, const ParseValue &b) {
    out = a;
    if (!Exec()) return;
    Join(a.v.value.sel.layer, a.v.value.sel.level, op, b.v.value.sel.level);
}

// ---- select statements -------------------------------------------------------------------

void SelectStatement(const ParseValue &) {
    if (!Exec()) return;
    // The expression left its result as the selection of its layer.
    selDepth = 0;
    gMustRedrawWindow |= kRedrawSelectionViews;
    if (gAutoRefresh) PDBpreview();
}

void SelectVariable(const ParseValue &name) {
    if (!Exec()) return;
    selDepth = 0;
    ShowSelectionValue(ExpandSelectionVariable(name.text));
    selDepth = 0;
    gMustRedrawWindow |= kRedrawSelectionViews;
    if (gAutoRefresh) PDBpreview();
}

void SelectLayer(const ParseValue &layer, bool on) {
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    if (on)
        PDB[l].flags |= kLayerMarked;
    else
        PDB[l].flags &= ~kLayerMarked;
    // The copy of the mark in the alignment table's row of the layer.
    for (MsfEntry &row : gMSF)
        if (row.cells && row.layer == l) row.selected = on ? 1 : 0;
}

void SelectMatching(const ParseValue &between, const ParseValue &a, const ParseValue &b,
                    const ParseValue &cutoff) {
    if (!Is(between.text, "between")) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 la = OneLayer(a), lb = OneLayer(b);
    const f64 value = ArgFloat(cutoff.v);
    if (la == lb) return;
    SelectNone(L16(la), L16(la));
    SelectNone(L16(lb), L16(lb));
    DoSelectMatching(L16(la), L16(lb), value);
}

void SelectIdentical(const ParseValue &between, const ParseValue &a, const ParseValue &b,
                     int mode) {
    if (!Is(between.text, "between")) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 la = OneLayer(a), lb = OneLayer(b);
    SelectNone(L16(la), L16(la));
    SelectNone(L16(lb), L16(lb));
    DoMenuSelectIdenticalAA(L16(la), L16(lb), static_cast<u16>(mode));
}

// ---- selection variables -----------------------------------------------------------------

void StoreSelectionValue(const ScriptValue &sel) {
    const ScriptRef t = PopAssignTarget();
    if (t.i >= 0) ScriptFail("Don't know how to set this kind of variable");
    ScriptValue &var = gVar[t.var];
    u32 bit = 0;
    if (!newvar && var.type == kScriptSelection) {
        bit = static_cast<u32>(var.value.sel.level);
    } else {
        // A new variable, or one that held another kind of value, takes a new bit.
        if (nbSelVar >= kMaxSelVars)
            ScriptFail("Too many selection variables. Reuse some old variable names.");
        bit = nbSelVar++;
    }
    const i32 layer = sel.value.sel.layer;
    const u32 level = LevelBit(sel.value.sel.level);
    const u16 mask = static_cast<u16>(1u << bit);
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        GroupRecord *G = PDB[layer].groups[g];
        if (G->flags & level)
            G->userSelection = static_cast<u16>(G->userSelection | mask);
        else
            G->userSelection = static_cast<u16>(G->userSelection & ~mask);
    }
    FreeArray(var);
    var.type = kScriptSelection;
    var.value.sel.layer = L16(layer);
    var.value.sel.level = static_cast<i16>(bit);
    selDepth = 0;
}

void StoreSelection(const ParseValue &sel) {
    if (!Exec()) return;
    StoreSelectionValue(sel.v);
}

void SelectWithRms(const ParseValue &a, const ParseValue &rms, const ParseValue &cutoff,
                   const ParseValue &b) {
    if (!Is(rms.text, "rms")) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 la = OneLayer(a), lb = OneLayer(b);
    const f64 value = ArgFloat(cutoff.v);
    gSelectMatchingCutoff = value;
    if (la != lb) DoSelectMatching(L16(lb), L16(la));
    selDepth = 0;
    const i32 level = TakeSelLevel();
    TransferLayerFlag(L16(la), kGroupSelected, LevelBit(level));
    StoreSelectionValue(MakeSelection(la, level));
}

void SelectWithin(const ParseValue &distance, const ParseValue &name, const ParseValue *side) {
    if (side && !Is(side->text, "sidechain")) ScriptSyntaxError();
    if (!Exec()) return;
    const f64 d = ArgFloat(distance.v);
    selDepth = 0;
    const ScriptValue sel = ExpandSelectionVariable(name.text);
    ShowSelectionValue(sel);
    selDepth = 0;
    selectLayer = sel.value.sel.layer;
    const i16 l = L16(selectLayer);
    if (side)
        SelectNeighboursOfSelectedSidechains(l, d);
    else
        SelectNeighboursOfSelection(l, d);
    const i32 level = TakeSelLevel();
    TransferLayerFlag(l, kGroupSelected, LevelBit(level));
    StoreSelectionValue(MakeSelection(selectLayer, level));
}

} // namespace ormex
