// Preferences > Alignments...: the alignment window's and the alignment text's settings,
// the selection colours and the substitution matrix (dialog 141).
#include "ui/align/align_prefs_dialog.h"
#include "core/fileutil.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "align/align_window.h"
#include "align/matrix.h"
#include "app/layers_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "dialogs/dialog.h"
#include "dialogs/matrix_dialog.h"
#include "model/transform.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace ormex {

namespace {

// Runs the modal dialog that edits the alignment settings, and registers its menu command together
// with the one that applies a matrix transformation. The dialog template is built on first use.
// Init then fills the items from the global settings, OnItem serves the two push buttons while the
// dialog is open, and Accept writes the items back to the globals. Item numbers tie these steps
// together, so a change of layout has to be carried through the template, the tables and the
// literal numbers alike.
constexpr i16 kPrefsAlignments = 21;
constexpr i16 kToolsApplyTransformation = 14;

// The check boxes and the setting each one shows (items 6, 7, 9 to 12, 14, 28).
struct Box {
    i16 item;
    u8 *setting;
};
// Init reads and Accept writes through these pointers, so a new row needs only a check box at the
// same number in the template. Item 33 is not here because it stands for a font size and two line
// heights, not for one flag.
const Box kBoxes[] = {{6, &gAlignBlackBg},   {7, &gAlignWithColor}, {9, &gWriteAAnb},
                      {10, &gSpaceEach10aa}, {11, &gAlignWithDots}, {12, &gDrawSimilarity},
                      {14, &gDrawSStruct},   {28, &gDrawSelection}};
// The layout switches of the alignment window (items 27, 29 to 32).
struct StyleBit {
    i16 item;
    u16 bit;
};
// All five share gAlignWindowDrawStyle. In the alignment window's drawing, 0x1 adds codon lines
// and widens columns from 10 to 30 pixels, 0x2 adds secondary-structure lines, and 0x10 pairs the
// raw sequence with each listed layer. 0x8 compares against all layers, but has no effect while
// 0x10 is set.
const StyleBit kStyleBits[] = {{27, 0x8}, {29, 0x1}, {30, 0x2}, {31, 0x4}, {32, 0x10}};

// The working copies of the two selection colours, stored on OK only.
RGBColor gBlackBgCopy, gWhiteBgCopy;

void RegisterTemplate() {
    // The template is registered once; later openings find it by number and leave here.
    if (FindDialogTemplate(kAlignPrefsDialog)) return;
    DialogSpec d;
    d.number = kAlignPrefsDialog;
    d.title = "Alignment Preferences";
    d.width = 520;
    d.height = 420;
    auto &it = d.items;
    // An item's number is its place in this list, counted from 1. Inserting or removing an entry
    // shifts every later number used by the tables, Init, OnItem and Accept.
    it.push_back(DialogItemAt(kButtonDialogItem, 430, 380, 70, "OK"));     // 1
    it.push_back(DialogItemAt(kButtonDialogItem, 340, 380, 70, "Cancel")); // 2
    it.push_back(DialogItemAt(kStaticTextDialogItem, 20, 15, 200, "Residues per line:"));
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 140, 150, "Similarity cut-off:"));
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 15, 150, "Gap open / extend:"));
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 45, 230, "Black background"));     // 6
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 70, 230, "Residues in colour"));   // 7
    it.push_back(DialogItemAt(kEditTextDialogItem, 170, 15, 60, ""));                     // 8
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 95, 230, "Residue numbers"));      // 9
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 120, 230, "A space every 10"));    // 10
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 145, 230, "Dots for identities")); // 11
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 115, 230, "Similarity line"));    // 12
    it.push_back(DialogItemAt(kEditTextDialogItem, 430, 140, 60, ""));                    // 13
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 170, 230, "Secondary structure")); // 14
    it.push_back(DialogItemAt(kEditTextDialogItem, 400, 15, 45, ""));                     // 15
    it.push_back(DialogItemAt(kEditTextDialogItem, 450, 15, 45, ""));                     // 16
    // These seven empty texts hold the places 17 to 23, so that the colour button lands on 24.
    for (i16 k = 17; k <= 23; ++k) // unused places of the numbering
        it.push_back(DialogItemAt(kStaticTextDialogItem, 0, 0, 1, "", 1));
    it.push_back(DialogItemAt(kButtonDialogItem, 20, 330, 180, "Selection colour..."));  // 24
    it.push_back(DialogItemAt(kButtonDialogItem, 270, 50, 180, "Load matrix..."));       // 25
    it.push_back(DialogItemAt(kStaticTextDialogItem, 270, 80, 230, ""));                 // 26
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 170, 230, "Similarity to all")); // 27
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 195, 230, "Selection line"));     // 28
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 220, 230, "Codons"));            // 29
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 245, 230, "Secondary structure lines"));
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 270, 230, "Layout switch 4")); // 31
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 270, 295, 230, "Raw sequence pairwise"));
    it.push_back(DialogItemAt(kCheckBoxDialogItem, 20, 270, 230, "Small font")); // 33
    RegisterDialogTemplate(d);
}

