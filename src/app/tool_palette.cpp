// The tool palette: drawing the tool window and the clicks on its buttons; the control
// panel's "visible" and "can move" check boxes.
#include "app/tool_palette.h"

#include "app/control_panel.h"
#include "app/events.h"
#include "app/icons.h"
#include "app/menus.h"
#include "app/windows.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/view.h"
#include "modelling/nucleotide_mutation.h"
#include "modelling/tools_state.h"
#include "render/camera.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr RGBColor kGrey{0xC000, 0xC000, 0xC000};
constexpr i16 kViewDirectionMenu = 52;                      // "Rotate View to see From"
constexpr i32 kFitTool = 6, kMutateTool = 7, kBondTool = 8; // pick tool codes

// Rect takes top, left, bottom, right, so this is a 32 by 32 square in rows 3 to 35. The left
// edges DisplayTools passes (3, 41 + 32k, 143 + 32k) must stay in step with the ranges in
// ToolButtonAt, or clicks land on the wrong button.
Rect ButtonRect(i16 left) {
    return Rect{3, left, 35, static_cast<i16>(left + 32)};
}

// Motion tool n: a second press within the double-click interval makes it a double click,
// which changes nothing (the press is taken from the queue).
void MotionTool(i16 n) {
    // Counted from the time of the press itself, so time already spent before this call shortens
    // the wait.
    const u32 start = gEvent.when;
    while (TickCount() - start < GetDblTime()) {
        EventRecord e;
        if (EventAvail(EventMask(kMouseDown), &e)) {
            // EventAvail only looks at the queue; without this call the second press would come
            // back later as a click of its own.
            WaitNextEvent(EventMask(kMouseDown), &e, 0);
            return;
        }
        Delay(1);
    }
    // Reached only once the interval has run out without a second press, so a motion tool takes
    // effect after that short wait and then ends any pending pick command.
    KillSelectionMode();
    SelectWindow(GraphicWind.window);
    CurTool = n;
    gMustRedrawWindow |= kRedrawToolPalette;
}

void PickTool(i32 c, u16 mods) {
    const bool shift = (mods & kShiftKey) != 0, control = (mods & kControlKey) != 0,
               option = (mods & kOptionKey) != 0;
    gMustRedrawWindow |= kRedrawToolPalette;
    // Tested before the modifiers, so a click on tool 5 while it is active leaves it even with
    // Shift, Control or Option held.
    if (gWait4AtomSelectionFunc == static_cast<u16>(c)) {
        KillSelectionMode(); // a click on the active tool leaves it
        return;
    }
    if (c == 5 && (shift || control || option)) {
        // Centres on what is shown, leaving a pending pick command running.
        CenterVisibleGroups();
        return;
    }
    KillSelectionMode();
    SelectWindow(GraphicWind.window);
    // With a mutation already in progress, Shift is ignored here and the click goes to RunPickTool
    // like a plain one.
    if (c == kMutateTool && shift && !gMutateInProgress)
        DoMutateSelection(currentControlLayer); // mutates every selected residue
    else
        RunPickTool(static_cast<u16>(c), control || option);
}

} // namespace

// Each pick button answers to 31 of its 32 pixels: h = 200 lies in 176 to 206 (c = 1) and gives
// 11, while h = 175 falls between two buttons and gives kToolNone.
i32 ToolButtonAt(i16 h) {
    if (h >= 4 && h <= 34) return kToolCentre;
    if (h >= 42 && h <= 72) return 1;
    if (h >= 73 && h <= 104) return 2;
    if (h >= 105 && h <= 136) return 3;
    for (i32 c = 0; c <= 8; ++c)
        if (h >= 144 + 32 * c && h <= 174 + 32 * c) return kFirstPickButton + c;
    return kToolNone;
}

namespace {
// Whether the fit button was last drawn dimmed.
bool gFitDrawnDimmed = false;
} // namespace

// nbLayer is the index of the last layer, so below 1 means fewer than two layers. DisplayTools
// records the state it drew, which makes the two sides equal again and stops further requests.
void ToolPaletteFollowLayers() {
    if (ToolWind.window && gFitDrawnDimmed != (nbLayer < 1))
        gMustRedrawWindow |= kRedrawToolPalette;
}

