// The problem file of a force-field assembly ("error_list" + n + ".txt" in the temporary
// folder): what the assembly and the topology loader could not do, one line each.
#pragma once
#include <cstdio>
#include <string>

#include "platform/types.h"

namespace ormex {

extern FILE *errorfile;   // the open problem file, or null
extern u8 errorflag;      // something worth showing was written
extern u32 gNbError_list; // numbers the problem files of the run

// Appends text to the problem file (nothing when it is not open); worthShowing sets
// errorflag.
void WriteProblem(const std::string &text, bool worthShowing = true);

} // namespace ormex
