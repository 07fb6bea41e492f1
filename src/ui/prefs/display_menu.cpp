// The Display menu's switches (slab, stereo, axes, the per-layer display flags, the H-bond display,
// solid rendering), its Views, "Rotate View to see From" and Labels submenus, and the Window
// menu's window link and text window items.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/control_panel.h"
#include "app/events.h"
#include "app/glcontext.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/undo.h"
#include "dialogs/entry_dialogs.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/view.h"
#include "render/scene.h"
#include "settings/settings.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {

u16 gNbViewsInMenu = 0;
// The view as it was before DoViewChange turned it; the next change of direction starts from it
// again.
Matrix53 gViewChangePrevMatrix;

namespace {

constexpr i16 kMenuLabelsSub = 51;
constexpr i16 kMenuRotateFrom = 52;
constexpr i16 kMenuViews = 146;
// Saved view k, counted from 0, is item 5 + k, so item 7 is view 2.
constexpr i16 kFirstViewItem = 5;

bool ShiftHeld() {
    return (gEvent.modifiers & kShiftKey) != 0;
}

bool Loaded(i16, i16) {
    return nbLayer >= 0 && PDB[0].nbGroups > 0;
}

// The check mark of a Display item: the setting it switches, or the current layer's flag.
bool DisplayItemChecked(i16 item) {
    // Without a current layer the flags count as 0: the per-layer items lose their marks, while
    // the global settings keep theirs.
    const u32 flags = LayerInStack(currentControlLayer) ? PDB[currentControlLayer].flags : 0;
    switch (item) {
    case 5:
        return slab != 0;
    case 6:
        return gStereoDisplay != 0;
    case 7:
        return gDrawRefAxis != 0;
    case 21:
        return gGLcomplexRendering != 0;
    case 9:
        return flags & kLayerCATrace;
    case 10:
        return flags & kLayerShowBackboneO;
    case 11:
        return flags & 0x40;
    case 12:
        return flags & 0x800;
    case 13:
        return flags & kLayerForces;
    case 15:
        return flags & kLayerShowHydrogens;
    case 16:
        return flags & kLayerShowHbonds;
    case 17:
        return flags & kLayerShowHbondDistances;
    default:
        return false;
    }
}

// An enabling rule that also sets the item's check mark whenever the menus are updated.
template <bool (*Rule)(i16, i16)> bool Checked(i16 menu, i16 item) {
    // The mark is set before the rule is asked, so a disabled item is brought up to date as well.
    // With Rule as a template argument, Checked<Loaded> is a plain function that can be registered
    // like any other rule.
    CheckMenuItem(GetMenuHandle(menu), item, DisplayItemChecked(item));
    return Rule(menu, item);
}

bool CurrentHasHbonds(i16, i16) {
    return Loaded(0, 0) && LayerInStack(currentControlLayer) &&
           PDB[currentControlLayer].nbHbonds > 0;
}

// The layer's hydrogens are its hydrogen table (read from the file or placed by Build > Add
// Hydrogens), which the drawing shows. Every amino acid also has template hydrogen slots
// from its load on, without positions until hydrogens are placed: they are no hydrogens.
bool CurrentHasHydrogens(i16, i16) {
    return Loaded(0, 0) && LayerInStack(currentControlLayer) &&
           PDB[currentControlLayer].nbHydrogens != 0;
}

// The layers a per-layer item acts on: every layer with Shift, else the current one.
template <class Fn> void ForChosenLayers(Fn fn) {
    // Shift takes the whole stack and ignores the ticks of the layers window. With no layer loaded
    // nbLayer is negative and the loop does not run.
    if (ShiftHeld()) {
        for (i16 l = 0; l <= nbLayer; ++l)
            fn(l);
    } else if (LayerInStack(currentControlLayer)) {
        fn(currentControlLayer);
    }
}

void ToggleLayerFlag(u32 flag, u32 bits) {
    // The flag is flipped in each layer separately, not set to a common value: with Shift, one
    // layer on and one off become off and on.
    ForChosenLayers([flag](i16 l) { PDB[l].flags ^= flag; });
    gMustRedrawWindow |= bits;
}

} // namespace

