// The mutation and bond-rotation tools: their picks, the amino-acid and DNA-base pop-ups,
// and the settling of a pending change (an accepted change is one undo step).
#include "measure/modelling_tools.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/disulfide.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/structure_undo.h"
#include "modelling/nucleotide_mutation.h"
#include "modelling/pending_questions.h"
#include "modelling/placement.h"
#include "modelling/tools_state.h"
#include "modelling/torsion_tool.h"
#include "platform/platform.h"

namespace ormex {

namespace {

// Runs two tools that are called again after every pick: a change in progress is settled first,
// otherwise pick mode is entered, otherwise the arrived pick is used. A mutation passes its data
// through gMutation, whose residue, rotamer and present kind are filled in before the pop-up
// replaces the target letter and the placement reads them. The placement leaves the mutation in
// progress, and a later call accepts or cancels it. Each tool refuses the residue the other one is
// working on, so two pending changes never share a group.
constexpr u16 kMutateTool = 7;
constexpr u16 kBondTool = 8;
constexpr i16 kMutateToMenu = 252;

// Null for a layer outside the table, a layer without groups or a group index past its end;
// callers then end pick mode instead of indexing. nbLayer itself is still a usable index, while
// kMaxLayers is not.
GroupRecord *PickedGroup(const PickRecord &p) {
    if (p.layer < 0 || p.layer > nbLayer || p.layer >= kMaxLayers) return nullptr;
    const LayerRecord &L = PDB[p.layer];
    if (!L.groups || p.group >= L.nbGroups) return nullptr;
    return L.groups[p.group];
}

// The residue counts as an amino acid: a kind up to 'Y' that is not 'X' and no terminal
// pseudo-group, or a selenomethionine.
bool TakenAsAminoAcid(const GroupRecord &G) {
    // Terminal pseudo-groups are ruled out before the kind is looked at, so their letter cannot
    // let them through.
    if (G.flags & (kGroupHHT | kGroupOXT)) return false;
    // The comparison is by character code: a base such as 'a' (97) lies above 'Y' (89) and fails
    // here.
    if (G.kind <= 'Y' && G.kind != kKindUnknownAA) return true;
    return G.kind == kKindUnknownAA && std::strncmp(G.name, "MSE", 3) == 0;
}

// The pop-up at the mouse: the chosen item (1-based) or 0.
i16 PopUpAtMouse(MenuRef menu) {
    const Point where = GetGlobalMouse();
    const u32 result = PopUpMenuSelect(menu, where.v, where.h, 0);
    // Read while the menu still exists, since both the deletion and the check of the result need
    // it.
    const i16 id = menu->id;
    DeleteMenu(id);
    // The high word of the result is the menu id and the low word the item: 0x00FC0003 is item 3
    // of menu 252. A different high word counts as no choice.
    if ((result >> 16) != static_cast<u32>(static_cast<u16>(id))) return 0;
    return static_cast<i16>(result & 0xFFFF);
}

// A DNA base: the pop-up "Mutate To" with the four bases; another base than the present one
// is put in at once (with its partner when the user agrees), as one undo step.
void MutateBasePicked(i16 layer, u16 group, u8 kind) {
    MenuRef menu = NewMenu(kMutateToMenu, "Mutate To");
    static const char kBases[] = "atcg";
    for (int i = 0; i < 4; ++i) {
        // The menu shows 'A' (97 - 32 = 65), but the kind handed on stays lower-case, as group
        // kinds of bases are.
        const char item[2] = {static_cast<char>(kBases[i] - 32), 0};
        AppendMenuItem(menu, item);
    }
    const i16 chosen = PopUpAtMouse(menu);
    if (chosen >= 1 && chosen <= 4 && static_cast<u8>(kBases[chosen - 1]) != kind) {
        // Saved before the change so that undo brings the old base back. Choosing the present base
        // never gets here and leaves no undo step.
        SaveLayerForUndo(layer);
        DoMutateNT(layer, group, kind, static_cast<u8>(kBases[chosen - 1]), 1);
        gRedrawControlWhichLayer = layer;
        gRedrawControlWhichGroup = kNone16;
        gMustRedrawWindow |= 0x2F;
    }
}

// Uses the first pick. An amino acid normally ends in FinishAskDesiredAA with the mutation
// pending; a base is changed at once and any other group only gets a message, and both of these
// leave nothing in progress.
void MutatePicked(i16 rotamer) {
    const PickRecord &p = gPickAtom[0];
    GroupRecord *G = PickedGroup(p);
    if (!G) {
        LeavePickTool();
        return;
    }
    gMutation.layer = p.layer;
    gMutation.group = p.group;
    // The cast turns a rotamer of -1 into 65535.
    gMutation.requestedRotamer = static_cast<u16>(rotamer);
    if (gTorsionInProgress && gTorsion.layer == p.layer && gTorsion.group == p.group) {
        ShowMessage("You can't mutate a group while modifying it's torsion angles", 0);
        LeavePickTool();
        return;
    }
    // kindBefore lets the placement tell a new kind from a mere change of rotamer. The target
    // starts as the present kind, so a dismissed pop-up places the same amino acid again.
    gMutation.kindBefore = G->kind;
    gMutation.targetLetter = static_cast<i8>(G->kind);
    if (TakenAsAminoAcid(*G)) {
        // Stays set during the pop-up and the placement; FinishAskDesiredAA clears it, and the
        // early exit below has to do so itself.
        gBusy = 1;
        AskDesiredAA();
        // A dismissed pop-up on a selenomethionine keeps the residue as it is.
        if (G->kind == kKindUnknownAA && gMutation.targetLetter == static_cast<i8>(G->kind)) {
            gBusy = 0;
            gMutateInProgress = 0;
            LeavePickTool();
            return;
        }
        FinishAskDesiredAA();
        return;
    }
    if (G->kind == 'a' || G->kind == 't' || G->kind == 'c' || G->kind == 'g') {
        MutateBasePicked(p.layer, p.group, G->kind);
    } else {
        ShowMessage("Sorry, only amino-acids and DNA can be mutated.", 0);
    }
    gMutateInProgress = 0;
    LeavePickTool();
}

} // namespace

void AskDesiredAA() {
    MenuRef menu = NewMenu(kMutateToMenu, "Mutate To");
    for (int t = 0; t < kNbResidueTemplates; ++t) {
        const ResidueTemplate &T = aaName[t];
        char item[16];
        // Adding 32 lower-cases the second and third letters: a template ALA with code A is listed
        // as "Ala (A)".
        std::snprintf(item, sizeof item, "%c%c%c (%c)", T.name[0], T.name[1] + 32, T.name[2] + 32,
                      T.code);
        AppendMenuItem(menu, item);
    }
    const i16 chosen = PopUpAtMouse(menu);
    // Items are counted from 1 in table order, so item 1 is aaName[0].
    if (chosen >= 1 && chosen <= kNbResidueTemplates)
        gMutation.targetLetter = static_cast<i8>(aaName[chosen - 1].code);
}

namespace {

// Places the mutation gMutation names (residue, target letter, requested rotamer): the
// placement, the redraw bits, the layer's hydrogen and topology flags and a broken disulfide.
void PlaceRequestedMutation() {
    // Only the letter and the rotamer are arguments; layer and group must already stand in
    // gMutation.
    gMutation.score =
        MutateSidechain(static_cast<u8>(gMutation.targetLetter), gMutation.requestedRotamer);
    gMustRedrawWindow |= kRedrawCommunication | kRedrawMutationScore | kRedrawAlignment |
                         kRedrawControlList | kRedrawGraphic;
    if (gMutation.layer >= 0 && gMutation.layer < kMaxLayers) {
        LayerRecord &L = PDB[gMutation.layer];
        // Hydrogens are marked for any placement, the topology only for a new kind: a leucine
        // given another leucine rotamer keeps its topology.
        L.flags |= kLayerRecomputeH;
        if (static_cast<u8>(gMutation.targetLetter) != gMutation.kindBefore)
            L.flags |= kLayerRebuildTopology;
        // gMutateInProgress is read after the placement, so a cysteine keeps its disulfide flag
        // when no mutation started. The flag is cleared even if the target is cysteine again, and
        // the layer's bonds are then updated.
        if (gMutation.kindBefore == 'C' && gMutateInProgress && L.groups &&
            gMutation.group < L.nbGroups) {
            L.groups[gMutation.group]->flags &= ~static_cast<u32>(kGroupDisulfide);
            UpdateSSbonds(gMutation.layer);
        }
    }
}

} // namespace

// gBusy is released after the placement, and pick mode ends whether or not a mutation started.
void FinishAskDesiredAA() {
    PlaceRequestedMutation();
    gBusy = 0;
    LeavePickTool();
}

u8 MutateToBestRotamer(i16 layer, u16 group) {
    // All refusals come before the first write to gMutation, so the record of a pending mutation
    // is not disturbed.
    if (gMutateInProgress || !IsPlaceableResidue(layer, group)) return 0;
    const GroupRecord &G = *PDB[layer].groups[group];
    if (G.kind == 'G') return 0;
    // The bond-rotation tool keeps its own copy of that residue: it is left alone.
    if (gTorsionInProgress && gTorsion.layer == layer && gTorsion.group == group) return 0;
    gMutation.layer = layer;
    gMutation.group = group;
    gMutation.requestedRotamer = kBestRotamer;
    gMutation.kindBefore = G.kind;
    // Target and former kind are equal, so the topology flag is not set.
    gMutation.targetLetter = static_cast<i8>(G.kind);
    PlaceRequestedMutation();
    // The flag was zero on entry, so a non-zero answer can only come from this placement.
    return gMutateInProgress;
}

void DoMutate(u8 acceptPending, i16 rotamer) {
    if (gMutateInProgress) {
        // With acceptPending 0 the question is not asked at all; otherwise answer 2 cancels and
        // any other answer accepts.
        if (!acceptPending || askIfCancelMutation() == 2)
            CancelMutation();
        else
            AcceptMutationWithUndo();
        gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication | kRedrawGraphic;
        return;
    }
    // A pick mode belonging to another tool is replaced by this one's, and its picks are not used.
    if (gWait4AtomSelection == kNoPick || gWait4AtomSelectionFunc != kMutateTool) {
        InitSelectionMode();
        SetPickPrompt("Pick one group (or hit 'esc')");
        gWait4AtomSelectionFunc = kMutateTool;
        return;
    }
    if (gWait4AtomSelection != 0) return;
    MutatePicked(rotamer);
}

void SettlePendingToolChanges() {
    // The in-progress flags guarantee that both calls take their settling branch; neither can
    // enter pick mode, and the -1 is not used.
    if (gMutateInProgress) DoMutate(1, -1);
    if (gTorsionInProgress) DoRotateBond();
}

void DoRotateBond() {
    if (gTorsionInProgress) {
        if (askIfCancelTorsion() == 2)
            CancelTorsion();
        else
            AcceptTorsionWithUndo();
        gMustRedrawWindow |= kRedrawToolPalette | kRedrawCommunication | kRedrawGraphic;
        return;
    }
    if (gWait4AtomSelection == kNoPick || gWait4AtomSelectionFunc != kBondTool) {
        InitSelectionMode();
        SetPickPrompt("Pick one atom (or hit 'esc')");
        gWait4AtomSelectionFunc = kBondTool;
        return;
    }
    const PickRecord &p0 = gPickAtom[0];
    GroupRecord *G = PickedGroup(p0);
    if (!G) {
        LeavePickTool();
        return;
    }
    if (gWait4AtomSelection == 0) {
        // Pick mode is not left here, unlike in the mutation tool's matching refusal.
        if (gMutateInProgress && gMutation.layer == p0.layer && gMutation.group == p0.group) {
            ShowMessage("You can't change the torsion of a group currently under mutation", 0);
            return;
        }
        // A hetero group has no fixed set of chi angles, so the bond must be named by a second
        // atom, and a group without bonds is turned away before that pick.
        if (G->kind == kKindHetero) {
            if (!G->bonds || G->bondCount == 0) {
                SysBeep(1);
                std::snprintf(gAnswerString, sizeof gAnswerString, "HET group has no connections");
                LeaveKeepingAnswer(&KillSelectionMode);
                return;
            }
            // The next call then arrives with gWait4AtomSelection at 1 and the first pick still in
            // gPickAtom[0].
            NextPick(1, "Pick 2nd atom");
            return;
        }
        BeginResidueTorsion(p0.layer, p0.group);
        KillSelectionMode();
        return;
    }
    if (gWait4AtomSelection != 1) return;
    const PickRecord &p1 = gPickAtom[1];
    // The mode stays on the second pick, so another atom can be chosen without repeating the
    // first.
    if (p1.layer != p0.layer || p1.group != p0.group) {
        SysBeep(1);
        std::snprintf(gAnswerString, sizeof gAnswerString, "Atom does not belong to same group");
        gMustRedrawWindow |= kRedrawCommunication;
        return;
    }
    // A copy is needed because gAnswerString is a shared buffer: comparing it afterwards shows
    // whether the start of the torsion wrote a new text worth keeping.
    const std::string answer = gAnswerString;
    const u16 refused = BeginHeteroTorsion(p0.layer, p0.group, p0.atom, p1.atom);
    // The bond's names stay in the strip after pick mode ends.
    if (!refused && answer != gAnswerString)
        LeaveKeepingAnswer(&KillSelectionMode);
    else
        KillSelectionMode();
}

} // namespace ormex
