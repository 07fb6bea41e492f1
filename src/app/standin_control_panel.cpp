// Minimal version until the full implementation lands: the control panel is never open;
// only the current layer follows.
#include "app/control_panel.h"
#include "model/records.h"

namespace ormex {

void ChangeCurrentControlLayer(i16 layer, u16) { currentControlLayer = layer; }
void Draw_ControlWindowHeader(i16) {}
void Draw_ControlWindow(i16, i32, i32) {}
void DoControlListClick(i16, i16, i16) {}

} // namespace ormex
