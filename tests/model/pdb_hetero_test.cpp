// Hetero groups: atoms in file order, CONECT records and their checks, bonds by distance,
// waters, modified amino acids and fractional-coordinate files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "model/pdb_in.h"
#include "model/records.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

using testing_util::AtomLine;
using testing_util::GlycineLines;

// Loads small PDB texts built in memory and checks the groups, bonds, hydrogens and messages the
// loader makes of them. A test joins atom lines and CONECT lines into one string, passes it to
// Load and then reads layer 0 of the global PDB table, where groups and slots are counted from 0.
// Log and Shown give the loader's messages, which tell whether bonds came from CONECT records or
// from distances. A test that loads more than once resets the global state in between, because the
// results live in globals.
class HeteroTest : public testing_util::LoadTest {};

// Writes one CONECT line with each serial right-aligned in five columns: Conect(2, {1, 3}) gives
// "CONECT    2    1    3". The buffer has room for ten partners of up to five digits.
std::string Conect(int a, std::initializer_list<int> partners) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "CONECT%5d", a);
    for (int p : partners)
        n += std::snprintf(buf + n, sizeof buf - n, "%5d", p);
    return std::string(buf) + "\n";
}

// Bonds of a group as unordered pairs within the group.
std::set<std::pair<int, int>> Pairs(const GroupRecord *g, u16 self) {
    // The smaller slot goes first, so a bond stored from either end gives the same pair, and the
    // set drops repeats. Tests that care about duplicates must therefore check bondCount as well.
    // Bonds to other groups are left out, so self has to be the group's own index in the layer.
    std::set<std::pair<int, int>> s;
    for (u32 i = 0; i < g->bondCount; ++i)
        if (g->bonds[i].partnerGroup == self)
            s.insert({std::min(g->bonds[i].atom, g->bonds[i].partnerAtom),
                      std::max(g->bonds[i].atom, g->bonds[i].partnerAtom)});
    return s;
}

