// Record scanning: atom-line conversions, alternate locations, residue boundaries and the
// other records of the format and of the program's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/view.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AtomLine;

class ScanTest : public testing_util::LoadTest {};

// A complete alanine residue numbered n, its N at x0.
std::string Ala(int serial, int n, f64 x0, char chain = 'A', char alt = ' ', f64 occ = 1.0,
                f64 b = 20.0) {
    return AtomLine("ATOM", serial, " N  ", "ALA", chain, n, x0, 0, 0, occ, b, alt) +
           AtomLine("ATOM", serial + 1, " CA ", "ALA", chain, n, x0 + 1.458, 0, 0, occ, b, alt) +
           AtomLine("ATOM", serial + 2, " C  ", "ALA", chain, n, x0 + 2.0, 1.4, 0, occ, b, alt) +
           AtomLine("ATOM", serial + 3, " O  ", "ALA", chain, n, x0 + 1.4, 2.45, 0, occ, b, alt) +
           AtomLine("ATOM", serial + 4, " CB ", "ALA", chain, n, x0 + 2.0, -0.77, 1.2, occ, b, alt);
}

TEST_F(ScanTest, OccupancyAndBfactorConversions) {
    gPartialOccupancyWarning = 1;
    gPdbReader.log = log_;
    struct Case {
        std::string occ, b; // the text of columns 55-60 and 61-66
        u16 occupancy, bfactor;
        const char *logged;
    };
    const Case cases[] = {
        {"  0.50", " 12.34", 50, 1234,
         "Partial occupancy:  0.50 for atom  CA  of ALA    7 of chain 'A'"},
        {"  1.00", "  0.00", 100, 0,
         "Unrealistic B-factor:  0.00 for atom  CA  of ALA    7 of chain 'A'"},
        {"  1.00", " -1.00", 100, 0, "Unrealistic B-factor:  0.00"},
        {"   1  ", "   20 ", 100, 9999, nullptr},  // no decimal point in columns 58 and 64
        {"  1.00", "999.99", 100, 65535, nullptr}, // kept within the 16-bit field
    };
    for (const Case &c : cases) {
        std::string line = AtomLine("ATOM", 2, " CA ", "ALA", 'A', 7, 1, 2, 3);
        line.replace(54, 6, c.occ);
        line.replace(60, 6, c.b);
        ormex::AtomLine a{};
        long before = std::ftell(log_);
        ASSERT_TRUE(ParseAtomLine(line.c_str(), a)) << line;
        EXPECT_EQ(a.occupancy, c.occupancy) << line;
        EXPECT_EQ(a.bfactor, c.bfactor) << line;
        std::string log = Log().substr(static_cast<size_t>(before));
        std::fseek(log_, 0, SEEK_END);
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// Each coordinate is read from its own eight columns (31-38, 39-46, 47-54): a value of 1000
// or more fills all eight with no blank before it and must not run into its neighbour. The
// reference is the C library's strtod on the columns of the field alone.
TEST_F(ScanTest, CoordinatesAreReadFromTheirOwnColumns) {
    gPdbReader.log = log_;
    const char *const plain[3] = {"   1.500", "  -2.250", "  17.125"};
    struct Value {
        const char *text; // eight columns
        bool unknown;     // beyond the format's 9999.99 convention: no position
    };
    const Value values[] = {{" 999.999", false}, {"1000.000", false}, {"1234.567", false},
                            {"9999.980", false}, {"9999.999", true},  {"-999.999", false},
                            {"  -0.000", false}, {"    +1.5", false}, {"  1.5e2 ", false},
                            {"     nan", true}};
    for (int k = 0; k < 3; ++k)
        for (const Value &v : values) {
            std::string line = AtomLine("ATOM", 2, " CA ", "GLY", 'A', 1, 0, 0, 0);
            for (int c = 0; c < 3; ++c)
                line.replace(30 + 8 * static_cast<std::size_t>(c), 8, c == k ? v.text : plain[c]);
            ormex::AtomLine a{};
            ASSERT_TRUE(ParseAtomLine(line.c_str(), a)) << line;
            const f64 got[3] = {a.x, a.y, a.z};
            for (int c = 0; c < 3; ++c) {
                const f64 want =
                    v.unknown
                        ? kUndefinedCoord
                        : std::strtod(line.substr(30 + 8 * static_cast<std::size_t>(c), 8).c_str(),
                                      nullptr);
                EXPECT_EQ(std::memcmp(&got[c], &want, sizeof want), 0)
                    << line << " column " << c << ": " << got[c];
            }
        }
    // The lines of the report: y after an x that fills its columns, z after a y that does.
    ormex::AtomLine a{};
    ASSERT_TRUE(ParseAtomLine(
        "ATOM      2  CA  GLY A   1      26.3371234.567   7.481  1.00 10.00           C", a));
    EXPECT_EQ(a.x, 26.337);
    EXPECT_EQ(a.y, 1234.567);
    EXPECT_EQ(a.z, 7.481);
    ASSERT_TRUE(ParseAtomLine(
        "HETATM    3  O   HOH W   1       1.000   2.0001500.250  1.00 10.00           O", a));
    EXPECT_EQ(a.y, 2.0);
    EXPECT_EQ(a.z, 1500.25);
    ASSERT_TRUE(ParseAtomLine(
        "ATOM      4  O   GLY A   1    -999.999-999.999-999.999  0.50999.99           O", a));
    EXPECT_EQ(a.x, -999.999);
    EXPECT_EQ(a.z, -999.999);
    EXPECT_EQ(a.occupancy, 50);
    EXPECT_EQ(a.bfactor, 65535);
}

// A coordinate field of blanks or of anything but one number leaves the line out, with a log
// line that names the field; it never takes the next field's number.
TEST_F(ScanTest, UnreadableCoordinateFieldIsNamed) {
    gPdbReader.log = log_;
    const char *const names[3] = {"x coordinate, columns 31-38", "y coordinate, columns 39-46",
                                  "z coordinate, columns 47-54"};
    for (int k = 0; k < 3; ++k)
        for (const char *bad : {"        ", "  1x.000", " 1.0 2.0", "  1.2.3 ", "  0x1p3 "}) {
            std::string line = AtomLine("ATOM", 2, " CA ", "GLY", 'A', 1, 1, 2, 3);
            line.replace(30 + 8 * static_cast<std::size_t>(k), 8, bad);
            ormex::AtomLine a{};
            EXPECT_FALSE(ParseAtomLine(line.c_str(), a)) << line;
            EXPECT_EQ(a.unreadable, k) << line;
        }
    // Through the reader: the log names the field, the other residues load.
    std::string bad = AtomLine("ATOM", 6, " N  ", "ALA", 'A', 2, 1, 2, 3);
    bad.replace(38, 8, "        ");
    ASSERT_EQ(Load(Ala(1, 1, 0) + bad + Ala(7, 3, 10)), 1);
    EXPECT_EQ(PDB[0].nbGroups, 2);
    EXPECT_NE(
        Log().find(std::string("Warning: ignoring unreadable atom line 6 (no number in the ") +
                   names[1] + "): ATOM      6  N   ALA A   2"),
        std::string::npos)
        << Log();
}

// Files the program saved before it wrote residue numbers from 10000 in hybrid-36 hold them
// in five columns ("%4d" of 10000), every later field one column to the right. Such lines
// are read with that shift: the number whole, the insertion code, coordinates, occupancy and
// B-factor from their shifted columns (the columns of the format would split a coordinate
// between two fields and leave every such atom out).
TEST_F(ScanTest, OwnOlderFilesWithFiveDigitResidueNumbersAreRead) {
    gPdbReader.log = log_;
    gPartialOccupancyWarning = 0;
    const std::string text = Ala(1, 9999, 0) + Ala(6, 10000, 4.0, 'A', ' ', 0.5, 31.5) +
                             Ala(11, 65535, 1234.567) + "TER   16      ALA A65535\nEND\n";
    ASSERT_EQ(text.substr(text.find("A10000"), 18), "A10000       4.000");
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 3) << Log();
    const char *numbers[3] = {"9999", "10000", "65535"};
    const f64 x[3] = {0, 4.0, 1234.567};
    for (u32 g = 0; g < 3; ++g) {
        const GroupRecord *G = L.groups[g];
        EXPECT_STREQ(G->resNum, numbers[g]);
        ASSERT_EQ(G->atomCount >= 5, true) << g;
        EXPECT_EQ(G->coords()[0][0], x[g]) << g;
        EXPECT_EQ(G->coords()[4][2], 1.2) << g;
        EXPECT_EQ(L.atoms[g][0].insertionCode, ' ') << g;
    }
    EXPECT_EQ(L.atoms[1][1].occupancy, 50);
    EXPECT_EQ(L.atoms[1][1].bfactor, 3150);
    EXPECT_EQ(Log().find("unreadable"), std::string::npos) << Log();
    // A line of the format whose coordinate field is damaged is still left out, also with
    // five digits where the residue number stands.
    ormex::AtomLine a{};
    std::string damaged = AtomLine("ATOM", 2, " CA ", "GLY", 'A', 10000, 1, 2, 3);
    damaged.replace(31, 8, "  1x.000");
    EXPECT_FALSE(ParseAtomLine(damaged.c_str(), a));
    EXPECT_EQ(a.unreadable, 0);
}
// The serial (columns 7-11) and the residue number (columns 23-26) are read from their own
// columns: a decimal number (a sign allowed in the residue number only: a serial has none),
// hybrid-36, blanks or asterisks (no number); a field holding anything else (a signed serial,
// a letter among digits, a '.', a NUL byte of the line) leaves the line out. A six-digit
// decimal serial runs on into column 12.
TEST_F(ScanTest, SerialAndResidueNumberFieldsHoldNumbersOnly) {
    constexpr i32 kRefused = -99;
    struct Case {
        std::string serial, resNum;
        i32 value; // the serial read, kRefused when the line is left out
        i8 field;  // the field named when refused
    };
    const std::string nul("1\0  ", 4);
    const Case cases[] = {
        {"    7", "   7", 7, -1},
        {"-1234", "   7", kRefused, kBadSerialField},
        {"  +12", "   7", kRefused, kBadSerialField},
        {"   +2", "   7", kRefused, kBadSerialField},
        {"   -2", "   7", kRefused, kBadSerialField},
        {"   -0", "   7", kRefused, kBadSerialField},
        {"A0000", "   7", 100000, -1},
        {"99999", "   7", 99999, -1},
        {"     ", "   7", 0, -1},
        {"*****", "   7", 0, -1},
        {"    7", "  -7", 7, -1},
        {"    7", "A000", 7, -1},
        {"    7", "****", 7, -1},
        {"    7", "    ", 7, -1},
        {"12x45", "   7", kRefused, kBadSerialField},
        {" 12.5", "   7", kRefused, kBadSerialField},
        {std::string("  1\0 ", 5), "   7", kRefused, kBadSerialField},
        {"1 2  ", "   7", kRefused, kBadSerialField},
        {"    7", "  7x", kRefused, kBadResidueNumberField},
        {"    7", " 7.0", kRefused, kBadResidueNumberField},
        {"    7", nul, kRefused, kBadResidueNumberField},
    };
    for (const Case &c : cases) {
        std::string line = AtomLine("ATOM", 1, " CA ", "ALA", 'A', 7, 1, 2, 3);
        line.replace(6, 5, c.serial);
        line.replace(22, 4, c.resNum);
        ormex::AtomLine a{};
        const bool read = ParseAtomLine(line.data(), line.size(), a);
        EXPECT_EQ(read, c.value != kRefused) << line;
        if (read) {
            EXPECT_EQ(a.serial, c.value) << line;
        } else {
            EXPECT_EQ(a.unreadable, c.field) << line;
        }
    }
    ormex::AtomLine a{};
    ASSERT_TRUE(
        ParseAtomLine("ATOM  123456 CA  GLY A   1      26.337  34.567   7.481  1.00 10.00", a));
    EXPECT_EQ(a.serial, 123456);
    // Through the reader: the line is left out with its number in the log, the residues
    // around it load.
    gPdbReader.log = log_;
    std::string bad = AtomLine("ATOM", 6, " N  ", "ALA", 'A', 2, 1, 2, 3);
    bad.replace(6, 5, std::string("  6\0 ", 5));
    ASSERT_EQ(Load(Ala(1, 1, 0) + bad + Ala(7, 3, 10)), 1);
    EXPECT_EQ(PDB[0].nbGroups, 2);
    EXPECT_NE(Log().find("Warning: ignoring unreadable atom line 6 (its serial field, columns "
                         "7-11, holds no serial)"),
              std::string::npos)
        << Log();
}

// A line left out is named by its line in the file, also in a later model of an entry of
// several models and in a later layer of the program's own file of several layers.
TEST_F(ScanTest, LinesLeftOutAreNamedByTheirLineInTheFile) {
    gPdbReader.log = log_;
    std::string bad = AtomLine("ATOM", 7, " CA ", "ALA", 'A', 2, 6.458, 0, 0);
    bad.replace(6, 5, "  7x ");
    struct Case {
        const char *what;
        std::string text;
        i32 layers;
        int line; // the bad line's number in the file
    };
    const Case cases[] = {
        // MODEL (1), 10 atom lines, ENDMDL (12), MODEL (13), 5 atom lines, the bad line.
        {"models",
         "MODEL        1\n" + Ala(1, 1, 0) + Ala(6, 2, 5) + "ENDMDL\nMODEL        2\n" +
             Ala(1, 1, 0) + bad + "ENDMDL\nEND\n",
         2, 19},
        // 5 atom lines, ORMEXf, ORMEXn, ORMEXE (8), 5 atom lines, the bad line.
        {"layers",
         Ala(1, 1, 0) + "ORMEXf  1\nORMEXn    first\nORMEXE\n" + Ala(1, 1, 0) + bad +
             "ORMEXf  1\nORMEXn    second\nEND\n",
         2, 14},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        std::fclose(log_);
        log_ = std::tmpfile();
        gPdbReader.log = log_;
        ASSERT_EQ(Load(c.text), c.layers) << c.what;
        const std::string said = "Warning: ignoring unreadable atom line " +
                                 std::to_string(c.line) + " (its serial field";
        EXPECT_NE(Log().find(said), std::string::npos) << c.what << "\n" << Log();
    }
}

// Plain lines as the writer prints them ("%8.3f"), over the whole range the columns hold:
// every bit of every number is the nearest double to the printed decimal text.
TEST_F(ScanTest, PrintedCoordinatesReadBackExactly) {
    std::srand(15);
    for (int i = 0; i < 2000; ++i) {
        const f64 x = (std::rand() % 10999979 - 999999) / 1000.0,
                  y = (std::rand() % 200000) / -1000.0 - 799.999,
                  z = (std::rand() % 9999980) / 1000.0;
        const f64 occ = (std::rand() % 101) / 100.0, b = (std::rand() % 99999) / 100.0;
        const int serial = std::rand() % 99999;
        const std::string line = AtomLine("HETATM", serial, " O  ", "HOH", 'W', 3, x, y, z, occ, b);
        ormex::AtomLine a{};
        ASSERT_TRUE(ParseAtomLine(line.c_str(), a)) << line;
        EXPECT_EQ(a.serial, serial);
        const f64 want[3] = {std::strtod(line.substr(30, 8).c_str(), nullptr),
                             std::strtod(line.substr(38, 8).c_str(), nullptr),
                             std::strtod(line.substr(46, 8).c_str(), nullptr)};
        EXPECT_EQ(std::memcmp(&a.x, &want[0], sizeof(f64)), 0) << line;
        EXPECT_EQ(std::memcmp(&a.y, &want[1], sizeof(f64)), 0) << line;
        EXPECT_EQ(std::memcmp(&a.z, &want[2], sizeof(f64)), 0) << line;
        const f64 o = std::strtod(line.substr(54, 6).c_str(), nullptr);
        const f64 bf = std::strtod(line.substr(60, 6).c_str(), nullptr);
        EXPECT_EQ(a.occupancy, static_cast<u16>(std::floor((o + 0.001) * 100.0))) << line;
        if (bf > 0) {
            EXPECT_EQ(a.bfactor,
                      static_cast<u16>(std::min(65535.0, std::floor((bf + 0.001) * 100.0))))
                << line;
        }
    }
}

TEST_F(ScanTest, DamagedAtomLinesAreLeftOut) {
    ormex::AtomLine a{};
    EXPECT_FALSE(ParseAtomLine("ATOM      1  N   ALA A   1      11.1", a)); // truncated
    EXPECT_FALSE(ParseAtomLine("ATOM      1  N   ALA A   1      1x.100  2.000  3.000", a));
    EXPECT_TRUE(
        ParseAtomLine("ATOM      1  N   ALA A   1    9999.990   2.000   3.000  1.00 10.00", a));
    EXPECT_EQ(a.x, kUndefinedCoord);
    EXPECT_EQ(a.y, kUndefinedCoord); // an unknown position is unknown in all three
    EXPECT_TRUE(
        ParseAtomLine("ATOM      1  N   ALA A   1         nan   2.000   3.000  1.00 10.00", a));
    EXPECT_EQ(a.x, kUndefinedCoord);
    // A whole file of such lines loads what can be read.
    std::string text = Ala(1, 1, 0) + "ATOM      6  N   ALA A   2      1x.100  2.000\n" +
                       "ATOM      7  CA  ALA A   2    \n" + Ala(8, 3, 10);
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PDB[0].nbGroups, 2);
    EXPECT_NE(Log().find("Warning: ignoring unreadable atom line"), std::string::npos);
}

