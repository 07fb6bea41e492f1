// The dialog framework.
#include "dialogs/dialog.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/alerts.h"
#include "core/stereo.h"
#include "settings/settings.h"

namespace ormex {

i16 gActiveDlg = 0;
// Row of gHARMpopupText chosen in the restraint pop-up; the two dialogs that have this pop-up
// share it.
i16 gHARMwhat_dlg = 0;

// The stored choices are row numbers into these lists, so reordering a list changes what a stored
// row means.
const char *const gCHARMminiMethodpopupText[3] = {"Steepest Descent", "Conjugate Gradients",
                                                  "Adopted Basis Newton-Raphson"};
const char *const gGROMOSminiMethodpopupText[2] = {"Steepest Descent", "Conjugate Gradients"};
const char *const gHARMpopupText[3] = {"Nothing", "CA", "Backbone"};

namespace {

std::map<i16, DialogSpec> &Templates() {
    // Built on first use, so a template registered during static initialisation already finds the
    // map.
    static std::map<i16, DialogSpec> templates;
    return templates;
}

bool IsControlItem(u16 kind) {
    return kind == kButtonDialogItem || kind == kCheckBoxDialogItem ||
           kind == kRadioButtonDialogItem;
}

u16 ItemKind(DialogRef dialog, i16 item) {
    const DialogSpec &desc = GetDialogSpec(dialog);
    // Items are numbered from 1 while the vector starts at 0; 0xFFFF answers for a number outside
    // the dialog.
    if (item < 1 || item > static_cast<i16>(desc.items.size())) return 0xFFFF;
    return desc.items[static_cast<size_t>(item - 1)].kind;
}

// Acts on the default or cancel item from the keyboard: flashes it and reports the hit,
// unless it is disabled (the key then gets the standard handling).
bool KeyHitsItem(DialogRef dialog, i16 item, i16 *itemHit) {
    if (item < 1 || item > CountDialogItems(dialog) || !IsDialogItemEnabled(dialog, item))
        return false;
    FlashItem(dialog, item);
    *itemHit = item;
    return true;
}

// Maps a pop-up item to its run entry, its method list and the length of that list: item 25 of
// dialog 151 is gCharmMini[3], item 12 of dialog 165 is gLocalMini[2]. Without a match it answers
// null and leaves *list and *rows untouched.
MinimRunEntry *MiniEntryFor(i16 dialog, i16 item, const char *const **list, int *rows) {
    if (dialog == 151 && item >= 22 && item <= 30) {
        *list = gCHARMminiMethodpopupText;
        *rows = 3;
        return &gCharmMini[item - 22];
    }
    if (dialog == 162 && item >= 22 && item <= 30) {
        *list = gGROMOSminiMethodpopupText;
        *rows = 2;
        return &gGromosMini[item - 22];
    }
    if (dialog == 165 && item >= 10 && item <= 12) {
        *list = gGROMOSminiMethodpopupText;
        *rows = 2;
        return &gLocalMini[item - 10];
    }
    return nullptr;
}

bool IsRestraintPopUp(i16 dialog, i16 item) {
    return (dialog == 151 && item == 32) || (dialog == 153 && item == 6);
}

} // namespace

void RegisterDialogTemplate(const DialogSpec &desc) {
    // A second registration of the same number replaces the first.
    Templates()[desc.number] = desc;
}

// The pointer leads into the map itself: it lasts until ClearDialogTemplates, and registering the
// number again changes what it points to.
const DialogSpec *FindDialogTemplate(i16 number) {
    auto it = Templates().find(number);
    return it == Templates().end() ? nullptr : &it->second;
}

void ClearDialogTemplates() {
    Templates().clear();
}

// Centres the dialog across the screen and places it in the upper half, a third of the way down
// the room left under a 25-pixel strip. For a 300 by 200 dialog on 1024 by 768: h = 362, v = (384
// - 200 - 25) / 3 + 25 = 78.
Point StereoDialogPlace(i16 width, i16 height, const Rect &screen) {
    const i32 sw = screen.right - screen.left;
    const i32 sh = screen.bottom - screen.top;
    Point p;
    p.h = static_cast<i16>((sw - width) / 2);
    p.v = static_cast<i16>(((sh / 2) - height - 25) / 3 + 25);
    return p;
}

DialogRef CenterNewDialog(i16 number) {
    const DialogSpec *tmpl = FindDialogTemplate(number);
    if (!tmpl) return nullptr;
    // A copy, so that the stereo position does not stay in the registered template.
    DialogSpec desc = *tmpl;
    if (InHardwareStereo())
        desc.position = StereoDialogPlace(desc.width, desc.height, GetScreenBounds());
    return NewDialog(desc);
}

void SetDefaultButton(DialogRef) {
    // Templates carry item 1 as their default item and item 2 as their cancel item; the
    // keyboard rules of DlgKeyDown act on those numbers.
}

void SetDlgCtl(DialogRef dialog, i16 item, u8 value) {
    SetDialogItemValue(dialog, item, value ? 1 : 0);
}

u8 GetDlgCtl(DialogRef dialog, i16 item) {
    return static_cast<u8>(GetDialogItemValue(dialog, item) & 0xFF);
}

void SetStrItem(DialogRef dialog, i16 item, const unsigned char *text) {
    if (!text) {
        SetDialogItemText(dialog, item, "");
        return;
    }
    // The first byte of text is its length and the characters follow it, so no terminating zero is
    // needed.
    SetDialogItemText(dialog, item, std::string(reinterpret_cast<const char *>(text + 1), text[0]));
}

void SetCStrItem(DialogRef dialog, i16 item, const char *text) {
    SetDialogItemText(dialog, item, text ? text : "");
}

char *GetCStrItem(DialogRef dialog, i16 item, char *dst) {
    const std::string s = GetDialogItemText(dialog, item);
    // At most 255 characters are copied and a zero is added, so dst must have room for 256 bytes.
    const size_t n = s.size() < 255 ? s.size() : 255;
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
    return dst;
}

void SetLongStrItem(i32 value, DialogRef dialog, i16 item) {
    SetDialogItemText(dialog, item, std::to_string(value));
}

// Reads an optional sign and the digits after it, and stops at the first other character: "-12a"
// gives -12, while "abc", an empty text or a leading blank gives 0. Numbers too large wrap, so
// 4294967297 gives 1.
i32 ParseLong(const std::string &text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    u32 value = 0; // wraps on overflow instead of being undefined
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10u + static_cast<u32>(text[i] - '0');
    // Negated while still unsigned, so that "-2147483648" needs no signed negation that would
    // overflow.
    if (negative) value = 0u - value;
    return static_cast<i32>(value);
}

i32 GetILong(DialogRef dialog, i16 item) {
    return ParseLong(GetDialogItemText(dialog, item));
}

// Writes a fixed number of decimals by splitting the rounded number into two whole parts. With 3
// decimals 2.9996 scales to 3000 and gives "3.000"; a value that is not finite is written as zero.
std::string FormatFixed(f64 value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    const bool negative = value < 0;
    f64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Rounded half up on the magnitude; the carry goes into the integer part.
    const f64 scaled = std::floor(std::fabs(value) * scale + 0.5);
    const f64 integer = std::floor(scaled / scale);
    const f64 fraction = scaled - integer * scale;
    char buf[64];
    // The fraction is padded with zeros to the number of decimals, so 1.05 gives 50 and prints as
    // "1.050". The sign depends on the rounded number, so -0.0004 prints "0.000" without a minus.
    if (decimals > 0)
        std::snprintf(buf, sizeof buf, "%s%.0f.%0*.0f", negative && scaled > 0 ? "-" : "", integer,
                      decimals, fraction);
    else
        std::snprintf(buf, sizeof buf, "%s%.0f", negative && scaled > 0 ? "-" : "", integer);
    return buf;
}

void SetDBLStrItem(f64 value, DialogRef dialog, i16 item) {
    SetDialogItemText(dialog, item, FormatFixed(value, 3));
}

void SetDBL6StrItem(f64 value, DialogRef dialog, i16 item) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", value);
    SetDialogItemText(dialog, item, buf);
}

