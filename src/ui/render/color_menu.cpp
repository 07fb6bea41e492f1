// The Color menu, its "Color by" target submenu and the Custom Scale submenu.
#include <cstdio>
#include <string>
#include <vector>

#include "app/clients.h"
#include "app/color_menu.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "dialogs/entry_dialogs.h"
#include "model/accessibility.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/colour_custom.h"
#include "render/colour_schemes.h"
#include "ui/render/select_colour_menus.h"

namespace ormex {

namespace {

constexpr i16 kColorCustomItem = 7;
constexpr i16 kFirstCopyItem = 22; // Backbone, Sidechain, Ribbon, Surface, Label Color
// The slot each copy item reads, and the target whose own item is disabled.
constexpr u16 kCopyFromKind[5] = {kTargetBackbone, kTargetSideChain, kTargetRibbon, kTargetSurface,
                                  kTargetLabel};

std::string CustomColorPath() {
    char path[kPathMax];
    SetFilePathInLocal(path, gUsrStuffParID, kCustomColorFile);
    return path;
}

// Ticks the item of the current target and unticks the other five, so the six items behave as a
// radio group. Item numbers run one ahead of the target value: target 2 ticks item 3. Nothing
// happens while the menu does not exist.
void CheckTargetItems() {
    if (MenuRef m = GetMenuHandle(kMenuColorBy))
        for (i16 i = 1; i <= 6; ++i)
            CheckMenuItem(m, i, gControlPanelColorKind == i - 1);
}

// Greys a copy item when its source is the current target, since that copy would go onto itself:
// item 24 gives index 2, the ribbon, and is off while the ribbon is the target. The index is not
// checked, so this rule may only be registered for items 22 to 26.
bool CopyItemEnabled(i16, i16 item) {
    return nbLayer >= 0 &&
           kCopyFromKind[item - kFirstCopyItem] != static_cast<u16>(gControlPanelColorKind);
}

} // namespace

// Shift widens the command to layers 0 to nbLayer and so does not need a current layer in the
// stack; without it only the current layer is coloured.
void DoColorMenu(u16 item) {
    const u16 mods = gEvent.modifiers;
    const bool shift = mods & kShiftKey;
    if (!shift && !LayerInStack(currentControlLayer)) return;
    const i16 first = shift ? 0 : currentControlLayer;
    const i16 last = shift ? nbLayer : currentControlLayer;
    // Shift and Control both set this, but only items 3 and 21 pass it on; the other schemes take
    // just the layer range.
    const u8 selectedOnly = (shift || (mods & kControlKey)) ? 1 : 0;
    switch (item) {
    case 3:
        ColorByOther(first, last, selectedOnly, 1);
        break;
    case 4:
        ColorByType(first, last);
        break;
    case 6:
        ColorByBfactor(first, last);
        break;
    case 8:
        ColorBySS(first, last);
        break;
    case 9:
        ColorBySuccessionOfSS(first, last);
        break;
    case 11:
        ColorBySelection(first, last);
        RedrawWindows();
        break;
    case 12:
        ColorByLayer();
        break;
    case 13:
        ColorByChain(first, last);
        break;
    // The second argument is 1 here and 0 in the Select menu's item 16, which calls the same
    // function to select.
    case 16:
        for (i16 l = first; l <= last; ++l)
            SelectAccessible(l, 1, 0);
        RedrawWindows();
        break;
    case 19:
        ShowMessage("Coloring will affect backbone (red for bad PRO, yellow for bad other) and "
                    "sidechain (orange for "
                    "burried sidechains with no H-bonds).",
                    0);
        ColorByProteinProblem(first, last);
        break;
    case 21:
        ColorByOther(first, last, selectedOnly, 0);
        break;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        // The source comes from the item and the destination is the current target: item 25 gives
        // index 3, so surface colours are copied to whatever "Color by" has ticked.
        CopyColors(first, last, kCopyFromKind[item - kFirstCopyItem],
                   static_cast<u16>(gControlPanelColorKind));
        break;
    default:
        break;
    }
}

void DoColorWhatMenu(u16 item) {
    // The range check comes before the subtraction, so the target stays within 0 to 5.
    if (item < 1 || item > 6) return;
    gControlPanelColorKind = static_cast<i16>(item - 1);
    CheckTargetItems();
    SetColorWhatMenu();
    gMustRedrawWindow |= kRedrawControlHeader;
}

void DoCreateColorCustomSubMenu() {
    // Deleting the old menu first lets this run again for an update without leaving a second copy
    // of the list. Schemes start at item 3, after the update item and the separator.
    DeleteMenu(kMenuCustomScale);
    MenuRef m = NewMenu(kMenuCustomScale, "CustomScale");
    InsertMenu(m, -1);
    AppendMenuItem(m, "Update Custom Colors List");
    AppendMenuItem(m, "-");
    for (const std::string &name : CustomSchemeNames(CustomColorPath().c_str()))
        AppendMenuItem(m, name);
    if (MenuRef color = GetMenuHandle(kMenuColor)) {
        SetMenuItemHierarchicalID(color, kColorCustomItem, kMenuCustomScale);
        // The bar was masked before the submenu existed: the item can be chosen now.
        EnableMenuItem(color, kColorCustomItem);
    }
    // Also puts the tick on the initial target, before the user has chosen one.
    CheckTargetItems();
    DrawMenuBar();
}

void DoColorCustomSubMenu(u16 item) {
    if (item <= 1) {
        DoCreateColorCustomSubMenu();
        return;
    }
    MenuRef m = GetMenuHandle(kMenuCustomScale);
    // Items are registered up to 400 whatever the list's length, so the real count is tested here:
    // with three schemes the items end at 5 and 6 is refused.
    if (!m || item > CountMenuItems(m)) return;
    const std::string path = CustomColorPath();
    // Opened and closed at once only to learn whether the file can still be read; if not, the
    // command ends without colouring.
    std::FILE *f = OpenRegularFile(path.c_str());
    if (!f) return;
    std::fclose(f);
    const bool shift = gEvent.modifiers & kShiftKey;
    if (!shift && !LayerInStack(currentControlLayer)) return;
    // The scheme is looked up by the item's text, not its position, so a file reordered since the
    // list was built still gives the scheme the user sees.
    const std::string name = GetMenuItemText(m, static_cast<i16>(item));
    ColorByCustom(shift ? 0 : currentControlLayer, shift ? nbLayer : currentControlLayer,
                  kCustomColorFile, name.c_str());
}

void RegisterColorMenuCommands() {
    RegisterMenuCommands(kMenuColor, {3, 4, 6, 8, 9, 11, 12, 13, 16, 19, 21}, &DoColorMenu,
                         &WhenLayerLoaded);
    RegisterMenuCommandRange(kMenuColor, kFirstCopyItem, kFirstCopyItem + 4, &DoColorMenu,
                             &CopyItemEnabled);
    // No enabling rule is given, unlike the two registrations above, as choosing a target touches
    // no layer.
    RegisterMenuCommandRange(kMenuColorBy, 1, 6, &DoColorWhatMenu);
    // Item 1 rebuilds the list; the schemes follow the separator (their number is the file's).
    RegisterMenuCommand(kMenuCustomScale, 1, &DoColorCustomSubMenu);
    RegisterMenuCommandRange(kMenuCustomScale, 3, 400, &DoColorCustomSubMenu);
}

void RegisterSelectColorMenuCommands() {
    RegisterSelectMenuCommands();
    RegisterColorMenuCommands();
    UiServices services;
    services.askReal = &GetRealDlog;
    InstallUiServices(services);
    FrameClients clients;
    // Only the pointer is handed over; the submenu is not built during registration.
    clients.buildColorMenus = &DoCreateColorCustomSubMenu;
    InstallFrameClients(clients);
}

} // namespace ormex
