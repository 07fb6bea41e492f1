// The Fit menu's items that align sequences, fit layers onto each other, compare them by
// RMS and manage the alignment columns and the layers' moves.
#include "ui/align/fit_menu.h"

#include <cstdlib>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/divergence.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/multiple.h"
#include "align/pairwise.h"
#include "align/raw_fit.h"
#include "align/rms.h"
#include "align/ss_match.h"
#include "align/structural.h"
#include "align/threading.h"
#include "app/color_menu.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "dialogs/rms_dialog.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/transform.h"
#include "render/colour_schemes.h"
#include "render/rms_colour.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

enum FitItem : u16 {
    kFitRawSequence = 1,
    kFitAlignAll = 3,
    kFitAlignGroups = 4,
    kFitRealignRawSelection = 5,
    kFitMagicFit = 7,
    kFitIterativeMagicFit = 8,
    kFitExploreFragments = 9,
    kFitExploreDomains = 10,
    kFitMolecules = 12,
    kFitImproveFit = 13,
    kFitCalculateRms = 14,
    kFitDivergence = 15,
    kFitStructuralAlignment = 17,
    kFitCompressGaps = 18,
    kFitResetAlignment = 19,
    kFitValidate = 21,
    kFitUnfit = 22,
    kFitUnfitOthersFollow = 23,
};

void ShowCurrentLayerInPanel(i16 layer) {
    gRedrawControlWhichLayer = layer;
}

constexpr const char *kFitOntoItself =
    "Cannot fit a seq onto itself (Current Layer is the Reference Layer)";

// The end of a fit of the current layer: the alignment window's scroll range, the layer in
// the control panel and every view redrawn.
void ShowFitResult(i16 current) {
    updateAlignScrollbar();
    ShowCurrentLayerInPanel(current);
    gMustRedrawWindow |= 0x2F;
}

// m := the motion `first` followed by `second`.
Matrix53 Compose(const Matrix53 &first, const Matrix53 &second) {
    Matrix53 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            m[r][c] = 0;
            for (int k = 0; k < 3; ++k)
                m[r][c] += first[r][k] * second[k][c];
        }
    for (int c = 0; c < 3; ++c) {
        m[3][c] = first[3][c];
        m[4][c] = second[4][c];
        for (int k = 0; k < 3; ++k)
            m[4][c] += (first[4][k] - second[3][k]) * second[k][c];
    }
    return m;
}

void Unfit(i16 layer) {
    LayerRecord &L = PDB[layer];
    MatrixTransformLayer(layer, &L.moveMatrix, 2);
    L.flags &= ~static_cast<u32>(kLayerMoved);
    LoadIndentityMatrix53(L.moveMatrix);
    gMustRedrawWindow |= kRedrawGraphic;
}

// Every other layer follows the current layer back to its loaded place: moved by the
// inverse of the current layer's move, which joins its own move matrix.
void OthersFollow(i16 current) {
    Matrix53 inverse;
    InverseMatrix53(inverse, PDB[current].moveMatrix);
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        if (l == current) continue;
        LayerRecord &L = PDB[l];
        MatrixTransformLayer(l, &inverse, 0);
        L.moveMatrix = (L.flags & kLayerMoved) ? Compose(L.moveMatrix, inverse) : inverse;
        L.flags |= kLayerMoved;
        gMustRedrawWindow |= kRedrawMenus;
    }
}

// Magic Fit (item 7): the sequence alignment of all blocks and the fit on them. Iterative
// Magic Fit (item 8): the same, each followed by the magic fit, first on all blocks, then
// block by block until one succeeds.
void MagicFit(u16 item, u16 mods) {
    const i16 current = currentControlLayer;
    if (!LayerInStack(currentControlLayer)) return;
    if ((mods & kOptionKey) || (PDB[current].flags & kLayerRawSequence)) {
        if (current == gAlignRefSeq)
            ShowMessage(kFitOntoItself, 0);
        else
            DoFitRawSequence(current);
        return;
    }
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = current;
    if (DoRMSDlog(kFitMagicFit) != 0) return;
    Refresh();
    u16 blocks = 0;
    if (item == kFitMagicFit) {
        AlignSeq(gRMSlayer1, gRMSlayer2, -1, &blocks);
    } else {
        for (i16 b = -1;; ++b) {
            AlignSeq(gRMSlayer1, gRMSlayer2, b, &blocks);
            if (DoBestMagicFit(gRMSlayer1, gRMSlayer2, nullptr, nullptr) == 0) break;
            // No further block to start from.
            if (blocks <= 1 || b + 1 >= blocks) {
                ShowMessage("Protein does not fit well; aborting. You'll have to regenerate the "
                            "structural alignment of "
                            "previously aligned proteins",
                            0);
                break;
            }
        }
    }
    ShowFitResult(current);
}

