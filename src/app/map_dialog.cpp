// Dialog 154: the display of the current map (slot curEmap). Items 4 to 18 show the map's
// cell, grid intervals (each plus one) and stored block; items 19 to 58 edit its displayed
// sub-box, half-sizes, levels, flags, colours, display style and coarse drawing.
#include "app/map_dialog.h"

#include <cstdio>
#include <string>

#include "core/alerts.h"
#include "core/stereo.h"
#include "dialogs/dialog.h"
#include "maps/maps.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The colours chosen in the dialog: written into the map on OK only.
RGBColor gWorkingColor[2];

// The left edge of the column of fields, right of the labels.
constexpr i16 kFields = 140;

void RegisterTemplate() {
    if (FindDialogTemplate(154)) return;
    DialogSpec d;
    d.number = 154;
    d.title = "Electron Density Map";
    d.width = 560;
    d.height = 430;
    std::vector<DialogItemSpec> &it = d.items;
    it.push_back(DialogItemAt(kButtonDialogItem, 470, 395, 70, "OK"));              // 1
    it.push_back(DialogItemAt(kButtonDialogItem, 380, 395, 70, "Cancel"));          // 2
    it.push_back(DialogItemAt(kStaticTextDialogItem, 20, 10, 300, "Current map:")); // 3
    for (int k = 0; k < 6; ++k)                                                     // 4..9 cell
        it.push_back(
            DialogItemAt(kStaticTextDialogItem, static_cast<i16>(kFields + 70 * k), 35, 65, ""));
    for (int k = 0; k < 3; ++k) // 10..12 grid points
        it.push_back(
            DialogItemAt(kStaticTextDialogItem, static_cast<i16>(kFields + 70 * k), 60, 65, ""));
    for (int k = 0; k < 6; ++k) // 13..18 stored block
        it.push_back(
            DialogItemAt(kStaticTextDialogItem, static_cast<i16>(kFields + 70 * k), 85, 65, ""));
    for (int k = 0; k < 6; ++k) // 19..24 displayed sub-box
        it.push_back(
            DialogItemAt(kEditTextDialogItem, static_cast<i16>(kFields + 70 * k), 115, 60, ""));
    for (int k = 0; k < 3; ++k) // 25..27 half-sizes
        it.push_back(
            DialogItemAt(kEditTextDialogItem, static_cast<i16>(kFields + 70 * k), 145, 60, ""));
    for (int l = 0; l < 2; ++l) {
        const i16 y = static_cast<i16>(185 + 30 * l);
        it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, y, 90,
                                  l == 0 ? "Level 1" : "Level 2"));                      // 28 / 32
        it.push_back(DialogItemAt(kEditTextDialogItem, kFields, y, 60, ""));             // 29 / 33
        it.push_back(DialogItemAt(kButtonDialogItem, kFields + 80, y, 80, "Color..."));  // 30 / 34
        it.push_back(DialogItemAt(kCheckBoxDialogItem, kFields + 180, y, 90, "Dotted")); // 31 / 35
    }
    it.push_back(DialogItemAt(kRadioButtonDialogItem, 20, 255, 240, "Displayed sub-box")); // 36
    it.push_back(
        DialogItemAt(kRadioButtonDialogItem, 20, 277, 240, "Box around the centre atom")); // 37
    it.push_back(DialogItemAt(kRadioButtonDialogItem, 20, 299, 240, "Whole map, fixed"));  // 38
    const char *labels[] = {"Cell (A, deg):", "Grid points:",    "Stored block:",
                            "Shown box:",     "Half-sizes (A):", "Levels are in sigma units",
                            "Display:",       "Coarse drawing:"};
    const i16 labelTop[] = {35, 60, 85, 115, 145, 165, 235, 330};
    // The labels' column is as wide as its longest label on one line ("Levels are in sigma
    // units" is a line of its own, under the half-sizes): a label too narrow wraps onto the
    // row below it.
    for (int k = 0; k < 8; ++k) // 39..46
        it.push_back(DialogItemAt(kStaticTextDialogItem, 20, labelTop[k],
                                  k == 5 ? 360 : kFields - 24, labels[k]));
    for (int k = 0; k < 8; ++k) // 47..54: not used
        it.push_back(DialogItemAt(kStaticTextDialogItem, 0, 0, 0, "", 0));
    it.push_back(DialogItemAt(kCheckBoxDialogItem, kFields, 330, 50, "x"));              // 55
    it.push_back(DialogItemAt(kCheckBoxDialogItem, kFields + 60, 330, 50, "y"));         // 56
    it.push_back(DialogItemAt(kCheckBoxDialogItem, kFields + 120, 330, 50, "z"));        // 57
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 360, 200, "Draw the unit cell")); // 58
    RegisterDialogTemplate(d);
}

