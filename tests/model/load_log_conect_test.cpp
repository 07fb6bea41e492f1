// Loader details: the order of the log lines of one atom line, and
// CONECT bonds between two hetero groups stored once per pair of atoms.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "pdb_load_fixture.h"
#include "read_file.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AtomLine;
using testing_util::GlycineLines;

class LoadLogConectTest : public testing_util::LoadTest {};

std::string Fixture(const std::string &rel) {
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Conect(int a, std::initializer_list<int> partners) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "CONECT%5d", a);
    for (int p : partners)
        n += std::snprintf(buf + n, sizeof buf - n, "%5d", p);
    return std::string(buf) + "\n";
}

// Every explicit bond of a layer as {group, atom, partner group, partner atom} with the
// two ends in a fixed order, counted: a pair of atoms stored twice counts 2.
std::map<std::tuple<int, int, int, int>, int> BondPairs(i16 layer) {
    std::map<std::tuple<int, int, int, int>, int> pairs;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        for (u32 b = 0; b < G->bondCount; ++b) {
            const BondRecord &r = G->bonds[b];
            auto one =
                std::make_tuple(static_cast<int>(g), static_cast<int>(r.atom),
                                static_cast<int>(r.partnerGroup), static_cast<int>(r.partnerAtom));
            auto two =
                std::make_tuple(static_cast<int>(r.partnerGroup), static_cast<int>(r.partnerAtom),
                                static_cast<int>(g), static_cast<int>(r.atom));
            ++pairs[std::min(one, two)];
        }
    }
    return pairs;
}

// An atom line with a partial occupancy and a negative B-factor gives both log lines in
// the order of the reading steps: occupancy first, then the B-factor.
TEST_F(LoadLogConectTest, OccupancyLineIsLoggedBeforeBfactorLine) {
    gPartialOccupancyWarning = 1;
    gMissingAtomWarning = 0;
    std::string text = AtomLine("HETATM", 1, "ZN  ", " ZN", 'A', 301, 1.0, 2.0, 3.0, 0.5, -2.0);
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(Log(), Fixture("golden/loading/occupancy_bfactor.log"));
}

// A residue whose every line is on an alternate location that is not the accepted one
// builds nothing, also when it is read as a hetero group: no group without atoms.
TEST_F(LoadLogConectTest, GroupWithOnlyIgnoredAlternateLocationsIsNotBuilt) {
    std::string text = AtomLine("HETATM", 1, " C1 ", "LIG", 'A', 1, 0.0, 0.0, 0.0, 0.5, 20.0, 'A') +
                       AtomLine("HETATM", 2, " C2 ", "LIG", 'A', 1, 1.5, 0.0, 0.0, 0.5, 20.0, 'A') +
                       AtomLine("HETATM", 3, " O1 ", "OTH", 'A', 2, 5.0, 0.0, 0.0, 0.5, 20.0, 'B') +
                       AtomLine("HETATM", 4, " O2 ", "OTH", 'A', 2, 6.2, 0.0, 0.0, 0.5, 20.0, 'B') +
                       AtomLine("ATOM", 5, " C1 ", "XYZ", 'A', 3, 9.0, 0.0, 0.0, 0.5, 20.0, 'B') +
                       AtomLine("HETATM", 6, "ZN  ", " ZN", 'A', 4, 12.0, 0.0, 0.0);
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.nbGroups, 2);
    EXPECT_STREQ(L.groups[0]->name, "LIG");
    EXPECT_EQ(L.groups[0]->atomCount, 2);
    EXPECT_STREQ(L.groups[1]->name, " ZN");
    EXPECT_EQ(L.groups[1]->atomCount, 1);
    EXPECT_NE(
        Log().find(
            "Warning: ignoring alt. coordinate 'B' for atom ' O1 ' of 'OTH' '   2' of chain 'A'"),
        std::string::npos);
}

// A modified amino acid listed side chain first: when its N, CA, C and O move to slots
// 0-3, its hydrogens in the hydrogen table keep their heavy atoms.
TEST_F(LoadLogConectTest, HydrogensFollowTheAtomsOfAModifiedAminoAcid) {
    std::string mse = AtomLine("HETATM", 5, " CB ", "MSE", 'A', 2, 4.3, -1.0, 1.0) +
                      AtomLine("HETATM", 6, "SE  ", "MSE", 'A', 2, 4.9, -2.5, 2.0) +
                      AtomLine("HETATM", 7, " N  ", "MSE", 'A', 2, 3.3, 0, 0) +
                      AtomLine("HETATM", 8, " CA ", "MSE", 'A', 2, 4.76, 0, 0) +
                      AtomLine("HETATM", 9, " C  ", "MSE", 'A', 2, 5.3, 1.4, 0) +
                      AtomLine("HETATM", 10, " O  ", "MSE", 'A', 2, 4.7, 2.45, 0) +
                      AtomLine("HETATM", 11, " HA ", "MSE", 'A', 2, 5.1, -0.6, -0.8) +
                      AtomLine("HETATM", 12, " HB ", "MSE", 'A', 2, 3.4, -1.2, 1.5);
    ASSERT_EQ(Load(GlycineLines(1, 1, 0) + mse + GlycineLines(13, 3, 6.6)), 1);
    const LayerRecord &L = PDB[0];
    ASSERT_EQ(L.groups[1]->kind, 'X');
    ASSERT_EQ(L.nbHydrogens, 2);
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        const HydrogenRecord &h = L.hydrogens[k];
        ASSERT_EQ(h.group, 1);
        const std::string parent = L.atoms[1][h.parentAtom].name;
        const std::string name(h.name, 4);
        EXPECT_EQ(parent, name == " HA " ? " CA " : " CB ") << name;
    }
}

