// The entry of a transformation matrix: the rotation and translation that the Tools menu
// applies to the current layer's selection (or to every layer).
#include "dialogs/matrix_dialog.h"

#include "dialogs/dialog.h"
#include "model/transform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Edits gTransformMatrix and its two option flags as dialog items. Init fills the fields and
// Accept reads them back, both by computed item numbers, so the order of the push_back calls here
// and the formulas there must stay in step. DoApplyMatrixTransform transforms nothing itself: its
// answer tells the caller whether the settings were accepted.
void RegisterTemplate() {
    if (FindDialogTemplate(kMatrixTransformDialog)) return;
    DialogSpec d;
    d.number = kMatrixTransformDialog;
    d.title = "Apply Transformation";
    d.width = 470;
    d.height = 220;
    auto &it = d.items;
    it.push_back(DialogItemAt(kButtonDialogItem, 380, 180, 70, "OK"));     // 1
    it.push_back(DialogItemAt(kButtonDialogItem, 290, 180, 70, "Cancel")); // 2
    it.push_back(DialogItemAt(kStaticTextDialogItem, 20, 10, 430, "x' = M p + t:  M (3 x 3), t"));
    // Items 4 to 15: row r of M in items 4 + 3r .. 6 + 3r, then t in 13 to 15 (a column
    // of its own).
    for (i16 r = 0; r < 3; ++r)
        for (i16 c = 0; c < 3; ++c)
            it.push_back(DialogItemAt(kEditTextDialogItem, static_cast<i16>(20 + 95 * c),
                                      static_cast<i16>(40 + 30 * r), 85, ""));
    for (i16 r = 0; r < 3; ++r)
        it.push_back(
            DialogItemAt(kEditTextDialogItem, 330, static_cast<i16>(40 + 30 * r), 110, ""));
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 140, 200, "Apply to all layers")); // 16
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 230, 140, 200, "Apply the inverse"));  // 17
    RegisterDialogTemplate(d);
}

void Init(DialogRef d) {
    // The fields show the transpose of the stored rows: r = 1, c = 2 is item 4 + 3 + 2 = 9 and
    // shows gTransformMatrix[2][1].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            SetDBL6StrItem(gTransformMatrix[c][r], d, static_cast<i16>(4 + 3 * r + c));
    for (int k = 0; k < 3; ++k)
        SetDBL6StrItem(gTransformMatrix[3][k], d, static_cast<i16>(13 + k));
    SetDlgCtl(d, 16, gMatrixTransformAllLayers ? 1 : 0);
    SetDlgCtl(d, 17, gMatrixTransformRev ? 1 : 0);
}

void Accept(DialogRef d) {
    // The same transposition as in Init, so each field returns to the element it was filled from.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            gTransformMatrix[c][r] = GetDBLStrItem(d, static_cast<i16>(4 + 3 * r + c));
    for (int k = 0; k < 3; ++k) {
        // The translation moves from row 3 to row 4: a 5 shown from [3][0] and accepted leaves
        // [3][0] at 0 and [4][0] at 5. The next opening therefore shows zeros unless row 3 is set
        // again.
        gTransformMatrix[3][k] = 0;
        gTransformMatrix[4][k] = GetDBLStrItem(d, static_cast<i16>(13 + k));
    }
    gMatrixTransformAllLayers = GetDlgCtl(d, 16) ? 1 : 0;
    gMatrixTransformRev = GetDlgCtl(d, 17) ? 1 : 0;
}

} // namespace

u32 DoApplyMatrixTransform() {
    RegisterTemplate();
    DialogRunner runner;
    runner.number = kMatrixTransformDialog;
    runner.init = Init;
    runner.accept = Accept;
    runner.selectTextItem = 4;
    return RunDialog(runner) == 0 ? 0u : 1u;
}

} // namespace ormex
