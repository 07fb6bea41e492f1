// The layers information window: one line per layer with its name, organism, mark in this
// window ("sel"), layer group number ("grp"), its display switches as tick columns, its
// blink-cycle state and its number of selected groups. The window record is LayerWind.
#pragma once
#include <vector>

#include "platform/platform.h"
#include "platform/types.h"

namespace ormex {

constexpr i16 kLayerWindowWidth = 780;

// Content height for a number of layers: (n x line height) + 22 for up to 5 layers, else
// 5 x line height + 23.
i16 LayerWindowHeight(i32 layers, i32 lineHeight);
// Visible lines for a content height: (height - 25) / line height + 1.
u16 LayerWindowVisibleLines(i32 contentHeight, i32 lineHeight);

// Opens the window, or brings it to the front.
void CreateLayerWindow();
// Draws the title band and the visible rows; nothing when the window is closed.
void DrawLayerWind();
// The column titles of the title band with where they start (baseline y 10): at their
// columns, moved only as far as the fonts in use need so that none touches the help icon,
// the title before it or the scroll bar.
struct LayerTitle {
    const char *text;
    i16 x;
};
std::vector<LayerTitle> LayerWindowTitles();
// A click in the content (window coordinates) with the current event's modifiers; -1 when
// the click means nothing, else 0.
i32 DoLayerWindClick(i16 x, i16 y);
// A mouse-down in the content: the scroll bar or the rows.
void LayerWindowContentClick(Point local);
// Refit the scroll bar (visible lines, range) after the window or the number of layers
// changed; ResizeLayerWindow also gives the window the height of a window made now for the
// layers there are (unless the user gave it a height), places the bar along the window's
// height and redraws.
void updateLayerInfoScrollbar();
void ResizeLayerWindow();
// Refits the window and its list when the number of layers changed since they were last
// fitted, whatever added or removed them (the idle pass calls it).
void LayersWindowFollowLayers();
// Scrolls so that the layer's line is visible.
void AutoScrollLayerInfo(i16 layer);
// The rename dialog on the layer (the current control layer while it runs). On OK the
// layer's force-field topology is to be rebuilt (flag 0x40000) and the graphic window's title
// follows the new name; 1 then, 0 when cancelled (nothing changed).
u8 RenameLayerByDialog(i16 layer);
// When the window is open, closes it and creates it again (after a line-height change).
void RecreateLayerWind();
// The window manager resized the window to width x height: the height is cut to whole
// lines, the scroll bar follows; the window keeps that height as layers come and go.
void GrowLayerWindow(i16 width, i16 height);

// The next blink-cycle state of a layer's flags: neither or only "+" (0x1000000) gives
// only "-" (0x800000); only "-" gives both; both give only "+".
u32 NextCycleState(u32 flags);

} // namespace ormex
