// Ormex: entry point. Registers the desktop back end, then hands over to the application
// frame (start-up, event loop, shutdown):
//
//   ormex [DOCUMENT...]
//   ormex --headless [--replay FILE] [DOCUMENT...]
#include "app/startup.h"
#include "platform/desktop.h"

int main(int argc, char** argv) {
    ormex::SetDesktopInstaller(ormex::InstallDesktopPlatform);
    return ormex::AppMain(argc, argv);
}
