// The element radii file over the built-in radii of the element table.
#include "core/reset.h"
#include "model/radii.h"
#include "model/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ormex {
namespace {

// Indices into periodicTable, equal here to the atomic numbers. The first test checks the symbols
// found at the C, Cl, Ca and S rows, since the other tests address radii by these numbers.
constexpr int kC = 6, kCl = 17, kCa = 20, kS = 16, kH = 1;

class RadiiFile : public ::testing::Test {
  protected:
    std::string path;
    // Radii in table order, so builtIn[i] belongs to periodicTable[i]; Changed() relies on that
    // pairing.
    std::vector<f32> builtIn;

    void SetUp() override {
        ResetAllGlobals();
        // The copy is taken after the reset and before a test reads a file, so it can serve as the
        // baseline.
        for (const ElementRecord &e : periodicTable)
            builtIn.push_back(e.radius);
        path = (std::filesystem::temp_directory_path() /
                (std::string("ormex_radii_") +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string &text) {
        // Binary mode keeps CR and LF bytes exactly as a case spells them, and truncation drops
        // the previous case's text. The stream closes on return, so the file is complete before
        // the reader opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Rows whose radius differs from the built-in one.
    std::vector<int> Changed() const {
        std::vector<int> rows;
        // The comparison is exact, and a row set again to its built-in value goes unnoticed, so a
        // case needs a radius that differs from the built-in one.
        for (int i = 0; i < kNbElements; ++i)
            if (periodicTable[i].radius != builtIn[i]) rows.push_back(i);
        return rows;
    }
};

TEST_F(RadiiFile, ElementRowsAreWhereTheTestsExpectThem) {
    EXPECT_STREQ(periodicTable[kC].symbol, "C");
    EXPECT_STREQ(periodicTable[kCl].symbol, "Cl");
    EXPECT_STREQ(periodicTable[kCa].symbol, "Ca");
    EXPECT_STREQ(periodicTable[kS].symbol, "S");
}

TEST_F(RadiiFile, LinesAndTheRadiiTheyChange) {
    struct Case {
        const char *what;
        const char *body; // after the header line
        std::vector<std::pair<int, f32>> changes;
    };
    // Symbols are matched on at most two characters, the second without regard to case: "Carbon"
    // is cut to "Ca" and changes row 20, not row 6, while "cl" matches nothing.
    const std::vector<Case> cases = {
        {"header only", "", {}},
        {"column titles", "Symbol\tRadius\n", {}},
        {"two-letter symbol", "Cl\t1.234\n", {{kCl, 1.234f}}},
        {"lower-case first letter", "cl\t1.234\n", {}},
        {"upper-case second letter counts as lower", "CL\t1.234\n", {{kCl, 1.234f}}},
        {"one-letter symbol", "C\t1.321\n", {{kC, 1.321f}}},
        {"only two characters count", "Carbon\t1.321\n", {{kCa, 1.321f}}},
        {"empty line", "\n", {}},
        {"symbol without radius", "C\n", {}},
        {"radius not a number", "C\tabc\n", {}},
        {"comment line", "# C 1.999\n", {}},
        {"several lines, CR LF ends",
         "C\t1.321\r\nS\t1.432\r\nH\t0.987\r\n",
         {{kC, 1.321f}, {kS, 1.432f}, {kH, 0.987f}}},
        {"CR ends", "C\t1.321\rS\t1.432\r", {{kC, 1.321f}, {kS, 1.432f}}},
        {"blanks instead of a tab", "S   1.543\n", {{kS, 1.543f}}},
        {"last line without line end", "S\t1.432\nC\t1.111", {{kS, 1.432f}, {kC, 1.111f}}},
        {"zero radius", "C\t0\n", {}},
        {"negative radius", "C\t-1.5\n", {}},
        {"absurd radius", "C\t1e9\n", {}},
        {"not a number at all", "C\tnan\n", {}},
        {"later line wins", "C\t1.111\nC\t1.999\n", {{kC, 1.999f}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, radii changed by one case would still show up in Changed() for the next.
        ResetPeriodicTable();
        Write(std::string("element radii\n") + c.body);
        ReadPeriodicTableFrom(path.c_str());
        std::vector<int> expectedRows;
        for (const auto &[row, r] : c.changes) {
            EXPECT_FLOAT_EQ(periodicTable[row].radius, r) << periodicTable[row].symbol;
            if (std::find(expectedRows.begin(), expectedRows.end(), row) == expectedRows.end())
                expectedRows.push_back(row);
        }
        // Changed() lists rows in ascending order and once each. The case that sets S before C
        // collects {16, 6}, which must become {6, 16} to compare equal.
        std::sort(expectedRows.begin(), expectedRows.end());
        EXPECT_EQ(Changed(), expectedRows);
    }
}

TEST_F(RadiiFile, FirstLineIsAlwaysTheHeader) {
    // The same kind of line changes carbon when it follows a header; as the first line it is
    // skipped.
    Write("C\t1.5\n");
    EXPECT_EQ(ReadPeriodicTableFrom(path.c_str()), 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(RadiiFile, MissingFileChangesNothing) {
    EXPECT_EQ(ReadPeriodicTableFrom((path + ".none").c_str()), 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(RadiiFile, ShippedFileIsReadWhenPresent) {
    const std::string shipped = std::string(ORMEX_BIN_DIR) + "/usrstuff/atm_radius.txt";
    if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no shipped radii file";
    ReadPeriodicTableFrom(shipped.c_str());
    // Starts at hydrogen; row 0 lies before the first element.
    for (int i = 1; i < kNbElements; ++i) {
        EXPECT_GT(periodicTable[i].radius, 0.0f) << i;
        EXPECT_LE(periodicTable[i].radius, kMaxElementRadius) << i;
    }
}

} // namespace
} // namespace ormex
