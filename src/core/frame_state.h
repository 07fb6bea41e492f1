// Run-wide state of the application frame that lower layers set: the end of the event
// loop, the current tool of the tool palette, the texts of its message strip and the count
// of numbered result files.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

// Set to end the event loop (quit, or a fatal start-up problem).
extern u8 gTheEnd;

// Current tool of the tool palette: 1 translate, 2 zoom, 3 rotate, 555 slab (only during
// a Shift drag), 0 none; other values are pick tools that move nothing.
extern i16 CurTool;
// CurTool kept while the program is in the background.
extern u16 SaveTool;

// Type-ahead of the control panel: the characters typed, their count and the tick of the
// last one. Whatever takes the keyboard for itself (a drag that reads keys) empties it.
extern char KeyBuffer[16];
extern u16 KeyBufferIndex;
extern u32 LaskKeyTime;

// The energy kind the per-residue energy curve shows (0 pair potential, 1 force field,
// 2 closest rotamer); each energy computation sets its own kind.
extern u16 gDrawWhichEnergy;
// Number of numbered result files written in this run: load logs ("inputlog<n>.txt") and
// PROSITE lists ("proslist<n>.txt") in the run's temporary folder.
extern u32 gNbPDBin;
// The next numbered result file: gNbPDBin goes up by one and "<stem><n>.txt" is created in
// the run's temporary folder; its path goes into path (1024 bytes, empty when the folder is
// unknown). Null when it cannot be created.
std::FILE *CreateNumberedResultFile(const char *stem, char *path);

// The prompt and the answer of the tool window's message strip.
extern char gCommunicationString[64];
extern char gAnswerString[64];

// Leaves the atom-pick mode of the tools, for the commands below the pick protocol that
// change what a waiting pick would refer to (a layer that becomes the raw sequence): the
// protocol installs its KillSelectionMode here when it is linked in; without it no tool can
// be waiting for a pick, and nothing happens.
void LeavePickProtocol();
void InstallLeavePickProtocol(void (*leave)());

} // namespace ormex
