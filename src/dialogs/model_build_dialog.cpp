// Dialog 156: the loop options of the model builder.
#include "dialogs/model_build_dialog.h"

#include "dialogs/dialog.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Edits the two loop settings of the model builder as check boxes. DoBuildModelPrefsDlog registers
// the template if it is absent and runs it, with Init156 setting the boxes and Accept156 reading
// them back.
constexpr i16 kModelBuildDialog = 156;

void RegisterTemplate() {
    if (FindDialogTemplate(kModelBuildDialog)) return;
    DialogSpec d;
    d.number = kModelBuildDialog;
    d.title = "Model Building";
    d.width = 360;
    d.height = 150;
    d.items = {
        DialogItemAt(kButtonDialogItem, 270, 115, 70, "OK"),
        DialogItemAt(kButtonDialogItem, 180, 115, 70, "Cancel"),
        DialogItemAt(kStaticTextDialogItem, 20, 10, 320, "Loops of the model:"),
        DialogItemAt(kCheckBoxDialogItem, 30, 40, 310, "Rebuild the loops at deletions"),
        DialogItemAt(kCheckBoxDialogItem, 30, 70, 310, "Build the loops of insertions"),
    };
    RegisterDialogTemplate(d);
}

void Init156(DialogRef d) {
    // Boxes 4 and 5 get their numbers from their place in the template's list, so an item inserted
    // before them shifts the numbers used here and in Accept156.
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
    // The runner is filled by position, so this line depends on the member order of its type.
    return RunDialog({kModelBuildDialog, Init156, Accept156, nullptr, MyEventFilter, {}, 0});
}

} // namespace ormex
