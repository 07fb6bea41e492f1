// The checked numbers of outside text: integers that never overflow (a number beyond the
// range is refused, however many digits it has) and fixed-column fields read from their own
// columns only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_numbers.h"

namespace ormex {
namespace {

TEST(TextNumbers, IntegersWithinTheirRange) {
    struct Case {
        const char *text;
        bool read;
        i32 value;     // when read
        int afterChar; // characters up to the end of the number, when read
    };
    const Case cases[] = {
        {"42", true, 42, 2},
        {"  \t-17 rest", true, -17, 6},
        {"+8", true, 8, 2},
        {"2147483647", true, INT32_MAX, 10},
        {"-2147483648", true, INT32_MIN, 11},
        {"0000000000000000000000000000012", true, 12, 31}, // leading zeros are no overflow
        {"2147483648", false, 0, 0},
        {"-2147483649", false, 0, 0},
        {"9999999999", false, 0, 0},                       // the ten-digit serial
        {"99999999999999999999999999999999", false, 0, 0}, // beyond 64 bits too
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"-", false, 0, 0},
        {"+-1", false, 0, 0},
        {"x12", false, 0, 0},
        {"12x45", true, 12, 2}, // as "%d" reads it: the digits before the letter
    };
    for (const Case &c : cases) {
        i32 v = 12345;
        const char *end = nullptr;
        EXPECT_EQ(ScanInteger(c.text, &v, &end), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(end - c.text, c.afterChar) << c.text;
            // The same value as the C library's conversion, an independent reading.
            EXPECT_EQ(std::strtoll(c.text, nullptr, 10), v) << c.text;
        } else {
            EXPECT_EQ(v, 12345) << c.text; // untouched
            EXPECT_EQ(end, nullptr) << c.text;
        }
    }
    // The limits of each type.
    u16 u = 0;
    EXPECT_TRUE(ScanInteger("65535", &u));
    EXPECT_EQ(u, 65535);
    EXPECT_FALSE(ScanInteger("65536", &u));
    EXPECT_FALSE(ScanInteger("-1", &u)); // an unsigned field takes no minus sign
    i64 big = 0;
    EXPECT_TRUE(ScanInteger("-9223372036854775808", &big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_TRUE(ScanInteger("9223372036854775807", &big));
    EXPECT_EQ(big, INT64_MAX);
    EXPECT_FALSE(ScanInteger("9223372036854775808", &big));
    EXPECT_FALSE(ScanInteger("18446744073709551616", &big));
    unsigned long ul = 0;
    EXPECT_FALSE(ScanInteger("18446744073709551615", &ul)); // beyond the 63 bits kept
    EXPECT_FALSE(ScanInteger("5", -3, 3, &big));
    EXPECT_TRUE(ScanInteger("-3", -3, 3, &big));
}

TEST(TextNumbers, IntegersOfALineCountAsScanfDoes) {
    int a = 0, b = 0, c = 0;
    const char *end = nullptr;
    EXPECT_EQ(ScanIntegers(" 1 -2  3 tail", &end, &a, &b, &c), 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 3);
    EXPECT_STREQ(end, " tail");
    // The count stops at the first one that cannot be read: one beyond the range ends it.
    EXPECT_EQ(ScanIntegers("7 9999999999 8", nullptr, &a, &b, &c), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(ScanIntegers("", nullptr, &a, &b), 0);
    short s = 0;
    EXPECT_EQ(ScanIntegers("40000 1", nullptr, &s, &a), 0); // beyond a short
}

TEST(TextNumbers, FieldsAreReadFromTheirOwnColumns) {
    // Three fields of eight columns, as the coordinates of an atom line.
    const std::string line = "  26.3371234.567-999.999 9999.999    ";
    const f64 want[] = {26.337, 1234.567, -999.999};
    for (int k = 0; k < 3; ++k) {
        f64 v = 0;
        ASSERT_TRUE(FieldReal(line.c_str(), line.size(), 8 * static_cast<std::size_t>(k), 8, &v));
        // The nearest double to the decimal text, as strtod gives it.
        EXPECT_EQ(v, want[k]) << k;
        EXPECT_EQ(v, std::strtod(line.substr(8 * static_cast<std::size_t>(k), 8).c_str(), nullptr));
    }
    struct Case {
        const char *field;
        bool read;
        f64 value;
    };
    const Case cases[] = {
        {"   1.5  ", true, 1.5}, // blanks after the number
        {"    +1.5", true, 1.5},  {"      .5", true, 0.5},      {"      1.", true, 1.0},
        {"  1.5e2 ", true, 150},  {" -2.0E-1", true, -0.2},     {"        ", false, 0},
        {"  1x.000", false, 0},   {"  1.2.3 ", false, 0},       {" 1.0 2  ", false, 0},
        {"  0x1p3 ", false, 0},   {"   -    ", false, 0},       {"   +-1  ", false, 0},
        {"\t1.000\t2", false, 0}, {"12345678", true, 12345678},
    };
    for (const Case &c : cases) {
        f64 v = -7;
        EXPECT_EQ(FieldReal(c.field, std::strlen(c.field), 0, 8, &v), c.read) << c.field;
        EXPECT_EQ(v, c.read ? c.value : -7) << c.field;
    }
    f64 v = 0;
    EXPECT_TRUE(FieldReal("     nan", 8, 0, 8, &v));
    EXPECT_TRUE(v != v);
    EXPECT_TRUE(FieldReal("  -1e999", 8, 0, 8, &v)); // beyond a double: as strtod reads it
    EXPECT_EQ(v, std::strtod("-1e999", nullptr));
    // Columns past the end of the line are blanks: a number cut short there is read, a
    // field that lies wholly past the end is a field of blanks.
    EXPECT_TRUE(FieldReal("ab   3.0", 8, 2, 8, &v));
    EXPECT_EQ(v, 3.0);
    EXPECT_FALSE(FieldReal("ab", 2, 2, 8, &v));

    i64 n = 0;
    EXPECT_TRUE(FieldInteger("  12 |", 6, 0, 5, 0, 100, &n));
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(FieldInteger(" 1 2 ", 5, 0, 5, 0, 100, &n));
    EXPECT_FALSE(FieldInteger("  101", 5, 0, 5, 0, 100, &n));
    EXPECT_FALSE(FieldInteger("99999999999999999999999", 23, 0, 23, INT64_MIN, INT64_MAX, &n));
    EXPECT_FALSE(FieldInteger("     ", 5, 0, 5, 0, 100, &n));
}

// A field holds digits and blanks only, and a sign where its range has negative values: a
// NUL byte inside the line (its length counts it) is a character like a letter.
TEST(TextNumbers, AFieldHoldsDigitsAndBlanksOnly) {
    i64 n = 0;
    struct Case {
        std::string line;
        i64 lo;
        bool read;
        i64 value;
    };
    const Case cases[] = {
        {" 36", 0, true, 36},
        {std::string("\0 3", 3), 0, false, 0},
        {std::string(" 3\0", 3), 0, false, 0},
        {" 3a", 0, false, 0},
        {" 3.", 0, false, 0},
        {" +3", 0, false, 0},
        {" -3", 0, false, 0},
        {" -3", -999, true, -3},
        {" +3", -999, true, 3},
        {"3 3", 0, false, 0},
        {"\t 3", 0, true, 3},
    };
    for (const Case &c : cases) {
        n = -1;
        EXPECT_EQ(FieldInteger(c.line.data(), c.line.size(), 0, 3, c.lo, 999, &n), c.read)
            << "\"" << c.line << "\"";
        if (c.read) {
            EXPECT_EQ(n, c.value);
        }
    }
    EXPECT_TRUE(FieldBlank("ab   cd", 7, 2, 3));
    EXPECT_TRUE(FieldBlank("ab", 2, 2, 3));
    EXPECT_FALSE(FieldBlank(std::string("ab \0 cd", 7).data(), 7, 2, 3));
}

} // namespace
} // namespace ormex
