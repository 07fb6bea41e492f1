// The Select menu and its Group Kind, Group Property and Secondary Structure submenus.
#include <vector>

#include "align/rama_zones.h"
#include "align/secondary_structure.h"
#include "align/select_ss.h"
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "model/accessibility.h"
#include "model/bbox.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "model/user_selection.h"
#include "platform/platform.h"
#include "render/walk.h"
#include "settings/settings.h"
#include "ui/render/select_colour_menus.h"

namespace ormex {

namespace {

// Option or Control asks for adding to the selection instead of replacing it. Shift is left out
// because it already chooses the layers.
u8 AddMode() {
    return (gEvent.modifiers & (kOptionKey | kControlKey)) ? 1 : 0;
}

// The usual end of a selection command: the current layer in the control panel and the
// selection views redrawn.
void ShowSelection(bool movePanel = true) {
    // Callers pass false to leave the control panel's layer and group alone. The redraw bits are
    // or-ed in, so a redraw requested earlier in the same command is kept.
    if (movePanel) {
        gRedrawControlWhichLayer = currentControlLayer;
        gRedrawControlWhichGroup = kNone16;
    }
    gMustRedrawWindow |= kRedrawSelectionViews;
}

// Calls fn once per layer in scope, before returning, which is why callers may capture locals by
// reference. With no layer in scope it does nothing.
template <typename Fn> void OnScope(Fn fn) {
    for (i16 l : SelectMenuScope(gEvent.modifiers))
        fn(l);
}

// Side chains lacking an H-bond, cysteines of disulfide bridges excepted.
void DoSelectResiduesWastingHBondPower(i16 layer) {
    // H-bonds are detected first because the selection that follows depends on them. The result is
    // parked in the scratch flag while the selection flag is reused for the cysteines, then both
    // are combined. If groups 5 and 9 lack a bond and 9 is in a bridge, the inverted bridge
    // selection holds all but 9, and the AND leaves 5. The earlier selection and scratch flags are
    // lost.
    DetectHbond(layer);
    SelectResiduesWastingHBondPower(layer, layer, 0);
    TransferLayerFlag(layer, kGroupSelected, kGroupScratch);
    SelectSSbonds(layer, layer, 0);
    InverseSelection(layer, layer);
    AndLayerFlag(layer, kGroupSelected, kGroupSelected, kGroupScratch);
}

void SaveSelectionToFile() {
    // The layer is tested before the dialog opens, so the user is not asked for a file that could
    // not be used. A nonzero answer from the dialog ends the command with nothing written.
    if (!LayerInStack(currentControlLayer) || SaveFile(kSelectionFileKind) != 0) return;
    SaveUserSelectionToFile(currentControlLayer, 0, gPathAndFilename);
}

void RestoreSelectionFromFile() {
    if (!LayerInStack(currentControlLayer)) return;
    u32 size = 0;
    if (Open_File(1, kSelectionFileKind, &size) != 0) return;
    // Any nonzero result counts as a refused file: the message is shown and no redraw is
    // requested.
    if (RestoreUserSelectionFromFile(static_cast<u16>(currentControlLayer), 0, gPathAndFilename) !=
        0) {
        ShowMessage("This is not a valid Selection file (or the number of groups saved differ from "
                    "the current "
                    "number of groups)",
                    0);
        return;
    }
    gMustRedrawWindow |= kRedrawSelectionViews;
}

// A placed atom within the slab (anywhere with the slab off).
bool PlacedInSlab(const f64 *p) {
    return !IsUndefinedCoord(p) && InSlab(p);
}

} // namespace

void DoMenuSelectVis(i16 fromLayer, i16 toLayer) {
    // The counter is wider than the i16 bounds, so it can step past the largest toLayer without
    // wrapping. Numbers outside the stack and layers without groups are skipped.
    for (i32 l = fromLayer; l <= toLayer; ++l) {
        if (l < 0 || l > nbLayer || !PDB[l].groups) continue;
        LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            // Cleared before the visibility tests, so hidden groups end up unselected and the
            // command replaces the selection whatever modifiers are held.
            G.flags &= ~static_cast<u32>(kGroupSelected);
            if (!(G.flags & (kGroupShown | kGroupRibbon))) continue;
            bool visible = false;
            // One atom stands for an amino acid or nucleotide, so a residue whose side chain alone
            // reaches into the slab is not selected. The atom counts are tested before slots 1 and
            // 10 are read, as a truncated group may not have them; such a group counts as not
            // visible. For a hetero group the scan stops at the first atom found.
            if (IsAminoAcidKind(G.kind))
                visible = G.atomCount > 1 && PlacedInSlab(G.coords()[1]);
            else if (G.kind < kKindHetero)
                visible = G.atomCount > 10 && PlacedInSlab(G.coords()[10]);
            else
                for (u16 a = 0; a < G.atomCount && !visible; ++a)
                    visible = PlacedInSlab(G.coords()[a]);
            if (visible) G.flags |= kGroupSelected;
        }
    }
}

