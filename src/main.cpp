// Ormex: entry point. Registers the desktop back end and the subsystems above the frame
// (their menu commands and what the frame asks of them), then hands over to the application
// frame (start-up, event loop, shutdown):
//
//   ormex [DOCUMENT...]
//   ormex --headless [--replay FILE] [DOCUMENT...]
#include "app/startup.h"
#include "net/jobs.h"
#include "platform/desktop.h"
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

int main(int argc, char **argv) {
    ormex::SetDesktopInstaller(ormex::InstallDesktopPlatform);
    ormex::InstallNetClients();
    ormex::InstallScriptClients();
    ormex::RegisterEnergyMenuCommands();
    ormex::RegisterScriptMenuCommands();
    ormex::RegisterFitMenuCommands();
    ormex::RegisterAlignWindow();
    ormex::RegisterAlignPrefsCommand();
    ormex::RegisterSelectColorMenuCommands();
    ormex::RegisterEditingMenuCommands();
    ormex::RegisterMotifMenuCommands();
    ormex::RegisterSidechainMenuCommands();
    ormex::RegisterSurfaceMenuCommands();
    ormex::RegisterPrefsMenuCommands();
    ormex::RegisterDisplayMenuCommands();
    return ormex::AppMain(argc, argv);
}