void Init154(DialogRef d) {
    const MapRecord &m = EMap[curEmap];
    for (int k = 0; k < 6; ++k)
        SetDBLStrItem(m.cell[k], d, static_cast<i16>(4 + k));
    for (int k = 0; k < 3; ++k) {
        SetLongStrItem(m.gridIntervals[k] + 1, d, static_cast<i16>(10 + k));
        SetLongStrItem(m.firstIndex[k], d, static_cast<i16>(13 + k));
        SetLongStrItem(m.lastIndex[k], d, static_cast<i16>(16 + k));
        SetLongStrItem(m.shownFirst[k], d, static_cast<i16>(19 + k));
        SetLongStrItem(m.shownLast[k], d, static_cast<i16>(22 + k));
        SetDBLStrItem(m.halfSize[k], d, static_cast<i16>(25 + k));
        SetDlgCtl(d, static_cast<i16>(55 + k), m.coarse[k] ? 1 : 0);
    }
    for (int l = 0; l < 2; ++l) {
        SetDlgCtl(d, static_cast<i16>(28 + 4 * l), m.showLevel[l] ? 1 : 0);
        SetDBLStrItem(m.level[l], d, static_cast<i16>(29 + 4 * l));
        SetDlgCtl(d, static_cast<i16>(31 + 4 * l), m.dottedLevel[l] ? 1 : 0);
        gWorkingColor[l] = m.levelColor[l];
    }
    const i32 style = m.displayStyle >= 0 && m.displayStyle <= 2 ? m.displayStyle : 1;
    for (int k = 0; k < 3; ++k)
        SetDlgCtl(d, static_cast<i16>(36 + k), k == style ? 1 : 0);
    SetDlgCtl(d, 58, m.drawCell ? 1 : 0);
}

void Item154(DialogRef, i16 item) {
    if (item != 30 && item != 34) return;
    const int l = item == 30 ? 0 : 1;
    const Point where = ColorPickerPlace();
    RGBColor chosen = gWorkingColor[l];
    if (GetColor(where, "Choose a new contour color", gWorkingColor[l], &chosen))
        gWorkingColor[l] = chosen;
}

constexpr f64 kMaxHalfSize = 1000.0;

// Each half-size field empty (the half-size stays as it is) or one finite size in angstroms
// from 0 to 1000: the box around the centre atom is computed from them in grid steps.
bool Validate154(DialogRef d) {
    for (int k = 0; k < 3; ++k) {
        const std::string text = GetDialogItemText(d, static_cast<i16>(25 + k));
        f64 value = 0;
        const FieldNumber kind = ParseFieldNumber(text, &value);
        if (kind == FieldNumber::Blank) continue;
        if (kind == FieldNumber::Invalid || value < 0 || value > kMaxHalfSize) {
            ShowMessage(("\"" + text +
                         "\" is not a half-size: type a size in angstroms from 0 to 1000, or "
                         "leave the field empty to keep the half-size.")
                            .c_str(),
                        0);
            return false;
        }
    }
    return true;
}

void Accept154(DialogRef d) {
    MapRecord &m = EMap[curEmap];
    i32 box[6];
    for (int k = 0; k < 6; ++k)
        box[k] = GetILong(d, static_cast<i16>(19 + k));
    for (int k = 0; k < 3; ++k) {
        f64 half = 0;
        if (ParseFieldNumber(GetDialogItemText(d, static_cast<i16>(25 + k)), &half) ==
            FieldNumber::Number)
            m.halfSize[k] = half;
        m.coarse[k] = GetDlgCtl(d, static_cast<i16>(55 + k)) ? 1 : 0;
    }
    for (int l = 0; l < 2; ++l) {
        m.showLevel[l] = GetDlgCtl(d, static_cast<i16>(28 + 4 * l)) ? 1 : 0;
        m.level[l] = static_cast<f32>(GetDBLStrItem(d, static_cast<i16>(29 + 4 * l)));
        m.dottedLevel[l] = GetDlgCtl(d, static_cast<i16>(31 + 4 * l)) ? 1 : 0;
        m.levelColor[l] = gWorkingColor[l];
    }
    for (int k = 0; k < 3; ++k)
        if (GetDlgCtl(d, static_cast<i16>(36 + k))) m.displayStyle = k;
    m.drawCell = GetDlgCtl(d, 58) ? 1 : 0;
    Check_EmapBoundaries(box[0], box[1], box[2], box[3], box[4], box[5]);
}

} // namespace

u16 DoEmapDlog() {
    RegisterTemplate();
    return static_cast<u16>(RunDialog(
        {154, Init154, Accept154, Item154, MyEventFilter, {{36, 37, 38}}, 19, Validate154}));
}

} // namespace ormex