// Improve Fit: the magic fit of the current layer onto the reference as they lie.
void ImproveFit() {
    const i16 current = currentControlLayer;
    if (!LayerInStack(currentControlLayer)) return;
    if (current == gAlignRefSeq) {
        ShowMessage(kFitOntoItself, 0);
        return;
    }
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = current;
    if (DoBestMagicFit(gAlignRefSeq, current, nullptr, nullptr) != 0)
        ShowMessage("Protein does not fit well; aborting.", 0);
    ShowFitResult(current);
}

// Fit Raw Sequence: the first raw-sequence layer onto the reference.
void FitRawSequence() {
    const i16 raw = FindRawSequenceLayer();
    if (raw < 0) {
        ShowMessage("No raw sequence. Please, select one of your sequence and use the up arrow to "
                    "move it up in the alignment window.",
                    0);
        return;
    }
    DoFitRawSequence(raw);
}

// Align Selected Sequences onto non Selected Sequences: the layers marked in the layers
// window are realigned onto the others through the two layers chosen.
void AlignGroups() {
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = currentControlLayer;
    if (DoRMSDlog(kFitAlignGroups) != 0) return;
    Refresh();
    if (!LayerHasGroups(gRMSlayer1) || !LayerHasGroups(gRMSlayer2)) return;
    const bool marked1 = PDB[gRMSlayer1].flags & kLayerMarked;
    const bool marked2 = PDB[gRMSlayer2].flags & kLayerMarked;
    if (marked1 == marked2) {
        ShowMessage("Cannot perform this operation because the two sequences used to guide the "
                    "alignment belong to the same group (are marked as selected). Use the Layer "
                    "Info Window to alter the selection state.",
                    0);
    } else if (marked1) {
        ShowMessage("Cannot perform this operation because the sequence chosen as Reference "
                    "belongs to the group of sequences selected to be realigned. Please ensure "
                    "that the reference sequence belongs to the group of non selected sequences.",
                    0);
    } else {
        DoAlignSelectedSequences(gRMSlayer2, gRMSlayer1);
    }
}

// The two layers of an Explore item; false (after a note) for the same layer twice.
bool ChooseTwoLayers(u16 item) {
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = currentControlLayer;
    if (DoRMSDlog(item) != 0) return false;
    if (gRMSlayer1 == gRMSlayer2) {
        ShowMessage("Cannot fit a seq onto itself", 0);
        return false;
    }
    return LayerHasGroups(gRMSlayer1) && LayerHasGroups(gRMSlayer2);
}

} // namespace

f32 FragmentFitFraction(const char *text) {
    const f64 percent = std::strtod(text, nullptr);
    const f64 fraction = percent / 100.0;
    return static_cast<f32>(fraction < 0.05 ? 0.05 : fraction > 0.99 ? 0.99 : fraction);
}

