// The general keys: tools, centring group by group, type-ahead, showing the selection, the
// blink cycle over layers, stereo offsets, the rock-and-roll animation, removing a layer.
#include "app/keyboard.h"

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns_edit.h"
#include "align/threading.h"
#include "app/events.h"
#include "app/idle.h"
#include "app/layers_window.h"
#include "app/map_window.h"
#include "app/panel_undo.h"
#include "app/racha_window.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "maps/maps.h"
#include "measure/centring.h"
#include "measure/pick.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/view.h"
#include "modelling/placement.h"
#include "modelling/torsion_tool.h"
#include "render/camera.h"
#include "render/scene.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

i16 lastBlinkingLayer = 0;

namespace {

constexpr u8 kKeyHome = 0x01, kKeyEnter = 0x03, kKeyEnd = 0x04, kKeyHelp = 0x05,
             kKeyBackspace = 0x08, kKeyTab = 0x09, kKeyPageUp = 0x0B, kKeyPageDown = 0x0C,
             kKeyReturn = 0x0D, kKeyEscape = 0x1B, kKeyLeft = 0x1C, kKeyRight = 0x1D, kKeyUp = 0x1E,
             kKeyDown = 0x1F, kKeyForwardDelete = 0x7F;
constexpr u32 kTypeAheadPause = 30; // ticks

void ResetKeyboard() {
    lastBlinkingLayer = 0;
}
GlobalResetRegistrar gResetKeyboard(&ResetKeyboard);

bool AnyLayer() {
    return nbLayer >= 0;
}

struct Keys {
    WindowRef window;
    u8 key;
    bool shift, control, option;
    bool keypad; // the key is on the numeric keypad
    bool In(const WindowRecord &w) const { return w.window && window == w.window; }
    bool GraphicOrTool() const { return In(GraphicWind) || In(ToolWind); }
};

void ShowControlLayer(i16 layer, u32 bits) {
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= bits;
}

// Forward delete: the current layer goes (with Option: every layer, without a question).
void RemoveLayerKey(bool option) {
    if (option) {
        DisposeAll();
        CurTool = 0;
    } else {
        if (LayerInStack(currentControlLayer)) DoRemoveLayer(static_cast<u16>(currentControlLayer));
        PurgeGaps();
        updateAlignScrollbar();
        ResizeLayerWindow();
    }
    gMustRedrawWindow |= kRedrawAlignment | kRedrawLayersInfo;
}

// A type-ahead typed just before Return or Enter is served first.
void ServePendingTypeAhead() {
    if (KeyBufferIndex == 0) return;
    LaskKeyTime = 0;
    DoIdle(gEvent.modifiers, TickCount());
}

void ShowSelectionOf(i16 layer, bool shift, bool control) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        const bool selected = (G->flags & kGroupSelected) != 0;
        if (shift && control) {
            if (selected) G->flags &= ~static_cast<u32>(kGroupShown);
        } else if (shift || control) {
            if (selected) G->flags |= kGroupShown;
        } else if (selected) {
            G->flags |= kGroupShown;
        } else {
            G->flags &= ~static_cast<u32>(kGroupShown);
        }
    }
}

// Return: the current layer (in the alignment window every layer) shows its selection
// (undoable, code 6).
void ShowSelection(bool shift, bool control, bool allLayers) {
    ServePendingTypeAhead();
    if (allLayers) {
        if (!AnyLayer()) return;
        ParkFlagForUndo(0, kGroupShown, true);
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            ShowSelectionOf(l, shift, control);
    } else {
        if (!LayerInStack(currentControlLayer)) return;
        ParkFlagForUndo(currentControlLayer, kGroupShown, false);
        ShowSelectionOf(currentControlLayer, shift, control);
    }
    ShowControlLayer(currentControlLayer, 0x2B);
}

// Enter: every selected group of every layer is shown when hidden and hidden when shown.
void ToggleSelectionDisplay() {
    ServePendingTypeAhead();
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        LayerRecord &L = PDB[l];
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            if (L.groups[g] && (L.groups[g]->flags & kGroupSelected))
                L.groups[g]->flags ^= kGroupShown;
    }
    ShowControlLayer(currentControlLayer, 0x2B);
}

