// The modelling menu's local items: the residues ignored or locked in the model and their
// star display, the alignment places of the layers (reference, raw sequence, structures),
// the homo-multimer mode, the template choice per selected stretch, the preliminary models of
// the layers selected in the layers window; the preliminary model of the raw sequence is
// never offered and the optimisation job of a model only says it is in development.
#include "net/model_menus.h"

#include <utility>
#include <vector>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/msf.h"
#include "align/threading.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/panel_undo.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/undo.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/structure_undo.h"
#include "modelbuild/model_builder.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kIgnoreSelected = 7, kUseSelected = 8, kDrawIgnoredAsStar = 9;
constexpr i16 kSetReference = 11, kRawToStructures = 12, kCurrentToRaw = 13;
constexpr i16 kLockSelected = 15, kUnlockSelected = 16, kSuggestTemplates = 17;
constexpr i16 kHomoMultimer = 19, kBuildRawModel = 20, kBuildSelectedLayers = 21;
constexpr i16 kSaveOptimizeJob = 22;

const char *const kNoTemplateMark =
    "Use the LayerInfo Window to select at least one modelling template (mdl column)";
const char *const kReferenceNotTemplate =
    "Cannot proceed: the Reference Layer (*) is not selected as a possible modelling template. "
    "Choose a different Reference Layer using the KeldaModel menu, or mark the current "
    "reference Layer as a suitable template in the Layer Info Window.";

bool AlignmentOpen() {
    return AlignWind.window != nullptr;
}
bool OneLayer(i16, i16) {
    return nbLayer >= 0;
}
bool TwoLayers(i16, i16) {
    return nbLayer >= 1;
}
bool TwoLayersAndAlignment(i16, i16) {
    return nbLayer >= 1 && AlignmentOpen();
}
bool IgnoreMarksRule(i16, i16) {
    return AlignmentOpen() && gDrawAAtoIgnoreAsStar;
}
bool StarRule(i16 menu, i16 item) {
    CheckMenuItem(GetMenuHandle(menu), item, gDrawAAtoIgnoreAsStar != 0);
    return TwoLayersAndAlignment(menu, item);
}

// The undo of the moves between the alignment's places (the reference, the structures and
// the raw sequence) and of the homo-multimer link: every layer's draw rank and raw-sequence
// mark before the step, the homo-multimer mode, the columns of the other layer the step
// moves and, when the step removed groups or linked chains, the copy of that layer kept by
// the structure undo. Undo and redo exchange the two
// states.
constexpr u16 kUndoAlignmentPlaces = 41;
constexpr u32 kNotKept = 0xFFFFFFFFu;
struct Places {
    i16 layers = -1;      // nbLayer when kept
    i16 copiedLayer = -1; // the layer whose records the structure undo keeps, or -1
    u16 drawOrder[kMaxLayers] = {};
    u8 raw[kMaxLayers] = {};
    u8 multimer = 0;
    // the columns and the alignment length of each layer whose columns are kept (none:
    // empty); kNotKept for a group a road inserted after the step
    std::vector<std::vector<u32>> columns;
    u16 alignLength[kMaxLayers] = {};
} gPlaces;

// columnsOf: the layer whose columns the step moves, -1 for none.
void KeepPlaces(i16 copiedLayer, i16 columnsOf = -1) {
    if (copiedLayer >= 0 && !SaveLayerForUndo(copiedLayer)) copiedLayer = -1;
    gPlaces.layers = nbLayer;
    gPlaces.copiedLayer = copiedLayer;
    gPlaces.columns.assign(static_cast<std::size_t>(nbLayer + 1), {});
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        gPlaces.drawOrder[l] = PDB[l].drawOrder;
        gPlaces.raw[l] = (PDB[l].flags & kLayerRawSequence) ? 1 : 0;
        if (l != columnsOf || !LayerHasGroups(l)) continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            gPlaces.columns[l].push_back(PDB[l].groups[g]->alignColumn);
        gPlaces.alignLength[l] = PDB[l].alignLength;
    }
    gPlaces.multimer = gMultimerLink;
    UndoCode = kUndoAlignmentPlaces;
    RedoCode = 0;
    undoLayersConcerned = kUndoAllLayers;
}