// An empty result means there is nothing to act on: no layer is ticked, or the current one is not
// in the stack.
std::vector<i16> SelectMenuScope(u16 modifiers) {
    if (modifiers & kShiftKey) return TickedLayers();
    std::vector<i16> out;
    if (LayerInStack(currentControlLayer)) out.push_back(currentControlLayer);
    return out;
}

// Cases that break share the ShowSelection at the end, which moves the control panel to the
// current layer. Cases that return either changed no selection or asked for their own redraw.
void DoSelectMenu(u16 item) {
    const u8 add = AddMode();
    switch (item) {
    case 1:
        OnScope([](i16 l) { SelectNone(l, l); });
        break;
    case 2:
        OnScope([](i16 l) { SelectAll(l, l); });
        break;
    case 3:
        OnScope([](i16 l) { InverseSelection(l, l); });
        break;
    case 5:
        // Saving and restoring cover all layers from 0 to nbLayer, ignoring Shift and the ticks in
        // the layers window.
        for (i16 l = 0; l <= nbLayer; ++l)
            SaveUserSelection(l, 0);
        return;
    case 6:
        for (i16 l = 0; l <= nbLayer; ++l)
            RestoreUserSelection(l, 0);
        gMustRedrawWindow |= kRedrawSelectionViews;
        return;
    case 7:
        SaveSelectionToFile();
        return;
    case 8:
        RestoreSelectionFromFile();
        return;
    case 10:
        OnScope([](i16 l) { DoMenuSelectVis(l, l); });
        break;
    case 16:
        // The cutoff is edited in place and asked once, before the layers are visited. Any nonzero
        // answer leaves the selection as it is.
        if (GetDBL_Dlog("Selection of AA with % Accessible Surface",
                        ">=", &gPercentAccessibleCutoff) != 0)
            return;
        OnScope([](i16 l) { SelectAccessible(l, 0, 0); });
        break;
    case 25:
    case 26:
        if (DisplayGroupRadius(item == 25 ? 1 : 3) == 0) gMustRedrawWindow |= kRedrawGraphic;
        break;
    case 27:
        if (DoSelectClose2OtherChain(1) == 0) gMustRedrawWindow |= kRedrawGraphic;
        break;
    case 28:
        // The test is for a positive result here, while items 25 to 27 test for zero, so these
        // cases cannot be merged.
        if (DoSelectClose2OtherLayer(1) > 0) gMustRedrawWindow |= kRedrawGraphic;
        break;
    case 30:
    case 31:
        // The third argument is the opposite of the add mode: 1 with no modifier held, 0 with
        // Option or Control. Items 30 and 31 differ only in the last argument.
        OnScope([&](i16 l) { SelectClashes(l, 1, add ? 0 : 1, item == 31 ? 1 : 0); });
        ShowSelection();
        gMustRedrawWindow |= kRedrawGraphic;
        return;
    case 32:
        OnScope([](i16 l) { DoSelectResiduesWastingHBondPower(l); });
        ShowSelection();
        gMustRedrawWindow |= kRedrawGraphic;
        return;
    case 33:
        OnScope([](i16 l) { DoSelectChainBreaks(l); });
        // The selection views are redrawn, but the control panel keeps its place.
        ShowSelection(false);
        return;
    case 34:
        OnScope([&](i16 l) { SelectReconstructed(l, l, add); });
        break;
    default:
        return;
    }
    ShowSelection();
}

