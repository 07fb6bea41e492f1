// Writes that failed during the run: the message that says so, and the note that makes a
// run without a screen end with a failure status.
#pragma once

namespace ormex {

// A write that failed (a file that could not be made, filled or put in place): the run
// remembers it, so that a run without a screen ends with a failure status. The message
// itself is the caller's; ReportFailedWrite shows it (ShowMessage) and notes the failure.
void NoteFailedWrite();
void ReportFailedWrite(const char *text);
// Whether a write failed since the start of the run (or the last clear, for the tests).
bool AnyWriteFailed();
void ClearFailedWrites();

} // namespace ormex
