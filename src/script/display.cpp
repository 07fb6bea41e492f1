// The display and colour commands of scripts: colours of display parts, colour schemes,
// showing and hiding parts, cavities and alignment options, centring, layer display flags,
// the current layer and automatic redraw.
#include <cstring>

#include "app/cavity_window.h"
#include "app/control_panel.h"
#include "core/redraw.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "render/camera.h"
#include "render/colour_schemes.h"
#include "render/rms_colour.h"
#include "render/view_window.h"
#include "script/actions.h"
#include "script/args.h"
#include "script/interp.h"
#include "script/selections.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Carries out display and colour statements by changing flag bits on groups and layers, or global
// display settings. The handlers return without acting while Exec() is off, but fixed words and
// flag names are checked before that test, so a misspelt one is a syntax error even in a branch
// that is not taken. Part and AddPart build a mask of group flags, which the colour and show/hide
// handlers apply to the layer and level carried by a selection value. Changes are noted as bits in
// gMustRedrawWindow, and many handlers then call Redraw, which draws at once only under automatic
// redraw.
bool Is(const ParseValue &w, const char *text) {
    return std::strcmp(w.text, text) == 0;
}

struct PartWord {
    const char *word;
    u32 bit;
};
// The part words of the language with the group flag each stands for; Part looks them up, and the
// flags can be joined into one mask.
const PartWord kParts[] = {{"res", kGroupShown},        {"sidechain", kGroupSideChainShown},
                           {"label", kGroupLabelShown}, {"dot", kGroupVdwDots},
                           {"ribbon", kGroupRibbon},    {"surface", kGroupSurface}};

// The order in which the colour command serves the parts, with the colour target of each.
const struct {
    // Taken from top to bottom whatever order the script names the parts in. The res and dot parts
    // share one colour target, so naming both colours that target twice with the same colour.
    u32 bit;
    i16 target;
} kColourOrder[] = {
    {kGroupShown, kTargetBackboneAndSide},   {kGroupSideChainShown, kTargetSideChain},
    {kGroupRibbon, kTargetRibbon},           {kGroupLabelShown, kTargetLabel},
    {kGroupVdwDots, kTargetBackboneAndSide}, {kGroupSurface, kTargetSurface}};

// Colours the parts of the groups of a selection value.
void ColourSelection(const ScriptValue &sel, u32 parts, const ScriptValue &colour) {
    // Colours through the layer's ordinary selection flag: the user's selection is parked, the
    // value's groups take its place, and the selection is put back at the end.
    const i16 l = sel.value.sel.layer;
    RGBColor rgb;
    // Components from 0 to 1 become 16-bit ones, cut rather than rounded: 1.0 gives 65535 and 0.5
    // gives 32767. A component above 1 would not fit in a u16, which is why ColourByVector checks
    // the range first.
    rgb.red = static_cast<u16>(colour.value.v[0] * 65535.0);
    rgb.green = static_cast<u16>(colour.value.v[1] * 65535.0);
    rgb.blue = static_cast<u16>(colour.value.v[2] * 65535.0);
    // The order matters: the current selection must reach the scratch flag before the next line
    // overwrites it.
    TransferLayerFlag(l, kGroupSelected, kGroupScratch);
    TransferLayerFlag(l, LevelBit(sel.value.sel.level), kGroupSelected);
    for (const auto &slot : kColourOrder) {
        if (!(parts & slot.bit)) continue;
        // Only a notice: the loop goes on and colours the target that dots share with the backbone
        // and side chains.
        if (slot.bit == kGroupVdwDots) ScriptNotice("dots cannot be colored individually");
        // The target travels in this global because ColorSelected is passed only the layer and the
        // colour.
        gControlPanelColorKind = slot.target;
        ColorSelected(l, Color2Index(rgb));
    }
    // Gives the user back the selection saved above; it has to follow the last ColorSelected call.
    TransferLayerFlag(l, kGroupScratch, kGroupSelected);
    gMustRedrawWindow |= kRedrawGraphic;
}

void Redraw() {
    if (gAutoRefresh) PDBpreview();
}