// Control+Tab: the next layer of the blink cycle is shown, with the layers always shown.
void BlinkCycle() {
    if (!AnyLayer()) return;
    constexpr u32 kBoth = kLayerBlinkMinus | kLayerBlinkPlus;
    const i16 start = (lastBlinkingLayer < 0 || lastBlinkingLayer > nbLayer) ? currentControlLayer
                                                                             : lastBlinkingLayer;
    i16 found = -1;
    for (i32 k = 1; k <= nbLayer + 1; ++k) {
        const i16 l =
            static_cast<i16>(((start + k) % (nbLayer + 1) + (nbLayer + 1)) % (nbLayer + 1));
        if ((PDB[l].flags & kBoth) == kBoth) {
            found = l;
            break;
        }
    }
    if (found < 0) return;
    lastBlinkingLayer = found;
    for (i16 l = 0; l <= nbLayer; ++l) {
        if ((PDB[l].flags & kBoth) == kLayerBlinkPlus)
            PDB[l].flags |= kLayerVisible;
        else
            PDB[l].flags &= ~static_cast<u32>(kLayerVisible);
    }
    PDB[found].flags |= kLayerVisible;
    ShowControlLayer(found, 0x27);
}

// Left and right arrows: the previous or next group of the layer last centred on.
void StepCentredGroup(bool next) {
    const i16 layer = curCenterLayer;
    if (!LayerInStack(layer) || PDB[layer].nbGroups == 0) return;
    const u16 count = PDB[layer].nbGroups;
    if (next)
        curCenterGroup = static_cast<u16>(curCenterGroup + 1 >= count ? 0 : curCenterGroup + 1);
    else
        curCenterGroup = static_cast<u16>(curCenterGroup == 0 ? count - 1 : curCenterGroup - 1);
    LayerRecord &L = PDB[layer];
    if (L.flags & kLayerCompoundLibrary) {
        AndAttributeFlag(layer, layer, ~static_cast<u32>(kGroupShown));
        if (curCenterGroup < count && L.groups[curCenterGroup])
            L.groups[curCenterGroup]->flags |= kGroupShown;
    } else {
        CenterGroup(curCenterGroup, layer, 1, 1, 1);
    }
    ShowControlLayer(currentControlLayer, 0x2F);
}

// End, Page Up and Page Down scroll the layers window, or the control panel elsewhere.
void ScrollList(const Keys &k) {
    WindowRecord &w = k.In(LayerWind) ? LayerWind : ControlWind;
    if (!w.window || !w.vScrollBar) return;
    const i32 value = GetControlValue(w.vScrollBar);
    if (k.key == kKeyEnd)
        SetControlValue(w.vScrollBar, 32767);
    else if (k.key == kKeyPageUp)
        SetControlValue(w.vScrollBar, value - w.visibleLines);
    else
        SetControlValue(w.vScrollBar, value + w.visibleLines);
    if (&w == &LayerWind)
        gMustRedrawWindow |= kRedrawLayersInfo;
    else
        ShowControlLayer(currentControlLayer, kRedrawControlList);
}

// Up / Down with a current map: its contour level steps by 0.05 sigma (level 2 with Shift),
// or, for a potential map, level 1 by 0.25 and level 2 the other way; the level shows in
// the message strip. False without a current map.
bool StepContourLevel(bool up, bool shift) {
    if (curEmap >= kMaxMaps || !EMap[curEmap].grid) return false;
    MapRecord &m = EMap[curEmap];
    if (m.potentialKind != 0) {
        const f64 step = up ? 0.25 : -0.25;
        m.level[0] = static_cast<f32>(static_cast<f64>(m.level[0]) + step);
        m.level[1] = static_cast<f32>(static_cast<f64>(m.level[1]) - step);
        DoShowSigma(m.level[0]);
        gMustRedrawWindow |= kRedrawMapInfo;
        PDBpreview();
        return true;
    }
    f32 &level = m.level[shift ? 1 : 0];
    level = static_cast<f32>(static_cast<f64>(level) + (up ? 0.05 : -0.05));
    DoShowSigma(level);
    DrawXtalWind();
    PDBpreview();
    return true;
}

