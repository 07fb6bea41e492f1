// Entry dialogs: a line of text, one real number, a new layer name.
#include "dialogs/entry_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/alerts.h"
#include "core/ui_services.h"
#include "dialogs/dialog.h"
#include "model/layers.h"
#include "model/records.h"
#include "modelling/chain_naming.h"
#include "platform/dialog_answers.h"
#include "render/graphic_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The four numbers follow Rect's order, top, left, bottom, right, not the left, top, width, height
// of DialogItemAt. Item(kind, 44, 12, 62, 348) is a field 18 pixels high and 336 wide.
DialogItemSpec Item(u16 kind, i16 top, i16 left, i16 bottom, i16 right,
                    std::string text = std::string()) {
    return DialogItemSpec(kind, Rect{top, left, bottom, right}, std::move(text));
}

// A template of the given size with the two buttons every template has: item 1 OK, item 2
// Cancel, at the bottom right.
DialogSpec SpecWithButtons(i16 number, std::string title, i16 width, i16 height) {
    // Items are numbered by their place in spec.items, so the first item a caller adds after this
    // returns is item 3. The init and accept functions below rely on those numbers.
    DialogSpec spec;
    spec.number = number;
    spec.title = std::move(title);
    spec.width = width;
    spec.height = height;
    // With a size of 360 by 110, b is 98, t is 78 and r is 348: OK spans 278 to 348 and Cancel 198
    // to 268, leaving a gap of 10 pixels.
    const i16 b = static_cast<i16>(height - 12), t = static_cast<i16>(height - 32);
    const i16 r = static_cast<i16>(width - 12);
    spec.items.push_back(Item(kButtonDialogItem, t, static_cast<i16>(r - 70), b, r, "OK"));
    spec.items.push_back(Item(kButtonDialogItem, t, static_cast<i16>(r - 150), b,
                              static_cast<i16>(r - 80), "Cancel"));
    return spec;
}

// ---------------------------------------------------------------- text entry
struct StringEntry {
    // The caller's buffer, both the text shown at the start and the place of the result. It must
    // hold a terminated string on entry and have room for 97 bytes.
    char *buf = nullptr;
    const char *prompt = "";
} gString;

void InitString(DialogRef d) {
    SetCStrItem(d, 3, gString.prompt);
    SetCStrItem(d, 4, gString.buf);
}
void AcceptString(DialogRef d) {
    const std::string text = GetDialogItemText(d, 4);
    // Keeps at most 96 characters and adds the terminating zero, hence the 97 bytes asked of the
    // buffer. It runs on OK only, so Cancel leaves the old text in place.
    std::snprintf(gString.buf, 97, "%.96s", text.c_str());
}

// ---------------------------------------------------------------- one real
struct RealEntry {
    const char *prompt = "";
    const char *label = "";
    // Points to the caller's variable: read to fill the field, written only when OK is hit.
    f64 *value = nullptr;
} gReal;

void InitReal(DialogRef d) {
    SetCStrItem(d, 3, gReal.prompt);
    SetCStrItem(d, 5, gReal.label);
    // The field shows three decimals and is read back as text, so OK on an untouched field stores
    // the rounded number: 1.23456 comes back as 1.235.
    SetDBLStrItem(*gReal.value, d, 4);
}
// An empty field stores kEmptyRealField (999.99) in the caller's variable, so a caller that
// accepts an empty entry has to test for it.
void AcceptReal(DialogRef d) {
    *gReal.value = GetDBLStrItem(d, 4);
}

// ---------------------------------------------------------------- layer rename
void InitRename(DialogRef d) {
    const i16 layer = currentControlLayer;
    // nbLayer itself is a valid index here, so the test is <= and not <. Outside 0 to nbLayer the
    // name field starts empty, and AcceptRename then changes nothing.
    SetCStrItem(d, 4, (layer >= 0 && layer <= nbLayer) ? PDB[layer].name : "");
    // A leading '-' in the chain or number field means "leave as it is"; AcceptRename checks for
    // it, so the two places must agree.
    SetCStrItem(d, 5, "-");
    SetCStrItem(d, 6, "-");
}