// Reads the longest number at the start of the text and ignores the rest: "1.5abc" gives 1.5, and
// a text without digits gives 0. Only the characters checked here reach strtod, so its other
// forms, such as hexadecimal or "inf", are not read.
f64 ParseReal(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, digits = true;
    }
    if (!digits) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        // An exponent counts only when a digit follows: "2e-3" gives 0.002, but "2e" gives 2.
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            i = j;
        }
    }
    return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}

// Stricter than ParseReal: apart from blanks around it, the whole text must be one number, so
// "1.5abc" and "2e" are Invalid here. *value is written only when the answer is Number.
FieldNumber ParseFieldNumber(const std::string &text, f64 *value) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return FieldNumber::Blank;
    const size_t end = text.find_last_not_of(" \t") + 1;
    size_t i = start;
    if (text[i] == '-' || text[i] == '+') ++i;
    bool digits = false;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, digits = true;
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, digits = true;
    }
    if (digits && i < end && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < end && (text[j] == '-' || text[j] == '+')) ++j;
        const size_t first = j;
        while (j < end && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        if (j == first) return FieldNumber::Invalid;
        i = j;
    }
    if (!digits || i != end) return FieldNumber::Invalid;
    const f64 v = std::strtod(text.substr(start, end - start).c_str(), nullptr);
    // A well-formed number can still be out of range: "1e999" becomes infinite in strtod and is
    // refused.
    if (!std::isfinite(v)) return FieldNumber::Invalid;
    if (value) *value = v;
    return FieldNumber::Number;
}

