// Installing the desktop back end (FLTK, in src/platform/fltk/). Only main calls this;
// the program links ormex_platform_fltk for it.
#pragma once

namespace ormex {

// Opens the display, creates the menu-bar window (titled "Ormex") and installs the desktop
// back end in place of the headless one. False when no display can be opened.
bool InstallDesktopPlatform(int argc, char **argv);

} // namespace ormex
