// Minimal version until the full implementation lands: the side windows are never open,
// so their drawing routines have nothing to draw.
#include "app/side_windows.h"
#include "model/records.h"

namespace ormex {


void ChangeCurrentControlLayer(i16 layer, u16) { currentControlLayer = layer; }
void Draw_ControlWindowHeader(i16) {}
void Draw_ControlWindow(i16, i32, i32) {}
void RachaPlot(i16, u8) {}
void DisplayText(u16, i32) {}
void CloseTextFile(u16) {}
void DrawLayerWind() {}
void DrawXtalWind() {}
void DrawCavityWind() {}
void DoControlListClick(i16, i16, i16) {}
void DoLayerWindClick(i16, i16) {}
void DoXtalWindClick(i16, i16) {}
void DoCavityWindClick(i16, i16) {}
void RachaClick(i16, i16, i16, u8) {}
void TrackAlignWindClick(i32, u16, u8, u8, u8) {}
i32 DoTextWindClick(u16, i16, i16, u32) { return 0; }
void DoKeyDown(WindowRef, i8, u8, u8, u8) {}
void DoClickInToolArea(i16) {}
void OpenCurLayerAsTextFile() {}
u32 nbTextFiles = 0;
u32 OpenTextFile(u16) { return 1; }

} // namespace ormex