f64 GetDBLStrItem(DialogRef dialog, i16 item) {
    const std::string text = GetDialogItemText(dialog, item);
    // An empty field has its own answer, apart from a typed 0; a field of blanks goes on to
    // ParseReal and gives 0.
    if (text.empty()) return kEmptyRealField;
    return ParseReal(text);
}

void UserItem(DialogRef dialog, i16 item, DialogItemDrawProc procedure) {
    SetDialogItemDrawProc(dialog, item, procedure);
}

void FlashItem(DialogRef dialog, i16 item) {
    FlashDialogItem(dialog, item);
}

// Finds the first enabled button, check box or radio button whose title starts with the character,
// leading spaces skipped; 0 when none does. Only the typed letter is raised to a capital, so a
// title must begin with a capital to be reached by its letter.
i16 FindDlgControl(DialogRef dialog, u8 character) {
    if (character >= 'a' && character <= 'z') character = static_cast<u8>(character - 'a' + 'A');
    const i16 count = CountDialogItems(dialog);
    for (i16 item = 1; item <= count; ++item) {
        if (!IsControlItem(ItemKind(dialog, item)) || !IsDialogItemEnabled(dialog, item)) continue;
        const std::string title = GetDialogItemText(dialog, item);
        size_t i = 0;
        while (i < title.size() && title[i] == ' ')
            ++i;
        if (i < title.size() && static_cast<u8>(title[i]) == character) return item;
    }
    return 0;
}

// True means that *itemHit names the item the key stands for; false leaves the key to the standard
// handling. Return and Enter stand for item 1 and Escape for item 2; with the command key, '.'
// stands for item 2 and other characters look for a control by its title.
bool DlgKeyDown(DialogRef dialog, EventRecord *event, i16 *itemHit) {
    const u8 ch = static_cast<u8>(event->message & 0xFF);
    if (!(event->modifiers & kCmdKey)) {
        if (ch == kReturnCharCode || ch == kEnterCharCode) return KeyHitsItem(dialog, 1, itemHit);
        if (ch == kEscapeCharCode) return KeyHitsItem(dialog, 2, itemHit);
        return false;
    }
    if (ch == '.') return KeyHitsItem(dialog, 2, itemHit);
    const i16 item = FindDlgControl(dialog, ch);
    if (item == 0) return false;
    // The key becomes a click on that control.
    event->what = kMouseDown;
    *itemHit = item;
    return true;
}

bool MyEventFilter(DialogRef dialog, EventRecord *event, i16 *itemHit) {
    if (event->what == kKeyDown || event->what == kAutoKey)
        return DlgKeyDown(dialog, event, itemHit);
    return false;
}

// The stereo state is taken once, so the destructor refreshes the view exactly when the
// constructor found stereo on, even if the setting changes while the dialog is open.
DialogOverView::DialogOverView() : stereo_(InHardwareStereo()) {
    if (stereo_ && gBlankGraphicWindHook) gBlankGraphicWindHook();
}

DialogOverView::~DialogOverView() {
    if (stereo_ && gRefreshGraphicWindHook) gRefreshGraphicWindHook();
}

