// The loop tool (pick code 21): two anchor residues picked in the 3D view, the loop between
// them rebuilt from the loop database or systematically, and the list of loops found opened
// in a text window, where clicking a line applies that loop.
#include "measure/loop_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/terminal_groups.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u16 kLoopToolCode = 21;

// The variant of the running tool: 1 database search, 0 systematic build.
u8 gLoopToolUsesDatabase = 0;

void EndLoopTool() {
    CloseLoopFiles();
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication | kRedrawGraphic;
    KillSelectionMode();
}

// Refuses a segment that is not made of amino acids (terminal pseudo-groups included).
bool AminoAcidSegment(i16 layer, u16 g1, u16 g2) {
    for (u32 g = g1; g <= g2; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (G->kind > 'Y' || (G->flags & (kGroupOXT | kGroupHHT))) return false;
    }
    return true;
}

} // namespace

u8 DoBuildLoop(u8 useDatabase) {
    if (gWait4AtomSelection == kNoPick || gWait4AtomSelectionFunc != kLoopToolCode) {
        const i16 layer = currentControlLayer;
        if (!LayerHasGroups(layer)) return 1;
        // The terminal groups first: the force field would add them later and shift the
        // group numbers the loop lists name.
        // Residues without coordinates (a model's gap) belong to their chain: no terminal
        // group goes inside the gap, which the tool can then rebuild.
        LinkUnplacedResidues(layer);
        DoAddOXT(layer);
        DoAddNH3(layer);
        gLoopToolUsesDatabase = useDatabase;
        EnterPickTool(kLoopToolCode, "Pick 1st anchor (or hit 'esc')");
        gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication;
        return 1;
    }
    if (gWait4AtomSelection == 0) {
        if (gPickAtom[0].layer != currentControlLayer) {
            SetPickPrompt("You can only rebuild loops in the current Control Layer.");
            gMustRedrawWindow |= kRedrawCommunication;
            return 1;
        }
        NextPick(1, "Pick 2nd anchor (or hit 'esc')");
        return 1;
    }
    const PickRecord &a = gPickAtom[0], &b = gPickAtom[1];
    if (a.layer != b.layer) {
        SysBeep(1);
        EndLoopTool();
        return 1;
    }
    const i16 layer = a.layer;
    const u16 g1 = std::min(a.group, b.group), g2 = std::max(a.group, b.group);
    u32 found = 0;
    bool ran = false;
    if (g2 - g1 < 3) {
        ShowMessage("It is impossible to rebuild a loop containing less than 2 amino-acids", 0);
    } else if (!AminoAcidSegment(layer, g1, g2)) {
        ShowMessage("You can only rebuild loops with amino acids. (the segment contains HETATM "
                    "or HHT or OXT).",
                    0);
    } else {
        ran = true;
        gRebuiltLoop.nbLoaded = 0;
        // the new list's header shows no loop's scores until a line of it is applied
        ClearAppliedLoopScores();
        const u16 span = static_cast<u16>(g2 - g1);
        if (gLoopToolUsesDatabase) {
            found = ScanLoops(layer, g1, span, nullptr);
        } else {
            found = BuildLoop(layer, g1, span, nullptr, 0, 0, 0);
            CloseLoopFiles();
            if (found == 0)
                ShowMessage("Sorry, no loop could be found with the list of Phi/Psi angles you "
                            "have provided.",
                            0);
        }
    }
    EndLoopTool();
    if (ran && found > 0) {
        // the list's first line is the best the program can rank
        RankLoopList(LastLoopListPath(), gLoopListRanking);
        OpenTextFileAt(LastLoopListPath().c_str(), 1);
    }
    return ran ? 0 : 1;
}

void OpenLoopConstraintFiles(bool open) {
    // The files of a build begun with Shift and left with Esc do not carry over.
    CloseLoopFiles();
    if (!open) return;
    const std::string constraints = SetFilePath(gUsrStuffParID, "constraints.txt");
    const std::string angles = SetFilePath(gUsrStuffParID, "angles.txt");
    gRebuiltLoop.constraintsFile = OpenRegularFile(constraints.c_str());
    errno = 0;
    gRebuiltLoop.anglesFile = angles.empty() ? nullptr : OpenRegularFile(angles.c_str());
    if (!gRebuiltLoop.anglesFile) gRebuiltLoop.anglesFileError = errno;
}

bool LoopToolRefused() {
    if (gMutateInProgress || gTorsionInProgress) {
        ShowMessage("You cannot rebuild loop while a mutation or torsion is under process.", 0);
        return true;
    }
    return false;
}

void DoLoopToolPick() {
    DoBuildLoop(gLoopToolUsesDatabase);
}

} // namespace ormex
