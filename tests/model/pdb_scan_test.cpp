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

// The coordinate, serial, occupancy and B-factor fields read exactly as the C library's
// scanf conversions read them (the independent reference here), for the plain numbers of
// real files and for the odd texts of damaged or hand-made ones.
TEST_F(ScanTest, FieldsReadAsTheScanfConversionsDo) {
    auto reference = [](const std::string &line, f64 xyz[3], int *serial) {
        *serial = 0;
        std::sscanf(line.c_str() + 6, "%d", serial);
        return std::sscanf(line.c_str() + 30, "%8lf%8lf%8lf", &xyz[0], &xyz[1], &xyz[2]) == 3;
    };
    const char *const coords[] = {
        "  12.345  -6.789   0.001",  // the plain form
        "-999.999 999.999  -0.000",  // widest three decimals, negative zero
        "    +1.5      .5      1.",  // plus sign, no integer part, no fraction
        "-1000.12345.678  12.000 ",  // an overflowing field runs into the next one
        "  1.2.3   4.000   5.000 ",  // a second point ends the number
        "  1.5e2   2.0E-1  3.0   ",  // exponents
        "     nan     inf    -inf",  // not numbers
        "  0x1p3   1.000   2.000 ",  // hexadecimal
        "\t1.000\t2.000\t3.000    ", // tabs as blanks
        "12345678123456781234567 ",  // eight digits without a point
        "   1.000   2.000        ",  // a field missing
        "   -       +       .    ",  // signs and points alone
    };
    const char *const serials[] = {"    7", "-1234", "  +12", "A0000", "99999", "     ", "12x45"};
    for (const char *c : coords)
        for (const char *sn : serials) {
            std::string line = AtomLine("ATOM", 1, " CA ", "ALA", 'A', 7, 0, 0, 0);
            line.replace(6, 5, sn);
            line.replace(30, 24, c);
            f64 xyz[3] = {0, 0, 0};
            int serial = 0;
            const bool readable = reference(line, xyz, &serial);
            ormex::AtomLine a{};
            ASSERT_EQ(ParseAtomLine(line.c_str(), a), readable) << line;
            if (std::strcmp(sn, "A0000") != 0 && std::strcmp(sn, "     ") != 0) {
                EXPECT_EQ(a.serial, serial) << line;
            }
            if (!readable) continue;
            const bool undefined = !(xyz[0] <= 9999.98 && xyz[1] <= 9999.98 && xyz[2] <= 9999.98 &&
                                     xyz[0] >= -1e7 && xyz[1] >= -1e7 && xyz[2] >= -1e7);
            const f64 want[3] = {undefined ? kUndefinedCoord : xyz[0],
                                 undefined ? kUndefinedCoord : xyz[1],
                                 undefined ? kUndefinedCoord : xyz[2]};
            const f64 got[3] = {a.x, a.y, a.z};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(std::memcmp(&got[k], &want[k], sizeof(f64)), 0)
                    << line << " " << k << ": " << got[k];
            }
        }
    // Random plain lines: every bit of every number as sscanf gives it.
    std::srand(15);
    for (int i = 0; i < 2000; ++i) {
        const f64 x = (std::rand() % 2000000 - 1000000) / 1000.0,
                  y = (std::rand() % 200000) / -1000.0, z = (std::rand() % 20000) / 1000.0;
        const f64 occ = (std::rand() % 101) / 100.0, b = (std::rand() % 99999) / 100.0;
        const std::string line =
            AtomLine("HETATM", std::rand() % 99999, " O  ", "HOH", 'W', 3, x, y, z, occ, b);
        f64 xyz[3];
        int serial;
        ASSERT_TRUE(reference(line, xyz, &serial));
        f64 o = 0, bf = 0;
        std::sscanf(line.substr(54, 6).c_str(), "%lf", &o);
        std::sscanf(line.substr(60, 6).c_str(), "%lf", &bf);
        ormex::AtomLine a{};
        ASSERT_TRUE(ParseAtomLine(line.c_str(), a));
        EXPECT_EQ(a.serial, serial);
        EXPECT_EQ(std::memcmp(&a.x, &xyz[0], sizeof(f64)), 0) << line;
        EXPECT_EQ(std::memcmp(&a.y, &xyz[1], sizeof(f64)), 0) << line;
        EXPECT_EQ(std::memcmp(&a.z, &xyz[2], sizeof(f64)), 0) << line;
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