void DisplayTools() {
    if (!ToolWind.window) return;
    Canvas *c = GetWindowCanvas(ToolWind.window);
    if (!c) return;
    const RGBColor fore = c->GetForeColor();
    const i16 right = ToolWind.content.right, bottom = ToolWind.content.bottom;
    const i16 wide = static_cast<i16>(right + 15), low = static_cast<i16>(bottom - 2);
    c->PenNormal();
    c->ClipAll();
    // The vertical bars fill the gaps of the button row: 35 to 41 between the centre button and
    // the motion tools, 137 to 143 before the pick tools, and from 431, where the ninth pick
    // button ends (143 + 9 * 32).
    for (const Rect &r : {Rect{0, 0, 3, wide}, Rect{static_cast<i16>(bottom - 20), 0, low, wide},
                          Rect{0, 0, low, 3}, Rect{0, 35, low, 41}, Rect{0, 137, low, 143},
                          Rect{0, 431, low, 437}, Rect{0, 431, low, wide}})
        c->FillRect(r, kGrey);
    const i16 iconTop = static_cast<i16>(bottom - 19);
    const i16 mode = gWorldCoord == 1 ? 250 : gWorldCoord == 0 ? 251 : 252;
    c->PlotIcon(Rect{iconTop, 5, static_cast<i16>(iconTop + 16), 21}, mode);
    c->PlotIcon(Rect{iconTop, 25, static_cast<i16>(iconTop + 16), 41}, 253);
    c->SetForeColor(fore);
    c->MoveTo(0, static_cast<i16>(bottom - 1));
    c->LineTo(wide, static_cast<i16>(bottom - 1));
    if (MenuRef views = GetMenuHandle(kViewDirectionMenu)) {
        c->TextFont(kSansFont);
        c->TextSize(9);
        c->TextFace(kPlainStyle);
        c->SetForeColor(RGBColor{0, 0, 0});
        c->MoveTo(441, 33);
        // Menu items count from 1 and CurViewDir from 0, hence the + 1.
        c->DrawString(GetMenuItemText(views, static_cast<i16>(CurViewDir + 1)));
    }
    DisplayCommunication();
    c->PlotIcon(Rect{5, 440, 21, 456}, 255);
    c->PlotIcon(ButtonRect(3), 300);
    // CurTool counts from 1: with CurTool 2, the button k = 1 gets icon 402 and the others 301 and
    // 303.
    for (i16 k = 0; k < 3; ++k)
        c->PlotIcon(ButtonRect(static_cast<i16>(41 + 32 * k)),
                    static_cast<i16>((CurTool == k + 1 ? 401 : 301) + k));
    for (i16 k = 0; k <= 8; ++k) {
        const Rect r = ButtonRect(static_cast<i16>(143 + 32 * k));
        i16 icon =
            static_cast<i16>((gWait4AtomSelectionFunc == static_cast<u16>(k) ? 404 : 304) + k);
        // A change in progress overrides the active or idle icon chosen above, whatever pick
        // command is waiting.
        if (k == kMutateTool && gMutateInProgress) icon = 411;
        if (k == kBondTool && gTorsionInProgress) icon = 412;
        // Kept for ToolPaletteFollowLayers; it must be set on both paths, dimmed or not.
        if (k == kFitTool) gFitDrawnDimmed = nbLayer < 1;
        if (k == kFitTool && nbLayer < 1) {
            // Drawn dimmed while fewer than two layers are loaded (a click still starts it).
            c->PlotIcon(r, 310);
            DimRect(*c, r);
            continue;
        }
        c->PlotIcon(r, icon);
    }
    c->SetForeColor(fore);
}

void DoClickInToolArea(i16 h) {
    if (!GraphicWind.window) return;
    // kToolNone matches none of the branches below, so a click on a separator does nothing.
    const i32 button = ToolButtonAt(h);
    if (button == kToolCentre) {
        CenterVisibleGroups();
        gMustRedrawWindow |= kRedrawGraphic;
    } else if (button >= 1 && button <= 3) {
        MotionTool(static_cast<i16>(button));
    } else if (button >= kFirstPickButton) {
        PickTool(button - kFirstPickButton, gEvent.modifiers);
    }
}

void DoClickVisControl() {
    // nbLayer itself is a valid index, and -1 there means no layer, so this also refuses every
    // layer when the table is empty.
    if (currentControlLayer < 0 || currentControlLayer > nbLayer) return;
    u32 &flags = PDB[currentControlLayer].flags;
    flags ^= kLayerVisible;
    // The flag is the master and the check box is set from it afterwards, so the flag changes even
    // when the control window is closed.
    if (ControlWind.window && visCtl) SetControlValue(visCtl, (flags & kLayerVisible) ? 1 : 0);
    gMustRedrawWindow |= kRedrawGraphic | kRedrawLayersInfo;
}

void DoClickMoveControl() {
    if (currentControlLayer < 0 || currentControlLayer > nbLayer) return;
    u32 &flags = PDB[currentControlLayer].flags;
    flags ^= kLayerMoves;
    if (ControlWind.window && moveCtl) SetControlValue(moveCtl, (flags & kLayerMoves) ? 1 : 0);
    gMustRedrawWindow |= kRedrawLayersInfo;
}

} // namespace ormex
