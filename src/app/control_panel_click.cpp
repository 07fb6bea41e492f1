// What a click or a drag in the control panel does: the pop-ups and help in the header,
// whole-column changes from the column titles and their plus and minus rows, and group
// changes in the list, reaching one group, the rows swept, the whole layer or every layer
// marked in the layers window by the modifier keys.
#include <algorithm>
#include <functional>

#include "app/color_menu.h"
#include "app/control_panel.h"
#include "app/events.h"
#include "app/keyboard.h"
#include "app/panel_undo.h"
#include "app/window_records.h"
#include "core/redraw.h"
#include "measure/centring.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "render/colour.h"
#include "render/scene.h"
#include "render/view_window.h"

namespace ormex {

namespace {

// Turns a press in the panel into changes of group selection, flags and colours, or into a request
// to show another layer. DoControlListClick sorts the press by position and hands it to
// HeaderClick for a whole column or to ListClick for a row. Both save the old state for undo
// before a group changes, redraw the list at once and leave the other windows to bits in
// gMustRedrawWindow. Presses on a name, a flag or a colour go on into TrackRows, which gives the
// state chosen at the press to the rows swept while the button is down.
struct Keys {
    bool command, shift, option, control;
};

// Takes the keys from the event being handled, not from the keyboard, so letting go of a modifier
// during a drag does not change what the drag does.
Keys ClickKeys() {
    const u16 m = gEvent.modifiers;
    return Keys{(m & kCmdKey) != 0, (m & kShiftKey) != 0, (m & kOptionKey) != 0,
                (m & kControlKey) != 0};
}

// nbLayer is the highest layer index, not a count: with nbLayer 0 layer 0 still exists. The
// kMaxLayers test keeps the index inside the PDB array.
bool LayerExists(i16 layer) {
    return layer >= 0 && layer <= nbLayer && layer < kMaxLayers;
}

// Does nothing for a layer that does not exist or has no group table, and skips empty slots, so fn
// can use its reference without a test.
template <typename Fn> void ForGroups(i16 layer, Fn fn) {
    if (!LayerExists(layer) || !PDB[layer].groups) return;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
        if (GroupRecord *G = PDB[layer].groups[g]) fn(*G, g);
}

// Answers null for a row outside the layer as well as for an empty slot. The secondary structure
// loops rely on this to stop at either end of the list.
GroupRecord *GroupAt(i16 layer, i32 g) {
    if (!LayerExists(layer) || !PDB[layer].groups || g < 0 ||
        g >= static_cast<i32>(PDB[layer].nbGroups))
        return nullptr;
    return PDB[layer].groups[g];
}

void SetFlag(GroupRecord &G, u32 flag, bool on) {
    if (on)
        G.flags |= flag;
    else
        G.flags &= ~flag;
}

// The columns of the header and of a list row.
enum class Column { None, Chain, SecondaryStructure, Name, Flag, Color };

// ---------------------------------------------------------------- the header band
void HeaderClick(i16 x, i16 y, i16 layer, Keys k) {
    // The column ranges leave gaps: a click at x 85 or 86 matches none of them and returns before
    // anything is saved or changed.
    Column col = Column::Flag;
    u32 flag = 0;
    if (x >= 67 && x <= 84)
        flag = kGroupShown;
    else if (x >= 87 && x <= 104)
        flag = kGroupSideChainShown;
    else if (x >= 107 && x <= 124)
        flag = kGroupLabelShown;
    else if (x >= 127 && x <= 144)
        flag = DotsFlagOfKind(gControlPanelOtherKind);
    else if (x >= 147 && x <= 158)
        flag = kGroupRibbon;
    else if (x >= 159 && x <= 176)
        col = Column::Color;
    else
        return;
    if (!LayerExists(layer)) return;

    // The plus row counts as Shift, the minus row as Shift and Control.
    if (y <= kHeaderMinusRowEnd)
        k.shift = k.control = true;
    else if (y <= kHeaderPlusRowEnd)
        k.shift = true;

    if (col == Column::Color) {
        // The colours are saved before the picker opens, and a cancelled picker still answers a
        // colour, which is then applied to the selected groups.
        ParkColorsForUndo(layer, false);
        ColorSelected(layer, PickGroupColor());
        InitIndexedColors();
        Draw_ControlWindow(layer, 0, 0);
        gMustRedrawWindow |= kRedrawGraphic | kRedrawAlignment;
        return;
    }
    ParkFlagForUndo(layer, flag, false);
    ForGroups(layer, [&](GroupRecord &G, u32) {
        const bool selected = (G.flags & kGroupSelected) != 0;
        // Groups outside the selection are left alone here. At y 48, in the minus row, shift and
        // control are both set and selected groups lose the flag; at y 55 only shift is added and
        // they gain it.
        if (k.shift) {
            if (selected) SetFlag(G, flag, !k.control); // plus row gives, minus row takes
        } else if (k.command) {
            if (selected) G.flags |= flag;
        } else if (k.control) {
            SetFlag(G, kGroupSelected, (G.flags & flag) != 0); // select the groups that have it
        } else {
            // Unlike the branches above, a plain click also clears the flag in unselected groups,
            // so that afterwards exactly the selected ones have it.
            SetFlag(G, flag, selected); // the flag becomes the selection
        }
    });
    Draw_ControlWindow(layer, 0, 0);
    if (flag == kGroupRibbon) UpdateShowRibbonFlag(layer);
    gMustRedrawWindow |= kRedrawGraphic;
}

// ---------------------------------------------------------------- dragging over rows
// While the button is held: the list scrolls when the pointer goes above the list or near
// the window's bottom, and every row between the last one reached and the one under the
// pointer gets the new state. [*low, *high] widens to the rows reached.
void TrackRows(i16 layer, i32 startRow, const std::function<void(GroupRecord &)> &give, i32 *low,
               i32 *high) {
    ControlRef bar = ControlWind.vScrollBar;
    const i32 last = static_cast<i32>(PDB[layer].nbGroups) - 1;
    // The callers have already given startRow its new state, so a press that neither moves nor
    // scrolls changes nothing more.
    i32 previous = startRow;
    u32 nextScroll = 0;
    while (StillDown()) {
        const Point p = GetMouse(ControlWind.window);
        bool scrolled = false;
        // The clock is read only at the edges, where the list scrolls with time: a press
        // held still inside the list waits for the pointer or the release alone.
        if (bar && (p.v < 83 || p.v > ControlWind.content.bottom - 10)) {
            const u32 now = TickCount();
            if (now >= nextScroll) {
                // The value is read back after it is set because the bar stops at the ends of its
                // range; only a real change counts as scrolling.
                const i32 value = GetControlValue(bar);
                const i32 wanted = p.v < 83 ? value - 1 : value + 1;
                SetControlValue(bar, wanted);
                scrolled = GetControlValue(bar) != value;
                nextScroll = now + 3; // about 20 rows a second
            }
        }
        const i32 scroll = bar ? GetControlValue(bar) : 0;
        // With scroll 10 and the pointer at v 120, the row is 10 + 30 / 12 = 12. The clamp holds a
        // pointer beyond either end on the first or last group; last is at least 0, since the
        // callers start from an existing row.
        const i32 row = std::clamp(scroll + (p.v - 90) / kPanelRowHeight, 0, last);
        if (row == previous && !scrolled) continue;
        // A fast pointer can jump several rows between two passes, so the whole span is filled.
        // The previous row is included again, which is harmless because give sets a fixed state
        // and does not toggle.
        for (i32 g = std::min(row, previous); g <= std::max(row, previous); ++g)
            if (GroupRecord *G = GroupAt(layer, g)) give(*G);
        previous = row;
        *low = std::min(*low, row);
        *high = std::max(*high, row);
        Draw_ControlWindow(layer, 0, 0);
    }
}

// ---------------------------------------------------------------- list: chain and SS
void ChainOrStructureClick(i16 layer, i32 row, bool chainColumn, Keys k) {
    GroupRecord &clicked = *GroupAt(layer, row);
    ParkFlagForUndo(layer, kGroupSelected, false);
    if (!k.shift) firstSel = static_cast<u16>(row);
    if (chainColumn && k.shift) {
        // The clicked group alone decides: if it was selected the whole layer is deselected,
        // otherwise the whole layer is selected, whatever the chains.
        const bool select = !(clicked.flags & kGroupSelected);
        ForGroups(layer, [&](GroupRecord &G, u32) { SetFlag(G, kGroupSelected, select); });
        gMustRedrawWindow |= kRedrawLayersInfo | kRedrawAlignment;
    } else {
        // With Option the groups are marked in the scratch bit, so they can be centred on without
        // disturbing the selection. Control keeps the marks already there and adds to them.
        const u32 mark = k.option ? kGroupScratch : kGroupSelected;
        if (!k.control) ForGroups(layer, [&](GroupRecord &G, u32) { G.flags &= ~mark; });
        if (chainColumn) {
            const char chain = clicked.chain;
            ForGroups(layer, [&](GroupRecord &G, u32) {
                if (G.chain == chain) G.flags |= mark;
            });
        } else {
            // The run of consecutive groups around the clicked one with its secondary structure.
            const u32 ss = clicked.flags & kGroupSSMask;
            // If rows 4 to 9 share a structure and row 6 is clicked, this loop marks 6 to 9 and
            // the next one marks 5 and 4.
            for (i32 g = row; GroupAt(layer, g) && (GroupAt(layer, g)->flags & kGroupSSMask) == ss;
                 ++g)
                GroupAt(layer, g)->flags |= mark;
            for (i32 g = row - 1;
                 GroupAt(layer, g) && (GroupAt(layer, g)->flags & kGroupSSMask) == ss; --g)
                GroupAt(layer, g)->flags |= mark;
        }
        gMustRedrawWindow |= kRedrawLayersInfo | kRedrawAlignment;
        if (k.option) {
            CenterSelectedGroups(layer, mark);
            gMustRedrawWindow |= kRedrawGraphic;
        }
    }
    Draw_ControlWindow(layer, 0, 0);
    WaitForRelease();
}

// ---------------------------------------------------------------- list: names
void NameClick(i16 layer, i32 row, Keys k) {
    ParkFlagForUndo(layer, kGroupSelected, false);
    // Option only centres on the group: it returns before the anchor or the selection is touched.
    if (k.option) {
        CenterGroup(static_cast<u16>(row), layer, 1, 0, 0);
        gRedrawControlWhichLayer = layer;
        gRedrawControlWhichGroup = static_cast<u16>(row);
        gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawAlignment |
                             kRedrawRamachandran | kRedrawLayersInfo;
        WaitForRelease();
        return;
    }
    if (!k.shift) firstSel = static_cast<u16>(row);
    if (!k.command && !k.shift && !k.control)
        ForGroups(layer, [](GroupRecord &G, u32) { G.flags &= ~static_cast<u32>(kGroupSelected); });
    // This must be read after the clearing above. A plain click therefore always selects its row,
    // even one that was selected before, while Command, Shift or Control turns the clicked row's
    // state over.
    const bool select = !(GroupAt(layer, row)->flags & kGroupSelected);
    const auto give = [select](GroupRecord &G) { SetFlag(G, kGroupSelected, select); };
    i32 low = row, high = row;
    if (k.shift) {
        // The anchor may date from a layer with more groups: an anchor of 300 in a layer of 120
        // groups is cut to 119.
        const i32 anchor = std::min<i32>(firstSel, static_cast<i32>(PDB[layer].nbGroups) - 1);
        low = std::min(anchor, row);
        high = std::max(anchor, row);
    }
    for (i32 g = low; g <= high; ++g)
        give(*GroupAt(layer, g));
    Draw_ControlWindow(layer, 0, 0);
    TrackRows(layer, row, give, &low, &high);
    // After the drag, low is the topmost row reached, including the Shift range, not necessarily
    // the row clicked.
    ShowAAinAlign(layer, static_cast<u16>(low));
    gMustRedrawWindow |= kRedrawLayersInfo | kRedrawRamachandran | kRedrawAlignment;
}

// ---------------------------------------------------------------- list: flags and colour
void FlagOrColorClick(i16 layer, i32 row, u32 flag, bool color, Keys k) {
    // Shift or Option reaches the whole layer, and Control added to either reaches the marked
    // layers. Control alone still changes just the clicked row and those swept.
    const bool wide = k.shift || k.option;
    const bool markedLayers = wide && k.control;
    const i16 kind = gControlPanelColorKind;
    // Every layer a change may reach is saved for undo.
    if (color)
        ParkColorsForUndo(layer, markedLayers);
    else
        ParkFlagForUndo(layer, flag, markedLayers);

    // The new state is the opposite of the clicked group's and is fixed here, so every group
    // reached ends up alike instead of each being toggled.
    const bool on = !color && !(GroupAt(layer, row)->flags & flag);
    // A colour is not known until the picker has run, so the groups reached first get a pending
    // index that marks them for the replacement below.
    const std::function<void(GroupRecord &)> give = [=](GroupRecord &G) {
        if (color)
            SetGroupColorByKind(G, kind, kColorIndexPending);
        else
            SetFlag(G, flag, on);
    };
    if (!wide) {
        give(*GroupAt(layer, row));
        Draw_ControlWindow(layer, 0, 0);
        i32 low = row, high = row;
        TrackRows(layer, row, give, &low, &high);
    } else if (!k.control) {
        ForGroups(layer, [&](GroupRecord &G, u32) { give(G); });
    } else {
        // The clicked layer gets no special treatment: it changes only if it is marked too.
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            if (PDB[l].flags & kLayerMarked) ForGroups(l, [&](GroupRecord &G, u32) { give(G); });
    }
    if (color) {
        // The picker opens only after the drag has ended. All layers are then searched for the
        // pending index, which finds the groups whichever way they were reached.
        const u32 index = PickGroupColor();
        for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
            ForGroups(l, [&](GroupRecord &G, u32) {
                if (GetGroupColorByKind(G, kind) == kColorIndexPending)
                    SetGroupColorByKind(G, kind, index);
            });
        InitIndexedColors();
    }
    if (flag == kGroupRibbon) {
        if (k.control)
            for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
                UpdateShowRibbonFlag(l);
        else
            UpdateShowRibbonFlag(layer);
    }
    Draw_ControlWindow(layer, 0, 0);
    gMustRedrawWindow |= kRedrawGraphic;
}

void ListClick(i16 x, i16 y, i16 layer, Keys k) {
    if (!LayerExists(layer) || !ControlWind.vScrollBar) return;
    // With scroll 5 and y 103 the row is 5 + 13 / 12 = 6. Division truncates toward zero, so y 79
    // to 89 also falls on the first visible row.
    const i32 row = GetControlValue(ControlWind.vScrollBar) + (y - 90) / kPanelRowHeight;
    if (!GroupAt(layer, row)) return; // above the first or below the last group
    // A compound library has no secondary structure column and its names begin at x 3; in other
    // layers x 16 to 25 is the structure column and names begin at 26.
    const bool compounds = (PDB[layer].flags & kLayerCompoundLibrary) != 0;
    const i16 nameLeft = compounds ? 3 : 26;
    if (x < (compounds ? 3 : 16))
        ChainOrStructureClick(layer, row, true, k);
    else if (!compounds && x <= 25)
        ChainOrStructureClick(layer, row, false, k);
    else if (x >= nameLeft && x <= 66)
        NameClick(layer, row, k);
    else if (x >= 67 && x <= 86)
        FlagOrColorClick(layer, row, kGroupShown, false, k);
    else if (x >= 87 && x <= 106)
        FlagOrColorClick(layer, row, kGroupSideChainShown, false, k);
    else if (x >= 107 && x <= 126)
        FlagOrColorClick(layer, row, kGroupLabelShown, false, k);
    else if (x >= 127 && x <= 146)
        FlagOrColorClick(layer, row, DotsFlagOfKind(gControlPanelOtherKind), false, k);
    else if (x >= 147 && x <= 158)
        FlagOrColorClick(layer, row, kGroupRibbon, false, k);
    else if (x >= 159 && x <= 177)
        FlagOrColorClick(layer, row, 0, true, k);
}

} // namespace

i32 DoControlListClick(i16 x, i16 y, i16 layer) {
    if (!ControlWind.window) return 0;
    const Keys k = ClickKeys();
    if (x > 177) return 0; // the scroll bar's column
    if (y < 18) {
        // nbLayer below 1 means there is at most one layer, so there is nothing to choose.
        if (nbLayer < 1) return 0;
        const i32 chosen = PopUpChooseLayer(x);
        if (chosen != currentControlLayer && chosen >= 0 && chosen <= nbLayer) {
            // The layer is not switched here: the choice is left in the redraw request, with no
            // group to bring into view.
            gRedrawControlWhichLayer = static_cast<i16>(chosen);
            gRedrawControlWhichGroup = kNone16;
            gMustRedrawWindow |= kRedrawLayersInfo | kRedrawAlignment | kRedrawControlList;
        }
        return 0;
    }
    if (y >= 26 && y <= 35 && x >= 91 && x <= 99) {
        OpenHelpText("CtrlPanl.hlp");
        WaitForRelease();
        return 0;
    }
    // This test and the dots one below must come before the list test: their band, y 76 to 84,
    // overlaps the list clicks that start at y 79.
    if (y >= 76 && y <= 84 && x > 162) {
        const i32 chosen = PopUpChooseColor(x, y);
        if (chosen != gControlPanelColorKind) {
            gControlPanelColorKind = static_cast<i16>(chosen);
            SetColorWhatMenu();
        }
        return 0;
    }
    if (y >= 76 && y <= 84 && x >= 127 && x <= 144) {
        // When the column shows the point cloud, Shift switches the colouring of the points
        // instead of opening the pop-up.
        if (k.shift && gControlPanelOtherKind == 3) {
            gColorPointsByType = gColorPointsByType ? 0 : 1;
            gMustRedrawWindow |= kRedrawGraphic;
            return 0;
        }
        const i32 chosen = PopUpChooseSurface(x, y);
        if (chosen != gControlPanelOtherKind) {
            gControlPanelOtherKind = static_cast<i16>(chosen);
            gRedrawControlWhichLayer = layer;
            gRedrawControlWhichGroup = kNone16;
            gMustRedrawWindow |= kRedrawControlList;
        }
        return 0;
    }
    if (y >= 45 && y <= 75) {
        HeaderClick(x, y, layer, k);
        return 0;
    }
    if (y >= 79) ListClick(x, y, layer, k);
    return 0;
}

} // namespace ormex
