/*
 * Folds modifier flags and held keys into one bit set: HeldKeyBits polls the platform and passes
 * the keys it finds to KeyBitsFrom.
 */
#include "render/held_keys.h"

#include <cctype>
#include <cstddef>

#include "platform/platform.h"

namespace ormex {

i32 KeyBitsFrom(u32 modifiers, const char *heldKeys) {
    i32 bits = 0;
    if (modifiers & 0x200) bits |= kKeyShift;
    if (modifiers & 0x1000) bits |= kKeyControl;
    if (modifiers & 0x800) bits |= kKeyOption;
    if (modifiers & 0x100) bits |= kKeyCommand;
    // A null or empty string adds nothing. Digits shift kKeyTorsion1: '3' gives 0x20 << 2 = 0x80.
    for (const char *p = heldKeys; p && *p; ++p) {
        const int c = std::toupper(static_cast<unsigned char>(*p));
        if (c == 'N' || c == '9')
            bits |= kKeyPhi;
        else if (c == 'C' || c == '0')
            bits |= kKeyPsi;
        else if (c >= '1' && c <= '5')
            bits |= kKeyTorsion1 << (c - '1');
    }
    return bits;
}

i32 HeldKeyBits(u32 modifiers) {
    // Room for nine keys and the closing zero.
    char held[10] = {};
    std::size_t n = 0;
    for (const char key : {'N', '9', 'C', '0', '1', '2', '3', '4', '5'})
        if (IsKeyDown(key)) held[n++] = key;
    return KeyBitsFrom(modifiers, held);
}

} // namespace ormex
