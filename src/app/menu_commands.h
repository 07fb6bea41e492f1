// The command table of the menus: each subsystem registers, in its own folder, the handler
// of each menu item it serves and, when the menu-state pass is not enough, a rule that
// says when the item can be chosen. The frame dispatches a choice through this table, and
// an item that no subsystem registered stays disabled: the table is the only list of what
// a build can do.
//
// The frame registers its own menus (File, Save) when it builds the menu bar; the
// subsystems above the frame register theirs at start-up (main), before the bar is built.
#pragma once
#include <functional>
#include <initializer_list>

#include "platform/types.h"

namespace ormex {

// Carries out a menu choice; gets the item number (the menu is the one it was registered for).
using MenuHandler = void (*)(u16 item);
// Whether the item can be chosen now, on top of the menu-state pass (null: always).
using MenuEnabledRule = bool (*)(i16 menu, i16 item);

struct MenuCommand {
    MenuHandler handler = nullptr;
    MenuEnabledRule enabled = nullptr;
};

// The enabled rule of items that need a loaded layer.
bool WhenLayerLoaded(i16 menu, i16 item);

// Registers (or replaces) the command of one item, or of several items of one menu.
void RegisterMenuCommand(i16 menu, i16 item, MenuHandler handler,
                         MenuEnabledRule enabled = nullptr);
void RegisterMenuCommands(i16 menu, std::initializer_list<i16> items, MenuHandler handler,
                          MenuEnabledRule enabled = nullptr);
// Items first..last of a menu.
void RegisterMenuCommandRange(i16 menu, i16 first, i16 last, MenuHandler handler,
                              MenuEnabledRule enabled = nullptr);
// The command of an item, or null when no subsystem serves it.
const MenuCommand *FindMenuCommand(i16 menu, i16 item);
// Calls fn(menu, item, command) for every registered command.
void ForEachMenuCommand(const std::function<void(i16, i16, const MenuCommand &)> &fn);
// Forgets every command (tests).
void ClearMenuCommands();

// The frame's own menus (File and its Save submenu, the Window menu's items of the frame's
// windows).
void RegisterFrameMenuCommands();
// The Window menu's items of the frame's windows.
void RegisterWindowMenuCommands();
// File > Open Text File and the Edit menu's sequence search items.
void RegisterTextWindowMenuCommands();
// Undo and redo, secondary structure and the Ramachandran plot (app/ss_menu_commands.cpp).
void RegisterSecondaryStructureMenuCommands();
// Tools > Detect Domains, Compute H-Bonds, Set Omega/Phi/Psi and the phi/psi direction
// toggle (app/tools_menu_commands.cpp).
void RegisterToolsMenuCommands();
// Edit > Create Merged Layer from Selection, by layer and by column (app/merged_layers.cpp).
void RegisterMergedLayerMenuCommands();
// Edit > Paste > Raw Sequence To Model and the modelling-server menu's raw-sequence loads
// (app/sequence_menu_commands.cpp).
void RegisterSequenceMenuCommands();
// File > Save > Image, Image (Stereo) and the ray-tracer scenes, Edit > Copy (the 3D view or
// the selected residues),
// Display > Render with POV (app/image_commands.cpp).
void RegisterImageMenuCommands();

} // namespace ormex