void AcceptRename(DialogRef d) {
    const i16 layer = currentControlLayer;
    if (layer < 0 || layer > nbLayer) return;
    LayerRecord &L = PDB[layer];
    const std::string name = GetDialogItemText(d, 4);
    // The layer name is cut to 31 characters, and the graphic window's copy is then taken from the
    // cut name so that both hold the same text.
    std::snprintf(L.name, sizeof L.name, "%.31s", name.c_str());
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", L.name);
    const std::string chain = GetDialogItemText(d, 5);
    const std::string number = GetDialogItemText(d, 6);
    bool renamed = false;
    // Only the first character of the field is used as the chain: "AB" renames to chain A. Empty,
    // or starting with '-', skips the step.
    if (!chain.empty() && chain[0] != '-') {
        RenameChain(layer, static_cast<u8>(chain[0]));
        renamed = true;
    }
    // The number counts as a change only if RenumberGroups returns true. GetILong stops at the
    // first character that is not a digit, so "12A" gives 12.
    if (!number.empty() && number[0] != '-' &&
        RenumberGroups(layer, static_cast<u16>(GetILong(d, 6)), 0))
        renamed = true;
    // User labels are dropped once a chain or number has changed; a new layer name alone keeps
    // them.
    if (renamed) DestroyUserLabels(layer);
}

// ---------------------------------------------------------------- hetero-group rename
constexpr int kHetPieces = 6;      // items 5 to 10
// A multiple of 5, the width of one atom name with its '|', so a piece holds 8 whole names and no
// name is split between two fields. Six pieces show 48 names.
constexpr int kHetPieceChars = 40; // characters a piece shows

// The first selected hetero group of the current control layer, or null.
GroupRecord *FirstSelectedHetero(i16 layer, u32 *index) {
    // *index is written only when a group is found, so callers must test the returned pointer
    // before they use it.
    if (!LayerHasGroups(layer)) return nullptr;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && L.groups[g]->kind == kKindHetero &&
            (L.groups[g]->flags & kGroupSelected)) {
            *index = g;
            return L.groups[g];
        }
    return nullptr;
}

void InitHetRename(DialogRef d) {
    const i16 layer = currentControlLayer;
    u32 g = 0;
    const GroupRecord *G = FirstSelectedHetero(layer, &g);
    std::string list;
    if (G) {
        // Stops at 6 * 40 / 5 = 48 atoms, as many as the fields can show. Each atom adds exactly
        // five characters, a name padded with blanks and its bar: "C1" becomes "C1  |".
        for (u32 a = 0; a < G->atomCount && a < kHetPieces * kHetPieceChars / 5; ++a) {
            char name[5];
            std::memcpy(name, PDB[layer].atoms[g][a].name, 4);
            for (char &c : name)
                if (c == 0) c = ' ';
            name[4] = '|';
            list.append(name, 5);
        }
    }
    SetCStrItem(d, 4, G ? std::string(G->name).substr(0, 5).c_str() : "");
    for (int k = 0; k < kHetPieces; ++k) {
        // Piece k starts at character 40 * k: piece 2 starts at 80, which is the name of atom 16
        // counted from 0. Pieces past the end of the list are emptied, which clears any earlier
        // text.
        const std::size_t at = static_cast<std::size_t>(k) * kHetPieceChars;
        SetCStrItem(d, static_cast<i16>(5 + k),
                    at < list.size() ? list.substr(at, kHetPieceChars).c_str() : "");
    }
}

