// The atom-pick protocol: entering and leaving pick mode, the hit test and the dispatch of
// a pick to the tool that waits for it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "measure/centring.h"
#include "measure/loop_tool.h"
#include "measure/measure_tools.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/view.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i32 kPickTolerance = 3; // pixels, in both axes

PickProjection gProjection = nullptr;

// The atom the pointer was last found on, by a hover or a pick. A hover describes an atom
// only when the pointer comes onto it: the pointer resting on the atom it just picked (the
// window reports moves without movement, as after a click) leaves the answer the pick gave
// (a distance, an angle) in the strip.
struct PointerAtom {
    bool known = false;
    PickRecord atom;
};
PointerAtom gPointerAtom;

void ForgetPointerAtom() {
    gPointerAtom = PointerAtom{};
}
GlobalResetRegistrar gResetPointerAtom(&ForgetPointerAtom, 61);
// Layer indices move when a layer goes: the remembered atom means nothing after it. A
// scratch copy (the last layer, hidden) moves no index and is under no pointer.
void ForgetPointerAtomOfLayer(i16 layer) {
    if (!IsScratchLayer(layer)) ForgetPointerAtom();
}
void ForgetPointerAtomOfGroups(i16 layer, const u16 *, u16) {
    if (!IsScratchLayer(layer)) ForgetPointerAtom();
}
LayerNoticeSubscriber gPointerAtomNotices({&ForgetPointerAtomOfLayer, nullptr, &ForgetPointerAtom,
                                           &ForgetPointerAtomOfGroups},
                                          11);

bool SameAtom(const PickRecord &a, const PickRecord &b) {
    return a.layer == b.layer && a.group == b.group && a.atom == b.atom;
}

PickHandler *HandlerTable() {
    static PickHandler table[kPickToolCodes] = {};
    return table;
}

// A tool's function as a handler (the tools answer a status nobody reads here).
template <auto Tool> void Run() {
    Tool();
}
void MutateAccepting() {
    DoMutate(1, -1);
}

// The tools of this subsystem by code: the function that starts each tool from the palette
// or a menu and takes each of its picks, and its variant with the control key (the torsion
// tool measures the dihedral of four atoms instead of a residue's angles).
struct BuiltInTool {
    PickHandler tool = nullptr;
    PickHandler withControl = nullptr;
};
constexpr BuiltInTool kBuiltInTools[kPickToolCodes] = {
    {&Run<&Distance>},
    {&Run<&Angle>},
    {&Run<&Torsion>, &Run<&ComputeTorsion>},
    {&Run<&Provenance>},
    {&Run<&DisplayRadius>},
    {&Run<&CenterOnAtom>},
    {&Run<&FitLayer>},
    {&MutateAccepting},
    {&Run<&DoRotateBond>},
    {&Run<&DoAddBond>},
    {&Run<&DoRemoveBond>},
    {&Run<&DoAddHBond>},
    {&Run<&DoRemoveHBond>},
    {&Run<&DoAddWater>},
    {&Run<&DoAddAA>},
    {},
    {},
    {},
    {},
    {},
    {&Run<&DoBreakBackbone>},
    {&Run<&DoLoopToolPick>},
    {&Run<&DoLigatePick>},
};

// View depth of a point (the z of the view space of the current view).
f64 Depth(const f64 p[3]) {
    f64 q[3];
    TransformCoord(q, p[0], p[1], p[2], *gCurViewMatrix);
    return q[2];
}

bool InSlab(const f64 p[3]) {
    const f64 z = Depth(p);
    return z >= slabMin && z <= slabMax;
}

bool Hit(const f64 p[3], i32 h, i32 v) {
    if (IsUndefinedCoord(p)) return false;
    i16 w[2] = {0, 0};
    gProjection(w, p);
    return std::abs(w[0] - h) <= kPickTolerance && std::abs(w[1] - v) <= kPickTolerance;
}