namespace {

// Explore Fragment Alternate Fits: the iterative alignment of secondary-structure windows,
// on the backbone.
void ExploreFragments() {
    if (!ChooseTwoLayers(kFitExploreFragments)) return;
    char buf[256] = "30.0";
    if (DoGetStringDlog(buf, "Fitting Requirements",
                        "Percent of structure that need to match reference?") != 0)
        return;
    const i16 method = gRMS_method;
    gRMS_method = 1;
    u32 residues = 0;
    f32 rms = 0;
    const u32 best =
        IterativeStructAlignment_Go(6, FragmentFitFraction(buf), 1.8f, &residues, &rms);
    gRMS_method = method;
    if (best > 0) {
        ColorByRMS(gRMSlayer2);
        // The search left the colour target on the backbone: the Color menu names it.
        NameColorTargetInMenu();
    }
}

// Explore Domain Alternate Fits: the search by secondary-structure vectors, on the backbone.
void ExploreDomains() {
    if (!ChooseTwoLayers(kFitExploreDomains)) return;
    const i16 method = gRMS_method;
    gRMS_method = 1;
    const u8 selectedOnly =
        AskUserYesNo("Explore alternate alignments only for selected residues?") ? 1 : 0;
    MatchVectorizedProteins(gRMSlayer1, gRMSlayer2, selectedOnly);
    gRMS_method = method;
}

void TwoLayerCommand(u16 item) {
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = currentControlLayer;
    if (DoRMSDlog(item) != 0) return;
    Refresh();
    if (item == kFitMolecules) {
        if (DoMatch(gRMSlayer1, gRMSlayer2) != 0) return;
        gMustRedrawWindow |= kRedrawGraphic;
    }
    RMS(gRMSlayer1, gRMSlayer2);
}

} // namespace

void DoFitMenu(u16 item) {
    const u16 mods = gEvent.modifiers;
    switch (item) {
    case kFitRawSequence:
        FitRawSequence();
        break;
    case kFitAlignAll:
        DoAlignAllRawSeq((mods & kShiftKey) ? 1 : 0);
        break;
    case kFitAlignGroups:
        AlignGroups();
        break;
    case kFitExploreFragments:
        ExploreFragments();
        break;
    case kFitExploreDomains:
        ExploreDomains();
        break;
    case kFitRealignRawSelection: {
        const i16 raw = FindRawSequenceLayer();
        if (raw < 0) return;
        AlignSubSeq(gAlignRefSeq, static_cast<u16>(raw));
        updateAlignScrollbar();
        ShowCurrentLayerInPanel(raw);
        if (KM_Prefs && KM_Prefs->threadAfterEdit) {
            ThreadRefOntoQuery(gAlignRefSeq, raw);
            gMustRedrawWindow |= 0x2A;
        } else {
            gMustRedrawWindow |= 0x2E;
        }
        break;
    }
    case kFitMagicFit:
    case kFitIterativeMagicFit:
        MagicFit(item, mods);
        break;
    case kFitImproveFit:
        ImproveFit();
        break;
    case kFitDivergence:
        // Coloured by the B-factors as they stand, also after a refusal.
        DoLayerDivergence();
        ColorByBfactor(0, nbLayer);
        break;
    case kFitStructuralAlignment:
        DoDeduceStructuralAlignment();
        break;
    case kFitMolecules:
    case kFitCalculateRms:
        TwoLayerCommand(item);
        break;
    case kFitCompressGaps:
        DoPurgeGaps();
        break;
    case kFitResetAlignment:
        if (mods & kShiftKey) {
            for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
                if (PDB[l].flags & kLayerMarked) ResetAlignPos(l);
        } else if (LayerInStack(currentControlLayer)) {
            ResetAlignPos(currentControlLayer);
        }
        updateAlignScrollbar();
        gMustRedrawWindow |= kRedrawAlignment;
        break;
    case kFitValidate:
        if (mods & kShiftKey) {
            for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
                ResetTransformationMatrix(l);
        } else if (LayerInStack(currentControlLayer)) {
            ResetTransformationMatrix(currentControlLayer);
        }
        break;
    case kFitUnfitOthersFollow:
        if (!LayerInStack(currentControlLayer)) return;
        OthersFollow(currentControlLayer);
        Unfit(currentControlLayer);
        break;
    case kFitUnfit:
        if (LayerInStack(currentControlLayer)) Unfit(currentControlLayer);
        break;
    default:
        break;
    }
}

void RegisterFitMenuCommands() {
    RegisterMenuCommands(kMenuFit,
                         {kFitRawSequence, kFitAlignAll, kFitAlignGroups, kFitRealignRawSelection,
                          kFitMagicFit, kFitIterativeMagicFit, kFitExploreFragments,
                          kFitExploreDomains, kFitMolecules, kFitImproveFit, kFitCalculateRms,
                          kFitDivergence, kFitStructuralAlignment, kFitCompressGaps,
                          kFitResetAlignment, kFitValidate, kFitUnfit, kFitUnfitOthersFollow},
                         &DoFitMenu);
}

} // namespace ormex