TEST_F(HeteroTest, ConectGivesOneBondPerPair) {
    // The five records name seven partners but only three different bonds: 1-2 and 2-4 twice each,
    // 2-3 three times. Serials 1 to 4 become slots 0 to 3.
    std::string text = AtomLine("HETATM", 1, " C1 ", "LIG", 'A', 1, 0, 0, 0) +
                       AtomLine("HETATM", 2, " C2 ", "LIG", 'A', 1, 1.5, 0, 0) +
                       AtomLine("HETATM", 3, " O3 ", "LIG", 'A', 1, 2.3, 1.2, 0) +
                       AtomLine("HETATM", 4, "FE  ", "LIG", 'A', 1, 2.0, -1.9, 0) + Conect(1, {2}) +
                       Conect(2, {1, 3, 4}) + Conect(3, {2}) + Conect(4, {2}) + Conect(2, {3});
    ASSERT_EQ(Load(text), 1);
    const GroupRecord *g = PDB[0].groups[0];
    EXPECT_EQ(g->kind, kKindHetero);
    EXPECT_EQ(g->flags, 0x43u);
    EXPECT_EQ(g->atomCount, 4);
    // Pairs would hide a bond stored twice; this count would not.
    EXPECT_EQ(g->bondCount, 3);
    EXPECT_EQ(Pairs(g, 0), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(PDB[0].atoms[0][3].element, 26); // FE in the first two columns
    EXPECT_EQ(PDB[0].atoms[0][2].element, 8);
    EXPECT_EQ(PDB[0].atoms[0][2].flags, kAtomDonor | kAtomAcceptor); // ('O', '_')
    EXPECT_STREQ(PDB[0].atoms[0][3].name, "FE  ");
    EXPECT_EQ(Log().find("generated using"), std::string::npos); // not bonded by distance
}

TEST_F(HeteroTest, ConectToAnotherGroupBondsEveryAtomInRange) {
    std::string text = AtomLine("ATOM", 1, " N  ", "GLY", 'A', 1, 0, 0, 0) +
                       AtomLine("ATOM", 2, " CA ", "GLY", 'A', 1, 1.45, 0, 0) +
                       AtomLine("ATOM", 3, " C  ", "GLY", 'A', 1, 2.0, 1.4, 0) +
                       AtomLine("ATOM", 4, " O  ", "GLY", 'A', 1, 1.4, 2.45, 0) +
                       AtomLine("HETATM", 5, " C1 ", "LIG", 'B', 1, 1.45, 0, 2.0) +
                       AtomLine("HETATM", 6, " C2 ", "LIG", 'B', 1, 1.45, 0, 3.5) +
                       Conect(5, {2, 6});
    ASSERT_EQ(Load(text), 1);
    const GroupRecord *lig = PDB[0].groups[1];
    // Within 2.1 of C1: only the CA (2.0); N and C are 2.5 and 2.56 away.
    ASSERT_EQ(lig->bondCount, 2);
    // partnerGroup is checked directly because Pairs would drop the bond to the glycine. Serial 2,
    // the CA, is slot 1 of group 0, and the second bond stays inside the ligand.
    EXPECT_EQ(lig->bonds[0].partnerGroup, 0);
    EXPECT_EQ(lig->bonds[0].partnerAtom, 1);
    EXPECT_EQ(lig->bonds[1].partnerGroup, 1);
}

TEST_F(HeteroTest, LongConectBondsAreCheckedAndRebuilt) {
    gShowConnectAlert = 1;
    // Both lengths must give the warning, but only 3.1 may make the loader drop the CONECT bonds
    // of the residue.
    for (f64 d : {2.7, 3.1}) {
        ResetToStartState();
        // Rewinding moves the write position but does not shorten the file. The 2.7 pass comes
        // first, so its check that no bonds were discarded cannot meet text left by the 3.1 pass.
        std::fseek(log_, 0, SEEK_SET);
        std::string text = AtomLine("HETATM", 1, " C1 ", "LIG", 'A', 1, 0, 0, 0) +
                           AtomLine("HETATM", 2, " C2 ", "LIG", 'A', 1, d, 0, 0) +
                           AtomLine("HETATM", 3, " C3 ", "LIG", 'A', 1, d, 1.5, 0) +
                           Conect(1, {2}) + Conect(2, {3});
        ASSERT_EQ(Load(text), 1);
        const std::string log = Log();
        char warn[64];
        // The length is padded to five characters, so 2.7 appears as " 2.70" with two spaces
        // before the digits.
        std::snprintf(warn, sizeof warn,
                      "Warning: CONECT of %5.2f A in residue LIG 1    of chain 'A'", d);
        EXPECT_NE(log.find(warn), std::string::npos) << log;
        const GroupRecord *g = PDB[0].groups[0];
        // 3.05 only separates the two passes of this test. The results show that the loader's own
        // limit lies somewhere between 2.7 and 3.1.
        if (d < 3.05) {
            EXPECT_EQ(log.find("discarding all bonds"), std::string::npos);
            EXPECT_EQ(Pairs(g, 0), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}}));
        } else {
            EXPECT_NE(
                log.find("         discarding all bonds for of residue LIG 1    of chain 'A'."),
                std::string::npos);
            EXPECT_NE(
                log.find(
                    "WARNING: bonds for LIG 1    of chain 'A' were generated using a 2.00A cutoff"),
                std::string::npos);
            // The rebuild by distance covers the whole residue: C2-C3 is 1.5 A and comes back,
            // C1-C2 is 3.1 A and does not, although a CONECT record names it.
            EXPECT_EQ(Pairs(g, 0),
                      (std::set<std::pair<int, int>>{{1, 2}})); // only C2-C3 within 2.0
            EXPECT_TRUE(Shown("some HETATM had to be connected by proximity (2.000)"));
        }
    }
}

TEST_F(HeteroTest, WatersBySettings) {
    std::string waters = AtomLine("HETATM", 1, " O  ", "HOH", 'A', 1, 0, 0, 0) +
                         AtomLine("HETATM", 2, " H1 ", "HOH", 'A', 1, 0.96, 0, 0) +
                         AtomLine("HETATM", 3, " H2 ", "HOH", 'A', 1, -0.24, 0.93, 0) +
                         AtomLine("HETATM", 4, " O  ", "HOH", 'A', 2, 5, 5, 5) +
                         AtomLine("ATOM", 5, " O  ", "WAT", 'A', 3, 9, 9, 9);
    const std::string ligand = AtomLine("HETATM", 6, "ZN  ", " ZN", 'A', 4, 20, 20, 20);
    // Factory settings skip every water.
    ASSERT_EQ(Load(waters + ligand), 1);
    // All three waters are gone, the WAT on an ATOM record included, so the zinc is group 0.
    EXPECT_EQ(PDB[0].nbGroups, 1);
    EXPECT_EQ(PDB[0].atoms[0][0].element, 30);
    // Clears the first load so that the second one is read from layer 0 again. The settings are
    // assigned after this call, so it cannot undo them.
    ResetAllGlobals();
    gLoadProtPrefs.skipWaters = 0;
    gLoadProtPrefs.showWaters = 0;
    gShowTreatedAsHETATMAlert = 1;
    ASSERT_EQ(Load(waters + ligand), 1);
    ASSERT_EQ(PDB[0].nbGroups, 4);
    const GroupRecord *w = PDB[0].groups[0];
    EXPECT_EQ(w->flags, 0x20042u);
    EXPECT_EQ(w->atomCount, 3);
    // The two hydrogens are about 1.52 A apart, closer than the 2.0 A cutoff, yet the pair {1, 2}
    // must not appear: distance alone does not bond them to each other.
    EXPECT_EQ(Pairs(w, 0), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}}));
    EXPECT_EQ(PDB[0].groups[1]->bondCount, 0); // one atom: no bond, no log line
    // Both hydrogens belong to the first water, and the parent of the second is slot 0, its
    // oxygen.
    EXPECT_EQ(PDB[0].nbHydrogens, 2);
    EXPECT_EQ(PDB[0].hydrogens[1].parentAtom, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("bonds for HOH 1    of chain"), std::string::npos);
    EXPECT_EQ(log.find("bonds for HOH 2    of chain"), std::string::npos);
    // A water on an ATOM record is not an unknown residue.
    EXPECT_FALSE(Shown("treated as HETATM"));
}

