// The Build menu's residue tools: Add Residue... (pick code 14) lengthens a chain at a picked
// N or C by the amino acid chosen from the pop-up at the mouse; Add H2O (pick code 13) puts a
// water beside a picked atom. Each addition is one undo step of its layer.
#include <cstdio>

#include "align/align_window.h"
#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "modelling/residue_build.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u16 kAddWaterTool = 13;
constexpr u16 kAddResidueTool = 14;

// A pick the tool cannot use: a beep and the reason in the strip; the tool keeps waiting.
void RefusePick(const char *why) {
    SysBeep(1);
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", why);
    gMustRedrawWindow |= kRedrawCommunication;
}

void FinishAddition() {
    KillSelectionMode();
    gMustRedrawWindow |= 0xC2F;
}

} // namespace

u32 DoAddAA() {
    if (gWait4AtomSelection == kNoPick || gWait4AtomSelectionFunc != kAddResidueTool)
        return EnterPickTool(kAddResidueTool, "Pick one atom (or hit 'esc')");
    if (gWait4AtomSelection != 0) return 0;
    const PickRecord p = gPickAtom[0];
    if (const char *why = AddResidueRefusal(p.layer, p.group, p.atom)) {
        RefusePick(why);
        return 0;
    }
    // A pending mutation is settled first (the question; Esc cancels it): the new residue's
    // placement takes the mutation record over.
    if (gMutateInProgress) DoMutate(1, -1);
    gBusy = 1;
    gMutation.targetLetter = 0;
    AskDesiredAA();
    const u8 letter = static_cast<u8>(gMutation.targetLetter);
    gBusy = 0;
    // The pop-up dismissed: nothing is added.
    if (letter == 0 || AddResidueRefusal(p.layer, p.group, p.atom)) {
        FinishAddition();
        return 0;
    }
    SaveLayerForUndo(p.layer);
    u16 added = 0;
    const u32 rc = AddResidue(p.layer, p.group, p.atom, letter, &added);
    if (rc == kAddDone)
        updateAlignScrollbar();
    else
        ShowMessage("Not enough memory to add a residue.", 0);
    FinishAddition();
    return 0;
}

u32 DoAddWater() {
    if (gWait4AtomSelection == kNoPick || gWait4AtomSelectionFunc != kAddWaterTool)
        return EnterPickTool(kAddWaterTool, "Pick one atom (or hit 'esc')");
    if (gWait4AtomSelection != 0) return 0;
    const PickRecord p = gPickAtom[0];
    // A picked hydrogen stands for the heavy atom it sits on.
    const u16 atom = PickedHeavyAtom(p);
    const bool known = p.layer >= 0 && p.layer <= nbLayer && PDB[p.layer].groups &&
                       p.group < PDB[p.layer].nbGroups && PDB[p.layer].groups[p.group] &&
                       atom < PDB[p.layer].groups[p.group]->atomCount &&
                       !IsUndefinedCoord(PDB[p.layer].groups[p.group]->coords()[atom]);
    if (!known) {
        RefusePick("This atom has no known position.");
        return 0;
    }
    SaveLayerForUndo(p.layer);
    u16 added = 0;
    if (AddWater(p.layer, p.group, atom, &added) != kAddDone) {
        RefusePick("Not enough memory to add a water.");
        return 1;
    }
    FinishAddition();
    return 0;
}

} // namespace ormex
