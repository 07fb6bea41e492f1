// Residue transfer between layers: copy of a selection, paste as coordinates, whole residues
// or appended groups, with one undo step.
#include "modelling/residue_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/undo.h"
#include "model/bbox.h"
#include "model/disulfide.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/structure_edit.h"
#include "model/structure_undo.h"
#include "modelling/placement.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"

namespace ormex {

// Copying a selection stores no residue data, just the source layer's index and one mark per
// group, so a later paste reads the source layer as it stands then. Layer and group notices keep
// that index and those marks in step with edits, and the paste goes ahead only if the live
// selection still equals the marks. It then pairs source and destination groups in index order and
// overwrites coordinates or whole residues, or appends the groups when the counts differ. An undo
// copy is requested before the layer changes and is swapped back if the paste fails.
i16 copyFromLayer = -1;

namespace {

// The copied selection of copyFromLayer, one byte per group (kept here rather than in a
// group flag that other commands park their own bits in).
std::vector<u8> gCopied;

void ForgetCopy() {
    copyFromLayer = -1;
    gCopied.clear();
}
GlobalResetRegistrar gResetCopy(&ForgetCopy);

// The marks mean nothing without their layer, so index and marks are dropped together.
void CopyLayerDestroyed(i16 layer) {
    if (layer == copyFromLayer) ForgetCopy();
}
// Layers above the removed one slide down by one: with copyFromLayer 3 and layer 1 removed, the
// copy is then found at 2.
void CopyLayerRemoved(i16 layer) {
    if (copyFromLayer > layer) --copyFromLayer;
}
// Carries the marks over when groups are inserted, deleted or reordered. newIndex gives the new
// place of each old group, kNone16 for one that is gone. Marks {1,0,1} with newIndex {0,kNone16,1}
// and two groups left become {1,1}; a newly inserted group starts unmarked.
void CopyGroupsMoved(i16 layer, const u16 *newIndex, u16 oldCount) {
    if (layer != copyFromLayer || !LayerInStack(layer)) return;
    std::vector<u8> moved(PDB[layer].nbGroups, 0);
    for (u32 g = 0; g < oldCount && g < gCopied.size(); ++g)
        if (newIndex[g] != kNone16 && newIndex[g] < moved.size()) moved[newIndex[g]] = gCopied[g];
    gCopied.swap(moved);
}
LayerNoticeSubscriber
    gCopyNotices({&CopyLayerDestroyed, &CopyLayerRemoved, &ForgetCopy, &CopyGroupsMoved}, 40);

// Null for a layer without groups or atoms, an index past the end, or an empty slot, so callers
// need just one test.
GroupRecord *GroupAt(i16 layer, u16 group) {
    if (!LayerHasGroups(layer) || !PDB[layer].atoms || group >= PDB[layer].nbGroups) return nullptr;
    return PDB[layer].groups[group];
}

// Indices come out in ascending order. The pastes rely on this: the i-th selected source group
// goes onto the i-th selected destination group.
std::vector<u16> SelectedGroups(i16 layer) {
    std::vector<u16> out;
    if (!LayerHasGroups(layer)) return out;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected))
            out.push_back(static_cast<u16>(g));
    return out;
}

// The paste takes its source from the live selection flags, not from gCopied, so the two must
// agree exactly. One group more or less selected, or a changed group count, makes this false.
bool SelectionStillCopied() {
    if (!LayerHasGroups(copyFromLayer)) return false;
    const LayerRecord &L = PDB[copyFromLayer];
    if (gCopied.size() != L.nbGroups) return false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const bool selected = L.groups[g] && (L.groups[g]->flags & kGroupSelected);
        if (selected != (gCopied[g] != 0)) return false;
    }
    return true;
}

// An amino acid that is no terminal pseudo-group.
bool IsAminoAcid(const GroupRecord &G) {
    return G.kind <= 'Y' && !(G.flags & (kGroupHHT | kGroupOXT));
}

// Whether a side-chain paste must first turn the destination into the source's kind.
bool NeedsMutation(const GroupRecord &S, const GroupRecord &D) {
    // The same kind also needs rebuilding when the destination has fewer slots: a source of 8
    // slots over a truncated residue of 5 would otherwise have nowhere to put slots 5 to 7.
    return S.kind != D.kind || D.atomCount < S.atomCount;
}

// Slots 0 to 3 are N, CA, C and O, and the side chain starts at slot 4. A residue with fewer than
// four slots gives what it has.
u32 BackboneSlots(const GroupRecord &S) {
    return S.atomCount < 4 ? S.atomCount : 4u;
}