// The group's slot whose depth decides whether the whole group is inside the slab (CA of an
// amino acid, slot 10 of a nucleotide); -1 when its atoms are tested one by one (hetero
// groups, and groups that lack that slot, such as the one-slot OXT pseudo-groups).
int SlabSlot(const GroupRecord &G) {
    int slot = -1;
    if (G.kind < 90)
        slot = 1;
    else if (G.kind < kKindHetero)
        slot = 10;
    return slot < G.atomCount ? slot : -1;
}

bool PickInGroup(i16 layer, u16 g, i32 h, i32 v, PickRecord *out) {
    const LayerRecord &L = PDB[layer];
    const GroupRecord *G = L.groups[g];
    if (!G) return false;
    const bool sideWhenHidden = (L.flags & kLayerSideWhenBackboneHidden) != 0;
    const u32 qualify = sideWhenHidden ? (kGroupShown | kGroupSideChainShown) : kGroupShown;
    if (!(G->flags & qualify)) return false;
    const int slabSlot = slab ? SlabSlot(*G) : -1;
    if (slabSlot >= 0 && !InSlab(G->coords()[slabSlot])) return false;
    u32 n = G->atomCount;
    if (!(G->flags & kGroupSideChainShown)) {
        if (G->kind < 90)
            n = 4;
        else if (G->kind < kKindHetero)
            n = 11;
        if (n > G->atomCount) n = G->atomCount;
    }
    const bool noBackbone = G->kind < 90 && sideWhenHidden && !(G->flags & kGroupShown);
    for (u32 s = 0; s < n; ++s) {
        if (noBackbone && (s == 0 || s == 2 || s == 3)) continue;
        const f64 *p = G->coords()[s];
        if (slab && slabSlot < 0 && !InSlab(p)) continue;
        if (!Hit(p, h, v)) continue;
        *out = PickRecord{layer, p[0], p[1], p[2], g, static_cast<u16>(s)};
        return true;
    }
    return false;
}

bool PickHydrogen(i16 layer, i32 h, i32 v, PickRecord *out) {
    const LayerRecord &L = PDB[layer];
    if (!(L.flags & kLayerShowHydrogens) || !L.hydrogens) return false;
    for (u32 i = 0; i < L.nbHydrogens; ++i) {
        const HydrogenRecord &H = L.hydrogens[i];
        if (H.group >= L.nbGroups || !L.groups[H.group] ||
            !(L.groups[H.group]->flags & kGroupShown))
            continue;
        const f64 p[3] = {H.x, H.y, H.z};
        if (!Hit(p, h, v)) continue;
        *out = PickRecord{layer, H.x, H.y, H.z, H.group, kPickedHydrogen};
        return true;
    }
    return false;
}

// Calls fn on the layers in pick order (the control layer first) until it answers true.
template <typename Fn> bool ForLayersInPickOrder(Fn fn) {
    const i16 control = currentControlLayer;
    const bool hasControl = control >= 0 && control <= nbLayer && control < kMaxLayers;
    if (control >= 0 && nbLayer < control) return false;
    if (hasControl && (PDB[control].flags & kLayerVisible) && fn(control)) return true;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (hasControl && l == control) continue;
        if ((PDB[l].flags & kLayerVisible) && fn(l)) return true;
    }
    return false;
}

// The palette tool kept on entering pick mode comes back once: a later leave (the palette
// and the menus leave pick mode before every tool) must not bring back a tool the user has
// changed since.
void RestorePaletteTool() {
    if (gWait4AtomSelectionPrevTool != 0) CurTool = static_cast<i16>(gWait4AtomSelectionPrevTool);
    gWait4AtomSelectionPrevTool = 0;
}

} // namespace

void RegisterPickHandler(u16 code, PickHandler handler) {
    if (code < kPickToolCodes) HandlerTable()[code] = handler;
}

void RunPickTool(u16 code, bool control) {
    if (code >= kPickToolCodes) return;
    const BuiltInTool &t = kBuiltInTools[code];
    if (control && t.withControl)
        t.withControl();
    else if (t.tool)
        t.tool();
}

