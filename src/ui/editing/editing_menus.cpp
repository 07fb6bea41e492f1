// The structure-editing items of the Build and Edit menus. Each edit of one layer is kept for
// undo (model/structure_undo.h); an edit of every layer (Shift) cannot be undone.
#include "ui/editing/editing_menus.h"

#include <cmath>

#include "app/control_panel.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "dialogs/entry_dialogs.h"
#include "energy/polar_h.h"
#include "measure/loop_tool.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/structure_edit.h"
#include "model/structure_undo.h"
#include "model/terminal_groups.h"
#include "platform/platform.h"

namespace ormex {

namespace {

enum BuildItem : i16 {
    kBuildLoop = 1,
    kScanLoopDatabase = 2,
    kBreakBackbone = 5,
    kLigateBackbone = 6,
    kAddOXT = 7,
    kAddBond = 10,
    kAddHydrogens = 12,
    kRemoveResidues = 15,
    kRemoveBond = 16,
    kRemoveAllH = 18,
    kRemoveNonPolarH = 19,
};
enum EditItem : i16 {
    kRenameLayer = 20,
    kRenameHetero = 21,
};
constexpr i16 kToolsRandomize = 22;

// The layers an item acts on: the current one, or with Shift every layer.
struct LayerRange {
    i16 first, last;
};
LayerRange RangeOfChoice() {
    if (gEvent.modifiers & kShiftKey) return {0, nbLayer};
    return {currentControlLayer, currentControlLayer};
}

// The edit of one layer is kept for undo; an edit of several cannot be undone, and the undo
// kept before no longer applies.
void KeepForUndo(const LayerRange &r) {
    if (r.first == r.last && LayerHasGroups(r.first))
        SaveLayerForUndo(r.first);
    else
        ClearUndo();
}

void ShowCurrentLayer(u32 bits) {
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= bits;
}

void DoPickTool(u16 item) {
    KillSelectionMode();
    switch (item) {
    case kBreakBackbone:
        DoBreakBackbone();
        break;
    case kLigateBackbone:
        DoLigatePick();
        break;
    case kAddBond:
        DoAddBond();
        break;
    case kRemoveBond:
        DoRemoveBond();
        break;
    default:
        break;
    }
}

// The loop tool: the systematic build or the database search between two picked anchors.
void DoLoopItem(u16 item) {
    KillSelectionMode();
    if (LoopToolRefused()) return;
    OpenLoopConstraintFiles(item == kBuildLoop && (gEvent.modifiers & kShiftKey));
    DoBuildLoop(item == kScanLoopDatabase ? 1 : 0);
}

void DoLayerRangeItem(u16 item) {
    const LayerRange r = RangeOfChoice();
    if (!LayerInStack(r.first) || !LayerInStack(r.last)) return;
    if (item == kAddHydrogens && (PDB[currentControlLayer].flags & kLayerRawSequence) &&
        !AskUserNoYes("Performing this operation on a 'raw sequence' is possible ONLY for "
                      "proteins with all loops and sidechains present (for example those that "
                      "return from KeldaModel). Otherwise a CRASH might occur. Do you really "
                      "want to proceed?"))
        return;
    KeepForUndo(r);
    switch (item) {
    case kAddOXT:
        for (i16 l = r.first; l <= r.last; ++l)
            DoAddOXT(l);
        break;
    case kAddHydrogens:
        for (i16 l = r.first; l <= r.last; ++l)
            DoAddPolarH(l);
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    case kRemoveResidues:
        for (i16 l = r.first; l <= r.last; ++l)
            DoRemoveGroups(l);
        updateControlScrollbar(currentControlLayer);
        ShowCurrentLayer(0x2F);
        break;
    case kRemoveAllH:
        DoMenuRemoveH(r.first, r.last, 1);
        break;
    case kRemoveNonPolarH:
        for (i16 l = r.first; l <= r.last; ++l)
            DoRemoveNonPolarH(l);
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    default:
        break;
    }
}

// Items 18 and 19: the current layer has hydrogens.
bool WhenHydrogens(i16, i16) {
    return LayerInStack(currentControlLayer) && PDB[currentControlLayer].nbHydrogens != 0;
}

bool WhenCurrentLayer(i16, i16) {
    return LayerHasGroups(currentControlLayer);
}

void DoRenameItem(u16 item) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    if (item == kRenameLayer) {
        SaveLayerForUndo(layer);
        DoRenameDlog();
        PDB[layer].flags |= kLayerRebuildTopology;
        UpdateWindName();
        ShowCurrentLayer(0xAF);
        return;
    }
    if (CheckSelection(layer) != 0) {
        ShowCurrentLayer(0xF);
        return;
    }
    SaveLayerForUndo(layer);
    DoRenameHETATMDlog();
    PDB[layer].flags |= kLayerRebuildTopology;
    ShowCurrentLayer(0xF);
}

// Tools > Randomize Atoms Positions of Selected Groups: every atom of the selected groups
// moves by the displacement asked, in a random direction (the same directions every time).
// It cannot be undone: an undo kept before it would bring back more than this step.
void DoRandomize(u16) {
    const LayerRange r = RangeOfChoice();
    if (!LayerInStack(r.first) || !LayerInStack(r.last)) return;
    f64 displacement = 0.5;
    if (GetDBL_Dlog("Shake !! Can't be undone !!", "displacement", &displacement) != 0) return;
    // an empty or unreadable field comes back as 999.99
    if (!std::isfinite(displacement) || std::fabs(displacement) >= 999.99) {
        ShowMessage("The displacement must be a number of angstroms.", 0);
        return;
    }
    if (UndoCode == kUndoStructureEdit) ClearUndo();
    for (i16 l = r.first; l <= r.last; ++l)
        Shake(l, displacement);
    gMustRedrawWindow |= kRedrawGraphic;
}

// Undo and redo of a structure edit, with the frame's windows following: the layer's name
// (a rename is undone too) and the control panel's range.
void SwapStructureEdit() {
    const i16 layer = UndoCopyLayer();
    SwapLayerWithUndoCopy();
    if (!LayerInStack(layer)) return;
    if (layer == currentControlLayer) UpdateWindName();
    updateControlScrollbar(layer);
}

} // namespace

void RegisterEditingMenuCommands() {
    RegisterUndoReplay(kUndoStructureEdit, &SwapStructureEdit, &SwapStructureEdit);
    RegisterMenuCommand(kMenuTools, kToolsRandomize, &DoRandomize, &WhenLayerLoaded);
    RegisterMenuCommands(kMenuBuild, {kBuildLoop, kScanLoopDatabase}, &DoLoopItem,
                         &WhenCurrentLayer);
    RegisterMenuCommands(kMenuBuild, {kBreakBackbone, kLigateBackbone, kAddBond, kRemoveBond},
                         &DoPickTool, &WhenLayerLoaded);
    RegisterMenuCommands(kMenuBuild, {kAddOXT, kAddHydrogens, kRemoveResidues}, &DoLayerRangeItem,
                         &WhenLayerLoaded);
    RegisterMenuCommands(kMenuBuild, {kRemoveAllH, kRemoveNonPolarH}, &DoLayerRangeItem,
                         &WhenHydrogens);
    RegisterMenuCommands(kMenuEdit, {kRenameLayer, kRenameHetero}, &DoRenameItem,
                         &WhenCurrentLayer);
}

} // namespace ormex
