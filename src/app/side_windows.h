// Drawing routines of the side windows, as the idle pass and update events call them.
// Each checks itself whether its window is open.
#pragma once
#include "platform/platform.h"

namespace ormex {

// Tool palette of the tool window.
void DisplayTools();
// Brings the control panel to a layer and a group (65535: none); called on every idle pass.
void ChangeCurrentControlLayer(i16 layer, u16 group);
void Draw_ControlWindowHeader(i16 layer);
// Draws the control panel's list rows first..last of the layer (0, 0: the whole list).
void Draw_ControlWindow(i16 layer, i32 first, i32 last);
// Ramachandran plot of the layer (full: redraw the whole plot).
void RachaPlot(i16 layer, u8 full);
// Text window of a slot; step: lines scrolled since the last drawing (0: the whole window).
void DisplayText(u16 slot, i32 step);
// Closes text window slot (file, buffers, window).
void CloseTextFile(u16 slot);
void DrawLayerWind();
void DrawXtalWind();
void DrawCavityWind();

// Clicks in the side windows (window coordinates) and the keyboard of the front window.
void DoControlListClick(i16 h, i16 v, i16 layer);
void DoLayerWindClick(i16 h, i16 v);
void DoXtalWindClick(i16 h, i16 v);
void DoCavityWindClick(i16 h, i16 v);
void RachaClick(i16 layer, i16 h, i16 v, u8 option);
void TrackAlignWindClick(i32 h, u16 v, u8 shift, u8 control, u8 option);
// A click in a text window; answers non-zero while the click loop must go on.
i32 DoTextWindClick(u16 slot, i16 h, i16 v, u32 flags);
void DoKeyDown(WindowRef window, i8 ch, u8 shift, u8 control, u8 option);
// The tool palette of the tool window: a click at h in its tool area.
void DoClickInToolArea(i16 h);
// Opens the current layer as text in a text window.
void OpenCurLayerAsTextFile();
// Opens the file in gPathAndFilename in the next text window; 0 ok, 1 failure.
u32 OpenTextFile(u16 newCount);
// Number of open text windows.
extern u32 nbTextFiles;

} // namespace ormex