// The item numbers are those of DisplayItemChecked and of RegisterDisplayMenuCommands, so a new
// switch has to be added in all three places.
void DoDisplayMenu(u16 item) {
    switch (item) {
    case 5:
        slab = slab ? 0 : 1;
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    case 6:
        DoStereoView();
        break;
    case 7:
        gDrawRefAxis = gDrawRefAxis ? 0 : 1;
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    case 9:
        ToggleLayerFlag(kLayerCATrace, 0x21);
        break;
    case 10:
        ToggleLayerFlag(kLayerShowBackboneO, 0x21);
        break;
    case 11:
        ToggleLayerFlag(0x40, 0x21);
        break;
    case 12:
        ToggleLayerFlag(0x800, kRedrawGraphic);
        break;
    case 13:
        ToggleLayerFlag(kLayerForces, kRedrawGraphic);
        break;
    case 15:
        ToggleLayerFlag(kLayerShowHydrogens, 0x21);
        break;
    case 16:
        ToggleLayerFlag(kLayerShowHbonds, 0x21);
        break;
    case 17: {
        bool shown = false;
        ForChosenLayers([&shown](i16 l) {
            PDB[l].flags ^= kLayerShowHbondDistances;
            // The flag is flipped in every chosen layer, but the picture is redrawn only if one of
            // them is showing its H-bonds. The layers' information is redrawn in either case.
            shown = shown || (PDB[l].flags & kLayerShowHbonds);
        });
        gMustRedrawWindow |= kRedrawLayersInfo | (shown ? kRedrawGraphic : 0);
        break;
    }
    case 18:
    case 19:
        ForChosenLayers([item](i16 l) {
            if (item == 18)
                ShowOnlySomeHbonds(l);
            else
                ShowOnlyGroupsHbondedToSelection(l);
        });
        // The control panel is refreshed for the current layer only, even when Shift applied the
        // command to all layers.
        if (LayerInStack(currentControlLayer)) DoShowControlWindow(currentControlLayer);
        gMustRedrawWindow |= item == 18 ? 0x23u : 0xBu;
        break;
    case 21:
        gGLcomplexRendering = gGLcomplexRendering ? 0 : 1;
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    default:
        break;
    }
}

// Directions 1 to 5 are turns from a common starting view, and 0 is that view itself. Returns 1
// without a change when the view already has the direction, else 0. The turns do not add up: going
// from 1 to 3 first restores the starting matrix and then turns it a quarter about Y.
u16 DoViewChange(u16 direction) {
    if (direction == static_cast<u16>(CurViewDir)) return 1;
    if (CurViewDir != 0) {
        gViewMatrix = gViewChangePrevMatrix;
        CurViewDir = 0;
    }
    // This belongs after the restore and before the turn, so that both copies hold the unturned
    // view.
    gViewChangePrevMatrix = gViewMatrix;
    gPrevViewMatrix = gViewMatrix;
    ClearUndo();
    const f64 half = M_PI / 2;
    switch (direction) {
    case 1:
        M4RotateX(gViewMatrix, half);
        break;
    case 2:
        M4RotateX(gViewMatrix, -half);
        break;
    case 3:
        M4RotateY(gViewMatrix, half);
        break;
    case 4:
        M4RotateY(gViewMatrix, -half);
        break;
    case 5:
        M4RotateY(gViewMatrix, M_PI);
        break;
    // Direction 0 ends here: the restore above has already brought the starting view back.
    default:
        break;
    }
    CurViewDir = static_cast<i16>(direction);
    gMustRedrawWindow |= 0x2400;
    return 0;
}

