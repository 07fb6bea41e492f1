// Dialog 139: how molecular surfaces are computed, drawn and coloured.
#include "dialogs/dialog.h"
#include "maps/surface.h"
#include "model/records.h"
#include "settings/settings.h"
#include "ui/surface/surface_ui.h"

namespace ormex {

namespace {

// Edits the settings for how molecular surfaces are computed, drawn and coloured, and recolours
// the current layer's surface when its colouring is affected. SurfacesPrefsDlog registers the
// template once, then runs the dialog with Init to fill the items from the settings globals and
// Accept to store them back. Each radio group stands for a setting counted from 0, which Init adds
// to the group's first item number and RadioChoice subtracts again. Accept keeps the old colouring
// and limits aside, so that it recolours only after a real change.
void RegisterTemplate() {
    if (FindDialogTemplate(139)) return;
    DialogSpec d;
    d.number = 139;
    d.title = "Surfaces";
    d.width = 440;
    d.height = 400;
    // Items are numbered by position from 1. The empty items 19 to 24 and 30 hold places: without
    // item 30, for example, the check box would become item 30 while Init and Accept still use 31.
    d.items = {
        DialogItemAt(kButtonDialogItem, 350, 365, 70, "OK"),                   // 1
        DialogItemAt(kButtonDialogItem, 260, 365, 70, "Cancel"),               // 2
        DialogItemAt(kStaticTextDialogItem, 20, 10, 200, "Draw surfaces as:"), // 3
        DialogItemAt(kRadioButtonDialogItem, 30, 32, 90, "Dots"),              // 4
        DialogItemAt(kRadioButtonDialogItem, 130, 32, 90, "Mesh"),             // 5
        DialogItemAt(kRadioButtonDialogItem, 230, 32, 90, "Solid"),            // 6
        DialogItemAt(kEditTextDialogItem, 330, 62, 60, ""),                    // 7 quality
        DialogItemAt(kEditTextDialogItem, 330, 88, 60, ""),                    // 8 transparency
        DialogItemAt(kStaticTextDialogItem, 20, 118, 300, "Potential shown red, white, blue:"), // 9
        DialogItemAt(kEditTextDialogItem, 30, 140, 70, ""),                  // 10 red
        DialogItemAt(kEditTextDialogItem, 120, 140, 70, ""),                 // 11 white
        DialogItemAt(kEditTextDialogItem, 210, 140, 70, ""),                 // 12 blue
        DialogItemAt(kRadioButtonDialogItem, 30, 192, 120, "By cavity"),     // 13
        DialogItemAt(kRadioButtonDialogItem, 150, 192, 120, "By atom"),      // 14
        DialogItemAt(kRadioButtonDialogItem, 270, 192, 160, "By potential"), // 15
        DialogItemAt(kStaticTextDialogItem, 20, 62, 300, "Quality (0 coarse to 6 fine):"),   // 16
        DialogItemAt(kStaticTextDialogItem, 20, 88, 300, "Transparency (percent):"),         // 17
        DialogItemAt(kStaticTextDialogItem, 20, 170, 300, "Colour a new surface:"),          // 18
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 19
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 20
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 21
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 22
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 23
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 24
        DialogItemAt(kStaticTextDialogItem, 20, 222, 300, "While the view moves, draw as:"), // 25
        DialogItemAt(kRadioButtonDialogItem, 30, 244, 90, "Nothing"),                        // 26
        DialogItemAt(kRadioButtonDialogItem, 120, 244, 90, "Dots"),                          // 27
        DialogItemAt(kRadioButtonDialogItem, 210, 244, 90, "Mesh"),                          // 28
        DialogItemAt(kRadioButtonDialogItem, 300, 244, 120, "Solid"),                        // 29
        DialogItemAt(kStaticTextDialogItem, 0, 0, 0, ""),                                    // 30
        DialogItemAt(kCheckBoxDialogItem, 20, 280, 400,
                     "Compute surfaces without the selected residues"), // 31
    };
    RegisterDialogTemplate(d);
}

void Init(DialogRef d) {
    // The setting is an offset into its group: 2 selects item 6, Solid. The same holds for the
    // groups starting at 13 and 26, so a value outside its range would address an item of another
    // group.
    SetDlgCtl(d, static_cast<i16>(4 + gSurfaceRenderKind), 1);
    SetLongStrItem(gSurfQuality, d, 7);
    SetLongStrItem(gSurfTransparency, d, 8);
    SetDBLStrItem(gPotSurfRed, d, 10);
    SetDBLStrItem(gPotSurfWhite, d, 11);
    SetDBLStrItem(gPotSurfBlue, d, 12);
    SetDlgCtl(d, static_cast<i16>(13 + gSurfInitialColor), 1);
    SetDlgCtl(d, static_cast<i16>(26 + gSurfaceRealTimeRenderKind), 1);
    SetDlgCtl(d, 31, gSurfaceExcludeSelection ? 1 : 0);
}

// The reverse of the sums in Init: with items 13 to 15 and 15 set, the result is 2. When no button
// of the group is set, the fallback is returned, and Accept passes the present value so that the
// setting stays as it was.
i16 RadioChoice(DialogRef d, i16 first, i16 last, i16 fallback) {
    for (i16 i = first; i <= last; ++i)
        if (GetDlgCtl(d, i)) return static_cast<i16>(i - first);
    return fallback;
}

void Accept(DialogRef d) {
    const i16 oldColour = gSurfInitialColor;
    const f32 oldRed = gPotSurfRed, oldWhite = gPotSurfWhite, oldBlue = gPotSurfBlue;
    gSurfaceRenderKind =
        static_cast<u16>(RadioChoice(d, 4, 6, static_cast<i16>(gSurfaceRenderKind)));
    // Held in 32 bits until it is bounded to 0..6, so a large entry cannot wrap when narrowed: 9
    // is stored as 6 and -1 as 0.
    const i32 quality = GetILong(d, 7);
    gSurfQuality = static_cast<i16>(quality > 6 ? 6 : quality < 0 ? 0 : quality);
    gSurfTransparency = static_cast<i16>(GetILong(d, 8));
    // These limits are the same globals that dialog 164 edits, so a change made in one dialog
    // shows up in the other.
    gPotSurfRed = static_cast<f32>(GetDBLStrItem(d, 10));
    gPotSurfWhite = static_cast<f32>(GetDBLStrItem(d, 11));
    gPotSurfBlue = static_cast<f32>(GetDBLStrItem(d, 12));
    gSurfInitialColor = RadioChoice(d, 13, 15, gSurfInitialColor);
    gSurfaceRealTimeRenderKind = RadioChoice(d, 26, 29, gSurfaceRealTimeRenderKind);
    gSurfaceExcludeSelection = GetDlgCtl(d, 31) ? 1 : 0;
    const i16 layer = currentControlLayer;
    // All settings are stored before this exit, so they also count when there is no surface yet. A
    // surface that exists is not recomputed here: a new quality or exclusion setting leaves its
    // shape alone.
    if (!LayerInStack(layer) || !PDB[layer].surfVertices) return;
    const bool limitsChanged =
        gPotSurfRed != oldRed || gPotSurfWhite != oldWhite || gPotSurfBlue != oldBlue;
    // At most one recolouring runs. Limits matter only for colouring by potential: going from 1 to
    // 2 recolours, staying at 2 with a new blue limit does too, but staying at 1 with new limits
    // does nothing.
    if (gSurfInitialColor == 2 && (oldColour != 2 || limitsChanged))
        ColorSurfaceByPotential(layer);
    else if (gSurfInitialColor == 1 && oldColour != 1)
        ColorSurfaceByAtom(layer);
    else if (gSurfInitialColor == 0 && oldColour != 0)
        ColorSurfaceByCavity(layer);
}

} // namespace

u16 SurfacesPrefsDlog() {
    RegisterTemplate();
    DialogRunner r;
    r.number = 139;
    r.init = Init;
    r.accept = Accept;
    // These groups must cover the same item ranges that Accept passes to RadioChoice, which takes
    // the first set button it meets and relies on there being just one.
    r.radioGroups = {{4, 5, 6}, {13, 14, 15}, {26, 27, 28, 29}};
    r.selectTextItem = 8;
    return static_cast<u16>(RunDialog(r));
}

} // namespace ormex