void AcceptHetRename(DialogRef d) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    LayerRecord &L = PDB[layer];
    const std::string name = GetDialogItemText(d, 4);
    // The six fields are joined before the names are split at '|', so editing may change the
    // length of a piece; only the order of the names matters.
    std::string list;
    for (int k = 0; k < kHetPieces; ++k)
        list += GetDialogItemText(d, static_cast<i16>(5 + k));
    // The same residue name and atom list go to each selected hetero group of the layer, not just
    // to the one whose names were shown.
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || G->kind != kKindHetero || !(G->flags & kGroupSelected)) continue;
        std::memset(G->name, 0, sizeof G->name);
        // At most five characters are copied; the clearing above leaves zeros after a shorter
        // name.
        std::memcpy(G->name, name.c_str(), name.size() < 5 ? name.size() : 5);
        // the names in order, each up to its '|'; slots past the end of the list keep theirs
        std::size_t at = 0;
        // With "C1|O2|", atom 0 takes characters 0 to 1 and at moves to 3, atom 1 takes 3 to 4 and
        // at moves to 6, which ends the loop. A last name without a bar runs to the end of the
        // list.
        for (u32 a = 0; a < G->atomCount && at < list.size(); ++a) {
            const std::size_t bar = list.find('|', at);
            const std::size_t end = bar == std::string::npos ? list.size() : bar;
            // Starts as four blanks and a zero, so short names are padded on the right, and two
            // bars in a row give a blank name.
            char atom[5] = {' ', ' ', ' ', ' ', 0};
            // Characters after the fourth are dropped, but the search still goes on after the bar:
            // "C1234|" gives "C123".
            for (std::size_t i = at; i < end && i < at + 4; ++i)
                atom[i - at] = list[i];
            std::memcpy(L.atoms[g][a].name, atom, 5);
            at = end + 1;
        }
    }
}

// ---------------------------------------------------------------- radius
void InitRadius(DialogRef d) {
    // A stored state outside 0 to 3 falls back to 0, so that exactly one of the radio buttons 4 to
    // 7 is set at the start.
    const i16 state = (gLastGetRealButtonState >= 0 && gLastGetRealButtonState <= 3)
                          ? gLastGetRealButtonState
                          : 0;
    for (i16 i = 4; i <= 7; ++i)
        SetDlgCtl(d, i, i == state + 4 ? 1 : 0);
    SetDBLStrItem(gViewSphereRadius, d, 8);
    SetDlgCtl(d, 10, gLastGetRealActForAllLayers ? 1 : 0);
}

void AcceptRadius(DialogRef d) {
    // Item 4 is state 0 and item 7 is state 3, the reverse of InitRadius. If no button is set the
    // old state stays.
    for (i16 i = 4; i <= 7; ++i)
        if (GetDlgCtl(d, i)) gLastGetRealButtonState = static_cast<i16>(i - 4);
    gViewSphereRadius = GetDBLStrItem(d, 8);
    gLastGetRealActForAllLayers = GetDlgCtl(d, 10) ? 1 : 0;
}

// ---------------------------------------------------------------- backbone angles
struct AnglesEntry {
    f64 *phi = nullptr, *psi = nullptr, *omega = nullptr;
};
// Holds the caller's three pointers while the dialog runs; DoSetPhiPsiDlog sets it just before
// RunDialog, and AcceptAngles writes through it.
AnglesEntry gAngles;

void InitAngles(DialogRef d) {
    // The fields start with these fixed angles, not with what the caller's phi, psi and omega
    // hold.
    SetCStrItem(d, 4, "-65.0");
    SetCStrItem(d, 5, "-40.0");
    SetCStrItem(d, 6, "180.0");
}

constexpr const char *kAngleNames[3] = {"Phi", "Psi", "Omega"};
// Lies below kEmptyRealField (999.99), so no accepted angle can be mistaken for the value that
// means "leave it".
constexpr f64 kMaxAngle = 360.0;

// Each field empty (the angle is left as it is) or one finite angle in degrees within
// -360..360, blanks around it allowed.
bool ValidateAngles(DialogRef d) {
    // Stops at the first bad field, so one press of OK gives at most one message. kAngleNames is
    // indexed by item - 4.
    for (i16 item = 4; item <= 6; ++item) {
        const std::string text = GetDialogItemText(d, item);
        f64 value = 0;
        const FieldNumber kind = ParseFieldNumber(text, &value);
        if (kind == FieldNumber::Blank) continue;
        if (kind == FieldNumber::Invalid || value < -kMaxAngle || value > kMaxAngle) {
            ShowMessage(("\"" + text + "\" is not an angle for " + kAngleNames[item - 4] +
                         ": type an angle in degrees from -360 to 360, or leave the field "
                         "empty to keep the angle.")
                            .c_str(),
                        0);
            return false;
        }
    }
    return true;
}

