// The subsystems above the application frame: each registers its menu commands, windows
// and what the frame asks of it before the menu bar is built. The program's main calls this,
// and so does the test of the whole menu bar, so that both see the same commands.
#pragma once
#include "net/jobs.h"
#include "script/batch.h"
#include "script/menus.h"
#include "ui/align/align_prefs_dialog.h"
#include "ui/align/align_window_ui.h"
#include "ui/align/fit_menu.h"
#include "ui/editing/editing_menus.h"
#include "ui/energy/energy_ui.h"
#include "ui/measure/motif_menu.h"
#include "ui/modelling/modelling_ui.h"
#include "ui/prefs/prefs_ui.h"
#include "ui/render/select_colour_menus.h"
#include "ui/surface/surface_ui.h"

namespace ormex {

inline void RegisterSubsystems() {
    InstallNetClients();
    InstallScriptClients();
    RegisterEnergyMenuCommands();
    RegisterScriptMenuCommands();
    RegisterFitMenuCommands();
    RegisterAlignWindow();
    RegisterAlignPrefsCommand();
    RegisterSelectColorMenuCommands();
    RegisterEditingMenuCommands();
    RegisterMotifMenuCommands();
    RegisterSidechainMenuCommands();
    RegisterSurfaceMenuCommands();
    RegisterPrefsMenuCommands();
    RegisterDisplayMenuCommands();
}

} // namespace ormex
