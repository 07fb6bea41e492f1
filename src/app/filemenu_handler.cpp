// The File menu and its Save submenu.
#include <cstdio>
#include <string>
#include <vector>

#include "align/align_window.h"
#include "align/columns_edit.h"
#include "app/events.h"
#include "app/files.h"
#include "app/menus.h"
#include "app/motion.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "model/bbox.h"
#include "model/layers.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/camera.h"

namespace ormex {

namespace {

// Carries out the File menu and its Save submenu. Closing commands ask ConfirmClosingLayers first;
// those that remove single layers then run CloseTail once to tidy up and refit the view, while
// closing everything goes through DisposeAll. Save commands wrap pdb_Output in a writer and hand
// it to SaveLayers, which does its bookkeeping only after a successful save. Modifier keys are
// read from gEvent, so it must still hold the event that chose the item.
void CloseTail() {
    PurgeGaps();
    updateAlignScrollbar();
    gAnswerString[0] = 0;
    gMustRedrawWindow |= kRedrawCommunication | kRedrawLayersInfo | kRedrawAlignment;
    // The layer that becomes current names the graphic window, and the view is centred and
    // fitted again on what remains shown (a zoom fitted about the old centre, often a residue
    // the user centred on, may leave much of it outside the window).
    if (nbLayer >= 0 && GraphicWind.window) {
        // nbLayer is the highest layer index, not a count. An index left beyond the shortened
        // stack falls back to layer 0.
        const i16 next = gRedrawControlWhichLayer >= 0 && gRedrawControlWhichLayer <= nbLayer
                             ? gRedrawControlWhichLayer
                             : 0;
        std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", PDB[next].name);
        UpdateWindName();
        FitViewToShownGroups();
        gMustRedrawWindow |= kRedrawGraphic;
    }
}

void CloseFrontWindow() {
    WindowRef front = FrontWindow();
    const u16 mods = gEvent.modifiers;
    // With no window in front, or the graphic or tool window, the command closes layers instead of
    // a window; Shift or Option widens it from the current layer to all of them.
    if (!front || front == GraphicWind.window || front == ToolWind.window) {
        if (mods & (kShiftKey | kOptionKey)) {
            if (!ConfirmClosingLayers(AllLayers(), CloseVerb::kClose)) return;
            gAnswerString[0] = 0;
            DisposeAll();
            CurTool = 0;
        } else if (currentControlLayer >= 0 && currentControlLayer <= nbLayer) {
            if (!ConfirmClosingLayers({currentControlLayer}, CloseVerb::kClose)) return;
            DoRemoveLayer(static_cast<u16>(currentControlLayer));
            CloseTail();
        }
        return;
    }
    for (WindowRecord *r :
         {&rachaWind, &AlignWind, &ControlWind, &PlotWind, &LayerWind, &XtalWind, &CavityWind})
        if (r->window == front) {
            KillWindow(r);
            return;
        }
    // Text windows are closed by slot number through CloseTextFile, not KillWindow. A front window
    // found in neither list is left open.
    for (u16 slot = 0; slot < kMaxTextWindows; ++slot)
        if (textWind[slot].window == front) {
            CloseTextFile(slot);
            return;
        }
}

// Saves through the save dialog; the writer gets the path of a temporary file that
// replaces the chosen file only when everything was written. The whole layers it wrote
// (`saved`) then count as saved.
void SaveLayers(const std::function<int(const char *)> &writer, const std::vector<i16> &saved) {
    // A cancelled dialog (1) and a failed write (2) both skip the bookkeeping, so the layers keep
    // their unsaved state.
    if (SaveFileThrough(0, writer) == 0) {
        gLastFileOpenParID = 0;
        gLastFileOpenvRefNum = 0;
        AddRecentFile('P');
        for (i16 l : saved)
            NoteLayerSaved(l);
    }
}

} // namespace

void DoFileMenu(u16 item) {
    switch (item) {
    case kFileOpenPDB:
        DoOpen(0, 1, 1);
        break;
    case 2:
        ShowMessage("In Development", 0);
        break;
    case 3: {
        u32 size = 0;
        if (Open_File(1, kOpenMolKind, &size) == 0) DoOpenMol();
        break;
    }
    case kFileClose:
        CloseFrontWindow();
        break;
    case 14:
        if (!ConfirmClosingLayers(TickedLayers(), CloseVerb::kClose)) break;
        // Runs from the top down, so a removal that closes up the layers above it cannot shift an
        // index still to be visited.
        for (i16 l = nbLayer; l >= 0; --l)
            if (PDB[l].flags & kLayerMarked) DoRemoveLayer(static_cast<u16>(l));
        CloseTail();
        break;
    case 15:
        if (!ConfirmClosingLayers(AllLayers(), CloseVerb::kClose)) break;
        DisposeAll();
        CurTool = 0;
        break;
    case 18:
        ShowMessage("Note: From version 3.6, this flag is no longer used.", 0);
        break;
    case kFileQuit:
        DoMenuQuit();
        break;
    default:
        // The item's offset is the index in the recent list: kFileFirstRecent itself opens entry
        // 0.
        if (item >= kFileFirstRecent && item < kFileFirstRecent + kRecentShown)
            DoOpenRecentFile(static_cast<i16>(item - kFileFirstRecent), 1);
        break;
    }
}

void DoSaveSubMenu(u16 item) {
    if (nbLayer < 0) return;
    const i16 current =
        (currentControlLayer >= 0 && currentControlLayer <= nbLayer) ? currentControlLayer : 0;
    const u16 mods = gEvent.modifiers;
    // Shift turns a save of the current layer into a save of all layers. It is tested before
    // Option, so with both keys held Option has no effect.
    if (item == 1 && (mods & kShiftKey)) item = 2;
    switch (item) {
    case 1: {
        // Option passes 0 here and an empty list below, so the layer is written but does not count
        // as saved.
        const u8 all = (mods & kOptionKey) ? 0 : 1;
        SaveLayers(
            [=](const char *path) {
                return static_cast<int>(pdb_Output(current, path, all, 0, 0, 0));
            },
            all ? std::vector<i16>{current} : std::vector<i16>{});
        break;
    }
    case 2:
        SaveLayers(
            [](const char *path) {
                // One staged file for all the layers, put in place once.
                BeginPdbOutputBatch(path);
                // The first layer that fails abandons the batch and returns 1, which makes
                // SaveFileThrough keep the old file.
                for (i16 l = 0; l <= nbLayer; ++l)
                    if (pdb_Output(l, path, 1, 0, 0, 1) != 0) return EndPdbOutputBatch(false), 1;
                return EndPdbOutputBatch(true) ? 0 : 1;
            },
            AllLayers());
        break;
    case 3:
        // Writes as item 1 does with Option held; the empty list leaves the layer's saved state
        // alone.
        SaveLayers(
            [=](const char *path) {
                return static_cast<int>(pdb_Output(current, path, 0, 0, 0, 0));
            },
            {});
        break;
    case 4: {
        // The last ticked layer must be known before writing, because it gets a different final
        // argument. With layers 0 and 2 ticked out of 0 to 3, layer 0 is written with 0x11, layer
        // 1 is skipped and layer 2 gets 0x9.
        i16 last = -1;
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & kLayerMarked) last = l;
        // Tested before SaveLayers, so no save dialog opens when nothing is ticked.
        if (last < 0) {
            ShowMessage(
                "No layer selected. Please use the Layer Info window to select the layers to save.",
                0);
            return;
        }
        SaveLayers(
            [=](const char *path) {
                BeginPdbOutputBatch(path);
                for (i16 l = 0; l <= last; ++l)
                    if ((PDB[l].flags & kLayerMarked) &&
                        pdb_Output(l, path, 1, 0, 0, l == last ? 0x9 : 0x11) != 0)
                        return EndPdbOutputBatch(false), 1;
                return EndPdbOutputBatch(true) ? 0 : 1;
            },
            TickedLayers());
        break;
    }
    default:
        break;
    }
}

} // namespace ormex