void Init(DialogRef d) {
    for (const Box &b : kBoxes)
        SetDlgCtl(d, b.item, *b.setting ? 1 : 0);
    for (const StyleBit &s : kStyleBits)
        SetDlgCtl(d, s.item, (gAlignWindowDrawStyle & s.bit) ? 1 : 0);
    // The box is ticked for size 8 only; any other size shows as unticked and becomes 12 on OK.
    SetDlgCtl(d, 33, gAlignWindFontSize == 8 ? 1 : 0);
    SetLongStrItem(gNbAAperLine, d, 8);
    SetLongStrItem(gSimilarityCutoff, d, 13);
    SetLongStrItem(gSimOpenGap, d, 15);
    SetLongStrItem(gSimExtendGap, d, 16);
    SetCStrItem(d, 26, gAlignMatrixName);
    // Taken afresh at each opening, so colours picked before an earlier Cancel are forgotten.
    gBlackBgCopy = gSelectBlackBgColor;
    gWhiteBgCopy = gSelectWhiteBgColor;
}

// Item 25: a matrix loaded at once, whatever the dialog's answer.
void LoadMatrix(DialogRef d) {
    std::string path;
    // Cancelling the file choice leaves the matrix and its name as they were.
    if (!ChooseFileToOpen("Load a substitution matrix", &path) || path.empty()) return;
    const u32 answer = LoadWeightMatrix(path.c_str());
    if (answer == kMatrixCannotOpen) {
        ShowMessage(FileNote("Can't open file", path, WeightMatrixProblem()).c_str(), 0);
    } else if (answer != kMatrixLoaded) {
        std::string text =
            "Wrong Matrix Format. Check that matrix is similar to default.txt matrix.";
        // Only an incomplete matrix gets the loader's own detail appended, and only when there is
        // one.
        if (answer == kMatrixIncomplete && WeightMatrixProblem()[0])
            text += std::string(" (") + WeightMatrixProblem() + ")";
        ShowMessage(text.c_str(), 0);
    } else {
        // The name shown is the part after the last slash: "/data/default.txt" gives
        // "default.txt", and a path without a slash is used whole. At most 31 characters are kept.
        const size_t slash = path.find_last_of('/');
        std::snprintf(gAlignMatrixName, 32, "%s",
                      path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        // The global name is written along with the matrix, not on OK, so after a Cancel it still
        // names the matrix in use.
        SetCStrItem(d, 26, gAlignMatrixName);
    }
}

void OnItem(DialogRef d, i16 item) {
    if (item == 24) {
        // The background is read from the check box as it stands now, not from gAlignBlackBg, so
        // ticking it first lets the user edit the other colour before OK.
        const bool black = GetDlgCtl(d, 6) != 0;
        // A reference, so the choice below changes the working copy itself; a cancelled picker
        // leaves it alone.
        RGBColor &colour = black ? gBlackBgCopy : gWhiteBgCopy;
        RGBColor chosen;
        if (GetColor(ColorPickerPlace(), black ? "for black BG" : "for white BG", colour, &chosen))
            colour = chosen;
    } else if (item == 25) {
        LoadMatrix(d);
    }
}

void Accept(DialogRef d) {
    // The old layout and font are kept before anything is written, for the comparison at the end.
    const u16 style = gAlignWindowDrawStyle;
    const i16 font = gAlignWindFontSize;
    for (const Box &b : kBoxes)
        *b.setting = GetDlgCtl(d, b.item) ? 1 : 0;
    // Starts from the current value so that bits without a check box survive: 0x21 with only item
    // 30 ticked becomes 0x22.
    u16 newStyle = gAlignWindowDrawStyle;
    for (const StyleBit &s : kStyleBits)
        newStyle = GetDlgCtl(d, s.item) ? (newStyle | s.bit) : (newStyle & ~s.bit);
    gAlignWindowDrawStyle = newStyle;
    // Residues per line as an unsigned 16-bit number, at most 500.
    const u16 perLine = static_cast<u16>(GetILong(d, 8));
    gNbAAperLine = perLine > 500 ? 500 : perLine;
    gSimilarityCutoff = static_cast<i16>(GetILong(d, 13));
    gSimOpenGap = static_cast<i16>(GetILong(d, 15));
    gSimExtendGap = static_cast<i16>(GetILong(d, 16));
    gSelectBlackBgColor = gBlackBgCopy;
    gSelectWhiteBgColor = gWhiteBgCopy;
    // The font size and both windows' line heights are set together, since the rows are spaced by
    // these heights and not by the font.
    if (GetDlgCtl(d, 33)) {
        gAlignWindFontSize = 8;
        gAlignWindowLineHeight = 8;
        gLayerWindowLineHeight = 8;
    } else {
        gAlignWindFontSize = 12;
        gAlignWindowLineHeight = 11;
        gLayerWindowLineHeight = 12;
    }
    // Both windows are rebuilt only when their geometry may differ, and after all settings are
    // stored so that they are made with the new values. Other changes, such as colours, need just
    // a redraw.
    if (style != gAlignWindowDrawStyle || font != gAlignWindFontSize) {
        RecreateAlignWind();
        RecreateLayerWind();
    }
}

// Tools > Apply Transformation on Current Layer...: the matrix entered applied to the
// current layer's selection (or to every layer).
void ApplyTransformation(u16) {
    // A nonzero answer ends the command with nothing transformed or redrawn.
    if (DoApplyMatrixTransform() != 0) return;
    DoMatrixTransform();
    gMustRedrawWindow |= kRedrawGraphic;
}

bool PrefsAlignments() {
    // Turns the dialog's 0 for OK into the true that the preferences menu item expects.
    return AlignPrefsDlog() == 0;
}

} // namespace

u32 AlignPrefsDlog() {
    RegisterTemplate();
    DialogRunner runner;
    runner.number = kAlignPrefsDialog;
    runner.init = Init;
    runner.accept = Accept;
    runner.onItem = OnItem;
    // Item 8 is the residues-per-line field.
    runner.selectTextItem = 8;
    return RunDialog(runner) == 0 ? 0u : 1u;
}

void RegisterAlignPrefsCommand() {
    // The redraw flag goes with the item because Accept itself requests no redraw.
    RegisterPrefsMenuItem(kPrefsAlignments, {&PrefsAlignments, kRedrawAlignment});
    RegisterMenuCommand(kMenuTools, kToolsApplyTransformation, &ApplyTransformation,
                        &WhenLayerLoaded);
}

} // namespace ormex
