// Dialogs 157 (energy terms of an evaluation) and 165 (local minimisation settings).
#include <algorithm>
#include <cstdio>

#include "dialogs/dialog.h"
#include "energy/energy.h"
#include "settings/settings.h"
#include "ui/energy/energy_ui.h"

namespace ormex {

namespace {

DialogItemSpec Item(u16 kind, i16 left, i16 top, i16 width, const char *text, i16 height = 20) {
    return DialogItemSpec(
        kind, Rect{top, left, static_cast<i16>(top + height), static_cast<i16>(left + width)},
        text);
}

void RegisterTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    DialogSpec d157;
    d157.number = 157;
    d157.title = "Energy Terms";
    d157.width = 300;
    d157.height = 280;
    d157.items = {
        Item(kButtonDialogItem, 210, 245, 70, "OK"),
        Item(kButtonDialogItem, 120, 245, 70, "Cancel"),
        Item(kStaticTextDialogItem, 20, 12, 260, "Terms of the force-field energy:"),
        Item(kCheckBoxDialogItem, 30, 40, 240, "Bonds"),
        Item(kCheckBoxDialogItem, 30, 62, 240, "Angles"),
        Item(kCheckBoxDialogItem, 30, 84, 240, "Torsions"),
        Item(kCheckBoxDialogItem, 30, 106, 240, "Impropers"),
        Item(kCheckBoxDialogItem, 30, 128, 240, "Non-bonded (Lennard-Jones)"),
        Item(kCheckBoxDialogItem, 30, 150, 240, "Electrostatics"),
        Item(kStaticTextDialogItem, 20, 178, 260, "Results:"),
        Item(kCheckBoxDialogItem, 30, 200, 250, "Report and color by energy"),
    };
    RegisterDialogTemplate(d157);

