// The colour target's name in the Color menu.
#include "app/color_menu.h"
#include "app/menus.h"
#include "core/redraw.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {

// Names the colour target and keeps the Color menu's first item in step with
// gControlPanelColorKind. The target must be stored before either menu function is called, as both
// read it from there.
const char *ColorTargetName(i16 kind) {
    static const char *const kNames[] = {
        "Backbone + Sidechains", "Backbone", "Sidechains", "Ribbon", "Label", "Surface"};
    return (kind >= 0 && kind <= 5) ? kNames[kind] : kNames[0];
}

void NameColorTargetInMenu() {
    if (MenuRef m = GetMenuHandle(kMenuColor))
        SetMenuItemText(m, 1, ColorTargetName(gControlPanelColorKind));
}

void SetColorWhatMenu() {
    NameColorTargetInMenu();
    gRedrawControlWhichLayer = currentControlLayer;
    // No single group is named, so the redraw request is for the layer as a whole.
    gRedrawControlWhichGroup = kNone16;
    gMustRedrawWindow |= kRedrawControlList | kRedrawAlignment | kRedrawRamachandran;
}

} // namespace ormex
