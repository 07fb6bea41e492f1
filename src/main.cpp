// Ormex: entry point. Registers the loader of the desktop back end's module (opened only
// when a desktop session starts) and the subsystems above the frame (their menu commands
// and what the frame asks of them), then hands over to the application frame (start-up,
// event loop, shutdown):
//
//   ormex [--] [DOCUMENT...]
//   ormex --headless [--replay FILE] [--say-windows] [--] [DOCUMENT...]
#include "app/startup.h"
#include "platform/desktop.h"
#include "subsystems.h"

int main(int argc, char **argv) {
    ormex::SetDesktopInstaller(ormex::LoadDesktopPlatform);
    ormex::RegisterSubsystems();
    return ormex::AppMain(argc, argv);
}
