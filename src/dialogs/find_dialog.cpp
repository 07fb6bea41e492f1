// The sequence search dialog.
#include "dialogs/find_dialog.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "dialogs/dialog.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Edits the three search settings gFindStr, gFindNbMismatch and gFindHighlight in one modal
// dialog. DoFindDlog makes sure the template is registered, then gives RunDialog two callbacks:
// Fill copies the settings into the items and Accept copies the items back. The search itself is
// left to the caller.
constexpr size_t kFindTextMax = 96;

void RegisterFindTemplate() {
    // A template already registered under this number is kept, so later calls skip the layout.
    if (FindDialogTemplate(kFindDialog)) return;
    DialogSpec d;
    d.number = kFindDialog;
    d.title = "Find";
    d.width = 380;
    d.height = 130;
    d.items = {
        {kButtonDialogItem, Rect{96, 290, 116, 365}, "OK", 1},
        {kButtonDialogItem, Rect{96, 200, 116, 275}, "Cancel", 2},
        {kStaticTextDialogItem, Rect{12, 12, 28, 365}, "Sequence or PROSITE pattern to find:", 3},
        {kEditTextDialogItem, Rect{32, 12, 50, 365}, "", kFindTextItem},
        {kEditTextDialogItem, Rect{62, 12, 80, 52}, "0", kFindMismatchItem},
        {kCheckBoxDialogItem, Rect{62, 200, 80, 365}, "Highlight matches", kFindHighlightItem},
        {kStaticTextDialogItem, Rect{62, 60, 80, 190}, "mismatches allowed", 7},
    };
    RegisterDialogTemplate(d);
}

void Fill(DialogRef dialog) {
    SetCStrItem(dialog, kFindTextItem, gFindStr);
    char n[16];
    std::snprintf(n, sizeof n, "%hu", gFindNbMismatch);
    SetCStrItem(dialog, kFindMismatchItem, n);
    SetDlgCtl(dialog, kFindHighlightItem, gFindHighlight ? 1 : 0);
}

void Accept(DialogRef dialog) {
    std::string text = GetDialogItemText(dialog, kFindTextItem);
    // 100 typed characters keep their first 96; the copy into gFindStr is bounded again by
    // gFindStrLen.
    if (text.size() > kFindTextMax) text.resize(kFindTextMax);
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::snprintf(gFindStr, gFindStrLen, "%s", text.c_str());
    // The count changes only when a number is parsed: "3" stores 3, while an empty field or "abc"
    // keeps the old count.
    unsigned short n = 0;
    if (std::sscanf(GetDialogItemText(dialog, kFindMismatchItem).c_str(), "%hu", &n) == 1)
        gFindNbMismatch = n;
    gFindHighlight = GetDlgCtl(dialog, kFindHighlightItem) ? 1 : 0;
}

} // namespace

i32 DoFindDlog() {
    RegisterFindTemplate();
    DialogRunner runner;
    runner.number = kFindDialog;
    runner.init = &Fill;
    runner.accept = &Accept;
    runner.selectTextItem = kFindTextItem;
    return RunDialog(runner);
}

} // namespace ormex
