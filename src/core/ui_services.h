// What the layers below the user interface ask of it: show a file in a text window, rebuild
// the saved-view items of the Views submenu, ask for the number of models of a multi-model
// file or for a radius. The functions keep the names every caller knows; each forwards to
// the routine the user interface installs at start-up. Until then (and in the tests of a
// lower layer, which link no user interface) each does the least: no text window opens,
// nothing is rebuilt, and the dialogs accept the values they propose.
#pragma once
#include "platform/types.h"

namespace ormex {

// Opens the file in gPathAndFilename in the next text window; 0 ok, 1 failure (the caller
// counted the window in nbTextFiles first and takes it back on failure).
u32 OpenTextFile(u16 newCount);
// The same for the file at path, for callers that hold the path themselves.
u32 OpenTextFileAt(const char *path, u16 newCount);
// Number of open text windows.
extern u32 nbTextFiles;
// OpenTextFile and OpenTextFileAt with the count kept: the new window is counted in
// nbTextFiles and the count taken back when it could not be opened. 0 ok, 1 failure.
u32 OpenNewTextWindow();
u32 OpenNewTextWindowAt(const char *path);
// Rebuilds the saved-view items of the Views submenu for a layer (-1: none).
void RebuildViewMenu(i16 layer);
// Shows and edits gNbNMR2Load, the number of models to load: 0 accepted, 1 cancelled.
i32 DoNMR2LoadDlog();
// The radius dialog (kind 0): gViewSphereRadius, gLastGetRealButtonState and
// gLastGetRealActForAllLayers; 0 accepted (settings stored), 1 cancelled.
u32 GetReal(u8 kind);
// A line of text: the window titled `title` with the prompt, the field filled with buf
// (at least 97 bytes); 0 OK (buf holds the answer), 1 cancelled. Without a user interface
// it answers cancel.
i32 AskString(char *buf, const char *title, const char *prompt);

struct UiServices {
    u32 (*openTextFile)(u16 newCount) = nullptr;
    u32 (*openTextFileAt)(const char *path, u16 newCount) = nullptr;
    void (*rebuildViewMenu)(i16 layer) = nullptr;
    i32 (*askModelsToLoad)() = nullptr;
    u32 (*askReal)(u8 kind) = nullptr;
    i32 (*askString)(char *buf, const char *title, const char *prompt) = nullptr;
};
// Installs the user interface's routines; a null entry keeps what was installed before.
void InstallUiServices(const UiServices &services);
// Back to the defaults (tests).
void ResetUiServices();

} // namespace ormex
