// The 3D image in the graphic window: drawing it at once, copying the off-screen image into
// the window, painting the window before dialogs in hardware stereo, and the off-screen
// image itself.
#pragma once
#include "platform/platform.h"
#include "render/graphic_window.h"

namespace ormex {

// Redraws the 3D view at once; 1 when there is nothing to draw, else 0.
u32 PDBpreview();
// The idle pass's frame: PDBpreview, except that the frame stops and is not shown as soon as
// a press of a mouse button waits to be dispatched (PressWaiting): the loop answers the
// press first (a click on the menu bar opens its menu at once, however long the frame), and
// the window keeps showing the last whole frame. False when the frame stopped so: the caller
// asks for it again, and it is drawn whole once the press was served. True otherwise.
bool DrawViewUnlessPressWaits();
// Copies the off-screen image into the graphic window.
void Refresh();
// Shows the 3D view again after the window was covered (an expose, the end of an alert):
// OpenGL draws into the window itself and never fills the off-screen image, so with OpenGL
// the frame is drawn again (PDBpreview); without it the off-screen image is copied (Refresh).
void RedrawGraphicContent();
// The same for an update event of the window, except that an OpenGL frame stops for a
// press as the idle pass's frame does (DrawViewUnlessPressWaits): false when it stopped, and
// the caller asks for the frame again. The window shows its last whole frame meanwhile.
bool RedrawGraphicContentUnlessPressWaits();
// Paints the graphic window with the background colour (before dialogs in hardware stereo).
void BlankGraphicWind();
// The part of the 3D image the window shows, from its scroll bars (values 0 to 100).
void CalculateSourceRect(const WindowRecord *record, i16 renderW, i16 renderH, Rect *out);
// Same, from the scroll-bar values directly (-1: no such bar).
Rect SourceRectFor(const Rect &content, i32 hValue, i32 vValue, i16 renderW, i16 renderH);
// Creates the off-screen image unless one exists; 0 on success, 1 on failure (message 10).
u32 InitRenderer();
// Draws the 15 x 15 grow box with its top-left corner at (h, v).
void DrawSizeBox(u16 h, u16 v);
// The same picture in any window's canvas.
void DrawSizeBoxIn(Canvas *canvas, i16 h, i16 v);
// Bytes per row and first pixel of an off-screen image.
i32 GetRowBytes(const Canvas *world);
u32 *GetBaseAddress(Canvas *world);
// Layer flag 0x400 (a ribbon is shown) set when any group shows its ribbon (0x20).
void UpdateShowRibbonFlag(i16 layer);

} // namespace ormex
