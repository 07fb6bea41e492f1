#include "core/write_failures.h"

#include "core/alerts.h"
#include "core/reset.h"

namespace ormex {

namespace {
bool gWriteFailed = false;
bool gDataDamaged = false;
// A new run (or test) starts without failed writes or damaged data.
void ResetWriteFailures() {
    gWriteFailed = false;
    gDataDamaged = false;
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
    gDataDamaged = false;
}

void NoteDamagedData() {
    gDataDamaged = true;
}

bool AnyDataDamaged() {
    return gDataDamaged;
}

} // namespace ormex