namespace {

void DoRotateFromMenu(u16 item) {
    // Items 1 to 6 become directions 0 to 5. A result of 1 means the view did not change, so no
    // redraw is asked.
    if (item >= 1 && item <= 6 && DoViewChange(static_cast<u16>(item - 1)) == 0)
        gMustRedrawWindow |= kRedrawGraphic;
}

void DoLabelsSubMenu(u16 item) {
    if (item >= 1 && item <= 5) {
        // Choosing the label kind already in use changes nothing and asks for no redraw.
        if (gLabelDisplayKind == static_cast<i16>(item)) return;
        gLabelDisplayKind = static_cast<i16>(item);
    } else if (item == 7) {
        ForChosenLayers([](i16 l) { DestroyUserLabels(l); });
    } else {
        return;
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

// Adds the present view to the end of the current layer's list. Each early return leaves the list
// and its count as they were, since nbViews goes up only after the new record is filled.
void SaveView() {
    if (!LayerInStack(currentControlLayer)) return;
    LayerRecord &L = PDB[currentControlLayer];
    char name[97] = "";
    if (DoGetStringDlog(name, "View name", "Please provide a name for this view.") != 0) return;
    if (L.nbViews >= kMaxSavedViews) {
        ShowMessage("sorry, can't add another view...", 0);
        return;
    }
    // The result goes into a separate pointer because a failed realloc returns null and keeps the
    // old block, which L.views must still point to. With 3 views, room is made for 4 and the new
    // one gets index 3. For a layer without views L.views is null and realloc allocates a new
    // block.
    auto *grown = static_cast<ViewRecord *>(
        std::realloc(L.views, sizeof(ViewRecord) * (static_cast<size_t>(L.nbViews) + 1)));
    if (!grown) {
        ShowMessage("sorry, can't add another view...", 0);
        return;
    }
    L.views = grown;
    ViewRecord &v = L.views[L.nbViews];
    // realloc leaves the added record uninitialised. Clearing it also ends the name: the copy
    // below takes at most one byte less than the field and writes no terminator.
    std::memset(&v, 0, sizeof v);
    v.matrix = gViewMatrix;
    v.cameraDistance = CameraPosZ;
    v.viewScale = gViewScale;
    v.viewAngle = gViewAngle;
    std::memcpy(v.name, name, std::min(std::strlen(name), sizeof v.name - 1));
    ++L.nbViews;
    // The rebuild comes after the count has gone up, because RebuildViewItems lists nbViews
    // entries.
    RebuildViewMenu(currentControlLayer);
}

// k must be below nbViews, which DoViewsSubMenu checks; otherwise the unsigned size would wrap to
// a huge number. With 4 views and k = 1, 4 - 1 - 1 = 2 records move down one place. For the last
// view nothing is moved.
void DeleteView(LayerRecord &L, u16 k) {
    std::memmove(&L.views[k], &L.views[k + 1], sizeof(ViewRecord) * (L.nbViews - k - 1u));
    --L.nbViews;
    // An empty list is freed and set to null, not resized to 0 bytes, so that SaveView's realloc
    // can start afresh from it.
    if (L.nbViews == 0) {
        std::free(L.views);
        L.views = nullptr;
    } else if (auto *shrunk = static_cast<ViewRecord *>(
                   std::realloc(L.views, sizeof(ViewRecord) * L.nbViews))) {
        // If shrinking fails, the larger block stays in use; it is still valid and only has a
        // spare record at its end.
        L.views = shrunk;
    }
}

void DoViewsSubMenu(u16 item) {
    if (item == 1) return SaveView();
    if (item == 2) {
        ShowMessage("To delete a view, simply select it while maintaining the Control or option "
                    "key down.",
                    0);
        gMustRedrawWindow |= kRedrawMenus;
        return;
    }
    if (item == 3) {
        // Only the matrix is reset; the camera distance, the scale and the viewing angle stay as
        // they are.
        LoadIndentityMatrix53(gViewMatrix);
        gMustRedrawWindow |= 0x2001;
        return;
    }
    // Items below 5 must be turned away before the subtraction, which would otherwise wrap in the
    // unsigned k.
    if (item < kFirstViewItem || !LayerInStack(currentControlLayer)) return;
    LayerRecord &L = PDB[currentControlLayer];
    const u16 k = static_cast<u16>(item - kFirstViewItem);
    if (k >= L.nbViews) return;
    // With Control or Option the chosen view is deleted and the items are rebuilt, since the later
    // views move up by one. Otherwise the view is recalled.
    if (gEvent.modifiers & (kControlKey | kOptionKey)) {
        DeleteView(L, k);
        RebuildViewMenu(currentControlLayer);
    } else {
        const ViewRecord &v = L.views[k];
        gViewMatrix = v.matrix;
        CameraPosZ = v.cameraDistance;
        gViewScale = v.viewScale;
        gViewAngle = v.viewAngle;
        // The recalled view counts as unturned. With an old direction left here, the next
        // DoViewChange would replace it with the matrix saved before that turn.
        CurViewDir = 0;
    }
    gMustRedrawWindow |= 0x2001;
}

// With 2 saved views items 5 and 6 exist, and item 7 gives 2 < 2, which is false.
bool ViewItemExists(i16, i16 item) {
    return Loaded(0, 0) && LayerInStack(currentControlLayer) &&
           item - kFirstViewItem < PDB[currentControlLayer].nbViews;
}

// The saved views of a layer as the Views submenu's items 5 and up.
void RebuildViewItems(i16 layer) {
    MenuRef m = GetMenuHandle(kMenuViews);
    if (m) {
        // The item after a deleted one takes its number, so deleting item 5 again and again
        // empties the list and leaves the four fixed items.
        while (CountMenuItems(m) >= kFirstViewItem)
            DeleteMenuItem(m, kFirstViewItem);
    }
    gNbViewsInMenu = 0;
    if (LayerInStack(layer)) {
        const LayerRecord &L = PDB[layer];
        for (u16 k = 0; k < L.nbViews; ++k) {
            // The new item goes in after the given one: view 0 after item 4 becomes item 5, view 1
            // after item 5 becomes item 6. DoViewsSubMenu relies on this order.
            if (m) InsertMenuItem(m, L.views[k].name, static_cast<i16>(kFirstViewItem - 1 + k));
        }
        gNbViewsInMenu = L.nbViews;
    }
    gMustRedrawWindow |= kRedrawMenus;
}

void DoWindowLinkAndText(u16 item) {
    if (item == 12) {
        if (textWind[0].window) SelectWindow(textWind[0].window);
        return;
    }
    // Item 10 switches the link. The windows are moved only when it is switched on; switching it
    // off leaves them where they are.
    gLinkToolAndGraphicWind = gLinkToolAndGraphicWind ? 0 : 1;
    gSaveLinkToolAndGraphicWind = gLinkToolAndGraphicWind;
    if (!gLinkToolAndGraphicWind) return;
    // The tool window is first brought down to at least 40, because the graphic window is placed
    // from it: a top of 20 becomes 40, and the graphic window goes to 40 + 71 = 111. The records
    // are updated even if a window is not open.
    if (ToolWind.top < 40) {
        ToolWind.top = 40;
        if (ToolWind.window) MoveWindow(ToolWind.window, ToolWind.left, ToolWind.top);
    }
    GraphicWind.left = ToolWind.left;
    GraphicWind.top = static_cast<i16>(ToolWind.top + 71);
    if (GraphicWind.window) MoveWindow(GraphicWind.window, GraphicWind.left, GraphicWind.top);
}

bool TextWindowOpen(i16, i16) {
    return Loaded(0, 0) && textWind[0].window != nullptr;
}

} // namespace

void RegisterDisplayMenuCommands() {
    RegisterMenuCommands(kMenuDisplay, {5, 6, 7, 9, 10, 11, 12, 13, 21}, DoDisplayMenu,
                         Checked<Loaded>);
    RegisterMenuCommand(kMenuDisplay, 15, DoDisplayMenu, Checked<CurrentHasHydrogens>);
    RegisterMenuCommands(kMenuDisplay, {16, 17}, DoDisplayMenu, Checked<CurrentHasHbonds>);
    // These two are actions and not switches, so they use the rule without the check mark.
    RegisterMenuCommands(kMenuDisplay, {18, 19}, DoDisplayMenu, CurrentHasHbonds);
    RegisterMenuCommandRange(kMenuRotateFrom, 1, 6, DoRotateFromMenu, Loaded);
    RegisterMenuCommandRange(kMenuLabelsSub, 1, 5, DoLabelsSubMenu, Loaded);
    RegisterMenuCommand(kMenuLabelsSub, 7, DoLabelsSubMenu, [](i16, i16) {
        return Loaded(0, 0) && LayerInStack(currentControlLayer) &&
               PDB[currentControlLayer].nbUserLabels > 0;
    });
    RegisterMenuCommands(kMenuViews, {1, 3}, DoViewsSubMenu, Loaded);
    RegisterMenuCommand(kMenuViews, 2, DoViewsSubMenu, [](i16, i16) {
        return Loaded(0, 0) && LayerInStack(currentControlLayer) &&
               PDB[currentControlLayer].nbViews > 0;
    });
    // All item numbers that saved views can take are registered once, and ViewItemExists enables
    // those in use. Saving or deleting a view therefore needs no new registration.
    RegisterMenuCommandRange(kMenuViews, kFirstViewItem,
                             static_cast<i16>(kFirstViewItem + kMaxSavedViews - 1), DoViewsSubMenu,
                             ViewItemExists);
    UiServices s;
    // This lets other code have the Views submenu rebuilt through the services, without calling
    // into the menu code directly.
    s.rebuildViewMenu = RebuildViewItems;
    InstallUiServices(s);
    RegisterMenuCommand(kMenuWindow, 10, DoWindowLinkAndText);
    RegisterMenuCommand(kMenuWindow, 12, DoWindowLinkAndText, TextWindowOpen);
}

} // namespace ormex