TEST_F(HeteroTest, UnknownAtomResidueIsTreatedAsHetero) {
    gShowTreatedAsHETATMAlert = 1;
    gShowConnectAlert = 1;
    std::string text = AtomLine("ATOM", 1, " C1 ", "XYZ", 'A', 1, 0, 0, 0) +
                       AtomLine("ATOM", 2, " C2 ", "XYZ", 'A', 1, 1.5, 0, 0) +
                       AtomLine("ATOM", 3, " N3 ", "XYZ", 'A', 1, 2.2, 1.3, 0);
    // The messages checked below start with this file name without its extension.
    ASSERT_EQ(Load(text, "xyz.pdb"), 1);
    EXPECT_EQ(PDB[0].groups[0]->kind, kKindHetero);
    // C1-C2 is 1.5 A and C2-N3 about 1.48 A, while C1-N3 is about 2.56 A and stays beyond the 2.0
    // A cutoff.
    EXPECT_EQ(PDB[0].groups[0]->bondCount, 2);
    EXPECT_TRUE(Shown("xyz : ATOMS of unknown groups have been treated as HETATM. Number of groups "
                      "treated as HETATM: "));
    EXPECT_TRUE(Shown("xyz : at least one HETATM group lacked proper CONNECT informations. "
                      "Connection will be generated "
                      "between atoms that are closer than 2.000A"));
}

