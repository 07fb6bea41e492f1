// The held-keys bit set the mouse work reads: the event's modifier keys and the keys held
// down that choose what a drag turns (N or 9 phi, C or 0 psi, 1 to 5 chi1 to chi5). The
// frame's `DoGetKey` and the real-time torsion drag read it through the same mapping.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i32 kKeyShift = 0x1;
constexpr i32 kKeyControl = 0x2;
constexpr i32 kKeyOption = 0x4;
constexpr i32 kKeyPhi = 0x8;       // N or 9
constexpr i32 kKeyPsi = 0x10;      // C or 0
constexpr i32 kKeyTorsion1 = 0x20; // keys 1 to 5: 0x20, 0x40, 0x80, 0x100, 0x200
constexpr i32 kKeyCommand = 0x8000;

// The bits from event modifiers (Command 0x100, Shift 0x200, Option 0x800, Control 0x1000)
// and the keys held down (characters as typed, upper or lower case).
i32 KeyBitsFrom(u32 modifiers, const char *heldKeys);

// KeyBitsFrom with the keys the platform reports held down now.
i32 HeldKeyBits(u32 modifiers);

} // namespace ormex
