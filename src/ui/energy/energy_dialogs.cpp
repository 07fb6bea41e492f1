// Dialogs 157 (energy terms of an evaluation), 165 (local minimisation settings) and the
// run plans of the job files for outside programs: 151 (CHARMM), 153 (AMBER), 162 (GROMOS).
#include <algorithm>
#include <cstdio>

#include "dialogs/dialog.h"
#include "energy/energy.h"
#include "settings/settings.h"
#include "ui/energy/energy_ui.h"

namespace ormex {

namespace {

// Items are numbered from 1 in the order they are added, and the Init, Item and Accept functions
// below address them by those numbers. Inserting, removing or moving an entry shifts the items
// after it, so a new item belongs at the end of its list unless those functions change with it.
void RegisterTemplates() {
    // All five templates are registered in one pass, so finding 157 and 165 stands for the whole
    // set and later calls return here.
    if (FindDialogTemplate(157) && FindDialogTemplate(165)) return;
    DialogSpec d157;
    d157.number = 157;
    d157.title = "Energy Terms";
    d157.width = 300;
    d157.height = 300;
    // OK is 1, Cancel 2 and the heading 3, which puts the six term boxes at 4 to 9. The "Results:"
    // text takes number 10, so the report box is 11.
    d157.items = {
        DialogItemAt(kButtonDialogItem, 210, 262, 70, "OK"),
        DialogItemAt(kButtonDialogItem, 120, 262, 70, "Cancel"),
        DialogItemAt(kStaticTextDialogItem, 20, 12, 260, "Terms of the force-field energy:"),
        DialogItemAt(kCheckBoxDialogItem, 30, 40, 240, "Bonds"),
        DialogItemAt(kCheckBoxDialogItem, 30, 62, 240, "Angles"),
        DialogItemAt(kCheckBoxDialogItem, 30, 84, 240, "Torsions"),
        DialogItemAt(kCheckBoxDialogItem, 30, 106, 240, "Impropers"),
        DialogItemAt(kCheckBoxDialogItem, 30, 128, 240, "Non-bonded (Lennard-Jones)"),
        DialogItemAt(kCheckBoxDialogItem, 30, 150, 240, "Electrostatics"),
        DialogItemAt(kStaticTextDialogItem, 20, 178, 260, "Results:"),
        DialogItemAt(kCheckBoxDialogItem, 30, 200, 250, "Report and color by energy"),
        // 12: the neighbour cut-off of the non-bonded pass, at the distance of the
        // minimisation settings (dialog 165); off by default, so the energy is all-pairs.
        DialogItemAt(kCheckBoxDialogItem, 30, 222, 250, "Non-bonded cut-off (minimization's)"),
    };
    RegisterDialogTemplate(d157);

    DialogSpec d165;
    d165.number = 165;
    d165.title = "Energy Minimization";
    d165.width = 520;
    d165.height = 420;
    // The fields that are read or set come first, up to item 29. The three plain labels are added
    // last so that they take no number among them, although they are drawn beside fields 20, 27
    // and 28.
    std::vector<DialogItemSpec> &it = d165.items;
    it.push_back(DialogItemAt(kButtonDialogItem, 430, 385, 70, "OK"));
    it.push_back(DialogItemAt(kButtonDialogItem, 340, 385, 70, "Cancel"));
    it.push_back(DialogItemAt(kStaticTextDialogItem, 20, 10, 300, "Runs (steps, method):"));
    // Rows are 26 apart, so the three runs lie at 35, 61 and 87. The step fields and pop-ups below
    // use the same formula to stay level with their run.
    for (int k = 0; k < 3; ++k) // 4..6 enabled
        it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, static_cast<i16>(35 + 26 * k), 70,
                                  k == 0   ? "Run 1"
                                  : k == 1 ? "Run 2"
                                           : "Run 3"));
    for (int k = 0; k < 3; ++k) // 7..9 steps
        it.push_back(DialogItemAt(kEditTextDialogItem, 100, static_cast<i16>(35 + 26 * k), 60, ""));
    // The row order of the choices carries the meaning: Accept165 stores the chosen row plus 1 as
    // the method, so the first choice is method 1 and the second method 2.
    for (int k = 0; k < 3; ++k) { // 10..12 method
        DialogItemSpec p =
            DialogItemAt(kPopUpDialogItem, 170, static_cast<i16>(35 + 26 * k), 180, "");
        p.choices = {gGROMOSminiMethodpopupText[0], gGROMOSminiMethodpopupText[1]};
        it.push_back(p);
    }
    // The first six names must stay in the order of kEvalBits, because Init165 and Accept165 pair
    // box 13 + k with bit k. The seventh, the report box, is handled on its own as item 19.
    const char *terms[] = {"Bonds",
                           "Angles",
                           "Torsions",
                           "Impropers",
                           "Non-bonded (Lennard-Jones)",
                           "Electrostatics",
                           "Report and color by energy"};
    for (int k = 0; k < 7; ++k) // 13..19
        it.push_back(
            DialogItemAt(kCheckBoxDialogItem, 20, static_cast<i16>(125 + 22 * k), 230, terms[k]));
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 125, 80, ""));                 // 20 cut-off
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 155, 130, "Stop at delta E")); // 21
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 181, 130, "Stop at force"));   // 22
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 155, 80, ""));                 // 23
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 181, 80, ""));                 // 24
    it.push_back(
        DialogItemAt(kRadioButtonDialogItem, 270, 215, 230, "Move selected residues only")); // 25
    it.push_back(DialogItemAt(kRadioButtonDialogItem, 270, 237, 230, "Move all residues"));  // 26
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 265, 80, "")); // 27 restraint on selected
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 291, 80, "")); // 28 restraint on the others
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 291, 230, "Restrain CA atoms only")); // 29
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 125, 125, "Cut-off (A):"));
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 265, 125, "Restraint, selected:"));
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 291, 125, "Restraint, others:"));
    RegisterDialogTemplate(d165);

    // 151 and 162: nine runs (enabled 4..12, steps 13..21, method 22..30) and the restraints.
    auto plan = [](i16 number, const char *title, const char *const *methods, int rows) {
        // The three opening items and three columns of nine make 30, so whatever a caller appends
        // starts at 31. The run in row k has its box at 4 + k, its steps at 13 + k and its method
        // at 22 + k; for the third run, k = 2, these are 6, 15 and 24.
        DialogSpec d;
        d.number = number;
        d.title = title;
        d.width = 520;
        d.height = 400;
        std::vector<DialogItemSpec> &v = d.items;
        v.push_back(DialogItemAt(kButtonDialogItem, 430, 365, 70, "OK"));
        v.push_back(DialogItemAt(kButtonDialogItem, 340, 365, 70, "Cancel"));
        v.push_back(DialogItemAt(kStaticTextDialogItem, 20, 10, 300, "Runs (steps, method):"));
        static const char *const kRuns[9] = {"Run 1", "Run 2", "Run 3", "Run 4", "Run 5",
                                             "Run 6", "Run 7", "Run 8", "Run 9"};
        for (int k = 0; k < 9; ++k) // 4..12 enabled
            v.push_back(
                DialogItemAt(kCheckBoxDialogItem, 20, static_cast<i16>(35 + 26 * k), 70, kRuns[k]));
        for (int k = 0; k < 9; ++k) // 13..21 steps
            v.push_back(
                DialogItemAt(kEditTextDialogItem, 100, static_cast<i16>(35 + 26 * k), 60, ""));
        for (int k = 0; k < 9; ++k) { // 22..30 method
            DialogItemSpec p =
                DialogItemAt(kPopUpDialogItem, 170, static_cast<i16>(35 + 26 * k), 220, "");
            // The number of rows given here has to agree with the one the dialog's Init function
            // passes to InitPlan, which uses it to decide whether a stored method has a row to
            // show.
            for (int r = 0; r < rows; ++r)
                p.choices.push_back(methods[r]);
            v.push_back(p);
        }
        return d;
    };
    // Three method rows, matched by the 3 in Init151. The method numbers start at 0 here, so row
    // and method are the same number.
    DialogSpec d151 = plan(151, "CHARMM Energy Minimization", gCHARMminiMethodpopupText, 3);
    d151.items.push_back(DialogItemAt(kEditTextDialogItem, 170, 280, 80, "")); // 31 force constant
    DialogItemSpec harm = DialogItemAt(kPopUpDialogItem, 170, 306, 150, ""); // 32 restrained atoms
    harm.choices = {gHARMpopupText[0], gHARMpopupText[1], gHARMpopupText[2]};
    d151.items.push_back(harm);
    d151.items.push_back(DialogItemAt(kStaticTextDialogItem, 20, 280, 145, "Restraint constant:"));
    d151.items.push_back(DialogItemAt(kStaticTextDialogItem, 20, 306, 145, "Restrained atoms:"));
    RegisterDialogTemplate(d151);

    // Two method rows, matched by the 2 in Init162, with methods counted from 1.
    DialogSpec d162 = plan(162, "GROMOS Energy Minimization", gGROMOSminiMethodpopupText, 2);
    // The two radio buttons become items 31 and 32, the numbers DoGromosMinimizeDlog passes as a
    // pair. The weight fields 33 and 34 follow, and their labels come last.
    d162.items.push_back(
        DialogItemAt(kRadioButtonDialogItem, 20, 280, 230, "Lock unselected residues"));
    d162.items.push_back(
        DialogItemAt(kRadioButtonDialogItem, 20, 302, 230, "Restrain all residues"));
    d162.items.push_back(DialogItemAt(kEditTextDialogItem, 420, 280, 80, "")); // 33 selected
    d162.items.push_back(DialogItemAt(kEditTextDialogItem, 420, 306, 80, "")); // 34 the others
    d162.items.push_back(
        DialogItemAt(kStaticTextDialogItem, 270, 280, 145, "Restraint, selected:"));
    d162.items.push_back(DialogItemAt(kStaticTextDialogItem, 270, 306, 145, "Restraint, others:"));
    RegisterDialogTemplate(d162);

    DialogSpec d153;
    d153.number = 153;
    d153.title = "AMBER Energy Minimization";
    d153.width = 340;
    d153.height = 130;
    d153.items = {
        DialogItemAt(kButtonDialogItem, 250, 95, 70, "OK"),
        DialogItemAt(kButtonDialogItem, 160, 95, 70, "Cancel"),
        DialogItemAt(kStaticTextDialogItem, 20, 15, 170, "Maximum number of cycles:"),
        DialogItemAt(kEditTextDialogItem, 200, 15, 80, ""), // 4
        DialogItemAt(kStaticTextDialogItem, 20, 50, 170, "Atoms of the belly groups:"),
    };
    // The pop-up is the sixth item because the label before it counts as the fifth. It offers the
    // same three atom choices as item 32 of dialog 151.
    DialogItemSpec amberHarm = DialogItemAt(kPopUpDialogItem, 200, 50, 120, ""); // 6
    amberHarm.choices = {gHARMpopupText[0], gHARMpopupText[1], gHARMpopupText[2]};
    d153.items.push_back(amberHarm);
    RegisterDialogTemplate(d153);
}