// Two ligands bonded to each other: the PDB format lists the bond from both atoms, and an
// old convention repeats a partner for a double bond. The pair is stored once.
TEST_F(LoadLogConectTest, ConectBetweenTwoHeteroGroupsIsStoredOnce) {
    std::string text = AtomLine("HETATM", 1, " C1 ", "NAG", 'A', 1, 0.0, 0.0, 0.0) +
                       AtomLine("HETATM", 2, " O4 ", "NAG", 'A', 1, 1.4, 0.0, 0.0) +
                       AtomLine("HETATM", 3, " C1 ", "GAL", 'A', 2, 2.8, 0.0, 0.0) +
                       AtomLine("HETATM", 4, " C2 ", "GAL", 'A', 2, 3.6, 1.2, 0.0) +
                       Conect(1, {2}) + Conect(2, {1, 3, 3}) + Conect(3, {2, 4}) + Conect(4, {3});
    ASSERT_EQ(Load(text), 1);
    const auto pairs = BondPairs(0);
    for (const auto &[pair, n] : pairs)
        EXPECT_EQ(n, 1) << "group " << std::get<0>(pair) << " atom " << std::get<1>(pair)
                        << " - group " << std::get<2>(pair) << " atom " << std::get<3>(pair);
    EXPECT_EQ(pairs.size(), 3u); // C1-O4, O4-C1', C1'-C2'
    EXPECT_EQ(pairs.count({0, 1, 1, 0}), 1u);
    // Bonds already made count as connected: no CONECT request was ignored.
    EXPECT_FALSE(Shown("CONNECT requests were ignored"));
}

// Each field of a CONECT record holds a serial (decimal without a sign, or hybrid-36) or
// blanks: a record with a field holding anything else (a sign, a letter among digits, a NUL
// byte of the line) is left out, with its line number in the log, and makes no bond.
TEST_F(LoadLogConectTest, AConectFieldHoldsASerialOrBlanks) {
    const std::string atoms = AtomLine("HETATM", 1, " C1 ", "NAG", 'A', 1, 0.0, 0.0, 0.0) +
                              AtomLine("HETATM", 2, " O4 ", "NAG", 'A', 1, 1.4, 0.0, 0.0) +
                              AtomLine("HETATM", 3, " C1 ", "GAL", 'A', 2, 2.8, 0.0, 0.0) +
                              AtomLine("HETATM", 4, " C2 ", "GAL", 'A', 2, 3.6, 1.2, 0.0);
    struct Case {
        std::string partner; // columns 12-16 of "CONECT    2"
        bool bond;
    };
    const Case cases[] = {{"    3", true},
                          {"   3 ", true},
                          {"   3x", false},
                          {"   +3", false},
                          {"   -3", false},
                          {" 3.0 ", false},
                          {std::string("  3\0 ", 5), false}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        std::fclose(log_);
        log_ = std::tmpfile();
        ASSERT_EQ(Load(atoms + "CONECT    2" + c.partner + "\n"), 1);
        const auto pairs = BondPairs(0);
        EXPECT_EQ(pairs.count({0, 1, 1, 0}), c.bond ? 1u : 0u) << c.partner;
        const bool logged = Log().find("Warning: ignoring CONECT record of line 5 (its field at "
                                       "columns 12-16 holds no serial)") != std::string::npos;
        EXPECT_EQ(logged, !c.bond) << c.partner << "\n" << Log();
    }
}

// The same on a real entry (haemoglobin: haems, phosphates and waters with CONECT records):
// no pair of atoms is stored twice.
TEST_F(LoadLogConectTest, RealEntryStoresEachBondOnce) {
    gLoadProtPrefs.skipWaters = 0;
    const std::string text =
        testing_util::ReadGzipped(std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(Load(text), 1);
    int twice = 0;
    for (const auto &[pair, count] : BondPairs(0))
        if (count > 1) ++twice;
    EXPECT_EQ(twice, 0);
}

} // namespace
} // namespace ormex