void SwapPlaces() {
    // the layers changed since (a layer closed or opened): nothing to exchange
    if (gPlaces.layers != nbLayer) return;
    if (gPlaces.copiedLayer >= 0) {
        if (UndoCopyLayer() != gPlaces.copiedLayer) return;
        SwapLayerWithUndoCopy();
    }
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        std::swap(gPlaces.drawOrder[l], PDB[l].drawOrder);
        const u8 raw = (PDB[l].flags & kLayerRawSequence) ? 1 : 0;
        if (gPlaces.raw[l])
            PDB[l].flags |= kLayerRawSequence;
        else
            PDB[l].flags &= ~static_cast<u32>(kLayerRawSequence);
        gPlaces.raw[l] = raw;
        std::vector<u32> &kept = gPlaces.columns[static_cast<std::size_t>(l)];
        if (kept.empty() || !LayerHasGroups(l)) continue;
        for (u32 g = 0; g < PDB[l].nbGroups && g < kept.size(); ++g) {
            if (kept[g] == kNotKept) continue;
            const u16 now = PDB[l].groups[g]->alignColumn;
            PDB[l].groups[g]->alignColumn = static_cast<u16>(kept[g]);
            kept[g] = now;
        }
        std::swap(gPlaces.alignLength[l], PDB[l].alignLength);
    }
    std::swap(gPlaces.multimer, gMultimerLink);
    UpdateDrawOrder();
    RecreateAlignWind();
    gMustRedrawWindow |= kRedrawAlignment | kRedrawLayersInfo | kRedrawGraphic;
}

// The kept columns follow the groups of their layer that a road inserts or removes after
// the step (a group removed takes its column with it, one inserted keeps its own).
bool FollowPlaces(i16 layer, const u16 *newIndex, u16 oldCount) {
    if (layer < 0 || static_cast<std::size_t>(layer) >= gPlaces.columns.size()) return true;
    std::vector<u32> &kept = gPlaces.columns[static_cast<std::size_t>(layer)];
    if (kept.empty()) return true;
    std::vector<u32> moved(PDB[layer].nbGroups, kNotKept);
    for (u32 g = 0; g < oldCount && g < kept.size(); ++g)
        if (newIndex[g] < moved.size()) moved[newIndex[g]] = kept[g];
    kept.swap(moved);
    return true;
}

struct RegisterPlacesReplay {
    RegisterPlacesReplay() {
        RegisterUndoReplay(kUndoAlignmentPlaces, &SwapPlaces, &SwapPlaces);
        RegisterUndoGroupsFollower(kUndoAlignmentPlaces, &FollowPlaces);
    }
} gRegisterPlacesReplay;

// Items 7 and 8: the selected residues of the current layer are ignored in the model, or
// used again.
void IgnoreOrUse(u16 item) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer) || !gDrawAAtoIgnoreAsStar) return;
    if (PDB[layer].flags & kLayerRawSequence) {
        ShowMessage("The residues of the raw sequence are always modelled: select the template "
                    "residues to ignore.",
                    0);
        return;
    }
    ParkFlagForUndo(layer, kGroupIgnoredInModelling, false);
    SwitchMark2Ignore(layer, item == kIgnoreSelected ? 1 : 0);
    gMustRedrawWindow |= kRedrawAlignment;
}

// Item 9: the residues ignored in the model drawn as '*' in the alignment window.
void ToggleStar(u16) {
    gDrawAAtoIgnoreAsStar = gDrawAAtoIgnoreAsStar ? 0 : 1;
    gMustRedrawWindow |= kRedrawAlignment | kRedrawMenus;
}

// Item 11: the current layer first in the alignment (the reference), the other structures
// after it in layer order; the raw sequence keeps its place.
void SetReference(u16) {
    const i16 current = currentControlLayer;
    if (!LayerInStack(current)) return;
    if (PDB[current].flags & kLayerRawSequence) {
        ShowMessage("A raw sequence cannot become the reference layer", 0);
        return;
    }
    KeepPlaces(-1);
    PDB[current].drawOrder = 0;
    u16 rank = 1;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (l != current && !(PDB[l].flags & kLayerRawSequence)) PDB[l].drawOrder = rank++;
    UpdateDrawOrder();
    RecreateAlignWind();
    gMustRedrawWindow |= kRedrawAlignment;
}

// Item 12: the raw sequence becomes the reference structure.
void RawToStructures(u16) {
    if (FindRawSequenceLayer() < 0) {
        ShowMessage("Sorry, you need to load a raw sequence first", 0);
        return;
    }
    KeepPlaces(-1);
    DoMenuMoveRawToStruct();
}

// Item 13: the current layer becomes the raw sequence (it loses its hydrogens and hetero
// groups, which undo gives back).
void CurrentToRaw(u16) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    // the current layer may be the raw sequence itself: refused the same way
    if (FindRawSequenceLayer() >= 0) {
        ShowMessage("Sorry, you already have one raw sequence", 0);
        return;
    }
    KeepPlaces(layer);
    DoMenuMoveStructToRaw(layer);
}

