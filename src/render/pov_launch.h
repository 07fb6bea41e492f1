// The outside ray tracer POV-Ray run on an exported scene: found on the PATH (or named by
// the setting gPovRayProgram), started by argument list in a private folder of the run's
// temporary folder, with a progress window whose Esc stops it, reaped, its exit status
// reported, and the picture handed to the desktop's viewer.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace ormex {

// The program to start: gPovRayProgram when set (a path, or a name looked up on the PATH),
// else "povray" on the PATH; "" when there is none.
std::string PovRayProgram();

// When no ray tracer can be found: shows the note that points to the installation help
// "HowToInstallPovRay" of the usrstuff folder and answers true.
bool NoPovRayInstalled();

// The argument list that renders "scene.pov" of the working folder into "scene.png"
// (PNG, width x height, no display window, no pause, antialiased when asked). The user's
// file names never reach the ray tracer's option parser, which splits an option at blanks
// and takes a leading dash as an option: the scene is handed over as a link named
// "scene.pov" in the working folder.
std::vector<std::string> PovRayArguments(const std::string &program, i32 width, i32 height,
                                         bool antialias);

struct PovRenderResult {
    bool started = false;   // the program could be started
    bool cancelled = false; // stopped by the user
    int exitStatus = -1;    // its exit status (-1: ended by a signal or not started)
    std::string image;      // the picture written (empty when none)
    std::string log;        // the ray tracer's output (messages, warnings)
};

// Renders the scene file (full path; its include file beside it) into a PNG in a new
// folder of the run's temporary folder. Shows the progress window once the run lasts over
// two seconds; Esc or Command-period stops the ray tracer. Waits for it and reaps it.
PovRenderResult RenderPovScene(const std::string &scenePath, i32 width, i32 height, bool antialias);

// Renders the scene at the render settings (gPovSgiWidth, gPovSgiHeight, gPovSgiAntialias;
// with gPovSgiStereo a stereo pair: the view written again for each eye as NAME_left.pov
// and NAME_right.pov beside the scene, rendered, and joined side by side, left eye on the
// left) and opens the picture in the desktop's image viewer. A missing ray tracer, a failed
// start or run (with its exit status and last messages) and a cancelled run each give a
// message. 0 when the picture was made and handed to the desktop.
u32 DoLaunchCommandLinePov(const char *scenePath);

// Asks the desktop to open a file (the scene just written) with its preferred program; a
// file that does not exist gives "Problem spawning POV " with the error code.
u32 DoOpenPOV(const char *path);

} // namespace ormex
