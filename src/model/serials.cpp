// Decoding the serial numbers of ATOM, HETATM and CONECT records: decimal, or hybrid-36
// beyond 99999, so that files of more than 99999 atoms read back as they were written.
#include "model/serials.h"

namespace ormex {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// Value of one base-36 digit of one letter case; -1 when the character is not one.
int Digit36(char c, bool upper) {
    if (IsDigit(c)) return c - '0';
    if (upper && IsUpper(c)) return c - 'A' + 10;
    if (!upper && IsLower(c)) return c - 'a' + 10;
    return -1;
}

} // namespace

bool DecodeSerial(const char *field, std::size_t n, long *value) {
    if (!field || !value) return false;
    std::size_t first = 0;
    while (first < n && field[first] == ' ')
        ++first;
    std::size_t end = first;
    while (end < n && field[end] != 0 && field[end] != ' ')
        ++end;
    for (std::size_t k = end; k < n && field[k] != 0; ++k)
        if (field[k] != ' ') return false; // more than one word
    const std::size_t len = end - first;
    if (len == 0) return false;
    const char *s = field + first;

    // Decimal, with an optional sign.
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i < len) {
        bool digits = true;
        for (std::size_t k = i; k < len; ++k)
            digits = digits && IsDigit(s[k]);
        if (digits) {
            long v = 0;
            for (std::size_t k = i; k < len; ++k)
                v = v * 10 + (s[k] - '0');
            *value = s[0] == '-' ? -v : v;
            return true;
        }
    }

    // Hybrid-36: five characters, the first a letter; upper case first, then lower case.
    if (len != 5 || !(IsUpper(s[0]) || IsLower(s[0]))) return false;
    const bool upper = IsUpper(s[0]);
    long v = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        const int d = Digit36(s[k], upper);
        if (d < 0) return false;
        v = v * 36 + d;
    }
    const long power4 = 36L * 36 * 36 * 36;
    v = v - 10 * power4 + 100000; // "A0000" is 100000
    if (!upper) v += 26 * power4; // "a0000" follows "ZZZZZ"
    *value = v;
    return true;
}

} // namespace ormex