    DialogSpec d165;
    d165.number = 165;
    d165.title = "Energy Minimization";
    d165.width = 520;
    d165.height = 420;
    std::vector<DialogItemSpec> &it = d165.items;
    it.push_back(Item(kButtonDialogItem, 430, 385, 70, "OK"));
    it.push_back(Item(kButtonDialogItem, 340, 385, 70, "Cancel"));
    it.push_back(Item(kStaticTextDialogItem, 20, 10, 300, "Runs (steps, method):"));
    for (int k = 0; k < 3; ++k) // 4..6 enabled
        it.push_back(Item(kCheckBoxDialogItem, 20, static_cast<i16>(35 + 26 * k), 70,
                          k == 0   ? "Run 1"
                          : k == 1 ? "Run 2"
                                   : "Run 3"));
    for (int k = 0; k < 3; ++k) // 7..9 steps
        it.push_back(Item(kEditTextDialogItem, 100, static_cast<i16>(35 + 26 * k), 60, ""));
    for (int k = 0; k < 3; ++k) { // 10..12 method
        DialogItemSpec p = Item(kPopUpDialogItem, 170, static_cast<i16>(35 + 26 * k), 180, "");
        p.choices = {gGROMOSminiMethodpopupText[0], gGROMOSminiMethodpopupText[1]};
        it.push_back(p);
    }
    const char *terms[] = {"Bonds",
                           "Angles",
                           "Torsions",
                           "Impropers",
                           "Non-bonded (Lennard-Jones)",
                           "Electrostatics",
                           "Report and color by energy"};
    for (int k = 0; k < 7; ++k) // 13..19
        it.push_back(Item(kCheckBoxDialogItem, 20, static_cast<i16>(125 + 22 * k), 230, terms[k]));
    it.push_back(Item(kEditTextDialogItem, 400, 125, 80, ""));                 // 20 cut-off
    it.push_back(Item(kCheckBoxDialogItem, 270, 155, 130, "Stop at delta E")); // 21
    it.push_back(Item(kCheckBoxDialogItem, 270, 181, 130, "Stop at force"));   // 22
    it.push_back(Item(kEditTextDialogItem, 400, 155, 80, ""));                 // 23
    it.push_back(Item(kEditTextDialogItem, 400, 181, 80, ""));                 // 24
    it.push_back(Item(kRadioButtonDialogItem, 270, 215, 230, "Move selected residues only")); // 25
    it.push_back(Item(kRadioButtonDialogItem, 270, 237, 230, "Move all residues"));           // 26
    it.push_back(Item(kEditTextDialogItem, 400, 265, 80, "")); // 27 restraint on selected
    it.push_back(Item(kEditTextDialogItem, 400, 291, 80, "")); // 28 restraint on the others
    it.push_back(Item(kCheckBoxDialogItem, 20, 291, 230, "Restrain CA atoms only")); // 29
    it.push_back(Item(kStaticTextDialogItem, 270, 125, 125, "Cut-off (A):"));
    it.push_back(Item(kStaticTextDialogItem, 270, 265, 125, "Restraint, selected:"));
    it.push_back(Item(kStaticTextDialogItem, 270, 291, 125, "Restraint, others:"));
    RegisterDialogTemplate(d165);
}

constexpr u16 kEvalBits[6] = {kEnergyBonds,     kEnergyAngles, kEnergyTorsions, kEnergyImpropers,
                              kEnergyNonBonded, kEnergyCoulomb}; // items 4..9 (and 13..18)
// The report box asks for the report and its display together.
constexpr u16 kReportAndShow = kEnergyReport | kEnergyShow;

void Init157(DialogRef d) {
    for (int k = 0; k < 6; ++k)
        SetDlgCtl(d, static_cast<i16>(4 + k), (gLocalEnergyEvaluationFlags & kEvalBits[k]) ? 1 : 0);
    SetDlgCtl(d, 11, (gLocalEnergyEvaluationFlags & kEnergyReport) ? 1 : 0);
}

void Accept157(DialogRef d) {
    u16 f = gLocalEnergyEvaluationFlags;
    for (int k = 0; k < 6; ++k)
        f = GetDlgCtl(d, static_cast<i16>(4 + k)) ? (f | kEvalBits[k]) : (f & ~kEvalBits[k]);
    f = GetDlgCtl(d, 11) ? (f | kReportAndShow) : (f & ~kReportAndShow);
    gLocalEnergyEvaluationFlags = f;
}

i32 CapWeight(i32 v) {
    return (v < 0 || v > 1000000) ? 1000000 : v;
}

void Init165(DialogRef d) {
    for (int k = 0; k < 3; ++k) {
        MinimRunEntry &e = gLocalMini[k];
        e.dialogRow = static_cast<u16>(e.method >= 1 ? e.method - 1 : 0);
        SetDlgCtl(d, static_cast<i16>(4 + k), e.enabled ? 1 : 0);
        SetLongStrItem(e.steps, d, static_cast<i16>(7 + k));
        SetDialogItemValue(d, static_cast<i16>(10 + k), static_cast<i16>(e.dialogRow));
    }
    const u16 f = gLocalEnergyMinimizationFlags;
    for (int k = 0; k < 6; ++k)
        SetDlgCtl(d, static_cast<i16>(13 + k), (f & kEvalBits[k]) ? 1 : 0);
    SetDlgCtl(d, 19, (f & kEnergyReport) ? 1 : 0);
    SetDBLStrItem(gNonBondedCutoffDist, d, 20);
    SetDlgCtl(d, 21, gMinimStopOnDeltaE);
    SetDlgCtl(d, 22, gMinimStopOnForce);
    SetDBLStrItem(gDeltaEnergyMinimStop, d, 23);
    SetDBLStrItem(gMaxForceMinimStop, d, 24);
    SetDlgCtl(d, 25, gLocalHarmWhat == 0 ? 1 : 0);
    SetDlgCtl(d, 26, gLocalHarmWhat == 0 ? 0 : 1);
    SetLongStrItem(gLocalHarmSelected, d, 27);
    SetLongStrItem(gLocalHarmNonSelected, d, 28);
    SetDlgCtl(d, 29, (f & kEnergyRestrainCAOnly) ? 1 : 0);
    gActiveDlg = 165;
}

void Item165(DialogRef d, i16 item) {
    if (item >= 10 && item <= 12) StorePopUpChoice(165, item, GetDialogItemValue(d, item));
}

void Accept165(DialogRef d) {
    for (int k = 0; k < 3; ++k) {
        MinimRunEntry &e = gLocalMini[k];
        e.enabled = GetDlgCtl(d, static_cast<i16>(4 + k)) ? 1 : 0;
        e.steps = static_cast<u16>(GetILong(d, static_cast<i16>(7 + k)));
        e.method = static_cast<u16>(e.dialogRow + 1);
    }
    u16 f = gLocalEnergyMinimizationFlags;
    for (int k = 0; k < 6; ++k)
        f = GetDlgCtl(d, static_cast<i16>(13 + k)) ? (f | kEvalBits[k]) : (f & ~kEvalBits[k]);
    f = GetDlgCtl(d, 19) ? (f | kReportAndShow) : (f & ~kReportAndShow);
    f = GetDlgCtl(d, 29) ? (f | kEnergyRestrainCAOnly) : (f & ~kEnergyRestrainCAOnly);
    gLocalEnergyMinimizationFlags = f;
    f64 cut = GetDBLStrItem(d, 20);
    if (cut != 0 && cut < 3.0) cut = 3.0;
    gNonBondedCutoffDist = static_cast<f32>(cut);
    gMinimStopOnDeltaE = GetDlgCtl(d, 21) ? 1 : 0;
    gMinimStopOnForce = GetDlgCtl(d, 22) ? 1 : 0;
    gDeltaEnergyMinimStop = GetDBLStrItem(d, 23);
    gMaxForceMinimStop = GetDBLStrItem(d, 24);
    gLocalHarmWhat = GetDlgCtl(d, 25) ? 0 : 1;
    gLocalHarmSelected = CapWeight(GetILong(d, 27));
    gLocalHarmNonSelected = CapWeight(GetILong(d, 28));
}

} // namespace

u16 DoEvalEnergyPrefsDlog() {
    RegisterTemplates();
    DialogRunner r;
    r.number = 157;
    r.init = Init157;
    r.accept = Accept157;
    return static_cast<u16>(RunDialog(r));
}

u16 MinimPrefsDlog() {
    RegisterTemplates();
    DialogRunner r;
    r.number = 165;
    r.init = Init165;
    r.accept = Accept165;
    r.onItem = Item165;
    r.radioGroups = {{25, 26}};
    r.selectTextItem = 7;
    return static_cast<u16>(RunDialog(r));
}

} // namespace ormex
