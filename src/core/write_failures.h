// Writes that failed during the run, and installation data found damaged: the message that
// says so, and the note that makes a run without a screen end with a failure status.
#pragma once

namespace ormex {

// A write that failed (a file that could not be made, filled or put in place): the run
// remembers it, so that a run without a screen ends with a failure status. The message
// itself is the caller's; ReportFailedWrite shows it (ShowMessage) and notes the failure.
void NoteFailedWrite();
void ReportFailedWrite(const char *text);
// Whether a write failed since the start of the run (or the last clear, for the tests).
bool AnyWriteFailed();
// Forgets the failed writes, the damaged data and the failed transfers (the start of a run,
// the tests).
void ClearFailedWrites();

// Installation data the program needs (the rotamer library, a force-field file, the
// substitution matrix of the settings) found damaged when it was read: the run remembers it,
// so that a run without a screen that went on without the data (or with the built-in
// substitute) ends with a failure status. The message that names the file and the damage is
// the reader's.
void NoteDamagedData();
bool AnyDataDamaged();

// A download the user asked for (the Import command, a script's "open ... from" a server)
// that did not come: the server could not be reached, answered with an error, cut its reply
// or passed a bound of the transfer. ReportFailedTransfer shows the message and notes the
// failure, so that a run without a screen ends with a failure status. A transfer the user
// stopped (Esc, the progress window's cancel) is no failure, and a quit signal ends the run
// with a status of its own.
void ReportFailedTransfer(const char *text);
bool AnyTransferFailed();

} // namespace ormex
