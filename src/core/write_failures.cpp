#include "core/write_failures.h"

#include "core/alerts.h"
#include "core/reset.h"

namespace ormex {

namespace {
bool gWriteFailed = false;
// A new run (or test) starts without failed writes.
void ResetWriteFailures() {
    gWriteFailed = false;
}
GlobalResetRegistrar gResetWriteFailures(&ResetWriteFailures, 50);
} // namespace

void NoteFailedWrite() {
    gWriteFailed = true;
}

void ReportFailedWrite(const char *text) {
    ShowMessage(text, 0);
    NoteFailedWrite();
}

bool AnyWriteFailed() {
    return gWriteFailed;
}

void ClearFailedWrites() {
    gWriteFailed = false;
}

} // namespace ormex
