// The alignment window's mouse work (drag selection through the columns, scroll bars,
// hover feedback) and the menu items of the alignment: Window > Alignment, the alignment
// items of the Select and Color menus, the File menu's alignment saves and the Tressel
// file of the modelling-server menu.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "align/align_export.h"
#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/side_window.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "energy/pairpot.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/colour_energy.h"
#include "render/rms_colour.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace ormex {

namespace {

// The amino-acid ordinal (1, 2, ...) of a group, as the selection by ordinal counts.
u16 OrdinalOf(i16 layer, u16 group) {
    // Counts the aligned groups from 0 up to and including this one. With groups aligned, not
    // aligned, aligned, group 2 gives 2 and group 1 gives 1, the ordinal of the last aligned group
    // before it; 0 means none was met.
    u16 n = 0;
    // The second bound keeps a group number past the layer's end from reading outside its groups.
    for (u32 g = 0; g <= group && g < PDB[layer].nbGroups; ++g)
        if (IsAlignedGroup(PDB[layer].groups[g])) ++n;
    return n;
}

// Called back by TrackControl while the button is held in an arrow or page area. The page step is
// what the window shows along that bar's direction, and the alignment is drawn here at once
// because the tracking has not yet returned to the event loop.
void ScrollAction(ControlRef bar, i16 part) {
    const i32 page =
        bar == AlignWind.hScrollBar ? AlignWind.visibleColumns : AlignWind.visibleLines;
    if (StepScrollBar(bar, part, 1, page) != 0) DrawAlignedSeq(0, AlignWind.visibleColumns);
}

// A drag of the indicator gets no callback, so nothing here draws while it lasts; the flag set
// after either kind of tracking brings the alignment up to date.
void TrackScrollBar(Point p, ControlRef control, i16 part) {
    if (part == kControlIndicatorPart)
        TrackControl(control, p, nullptr);
    else
        TrackControl(control, p, &ScrollAction);
    gMustRedrawWindow |= kRedrawAlignment;
}

// Follows one press until release. The layer and ordinal under the press are fixed as the anchor,
// and each new ordinal under the pointer applies the whole range from the anchor again. Only h
// follows the pointer: v stays that of the press, so the drag keeps to the line it began on.
void TrackClick(i32 h, u16 v, u8 shift, u8 control, u8 option) {
    WindowRef w = AlignWind.window;
    if (!w) return;
    ControlRef bar = nullptr;
    const Point where{static_cast<i16>(h), static_cast<i16>(v)};
    const i16 part = FindControl(where, w, &bar);
    // The scroll bars are asked first, so that a press on one never starts a selection.
    if (part != kControlNoPart && bar) {
        TrackScrollBar(where, bar, part);
        return;
    }
    i32 layer = -1;
    u16 startOrdinal = 0, endOrdinal = 0, endGroup = 0;
    bool first = true, selecting = true;
    i32 lastH = -1;
    const bool doubleClick = (gEvent.clickCount > 1);
    for (;;) {
        // The hit test is repeated only when h has changed; setting lastH to -1 forces it for a
        // pointer that has not moved.
        if (first || h != lastH) {
            lastH = h;
            // Stays 0xFFFF when the hit test names no group; a layer without a group is treated
            // below as no residue.
            u16 group = 0xFFFF;
            const i32 hit =
                DoAlignWindClick(static_cast<u16>(std::max(0, h)), v, &group, doubleClick ? 1 : 0);
            // A first hit outside the layers ends the whole press. Later misses are passed over,
            // so the pointer may leave the residues and come back during a drag.
            if (hit < 0 && first) {
                WaitMouseUp();
                return;
            }
            // After the first pass, a hit on a layer other than the anchor's is ignored.
            if (hit >= 0 && group != 0xFFFF && (first || hit == layer)) {
                if (first) {
                    layer = hit;
                    startOrdinal = OrdinalOf(static_cast<i16>(layer), group);
                }
                const u16 ordinal = OrdinalOf(static_cast<i16>(layer), group);
                // Several pixels fall on one residue; selection and drawing are repeated only when
                // the ordinal changes.
                if (first || ordinal != endOrdinal) {
                    endOrdinal = ordinal;
                    endGroup = group;
                    const i16 l = static_cast<i16>(layer);
                    // With option, the press only sends the control panel to this group: it
                    // returns on the first pass, before any selection is touched.
                    if (option) {
                        gRedrawControlWhichLayer = l;
                        gRedrawControlWhichGroup = group;
                        gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList |
                                             kRedrawAlignment | kRedrawRamachandran |
                                             kRedrawLayersInfo;
                        WaitMouseUp();
                        return;
                    }
                    if (selecting) {
                        // The ends are passed unsorted: a press on ordinal 5 dragged back to 3
                        // gives 5, 3. The first flag is 1 only on the opening pass with control
                        // held. A result of 0 turns the rest of the drag into deselection.
                        if (SelectFromToAA(l, startOrdinal, endOrdinal, first && control ? 1 : 0,
                                           control ? 0 : 1) == 0)
                            selecting = false;
                    } else {
                        DeselectFromToAA(l, startOrdinal, endOrdinal);
                    }
                    // Shift hands the same range on after the layer's own groups are done, and by
                    // the same mode, so a drag that has turned to deselecting passes on a
                    // deselection.
                    if (shift) {
                        if (selecting)
                            ExtendSelection2All(l, startOrdinal, endOrdinal, control ? 0 : 1);
                        else
                            ExtendDeselection2All(l, startOrdinal, endOrdinal);
                    }
                    // Drawn directly, since flagged redraws would wait until this loop ends.
                    DrawAlignedSeq(0, AlignWind.visibleColumns);
                }
            } else if (first) {
                WaitMouseUp();
                return;
            }
            first = false;
        }
        // Tested after the work of the pass, so that a click already released still selects its
        // residue.
        if (!StillDown()) break;
        Point p = GetMouse(w);
        h = p.h;
        // At the edges the alignment scrolls one column a step.
        if (h <= 212 && AlignWind.hScrollBar && GetControlValue(AlignWind.hScrollBar) > 0) {
            SetControlValue(AlignWind.hScrollBar, GetControlValue(AlignWind.hScrollBar) - 1);
            // Just inside the left edge of 212, so the next pass tests the first column brought
            // into view. With lastH reset, a pointer held beyond the edge goes on scrolling until
            // the bar reaches 0.
            h = 213;
            lastH = -1;
        } else if (h > AlignWind.content.right - 1 && AlignWind.hScrollBar &&
                   GetControlValue(AlignWind.hScrollBar) <
                       GetControlMaximum(AlignWind.hScrollBar)) {
            SetControlValue(AlignWind.hScrollBar, GetControlValue(AlignWind.hScrollBar) + 1);
            // The same on the right: with a content width of 800, an h of 800 scrolls and is then
            // taken as 798.
            h = AlignWind.content.right - 2;
            lastH = -1;
        }
    }
    WaitMouseUp();
    if (layer >= 0) {
        // The control panel goes to the group where the drag ended, not to the one pressed.
        gRedrawControlWhichLayer = static_cast<i16>(layer);
        gRedrawControlWhichGroup = endGroup;
        gMustRedrawWindow |=
            kRedrawControlList | kRedrawAlignment | kRedrawRamachandran | kRedrawLayersInfo;
    }
}

// The cursor update over the window: the residue under a moving pointer is named and
// blinked at once; a resting pointer blinks it every 30 ticks.
Point gLastHover{-1, -1};
// Tick from which a resting pointer may flip the phase; a move does not wait for it.
u32 gNextBlink = 0;
u8 gBlinkPhase = 1;

void Hover(Point p) {
    if (!AlignWind.window) return;
    // The cursor update comes before the idle pass of its event: the lines under the pointer
    // are made those of the layers there are first.
    AlignFollowLayers();
    const bool inside =
        p.h >= 0 && p.v >= 0 && p.h < AlignWind.content.right && p.v < AlignWind.content.bottom;
    // Outside the content the blink is undone and the timing left as it is.
    if (!inside) {
        RefreshAfterBlink();
        return;
    }
    const u32 now = TickCount();
    // A move at tick 1000 shows phase 1 and sets the next flip to 1030; a pointer still resting
    // then gets phase 0, and phase 1 again at 1060. Calls between these ticks return without
    // drawing.
    if (p.h != gLastHover.h || p.v != gLastHover.v) {
        gLastHover = p;
        gBlinkPhase = 1;
    } else if (now >= gNextBlink) {
        gBlinkPhase = gBlinkPhase ? 0 : 1;
    } else {
        return;
    }
    gNextBlink = now + 30;
    // The phase is set before the feedback call, which takes only the position.
    AlignFeedbackPhase(gBlinkPhase);
    AlignFeedback(static_cast<u16>(p.h), p.v);
}

// ---------------------------------------------------------------- menus
constexpr i16 kWindowAlignment = 3;
// Menu item numbers: the commands are registered under them and the handlers receive them back as
// item, so both uses must agree with the menu.
constexpr i16 kSaveSequence = 9, kSaveGappedFasta = 10, kSaveGappedCodons = 11, kSaveAlignment = 12,
              kSaveSummaryTable = 13;
constexpr i16 kKeldaLoadTressel = 4, kKeldaSaveTressel = 5;
constexpr i16 kColorRMS = 5, kColorDiversity = 15;
constexpr i16 kSelectExtend = 19, kSelectIdentical = 20, kSelectSimilar = 21, kSelectByRMSD = 22,
              kSelectConserved = 23;

// nbLayer is tested first, so that layer 0 is read only when there is one.
bool StructureLoaded(i16, i16) {
    return nbLayer >= 0 && PDB[0].nbGroups > 0;
}
// nbLayer is the index of the last layer, not a count: 1 means two layers.
bool SeveralLayers(i16, i16) {
    return nbLayer >= 1;
}
bool Shift() {
    return (gEvent.modifiers & kShiftKey) != 0;
}
i16 Current() {
    return currentControlLayer;
}

// Window > Alignment: the window is made when closed; made again (at its scroll value, in
// its place) when the energy panel is on, so that it has the panel's height and curve
// whatever switched the panel on; otherwise brought to the front.
void DoWindowAlignment(u16) {
    if (!AlignWind.window)
        CreateAlignWind(0);
    else if (KM_Prefs && KM_Prefs->threadingDisplay)
        RecreateAlignWind();
    else
        SelectWindow(AlignWind.window);
}

void DoSaveAlignment(u16 item) {
    // A nonzero result ends the command before anything is written; otherwise the chosen path is
    // in gPathAndFilename.
    if (SaveFile(5) != 0) return;
    // Copied, so that the writers work from a path of their own and not from the shared global.
    const std::string path = gPathAndFilename;
    switch (item) {
    // The one save here that depends on the current layer.
    case kSaveSequence:
        DumpSeq(Current(), path.c_str());
        break;
    case kSaveGappedFasta:
        DumpGappedFasta(path.c_str(), 0);
        break;
    case kSaveGappedCodons:
        DumpGappedFasta(path.c_str(), 1);
        break;
    case kSaveAlignment:
        DumpAlignedSeq(path.c_str(), gNbAAperLine);
        break;
    case kSaveSummaryTable:
        DumpSelectedCorrespondTable(path.c_str());
        break;
    default:
        break;
    }
}

// The Tressel items need the template and the sequence to model side by side.
bool TwoLayersAndAlignment(i16, i16) {
    return nbLayer >= 1 && AlignWind.window != nullptr;
}

void DoTressel(u16 item) {
    // The file pairs the raw sequence with the reference: without a raw sequence there is
    // nothing to save (the raw-sequence line would be an empty ">") or to load into.
    if (FindRawSequenceLayer() < 0) {
        ShowMessage(item == kKeldaSaveTressel
                        ? "Sorry, to save a Tressel Alignment, your workspace must contain at "
                          "least one template and one sequence to model"
                        : "Sorry, you must load a raw amino-acids sequence before loading a "
                          "Tressel Alignment",
                    0);
        return;
    }
    if (item == kKeldaSaveTressel) {
        if (SaveFile(5) != 0) return;
        const std::string path = gPathAndFilename;
        SaveTresselAlignment(path.c_str());
        return;
    }
    u32 size = 0;
    if (Open_File(1, kOpenAnyKind, &size) != 0) return;
    const std::string path = gPathAndFilename;
    LoadTresselAlignment(path.c_str());
}

void DoColorItem(u16 item) {
    if (item == kColorRMS) {
        // Shift colours every layer, the reference included; without it the reference is refused.
        if (Shift()) {
            for (i16 l = 0; l <= nbLayer; ++l)
                ColorByRMS(l);
        } else if (Current() == gAlignRefSeq) {
            ShowMessage("Current layer is the reference layer. (RMSd to itself = 0; doesn't make "
                        "sense to color it)",
                        0);
            return;
        } else {
            ColorByRMS(Current());
        }
    } else {
        if (nbLayer < 1) {
            ShowMessage("No sequence alignment for coloring.", 0);
            return;
        }
        ColorByALI(Shift() ? 1 : 0);
    }
    RedrawWindows();
}

constexpr const char *kReferenceMessage =
    "Current layer is the reference layer . Nothing will be done. Make an other layer active by "
    "clicking on its name in the Align window.";

void DoSelectItem(u16 item) {
    const i16 layer = Current();
    // The layer indexes PDB below, so a current layer outside 0 to nbLayer stops here.
    if (layer < 0 || layer > nbLayer) return;
    switch (item) {
    case kSelectExtend:
        if (Shift())
            DoMenuExtendSelectionToSameGroup(layer);
        else
            DoMenuExtendSelection(layer);
        // Returns past the common end, so this item asks only for the layers window here.
        gMustRedrawWindow |= kRedrawLayersInfo;
        return;
    case kSelectIdentical:
    case kSelectSimilar:
        // With shift the comparison runs over the marked layers, whichever layer is current.
        if (Shift()) {
            for (i16 l = 0; l <= nbLayer; ++l)
                if (PDB[l].flags & kLayerMarked)
                    DoMenuSelectIdenticalAA(gAlignRefSeq, l,
                                            static_cast<u16>(item == kSelectIdentical ? 20 : 21));
        } else if (layer == gAlignRefSeq) {
            ShowMessage(kReferenceMessage, 0);
            return;
        } else {
            DoMenuSelectIdenticalAA(gAlignRefSeq, layer,
                                    static_cast<u16>(item == kSelectIdentical ? 20 : 21));
        }
        break;
    case kSelectByRMSD: {
        if (layer == gAlignRefSeq) {
            ShowMessage(kReferenceMessage, 0);
            return;
        }
        // The dialog edits a copy, so leaving it with a nonzero result keeps the previous cutoff.
        f64 cutoff = gSelectMatchingCutoff;
        if (GetDBL_Dlog("Selection of AA matching the reference structure", "   RMS cutoff",
                        &cutoff) != 0)
            return;
        // Stored before the call, because DoSelectMatching is not handed the cutoff.
        gSelectMatchingCutoff = cutoff;
        DoSelectMatching(gAlignRefSeq, layer);
        // Option or control inverts the flag of every group of the layer, so what the matching
        // left unselected becomes the selection.
        if (gEvent.modifiers & (kOptionKey | kControlKey))
            for (u32 g = 0; g < PDB[layer].nbGroups; ++g)
                PDB[layer].groups[g]->flags ^= kGroupSelected;
        break;
    }
    case kSelectConserved: {
        char text[128] = {};
        if (DoGetStringDlog(text, "Select Almost Fully Conserved Aligned Residues",
                            "Maximum number of different sequences for a column:") != 0)
            return;
        // strtoul reads the leading digits: "3 abc" gives 3, and an entry without digits gives 0.
        DoMenuSelectConservedColumn(layer, static_cast<u32>(std::strtoul(text, nullptr, 10)),
                                    Shift() ? 1 : 0);
        return;
    }
    default:
        return;
    }
    // The usual end of a selection command: the current layer in the control panel, and
    // every view of the selection redrawn (the layers window counts the selected groups, the
    // Ramachandran plot marks them).
    gRedrawControlWhichLayer = layer;
    // No single group is singled out, unlike after a drag in the window.
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= kRedrawGraphic | kRedrawSelectionViews;
}

// The threading energy of the model and its colours, as the modelling settings ask.
void ThreadingEnergy(i16 model) {
    // The two settings are independent; when both are on, the energy is evaluated before the
    // colours are made from it.
    if (!KM_Prefs) return;
    if (KM_Prefs->threadingDisplay) EvaluateEmpiricalEnergy(model, model, 0);
    if (KM_Prefs->colourByThreading) {
        ColorByEnergy(model, model, 0);
        if (ControlWind.window) gMustRedrawWindow |= kRedrawControlList;
    }
}

} // namespace

