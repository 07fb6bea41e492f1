// Checked numbers of outside text: integers that never overflow, fixed-column fields read
// from their own columns.
#include "core/text_numbers.h"

#include <charconv>
#include <system_error>

namespace ormex {

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The field's characters without the blanks around them: [*from, *to).
void TrimField(const char *line, std::size_t len, std::size_t first, std::size_t width,
               const char **from, const char **to) {
    std::size_t a = first < len ? first : len;
    std::size_t b = first + width < len ? first + width : len;
    while (a < b && IsBlank(line[a]))
        ++a;
    while (b > a && IsBlank(line[b - 1]))
        --b;
    *from = line + a;
    *to = line + b;
}

// An integer of [p, stop) (stop null: up to the first character that is not a digit):
// sign and digits, the magnitude held without overflow.
bool Integer(const char *p, const char *stop, i64 lo, i64 hi, i64 *value, const char **end) {
    auto inside = [stop](const char *q) { return !stop || q < stop; };
    auto more = [&](const char *q) { return inside(q) && IsDigit(*q); };
    const bool negative = inside(p) && *p == '-';
    if (inside(p) && (*p == '+' || *p == '-')) ++p;
    if (!more(p)) return false;
    // Past 2^63 the magnitude is out of every range: the digits are read to their end, the
    // value is no longer grown.
    constexpr u64 kCap = static_cast<u64>(INT64_MAX) + 1;
    u64 magnitude = 0;
    for (; more(p); ++p)
        magnitude = magnitude > kCap / 10 ? kCap + 1 : magnitude * 10 + static_cast<u64>(*p - '0');
    if (magnitude > kCap) return false;
    i64 v;
    if (negative)
        v = magnitude == kCap ? INT64_MIN : -static_cast<i64>(magnitude);
    else if (magnitude == kCap)
        return false;
    else
        v = static_cast<i64>(magnitude);
    if (v < lo || v > hi) return false;
    *value = v;
    if (end) *end = p;
    return true;
}

} // namespace

bool ScanInteger(const char *text, i64 lo, i64 hi, i64 *value, const char **end) {
    if (!text || !value) return false;
    while (IsBlank(*text))
        ++text;
    return Integer(text, nullptr, lo, hi, value, end);
}

bool FieldInteger(const char *line, std::size_t len, std::size_t first, std::size_t width, i64 lo,
                  i64 hi, i64 *value) {
    if (!line || !value) return false;
    const char *from, *to;
    TrimField(line, len, first, width, &from, &to);
    // A field of counts (no negative value) holds digits only.
    if (lo >= 0 && from < to && (*from == '+' || *from == '-')) return false;
    const char *after = nullptr;
    i64 v = 0;
    if (!Integer(from, to, lo, hi, &v, &after) || after != to) return false;
    *value = v;
    return true;
}

bool FieldBlank(const char *line, std::size_t len, std::size_t first, std::size_t width) {
    const char *from, *to;
    TrimField(line, len, first, width, &from, &to);
    return from == to;
}

bool FieldReal(const char *line, std::size_t len, std::size_t first, std::size_t width,
               f64 *value) {
    if (!line || !value) return false;
    const char *from, *to;
    TrimField(line, len, first, width, &from, &to);
    const bool negative = from < to && *from == '-';
    if (from < to && (*from == '+' || *from == '-')) ++from;
    // from_chars takes no sign of its own here (a second sign is refused) and no
    // hexadecimal form; it rounds as strtod does.
    if (from == to || *from == '+' || *from == '-') return false;
    f64 v = 0;
    const auto r = std::from_chars(from, to, v, std::chars_format::general);
    if (r.ec != std::errc{} || r.ptr != to) {
        // Beyond the range of a double: from_chars reports it and leaves v; read the text as
        // strtod would (an infinity or a zero), which the callers judge like any other value.
        if (r.ec != std::errc::result_out_of_range || r.ptr != to) return false;
        bool big = false;
        for (const char *q = from; q < to && *q != 'e' && *q != 'E'; ++q)
            if (*q >= '1' && *q <= '9') big = true;
        const char *e = from;
        while (e < to && *e != 'e' && *e != 'E')
            ++e;
        // An exponent that overflows is positive, one that underflows negative.
        v = (e < to && e + 1 < to && e[1] == '-') || !big ? 0.0
                                                          : std::numeric_limits<f64>::infinity();
    }
    *value = negative ? -v : v;
    return true;
}

} // namespace ormex