// A field left empty gives the value that tells DoSetPhiPsi to leave that angle.
f64 AngleOf(DialogRef d, i16 item) {
    // Uses ParseFieldNumber, as ValidateAngles does, so a field with only blanks also counts as
    // empty. Invalid text has already been refused before this is called.
    f64 value = kEmptyRealField;
    return ParseFieldNumber(GetDialogItemText(d, item), &value) == FieldNumber::Number
               ? value
               : kEmptyRealField;
}

void AcceptAngles(DialogRef d) {
    *gAngles.phi = AngleOf(d, 4);
    *gAngles.psi = AngleOf(d, 5);
    *gAngles.omega = AngleOf(d, 6);
}

// Runs an entry dialog whose field item 4 is selected at the start.
i32 RunEntry(i16 number, void (*init)(DialogRef), void (*accept)(DialogRef)) {
    DialogRunner runner;
    runner.number = number;
    runner.init = init;
    runner.accept = accept;
    // Item 4 must therefore be an edit text in each template run through here.
    runner.selectTextItem = 4;
    return RunDialog(runner);
}

} // namespace

i32 DoGetStringDlog(char *buf, const char *title, const char *prompt) {
    // Without a place for the result the call ends like a Cancel, and no dialog is made.
    if (!buf) return 1;
    DialogSpec spec = SpecWithButtons(kGetStringDialog, title ? title : "", 360, 110);
    spec.items.push_back(Item(kStaticTextDialogItem, 10, 12, 40, 348));
    spec.items.push_back(Item(kEditTextDialogItem, 44, 12, 62, 348));
    RegisterDialogTemplate(spec);
    // Must be set before RunEntry, because InitString and AcceptString get the buffer and prompt
    // only through gString.
    gString = StringEntry{buf, prompt ? prompt : ""};
    return RunEntry(kGetStringDialog, InitString, AcceptString);
}

i32 GetDBL_Dlog(const char *prompt, const char *label, f64 *value, const char *title) {
    if (!value) return 1;
    DialogSpec spec =
        SpecWithButtons(kGetRealDialog, title && title[0] ? title : "Enter a Number", 320, 110);
    spec.items.push_back(Item(kStaticTextDialogItem, 10, 12, 30, 308));
    // The field is added before its label so that it becomes item 4, the one RunEntry selects; the
    // label is item 5, as InitReal expects.
    spec.items.push_back(Item(kEditTextDialogItem, 40, 150, 58, 240));
    spec.items.push_back(Item(kStaticTextDialogItem, 42, 12, 58, 145));
    RegisterDialogTemplate(spec);
    gReal = RealEntry{prompt ? prompt : "", label ? label : "", value};
    return RunEntry(kGetRealDialog, InitReal, AcceptReal);
}

i32 DoRenameDlog() {
    DialogSpec spec = SpecWithButtons(kRenameDialog, "Rename Layer", 340, 150);
    spec.items.push_back(Item(kStaticTextDialogItem, 12, 12, 28, 110, "Layer name:"));
    spec.items.push_back(Item(kEditTextDialogItem, 10, 115, 28, 328));
    // The chain and number fields come before their labels to become items 5 and 6, which
    // AcceptRename reads; the labels are items 7 and 8.
    spec.items.push_back(Item(kEditTextDialogItem, 36, 115, 54, 150));
    spec.items.push_back(Item(kEditTextDialogItem, 62, 115, 80, 190));
    spec.items.push_back(Item(kStaticTextDialogItem, 38, 12, 54, 110, "Chain of selection:"));
    spec.items.push_back(Item(kStaticTextDialogItem, 64, 12, 80, 110, "First number:"));
    RegisterDialogTemplate(spec);
    return RunEntry(kRenameDialog, InitRename, AcceptRename);
}

