// The statements that end a run, and the run's own bookkeeping.
#include "core/redraw.h"
#include "script/actions.h"
#include "script/interp.h"
#include "script/menus.h"
#include "script/vars.h"

namespace ormex {

void ClearFunctionArgs();
void ClearCommandItems();

void ThankYou() {
    // The end of the script inside a block or a do-loop: the script is cut short or lacks
    // a closing brace.
    if (gCurBlock > 0) ScriptFail("a block is not closed (missing '}')");
    for (i32 k = 1; k <= gScriptCurLoop; ++k)
        if (gScriptLoopIsDo[k]) ScriptFail("a do loop is not closed (missing '} while')");
    ScriptNotice("Thank you for using ormex.");
    gMustRedrawWindow |= kRedrawSelectionViews;
    freeScriptMemeory();
    SetRunResult(0);
}

bool Stop(bool silent) {
    if (!Exec()) return false;
    gMustRedrawWindow |= kRedrawSelectionViews;
    if (!silent) {
        char text[64];
        std::snprintf(text, sizeof text, "script stopped at line %d", gScriptStopLine);
        ScriptNotice(text);
    }
    SetRunResult(silent ? 0 : 2);
    NoteStopForResume();
    return true;
}

bool TypedCommandEnd() {
    if (!Exec()) return false;
    gMustRedrawWindow |= kRedrawSelectionViews;
    SetRunResult(0);
    return true;
}

void BeginRunState() {
    ClearFunctionArgs();
    ClearCommandItems();
    // No assignment spans two runs: a target left by a run that ended between the two
    // halves of an assignment is dropped.
    gStackDepth = 0;
    // A call whose jump failed leaves no "{" to expect.
    expect_left_curly = 0;
}

void EndRunState() {
    ClearFunctionArgs();
    ClearCommandItems();
}

} // namespace ormex
