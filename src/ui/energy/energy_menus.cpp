// The energy items of the Tools, Prefs and Color menus, and File > Save Remote Job.
#include <vector>

#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "energy/energy.h"
#include "energy/minimise.h"
#include "energy/mm_jobs.h"
#include "energy/pairpot.h"
#include "model/bbox.h"
#include "model/pdbwrite_output.h"
#include "model/selection.h"
#include "render/colour_energy.h"
#include "settings/settings.h"
#include "ui/energy/energy_ui.h"

namespace ormex {

namespace {

constexpr i16 kToolsThreading = 8;
constexpr i16 kToolsForceField = 9;
constexpr i16 kToolsMinimise = 10;
// Item numbers count within one menu, so this 17 and kColorThreading's 17 don't clash: each is
// registered under its own menu.
constexpr i16 kPrefsMinimisation = 17;
constexpr i16 kColorThreading = 17;
constexpr i16 kColorForceField = 18;

bool ShiftHeld() {
    return (gEvent.modifiers & kShiftKey) != 0;
}

// The current layer, or with Shift the layers-window choice: the ticked layers, or every
// layer when none is ticked (fallBackToAll false: none then).
std::vector<i16> ChosenLayers(bool shift, bool fallBackToAll = true) {
    // Without Shift the list holds one layer at most. It is empty when the current layer is not in
    // the stack, and the callers' loops then do nothing.
    if (!shift) {
        std::vector<i16> out;
        if (LayerInStack(currentControlLayer)) out.push_back(currentControlLayer);
        return out;
    }
    return fallBackToAll ? TickedOrEveryLayer() : TickedLayers();
}

// The question asked before working on a raw-sequence layer; true to go on.
bool RawSequenceAccepted(i16 layer) {
    // A layer without the raw-sequence flag passes with no question. For the others only the
    // answer 1 lets the command go on.
    if (!(PDB[layer].flags & kLayerRawSequence)) return true;
    return AskUserYesNo("Performing this operation on a 'raw sequence' is possible ONLY for "
                        "proteins with all loops "
                        "and sidechains present (for example those that return from KeldaModel). "
                        "Otherwise a CRASH "
                        "might occur. Do you really want to proceed?") == 1;
}

// Save Remote Job: a layer with groups to write.
bool LayerZeroHasGroups(i16, i16) {
    // nbLayer is the index of the last layer and is negative when none is loaded, so it is tested
    // before PDB[0] is read.
    return nbLayer >= 0 && PDB[0].nbGroups > 0;
}

void ToolsItem(u16 item) {
    const bool shift = ShiftHeld();
    if (item == kToolsThreading)
        DoComputeThreadingEnergyCommand(shift);
    else if (item == kToolsForceField)
        DoComputeForceFieldEnergyCommand(shift);
    else if (item == kToolsMinimise)
        DoLocalMinimisationCommand(shift);
}

bool PrefsItem() {
    return MinimPrefsDlog() == 0;
}

void ColorItem(u16 item) {
    const bool shift = ShiftHeld();
    // Shift here means the whole stack, 0 to nbLayer, whatever is ticked in the layers window,
    // unlike the Tools commands. With three layers nbLayer is 2 and the range is 0..2. Without
    // Shift the range is the current layer alone, which must exist.
    if (!LayerInStack(currentControlLayer) && !shift) return;
    const i16 first = shift ? 0 : currentControlLayer;
    const i16 last = shift ? nbLayer : currentControlLayer;
    if (item == kColorThreading)
        ColorByEnergy(first, last, 1);
    else
        ColorByForceFieldEnergy(first, last, 1);
}

} // namespace

void ColorByForceFieldEnergy(i16 fromLayer, i16 toLayer, u8 redraw) {
    // The dialog's choice serves this colouring only.
    const u16 kept = gLocalEnergyEvaluationFlags;
    // Cancel leaves without putting kept back, so this relies on the dialog changing the flags
    // only on OK.
    if (DoEvalEnergyPrefsDlog() != 0) return;
    const u16 chosen = gLocalEnergyEvaluationFlags;
    // The setting is put back before the colouring starts, which is why the chosen terms are
    // copied first and handed over as an argument.
    gLocalEnergyEvaluationFlags = kept;
    ColorByForceFieldEnergyWith(fromLayer, toLayer, chosen, redraw);
}

void DoComputeThreadingEnergyCommand(bool shift) {
    // Each layer is evaluated by itself, as both ends of the range. The alignment is redrawn only
    // if at least one evaluation returns 0.
    for (i16 l : ChosenLayers(shift))
        if (EvaluateEmpiricalEnergy(l, l, 0) == 0) gMustRedrawWindow |= kRedrawAlignment;
}

void DoComputeForceFieldEnergyCommand(bool shift) {
    const std::vector<i16> layers = ChosenLayers(shift);
    // This must come before layers[0] is read below.
    if (layers.empty()) return;
    if (!RawSequenceAccepted(layers[0])) return;
    // The terms are asked once for all chosen layers. Unlike in ColorByForceFieldEnergy, the
    // choice stays in gLocalEnergyEvaluationFlags afterwards.
    if (DoEvalEnergyPrefsDlog() != 0) return;
    gNbMinimStepsDone = 0;
    for (i16 l : layers) {
        // The two prepare bits are added to the argument only, so they never enter the stored
        // setting.
        DoComputeGromosEnergy(l, 0, PDB[l].nbGroups,
                              gLocalEnergyEvaluationFlags | kEnergyPrepare | kEnergyPrepareToo);
        if (gDrawWhichEnergy == 1) gMustRedrawWindow |= kRedrawAlignment;
    }
}

void DoLocalMinimisationCommand(bool shift) {
    // With Shift and no layer ticked the list is empty and nothing is minimised, where the energy
    // commands would take every layer.
    for (i16 l : ChosenLayers(shift, false)) {
        // A refusal skips this layer only, and the question comes again for the next raw-sequence
        // layer.
        if (!RawSequenceAccepted(l)) continue;
        gBusy = 1;
        // A layer without a selection is passed over and the others still run. gBusy is already 1
        // here, so this way out has to clear it too.
        if (CountSelected(l) == 0) {
            ShowMessage("No residues selected for minimization", 0);
            gBusy = 0;
            continue;
        }
        // The enabled entries run one after another on the same layer, in table order. An entry
        // with a method other than 1 only shows the message, and the run goes on with the next
        // one.
        for (const MinimRunEntry &e : gLocalMini) {
            if (!e.enabled) continue;
            if (e.method == 1)
                SteepestDescent(l, e.steps);
            else
                ShowMessage("Conjugate Gradients not yet available", 0);
        }
        gMustRedrawWindow |= kRedrawGraphic;
        gBusy = 0;
    }
}

void DoSaveRemoteJobSubMenu(u16 item) {
    if (nbLayer < 0 || item < 1 || item > 3) return;
    // Falling back to layer 0 is possible because nbLayer was checked above, and it matches
    // LayerZeroHasGroups, which enables the items by looking at layer 0.
    const i16 layer = LayerInStack(currentControlLayer) ? currentControlLayer : 0;
    if (item == 3) {
        if (DoGromosMinimizeDlog() != 0) return;
        SaveFileThrough(
            0, [layer](const char *path) { return static_cast<int>(Gromos_Output(layer, path)); });
        return;
    }
    const bool amber = item == 2;
    if ((amber ? DoAmberMinimizeDlog() : DoMinimizeDlog()) != 0) return;
    // A job that would be refused asks for no file and writes none.
    const std::string refusal = MinimisationJobRefusal(layer, amber);
    if (!refusal.empty()) {
        ShowMessage(refusal.c_str(), 0);
        return;
    }
    // The PDB text and the job go into one temporary file that replaces the chosen file
    // only when both were written.
    SaveFileThrough(0, [layer, amber](const char *path) {
        // The PDB text has to be written before the job, as both use the same path. If it fails, 1
        // is returned and the job is not tried.
        if (pdb_Output(layer, path, 1, 0, amber ? 2 : 1, 0) != 0) return 1;
        return (amber ? MinimizeZoneWithAmber(layer, path) : MinimizeZone(layer, path)) != 0 ? 1
                                                                                             : 0;
    });
}

void RegisterEnergyMenuCommands() {
    RegisterMenuCommands(kMenuTools, {kToolsThreading, kToolsForceField, kToolsMinimise}, ToolsItem,
                         WhenLayerLoaded);
    RegisterPrefsMenuItem(kPrefsMinimisation, {&PrefsItem});
    RegisterMenuCommands(kMenuColor, {kColorThreading, kColorForceField}, ColorItem,
                         WhenLayerLoaded);
    // The range 1 to 3 must agree with the item check at the start of DoSaveRemoteJobSubMenu.
    RegisterMenuCommandRange(kMenuSaveRemoteJob, 1, 3, DoSaveRemoteJobSubMenu, LayerZeroHasGroups);
}

} // namespace ormex