void GeneralKeys(const Keys &k) {
    const u8 key = k.key;
    if (gRockAndRoll && AnyLayer()) gRockAndRoll = 0;
    if (gStereoDisplay && gStereoType == 1 && key >= kKeyLeft && key <= kKeyDown) {
        if (key == kKeyUp)
            ++gGlStereoVertOffset;
        else if (key == kKeyDown)
            --gGlStereoVertOffset;
        else if (key == kKeyLeft)
            --gGlStereoHorOffset;
        else
            ++gGlStereoHorOffset;
        gMustRedrawWindow |= kRedrawGraphic;
    }
    if (key == kKeyTab && !k.control && k.In(rachaWind)) {
        gRamaShowZones = static_cast<u16>((gRamaShowZones + 1) % 3);
        gMustRedrawWindow |= kRedrawRamachandran;
    }
    if (key == kKeyTab) {
        if (k.control) {
            BlinkCycle();
        } else if (!k.shift && k.GraphicOrTool() && SwapHeteroBond()) {
            // The ends of the hetero group's bond under rotation exchanged.
        } else if (k.shift) {
            CurTool = static_cast<i16>(CurTool - 1 >= 1 ? CurTool - 1 : 3);
            gMustRedrawWindow |= kRedrawToolPalette;
        } else if (k.In(ControlWind) && AnyLayer()) {
            const i16 next =
                static_cast<i16>(currentControlLayer + 1 > nbLayer ? 0 : currentControlLayer + 1);
            ShowControlLayer(next, 0x26);
        } else if (k.GraphicOrTool()) {
            CurTool = static_cast<i16>(CurTool + 1 >= 4 ? 1 : CurTool + 1);
            gMustRedrawWindow |= kRedrawToolPalette;
        }
        return;
    }
    if (key == kKeyBackspace) return;
    if (key == kKeyForwardDelete && AnyLayer() &&
        (k.In(GraphicWind) || k.In(ControlWind) || k.In(LayerWind))) {
        RemoveLayerKey(k.option);
        return;
    }
    if (key == kKeyForwardDelete && AnyLayer() && k.In(XtalWind)) {
        DestroyEDM(static_cast<i16>(curEmap));
        gMustRedrawWindow |= kRedrawGraphic | kRedrawMapInfo;
        return;
    }
    if (key == kKeyEscape) {
        if (gWait4AtomSelectionFunc != kNoPick) KillSelectionMode();
        return;
    }
    if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == ' ') {
        gCurSelChain = (key >= 'a' && key <= 'z') ? static_cast<u8>(key - 'a' + 'A') : key;
        gMustRedrawWindow |= kRedrawControlHeader;
        return;
    }
    if (key >= '0' && key <= '9') {
        const u32 now = TickCount();
        if (now - LaskKeyTime > kTypeAheadPause || KeyBufferIndex > 15) KeyBufferIndex = 0;
        KeyBuffer[KeyBufferIndex++] = static_cast<char>(key);
        LaskKeyTime = now;
        return;
    }
    if (key == kKeyReturn) {
        ShowSelection(k.shift, k.control, false);
        return;
    }
    if (key == kKeyEnter) {
        ToggleSelectionDisplay();
        return;
    }
    if (key == kKeyHome || key == kKeyHelp || key == '=') {
        // The raw sequence's residues without a template partner are hidden first.
        if (DeselectNonMatchingAA()) ShowControlLayer(currentControlLayer, 0x2E);
        CenterVisibleGroups();
        gMustRedrawWindow |= kRedrawGraphic;
        return;
    }
    if (key == '<' || key == '>') {
        gRockAndRoll = gRockAndRoll ? 0 : 1;
        gNextRockAndRollTime = TickCount() + static_cast<u32>(gRockAndRollFrameDelay * 60 / 1000);
        return;
    }
    if (key == '*' && gMutateInProgress) {
        // The next rotamer, whichever key typed the '*' (the main row's needs Shift); Shift
        // with the keypad's '*' steps back.
        StepRotamer(k.shift && k.keypad);
        return;
    }
    if ((key == kKeyLeft || key == kKeyRight) && k.GraphicOrTool() &&
        TurnHeteroBond(key == kKeyRight ? 1 : -1))
        return;
    if ((key == kKeyUp || key == kKeyDown) && k.GraphicOrTool() &&
        StepHeteroBond(key == kKeyUp ? 1 : -1))
        return;
    if (key == kKeyLeft || key == kKeyRight) {
        if (k.In(GraphicWind) || k.In(ControlWind) || k.In(rachaWind))
            StepCentredGroup(key == kKeyRight);
        return;
    }
    if (key == kKeyUp || key == kKeyDown) {
        if ((k.In(GraphicWind) || k.In(XtalWind)) && StepContourLevel(key == kKeyUp, k.shift))
            return;
        if (k.In(ControlWind)) {
            f32 &value = k.shift ? gMinPointDrawableValue : gMaxPointDrawableValue;
            value = static_cast<f32>(static_cast<f64>(value) + (key == kKeyUp ? 0.1 : -0.1));
            gMustRedrawWindow |= kRedrawGraphic;
        }
        return;
    }
    if (key == kKeyEnd || key == kKeyPageUp || key == kKeyPageDown) ScrollList(k);
}

