// Event dispatch: every event the loop takes goes to DoEvent, which first runs the idle
// pass and then routes the event by kind and window.
#pragma once
#include "platform/platform.h"

namespace ormex {

// The event being dispatched.
extern EventRecord gEvent;

// Dispatches gEvent.
i32 DoEvent();
// Dispatches one event (copied into gEvent first).
i32 DispatchEvent(const EventRecord &event);
// A mouse-down outside the graphic window's own handling.
void DoMouseDown();
// A click inside the content of the front window.
void ContentClick(WindowRef window);
// Redraws one window for an update event.
void WindowDraw(WindowRef window);
// Suspend (message bit 0 clear) and resume.
void DoOS();
// The close box of a window.
void DoCloseBox(WindowRef window);
// The user moved a window: its record follows, and the linked tool/graphic pair moves together.
void DoWindowMoved(WindowRef window);
// The user resized a window (new content size).
void DoGrow(WindowRef window, i16 width, i16 height);
// Sets the cursor from the front window and the pointer.
void UpdateCursor();
// The held-keys bit set (modifiers of the current event and keys held now).
i32 DoGetKey();
// The modifier code of a click: Shift 1, Option 2, Control 4, Command 8, added.
u32 ClickModifierCode(u16 modifiers);
// Opens a help text of the _stuff_ folder in a new text window (the count goes back when
// no window opens).
void OpenHelpText(const char *name);
// Waits until the mouse button is released.
void WaitForRelease();

} // namespace ormex
