// Batch command files opened from outside the program.
#pragma once
#include "platform/types.h"

namespace ormex {

// The frame calls these through app/clients.h (IsBatchJobFile, DispachBatchJob), which
// InstallScriptClients fills:
// 1 when the file cannot be opened; 2 when it is not a batch file; 3 when its first line
// is exactly "please do" or "Please Do": the file has then been opened in a text window
// and run as a script from its top.
u16 DispatchBatchFile(const char *path);
// 1 when the file's first line is exactly "please do" or "Please Do", 0 when it is not,
// 2 when the file cannot be opened.
u16 IsBatchFile(const char *path);
// Installs the script language's routines into the frame.
void InstallScriptClients();

} // namespace ormex
