// The dialog framework: numbered dialog templates, the program-wide keyboard rules, the
// item get/set utilities with their number formats, the run loop shared by the settings
// dialogs and the pop-up lists of the minimisation dialogs.
//
// Every template has item 1 = OK (default button: Return and Enter) and item 2 = Cancel
// (Esc and Command-period). Command plus a character hits the first enabled button,
// check box or radio button whose title starts with that character (a lower-case letter
// is looked up as upper case).
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ormex {

// Templates: each dialog's module registers its numbered template once; CenterNewDialog makes
// dialogs from them.
// An item of a template placed by its left, top, width and height (pixels).
DialogItemSpec DialogItemAt(u16 kind, i16 left, i16 top, i16 width, const char *text,
                            i16 height = 20);
void RegisterDialogTemplate(const DialogSpec &spec);
const DialogSpec *FindDialogTemplate(i16 number);
void ClearDialogTemplates();

// The number of the dialog whose pop-up items are being shown (151, 153, 162, 165).
extern i16 gActiveDlg;

// Creates dialog `number` from its template, hidden; 0 when there is no such template or the
// platform refuses. In hardware stereo it is placed in the upper half of the screen.
DialogRef CenterNewDialog(i16 number);
// The place of a dialog of that size in hardware stereo (global top-left).
Point StereoDialogPlace(i16 width, i16 height, const Rect &screen);
// Item 1 is the default button, item 2 the cancel button.
void SetDefaultButton(DialogRef dialog);

// Item utilities.
void SetDlgCtl(DialogRef dialog, i16 item, u8 value);
u8 GetDlgCtl(DialogRef dialog, i16 item);
// A length-prefixed text (first byte: the length).
void SetStrItem(DialogRef dialog, i16 item, const unsigned char *text);
void SetCStrItem(DialogRef dialog, i16 item, const char *text);
// Copies the item's text (at most 255 characters) into dst (256 bytes); returns dst.
char *GetCStrItem(DialogRef dialog, i16 item, char *dst);
void SetLongStrItem(i32 value, DialogRef dialog, i16 item);
// The item's text read as a signed decimal integer (sign, then the digits up to the first
// other character); an empty field gives 0.
i32 GetILong(DialogRef dialog, i16 item);
// Fixed point with 3 decimals, rounded half up.
void SetDBLStrItem(f64 value, DialogRef dialog, i16 item);
// "%.6f" (matrix elements).
void SetDBL6StrItem(f64 value, DialogRef dialog, i16 item);
// The item's text read as a decimal real; an empty field gives 999.99.
f64 GetDBLStrItem(DialogRef dialog, i16 item);
constexpr f64 kEmptyRealField = 999.99;
void UserItem(DialogRef dialog, i16 item, DialogItemDrawProc procedure);
void FlashItem(DialogRef dialog, i16 item);

// Number texts used by the utilities (exposed for tests).
std::string FormatFixed(f64 value, int decimals); // rounded half up, '-' for negatives
i32 ParseLong(const std::string &text);
f64 ParseReal(const std::string &text); // leading blanks skipped; 0 when no number

// What a number field of a dialog holds, for the dialogs that check their entries before
// OK: nothing but blanks (the field is left as it was), one finite decimal number with
// blanks around it allowed (in *value), or anything else: words, "inf", "nan", hexadecimal,
// a number past the range of a double.
enum class FieldNumber { Blank, Number, Invalid };
FieldNumber ParseFieldNumber(const std::string &text, f64 *value);

// Keyboard rules.
bool MyEventFilter(DialogRef dialog, EventRecord *event, i16 *itemHit);
bool DlgKeyDown(DialogRef dialog, EventRecord *event, i16 *itemHit);
i16 FindDlgControl(DialogRef dialog, u8 character);

// The run loop of a template dialog: create, fill (init), run until item 1 or 2, read back
// (accept) on item 1. `onItem` (may be null) acts on the other items after the framework
// has toggled check boxes and set radio buttons (radioGroups: each a list of the items
// of one group). Returns 0 for OK, 1 for Cancel (also when the dialog cannot be made).
struct DialogRunner {
    i16 number = 0;
    void (*init)(DialogRef dialog) = nullptr;
    void (*accept)(DialogRef dialog) = nullptr;
    void (*onItem)(DialogRef dialog, i16 item) = nullptr;
    ModalFilterProc filter = MyEventFilter;
    std::vector<std::vector<i16>> radioGroups;
    i16 selectTextItem = 0; // an edit text selected whole at the start (0: none)
    // Checks the items when OK is hit (may be null); false keeps the dialog open (it has
    // told the user what is wrong) and nothing is read back.
    bool (*validate)(DialogRef dialog) = nullptr;
};
i16 RunDialog(const DialogRunner &runner);

// Every dialog of the program runs within one of these: while it lives, a 3D view shown in
// hardware stereo (InHardwareStereo) is blanked, so that the dialog can be read over the
// full-screen view, and its picture is put back when the dialog is gone.
class DialogOverView {
  public:
    DialogOverView();
    ~DialogOverView();
    DialogOverView(const DialogOverView &) = delete;
    DialogOverView &operator=(const DialogOverView &) = delete;

  private:
    bool stereo_;
};

// Pop-up lists of the minimisation dialogs.
extern const char *const gCHARMminiMethodpopupText[3];
extern const char *const gGROMOSminiMethodpopupText[2];
extern const char *const gHARMpopupText[3];
// The dialog's working copy of the restraint choice.
extern i16 gHARMwhat_dlg;
// The list a pop-up item of a dialog shows (null and 0 rows when it is none).
const char *const *PopUpListOf(i16 dialog, i16 item, int *rows);
// Stores the row chosen in a pop-up item as the dialog's table says; false when the item
// is not a pop-up of that dialog or the row is outside its list.
bool StorePopUpChoice(i16 dialog, i16 item, i16 row);
// The row a pop-up item shows now (-1 when it is none).
i16 PopUpChoice(i16 dialog, i16 item);

} // namespace ormex