void PasteNote(const char *what, const GroupRecord &D) {
    char text[256];
    std::snprintf(text, sizeof text, "%s (%.4s %.6s). Paste aborted", what, D.name, D.resNum);
    ShowMessage(text, 0);
}

} // namespace

// An empty selection still replaces the earlier copy and the clipboard text; DoPasteResidues then
// reports that there is nothing to paste. Kinds 'A', 'G' and a water give the text "AGX".
void DoCopyResidues(i16 layer) {
    if (!LayerHasGroups(layer)) return;
    copyFromLayer = layer;
    const LayerRecord &L = PDB[layer];
    gCopied.assign(L.nbGroups, 0);
    std::string kinds;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        gCopied[g] = 1;
        // hetero groups and water (kind 127) show as X in the text
        kinds += (G->kind >= 32 && G->kind < 127) ? static_cast<char>(G->kind) : 'X';
    }
    SetClipboardText(kinds);
}

// Returns 0 when the paste is possible and 1 when it is not. Mode 0 copies every slot and needs
// equal kind and slot count, mode 1 copies the backbone, and other modes copy the side chain.
// Nothing is changed, so a whole selection can be tested beforehand.
u32 CanReplaceCoord(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup, i32 mode) {
    const GroupRecord *S = GroupAt(srcLayer, srcGroup);
    const GroupRecord *D = GroupAt(dstLayer, dstGroup);
    if (!S || !D) return 1;
    if (mode == 0) return S->atomCount == D->atomCount && S->kind == D->kind ? 0 : 1;
    if (!IsAminoAcid(*S) || !IsAminoAcid(*D)) return 1;
    if (mode == 1) return D->atomCount >= BackboneSlots(*S) ? 0 : 1;
    // A side chain that must be rebuilt needs a template for the source's letter and a destination
    // residue it can be placed on.
    if (NeedsMutation(*S, *D))
        return S->kind != kKindUnknownAA && FindTemplateByCode(static_cast<char>(S->kind)) >= 0 &&
                       IsPlaceableResidue(dstLayer, dstGroup)
                   ? 0
                   : 1;
    return 0;
}

// Copies the slots from first up to end: all of them in mode 0, at most 0 to 3 in mode 1, and 4
// onwards in mode 2 and above, where the destination may first be mutated to the source's kind.
// Returns 1 on failure.
u32 ReplaceCoord(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup, i32 mode) {
    if (CanReplaceCoord(srcLayer, srcGroup, dstLayer, dstGroup, mode)) return 1;
    const GroupRecord *S = GroupAt(srcLayer, srcGroup);
    GroupRecord *D = GroupAt(dstLayer, dstGroup);
    u32 first = 0, end = S->atomCount;
    if (mode == 1) end = BackboneSlots(*S);
    if (mode >= 2) {
        first = 4;
        if (NeedsMutation(*S, *D)) {
            gMutation.layer = dstLayer;
            gMutation.group = dstGroup;
            gMutation.kindBefore = D->kind;
            gMutation.targetLetter = static_cast<i8>(S->kind);
            MutateSidechain(S->kind, 0);
            // The mutation is final at once, so it is not left waiting for the user to accept or
            // cancel it.
            gMutateInProgress = 0;
            DropResidueHbonds(dstLayer, dstGroup);
            // The record is looked up again after the mutation instead of trusting the earlier
            // pointer, and its kind tells whether the mutation took effect.
            D = GroupAt(dstLayer, dstGroup);
            if (!D || D->kind != S->kind) return 1;
            // The side-chain atoms are new: they take the source's B-factors and occupancies
            // with its coordinates.
            const AtomRecord *SA = PDB[srcLayer].atoms[srcGroup];
            AtomRecord *DA = PDB[dstLayer].atoms[dstGroup];
            for (u32 s = 4; s < S->atomCount && s < D->atomCount; ++s) {
                DA[s].bfactor = SA[s].bfactor;
                DA[s].occupancy = SA[s].occupancy;
            }
        }
        // A rebuilt side chain may have fewer slots than the source: with 9 in the source and 8
        // here, slots 4 to 7 are copied.
        if (end > D->atomCount) end = D->atomCount;
    }
    for (u32 s = first; s < end; ++s)
        std::memcpy(D->coords()[s], S->coords()[s], 3 * sizeof(f64));
    return 0;
}