void SetPickProjection(PickProjection projection) {
    gProjection = projection;
}

void InitSelectionMode() {
    gWait4AtomSelectionControlKey = 0;
    gWait4AtomSelectionShiftKey = 0;
    gWait4AtomSelectionPrevTool = static_cast<u16>(CurTool);
    CurTool = 0;
    gCommunicationString[0] = 0;
    gAnswerString[0] = 0;
    gWait4AtomSelection = 0;
    ForgetPointerAtom(); // the answer is empty: the atom under the pointer is news again
    InitCursor();
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication;
}

void SetPickPrompt(const char *text) {
    std::snprintf(gCommunicationString, sizeof gCommunicationString, "%s", text);
}

u16 EnterPickTool(u16 code, const char *prompt) {
    InitSelectionMode();
    SetPickPrompt(prompt);
    gWait4AtomSelectionFunc = code;
    return 0;
}

u16 NextPick(u16 step, const char *prompt) {
    gWait4AtomSelection = step;
    SetPickPrompt(prompt);
    gMustRedrawWindow |= kRedrawCommunication;
    return 0;
}

void KillSelectionMode() {
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication;
    gWait4AtomSelection = kNoPick;
    gWait4AtomSelectionFunc = kNoPick;
    std::snprintf(gCommunicationString, sizeof gCommunicationString, "%s",
                  gMoveOnlySelection ? "     Move Selection" : "        Move All");
    gAnswerString[0] = 0;
    ForgetPointerAtom();
    RestorePaletteTool();
}

void LeavePickTool() {
    gWait4AtomSelection = kNoPick;
    gWait4AtomSelectionFunc = kNoPick;
    gCommunicationString[0] = 0;
    gAnswerString[0] = 0;
    ForgetPointerAtom();
    RestorePaletteTool();
}

void LeaveKeepingAnswer(void (*leave)()) {
    char answer[sizeof gAnswerString];
    std::memcpy(answer, gAnswerString, sizeof answer);
    leave();
    std::memcpy(gAnswerString, answer, sizeof answer);
    gMustRedrawWindow |= kRedrawCommunication;
}

u32 PickAtom(i32 h, i32 v, PickRecord *out, bool beep) {
    PickRecord found;
    bool hit = false;
    if (gProjection) {
        hit = ForLayersInPickOrder([&](i16 l) {
            const LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
                if (PickInGroup(l, static_cast<u16>(g), h, v, &found)) return true;
            return false;
        });
        if (!hit) hit = ForLayersInPickOrder([&](i16 l) { return PickHydrogen(l, h, v, &found); });
    }
    if (!hit) {
        if (beep) SysBeep(1);
        return 1;
    }
    *out = found;
    return 0;
}

void DoSelectAtom(u32, u16 h, u16 v, u32) {
    const u16 step = gWait4AtomSelection;
    if (step >= kPickEntries) return;
    if (PickAtom(h, v, &gPickAtom[step], true) != 0) return;
    gPointerAtom = PointerAtom{true, gPickAtom[step]};
    const u16 code = gWait4AtomSelectionFunc;
    if (code >= kPickToolCodes) return;
    if (PickHandler handler = HandlerTable()[code])
        handler();
    else
        RunPickTool(code, gWait4AtomSelectionControlKey != 0);
}

bool DescribeAtomAt(i32 h, i32 v, char *out) {
    if (!out) return false;
    out[0] = 0;
    PickRecord p;
    if (PickAtom(h, v, &p, false) != 0) {
        gPointerAtom.known = false;
        return false;
    }
    if (gPointerAtom.known && SameAtom(gPointerAtom.atom, p)) return false;
    gPointerAtom = PointerAtom{true, p};
    GetAtomInfos(p, out);
    return true;
}

void DoShowSigma(f64 value) {
    char number[400] = "";
    DBL2Str(value, number, 2);
    std::snprintf(gAnswerString, sizeof gAnswerString, "sigma: %s", number);
    gMustRedrawWindow |= kRedrawCommunication;
}

} // namespace ormex
