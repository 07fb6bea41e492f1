// The frame's part of the atom-pick protocol and its menu items.
#include "app/pick_commands.h"

#include <cstdio>

#include "app/events.h"
#include "app/keyboard.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/bbox.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "render/scene.h"

namespace ormex {

namespace {

// Connects two Select menu tools, two Build menu commands and a centring pick to the pick
// protocol. DoSelectPickOnScreen and DoSelectSameColor are each called twice over: from the menu
// with gWait4AtomSelection at kNoPick to start the tool, then from its pick handler to act on
// gPickAtom[0]. Between the two calls the options live in the gWait4AtomSelection key globals.
// Results reach the screen through redraw bits, not direct drawing.
constexpr u16 kCentreCode = 5, kSameColorCode = 18, kPickOnScreenCode = 19;
constexpr i16 kSelectPickOnScreen = 11, kSelectSameColor = 17;
constexpr i16 kBuildAddHbond = 11, kBuildRemoveHbond = 17;

void ShowCurrentLayer(u32 bits) {
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    // Or-ed in, so redraws already asked for by others are kept.
    gMustRedrawWindow |= bits;
}

// The layers the same-colour tool acts on.
template <typename Fn> void ForSameColorLayers(bool allLayers, Fn fn) {
    if (!allLayers) {
        if (LayerInStack(currentControlLayer)) fn(currentControlLayer);
        return;
    }
    for (const i16 l : TickedOrEveryLayer())
        fn(l);
}

// Code 5: the centring tool, then the lists brought to the picked group.
void CentrePick() {
    // A nonzero result leaves the lists and the redraw state untouched.
    if (CenterOnAtom() != 0) return;
    const PickRecord &p = gPickAtom[0];
    ShowAAinControl(p.group);
    ShowAAinAlign(p.layer, p.group);
    gRedrawControlWhichLayer = p.layer;
    gRedrawControlWhichGroup = p.group;
    gMustRedrawWindow |= 0x2F;
}

void PickOnScreenPick() {
    // The 0 for addMode has no effect here: deselecting belongs to the tool's start, not to a
    // pick.
    DoSelectPickOnScreen(0, gWait4AtomSelectionControlKey);
}
void SameColorPick() {
    // The control-key global holds addMode here and the shift-key global holds allLayers, as
    // DoSelectSameColor stored them.
    DoSelectSameColor(gWait4AtomSelectionControlKey, gWait4AtomSelectionShiftKey);
}

void ProjectForPick(i16 out[2], const f64 p[3]) {
    GL_IntersectScreen(out, p);
}

void DoPickMenuItem(u16 item) {
    const u16 mods = gEvent.modifiers;
    // Ends a tool already waiting; otherwise the call below would take its pick branch instead of
    // starting.
    KillSelectionMode();
    // For the on-screen tool Control sets both arguments, so it keeps the existing selection and
    // accepts picks in every layer, while Option only keeps the selection. For the colour tool
    // either key keeps the selection and Shift widens it to several layers.
    if (item == kSelectPickOnScreen)
        DoSelectPickOnScreen((mods & (kOptionKey | kControlKey)) ? 1 : 0,
                             (mods & kControlKey) ? 1 : 0);
    else
        DoSelectSameColor((mods & (kOptionKey | kControlKey)) ? 1 : 0, (mods & kShiftKey) ? 1 : 0);
}

void DoHbondMenuItem(u16 item) {
    KillSelectionMode();
    if (item == kBuildAddHbond)
        DoAddHBond();
    else
        DoRemoveHBond();
}

} // namespace

void ShowAAinControl(u16 group) {
    if (!ControlWind.window || !ControlWind.vScrollBar) return;
    // Half a page above the group: with 20 visible lines, group 50 gives 40, and group 3 gives -7.
    SetControlValue(ControlWind.vScrollBar,
                    static_cast<i16>(group - static_cast<u16>(ControlWind.visibleLines / 2)));
}

void DoSelectPickOnScreen(u8 addMode, u8 control) {
    if (gWait4AtomSelection == kNoPick) {
        EnterPickTool(kPickOnScreenCode, "Pick one atom (or hit 'esc')");
        gWait4AtomSelectionControlKey = control;
        if (!addMode) {
            if (control) {
                SelectNone(0, nbLayer);
            } else if (LayerInStack(currentControlLayer)) {
                SelectNone(currentControlLayer, currentControlLayer);
            }
        }
        ShowCurrentLayer(kRedrawSelectionViews | kRedrawGraphic);
        return;
    }
    const PickRecord &p = gPickAtom[0];
    if (!control && p.layer != currentControlLayer) {
        SysBeep(1);
    } else if (LayerInStack(p.layer) && p.group < PDB[p.layer].nbGroups &&
               PDB[p.layer].groups[p.group]) {
        PDB[p.layer].groups[p.group]->flags |= kGroupSelected;
        std::snprintf(gAnswerString, sizeof gAnswerString, "nb Selected: %d",
                      static_cast<int>(CountSelected(p.layer)));
    }
    // Reached after a beep too. The tool is not ended here, so the next pick comes back to this
    // function.
    ShowCurrentLayer(0x82E);
}

void DoSelectSameColor(u8 addMode, u8 allLayers) {
    if (gWait4AtomSelection == kNoPick) {
        EnterPickTool(kSameColorCode, "Pick one atom (or hit 'esc')");
        gWait4AtomSelectionControlKey = addMode;
        gWait4AtomSelectionShiftKey = allLayers;
        if (!addMode) ForSameColorLayers(allLayers, [](i16 l) { SelectNone(l, l); });
        ShowCurrentLayer(kRedrawSelectionViews | kRedrawGraphic);
        return;
    }
    const PickRecord &p = gPickAtom[0];
    if (LayerInStack(p.layer) && p.group < PDB[p.layer].nbGroups && PDB[p.layer].groups[p.group]) {
        // The colour kind is read at pick time, so a change made since the tool started counts.
        const u32 reference =
            GetGroupColorByKind(*PDB[p.layer].groups[p.group], gControlPanelColorKind);
        // The picked atom only supplies the colour: with allLayers off, a pick in layer 2 while
        // layer 0 is current marks groups in layer 0.
        ForSameColorLayers(allLayers, [reference](i16 l) {
            LayerRecord &L = PDB[l];
            for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
                if (L.groups[g] &&
                    GetGroupColorByKind(*L.groups[g], gControlPanelColorKind) == reference)
                    L.groups[g]->flags |= kGroupSelected;
        });
    }
    ShowCurrentLayer(kRedrawSelectionViews | kRedrawGraphic);
    // One pick ends this tool, even when the picked record failed the checks above.
    KillSelectionMode();
}

void RegisterPickMenuCommands() {
    SetPickProjection(&ProjectForPick);
    // These codes must match those given to EnterPickTool, which tie a pick to its handler.
    RegisterPickHandler(kCentreCode, &CentrePick);
    RegisterPickHandler(kPickOnScreenCode, &PickOnScreenPick);
    RegisterPickHandler(kSameColorCode, &SameColorPick);
    RegisterMenuCommands(kMenuSelect, {kSelectPickOnScreen, kSelectSameColor}, &DoPickMenuItem,
                         &WhenLayerLoaded);
    RegisterMenuCommands(kMenuBuild, {kBuildAddHbond, kBuildRemoveHbond}, &DoHbondMenuItem,
                         &WhenLayerLoaded);
}

} // namespace ormex