// The keys of the alignment window: gap edits and slides of the selection, the ignore mark,
// the rotamer request of the next hovered residue, removing the current layer, showing or
// toggling the selection over every layer, scrolling.
void AlignmentKeys(const Keys &k) {
    const i16 L = currentControlLayer;
    switch (k.key) {
    case kKeyBackspace:
    case ' ': {
        // A gap before the selection: deleted (Backspace) or inserted (blank).
        const i16 delta = k.key == ' ' ? 1 : -1;
        if (k.shift)
            InsertGapInSelectedLayers(L, delta, 0);
        else if (k.control)
            InsertGapInCurrentLayerOnly(L, delta);
        else
            InsertGapInSelectedLayers(L, delta, 1);
        return;
    }
    case kKeyLeft:
    case kKeyRight: {
        const i16 delta = k.key == kKeyRight ? 1 : -1;
        if (k.control)
            DoSlideSelection(delta, static_cast<u16>(L), 0);
        else
            DoSlideSelectionInSelectedLayers(L, delta);
        return;
    }
    case '-':
    case '+':
        SwitchMark2Ignore(L, k.key == '-' ? 1 : 0);
        return;
    case '*':
        // The next residue the pointer passes over in the window gets its best rotamer.
        if (!gMutateInProgress) gRotamerChange = 1;
        return;
    case kKeyUp:
        DoMoveSeqUpInAlignWind(L);
        return;
    case kKeyDown:
        DoMoveSeqDownInAlignWind(L);
        return;
    case kKeyForwardDelete:
        if (AnyLayer()) RemoveLayerKey(k.option);
        return;
    case kKeyReturn:
        ShowSelection(k.shift, k.control, true);
        return;
    case kKeyEnter:
        ToggleSelectionDisplay();
        return;
    case kKeyHome:
    case kKeyEnd:
    case kKeyPageUp:
    case kKeyPageDown: {
        if (!AlignWind.hScrollBar) return;
        const i32 value = GetControlValue(AlignWind.hScrollBar);
        const i32 page = AlignWind.visibleColumns;
        SetControlValue(AlignWind.hScrollBar, k.key == kKeyHome     ? 0
                                              : k.key == kKeyEnd    ? 32767
                                              : k.key == kKeyPageUp ? value - page
                                                                    : value + page);
        gMustRedrawWindow |= kRedrawAlignment;
        return;
    }
    default:
        return;
    }
}

} // namespace

void DoKeyDown(WindowRef window, i8 ch, u8 shift, u8 control, u8 option, u8 keypad) {
    const Keys k{window, static_cast<u8>(ch), shift != 0, control != 0, option != 0, keypad != 0};
    const u32 slot = LookForTextWind(window);
    if (slot != 9999) {
        DoTextWindowKey(static_cast<u16>(slot), k.key,
                        (k.shift ? 1u : 0u) | (k.option ? 2u : 0u) | (k.control ? 4u : 0u));
        return;
    }
    if (k.In(AlignWind)) {
        AlignmentKeys(k);
        return;
    }
    if (!ToolWind.window || !GraphicWind.window) return;
    GeneralKeys(k);
}

} // namespace ormex