u32 CheckSelection(i16 layer) {
    if (!LayerHasGroups(layer) || PDB[layer].nbGroups == 0) {
        ShowMessage("Sorry: no HETATMs selected", 0);
        return 1;
    }
    const LayerRecord &L = PDB[layer];
    // -1 means that no usable group has been met yet, which differs from a group with 0 atoms.
    i32 atoms = -1;
    bool others = false;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || !(G->flags & kGroupSelected)) continue;
        if (G->kind != kKindUnknownAA && G->kind != kKindHetero) {
            others = true;
            continue;
        }
        // The first usable group sets the atom count and later ones must match it, since one list
        // of names serves the whole selection. Counts of 5, 5 and 7 fail at the third group.
        if (atoms < 0) {
            atoms = G->atomCount;
        } else if (atoms != G->atomCount) {
            ShowMessage("Sorry: All Selected HETATMs don't have the same number of atoms", 0);
            return 1;
        }
    }
    if (atoms < 0) {
        ShowMessage("Sorry: no HETATMs selected", 0);
        return 1;
    }
    // Other kinds in the selection only bring a note; the result is still 0, meaning the selection
    // can be used.
    if (others) ShowMessage("Note: Only HETATM will be considered.", 0);
    return 0;
}

void DoRenameHETATMDlog() {
    DialogSpec spec = SpecWithButtons(kRenameHetDialog, "Rename HETATM", 380, 250);
    spec.items.push_back(Item(kStaticTextDialogItem, 12, 12, 28, 120, "Residue name:"));
    spec.items.push_back(Item(kEditTextDialogItem, 10, 125, 28, 200));
    for (int k = 0; k < kHetPieces; ++k) {
        // Rows are 22 pixels apart and 18 high: the first starts at 58, the last runs from 168 to
        // 186, above the buttons at 218.
        const i16 top = static_cast<i16>(58 + 22 * k);
        spec.items.push_back(Item(kEditTextDialogItem, top, 12, static_cast<i16>(top + 18), 368));
    }
    // Added last, as item 11, so that the pieces keep items 5 to 10.
    spec.items.push_back(
        Item(kStaticTextDialogItem, 36, 12, 52, 368, "Atom names, each followed by '|':"));
    RegisterDialogTemplate(spec);
    RunEntry(kRenameHetDialog, InitHetRename, AcceptHetRename);
}

u32 GetRealDlog(u8) {
    DialogSpec spec = SpecWithButtons(kRadiusDialog, "Groups Within a Radius", 330, 210);
    spec.items.push_back(
        Item(kStaticTextDialogItem, 8, 12, 24, 318, "Groups found within the radius:"));
    // The order of these four buttons fixes the stored state, 0 to 3; moving one changes what
    // gLastGetRealButtonState means.
    spec.items.push_back(Item(kRadioButtonDialogItem, 28, 20, 44, 318, "Add to the shown groups"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 48, 20, 64, 318, "Show only them"));
    spec.items.push_back(Item(kRadioButtonDialogItem, 68, 20, 84, 318, "Select only them"));
    spec.items.push_back(
        Item(kRadioButtonDialogItem, 88, 20, 104, 318, "Add them to the selection"));
    spec.items.push_back(Item(kEditTextDialogItem, 112, 150, 130, 220));
    spec.items.push_back(Item(kStaticTextDialogItem, 114, 12, 130, 145, "Radius (A):"));
    spec.items.push_back(Item(kCheckBoxDialogItem, 138, 12, 154, 318, "Act in all layers"));
    RegisterDialogTemplate(spec);
    DialogRunner runner;
    runner.number = kRadiusDialog;
    runner.init = InitRadius;
    runner.accept = AcceptRadius;
    // Lets the framework clear the other three buttons when one is hit, so AcceptRadius finds a
    // single choice.
    runner.radioGroups = {{4, 5, 6, 7}};
    runner.selectTextItem = 8;
    return RunDialog(runner) == 0 ? 0 : 1;
}