// The order is that of the term boxes in both dialogs. Index 4, for example, is the non-bonded
// term: box 8 in dialog 157 and box 17 in dialog 165.
constexpr u16 kEvalBits[6] = {kEnergyBonds,     kEnergyAngles, kEnergyTorsions, kEnergyImpropers,
                              kEnergyNonBonded, kEnergyCoulomb}; // items 4..9 (and 13..18)
// The report box asks for the report and its display together.
constexpr u16 kReportAndShow = kEnergyReport | kEnergyShow;

// Only the report bit decides box 11. If just the display bit were set, the box would show
// unticked, and OK would then clear that bit as well.
void Init157(DialogRef d) {
    for (int k = 0; k < 6; ++k)
        SetDlgCtl(d, static_cast<i16>(4 + k), (gLocalEnergyEvaluationFlags & kEvalBits[k]) ? 1 : 0);
    SetDlgCtl(d, 11, (gLocalEnergyEvaluationFlags & kEnergyReport) ? 1 : 0);
    SetDlgCtl(d, 12, (gLocalEnergyEvaluationFlags & kEnergyCutoff) ? 1 : 0);
}

void Accept157(DialogRef d) {
    // Starting from the present flags keeps each bit that has no box in this dialog, such as the
    // CA restraint bit, as it was. The result is stored once, after all boxes are read.
    u16 f = gLocalEnergyEvaluationFlags;
    for (int k = 0; k < 6; ++k)
        f = GetDlgCtl(d, static_cast<i16>(4 + k)) ? (f | kEvalBits[k]) : (f & ~kEvalBits[k]);
    f = GetDlgCtl(d, 11) ? (f | kReportAndShow) : (f & ~kReportAndShow);
    f = GetDlgCtl(d, 12) ? (f | kEnergyCutoff) : (f & ~kEnergyCutoff);
    gLocalEnergyEvaluationFlags = f;
}

