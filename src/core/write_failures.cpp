/*
 * Keeps three flags for the run (failed writes, damaged data, failed transfers) that the note and
 * report functions raise. A flag tells only that something happened, not how often, and it stays
 * up until ClearFailedWrites or the reset of all globals lowers all three together.
 */
#include "core/write_failures.h"

#include "core/alerts.h"
#include "core/reset.h"

namespace ormex {

namespace {
bool gWriteFailed = false;
bool gDataDamaged = false;
bool gTransferFailed = false;
// A new run (or test) starts without failed writes, damaged data or failed transfers.
void ResetWriteFailures() {
    gWriteFailed = false;
    gDataDamaged = false;
    gTransferFailed = false;
}
GlobalResetRegistrar gResetWriteFailures(&ResetWriteFailures, 50);
} // namespace

void NoteFailedWrite() {
    gWriteFailed = true;
}

void ReportFailedWrite(const char *text) {
    // The message is shown first, then the failure is noted.
    ShowMessage(text, 0);
    NoteFailedWrite();
}

bool AnyWriteFailed() {
    return gWriteFailed;
}

void ClearFailedWrites() {
    gWriteFailed = false;
    gDataDamaged = false;
    gTransferFailed = false;
}

void NoteDamagedData() {
    gDataDamaged = true;
}

bool AnyDataDamaged() {
    return gDataDamaged;
}

void ReportFailedTransfer(const char *text) {
    ShowMessage(text, 0);
    gTransferFailed = true;
}

bool AnyTransferFailed() {
    return gTransferFailed;
}

} // namespace ormex
