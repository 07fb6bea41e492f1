// The one-line text entry window.
#include "dialogs/get_string.h"

#include <cstring>
#include <string>

#include "dialogs/dialog.h"

namespace ormex {

namespace {
// Asks for one line of text. DoGetStringDlog registers its template anew on each call, because
// title, prompt and starting text are part of it; ReadField then parks the accepted text in
// gTyped, which is copied to buf once RunDialog has returned.
enum : i16 { kOK = 1, kCancel = 2, kPrompt = 3, kField = 4 };
std::string gTyped;

void ReadField(DialogRef dialog) { gTyped = GetDialogItemText(dialog, kField); }
} // namespace

int DoGetStringDlog(char* buf, const char* title, const char* prompt) {
    DialogSpec spec;
    spec.number = kGetStringDialog;
    spec.title = title ? title : "";
    spec.width = 380;
    spec.height = 120;
    spec.items = {
        DialogItemSpec(kButtonDialogItem, Rect{85, 290, 105, 370}, "OK"),
        DialogItemSpec(kButtonDialogItem, Rect{85, 200, 105, 280}, "Cancel"),
        DialogItemSpec(kStaticTextDialogItem, Rect{10, 10, 30, 370}, prompt ? prompt : ""),
        DialogItemSpec(kEditTextDialogItem, Rect{40, 10, 62, 370}, buf ? buf : ""),
    };
    RegisterDialogTemplate(spec);
    DialogRunner runner;
    runner.number = kGetStringDialog;
    runner.accept = &ReadField;
    runner.selectTextItem = kField;
    gTyped.clear();
    const i16 answer = RunDialog(runner);
    if (answer != 0) return 1;
    if (buf) {
        // strncpy adds no terminator when the text has 96 characters or more, so index 96 is set
        // by hand.
        std::strncpy(buf, gTyped.c_str(), 96);
        buf[96] = 0;
    }
    return 0;
}

} // namespace ormex
