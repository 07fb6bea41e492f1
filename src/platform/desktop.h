// Installing the desktop back end (FLTK, in src/platform/fltk/).
//
// The program does not link the desktop back end: it lives in a module of its own
// (ormex_desktop.so, installed in <prefix>/lib/ormex beside <prefix>/bin/ormex), which
// LoadDesktopPlatform opens only when a desktop session starts, so that a headless run never
// maps FLTK, X11 or their libraries. The tests of the back end link it directly
// (ormex_platform_fltk) and call InstallDesktopPlatform.
#pragma once
#include <string>

namespace ormex {

// Opens the display, creates the menu-bar window (titled "Ormex") and installs the desktop
// back end in place of the headless one. False when no display can be opened.
bool InstallDesktopPlatform(int argc, char **argv);

// The module's path: lib/ormex/ormex_desktop.so under the folder above the running
// program's own folder (never a path taken from the environment or the arguments).
std::string DesktopModulePath();

// What starting the desktop came to: installed, no display to open, or no desktop module
// (missing, damaged or not the module: its loader has said which on stderr).
enum class DesktopStart { kInstalled, kNoDisplay, kNoModule };

// Opens the desktop module and calls its InstallDesktopPlatform. kNoModule, with a message on
// stderr, when the module cannot be loaded; kNoDisplay when no display can be opened.
DesktopStart LoadDesktopPlatform(int argc, char **argv);

} // namespace ormex

// The module's one entry point, looked up by LoadDesktopPlatform.
extern "C" bool OrmexInstallDesktopPlatform(int argc, char **argv);