TEST_F(ScanTest, UnknownCoordinateIsLoggedAsMissing) {
    std::string text = Ala(1, 1, 0);
    std::string cb = AtomLine("ATOM", 5, " CB ", "ALA", 'A', 1, 9999.99, 1, 1);
    text.replace(text.rfind("ATOM"), cb.size(), cb);
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[4][0], kUndefinedCoord);
    EXPECT_NE(Log().find("Atom:  CB  for residue ALA    1 of chain 'A' was treated as missing "
                         "(coord = 9999.99)"),
              std::string::npos)
        << Log();
}

TEST_F(ScanTest, FirstAlternateLocationWins) {
    // The first non-blank location is 'B': 'B' and blank atoms are kept, 'A' ones logged.
    std::string text = AtomLine("ATOM", 1, " N  ", "ALA", 'A', 1, 0, 0, 0, 0.5, 10, 'B') +
                       AtomLine("ATOM", 2, " N  ", "ALA", 'A', 1, 5, 5, 5, 0.5, 10, 'A') +
                       AtomLine("ATOM", 3, " CA ", "ALA", 'A', 1, 1.458, 0, 0) +
                       AtomLine("ATOM", 4, " C  ", "ALA", 'A', 1, 2.0, 1.4, 0, 0.5, 10, 'A') +
                       AtomLine("ATOM", 5, " C  ", "ALA", 'A', 1, 2.0, 1.4, 0, 0.5, 10, 'B') +
                       AtomLine("ATOM", 6, " O  ", "ALA", 'A', 1, 1.4, 2.45, 0) +
                       AtomLine("ATOM", 7, " CB ", "ALA", 'A', 1, 2.0, -0.77, 1.2);
    ASSERT_EQ(Load(text), 1);
    const f64(*xyz)[3] = PDB[0].groups[0]->coords();
    EXPECT_EQ(xyz[0][0], 0.0);
    EXPECT_EQ(PDB[0].atoms[0][0].occupancy, 50);
    const std::string log = Log();
    EXPECT_NE(
        log.find(
            "Warning: ignoring alt. coordinate 'A' for atom ' N  ' of 'ALA' '   1' of chain 'A'"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: ignoring alt. coordinate 'A' for atom ' C  '"), std::string::npos);
    EXPECT_EQ(log.find("coordinate 'B'"), std::string::npos);
}

TEST_F(ScanTest, TerAndEndmdlEndResidues) {
    std::string text = Ala(1, 1, 0) + "TER       6      ALA A   1\n" + Ala(7, 1, 20, 'B') +
                       "ENDMDL\n" + "MODEL        2\n" + Ala(1, 1, 0) + "ENDMDL\nEND\n";
    ASSERT_EQ(Load(text), 2); // the models dialog accepts both models
    EXPECT_EQ(nbLayer, 1);
    EXPECT_EQ(PDB[0].nbGroups, 2);
    EXPECT_EQ(PDB[0].groups[1]->chain, 'B');
    EXPECT_EQ(PDB[1].nbGroups, 1);
    EXPECT_EQ(gNbNMR2Load, 2);
}

TEST_F(ScanTest, SourceRecordsGiveTheTaxon) {
    std::string text = "SOURCE    MOL_ID: 1;\n"
                       "SOURCE   2 ORGANISM_SCIENTIFIC: MUS MUSCULUS   ;\n"
                       "SOURCE   3 ORGANISM_COMMON: HUMAN;\n" +
                       Ala(1, 1, 0);
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PDB[0].taxon, 10090);
    ResetAllGlobals();
    ASSERT_EQ(Load("SOURCE   3 ORGANISM_COMMON: HUMAN;\n" + Ala(1, 1, 0)), 1);
    EXPECT_EQ(PDB[0].taxon, 9606);
}

TEST_F(ScanTest, CenmatNeedsNothinFirst) {
    ASSERT_EQ(Load("CENMAT 10.0 20.0 30.0\nNOTHIN     \n" + Ala(1, 1, 0)), 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][0], 0.0);
    EXPECT_TRUE(PDB[0].flags & kLayerNothin);
    ResetAllGlobals();
    ASSERT_EQ(Load("NOTHIN     \nCENMAT 10.0 20.0 30.0\n" + Ala(1, 1, 0)), 1);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[0][0], 10.0);
    EXPECT_DOUBLE_EQ(PDB[0].groups[0]->coords()[1][2], 30.0);
}