TEST_F(HeteroTest, SelenomethionineIsLinkedAsUnknownAminoAcid) {
    // Writes the four backbone atoms with consecutive serials, shifted along x by x0. With
    // residues 3.3 apart, each C lies about 1.91 A from the next N, near enough for the loader to
    // link them.
    auto res = [](int serial, const char *rec, const char *name, int n, f64 x0) {
        return AtomLine(rec, serial, " N  ", name, 'A', n, x0, 0, 0) +
               AtomLine(rec, serial + 1, " CA ", name, 'A', n, x0 + 1.46, 0, 0) +
               AtomLine(rec, serial + 2, " C  ", name, 'A', n, x0 + 2.0, 1.4, 0) +
               AtomLine(rec, serial + 3, " O  ", name, 'A', n, x0 + 1.4, 2.45, 0);
    };
    // MSE lists its side chain first: N, CA, C, O move to slots 0-3.
    std::string mse = AtomLine("HETATM", 5, " CB ", "MSE", 'A', 2, 4.3, -1.0, 1.0) +
                      AtomLine("HETATM", 6, "SE  ", "MSE", 'A', 2, 4.9, -2.5, 2.0) +
                      res(7, "HETATM", "MSE", 2, 3.3);
    // Serial 5 is the CB, 8 the CA and 6 the selenium. No CONECT record names the links to the
    // glycines, so these must come from the loader.
    std::string text = res(1, "ATOM", "GLY", 1, 0) + mse + res(11, "ATOM", "GLY", 3, 6.6) +
                       Conect(5, {8}) + Conect(5, {6});
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    const GroupRecord *m = PDB[0].groups[1];
    EXPECT_EQ(m->kind, 'X');
    // Six atoms come from the file; the seventh is an amide hydrogen added in the last slot, 0.01
    // A from the N along x.
    EXPECT_EQ(m->atomCount, 7);
    EXPECT_STREQ(PDB[0].atoms[1][0].name, " N  ");
    EXPECT_STREQ(PDB[0].atoms[1][1].name, " CA ");
    EXPECT_STREQ(PDB[0].atoms[1][2].name, " C  ");
    EXPECT_STREQ(PDB[0].atoms[1][3].name, " O  ");
    EXPECT_STREQ(PDB[0].atoms[1][6].name, " H  ");
    EXPECT_EQ(PDB[0].atoms[1][6].element, 1);
    EXPECT_NEAR(m->coords()[6][0], m->coords()[0][0] + 0.01, 1e-12);
    EXPECT_TRUE(m->flags & kGroupBondedPrev);
    EXPECT_TRUE(m->flags & kGroupBondedNext);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupBondedNext);
    EXPECT_TRUE(PDB[0].groups[2]->flags & kGroupBondedPrev);
    // The CONECT bonds follow the atoms: CB-CA and CB-SE keep naming the same atoms.
    bool cbca = false, cbse = false, toNext = false, toPrev = false;
    for (u32 i = 0; i < m->bondCount; ++i) {
        const BondRecord &b = m->bonds[i];
        // Atoms are looked up by name because their slots differ from their places in the file:
        // the CB was listed first but cannot stay in slot 0.
        auto nameOf = [&](u16 s) { return std::string(PDB[0].atoms[1][s].name); };
        if (b.partnerGroup == 1 && nameOf(b.atom) == " CB " && nameOf(b.partnerAtom) == " CA ")
            cbca = true;
        if (b.partnerGroup == 1 && nameOf(b.atom) == " CB " && nameOf(b.partnerAtom) == "SE  ")
            cbse = true;
        // A link to the next residue runs from C in slot 2 to N in slot 0, and the one to the
        // previous residue from N back to C.
        if (b.partnerGroup == 2 && b.atom == 2 && b.partnerAtom == 0) toNext = true;
        if (b.partnerGroup == 0 && b.atom == 0 && b.partnerAtom == 2) toPrev = true;
    }
    EXPECT_TRUE(cbca && cbse && toNext && toPrev);
}

// When the backbone atoms of a modified amino acid move to the first slots, every record
// that names its atoms from outside follows them: a ligand's CONECT bonds and the hydrogen
// table.
TEST_F(HeteroTest, BondsAndHydrogensFollowTheMovedBackboneAtoms) {
    // In file order SE, N and CA have indices 1, 2 and 3. After the move those slots hold CA, C
    // and O, so an index that was not updated would show up below as a wrong name.
    const std::string mse = AtomLine("HETATM", 5, " CB ", "MSE", 'A', 2, 4.3, -1.0, 1.0) +
                            AtomLine("HETATM", 6, "SE  ", "MSE", 'A', 2, 4.9, -2.5, 2.0) +
                            AtomLine("HETATM", 7, " N  ", "MSE", 'A', 2, 3.3, 0, 0) +
                            AtomLine("HETATM", 8, " CA ", "MSE", 'A', 2, 4.76, 0, 0) +
                            AtomLine("HETATM", 9, " C  ", "MSE", 'A', 2, 5.3, 1.4, 0) +
                            AtomLine("HETATM", 10, " O  ", "MSE", 'A', 2, 4.7, 2.45, 0) +
                            AtomLine("HETATM", 11, " HA ", "MSE", 'A', 2, 5.2, -0.5, -0.9);
    // A zinc 2.4 A from the selenium, and a carbon 1.9 A from the N (and from no other atom
    // of the residue within the CONECT distances).
    const std::string ligands = AtomLine("HETATM", 19, "ZN  ", "ZN", 'B', 1, 4.9, -2.5, 4.4) +
                                AtomLine("HETATM", 20, " C1 ", "ACT", 'B', 2, 1.9, -1.2, 0.5);
    const std::string text = GlycineLines(1, 1, 0) + mse + GlycineLines(12, 3, 6.6) + ligands +
                             Conect(19, {6}) + Conect(20, {7}) + "END\n";
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(PDB[0].nbGroups, 5);
    const LayerRecord &L = PDB[0];
    ASSERT_STREQ(L.atoms[1][0].name, " N  ");
    ASSERT_STREQ(L.atoms[1][1].name, " CA ");
    // Gives the name of the first atom of the selenomethionine, group 1, that group g is bonded
    // to. "none" makes a lost bond fail as a plain mismatch.
    auto partnerName = [&](u16 g) {
        const GroupRecord *G = L.groups[g];
        for (u32 i = 0; i < G->bondCount; ++i)
            if (G->bonds[i].partnerGroup == 1)
                return std::string(L.atoms[1][G->bonds[i].partnerAtom].name);
        return std::string("none");
    };
    EXPECT_EQ(partnerName(3), "SE  ");
    EXPECT_EQ(partnerName(4), " N  ");
    // Without this flag the loop would pass when the table holds no hydrogen of the residue.
    bool found = false;
    for (u32 k = 0; k < L.nbHydrogens; ++k)
        if (L.hydrogens[k].group == 1) {
            found = true;
            EXPECT_STREQ(L.atoms[1][L.hydrogens[k].parentAtom].name, " CA ");
        }
    EXPECT_TRUE(found);
}

