// The hybrid-36 numbers of PDB records: atom serials (ATOM, HETATM, CONECT) beyond 99999 and
// residue numbers beyond 9999, written and read back, so that files of more atoms or residues
// than the decimal columns hold read back as they were written.
#include "model/serials.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "core/text_numbers.h"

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

// base to the power k (k >= 0).
long Power(long base, int k) {
    long p = 1;
    while (k-- > 0)
        p *= base;
    return p;
}

} // namespace

const char *EncodeHybrid36(long value, int width, char *text) {
    const long decimalEnd = Power(10, width);
    text[width] = 0;
    if (value < decimalEnd && value > -(decimalEnd / 10)) {
        // "%*ld", right-justified.
        const bool negative = value < 0;
        unsigned long n = static_cast<unsigned long>(negative ? -value : value);
        int i = width - 1;
        do {
            text[i--] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (negative) text[i--] = '-';
        while (i >= 0)
            text[i--] = ' ';
        return text;
    }
    static const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const long top = Power(36, width - 1);
    const long block = 26 * top; // values of one letter case
    long n = value - decimalEnd;
    const char *digits = kUpper;
    if (n >= block) {
        n -= block;
        digits = kLower;
    }
    if (value < 0 || n >= block) {
        for (int i = 0; i < width; ++i)
            text[i] = '*';
        return text;
    }
    n += 10 * top; // the first digit is a letter
    for (int i = width - 1; i >= 0; --i) {
        text[i] = digits[n % 36];
        n /= 36;
    }
    return text;
}

long ReadResidueNumber(const char *field, std::size_t n) {
    long number = 0;
    if (DecodeHybrid36(field, n, 4, &number)) return number;
    return std::strtol(std::string(field, n).c_str(), nullptr, 10);
}

bool DecodeSerial(const char *field, std::size_t n, long *value) {
    return DecodeHybrid36(field, n, 5, value);
}

bool DecodeHybrid36(const char *field, std::size_t n, int width, long *value) {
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

    // Decimal, with an optional sign (a number beyond the range of a long is none).
    i64 decimal = 0;
    if (FieldInteger(s, len, 0, len, LONG_MIN, LONG_MAX, &decimal)) {
        *value = static_cast<long>(decimal);
        return true;
    }

    // Hybrid-36: width characters, the first a letter; upper case first, then lower case.
    if (width < 1 || width > 5 || len != static_cast<std::size_t>(width) ||
        !(IsUpper(s[0]) || IsLower(s[0])))
        return false;
    const bool upper = IsUpper(s[0]);
    long v = 0;
    for (std::size_t k = 0; k < len; ++k) {
        const int d = Digit36(s[k], upper);
        if (d < 0) return false;
        v = v * 36 + d;
    }
    const long top = Power(36, width - 1);
    v = v - 10 * top + Power(10, width); // "A0000" is 100000, "A000" 10000
    if (!upper) v += 26 * top;           // "a0000" follows "ZZZZZ"
    *value = v;
    return true;
}

NumberField ReadNumberField(const char *line, std::size_t len, std::size_t first, std::size_t width,
                            int hybridWidth, long *value) {
    if (FieldBlank(line, len, first, width)) return NumberField::kBlank;
    std::string field(width, ' ');
    for (std::size_t k = 0; k < width && first + k < len; ++k)
        field[k] = line[first + k];
    if (field.find('\0') != std::string::npos) return NumberField::kBad;
    if (field.find_first_not_of(" *") == std::string::npos) return NumberField::kBlank;
    return DecodeHybrid36(field.data(), field.size(), hybridWidth, value) ? NumberField::kNumber
                                                                          : NumberField::kBad;
}

NumberField ReadSerialField(const char *line, std::size_t len, std::size_t first, std::size_t width,
                            long *value) {
    const NumberField read = ReadNumberField(line, len, first, width, 5, value);
    if (read != NumberField::kNumber) return read;
    for (std::size_t k = first; k < first + width && k < len; ++k)
        if (line[k] == '+' || line[k] == '-') return NumberField::kBad;
    return read;
}

} // namespace ormex