TEST_F(ScanTest, CrystalRecords) {
    std::string text = "CRYST1   61.540   28.560   36.250  90.00 112.00  90.00 P 1 21 1      2\n"
                       "ORIGX1      1.000000  0.000000  0.000000        0.50000\n"
                       "ORIGX2      0.000000  0.000000  1.000000        1.50000\n"
                       "ORIGX3      0.000000  1.000000  0.000000        2.50000\n" +
                       Ala(1, 1, 0);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_DOUBLE_EQ(L.cell[0], 61.54);
    EXPECT_DOUBLE_EQ(L.cell[4], 112.0);
    EXPECT_EQ(std::string(L.cryst1),
              "CRYST1   61.540   28.560   36.250  90.00 112.00  90.00 P 1 21 1      2");
    // Row n of ORIGX gives column n of the rotation and element n of the translation.
    EXPECT_EQ(L.origx[2][1], 1.0);
    EXPECT_EQ(L.origx[1][2], 1.0);
    EXPECT_EQ(L.origx[1][1], 0.0);
    EXPECT_EQ(L.origx[4][0], 0.5);
    EXPECT_EQ(L.origx[4][2], 2.5);
}

// The cell and the ORIGX rows are read from the columns of the format, so that a value that
// fills its field does not run into the next one; a record written in free format (as a
// "#fract" cell becomes one) is read as free-format numbers.
TEST_F(ScanTest, CrystalRecordsFieldsThatFillTheirColumns) {
    struct Case {
        const char *cryst1;
        f64 cell[6];
    };
    const Case cases[] = {
        {"CRYST1 1234.56710000.000 9999.999 120.00 100.00  90.00 P 1           1",
         {1234.567, 10000.0, 9999.999, 120.0, 100.0, 90.0}},
        {"CRYST1 50.0 60.0 70.0 90 90 120", {50.0, 60.0, 70.0, 90.0, 90.0, 120.0}},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        const std::string text = std::string(c.cryst1) +
                                 "\nORIGX1    -10.000000100.000000  0.000000     1000.00000\n"
                                 "ORIGX2      0 1 0 2.5\n"
                                 "ORIGX3      0.000000  0.000000  1.000000        0.00000\n" +
                                 Ala(1, 1, 0);
        ASSERT_EQ(Load(text), 1) << c.cryst1;
        const LayerRecord &L = PDB[0];
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(L.cell[k], c.cell[k]) << c.cryst1 << " " << k;
        EXPECT_EQ(L.origx[0][0], -10.0);
        EXPECT_EQ(L.origx[1][0], 100.0);
        EXPECT_EQ(L.origx[4][0], 1000.0);
        EXPECT_EQ(L.origx[1][1], 1.0); // the free-format row, from column 12
        EXPECT_EQ(L.origx[4][1], 2.5);
    }
}

