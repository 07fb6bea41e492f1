// Numbers read from outside text (structure files, sequence files, maps, lists, the answers
// of other programs), checked: a number beyond the range of its field is refused like any
// text that is not a number, never wrapped or cut into another value; a fixed-column field is
// read from its own columns only, so that a number filling its field never runs into the
// next one.
#pragma once
#include <cstddef>
#include <limits>
#include <type_traits>

#include "platform/types.h"

namespace ormex {

// An integer as the "%d" conversion reads it: blanks (space, tab, line ends) skipped, an
// optional sign, then decimal digits. On success *value holds it and *end, when given, points
// after its last digit. False, with *value and *end untouched, when there is no digit or when
// the number lies outside [lo, hi] (however many digits it has: no overflow).
bool ScanInteger(const char *text, i64 lo, i64 hi, i64 *value, const char **end = nullptr);

// The same within the range of T (an unsigned T refuses a minus sign).
template <typename T> bool ScanInteger(const char *text, T *value, const char **end = nullptr) {
    static_assert(std::is_integral_v<T>);
    constexpr i64 lo = static_cast<i64>(std::numeric_limits<T>::min());
    constexpr i64 hi = std::numeric_limits<T>::max() > static_cast<u64>(INT64_MAX)
                           ? INT64_MAX
                           : static_cast<i64>(std::numeric_limits<T>::max());
    i64 v = 0;
    if (!ScanInteger(text, lo, hi, &v, end)) return false;
    *value = static_cast<T>(v);
    return true;
}

// The integers of a line as "%d %d ..." reads them: each one after the end of the one before
// (blanks between). The count read before the first that cannot be read, as sscanf answers;
// *end, when given, points after the last one read.
template <typename... T> int ScanIntegers(const char *text, const char **end, T *...values) {
    int count = 0;
    bool going = true;
    auto one = [&](auto *v) {
        if (going && ScanInteger(text, v, &text))
            ++count;
        else
            going = false;
    };
    (one(values), ...);
    if (end) *end = text;
    return count;
}

// Columns [first, first + width) of a line of len characters (counted from 0; columns past
// the end of the line are blanks) as one integer with blanks around it: digits, with a sign
// before them only when the range holds negative numbers (lo < 0). False for a field of
// blanks, a field holding anything else (a letter, a '.', a NUL byte of the line, a sign in
// a field of counts) and a number outside [lo, hi]. Every fixed-column integer of the
// structure and compound readers is read by it, with len the length of the line as read
// (ReadTextLine's length), so that a NUL inside the line is a character of its field.
bool FieldInteger(const char *line, std::size_t len, std::size_t first, std::size_t width, i64 lo,
                  i64 hi, i64 *value);

// Whether columns [first, first + width) of a line of len characters hold blanks only
// (columns past the end of the line are blanks): a field left empty.
bool FieldBlank(const char *line, std::size_t len, std::size_t first, std::size_t width);

// The same field as one real number with blanks around it: a sign, digits with or without a
// decimal point, an optional exponent; "nan" and "inf" are read as such (callers decide what
// they mean). False for a field of blanks or one holding anything else ("1.2.3", "12a",
// "1.0 2", a hexadecimal number).
bool FieldReal(const char *line, std::size_t len, std::size_t first, std::size_t width, f64 *value);

} // namespace ormex