// Shows (or hides) the parts of every group of the selection's layer: set where the group
// is in the selection (not in it, for hide) and cleared elsewhere.
void ShowParts(bool show, const ScriptValue &sel, u32 parts) {
    // With groups 1 to 5 and a selection of 2 and 3, show leaves the parts on in 2 and 3 and off
    // in 1, 4 and 5; hide leaves them on in 1, 4 and 5 and off in 2 and 3.
    const i16 l = sel.value.sel.layer;
    u32 source = LevelBit(sel.value.sel.level);
    if (!show) {
        // The complement is made in the scratch flag, so the level that holds the selection itself
        // is not inverted.
        TransferLayerFlag(l, source, kGroupScratch);
        NotAttributeFlag(l, l, kGroupScratch);
        source = kGroupScratch;
    }
    TransferLayerFlag(l, source, parts);
    if (parts == kGroupRibbon) UpdateShowRibbonFlag(l);
    gMustRedrawWindow |= kRedrawGraphic;
}

} // namespace

// Turns a part word into its flag in out.i. Exec() is not asked, so an unknown word is reported in
// a skipped branch too.
void Part(ParseValue &out, const ParseValue &word) {
    out = ParseValue{};
    for (const PartWord &p : kParts) {
        if (Is(word, p.word)) {
            out.i = static_cast<i32>(p.bit);
            return;
        }
    }
    ScriptSyntaxError();
}

// Joins the masks with a bitwise or, so naming a part twice changes nothing.
void AddPart(ParseValue &out, const ParseValue &parts, const ParseValue &part) {
    out = parts;
    out.i = static_cast<i32>(static_cast<u32>(parts.i) | static_cast<u32>(part.i));
}

void ColourByVector(ParseValue &out, const ParseValue &colour) {
    out = colour;
    if (!Exec()) return;
    f64 rgb[3];
    ArgVector(colour.v, rgb);
    // The test is written as a negated range so that a NaN component, which fails every
    // comparison, is refused as well.
    for (f64 c : rgb)
        if (!(c >= 0.0 && c <= 1.0)) ScriptFail("colour components go from 0 to 1");
    out.v = MakeVector(rgb[0], rgb[1], rgb[2]);
}

void ColorCommand(const ParseValue &parts, const ParseValue &sel, const ParseValue &colour) {
    if (!Exec()) return;
    ColourSelection(sel.v, static_cast<u32>(parts.i), colour.v);
    // Reset only after the colouring, which still reads the selection through its level.
    selDepth = 0;
    Redraw();
}

void ColorVariable(const ParseValue &parts, const ParseValue &name, const ParseValue &colour) {
    if (!Exec()) return;
    // Cleared before the variable is expanded, so that the expansion starts at depth zero, and
    // again once its groups have been coloured.
    selDepth = 0;
    ColourSelection(ExpandSelectionVariable(name.text), static_cast<u32>(parts.i), colour.v);
    selDepth = 0;
    Redraw();
}

void ColorScheme(const ParseValue &layer, const ParseValue &scheme) {
    if (!Exec()) return;
    const i16 l = static_cast<i16>(OneLayer(layer));
    if (Is(scheme, "rmsd"))
        ColorByRMS(l);
    else if (Is(scheme, "chain"))
        ColorByChain(l, l);
    else if (Is(scheme, "ss"))
        ColorBySS(l, l);
    gMustRedrawWindow |= kRedrawGraphic;
    Redraw();
}

void ShowHide(bool show, const ParseValue &parts, const ParseValue &sel) {
    if (!Exec()) return;
    ShowParts(show, sel.v, static_cast<u32>(parts.i));
    selDepth = 0;
    Redraw();
}

void ShowHideVariable(bool show, const ParseValue &parts, const ParseValue &name) {
    if (!Exec()) return;
    selDepth = 0;
    ShowParts(show, ExpandSelectionVariable(name.text), static_cast<u32>(parts.i));
    selDepth = 0;
    Redraw();
}

void ShowCavity(bool show, const ParseValue &cavity, const ParseValue &layer,
                const ParseValue &piece) {
    if (!Is(cavity, "cavity")) ScriptSyntaxError();
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    const i32 p = ArgInt(piece.v);
    // The piece table holds entries 0 to the piece count; other numbers name no piece.
    if (!PDB[l].surfPieces || p < 0 || p > PDB[l].nbSurfacePieces)
        ScriptFailf("layer %d has no surface piece %d", l, p);
    // Bit 0 of a piece's flags says whether it is shown; the other bits are kept.
    if (show)
        PDB[l].surfPieces[p].flags |= 1;
    else
        PDB[l].surfPieces[p].flags &= static_cast<u16>(~1u);
    gMustRedrawWindow |= kRedrawGraphic | kRedrawCavities;
    Redraw();
}