void DoSelectGroupKindSubMenu(u16 item) {
    // Indexed directly by item number, hence the filler at 0 and at 21: item 5 gives 'C' and item
    // 22 gives 'a'. Inserting a menu item means shifting this string and the ranges below
    // together.
    static const char kCodes[] = "-ADNRCGQEHILKMFPSTWYV-acgtu";
    const u8 add = AddMode();
    if ((item >= 1 && item <= 20) || (item >= 22 && item <= 26)) {
        const u8 code = static_cast<u8>(kCodes[item]);
        OnScope([&](i16 l) { SelectGroupsKind(l, l, code, add); });
    } else if (item == 28) {
        // Solvent is taken out after the hetero groups are selected, so the order matters. With
        // the add mode this also deselects solvent that was selected before.
        OnScope([&](i16 l) {
            SelectGroupsKind(l, l, kKindHetero, add);
            DeSelectSolvent(l, l);
        });
    } else if (item == 29) {
        OnScope([&](i16 l) { SelectSolvent(l, l, add); });
    } else if (item == 30) {
        OnScope([&](i16 l) { SelectSSbonds(l, l, add); });
    } else {
        return;
    }
    ShowSelection();
}

void DoSelectPropertySubMenu(u16 item) {
    const u8 add = AddMode();
    switch (item) {
    case 1:
        OnScope([&](i16 l) { SelectBasic(l, l, add); });
        break;
    case 2:
        OnScope([&](i16 l) { SelectAcidic(l, l, add); });
        break;
    case 3:
        OnScope([&](i16 l) { SelectPolar(l, l, add); });
        break;
    case 4:
        OnScope([&](i16 l) { SelectNonPolar(l, l, add); });
        break;
    default:
        return;
    }
    ShowSelection();
}

void DoSelectSSSubMenu(u16 item) {
    const u8 add = AddMode();
    switch (item) {
    case 1:
        OnScope([&](i16 l) { SelectSS(l, l, kGroupHelix, add, 1); });
        break;
    case 2:
        OnScope([&](i16 l) { SelectSS(l, l, kGroupStrand, add, 1); });
        break;
    case 3:
        OnScope([&](i16 l) {
            // There is no flag for groups outside helices and strands, so those with a structure
            // flag are selected first and the selection is then inverted.
            SelectSS(l, l, kGroupSSMask, add, 1);
            InverseSelection(l, l);
        });
        break;
    case 4:
        OnScope([](i16 l) {
            // The structure is detected afresh before the comparison, which works on the layer's
            // current assignment.
            DetectSS(l);
            DoSelectSSpredDifference(l);
        });
        break;
    case 6:
        // As with the accessibility cutoff, the value is asked once for all layers, and a
        // cancelled dialog returns before any selection changes.
        if (GetDBL_Dlog("Selection of AA with non-TRANS conformation", "Torsion Cutoff",
                        &gNonTransCutoff) != 0)
            return;
        OnScope([&](i16 l) { SelectNonTransAA(l, l, add); });
        break;
    case 7:
        // Items 7 and 8 run the same test and differ only in the third argument, 2 or 1.
        OnScope([](i16 l) { selectBadAngles(l, l, 2, 1); });
        break;
    case 8:
        OnScope([](i16 l) { selectBadAngles(l, l, 1, 1); });
        break;
    default:
        return;
    }
    ShowSelection();
}

void RegisterSelectMenuCommands() {
    RegisterMenuCommands(kMenuSelect,
                         {1, 2, 3, 5, 6, 7, 8, 10, 16, 25, 26, 27, 28, 30, 31, 32, 33, 34},
                         &DoSelectMenu, &WhenLayerLoaded);
    // The submenus' items have no rule of their own: the Select menu as a whole is enabled
    // with a layer, and an item that carries a submenu is masked once, when the bar is
    // built (before any layer is loaded), by whether its submenu's items can be chosen.
    RegisterMenuCommandRange(kMenuGroupKind, 1, 20, &DoSelectGroupKindSubMenu);
    // Item 21 is the filler of the code table and is left out here, as it is in the handler.
    RegisterMenuCommandRange(kMenuGroupKind, 22, 26, &DoSelectGroupKindSubMenu);
    RegisterMenuCommands(kMenuGroupKind, {28, 29, 30}, &DoSelectGroupKindSubMenu);
    RegisterMenuCommandRange(kMenuGroupProperty, 1, 4, &DoSelectPropertySubMenu);
    RegisterMenuCommands(kMenuSelectSS, {1, 2, 3, 4, 6, 7, 8}, &DoSelectSSSubMenu);
}

} // namespace ormex
