// The Color menu as the control panel uses it: the name of the colour target shown as the
// menu's first item.
#pragma once
#include "platform/types.h"

namespace ormex {

// The name of a colour target ("Backbone + Sidechains", "Backbone", "Sidechains", "Ribbon",
// "Label", "Surface"; any other value names the first).
const char *ColorTargetName(i16 kind);
// Puts the name of gControlPanelColorKind into Color item 1 (after any change of the target).
void NameColorTargetInMenu();
// NameColorTargetInMenu, then shows the current layer in
// the control panel and asks for the redraw of the control list, the alignment and the
// Ramachandran plot.
void SetColorWhatMenu();

} // namespace ormex