// Brings a restraint weight into 0 to 1000000. A negative entry becomes the maximum, not zero: -1
// gives 1000000, as does 2000000, while 0 and 500 stay as typed.
i32 CapWeight(i32 v) {
    return (v < 0 || v > 1000000) ? 1000000 : v;
}

void Init165(DialogRef d) {
    for (int k = 0; k < 3; ++k) {
        MinimRunEntry &e = gLocalMini[k];
        // Methods count from 1 and pop-up rows from 0, so method 2 shows row 1. An unset method 0
        // also shows row 0 and is stored as method 1 if the dialog is accepted.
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
    // Zero selects "Move selected residues only"; any other value selects "Move all residues" and
    // is written back as 1 on OK.
    SetDlgCtl(d, 25, gLocalHarmWhat == 0 ? 1 : 0);
    SetDlgCtl(d, 26, gLocalHarmWhat == 0 ? 0 : 1);
    SetLongStrItem(gLocalHarmSelected, d, 27);
    SetLongStrItem(gLocalHarmNonSelected, d, 28);
    SetDlgCtl(d, 29, (f & kEnergyRestrainCAOnly) ? 1 : 0);
    gActiveDlg = 165;
}

// Accept165 takes the method from dialogRow and does not read the pop-ups, so a new choice has to
// be handed on here while the dialog is still open.
void Item165(DialogRef d, i16 item) {
    if (item >= 10 && item <= 12) StorePopUpChoice(165, item, GetDialogItemValue(d, item));
}

void Accept165(DialogRef d) {
    for (int k = 0; k < 3; ++k) {
        MinimRunEntry &e = gLocalMini[k];
        e.enabled = GetDlgCtl(d, static_cast<i16>(4 + k)) ? 1 : 0;
        e.steps = static_cast<u16>(GetILong(d, static_cast<i16>(7 + k)));
        // This reverses the step in Init165: row 0 becomes method 1 and row 1 method 2.
        e.method = static_cast<u16>(e.dialogRow + 1);
    }
    // The minimisation has its own flag word, separate from that of dialog 157, though the bits
    // are the same. The cut-off bit has no box here and passes through unchanged.
    u16 f = gLocalEnergyMinimizationFlags;
    for (int k = 0; k < 6; ++k)
        f = GetDlgCtl(d, static_cast<i16>(13 + k)) ? (f | kEvalBits[k]) : (f & ~kEvalBits[k]);
    f = GetDlgCtl(d, 19) ? (f | kReportAndShow) : (f & ~kReportAndShow);
    f = GetDlgCtl(d, 29) ? (f | kEnergyRestrainCAOnly) : (f & ~kEnergyRestrainCAOnly);
    gLocalEnergyMinimizationFlags = f;
    f64 cut = GetDBLStrItem(d, 20);
    // Zero is kept as a value of its own, while anything else below 3.0, negative numbers
    // included, is raised to 3.0. So 2.5 becomes 3.0, 0 stays 0 and 8 stays 8.
    if (cut != 0 && cut < 3.0) cut = 3.0;
    gNonBondedCutoffDist = static_cast<f32>(cut);
    gMinimStopOnDeltaE = GetDlgCtl(d, 21) ? 1 : 0;
    gMinimStopOnForce = GetDlgCtl(d, 22) ? 1 : 0;
    gDeltaEnergyMinimStop = GetDBLStrItem(d, 23);
    gMaxForceMinimStop = GetDBLStrItem(d, 24);
    // Reading the first radio button is enough, since MinimPrefsDlog passes 25 and 26 as a pair
    // and the second one is its opposite.
    gLocalHarmWhat = GetDlgCtl(d, 25) ? 0 : 1;
    gLocalHarmSelected = CapWeight(GetILong(d, 27));
    gLocalHarmNonSelected = CapWeight(GetILong(d, 28));
}

// The run plan of dialogs 151 and 162: the working method is the pop-up row, filled from
// the method (less `offset`) and written back on OK.
void InitPlan(DialogRef d, MinimRunEntry *plan, int offset, int rows) {
    // The plan must hold nine entries, as each of them is read here and its dialogRow overwritten.
    // The stored method itself stays untouched until AcceptPlan, so a cancelled dialog leaves it
    // as it was.
    for (int k = 0; k < 9; ++k) {
        MinimRunEntry &e = plan[k];
        // The subtraction is signed so that a method below the offset gives a negative row, which
        // the next line turns into row 0. With offset 1 and two rows, method 2 gives row 1, while
        // methods 0 and 3 both fall back to row 0.
        const int row = static_cast<int>(e.method) - offset;
        e.dialogRow = static_cast<u16>(row >= 0 && row < rows ? row : 0);
        SetDlgCtl(d, static_cast<i16>(4 + k), e.enabled ? 1 : 0);
        SetLongStrItem(e.steps, d, static_cast<i16>(13 + k));
        SetDialogItemValue(d, static_cast<i16>(22 + k), static_cast<i16>(e.dialogRow));
    }
}

// The offset must be the one given to InitPlan for the same plan, or every accepted dialog would
// shift the methods: 0 for dialog 151 and 1 for dialog 162.
void AcceptPlan(DialogRef d, MinimRunEntry *plan, int offset) {
    for (int k = 0; k < 9; ++k) {
        MinimRunEntry &e = plan[k];
        e.enabled = GetDlgCtl(d, static_cast<i16>(4 + k)) ? 1 : 0;
        e.steps = static_cast<u16>(GetILong(d, static_cast<i16>(13 + k)));
        e.method = static_cast<u16>(e.dialogRow + offset);
    }
}

void Init151(DialogRef d) {
    InitPlan(d, gCharmMini, 0, 3);
    SetDBLStrItem(gHARM, d, 31);
    // The pop-up has three rows, so a stored value outside 0 to 2 is shown as row 0. The choice is
    // held in gHARMwhat_dlg, and gHARMwhat changes only in Accept151.
    gHARMwhat_dlg = gHARMwhat >= 0 && gHARMwhat < 3 ? gHARMwhat : 0;
    SetDialogItemValue(d, 32, gHARMwhat_dlg);
    gActiveDlg = 151;
}

// Takes in the nine method pop-ups and the restrained-atoms pop-up, the choices that Accept151
// reads from working variables and not from the dialog.
void Item151(DialogRef d, i16 item) {
    if ((item >= 22 && item <= 30) || item == 32)
        StorePopUpChoice(151, item, GetDialogItemValue(d, item));
}

void Accept151(DialogRef d) {
    AcceptPlan(d, gCharmMini, 0);
    gHARM = GetDBLStrItem(d, 31);
    gHARMwhat = gHARMwhat_dlg;
}

void Init153(DialogRef d) {
    SetLongStrItem(gAmberMini, d, 4);
    // Dialog 151 uses this same working variable. Each of the two loads it from its own setting on
    // opening, so a choice left over from the other dialog is not carried into this one.
    gHARMwhat_dlg = gAmberHARMwhat >= 0 && gAmberHARMwhat < 3 ? gAmberHARMwhat : 0;
    SetDialogItemValue(d, 6, gHARMwhat_dlg);
    gActiveDlg = 153;
}

void Item153(DialogRef d, i16 item) {
    if (item == 6) StorePopUpChoice(153, item, GetDialogItemValue(d, item));
}

void Accept153(DialogRef d) {
    gAmberMini = static_cast<u16>(GetILong(d, 4));
    gAmberHARMwhat = gHARMwhat_dlg;
}

void Init162(DialogRef d) {
    // Offset 1 and two rows: method 1 is shown as row 0 and method 2 as row 1.
    InitPlan(d, gGromosMini, 1, 2);
    SetDlgCtl(d, 31, gGromosHarmWhat == 0 ? 1 : 0);
    SetDlgCtl(d, 32, gGromosHarmWhat == 0 ? 0 : 1);
    SetLongStrItem(gGromosHarmSelected, d, 33);
    SetLongStrItem(gGromosHarmNonSelected, d, 34);
    gActiveDlg = 162;
}

void Item162(DialogRef d, i16 item) {
    if (item >= 22 && item <= 30) StorePopUpChoice(162, item, GetDialogItemValue(d, item));
}

void Accept162(DialogRef d) {
    AcceptPlan(d, gGromosMini, 1);
    // Item 31, "Lock unselected residues", stands for 0 and item 32 for 1. Only the first is read
    // because the two buttons exclude each other.
    gGromosHarmWhat = GetDlgCtl(d, 31) ? 0 : 1;
    gGromosHarmSelected = CapWeight(GetILong(d, 33));
    gGromosHarmNonSelected = CapWeight(GetILong(d, 34));
}

// Runs a dialog of this file once its templates are registered: 0 OK, 1 Cancel.
u16 Run(const DialogRunner &runner) {
    // The templates have to be registered before the runner starts, since it refers to its dialog
    // by number only.
    RegisterTemplates();
    return static_cast<u16>(RunDialog(runner));
}

} // namespace

u16 DoMinimizeDlog() {
    // The last value is the number of the dialog's first edit field, here the steps of run 1. The
    // other runners follow the same rule and have to change if their fields are renumbered.
    return Run({151, Init151, Accept151, Item151, MyEventFilter, {}, 13});
}

u16 DoAmberMinimizeDlog() {
    return Run({153, Init153, Accept153, Item153, MyEventFilter, {}, 4});
}

u16 DoGromosMinimizeDlog() {
    return Run({162, Init162, Accept162, Item162, MyEventFilter, {{31, 32}}, 13});
}

u16 DoEvalEnergyPrefsDlog() {
    // This dialog has no pop-ups whose choice must be stored while it is open, so it needs no item
    // handler, and having no edit field it passes 0 as the last value.
    return Run({157, Init157, Accept157, nullptr, MyEventFilter, {}, 0});
}

u16 MinimPrefsDlog() {
    return Run({165, Init165, Accept165, Item165, MyEventFilter, {{25, 26}}, 7});
}

} // namespace ormex