TEST_F(ScanTest, OwnTagRecordsBeforeAndAfterAtoms) {
    std::string text = "TPLDB     1abcA.pdb\n#PATHWAY\nAUTHOR    File generated by Ormex\n" +
                       Ala(1, 1, 0) +
                       "ORMEXT     0.0 1.0 0.0\nORMEXT    -1.0 0.0 0.0\nORMEXT     0.0 0.0 1.0\n"
                       "ORMEXT     0.0 0.0 0.0\nORMEXT     5.0 6.0 7.0\n"
                       "ORMEXV default;\nORMEXV  2.0 40.0 30.0\n"
                       "ORMEXV 1.0 0.0 0.0\nORMEXV 0.0 1.0 0.0\nORMEXV 0.0 0.0 1.0\nORMEXV 0.0 0.0 "
                       "0.0\nORMEXV 1.0 2.0 3.0\n"
                       "ORMEXV side view;\nORMEXV  3.0 50.0 20.0\n"
                       "ORMEXV 0.0 1.0 0.0\nORMEXV 1.0 0.0 0.0\nORMEXV 0.0 0.0 1.0\nORMEXV 0.0 0.0 "
                       "0.0\nORMEXV 0.0 0.0 0.0\n"
                       "END\n";
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_STREQ(L.name, "1abcA");
    EXPECT_EQ(gCheckAndReconnects, 0);
    EXPECT_TRUE(L.flags & kLayerMoved);
    EXPECT_EQ(L.moveMatrix[0][1], 1.0);
    EXPECT_EQ(L.moveMatrix[4][2], 7.0);
    EXPECT_EQ(gViewScale, 2.0);
    EXPECT_EQ(gViewMatrix[4][2], 3.0);
    ASSERT_EQ(L.nbViews, 1);
    EXPECT_STREQ(L.views[0].name, "side view");
    EXPECT_EQ(L.views[0].cameraDistance, 50.0);
    EXPECT_EQ(L.views[0].matrix[0][1], 1.0);
}

TEST_F(ScanTest, ResidueOfMoreThan75LinesKeeps75) {
    std::string text = Ala(1, 1, 0);
    for (int k = 0; k < 80; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "X%03d", k);
        text += AtomLine("ATOM", 6 + k, name, "ALA", 'A', 1, 0.1 * k, 5, 5);
    }
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PDB[0].nbGroups, 1);
    EXPECT_EQ(PDB[0].groups[0]->atomCount, 5);
    const std::string log = Log();
    size_t n = 0;
    for (size_t p = log.find("more than 75 atoms"); p != std::string::npos;
         p = log.find("more than 75 atoms", p + 1))
        ++n;
    EXPECT_EQ(n, 10u); // 85 lines: 10 left out
}

} // namespace
} // namespace ormex