// Items 15 and 16: the selected residues of the current layer locked in the model, or
// unlocked.
void LockOrUnlock(u16 item) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    ParkFlagForUndo(layer, kGroupLocked, false);
    if (item == kLockSelected)
        IfFlagThenOrFlag(layer, kGroupSelected, kGroupLocked);
    else
        IfFlagThenAndFlag(layer, kGroupSelected, ~static_cast<u32>(kGroupLocked));
    gMustRedrawWindow |= kRedrawAlignment;
}

void SuggestTemplates(u16) {
    SuggestTemplateUse(static_cast<u16>(currentControlLayer));
    gMustRedrawWindow |= kRedrawAlignment;
}

// Item 19: the chains of the raw sequence and of the reference aligned like their first
// chains and the raw sequence's chains linked; the mode stays off when they cannot be. Undo
// gives back the columns, the links and the mode.
void HomoMultimer(u16) {
    const i16 raw = FindRawSequenceLayer();
    const bool keep = raw >= 0 && LayerInStack(gAlignRefSeq) && gAlignRefSeq != raw;
    if (keep) KeepPlaces(raw, gAlignRefSeq);
    if (MultimerLink() != 0) {
        // refused with a message, nothing changed
        if (keep) UndoCode = 0;
        gMultimerLink = 0;
        return;
    }
    gMultimerLink = 1;
    gMustRedrawWindow |= kRedrawAlignment;
}

// Item 20 "Build Preliminary Model for Raw Sequence..." is never enabled and does nothing
// (a preliminary model is built for the layers selected in the layers window, item 21).
bool Never(i16, i16) {
    return false;
}
void BuildRawModel(u16) {}

void BuildSelectedLayers(u16) {
    bool anyTemplate = false;
    for (i16 l = 0; l <= nbLayer; ++l)
        anyTemplate = anyTemplate || (PDB[l].flags & kLayerTemplate);
    if (!anyTemplate) {
        ShowMessage(kNoTemplateMark, 0);
        return;
    }
    if (!LayerInStack(gAlignRefSeq) || !(PDB[gAlignRefSeq].flags & kLayerTemplate)) {
        ShowMessage(kReferenceNotTemplate, 0);
        return;
    }
    gBuildInsertedLoopsModel = 0;
    gBuildDeletetedLoopsModel = 0;
    bool built = false;
    for (i16 l = 0; l <= nbLayer; ++l)
        if ((PDB[l].flags & kLayerMarked) && !(PDB[l].flags & kLayerTemplate)) {
            NewAverageBackbone(gAlignRefSeq, l);
            built = true;
        }
    if (!built)
        ShowMessage("Select in the Layers Info window (sel column) the layers to model: they must "
                    "not be marked as templates.",
                    0);
}

// Item 22: the optimisation job of a model is not offered.
void SaveOptimizeJob(u16) {
    ShowMessage("In development", 0);
}

} // namespace

void RegisterModelBuilderMenus() {
    RegisterMenuCommands(kMenuKeldaModel, {kIgnoreSelected, kUseSelected}, &IgnoreOrUse,
                         &IgnoreMarksRule);
    RegisterMenuCommand(kMenuKeldaModel, kDrawIgnoredAsStar, &ToggleStar, &StarRule);
    RegisterMenuCommand(kMenuKeldaModel, kSetReference, &SetReference, &TwoLayers);
    RegisterMenuCommand(kMenuKeldaModel, kRawToStructures, &RawToStructures, &OneLayer);
    RegisterMenuCommand(kMenuKeldaModel, kCurrentToRaw, &CurrentToRaw, &OneLayer);
    RegisterMenuCommands(kMenuKeldaModel, {kLockSelected, kUnlockSelected}, &LockOrUnlock,
                         &TwoLayersAndAlignment);
    RegisterMenuCommand(kMenuKeldaModel, kSuggestTemplates, &SuggestTemplates,
                        &TwoLayersAndAlignment);
    RegisterMenuCommand(kMenuKeldaModel, kHomoMultimer, &HomoMultimer, &TwoLayersAndAlignment);
    RegisterMenuCommand(kMenuKeldaModel, kBuildRawModel, &BuildRawModel, &Never);
    RegisterMenuCommand(kMenuKeldaModel, kBuildSelectedLayers, &BuildSelectedLayers, &TwoLayers);
    RegisterMenuCommand(kMenuKeldaModel, kSaveOptimizeJob, &SaveOptimizeJob, &TwoLayers);
}

} // namespace ormex
