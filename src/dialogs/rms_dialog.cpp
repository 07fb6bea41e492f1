// The choice of two layers for the fit, RMS, exploration and group-alignment commands: two
// pop-ups "Layer" listing the layers by name (control IDs 11 and 12) and, in the "RMS"
// window, the atom set of the fit (control ID 6).
#include "dialogs/rms_dialog.h"

#include <vector>

#include "align/match.h"
#include "dialogs/dialog.h"
#include "model/records.h"

namespace ormex {

namespace {

constexpr i16 kIdAtomSet = 6, kIdFirst = 11, kIdSecond = 12;

// The layers each pop-up offers (its rows), for the running dialog.
std::vector<i16> gFirstRows, gSecondRows;
bool gWithAtomSet = false;

const char *TitleOf(u32 mode) {
    switch (mode) {
    case 9:
    case 10:
        return "SelectTwoLayers";
    case 4:
        return "AlignSeqGroup";
    default:
        return "RMS";
    }
}

i16 RowOf(const std::vector<i16> &rows, i16 layer) {
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] == layer) return static_cast<i16>(r);
    return 0;
}

DialogSpec BuildSpec(u32 mode) {
    DialogSpec d;
    d.number = RMSDialogNumber(mode);
    d.title = TitleOf(mode);
    d.width = 380;
    d.height = gWithAtomSet ? 175 : 140;
    const i16 buttons = static_cast<i16>(d.height - 35);
    d.items.push_back(DialogItemAt(kButtonDialogItem, 290, buttons, 70, "OK"));
    d.items.push_back(DialogItemAt(kButtonDialogItem, 200, buttons, 70, "Cancel"));
    // A labelled pop-up "Layer" listing the layers of the rows by name.
    auto layerChoice = [&](i16 top, const char *label, i16 id, const std::vector<i16> &rows) {
        d.items.push_back(DialogItemAt(kStaticTextDialogItem, 20, top, 140, label));
        DialogItemSpec p = DialogItemAt(kPopUpDialogItem, 170, top, 190, "Layer");
        p.id = id;
        for (i16 l : rows)
            p.choices.push_back(PDB[l].name);
        d.items.push_back(p);
    };
    layerChoice(20, mode == 4 ? "Reference (not selected):" : "Reference layer:", kIdFirst,
                gFirstRows);
    layerChoice(55, mode == 4 ? "Realigned (selected):" : "Moving layer:", kIdSecond, gSecondRows);
    if (gWithAtomSet) {
        d.items.push_back(DialogItemAt(kStaticTextDialogItem, 20, 90, 140, "Atoms:"));
        DialogItemSpec atoms = DialogItemAt(kPopUpDialogItem, 170, 90, 190, "Atoms");
        atoms.id = kIdAtomSet;
        atoms.choices = {"CA", "Backbone (N, CA, C)", "Side chains", "All atoms"};
        d.items.push_back(atoms);
    }
    return d;
}

void InitChoice(DialogRef d) {
    SetDialogItemValue(d, FindDialogItemByID(d, kIdFirst), RowOf(gFirstRows, gRMSlayer1));
    SetDialogItemValue(d, FindDialogItemByID(d, kIdSecond), RowOf(gSecondRows, gRMSlayer2));
    if (gWithAtomSet)
        SetDialogItemValue(
            d, FindDialogItemByID(d, kIdAtomSet),
            static_cast<i16>(gRMS_method >= 0 && gRMS_method <= 3 ? gRMS_method : 0));
}

i16 LayerOfRow(const std::vector<i16> &rows, i16 row) {
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[row] : rows.front();
}

void AcceptChoice(DialogRef d) {
    if (gWithAtomSet) gRMS_method = GetDialogItemValue(d, FindDialogItemByID(d, kIdAtomSet));
    gRMSlayer1 = LayerOfRow(gFirstRows, GetDialogItemValue(d, FindDialogItemByID(d, kIdFirst)));
    gRMSlayer2 = LayerOfRow(gSecondRows, GetDialogItemValue(d, FindDialogItemByID(d, kIdSecond)));
}

} // namespace

i16 RMSDialogNumber(u32 mode) {
    switch (mode) {
    case 9:
    case 10:
        return kSelectTwoLayersDialog;
    case 4:
        return kAlignSeqGroupDialog;
    default:
        return kRMSDialog;
    }
}

u32 DoRMSDlog(u32 mode) {
    if (nbLayer < 0) return 1;
    gWithAtomSet = mode == 7 || mode == 12 || mode == 14;
    gFirstRows.clear();
    gSecondRows.clear();
    // In the group alignment the reference comes from the layers not marked in the layers
    // window and the realigned layer from the marked ones.
    for (i16 l = 0; LayerInStack(l); ++l) {
        const bool marked = PDB[l].flags & kLayerMarked;
        if (mode != 4 || !marked) gFirstRows.push_back(l);
        if (mode != 4 || marked) gSecondRows.push_back(l);
    }
    // Without a layer of one group both pop-ups list every layer; the command then says
    // what is wrong with the choice.
    if (gFirstRows.empty() || gSecondRows.empty()) {
        gFirstRows.clear();
        for (i16 l = 0; LayerInStack(l); ++l)
            gFirstRows.push_back(l);
        gSecondRows = gFirstRows;
    }
    if (nbLayer < 2) {
        gRMSlayer1 = 0;
        gRMSlayer2 = static_cast<i16>(nbLayer >= 1 ? 1 : 0);
    }
    RegisterDialogTemplate(BuildSpec(mode));
    DialogRunner runner;
    runner.number = RMSDialogNumber(mode);
    runner.init = InitChoice;
    runner.accept = AcceptChoice;
    return RunDialog(runner) == 0 ? 0u : 1u;
}

} // namespace ormex
