// Alerts and questions: the one way the program tells the user something or asks yes/no.
#include "core/alerts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

void (*gBlankGraphicWindHook)() = nullptr;
void (*gRefreshGraphicWindHook)() = nullptr;

bool InHardwareStereo() {
    return gStereoDisplay && gStereoType == 1;
}

namespace {

void BlankGraphicWind() {
    if (gBlankGraphicWindHook) gBlankGraphicWindHook();
}

void Refresh() {
    if (gRefreshGraphicWindHook) gRefreshGraphicWindHook();
}

constexpr i16 kAlertNoYes = 195;
constexpr i16 kAlertYesNo = 196;
constexpr i16 kAlertMessage = 199;

// An alert parameter holds at most 255 characters.
std::string Param(const char *text) {
    char buffer[256];
    std::strncpy(buffer, text ? text : "", 255);
    buffer[255] = 0;
    return buffer;
}

void ShowMessageAlert(AlertSpec &desc, u8 fatal) {
    InitCursor();
    desc.number = kAlertMessage;
    desc.buttons = {"OK"};
    desc.defaultItem = 1;
    desc.cancelItem = 0;
    if (fatal) {
        desc.kind = kStopAlert;
        RunAlert(desc);
        // The program ends at once: nothing is saved.
        std::exit(1);
    }
    desc.kind = kNoteAlert;
    const bool stereo = InHardwareStereo();
    if (stereo) BlankGraphicWind();
    RunAlert(desc);
    if (stereo) Refresh();
}

// The question's cancel item is its safe answer: Esc, Command-period, the close box, a
// pending quit signal and a scripted run with no answer for it all take that item.
i16 AskQuestion(i16 number, const char *text, const char *first, const char *second, i16 safeItem) {
    if (InHardwareStereo()) BlankGraphicWind();
    InitCursor();
    AlertSpec desc;
    desc.number = number;
    desc.kind = kCautionAlert;
    desc.params[0] = Param(text);
    desc.buttons = {first, second};
    desc.defaultItem = 1;
    desc.cancelItem = safeItem;
    return RunAlert(desc);
}

} // namespace

void ShowMessage(const char *text, u8 fatal) {
    AlertSpec desc;
    desc.params[0] = Param(text);
    ShowMessageAlert(desc, fatal);
}

void ShowMessageCode(const char *text, i32 number, u8 fatal) {
    AlertSpec desc;
    desc.params[0] = Param(text);
    desc.params[1] = " (";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    desc.params[2] = digits;
    desc.params[3] = ")";
    ShowMessageAlert(desc, fatal);
}

int AskUserYesNo(const char *text) {
    return AskQuestion(kAlertYesNo, text, "Yes", "No", 2) == 1 ? 1 : 0;
}

int AskUserNoYes(const char *text) {
    return AskQuestion(kAlertNoYes, text, "No", "Yes", 1) == 2 ? 1 : 0;
}

} // namespace ormex
