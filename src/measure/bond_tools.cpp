// The pick tools that edit explicit bonds of hetero groups (codes 9 and 10) and the peptide
// links of residues (codes 20 and 22). Each edit is kept for undo (model/structure_undo.h).
#include <cstdio>

#include "core/redraw.h"
#include "measure/pick.h"
#include "measure/pick_tools.h"
#include "model/records.h"
#include "model/structure_edit.h"
#include "model/structure_undo.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr u16 kAddBondCode = 9, kRemoveBondCode = 10, kBreakCode = 20, kLigateCode = 22;

// A refused pick: a beep and the answer; the tool waits for that pick again.
void Refuse(const char *answer) {
    SysBeep(1);
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", answer);
}

GroupRecord *PickedGroup(const PickRecord &p) {
    if (!LayerInStack(p.layer) || !PDB[p.layer].groups || p.group >= PDB[p.layer].nbGroups)
        return nullptr;
    return PDB[p.layer].groups[p.group];
}

// The two picks of both bond tools; true when both atoms are acceptable (the answer is
// written and the tool waits otherwise). The first atom must belong to a hetero group with
// a bond table, the second to the same layer; adding a bond takes no table hydrogen.
bool BondPicks(bool adding) {
    const PickRecord &first = gPickAtom[0];
    gMustRedrawWindow |= kRedrawCommunication;
    if (gWait4AtomSelection == 0) {
        const GroupRecord *G = PickedGroup(first);
        if (!G || G->kind != kKindHetero)
            Refuse("Atom does not belong to HET group");
        else if (!G->bonds)
            Refuse("HET group has no connections");
        else if (adding && first.atom == kPickedHydrogen)
            Refuse("Adding a bond from an Hydrogen is not yet implemented");
        else
            NextPick(1, "Pick 2nd atom");
        return false;
    }
    const PickRecord &second = gPickAtom[1];
    if (second.layer != first.layer) {
        Refuse("Atom does not belong to same layer");
        return false;
    }
    if (adding && second.atom == kPickedHydrogen) {
        Refuse("Adding a bond to an Hydrogen is not yet implemented");
        return false;
    }
    return true;
}

} // namespace

u32 DoAddBond() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kAddBondCode, "Pick one atom (or hit 'esc')");
    if (!BondPicks(true)) return 0;
    const PickRecord &a = gPickAtom[0], &b = gPickAtom[1];
    // a bond that is there already changes nothing, and the undo kept before stays
    if (!HasBond(a.layer, a.group, a.atom, b.group, b.atom)) {
        SaveLayerForUndo(a.layer);
        AddBond(a.layer, a.group, a.atom, b.group, b.atom);
    }
    gMustRedrawWindow |= kRedrawToolPalette | kRedrawGraphic;
    KillSelectionMode();
    return 0;
}

u32 DoRemoveBond() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kRemoveBondCode, "Pick one atom (or hit 'esc')");
    if (!BondPicks(false)) return 0;
    const PickRecord &a = gPickAtom[0], &b = gPickAtom[1];
    if (HasBond(a.layer, a.group, a.atom, b.group, b.atom)) SaveLayerForUndo(a.layer);
    DoDestroyBond(a.layer, a.group, static_cast<i16>(a.atom), b.group, static_cast<i16>(b.atom), 0);
    gMustRedrawWindow |= kRedrawToolPalette;
    KillSelectionMode();
    return 0;
}

u32 DoBreakBackbone() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kBreakCode, "Pick a backbone atom (N or C)");
    const PickRecord &p = gPickAtom[0];
    GroupRecord *G = PickedGroup(p);
    if (!G || (p.atom != 0 && p.atom != 2)) {
        SysBeep(1); // the tool waits for an N or a C
        return 0;
    }
    LayerRecord &L = PDB[p.layer];
    if (IsAminoAcidKind(G->kind)) {
        GroupRecord *prev = p.group > 0 ? L.groups[p.group - 1] : nullptr;
        GroupRecord *next = p.group + 1u < L.nbGroups ? L.groups[p.group + 1] : nullptr;
        if (p.atom == 0 && (G->flags & kGroupBondedPrev) && prev) {
            SaveLayerForUndo(p.layer);
            G->flags &= ~static_cast<u32>(kGroupBondedPrev);
            prev->flags &= ~static_cast<u32>(kGroupBondedNext);
        } else if ((G->flags & kGroupBondedNext) && next) {
            SaveLayerForUndo(p.layer);
            G->flags &= ~static_cast<u32>(kGroupBondedNext);
            next->flags &= ~static_cast<u32>(kGroupBondedPrev);
        }
        L.flags &= ~static_cast<u32>(kLayerNothin);
    }
    LeavePickTool();
    gMustRedrawWindow |= kRedrawGraphic;
    return 0;
}

u32 DoLigatePick() {
    if (gWait4AtomSelection == kNoPick)
        return EnterPickTool(kLigateCode, "Pick atom (or hit 'esc')");
    const PickRecord &p = gPickAtom[0];
    if (PickedGroup(p)) {
        // the links with the previous and with the next residue, each as DoLigate makes it;
        // a residue linked already both ways changes nothing, and the undo kept before stays
        const bool previous =
            p.group > 0 && LigateWouldLink(p.layer, static_cast<u16>(p.group - 1));
        if (previous || LigateWouldLink(p.layer, p.group)) {
            SaveLayerForUndo(p.layer);
            if (previous) DoLigate(p.layer, static_cast<u16>(p.group - 1), 1);
            DoLigate(p.layer, p.group, 1);
        }
    }
    LeavePickTool();
    gMustRedrawWindow |= kRedrawGraphic;
    return 1;
}

} // namespace ormex
