// The tyrosine-to-lysine check.
#include "modelling/check_y2k.h"

#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/redraw.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "modelling/placement.h"

namespace ormex {

void DoCheckY2K() {
    if (nbLayer < 0 || !LayerInStack(currentControlLayer)) {
        ShowMessage("Please load a protein first", 0);
        return;
    }
    const i16 layer = currentControlLayer;
    // The selection as the user had it; the tyrosines are selected while they are counted
    // and changed.
    std::vector<u8> selected(PDB[layer].nbGroups, 0);
    std::vector<u16> tyrosines;
    for (u16 g = 0; g < PDB[layer].nbGroups; ++g) {
        GroupRecord *G = PDB[layer].groups[g];
        if (!G) continue;
        selected[g] = (G->flags & kGroupSelected) ? 1 : 0;
        if (G->kind == 'Y') {
            G->flags |= kGroupSelected;
            tyrosines.push_back(g);
        }
    }
    auto restoreSelection = [&] {
        for (u16 g = 0; g < PDB[layer].nbGroups && g < selected.size(); ++g) {
            GroupRecord *G = PDB[layer].groups[g];
            if (!G) continue;
            G->flags = selected[g] ? (G->flags | kGroupSelected) : (G->flags & ~kGroupSelected);
        }
    };
    if (tyrosines.empty()) {
        ShowMessage("This protein is Y2K compliant!", 0);
    } else {
        const std::string question =
            "I'm afraid this protein is not Y2K compliant. I can fix that by mutating the " +
            std::to_string(tyrosines.size()) + " Y to K. Do you wish to proceed ?";
        if (AskUserNoYes(question.c_str()) == 1) {
            // A pending mutation is settled before the layer is kept for undo.
            if (gMutateInProgress) AcceptMutation();
            // The undo step gives back the layer as the user had it, selection included.
            restoreSelection();
            SaveLayerForUndo(layer);
            for (u16 g : tyrosines) {
                if (!IsPlaceableResidue(layer, g)) continue;
                gMutation.layer = layer;
                gMutation.group = g;
                gMutation.requestedRotamer = kBestRotamer;
                gMutation.kindBefore = 'Y';
                gMutation.targetLetter = 'K';
                MutateSidechain('K', kBestRotamer);
                if (gMutateInProgress) AcceptMutation();
            }
            ShowMessage("You no longer have to worry: all Y have been mutated 2 K  :-)", 0);
            gMustRedrawWindow |= 0xF;
        } else {
            ShowMessage("Too bad ;-)", 0);
        }
    }
    restoreSelection();
}

} // namespace ormex