i32 DoSetPhiPsiDlog(f64 *phi, f64 *psi, f64 *omega) {
    if (!phi || !psi || !omega) return 1;
    DialogSpec spec = SpecWithButtons(kPhiPsiDialog, "Backbone Angles", 300, 150);
    spec.items.push_back(Item(kStaticTextDialogItem, 10, 12, 28, 288, "Angles in degrees:"));
    spec.items.push_back(Item(kEditTextDialogItem, 36, 100, 54, 200));
    spec.items.push_back(Item(kEditTextDialogItem, 62, 100, 80, 200));
    spec.items.push_back(Item(kEditTextDialogItem, 88, 100, 106, 200));
    spec.items.push_back(Item(kStaticTextDialogItem, 38, 12, 54, 95, "Phi:"));
    spec.items.push_back(Item(kStaticTextDialogItem, 64, 12, 80, 95, "Psi:"));
    spec.items.push_back(Item(kStaticTextDialogItem, 90, 12, 106, 95, "Omega:"));
    RegisterDialogTemplate(spec);
    gAngles = AnglesEntry{phi, psi, omega};
    DialogRunner runner;
    runner.number = kPhiPsiDialog;
    runner.init = &InitAngles;
    runner.accept = &AcceptAngles;
    // Runs before accept when OK is hit; a false result keeps the dialog open and the caller's
    // angles untouched.
    runner.validate = &ValidateAngles;
    runner.selectTextItem = 4;
    return RunDialog(runner);
}

namespace {

void InitModels(DialogRef d) {
    SetLongStrItem(gNbNMR2Load, d, 4);
}

// The field empty (the number stays as it was) or a whole number from 0 to 32767.
bool ValidateModels(DialogRef d) {
    const std::string text = GetDialogItemText(d, 4);
    f64 value = 0;
    const FieldNumber kind = ParseFieldNumber(text, &value);
    // The range is tested before the cast to i32, so the cast cannot overflow. Comparing with the
    // cut value refuses fractions: 2.5 becomes 2 and differs.
    const bool ok = kind == FieldNumber::Blank ||
                    (kind == FieldNumber::Number && value >= 0 && value <= 32767 &&
                     value == static_cast<f64>(static_cast<i32>(value)));
    if (!ok)
        ShowMessage(
            ("\"" + text + "\" is not a number of models: type a whole number from 0 to 32767.")
                .c_str(),
            0);
    return ok;
}

void AcceptModels(DialogRef d) {
    f64 value = 0;
    // ValidateModels has limited the number to 32767, so it fits an i16. A blank field leaves
    // gNbNMR2Load unchanged.
    if (ParseFieldNumber(GetDialogItemText(d, 4), &value) == FieldNumber::Number)
        gNbNMR2Load = static_cast<i16>(value);
}

} // namespace

i32 AskModelsToLoad() {
    // A run without anyone to answer (headless, no scripted answer) takes the dialog's cancel
    // at once: the first model only, and says so.
    if (!DialogAnswerWaiting(kModelsToLoadDialog)) {
        ShowMessage("Models: no answer in this run; only the first model is loaded.", 0);
        // The same value as Cancel, so the caller needs no separate case for a run without
        // answers.
        return 1;
    }
    DialogSpec spec = SpecWithButtons(kModelsToLoadDialog, "Models", 300, 100);
    spec.items.push_back(Item(kStaticTextDialogItem, 12, 12, 30, 200, "Number of models to load:"));
    spec.items.push_back(Item(kEditTextDialogItem, 12, 205, 30, 288));
    RegisterDialogTemplate(spec);
    DialogRunner runner;
    runner.number = kModelsToLoadDialog;
    runner.init = &InitModels;
    runner.accept = &AcceptModels;
    runner.validate = &ValidateModels;
    runner.selectTextItem = 4;
    return RunDialog(runner);
}

void InstallEntryDialogServices() {
    // Hands two of these dialogs over as function pointers, so code that uses UiServices can ask
    // the user without calling this module directly. The remaining members keep their default
    // values.
    UiServices s;
    s.askModelsToLoad = &AskModelsToLoad;
    s.askString = &DoGetStringDlog;
    InstallUiServices(s);
}

} // namespace ormex
