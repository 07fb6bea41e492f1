// Tools > Fix Selected Sidechains (submenu 54), Edit > Fix Atoms Nomenclature, and the
// residue tools of the Build menu (Add Residue..., Add H2O).
#include <string>
#include <vector>

#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "energy/polar_h.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "model/bbox.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "model/terminal_groups.h"
#include "modelling/naming.h"
#include "modelling/sidechain_opt.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {

namespace {

constexpr i16 kMenuFixSidechains = 54;
constexpr i16 kEditFixNomenclature = 22;
constexpr i16 kBuildAddResidue = 9;
constexpr i16 kBuildAddWater = 13;

bool ShiftHeld() {
    return (gEvent.modifiers & kShiftKey) != 0;
}

// The current layer, or with Shift the layers marked in the layers window (every layer when
// none is marked).
std::vector<i16> ChosenLayers(bool shift) {
    if (!shift) {
        std::vector<i16> out;
        if (LayerInStack(currentControlLayer)) out.push_back(currentControlLayer);
        return out;
    }
    return TickedOrEveryLayer();
}

// After an annealing that ran (runs above 0): where its results are, naming the files it
// wrote. Nothing after a cancelled dialog or a selection refused.
void ShowAnnealingNote(i32 runs, const std::vector<std::string> &written) {
    if (runs <= 0) return;
    std::string files;
    for (std::size_t k = 0; k < written.size(); ++k)
        files += (k == 0 ? "" : k + 1 == written.size() ? " and " : ", ") + written[k];
    const std::string text =
        "Result can be found in your 'temp' directory. There is one ANNEAL<n>.pdb and "
        "ANNEALlog<n>.txt file for each experiment (" +
        files + "). Current strucutre is the optimum of last experiment";
    ShowMessage(text.c_str(), 0);
}

// The exhaustive search and the annealing first give the current layer its C-terminal
// oxygens and its polar hydrogens (with the N-terminal groups these bring); false when the
// user stopped the placement of the hydrogens, which ends the command.
bool PrepareCurrentLayer() {
    DoAddOXT(currentControlLayer);
    DoAddPolarH(currentControlLayer);
    return !PolarHydrogensStopped();
}

void DoFixSidechainsSubMenu(u16 item) {
    const bool shift = ShiftHeld();
    // A pending mutation is accepted and a pending rotation settled first: the optimisers'
    // placements are final.
    SettlePendingToolChanges();
    const std::vector<i16> layers = ChosenLayers(shift);
    // A change of one layer can be undone in one step (the terminal groups and hydrogens the
    // exhaustive search and the annealing add to the current layer included); the undo keeps
    // a single layer, so a change of several layers has none.
    const i16 only = item == 3 ? currentControlLayer : layers.size() == 1 ? layers[0] : -1;
    if (LayerInStack(only) && (item == 1 || only == currentControlLayer)) SaveLayerForUndo(only);
    std::vector<std::string> written;
    switch (item) {
    case 1:
        for (i16 l : layers)
            DoFixSelectedSidechains(l, 0, PDB[l].nbGroups, 1);
        break;
    case 2:
        if (LayerInStack(currentControlLayer) && !PrepareCurrentLayer()) break;
        for (i16 l : layers)
            OptimiseSidechains(l);
        break;
    case 3:
        if (!LayerInStack(currentControlLayer) || !PrepareCurrentLayer()) break;
        ShowAnnealingNote(MetropolisOptimiseSidechains(currentControlLayer, &written), written);
        break;
    default:
        break;
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

void DoFixNomenclature(u16) {
    std::vector<i16> layers;
    if (ShiftHeld()) {
        for (i16 l = 0; l <= nbLayer; ++l)
            layers.push_back(l);
    } else if (LayerInStack(currentControlLayer)) {
        layers.push_back(currentControlLayer);
    }
    u32 redraw = 0;
    for (i16 l : layers) {
        u16 fixed = 0;
        redraw |= FixNamingConvention(l, &fixed);
        if (fixed > 0)
            ShowMessageCode((std::string(PDB[l].name) + " Nb of problems fixed: ").c_str(), fixed,
                            0);
        else
            ShowMessage((std::string(PDB[l].name) + ": nomenclature was OK").c_str(), 0);
    }
    if (redraw) gMustRedrawWindow |= kRedrawGraphic;
}

// Build > Add Residue... and Add H2O: any pick tool waiting is left, then the tool waits
// for its pick.
void DoAddGroupItem(u16 item) {
    KillSelectionMode();
    if (item == kBuildAddResidue)
        DoAddAA();
    else
        DoAddWater();
}

} // namespace

void RegisterSidechainMenuCommands() {
    RegisterMenuCommands(kMenuBuild, {kBuildAddResidue, kBuildAddWater}, &DoAddGroupItem,
                         &WhenLayerLoaded);
    RegisterMenuCommandRange(kMenuFixSidechains, 1, 3, &DoFixSidechainsSubMenu, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuEdit, kEditFixNomenclature, &DoFixNomenclature, &WhenLayerLoaded);
    RegisterResidueTransferMenuCommands();
    InstallAnnealDialog(&DoAnnealDlog);
}

} // namespace ormex