// Runs a modal dialog from its template to its end: 0 when item 1 was accepted, 1 when it was
// cancelled or could not be created.
i16 RunDialog(const DialogRunner &runner) {
    // Lives until the function returns, so the 3D view is refreshed only after DisposeDialog has
    // removed the dialog.
    const DialogOverView overView;
    InitCursor();
    i16 result = 1;
    DialogRef dialog = CenterNewDialog(runner.number);
    if (dialog) {
        SetDefaultButton(dialog);
        ShowDialog(dialog);
        if (runner.init) runner.init(dialog);
        if (runner.selectTextItem) SelectDialogItemText(dialog, runner.selectTextItem, 0, 32767);
        i16 hit = 0;
        do {
            ModalDialog(runner.filter, &hit);
            const u16 kind = ItemKind(dialog, hit);
            if (kind == kCheckBoxDialogItem) {
                // Check boxes and radio buttons change here, before onItem is called, so that
                // onItem sees the new values.
                SetDlgCtl(dialog, hit, GetDlgCtl(dialog, hit) ? 0 : 1);
            } else if (kind == kRadioButtonDialogItem) {
                // Only groups that hold the hit button are touched: in a group of 4, 5 and 6, a
                // hit on 5 sets 0, 1, 0.
                for (const std::vector<i16> &group : runner.radioGroups) {
                    bool inGroup = false;
                    for (i16 it : group)
                        inGroup = inGroup || it == hit;
                    if (!inGroup) continue;
                    for (i16 it : group)
                        SetDlgCtl(dialog, it, it == hit ? 1 : 0);
                }
            }
            if (hit != 1 && hit != 2 && runner.onItem) runner.onItem(dialog, hit);
            // A refused validation turns the hit into 0, which keeps the loop running and the
            // dialog open; cancelling skips the validation.
            if (hit == 1 && runner.validate && !runner.validate(dialog)) hit = 0;
        } while (hit != 1 && hit != 2);
        if (hit == 1) {
            // Called while the dialog still exists, so accept can read its items.
            if (runner.accept) runner.accept(dialog);
            result = 0;
        }
        DisposeDialog(dialog);
    }
    return result;
}

const char *const *PopUpListOf(i16 dialog, i16 item, int *rows) {
    const char *const *list = nullptr;
    int n = 0;
    if (MiniEntryFor(dialog, item, &list, &n)) {
        *rows = n;
        return list;
    }
    if (IsRestraintPopUp(dialog, item)) {
        *rows = 3;
        return gHARMpopupText;
    }
    *rows = 0;
    return nullptr;
}

bool StorePopUpChoice(i16 dialog, i16 item, i16 row) {
    int rows = 0;
    const char *const *list = nullptr;
    if (MinimRunEntry *e = MiniEntryFor(dialog, item, &list, &rows)) {
        // The bound is the length of the item's own list: row 2 is stored for dialog 151 but
        // refused for dialog 162, and a refusal leaves the earlier choice in place.
        if (row < 0 || row >= rows) return false;
        e->dialogRow = static_cast<u16>(row);
        return true;
    }
    if (IsRestraintPopUp(dialog, item)) {
        if (row < 0 || row >= 3) return false;
        gHARMwhat_dlg = row;
        return true;
    }
    return false;
}

// The stored row of a pop-up, or -1 when the item is no pop-up or its stored row lies beyond its
// list.
i16 PopUpChoice(i16 dialog, i16 item) {
    int rows = 0;
    const char *const *list = nullptr;
    if (MinimRunEntry *e = MiniEntryFor(dialog, item, &list, &rows))
        return e->dialogRow < rows ? static_cast<i16>(e->dialogRow) : -1;
    if (IsRestraintPopUp(dialog, item))
        return gHARMwhat_dlg >= 0 && gHARMwhat_dlg < 3 ? gHARMwhat_dlg : -1;
    return -1;
}

// The arguments run left, top, width, while Rect takes top, left, bottom, right: left 20, top 10,
// width 80, height 16 gives {10, 20, 26, 100}.
DialogItemSpec DialogItemAt(u16 kind, i16 left, i16 top, i16 width, const char *text, i16 height) {
    return DialogItemSpec(
        kind, Rect{top, left, static_cast<i16>(top + height), static_cast<i16>(left + width)},
        text);
}

} // namespace ormex