// Stops at the first pair that fails, leaving earlier pairs already changed; DoPasteResidues puts
// the layer back from its undo copy if it has one.
u32 ReplaceCoordOfSelection(i16 srcLayer, i16 dstLayer, i32 mode) {
    const std::vector<u16> src = SelectedGroups(srcLayer), dst = SelectedGroups(dstLayer);
    if (src.size() != dst.size()) return 1;
    for (std::size_t i = 0; i < src.size(); ++i)
        if (ReplaceCoord(srcLayer, src[i], dstLayer, dst[i], mode)) return 1;
    return 0;
}

// Puts an independent copy of the source residue in the destination's slot. Group indices do not
// shift, so index lists taken before the call stay valid.
u32 ReplaceRes(i16 srcLayer, u16 srcGroup, i16 dstLayer, u16 dstGroup) {
    const GroupRecord *S = GroupAt(srcLayer, srcGroup);
    GroupRecord *D = GroupAt(dstLayer, dstGroup);
    if (!S || !D || !PDB[srcLayer].atoms[srcGroup]) return 1;
    const u32 n = S->atomCount;
    // the slots and the template hydrogens after them (records and coordinate triples)
    const u32 all = S->slotCapacity >= AtomsOf(*S) ? AtomsOf(*S) : n;
    // The new blocks first: when one cannot be had nothing changes.
    GroupRecord *N = NewGroupRecord(all ? all : 1);
    auto *A = static_cast<AtomRecord *>(std::calloc(all ? all : 1, sizeof(AtomRecord)));
    if (!N || !A) {
        std::free(N);
        std::free(A);
        return 1;
    }
    std::memcpy(N, S, GroupBlockSize(all));
    // The block copy also brought the source's pointers. They are cleared so that the two records
    // never own, and later free, the same memory.
    N->bonds = nullptr;
    N->bondCount = N->bondCapacity = 0;
    N->points = nullptr;
    N->pointCount = 0;
    N->secondBlock = nullptr;
    // With 9 slots, 10 hydrogens and room for 19, all is 19 and 10 hydrogens come along; if the
    // source block has room for the 9 slots alone, none do.
    N->extraHydrogens = static_cast<u16>(all - n);
    N->slotCapacity = static_cast<u16>(all ? all : 1);
    N->topology = 9999;
    N->ssPartner = kNone16;
    // The residue takes the destination's place in its layer.
    constexpr u32 kPlace =
        kGroupSelected | kGroupBondedPrev | kGroupBondedNext | kGroupOwnsHHT | kGroupOwnsOXT;
    // Selection and chain-link bits come from the destination, the rest from the source. The
    // disulfide bit comes from neither, as the source's partner is not in this layer;
    // UpdateSSbonds looks for bridges afterwards.
    N->flags = (S->flags & ~(kPlace | kGroupDisulfide)) | (D->flags & kPlace);
    N->chain = D->chain;
    std::memcpy(N->resNum, D->resNum, sizeof N->resNum);
    N->alignColumn = D->alignColumn;
    std::memcpy(A, PDB[srcLayer].atoms[srcGroup], all * sizeof(AtomRecord));
    for (u32 a = 0; a < all; ++a)
        A[a].exclusions = nullptr;

    LayerRecord &L = PDB[dstLayer];
    // The old residue is freed from the inside out: exclusion lists hang on the atom records, and
    // D holds the atom count and the other pointers, so D goes last.
    for (u32 a = 0; a < AtomsOf(*D); ++a) {
        std::free(L.atoms[dstGroup][a].exclusions);
        L.atoms[dstGroup][a].exclusions = nullptr;
    }
    std::free(L.atoms[dstGroup]);
    std::free(D->bonds);
    std::free(D->points);
    std::free(D->secondBlock);
    std::free(D);
    L.groups[dstGroup] = N;
    L.atoms[dstGroup] = A;
    // Explicit bonds of other groups to atoms the new residue does not have go.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || !G->bonds) continue;
        u32 kept = 0;
        // Kept bonds are packed towards the front in place; kept never passes b, so no unread bond
        // is overwritten. For a new residue of 5 slots, a bond to its atom 4 stays and one to atom
        // 5 goes.
        for (u32 b = 0; b < G->bondCount; ++b) {
            const BondRecord &r = G->bonds[b];
            if ((r.partnerGroup == dstGroup && r.partnerAtom >= n) ||
                (g == dstGroup && r.atom >= n))
                continue;
            G->bonds[kept++] = r;
        }
        G->bondCount = static_cast<u16>(kept);
    }
    return 0;
}

u32 ReplaceResOfSelection(i16 srcLayer, i16 dstLayer) {
    const std::vector<u16> src = SelectedGroups(srcLayer), dst = SelectedGroups(dstLayer);
    if (src.size() != dst.size()) return 1;
    DestroyHandHbonds(dstLayer);
    for (std::size_t i = 0; i < src.size(); ++i)
        if (ReplaceRes(srcLayer, src[i], dstLayer, dst[i])) return 1;
    return 0;
}

