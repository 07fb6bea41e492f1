// Alerts, questions, the progress window and the numbered message table: the one way
// every part of the program tells the user something or asks a yes/no question.
#pragma once
#include "platform/types.h"

namespace ormex {

// The program's single message alert. fatal 0: a note with OK, the caller goes on;
// non-zero: a stop alert, then the program ends at once without saving. Within a
// OneReportPerJob scope a note whose text the job has already shown is not shown again.
void ShowMessage(const char *text, u8 fatal);
// As ShowMessage, with " (number)" after the text.
void ShowMessageCode(const char *text, i32 number, u8 fatal);
// A note about one line of a file the user gave: "what (line N of the <file>): <the line>",
// the line cut at 120 characters (N counted from 1). lineNumber 0 (no line known): `what`
// alone, as ShowMessage shows it.
void ShowLineMessage(const char *what, u32 lineNumber, const char *line, const char *file);
// 1 when the user answers yes, else 0 (Yes is the default button).
int AskUserYesNo(const char *text);
// 1 when the user answers yes, else 0 (No is the default button).
int AskUserNoYes(const char *text);
// Opens the progress window when closed, shows message `index` and a bar at done/total.
// Returns 1 when the user asked to stop (Esc or Command-period), else 0.
int DoProgressDlog(u16 index, f64 total, f64 done);

// A job that repeats a step which can report the same thing each time (the force field
// prepared again for a loop of a list, for each gap of a model, for a residue an optimiser
// scores) reports each thing once: while a scope lives, a note (ShowMessage, ShowMessageCode,
// fatal 0) whose text was already shown within it is left out, and FirstReportInJob answers
// true only the first time for its key. Scopes nest; the outermost one is the job.
class OneReportPerJob {
  public:
    OneReportPerJob();
    ~OneReportPerJob();
    OneReportPerJob(const OneReportPerJob &) = delete;
    OneReportPerJob &operator=(const OneReportPerJob &) = delete;
};
// True when the report named `key` is to be given now: always outside a job, the first time
// within one.
bool FirstReportInJob(const char *key);

// Copies fixed text number `index` of the message table into buffer (a C string).
void MyGetIndString(char *buffer, u16 index);

// In hardware stereo the graphic window is painted with the background colour before an
// alert or dialog and its picture copied back after it. The application installs these
// at start-up (null: nothing to do).
extern void (*gBlankGraphicWindHook)();
extern void (*gRefreshGraphicWindHook)();

struct AlertSpec;
// Every alert of the program goes through this: in hardware stereo (InHardwareStereo) the
// graphic window is blanked first, so that the alert can be read over the full-screen view,
// and, with refreshAfter, its picture is put back once the alert is answered (the yes/no
// questions leave that to the caller's next redraw). The item hit.
i16 RunAlertOverView(AlertSpec &desc, bool refreshAfter);

} // namespace ormex
