// What the side windows with a list share: a document window of fixed width with a vertical
// scroll bar along its right edge, the resize rule, and small drawing helpers.
#pragma once
#include <cstddef>
#include <string>

#include "app/window_records.h"
#include "platform/platform.h"

namespace ormex {

// Opens the window of a record: a document window titled `title` whose content is the
// record's content rectangle (width `width`, height `height`) plus a 15-pixel column on the
// right, at the record's screen position, resizable in height only (from minHeight), with a
// vertical scroll bar from barTop to 14 pixels above the bottom. False when the platform
// refuses the window (the record stays closed).
bool OpenListWindow(WindowRecord &record, const char *title, i16 width, i16 height, i16 minHeight,
                    i16 barTop);
// The step of a scroll bar's action procedure: `line` for an arrow, `page` for a page part
// (negative upward); the bar's value moves by it (clamped to its range). Answers the step,
// or 0 when nothing moved (another part, or an arrow at the end of its range).
i32 StepScrollBar(ControlRef bar, i16 part, i32 line, i32 page);
// True when a later resize of the same window is already queued: of a run of resize events
// from the window manager, only the last one is acted on.
bool LaterResizeQueued(WindowRef window);
// Starts drawing a list window: plain pen, no clip, white background, fixed-pitch text of
// size 9, then its title strip of `stripHeight` pixels painted light grey over `width`, the
// help icon in its corner and black as the foreground colour.
void BeginListWindowDrawing(Canvas *canvas, i16 stripHeight, i16 width);
// Text at a baseline position.
void DrawTextAt(Canvas *canvas, i16 h, i16 v, const char *text);
// A name as a window shows it in room for `chars` characters: whole when it has no more,
// else its first `chars` characters followed by the ellipsis (kEllipsisChar), so that a
// name cut short is seen to be.
std::string ShownName(const char *name, std::size_t chars);
// A grey dotted vertical line (the column separators of the lists).
void DrawDottedSeparator(Canvas *canvas, i16 x, i16 top, i16 bottom);

} // namespace ormex