void AlignmentOption(bool show, const ParseValue &option, const ParseValue &alignment) {
    if (!Is(alignment, "alignment")) ScriptSyntaxError();
    if (!Is(option, "sim_score") && !Is(option, "space") && !Is(option, "codon"))
        ScriptSyntaxError();
    if (!Exec()) return;
    // The first two options are whole settings of 0 or 1, while codon is bit 0 of the draw style,
    // whose other bits must survive.
    if (Is(option, "sim_score"))
        gDrawSimilarity = show ? 1 : 0;
    else if (Is(option, "space"))
        gSpaceEach10aa = show ? 1 : 0;
    else if (show)
        gAlignWindowDrawStyle = static_cast<u16>(gAlignWindowDrawStyle | 1);
    else
        gAlignWindowDrawStyle = static_cast<u16>(gAlignWindowDrawStyle & ~1u);
    // The alignment is only marked for redrawing; unlike the commands on groups, this one does not
    // call Redraw.
    gMustRedrawWindow |= kRedrawAlignment;
}

void CenterOnVariable(const ParseValue &on, const ParseValue &name) {
    if (!Is(on, "on")) ScriptSyntaxError();
    if (!Exec()) return;
    selDepth = 0;
    const ScriptValue sel = ExpandSelectionVariable(name.text);
    // An empty selection centres on nothing: the view stays as it is and the script goes on.
    CenterSelectedGroups(sel.value.sel.layer, LevelBit(sel.value.sel.level));
    selDepth = 0;
    Redraw();
}

void CenterOnVisible(const ParseValue &on, const ParseValue &visible) {
    if (!Is(on, "on") || !Is(visible, "visible")) ScriptSyntaxError();
    if (!Exec()) return;
    CenterVisibleGroups();
    Redraw();
}

namespace {
// ScriptSyntaxError does not return, so the function needs no value for an unknown word.
u32 LayerFlagBit(const ParseValue &word) {
    static const struct {
        const char *word;
        u32 bit;
    } kFlags[] = {{"selected", kLayerMarked},  {"visible", kLayerVisible},
                  {"ca_trace", kLayerCATrace}, {"water", kLayerWaters},
                  {"hbond", kLayerShowHbonds}, {"hydrogen", kLayerShowHydrogens}};
    for (const auto &f : kFlags)
        if (Is(word, f.word)) return f.bit;
    ScriptSyntaxError();
}
} // namespace

void SetLayerFlag(const ParseValue &layer, const ParseValue &flag, const ParseValue &value) {
    const u32 bit = LayerFlagBit(flag);
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    // Exactly 1 sets the flag; any other integer, 2 or -1 included, clears it.
    if (ArgInt(value.v) == 1)
        PDB[l].flags |= bit;
    else
        PDB[l].flags &= ~bit;
}

void GetLayerFlag(ParseValue &out, const ParseValue &layer, const ParseValue &flag) {
    const u32 bit = LayerFlagBit(flag);
    // In a skipped branch the caller still receives a zeroed value rather than leftover contents.
    out = ParseValue{};
    if (!Exec()) return;
    const i32 l = OneLayer(layer);
    out.v = MakeInt((PDB[l].flags & bit) == bit ? 1 : 0);
}

void ActivateLayer(const ParseValue &layer) {
    if (!Exec()) return;
    const i16 l = static_cast<i16>(OneLayer(layer));
    gRedrawControlWhichLayer = l;
    ChangeCurrentControlLayer(l, 65535);
    gMustRedrawWindow |= kRedrawControlList | kRedrawAlignment | kRedrawLayersInfo;
}

void AutoRedraw(const ParseValue &redraw, const ParseValue &onOff) {
    if (!Is(redraw, "redraw") || (!Is(onOff, "on") && !Is(onOff, "off"))) ScriptSyntaxError();
    if (!Exec()) return;
    // Turning it on draws nothing by itself; the setting is consulted by the commands that follow.
    gAutoRefresh = Is(onOff, "on") ? 1 : 0;
}

} // namespace ormex
