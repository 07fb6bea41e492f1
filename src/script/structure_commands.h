// The commands of scripts that change or measure structures: superposition and RMS,
// editing and closing layers' contents, computations, docking, moving and modelling, and the
// view's turn and zoom. Each hands its work to the engine of its subsystem; a command whose
// engine is not built yet parses and stops the script when it runs, naming itself.
#pragma once
#include <vector>

#include "script/commands.h"

namespace ormex {

// The layer of a selection variable (as stored: a user-selection bit) or selection value (a
// selection level), whose members become the layer's current selection (group flag 0x10 set
// on them, cleared on the other groups): what the commands that take "$s" act on. "var does
// not contain a selection" for another value.
i16 TakeSelection(const ScriptValue &v);

// The superposition of moving onto reference with the atoms of option ("CA", "backbone",
// "all"): with alignment a sequence alignment first, then the iterative magic fit, retried
// on each alignment block when the whole fails. 1 when a fit succeeded, else 0 (also for an
// unknown option, after the note "unknown using option").
i32 ScriptSuperpose(i16 reference, i16 moving, const char *option, bool withAlignment);

// The command table's entries of this file.
std::vector<ScriptCommand> StructureCommands();

} // namespace ormex
