// Alerts and questions: the one way the program tells the user something or asks yes/no.
#include "core/alerts.h"
#include "core/stereo.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

void (*gBlankGraphicWindHook)() = nullptr;
void (*gRefreshGraphicWindHook)() = nullptr;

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

// An alert parameter holds the caller's whole text, however long.
std::string Param(const char *text) {
    return text ? text : "";
}

// The open OneReportPerJob scopes and what their job has reported.
u32 gJobDepth = 0;
std::set<std::string> gJobReports;

// False for a note the open job has shown already; else it counts as shown.
bool FirstInJob(const std::string &what) {
    return gJobDepth == 0 || gJobReports.insert(what).second;
}

std::string NoteText(const AlertSpec &desc) {
    std::string text = "note:";
    for (const std::string &p : desc.params)
        text += p + '\n';
    return text;
}

void ShowMessageAlert(AlertSpec &desc, u8 fatal) {
    if (!fatal && !FirstInJob(NoteText(desc))) return;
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
    RunAlertOverView(desc, true);
}

// The question's cancel item is its safe answer: Esc, Command-period, the close box, a
// pending quit signal and a scripted run with no answer for it all take that item.
i16 AskQuestion(i16 number, const char *text, const char *first, const char *second, i16 safeItem) {
    InitCursor();
    AlertSpec desc;
    desc.number = number;
    desc.kind = kCautionAlert;
    desc.params[0] = Param(text);
    desc.buttons = {first, second};
    desc.defaultItem = 1;
    desc.cancelItem = safeItem;
    return RunAlertOverView(desc, false);
}

} // namespace

i16 RunAlertOverView(AlertSpec &desc, bool refreshAfter) {
    const bool stereo = InHardwareStereo();
    if (stereo) BlankGraphicWind();
    const i16 item = RunAlert(desc);
    if (stereo && refreshAfter) Refresh();
    return item;
}

OneReportPerJob::OneReportPerJob() {
    ++gJobDepth;
}

OneReportPerJob::~OneReportPerJob() {
    if (gJobDepth > 0 && --gJobDepth == 0) gJobReports.clear();
}

bool FirstReportInJob(const char *key) {
    return FirstInJob(std::string("key:") + (key ? key : ""));
}

void ShowMessage(const char *text, u8 fatal) {
    AlertSpec desc;
    desc.params[0] = Param(text);
    ShowMessageAlert(desc, fatal);
}

void ShowLineMessage(const char *what, u32 lineNumber, const char *line, const char *file) {
    if (lineNumber == 0) {
        ShowMessage(what, 0);
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s (line %u of the %s): %.120s", what,
                  static_cast<unsigned>(lineNumber), file, line ? line : "");
    ShowMessage(text, 0);
}

void ShowMessageCode(const char *text, i32 number, u8 fatal) {
    AlertSpec desc;
    desc.params[0] = Param(text);
    desc.params[1] = "  (";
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