// Connects this code to the frame: the threading callback, the window's hooks, then the menu
// commands with the tests that enable them. It must run before the menu bar is built.
void RegisterAlignWindow() {
    InstallThreadingEnergy(&ThreadingEnergy);
    AlignWindowHooks hooks;
    hooks.draw = &NewDrawAlignedSeq;
    hooks.click = &TrackClick;
    hooks.hover = &Hover;
    hooks.autoScrollVertical = &AlignAutoScrollVertical;
    hooks.recreate = &AlignRecreate;
    hooks.updateScrollbar = &AlignUpdateScrollbar;
    hooks.resize = &AlignResize;
    hooks.followLayers = &AlignFollowLayers;
    hooks.grow = &AlignGrow;
    // Only makes a missing window; unlike the menu item, it neither remakes an open one nor brings
    // it to the front.
    hooks.open = [] {
        if (!AlignWind.window) CreateAlignWind(0);
    };
    hooks.visibleColumns = &AlignVisibleColumns;
    InstallAlignWindowHooks(hooks);
    RegisterMenuCommand(kMenuWindow, kWindowAlignment, &DoWindowAlignment, &StructureLoaded);
    // Registered without an enabling test of its own, unlike the other commands here.
    RegisterMenuCommands(
        kMenuSave,
        {kSaveSequence, kSaveGappedFasta, kSaveGappedCodons, kSaveAlignment, kSaveSummaryTable},
        &DoSaveAlignment);
    RegisterMenuCommands(kMenuKeldaModel, {kKeldaLoadTressel, kKeldaSaveTressel}, &DoTressel,
                         &TwoLayersAndAlignment);
    RegisterMenuCommands(kMenuColor, {kColorRMS, kColorDiversity}, &DoColorItem, &SeveralLayers);
    RegisterMenuCommands(
        kMenuSelect,
        {kSelectExtend, kSelectIdentical, kSelectSimilar, kSelectByRMSD, kSelectConserved},
        &DoSelectItem, &StructureLoaded);
}

} // namespace ormex
