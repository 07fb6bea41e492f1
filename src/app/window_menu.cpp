// The Window menu items that show the frame's own windows: the tool window, the control
// panel and the layers window.
#include "app/control_panel.h"
#include "app/events.h"
#include "app/layers_window.h"
#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/window_records.h"
#include "maps/maps.h"
#include "model/records.h"

namespace ormex {

namespace {

constexpr i16 kWindowToolbar = 1, kWindowControlPanel = 2, kWindowLayersInfo = 4;

bool StructureLoaded(i16, i16) {
    return nbLayer >= 0 && PDB[0].nbGroups > 0;
}

void DoWindowMenu(u16 item) {
    switch (item) {
    case kWindowToolbar:
        if (ToolWind.window) SelectWindow(ToolWind.window);
        break;
    case kWindowControlPanel:
        DoShowControlWindow(currentControlLayer);
        break;
    case kWindowLayersInfo:
        if (gEvent.modifiers & kShiftKey) {
            // With Shift: the map window, when a map is loaded.
            if (EMap[0].grid) CreateXtalWindow();
        } else {
            CreateLayerWindow();
        }
        break;
    default:
        break;
    }
}

} // namespace

void RegisterWindowMenuCommands() {
    RegisterMenuCommand(kMenuWindow, kWindowToolbar, &DoWindowMenu);
    RegisterMenuCommands(kMenuWindow, {kWindowControlPanel, kWindowLayersInfo}, &DoWindowMenu,
                         &StructureLoaded);
}

} // namespace ormex
