// One function that returns all global state of the program to its state at start, so that
// tests (and the "close everything" paths) never inherit state. Every test fixture calls
// ResetAllGlobals() first.
//
// Modules add their own reset with RegisterGlobalReset. The simplest way is a registrar object
// in the same source file that defines the module's globals, so that the reset is linked in
// exactly when the globals are:
//
//     static GlobalResetRegistrar gResetMine(&ResetMyGlobals, 50);
//
// Resets run by ascending priority, then in registration order. Priorities used: 0 the
// layers (disposed of first), 5 the frame, 10 factory settings, 20 colour indices, 50
// default for the rest, 55 window geometry.
#pragma once

namespace ormex {

using GlobalResetFn = void (*)();

// Adds fn to the resets (registering the same function twice keeps one entry).
void RegisterGlobalReset(GlobalResetFn fn, int priority = 50);
// Runs every registered reset: the model's (DisposeAll, every layer entry back to its empty
// state, nbLayer -1, element table, path buffer) first, then the others by priority.
void ResetAllGlobals();

struct GlobalResetRegistrar {
    GlobalResetRegistrar(GlobalResetFn fn, int priority = 50) { RegisterGlobalReset(fn, priority); }
};

} // namespace ormex
