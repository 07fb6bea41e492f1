// Loading the desktop back end's module on the first desktop session (see desktop.h).
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/desktop.h"
#include "platform/platform.h"

namespace ormex {

std::string DesktopModulePath() {
    const std::string folder = RunningProgramFolder();
    if (folder.empty()) return {};
    return (std::filesystem::path(folder).parent_path() / "lib" / "ormex" / "ormex_desktop.so")
        .string();
}

DesktopStart LoadDesktopPlatform(int argc, char **argv) {
    // Each failure to load the module is said as such: the display may well be there.
    constexpr const char *kHint = "the installation is incomplete or damaged (use --headless to "
                                  "run without a window)";
    const std::string path = DesktopModulePath();
    if (path.empty()) {
        std::fprintf(stderr, "ormex: cannot find the program's own folder: %s\n", kHint);
        return DesktopStart::kNoModule;
    }
    // Kept loaded to the end of the process: the back end it installs lives as long.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "ormex: cannot load the desktop module: %s; %s\n", dlerror(), kHint);
        return DesktopStart::kNoModule;
    }
    using Install = bool (*)(int, char **);
    const auto install = reinterpret_cast<Install>(dlsym(module, "OrmexInstallDesktopPlatform"));
    if (!install) {
        std::fprintf(stderr, "ormex: %s is not the desktop module: %s\n", path.c_str(), kHint);
        return DesktopStart::kNoModule;
    }
    return install(argc, argv) ? DesktopStart::kInstalled : DesktopStart::kNoDisplay;
}

} // namespace ormex
