// The radius dialog of the proximity tools.
#include "dialogs/radius_dialog.h"

#include <string>
#include <utility>

#include "dialogs/dialog.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Asks for the radius, the action and the layer scope of the proximity tools. GetRealDlog
// registers the template and runs it, with InitRadius filling the items from three settings and
// AcceptRadius writing them back, so an accepted choice is offered again next time. The callbacks
// address items by number, which follows the order of the push_back calls in
// RegisterRadiusTemplate.
DialogItemSpec Item(u16 kind, i16 top, i16 left, i16 bottom, i16 right, std::string text = std::string()) {
    return DialogItemSpec(kind, Rect{top, left, bottom, right}, std::move(text));
}

void RegisterRadiusTemplate() {
    DialogSpec spec;
    spec.number = kRadiusDialog;
    spec.title = "Groups Within a Radius";
    spec.width = 330;
    spec.height = 210;
    // The buttons hang from the lower right corner: with 330 by 210, r is 318, t 178 and b 198, so
    // OK spans 248 to 318 and Cancel 168 to 238.
    const i16 b = static_cast<i16>(spec.height - 12), t = static_cast<i16>(spec.height - 32);
    const i16 r = static_cast<i16>(spec.width - 12);
    spec.items.push_back(Item(kButtonDialogItem, t, static_cast<i16>(r - 70), b, r, "OK"));
    spec.items.push_back(Item(kButtonDialogItem, t, static_cast<i16>(r - 150), b, static_cast<i16>(r - 80), "Cancel"));
    spec.items.push_back(Item(kStaticTextDialogItem, 8, 12, 24, 318, "Groups found within the radius:"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 28, 20, 44, 318, "Add to the shown groups"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 48, 20, 64, 318, "Show only them"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 68, 20, 84, 318, "Select only them"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 88, 20, 104, 318, "Add them to the selection"));
    spec.items.push_back(Item(kEditTextDialogItem, 112, 150, 130, 220));
    spec.items.push_back(Item(kStaticTextDialogItem, 114, 12, 130, 145, "Radius (A):"));
    spec.items.push_back(Item(kCheckBoxDialogItem, 138, 12, 154, 318, "Act in all layers"));
    RegisterDialogTemplate(spec);
}

void InitRadius(DialogRef d) {
    // A state outside 0 to 3 falls back to 0, so one radio button is always on; state 2 turns on
    // item 6.
    const i16 state = (gLastGetRealButtonState >= 0 && gLastGetRealButtonState <= 3) ? gLastGetRealButtonState : 0;
    for (i16 i = 4; i <= 7; ++i) SetDlgCtl(d, i, i == state + 4 ? 1 : 0);
    SetDBLStrItem(gViewSphereRadius, d, 8);
    SetDlgCtl(d, 10, gLastGetRealActForAllLayers ? 1 : 0);
}

void AcceptRadius(DialogRef d) {
    // Item 6 switched on stores 2; with no button on, the earlier state stays.
    for (i16 i = 4; i <= 7; ++i)
        if (GetDlgCtl(d, i)) gLastGetRealButtonState = static_cast<i16>(i - 4);
    gViewSphereRadius = GetDBLStrItem(d, 8);
    gLastGetRealActForAllLayers = GetDlgCtl(d, 10) ? 1 : 0;
}

} // namespace

// The argument is ignored: every kind gets the same dialog.
u32 GetRealDlog(u8) {
    RegisterRadiusTemplate();
    DialogRunner runner;
    runner.number = kRadiusDialog;
    runner.init = InitRadius;
    runner.accept = AcceptRadius;
    // Declares items 4 to 7 as one group of exclusive choices; AcceptRadius counts on this, as its
    // loop would otherwise keep the highest button that is on.
    runner.radioGroups = {{4, 5, 6, 7}};
    runner.selectTextItem = 8;
    // Any non-zero answer from RunDialog is reported as 1.
    return RunDialog(runner) == 0 ? 0 : 1;
}

} // namespace ormex
