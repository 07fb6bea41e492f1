// Dialog 159: the schedule of the side-chain annealing (three stages of steps, start and end
// temperature; the generator's warm-up count; the number of runs).
#include <algorithm>

#include "dialogs/dialog.h"
#include "settings/settings.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {

namespace {

DialogItemSpec Item(u16 kind, i16 left, i16 top, i16 width, const char *text) {
    return DialogItemSpec(
        kind, Rect{top, left, static_cast<i16>(top + 20), static_cast<i16>(left + width)}, text);
}

// The stage labels take the width of the longest ("Equilibrating") with room to spare; the
// three columns of fields start after them, each headed by its own label. The warm-up and
// run counts, whose labels are longer, sit in the second column.
constexpr i16 kLabelWidth = 110;
constexpr i16 kFieldLeft = 20 + kLabelWidth + 10;
constexpr i16 kFieldStep = 90;

void RegisterTemplate() {
    if (FindDialogTemplate(159)) return;
    DialogSpec d;
    d.number = 159;
    d.title = "Simulated Annealing";
    d.width = kFieldLeft + 2 * kFieldStep + 80 + 20;
    d.height = 250;
    d.items = {
        Item(kButtonDialogItem, static_cast<i16>(d.width - 90), 215, 70, "OK"),
        Item(kButtonDialogItem, static_cast<i16>(d.width - 180), 215, 70, "Cancel"),
        Item(kStaticTextDialogItem, 20, 10, kLabelWidth, "Stage:"),
        Item(kStaticTextDialogItem, 20, 40, kLabelWidth, "Heating"),
        Item(kStaticTextDialogItem, 20, 70, kLabelWidth, "Annealing"),
    };
    for (int s = 0; s < 3; ++s) // items 6 to 14: steps, start and end temperature per stage
        for (int f = 0; f < 3; ++f)
            d.items.push_back(Item(kEditTextDialogItem,
                                   static_cast<i16>(kFieldLeft + kFieldStep * f),
                                   static_cast<i16>(40 + 30 * s), 80, ""));
    d.items.push_back(
        Item(kEditTextDialogItem, kFieldLeft + kFieldStep, 135, 80, "")); // 15 warm-up
    d.items.push_back(Item(kEditTextDialogItem, kFieldLeft + kFieldStep, 165, 80, "")); // 16 runs
    d.items.push_back(Item(kStaticTextDialogItem, 20, 100, kLabelWidth, "Equilibrating"));
    d.items.push_back(Item(kStaticTextDialogItem, 20, 135, 190, "Generator warm-up:"));
    d.items.push_back(Item(kStaticTextDialogItem, 20, 165, 190, "Number of runs:"));
    // items 20 to 22: the heads of the three columns
    const char *heads[3] = {"steps", "start T", "end T"};
    for (int f = 0; f < 3; ++f)
        d.items.push_back(Item(kStaticTextDialogItem, static_cast<i16>(kFieldLeft + kFieldStep * f),
                               10, 80, heads[f]));
    RegisterDialogTemplate(d);
}

void Init159(DialogRef d) {
    for (int s = 0; s < 3; ++s) {
        const AnnealStage &st = gAnneal.stage[s];
        SetLongStrItem(static_cast<i32>(st.steps), d, static_cast<i16>(6 + 3 * s));
        SetDBLStrItem(st.startTemperature, d, static_cast<i16>(7 + 3 * s));
        SetDBLStrItem(st.endTemperature, d, static_cast<i16>(8 + 3 * s));
    }
    SetDBLStrItem(gAnneal.warmUp, d, 15);
    SetLongStrItem(static_cast<i32>(gAnneal.runs), d, 16);
}

u32 NonNegative(i32 v) {
    return v < 0 ? 0u : static_cast<u32>(v);
}

void Accept159(DialogRef d) {
    for (int s = 0; s < 3; ++s) {
        AnnealStage &st = gAnneal.stage[s];
        st.steps = NonNegative(GetILong(d, static_cast<i16>(6 + 3 * s)));
        st.startTemperature = GetDBLStrItem(d, static_cast<i16>(7 + 3 * s));
        st.endTemperature = GetDBLStrItem(d, static_cast<i16>(8 + 3 * s));
    }
    gAnneal.warmUp = GetDBLStrItem(d, 15);
    gAnneal.runs = NonNegative(GetILong(d, 16));
}

} // namespace

i16 DoAnnealDlog() {
    RegisterTemplate();
    return RunDialog({159, Init159, Accept159, nullptr, MyEventFilter, {}, 6});
}

} // namespace ormex
