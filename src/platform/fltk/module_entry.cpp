// The desktop module's entry point (ormex_desktop.so only; the tests that link the back end
// directly call InstallDesktopPlatform).
#include "platform/desktop.h"

extern "C" __attribute__((visibility("default"))) bool OrmexInstallDesktopPlatform(int argc,
                                                                                   char **argv) {
    return ormex::InstallDesktopPlatform(argc, argv);
}