// Every refusal comes before the first change to the layer. Mode 0 lets the code choose between
// coordinates and whole residues; other modes are passed on as the coordinate mode.
void DoPasteResidues(i16 layer, u32 mode) {
    if (!LayerHasGroups(layer)) return;
    if (!LayerHasGroups(copyFromLayer)) {
        ShowMessage("There are no copied residues to paste: select residues of a layer and "
                    "choose Copy first.",
                    0);
        return;
    }
    const i16 src = copyFromLayer;
    if (src == layer) {
        ShowMessage("Destination layer is the same as Source layer. Paste aborted", 0);
        return;
    }
    if (!SelectionStillCopied()) {
        ShowMessage("Selection is no longer the same as when the Copy command was invoked. "
                    "Paste aborted",
                    0);
        return;
    }
    const std::vector<u16> from = SelectedGroups(src), to = SelectedGroups(layer);
    if (from.empty()) {
        ShowMessage("There are no copied residues to paste: select residues of a layer and "
                    "choose Copy first.",
                    0);
        return;
    }
    // A side-chain paste uses gMutation and clears gMutateInProgress, which would overwrite the
    // state of a mutation still open.
    if (gMutateInProgress || gTorsionInProgress) {
        ShowMessage("Accept or cancel the mutation or torsion in progress first. Paste aborted", 0);
        return;
    }
    LayerRecord &L = PDB[layer];
    if (from.size() != to.size()) {
        if (!AskUserYesNo("Destination layer has not the same number of residues selected as "
                          "Source layer. Would you like to add the residues at the end of the "
                          "layer ?"))
            return;
        // Group indices are 16 bits wide and kNone16 means no group, so the total must stay below
        // it.
        if (L.nbGroups + from.size() >= kNone16) {
            ShowMessage("The destination layer has no room for the copied residues. Paste "
                        "aborted",
                        0);
            return;
        }
        const bool undo = SaveLayerForUndo(layer);
        if (TransferHETATM(layer, src) != from.size() && undo) {
            // The groups copied before the failure go: the layer is as it was.
            SwapLayerWithUndoCopy();
            // After the swap the undo copy holds the half-pasted layer, so it is discarded lest an
            // undo bring that back.
            ClearUndo();
            return;
        }
    } else {
        bool same = true;
        for (std::size_t i = 0; i < from.size(); ++i)
            same = same && CanReplaceCoord(src, from[i], layer, to[i], 0) == 0;
        // One mismatched pair switches the whole paste: all alanines over alanines gives 0,
        // coordinates only, while a single alanine over a serine gives -1, and every pair is
        // replaced as a whole residue.
        const i32 how = mode == 0 ? (same ? 0 : -1) : static_cast<i32>(mode);
        // All pairs are tested before any is pasted, so a refusal leaves the layer untouched. Mode
        // 0 was tested above, and whole-residue replacement has no kind to match.
        if (how > 0)
            for (std::size_t i = 0; i < from.size(); ++i)
                if (CanReplaceCoord(src, from[i], layer, to[i], how)) {
                    PasteNote(how == 1 ? "Backbone coordinates are pasted only between amino acids"
                                       : "Side chains are pasted only between amino acids whose "
                                         "side chain can be built",
                              *L.groups[to[i]]);
                    return;
                }
        // Saved before the H-bonds and exclusion lists are destroyed, so that the undo copy is of
        // the layer before any of this.
        const bool undo = SaveLayerForUndo(layer);
        // H-bonds, hydrogens and force-field lists belong to the residues being replaced
        DestroyHandHbonds(layer);
        DestroyExclusionLists(layer);
        const u32 failed =
            how < 0 ? ReplaceResOfSelection(src, layer) : ReplaceCoordOfSelection(src, layer, how);
        if (failed) {
            if (undo) {
                SwapLayerWithUndoCopy();
                ClearUndo();
            }
            ShowMessage("The residues could not be pasted (not enough memory or no rotamer to "
                        "build a side chain). Paste aborted",
                        0);
            return;
        }
    }
    // Both the appending and the replacing path end here. Hydrogens and topology are only flagged
    // as stale, while disulfides and the bounding box are updated at once from the new
    // coordinates.
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
    L.flags &= ~static_cast<u32>(kLayerNothin);
    UpdateSSbonds(layer);
    RecomputeBBox(layer);
    gRedrawControlWhichLayer = layer;
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= 0x2F;
}

} // namespace ormex
