// Dialog 201, the ray-tracer render: it ends on its render button, its save button or
// Cancel, so it runs its own loop rather than the OK/Cancel loop of the framework.
#include "dialogs/pov_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/fileutil.h"
#include "core/reset.h"
#include "dialogs/dialog.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

// Collects the name, size and options of a ray-tracer scene and reports which button ended the
// dialog. DoSGIPovDlg fills the items from the settings and loops until one of the three buttons
// is hit; for Render and Save Only, Accept stores the items and sets the scene's path. Nothing is
// written or rendered here: the caller acts on the returned item number.
char gPovSgiFilename[1024];

namespace {

// Registers a function with the global reset that empties the scene name.
GlobalResetRegistrar gResetPovName([] { gPovSgiFilename[0] = 0; });

void RegisterPovTemplate() {
    if (FindDialogTemplate(kPovRenderDialog)) return;
    DialogSpec d;
    d.number = kPovRenderDialog;
    d.title = "Render with POV-Ray";
    d.width = 380;
    d.height = 170;
    d.items = {
        {kButtonDialogItem, Rect{136, 290, 156, 365}, "Render", kPovRenderItem},
        {kButtonDialogItem, Rect{136, 110, 156, 185}, "Cancel", kPovCancelItem},
        {kStaticTextDialogItem, Rect{12, 12, 28, 110}, "Scene file:", 3},
        {kButtonDialogItem, Rect{136, 200, 156, 275}, "Save Only", kPovSaveItem},
        {kEditTextDialogItem, Rect{12, 115, 30, 365}, "", kPovNameItem},
        {kEditTextDialogItem, Rect{44, 115, 62, 175}, "", kPovWidthItem},
        {kEditTextDialogItem, Rect{74, 115, 92, 175}, "", kPovHeightItem},
        {kCheckBoxDialogItem, Rect{44, 200, 62, 365}, "Antialias", kPovAntialiasItem},
        {kCheckBoxDialogItem, Rect{74, 200, 92, 365}, "Stereo pair", kPovStereoItem},
        {kStaticTextDialogItem, Rect{44, 12, 60, 110}, "Width:", 10},
        {kStaticTextDialogItem, Rect{74, 12, 90, 110}, "Height:", 11},
    };
    RegisterDialogTemplate(d);
}

void Fill(DialogRef dialog) {
    SetCStrItem(dialog, kPovNameItem, gPovSgiFilename);
    SetLongStrItem(gPovSgiWidth, dialog, kPovWidthItem);
    SetLongStrItem(gPovSgiHeight, dialog, kPovHeightItem);
    SetDlgCtl(dialog, kPovAntialiasItem, gPovSgiAntialias ? 1 : 0);
    SetDlgCtl(dialog, kPovStereoItem, gPovSgiStereo ? 1 : 0);
}

void Accept(DialogRef dialog) {
    gPovSgiWidth = static_cast<i16>(GetILong(dialog, kPovWidthItem));
    gPovSgiHeight = static_cast<i16>(GetILong(dialog, kPovHeightItem));
    gPovSgiAntialias = GetDlgCtl(dialog, kPovAntialiasItem) ? 1 : 0;
    gPovSgiStereo = GetDlgCtl(dialog, kPovStereoItem) ? 1 : 0;
    std::string name = GetDialogItemText(dialog, kPovNameItem);
    // Only the part after the last slash is kept: "a/b.pov" becomes "b.pov", while "a/" becomes
    // empty and falls back to "scene".
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty()) name = "scene";
    // The 8 bytes held back leave room for the four characters of ".pov" even after a name cut to
    // 1015 characters.
    std::snprintf(gPovSgiFilename, sizeof gPovSgiFilename - 8, "%s", name.c_str());
    AddSuffix(gPovSgiFilename, ".pov");
    // Must follow AddSuffix, since the path is built from the finished name.
    SetFilePath(gUsrStuffParID, gPovSgiFilename);
}

} // namespace

i16 DoSGIPovDlg() {
    RegisterPovTemplate();
    // Needs a name although no later line uses it: an unnamed temporary would be destroyed at the
    // end of this statement instead of when the function returns.
    const DialogOverView overView;
    InitCursor();
    DialogRef dialog = CenterNewDialog(kPovRenderDialog);
    // A dialog that cannot be made counts as Cancel, and no setting is touched.
    if (!dialog) return kPovCancelItem;
    SetDefaultButton(dialog);
    ShowDialog(dialog);
    Fill(dialog);
    // The range 0 to 32767 covers the whole field, so typing replaces the old width.
    SelectDialogItemText(dialog, kPovWidthItem, 0, 32767);
    i16 hit = 0;
    for (;;) {
        ModalDialog(MyEventFilter, &hit);
        // A hit on a check box does not change its state by itself; the loop flips it and goes on.
        if (hit == kPovAntialiasItem || hit == kPovStereoItem)
            SetDlgCtl(dialog, hit, GetDlgCtl(dialog, hit) ? 0 : 1);
        if (hit == kPovRenderItem || hit == kPovSaveItem || hit == kPovCancelItem) break;
    }
    // The items have to be read before DisposeDialog releases the dialog.
    if (hit != kPovCancelItem) Accept(dialog);
    DisposeDialog(dialog);
    return hit;
}

} // namespace ormex
