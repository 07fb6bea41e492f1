// Dialog 156: the loop options of the model builder.
#include "dialogs/model_build_dialog.h"

#include "dialogs/dialog.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kModelBuildDialog = 156;

DialogItemSpec Item(u16 kind, i16 top, i16 left, i16 width, const char *text) {
    return DialogItemSpec(
        kind, Rect{top, left, static_cast<i16>(top + 20), static_cast<i16>(left + width)}, text);
}

void RegisterTemplate() {
    static bool done = false;
    if (done) return;
    done = true;
    DialogSpec d;
    d.number = kModelBuildDialog;
    d.title = "Model Building";
    d.width = 360;
    d.height = 150;
    d.items = {
        Item(kButtonDialogItem, 115, 270, 70, "OK"),
        Item(kButtonDialogItem, 115, 180, 70, "Cancel"),
        Item(kStaticTextDialogItem, 10, 20, 320, "Loops of the model:"),
        Item(kCheckBoxDialogItem, 40, 30, 310, "Rebuild the loops at deletions"),
        Item(kCheckBoxDialogItem, 70, 30, 310, "Build the loops of insertions"),
    };
    RegisterDialogTemplate(d);
}

void Init156(DialogRef d) {
    SetDlgCtl(d, 4, gBuildDeletetedLoopsModel ? 1 : 0);
    SetDlgCtl(d, 5, gBuildInsertedLoopsModel ? 1 : 0);
}

void Accept156(DialogRef d) {
    gBuildDeletetedLoopsModel = GetDlgCtl(d, 4) ? 1 : 0;
    gBuildInsertedLoopsModel = GetDlgCtl(d, 5) ? 1 : 0;
}

} // namespace

i16 DoBuildModelPrefsDlog() {
    RegisterTemplate();
    return RunDialog({kModelBuildDialog, Init156, Accept156, nullptr, MyEventFilter, {}, 0});
}

} // namespace ormex