// Serial numbers used twice (files joined by hand): a CONECT record binds in every hetero
// group that holds the serial.
TEST_F(HeteroTest, ConectBindsInEveryGroupHoldingTheSerial) {
    const std::string text = AtomLine("HETATM", 1, " C1 ", "LIG", 'A', 1, 0, 0, 0) +
                             AtomLine("HETATM", 2, " C2 ", "LIG", 'A', 1, 1.5, 0, 0) +
                             AtomLine("HETATM", 1, " C1 ", "LIG", 'B', 1, 20, 0, 0) +
                             AtomLine("HETATM", 2, " C2 ", "LIG", 'B', 1, 21.5, 0, 0) +
                             AtomLine("HETATM", 3, "NA  ", "NA", 'C', 1, 0, 2.0, 0) +
                             Conect(1, {2}) + Conect(3, {1}) + "END\n";
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(PDB[0].nbGroups, 3);
    // The single record for serials 1 and 2 must bond both ligands, although they lie 20 A apart.
    // Pairs gets each group's own index, 0 and then 1.
    EXPECT_EQ(Pairs(PDB[0].groups[0], 0), (std::set<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(Pairs(PDB[0].groups[1], 1), (std::set<std::pair<int, int>>{{0, 1}}));
    // The sodium's partner serial 1 is looked for in the first group holding it: the
    // first ligand, whose C1 lies 2.0 A away.
    const GroupRecord *na = PDB[0].groups[2];
    // Exactly one bond: the second ligand also holds serial 1, but must not add another.
    ASSERT_EQ(na->bondCount, 1);
    EXPECT_EQ(na->bonds[0].partnerGroup, 0);
    EXPECT_EQ(na->bonds[0].partnerAtom, 0);
}

TEST_F(HeteroTest, FractionalCoordinateFile) {
    // The header gives the cell lengths and angles, and the atom lines give fractions of the cell.
    std::string text = "#fract   10.000   20.000   30.000  90.00  90.00  90.00\n"
                       "C  0.1000 0.5000 0.2500\n"
                       "O(1) 0.2000 0.0000 1.0000\n"
                       "Fe 0.0 0.0 0.0\n"
                       "END\n";
    ASSERT_EQ(Load(text), 1);
    const LayerRecord &L = PDB[0];
    EXPECT_DOUBLE_EQ(L.cell[2], 30.0);
    // The input has no CRYST1 record, so the loader has to write this text from the header.
    EXPECT_EQ(std::string(L.cryst1).substr(0, 6), "CRYST1");
    ASSERT_EQ(L.nbGroups, 1);
    const GroupRecord *g = L.groups[0];
    EXPECT_STREQ(g->name, "FSC");
    ASSERT_EQ(g->atomCount, 3);
    // With right angles each fraction is just multiplied by its cell length: 0.1 x 10 = 1, 0.5 x
    // 20 = 10 and 0.25 x 30 = 7.5.
    EXPECT_NEAR(g->coords()[0][0], 1.0, 1e-9);
    EXPECT_NEAR(g->coords()[0][1], 10.0, 1e-9);
    EXPECT_NEAR(g->coords()[0][2], 7.5, 1e-9);
    // A fraction of 1.0 stays at the far face, 30, and is not wrapped to 0.
    EXPECT_NEAR(g->coords()[1][2], 30.0, 1e-9);
    // Labels become four-character names: a one-letter element goes in the second column, "Fe"
    // starts in the first, and the "(1)" of the oxygen is dropped.
    EXPECT_STREQ(L.atoms[0][0].name, " C  ");
    EXPECT_STREQ(L.atoms[0][1].name, " O  ");
    EXPECT_STREQ(L.atoms[0][2].name, "Fe  ");
    EXPECT_EQ(L.atoms[0][2].element, 26);
}

} // namespace
} // namespace ormex
