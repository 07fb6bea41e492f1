// MOL and SD files: compounds into a compound-library layer, damaged records, atom names,
// bond orders and their plane neighbours, the MOL block written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "fixture_files.h"
#include "installed_folders.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::LoadTest;
using testing_util::WriteTemp;

using testing_util::Fixture;
using testing_util::ReadFile;

// A record with the given atoms (symbol, x) on a line and bonds (a, b, type), 1-based.
std::string Record(const std::string &name, const std::vector<std::string> &symbols,
                   const std::vector<std::vector<int>> &bonds) {
    std::string s = name + "\n  test\n\n";
    char line[128];
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n",
                  static_cast<int>(symbols.size()), static_cast<int>(bonds.size()));
    s += line;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::snprintf(line, sizeof line,
                      "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", 1.5 * i, 0.0,
                      0.0, symbols[i].c_str());
        s += line;
    }
    for (const auto &b : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0\n", b[0], b[1], b[2]);
        s += line;
    }
    return s + "M  END\n$$$$\n";
}

// A text with the NUL bytes its literal holds.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::string Name(i16 layer, u16 g) {
    return PDB[layer].groups[g]->name;
}
std::string AtomName(i16 layer, u16 g, u16 s) {
    return std::string(PDB[layer].atoms[g][s].name, 4);
}

class MolReaderTest : public LoadTest {
  protected:
    // Loads a file as a new layer the way the File menu does; the layer index or -1.
    i16 Open(const std::string &path, u8 allRecords = 1) {
        ++nbLayer;
        ResetLayerInfos(nbLayer);
        if (Load_mol(nbLayer, path.c_str(), nullptr, allRecords, 1) != 0) {
            DestroyLayer(nbLayer);
            ResetLayerInfos(nbLayer);
            --nbLayer;
            return -1;
        }
        return nbLayer;
    }
    i16 OpenText(const std::string &name, const std::string &text) {
        return Open(WriteTemp(name, text));
    }
};

TEST_F(MolReaderTest, ThreeRecordsGiveThreeCompoundsWithTheirBondOrders) {
    const i16 L = Open(Fixture("compounds/three.sdf"));
    ASSERT_EQ(L, 0);
    const LayerRecord &R = PDB[L];
    EXPECT_STREQ(R.name, "three");
    ASSERT_EQ(R.nbGroups, 3);
    EXPECT_TRUE(R.flags & kLayerCompoundLibrary);
    EXPECT_TRUE(R.flags & kLayerVisible);
    EXPECT_FALSE(R.flags & kLayerWaters);
    EXPECT_EQ(Name(L, 0), "ETHENE");
    EXPECT_EQ(Name(L, 1), "FORMALDEHYD"); // the first 11 characters
    EXPECT_EQ(Name(L, 2), "CHLOROACETY");
    struct Expect {
        u16 atoms;
        std::vector<u16> orders;
        u16 multiple; // the bond of order above 1
        u16 plane;    // its plane neighbour
    };
    const Expect e[3] = {{6, {2, 1, 1, 1, 1}, 0, 2}, {4, {2, 1, 1}, 0, 2}, {4, {1, 3, 1}, 1, 0}};
    for (u16 g = 0; g < 3; ++g) {
        const GroupRecord &G = *R.groups[g];
        EXPECT_EQ(G.kind, kKindHetero);
        EXPECT_EQ(G.chain, ' ');
        EXPECT_STREQ(G.resNum, "       ");
        EXPECT_EQ(G.atomCount, e[g].atoms);
        ASSERT_EQ(G.bondCount, e[g].orders.size());
        for (u16 b = 0; b < G.bondCount; ++b) {
            EXPECT_EQ(G.bonds[b].order, e[g].orders[b]) << g << " " << b;
            EXPECT_EQ(G.bonds[b].partnerGroup, g);
        }
        EXPECT_EQ(G.bonds[e[g].multiple].planeAtom, e[g].plane) << g;
        EXPECT_EQ(R.atoms[g][0].bfactor, 10000);
        EXPECT_EQ(R.atoms[g][0].occupancy, 0);
    }
    // Names: numbered when the symbol repeats; chlorine keeps its two letters.
    EXPECT_EQ(AtomName(L, 0, 0), " C1 ");
    EXPECT_EQ(AtomName(L, 0, 1), " C2 ");
    EXPECT_EQ(AtomName(L, 0, 5), " H4 ");
    EXPECT_EQ(AtomName(L, 1, 1), " O  ");
    EXPECT_EQ(AtomName(L, 2, 3), " Cl ");
    EXPECT_EQ(R.atoms[2][3].element, 17);
    EXPECT_EQ(R.atoms[1][1].element, 8);
}

TEST_F(MolReaderTest, OneRecordWhenNotAllAreAsked) {
    ASSERT_EQ(Open(Fixture("compounds/three.sdf"), 0), 0);
    EXPECT_EQ(PDB[0].nbGroups, 1);
}

TEST_F(MolReaderTest, RecordsReadFromAStreamAtItsPosition) {
    const std::string text = ReadFile(Fixture("compounds/three.sdf"));
    std::FILE *f = std::fopen(Fixture("compounds/three.sdf").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(text.find("FORMALDEHYDE")), SEEK_SET);
    nbLayer = 0;
    ResetLayerInfos(0);
    ASSERT_EQ(Load_mol(0, nullptr, f, 0, 1), 0);
    ASSERT_EQ(PDB[0].nbGroups, 1);
    EXPECT_EQ(Name(0, 0), "FORMALDEHYD");
    // Appending the next record to the same layer.
    ASSERT_EQ(Load_mol(0, nullptr, f, 0, 0), 0);
    ASSERT_EQ(PDB[0].nbGroups, 2);
    EXPECT_EQ(Name(0, 1), "CHLOROACETY");
    std::fclose(f);
}

TEST_F(MolReaderTest, LayerNameFromTheFileName) {
    const std::string rec = Record("W", {"O"}, {});
    struct Case {
        const char *file;
        const char *name;
    };
    const Case cases[] = {
        {"caffeine.mol", "caffeine"}, {"x.sd", "x.sd"}, {"ligands.sdf", "ligands"}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        ASSERT_EQ(OpenText(c.file, rec), 0) << c.file;
        EXPECT_STREQ(PDB[0].name, c.name);
    }
}

TEST_F(MolReaderTest, BondTypesAndWaterNames) {
    const i16 L = OpenText("types.sdf",
                           Record("HOH", {"O", "C", "C", "N"}, {{1, 2, 5}, {2, 3, 4}, {3, 4, 8}}));
    ASSERT_EQ(L, 0);
    const GroupRecord &G = *PDB[L].groups[0];
    ASSERT_EQ(G.bondCount, 3);
    EXPECT_EQ(G.bonds[0].order, 0); // a query type
    EXPECT_EQ(G.bonds[1].order, 4);
    EXPECT_EQ(G.bonds[2].order, 0);
    EXPECT_TRUE(G.flags & kGroupSolvent);
    // A lone double bond has no plane neighbour.
    ResetAllGlobals();
    ASSERT_EQ(OpenText("lone.sdf", Record("O2", {"O", "O"}, {{1, 2, 2}})), 0);
    EXPECT_EQ(PDB[0].groups[0]->bonds[0].planeAtom, 0);
}

TEST_F(MolReaderTest, NamesOfManyAtomsOfOneElementFitAndStayUnique) {
    std::vector<std::string> symbols(130, "C");
    for (int i = 0; i < 12; ++i)
        symbols.push_back("Cl");
    symbols.push_back("Xyz");
    ASSERT_EQ(OpenText("big.sdf", Record("BIG", symbols, {})), 0);
    const GroupRecord &G = *PDB[0].groups[0];
    ASSERT_EQ(G.atomCount, symbols.size());
    std::set<std::string> names;
    for (u16 s = 0; s < G.atomCount; ++s) {
        const std::string n = AtomName(0, 0, s);
        EXPECT_EQ(std::strlen(PDB[0].atoms[0][s].name), 4u) << n;
        names.insert(n);
        if (s < 130) {
            EXPECT_EQ(PDB[0].atoms[0][s].element, 6) << n;
        }
    }
    EXPECT_EQ(names.size(), symbols.size());
    EXPECT_EQ(AtomName(0, 0, 98), " C99");
    EXPECT_EQ(AtomName(0, 0, 99), " CA0");  // 100
    EXPECT_EQ(AtomName(0, 0, 129), " CAU"); // 130
    EXPECT_EQ(AtomName(0, 0, 138), " Cl9");
    EXPECT_EQ(AtomName(0, 0, 139), " ClA"); // 10
    EXPECT_EQ(AtomName(0, 0, 142), " Xyz");
}

TEST_F(MolReaderTest, DamagedRecordsAreNamedAndTheOthersLoad) {
    const std::string good1 = Record("GOOD1", {"C", "O"}, {{1, 2, 2}});
    const std::string good2 = Record("GOOD2", {"N"}, {});
    struct Case {
        const char *what;
        std::string bad;
        const char *message;
    };
    const Case cases[] = {
        {"letters in the counts",
         "BADC\n  x\n\n  a  b  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n",
         "record 2 (BADC): its counts line (line 13) is not valid"},
        {"letters in a coordinate",
         "BADX\n  x\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    1.0x00    0.0000    0.0000 C   "
         "0  0\nM  END\n$$$$\n",
         "record 2 (BADX): atom line 1 (line 14) is not valid"},
        {"letters in a bond",
         "BADB\n  x\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" +
             std::string("    0.0000    0.0000    0.0000 C   0  0\n") +
             "    1.0000    0.0000    0.0000 C   0  0\n  1  b  1  0\nM  END\n$$$$\n",
         "record 2 (BADB): bond line 1 (line 16) is not valid"},
        {"a V3000 record", "V3\n  x\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  END\n$$$$\n",
         "record 2 (V3): V3000 records are not read"},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        ASSERT_EQ(OpenText("damaged.sdf", good1 + c.bad + good2), 0) << c.what;
        ASSERT_EQ(PDB[0].nbGroups, 2) << c.what;
        EXPECT_EQ(Name(0, 0), "GOOD1");
        EXPECT_EQ(Name(0, 1), "GOOD2");
        EXPECT_TRUE(Shown(std::string("damaged.sdf: ") + c.message)) << c.what;
    }
}

// Every count field of a counts line holds digits and blanks only (a field may be left
// blank): a NUL byte, a letter, a '.', a sign or a tab (whose columns no longer line up)
// refuses the record, named with its line; a NUL byte is a character of the line, not its
// end (the counts before it are not the whole line). The same for the fields of a bond
// line, whose reacting centre may be -1.
TEST_F(MolReaderTest, CountFieldsHoldDigitsAndBlanksOnly) {
    const std::string good1 = Record("GOOD1", {"C", "O"}, {{1, 2, 2}});
    const std::string good2 = Record("GOOD2", {"N"}, {});
    const std::string atoms = "    0.0000    0.0000    0.0000 C   0  0\n"
                              "    1.5000    0.0000    0.0000 O   0  0\n";
    struct Case {
        std::string counts;
        std::string bond;
        const char *refused; // the message, null when the record is read
    };
    const char *kCounts = "record 2 (MID): its counts line (line 13) is not valid";
    const char *kBond = "record 2 (MID): bond line 1 (line 16) is not valid";
    const std::string bond = "  1  2  1  0  0  0  0";
    const Case cases[] = {
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", bond, nullptr},
        {"  2  1", bond, nullptr},
        {"  2  1  0     0  0  0  0  0  0999 V2000", bond, nullptr},
        {Bytes("  2  1\0 0  0  0  0  0  0  0  0999 V2000"), bond, kCounts},
        {Bytes("  2  \0  0  0  0  0  0  0  0  0999 V2000"), bond, kCounts},
        {Bytes("\0 2  1  0  0  0  0  0  0  0  0999 V2000"), bond, kCounts},
        {"  2 1a  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2 1.  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2 +1  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {" +2  1  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2  1  0  0  x  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2\t 1  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2  \t1  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"\t 2  1  0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2  1\t 0  0  0  0  0  0  0  0999 V2000", bond, kCounts},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1\t 2  1  0  0  0  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "\t 1  2  1  0  0  0  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2 \t1  0  0  0  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0\t 0  0  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0  0  0\t-1", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", Bytes("  1  2  1\0 0  0  0"), kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2 1.  0  0  0  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  a", kBond},
        // The reacting centre (columns 19-21) of a bond that is not one is -1.
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0  0  0 -1", nullptr},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0  0  0 13", nullptr},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0  0 -1  0", kBond},
        {"  2  1  0  0  0  0  0  0  0  0999 V2000", "  1  2  1  0  0  0 -2", kBond},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        const std::string mid =
            "MID\n  x\n\n" + c.counts + "\n" + atoms + c.bond + "\nM  END\n$$$$\n";
        ASSERT_EQ(OpenText("counts.sdf", good1 + mid + good2), 0) << c.counts;
        if (!c.refused) {
            ASSERT_EQ(PDB[0].nbGroups, 3) << c.counts;
            EXPECT_EQ(PDB[0].groups[1]->atomCount, 2);
            EXPECT_EQ(PDB[0].groups[1]->bondCount, 1);
            EXPECT_TRUE(headless::Messages().empty()) << c.counts;
            continue;
        }
        ASSERT_EQ(PDB[0].nbGroups, 2) << c.counts << " / " << c.bond;
        EXPECT_EQ(Name(0, 1), "GOOD2");
        EXPECT_TRUE(Shown(c.refused)) << c.counts << " / " << c.bond;
    }
}

// A counts line that gives fewer bonds than the record's bond lines (a line cut short: " 33
// 37" read as " 33  3" left 34 bond lines unread without a word) refuses the record, naming
// the counts line and the first bond line beyond its count; the records around it load.
TEST_F(MolReaderTest, BondLinesBeyondTheCountRefuseTheRecord) {
    const std::string good1 = Record("GOOD1", {"C", "O"}, {{1, 2, 2}});
    const std::string good2 = Record("GOOD2", {"N"}, {});
    const std::string atoms = "    0.0000    0.0000    0.0000 C   0  0\n"
                              "    1.5000    0.0000    0.0000 C   0  0\n"
                              "    3.0000    0.0000    0.0000 O   0  0\n";
    const std::string bonds = "  1  2  1  0  0  0  0\n  2  3  2  0  0  0  0\n";
    struct Case {
        std::string counts;
        std::string after; // what follows the bond lines in the record
        const char *refused;
    };
    const Case cases[] = {
        {"  3  2  0  0  0  0  0  0  0  0999 V2000", "M  END\n", nullptr},
        // an old record without properties: the record ends right after its bonds
        {"  3  2  0  0  0  0  0  0  0  0999 V2000", "", nullptr},
        {"  3  2", "M  CHG  1   3  -1\nM  END\n", nullptr},
        {"  3  1", "M  END\n",
         "record 2 (MID): its counts line (line 13) gives 1 bond, but more bond lines follow "
         "(line 18); the record was left out"},
        {"  3  0  0  0  0  0  0  0  0  0999 V2000", "M  END\n",
         "record 2 (MID): its counts line (line 13) gives 0 bonds, but more bond lines follow "
         "(line 17)"},
    };
    for (const Case &c : cases) {
        ResetAllGlobals();
        headless::ResetHeadless();
        const std::string mid =
            "MID\n  x\n\n" + c.counts + "\n" + atoms + bonds + c.after + "$$$$\n";
        ASSERT_EQ(OpenText("bonds.sdf", good1 + mid + good2), 0) << c.counts;
        if (!c.refused) {
            ASSERT_EQ(PDB[0].nbGroups, 3) << c.counts;
            EXPECT_EQ(PDB[0].groups[1]->bondCount, 2);
            EXPECT_EQ(Name(0, 2), "GOOD2");
            EXPECT_TRUE(headless::Messages().empty()) << c.counts;
            continue;
        }
        ASSERT_EQ(PDB[0].nbGroups, 2) << c.counts;
        EXPECT_EQ(Name(0, 1), "GOOD2");
        EXPECT_TRUE(Shown(c.refused)) << c.counts;
    }
}

// A bond line that names an atom the record does not have (0, above its atom count) is no
// bond of it: the record is left out with a note naming the line, and the records around it
// load. A bond of an atom to itself is left out alone.
TEST_F(MolReaderTest, BondsToAtomsTheRecordDoesNotHaveAreRefused) {
    const struct {
        std::vector<int> bond; // bond 2 of record B
        const char *note;
        bool kept; // record B loads (without that bond)
    } cases[] = {
        {{0, 1, 1},
         "bonds.sdf: record 2 (B): bond line 2 (line 18) names atom 0, which the record of 3 "
         "atoms does not have; the record was left out",
         false},
        {{3, 9, 1},
         "bonds.sdf: record 2 (B): bond line 2 (line 18) names atom 9, which the record of 3 "
         "atoms does not have; the record was left out",
         false},
        {{2, 2, 1},
         "bonds.sdf: record 2 (B): bond 2 joins atoms 2 and 2 of a compound of 3 atoms: the bond "
         "was left out",
         true},
    };
    for (const auto &c : cases) {
        const std::string what = std::to_string(c.bond[0]) + "-" + std::to_string(c.bond[1]);
        SCOPED_TRACE(what);
        ResetAllGlobals();
        headless::ResetHeadless();
        const i16 L =
            OpenText("bonds.sdf", Record("A", {"C", "C"}, {{1, 2, 1}}) +
                                      Record("B", {"C", "C", "O"}, {{1, 2, 2}, c.bond, {2, 3, 1}}) +
                                      Record("C", {"S"}, {}));
        ASSERT_EQ(L, 0);
        ASSERT_EQ(PDB[0].nbGroups, c.kept ? 3 : 2);
        EXPECT_EQ(Name(0, 0), "A");
        EXPECT_EQ(Name(0, PDB[0].nbGroups - 1), "C");
        EXPECT_TRUE(Shown(c.note)) << (headless::Messages().empty() ? "" : headless::Messages()[0]);
        EXPECT_EQ(headless::Messages().size(), 1u);
        if (c.kept) {
            const GroupRecord &G = *PDB[0].groups[1];
            ASSERT_EQ(G.bondCount, 2);
            EXPECT_EQ(G.bonds[0].partnerAtom, 1);
            EXPECT_EQ(G.bonds[1].atom, 1);
            EXPECT_EQ(G.bonds[1].partnerAtom, 2);
        }
    }
}

// The next record's name line that reads as a bond line ("100  1  1", "  1  3  1  0  0  0
// 0"), after a record cut inside its bond block or after a whole record with neither "M  END"
// nor "$$$$", with the next counts line of version V2000 or without a version: the record ends
// where the next molecule begins (a cut one is left out, a whole one loads), and the next
// molecule loads whole. (The name line was read as the record's last bond, or as one more
// bond line than the counts gave: the next molecule was lost, silently or with the record.)
TEST_F(MolReaderTest, ANameLineThatReadsAsABondLineBeginsTheNextRecord) {
    const std::vector<std::string> ring = {"C", "C", "C", "C", "C", "O"};
    const std::vector<std::vector<int>> bonds = {{1, 2, 1}, {2, 3, 1}, {3, 4, 1},
                                                 {4, 5, 1}, {5, 6, 1}, {6, 1, 1}};
    const std::string first = Record("FIRST", ring, bonds);
    // FIRST up to its last bond line (16 lines), and cut before it (15 lines).
    std::string whole, cut;
    {
        std::istringstream in(first);
        std::string line;
        for (int n = 1; n <= 16 && std::getline(in, line); ++n) {
            whole += line + "\n";
            if (n <= 15) cut += line + "\n";
        }
    }
    const std::string third = Record("THIRD", {"S"}, {});
    for (const char *name : {"100  1  1", "  1  3  1  0  0  0  0"}) {
        for (const bool version : {true, false}) {
            std::string next = Record(name, {"N", "C", "O"}, {{1, 2, 1}, {2, 3, 2}});
            if (!version) next.replace(next.find(" V2000"), 6, "");
            const std::string shownName = std::string(name).substr(0, 11);
            std::string trimmed = shownName;
            while (trimmed.back() == ' ')
                trimmed.pop_back();
            const struct {
                const char *what;
                std::string text;
                const char *note;
                bool firstKept;
            } cases[] = {
                {"cut inside its bonds", cut + next + third,
                 "names.sdf: record 1 (FIRST): it is cut after 5 of its 6 bond lines (its last "
                 "line is line 15): the next molecule begins on line 16; the record was left out",
                 false},
                {"whole, without M  END and $$$$", whole + next + third,
                 "names.sdf: record 1 (FIRST): its \"$$$$\" line is missing: it ends where the "
                 "next molecule begins (line 17)",
                 true},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", name '" + name + "'" +
                             (version ? "" : ", no version"));
                ResetAllGlobals();
                headless::ResetHeadless();
                ASSERT_EQ(OpenText("names.sdf", c.text), 0);
                const u16 n = c.firstKept ? 3 : 2;
                ASSERT_EQ(PDB[0].nbGroups, n);
                if (c.firstKept) {
                    EXPECT_EQ(Name(0, 0), "FIRST");
                    EXPECT_EQ(PDB[0].groups[0]->atomCount, 6);
                    EXPECT_EQ(PDB[0].groups[0]->bondCount, 6u);
                }
                const GroupRecord &G = *PDB[0].groups[n - 2];
                EXPECT_EQ(std::string(G.name), shownName);
                EXPECT_EQ(G.atomCount, 3);
                ASSERT_EQ(G.bondCount, 2u);
                EXPECT_EQ(G.bonds[1].order, 2);
                EXPECT_EQ(Name(0, n - 1), "THIRD");
                EXPECT_TRUE(Shown(c.note))
                    << (headless::Messages().empty() ? "" : headless::Messages()[0]);
                // Only the first record is named.
                EXPECT_EQ(headless::Messages().size(), 1u);
                EXPECT_FALSE(Shown("record 2")) << trimmed;
            }
        }
    }
}

TEST_F(MolReaderTest, ARepeatedBondLineGivesOneBondAndANote) {
    // 998 lines of the bond 1-2 (the last written the other way round), then a bond 2-3:
    // the 999 bond lines a counts line can announce.
    std::vector<std::vector<int>> bonds(997, {1, 2, 2});
    bonds.push_back({2, 1, 1});
    bonds.push_back({2, 3, 1});
    ASSERT_EQ(OpenText("repeat.sdf", Record("REP", {"C", "C", "O"}, bonds)), 0);
    const GroupRecord &G = *PDB[0].groups[0];
    ASSERT_EQ(G.bondCount, 2);
    EXPECT_EQ(G.bonds[0].order, 2) << "the first bond line's order";
    EXPECT_EQ(G.bonds[1].partnerAtom, 2);
    EXPECT_TRUE(Shown("record 1 (REP): 997 bond lines repeat a bond read before (the first: bond "
                      "2): each bond was kept once, with its first bond order"));
    // Saved, the compound has one CONECT line per atom with a bond, not hundreds.
    const std::string saved = WriteTemp("repeat_saved.pdb", "");
    std::remove(saved.c_str());
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0);
    std::istringstream in(ReadFile(saved));
    int conect = 0;
    for (std::string line; std::getline(in, line);)
        conect += line.rfind("CONECT", 0) == 0;
    EXPECT_LE(conect, 3);
    EXPECT_GE(conect, 2);
}

TEST_F(MolReaderTest, ARecordCutShortKeepsTheRecordsBeforeIt) {
    const std::string cut = "CUT\n  x\n\n  3  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    "
                            "0.0000    0.0000 C   0\n";
    ASSERT_EQ(OpenText("cut.sdf", Record("FIRST", {"C"}, {}) + cut), 0);
    ASSERT_EQ(PDB[0].nbGroups, 1);
    EXPECT_EQ(Name(0, 0), "FIRST");
    EXPECT_TRUE(
        Shown("cut.sdf: record 2 (CUT): the file ends inside the record; the record was left out"));
}

// A record cut short before its "$$$$" (atom or bond lines missing, or even its counts
// line) ends at that "$$$$": it is refused with its number and the line where it ended, and
// the records after it load whole, each on its own (they used to be swallowed as the rest of
// the cut record, and their atoms lost without a word).
TEST_F(MolReaderTest, ARecordCutBeforeItsEndLeavesTheNextRecordsWhole) {
    const std::string atom =
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    const std::string after = Record("NEXT1", {"C", "O", "N"}, {{1, 2, 1}, {1, 3, 1}}) +
                              Record("NEXT2", {"S", "O", "O"}, {{1, 2, 2}, {1, 3, 2}});
    const struct {
        const char *what;
        std::string cut;
        const char *message;
    } cases[] = {
        {"atom lines missing",
         "CUT\n  x\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n" + atom + "$$$$\n",
         "record 1 (CUT): it ends (\"$$$$\" on line 6) after 1 of its 3 atom lines; the record was "
         "left out"},
        {"no bond lines",
         "CUT\n  x\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + atom + atom + "$$$$\n",
         "record 1 (CUT): it ends (\"$$$$\" on line 7) after 0 of its 1 bond line; the record was "
         "left out"},
        {"no counts line", "CUT\n  x\n$$$$\n",
         "record 1 (CUT): it ends (\"$$$$\" on line 3) before its counts line; the record was left "
         "out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllGlobals();
        headless::ResetHeadless();
        ASSERT_EQ(OpenText("cut_before_end.sdf", c.cut + after), 0);
        ASSERT_EQ(PDB[0].nbGroups, 2);
        EXPECT_EQ(Name(0, 0), "NEXT1");
        EXPECT_EQ(Name(0, 1), "NEXT2");
        EXPECT_EQ(PDB[0].groups[0]->atomCount + PDB[0].groups[1]->atomCount, 6);
        EXPECT_EQ(PDB[0].groups[1]->bondCount, 2u);
        EXPECT_EQ(PDB[0].groups[1]->bonds[0].order, 2);
        EXPECT_TRUE(Shown(std::string("cut_before_end.sdf: ") + c.message));
        // Only the cut record is named.
        EXPECT_FALSE(Shown("record 2")) << c.what;
        EXPECT_FALSE(Shown("record 3")) << c.what;
    }
}

// A record of a real SD file cut inside its header, atom or bond block, with no "$$$$" line
// after it, at every line from its name line to its last bond line, and the record whole
// without anything after its bond lines ("M  END", data items, "$$$$"), for each of the first
// three records that has one after it; the file as it is, and with every name line one that
// reads as a bond line of two atoms every record has. The cut record ends where the next
// molecule begins (its name line cannot be one of the record's atom lines, or begins a
// molecule inside its bond block whatever it reads as, or in the header the record has no
// counts line where it should be, and a counts line follows three lines on): the note names
// the cut record and its last line, and every other record loads whole, the one after the cut
// too (its name line was taken for an atom or bond line or the counts line of the cut record,
// and the rest of it passed over as the cut record's: lost without a word). The whole record
// loads, its note says its "$$$$" line is missing.
TEST_F(MolReaderTest, ARecordCutInsideItsAtomsOrBondsLeavesTheNextRecordWhole) {
    for (const char *file : {"compounds/ligs3d.sdf", "compounds/sample.sdf"}) {
        for (const char *rename : {static_cast<const char *>(nullptr), "  1  2  1  0  0  0  0"}) {
            std::vector<std::string> lines;
            {
                std::istringstream in(ReadFile(Fixture(file)));
                for (std::string l; std::getline(in, l);)
                    lines.push_back(l + "\n");
            }
            // Where each record starts (three lines before its counts line), and its counts.
            struct Rec {
                std::size_t start;
                int atoms, bonds;
            };
            std::vector<Rec> recs;
            for (std::size_t i = 3; i < lines.size(); ++i)
                if (lines[i].find("V2000") != std::string::npos)
                    recs.push_back({i - 3, std::stoi(lines[i].substr(0, 3)),
                                    std::stoi(lines[i].substr(3, 3))});
            if (rename)
                for (const Rec &r : recs)
                    lines[r.start] = std::string(rename) + "\n";
            const auto text = [&](std::size_t from, std::size_t to) {
                std::string t;
                for (std::size_t i = from; i < to; ++i)
                    t += lines[i];
                return t;
            };
            ResetAllGlobals();
            const i16 whole = Open(WriteTemp("whole.sdf", text(0, lines.size())));
            ASSERT_EQ(whole, 0) << file;
            ASSERT_EQ(PDB[whole].nbGroups, recs.size()) << file;
            // The first records of each file (each cut position loads the whole file again).
            for (std::size_t k = 0; k + 1 < recs.size() && k < 3; ++k) {
                const Rec &r = recs[k];
                std::string name = PDB[whole].groups[k]->name;
                while (!name.empty() && name.back() == ' ')
                    name.pop_back();
                // kept: the atom and bond lines the cut record keeps; below 0, the record is cut
                // before its counts line (-3: its name line alone); all of them: the record
                // is whole, without what follows its bond lines.
                for (int kept = -3; kept <= r.atoms + r.bonds; ++kept) {
                    SCOPED_TRACE(std::string(file) + (rename ? " renamed" : "") + " record " +
                                 std::to_string(k + 1) + ", lines kept: " + std::to_string(kept));
                    const bool wholeRecord = kept == r.atoms + r.bonds;
                    const std::size_t cutAt = r.start + static_cast<std::size_t>(4 + kept);
                    const std::string cut = text(0, cutAt) + text(recs[k + 1].start, lines.size());
                    headless::ResetHeadless();
                    const i16 L = Open(WriteTemp("cut_inside.sdf", cut));
                    ASSERT_GE(L, 1);
                    ASSERT_EQ(PDB[L].nbGroups, recs.size() - (wholeRecord ? 0 : 1));
                    for (u16 g = 0; g < PDB[L].nbGroups; ++g) {
                        const GroupRecord &G = *PDB[L].groups[g];
                        const GroupRecord &W = *PDB[whole].groups[g < k || wholeRecord ? g : g + 1];
                        ASSERT_STREQ(G.name, W.name) << g;
                        ASSERT_EQ(G.atomCount, W.atomCount) << g;
                        ASSERT_EQ(G.bondCount, W.bondCount) << g;
                        for (u16 s = 0; s < G.atomCount; ++s)
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(G.coords()[s][c], W.coords()[s][c]) << g << " " << s;
                        for (u32 b = 0; b < G.bondCount; ++b)
                            ASSERT_EQ(G.bonds[b].order, W.bonds[b].order) << g << " " << b;
                    }
                    const std::size_t last = cutAt; // 1-based number of the last line kept
                    const std::string record =
                        "cut_inside.sdf: record " + std::to_string(k + 1) + " (" + name + "): ";
                    if (wholeRecord) {
                        EXPECT_TRUE(Shown(record +
                                          "its \"$$$$\" line is missing: it ends where the next "
                                          "molecule begins (line " +
                                          std::to_string(last + 1) + ")"))
                            << (headless::Messages().empty() ? "" : headless::Messages()[0]);
                    } else {
                        const bool inAtoms = kept < r.atoms;
                        const int read = inAtoms ? kept : kept - r.atoms;
                        const int count = inAtoms ? r.atoms : r.bonds;
                        const std::string where =
                            kept < 0 ? "before its counts line"
                                     : "after " + std::to_string(read) + " of its " +
                                           std::to_string(count) +
                                           (inAtoms ? " atom lines" : " bond lines");
                        EXPECT_TRUE(Shown(record + "it is cut " + where +
                                          " (its last line is line " + std::to_string(last) +
                                          "): the next molecule begins on line " +
                                          std::to_string(last + 1) + "; the record was left out"))
                            << (headless::Messages().empty() ? "" : headless::Messages()[0]);
                    }
                    // Only the cut record is named.
                    EXPECT_EQ(headless::Messages().size(), 1u);
                    DestroyLayer(L);
                    ResetLayerInfos(L);
                    --nbLayer;
                }
            }
        }
    }
}

// A record without its "$$$$" line ends where the next molecule begins: where data items
// are expected (after "M  END", or after the blank line that ends an item), a line followed
// three lines on by a counts line (its name line: a blank one too), and elsewhere after the
// bonds a line followed by a counts line of version V2000. The record loads, a note names
// it and the line where the next one begins, and the next molecules load whole (they were
// read as the record's data items, and lost without a word).
TEST_F(MolReaderTest, ARecordWithoutItsEndLineEndsWhereTheNextMoleculeBegins) {
    // The record without its last line ("$$$$"): it ends with "M  END" (line 8).
    const auto withoutEnd = [](const std::string &record) {
        return record.substr(0, record.size() - 5);
    };
    const std::string first = withoutEnd(Record("FIRST", {"C", "O"}, {{1, 2, 2}}));
    const std::string items = "> <ID>\n1\n\n> <NOTE>\nseen twice\n\n";
    const std::string second = Record("SECOND", {"N", "C", "C"}, {{1, 2, 1}, {2, 3, 1}});
    std::string unversioned = second;
    unversioned.replace(unversioned.find(" V2000"), 6, "");
    const std::string third = Record("THIRD", {"S"}, {});
    const struct {
        const char *what;
        std::string text; // the first record, the next molecule
        const char *secondName;
        long begins; // the line where the next molecule begins
    } cases[] = {
        {"after its data items", first + items + second, "SECOND", 15},
        {"without data items", first + second, "SECOND", 9},
        {"without an M  END line", first.substr(0, first.size() - 7) + second, "SECOND", 8},
        {"a blank name line", first + items + Record("", {"N", "C", "C"}, {{1, 2, 1}, {2, 3, 1}}),
         "", 15},
        {"a counts line without its version", first + items + unversioned, "SECOND", 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllGlobals();
        headless::ResetHeadless();
        ASSERT_EQ(OpenText("no_end.sdf", c.text + third), 0);
        ASSERT_EQ(PDB[0].nbGroups, 3);
        EXPECT_EQ(Name(0, 0), "FIRST");
        EXPECT_EQ(Name(0, 1), c.secondName);
        EXPECT_EQ(Name(0, 2), "THIRD");
        EXPECT_EQ(PDB[0].groups[0]->atomCount, 2);
        EXPECT_EQ(PDB[0].groups[1]->atomCount, 3);
        EXPECT_EQ(PDB[0].groups[1]->bondCount, 2u);
        EXPECT_EQ(PDB[0].groups[2]->atomCount, 1);
        EXPECT_TRUE(Shown("no_end.sdf: record 1 (FIRST): its \"$$$$\" line is missing: it ends "
                          "where the next molecule begins (line " +
                          std::to_string(c.begins) + ")"));
        EXPECT_FALSE(Shown("record 2")) << c.what;
        EXPECT_FALSE(Shown("record 3")) << c.what;
    }
    // Data items whose lines look like counts lines (values of digits and blanks) stay data
    // items of their record: nothing is said and nothing more is read.
    ResetAllGlobals();
    headless::ResetHeadless();
    const std::string numbers = withoutEnd(Record("NUMBERS", {"C"}, {})) +
                                "> <PAIRS>\n  1  2\n  3  4\n  5  6\n  7  8\n\n$$$$\n";
    ASSERT_EQ(OpenText("numbers.sdf", numbers + third), 0);
    ASSERT_EQ(PDB[0].nbGroups, 2);
    EXPECT_EQ(Name(0, 1), "THIRD");
    EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(MolReaderTest, NothingReadableFails) {
    EXPECT_EQ(OpenText("empty.sdf", ""), -1);
    EXPECT_TRUE(Shown("empty.sdf: no compound could be read"));
    EXPECT_EQ(nbLayer, -1);
    headless::ResetHeadless();
    EXPECT_EQ(Open("/nonexistent/folder/none.sdf"), -1);
    EXPECT_TRUE(Shown("Cannot open file: /nonexistent/folder/none.sdf"));
}

// Atom and bond counts of the public compounds, counted by a second program from the atom
// and bond lines themselves (not from the counts lines).
TEST_F(MolReaderTest, PublicCompoundsMatchAnIndependentCount) {
    struct Case {
        const char *file;
        u16 records;
        u32 atoms, bonds;
        const char *first;
    };
    const Case cases[] = {{"compounds/ligs3d.sdf", 10, 337, 369, "MFCD0268158"},
                          {"compounds/sample.sdf", 3, 80, 86, "186"},
                          {"compounds/small01.mol", 1, 36, 37, "MFCD0000145"}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        const i16 L = Open(Fixture(c.file));
        ASSERT_EQ(L, 0) << c.file;
        ASSERT_EQ(PDB[L].nbGroups, c.records) << c.file;
        u32 atoms = 0, bonds = 0;
        for (u16 g = 0; g < PDB[L].nbGroups; ++g) {
            atoms += PDB[L].groups[g]->atomCount;
            bonds += PDB[L].groups[g]->bondCount;
        }
        EXPECT_EQ(atoms, c.atoms) << c.file;
        EXPECT_EQ(bonds, c.bonds) << c.file;
        EXPECT_EQ(Name(L, 0), c.first) << c.file;
        EXPECT_TRUE(headless::Messages().empty()) << c.file << ": " << headless::Messages()[0];
    }
}

// A gzip file (a real SD file packed with gzip) opens as the file it holds, named for it; its
// expanded copy in the temporary folder goes once it is read. The expansion has the bound of
// every expanded document: past it nothing is read and the message says why.
TEST_F(MolReaderTest, AGzipFileOpensAsTheFileItHolds) {
    const std::filesystem::path temp = UseOwnTempFolder("molgz");
    ASSERT_EQ(Open(Fixture("compounds/ligs3d.sdf")), 0);
    ASSERT_EQ(Open(Fixture("compounds/ligs3d.sdf.gz")), 1);
    EXPECT_TRUE(headless::Messages().empty()) << headless::Messages()[0];
    EXPECT_STREQ(PDB[1].name, "ligs3d");
    ASSERT_EQ(PDB[1].nbGroups, PDB[0].nbGroups);
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &a = *PDB[0].groups[g], &b = *PDB[1].groups[g];
        EXPECT_EQ(Name(1, g), Name(0, g));
        ASSERT_EQ(b.atomCount, a.atomCount) << g;
        EXPECT_EQ(b.bondCount, a.bondCount) << g;
        for (u32 s = 0; s < a.atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(b.coords()[s][k], a.coords()[s][k]) << g << " " << s;
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the expanded copy is left";

    // Past the bound (1 MB here): refused with the reason, nothing kept.
    std::string big;
    while (big.size() < (3u << 20))
        big += ReadFile(Fixture("compounds/ligs3d.sdf"));
    const std::string plain = WriteTemp("big.sdf", big);
    const std::string packed = plain + ".gz";
    ASSERT_EQ(compressFile(plain.c_str(), packed.c_str()), 1);
    gMaxExpandedFileMB = 1;
    EXPECT_EQ(Open(packed), -1);
    EXPECT_EQ(nbLayer, 1);
    EXPECT_TRUE(Shown(packed + " expands to more than 1 MB (the limit set for gzip files)"));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    std::remove(packed.c_str());
    RemoveOwnTempFolder(temp);
}

// ---------------------------------------------------------------- the MOL block

TEST_F(MolReaderTest, MolBlockMatchesTheGoldenFile) {
    ASSERT_EQ(Open(Fixture("compounds/three.sdf")), 0);
    std::string block;
    ASSERT_TRUE(WriteMolBlock(0, 1, &block));
    EXPECT_EQ(block, ReadFile(Fixture("golden/compounds/formaldehyde.mol")));
    // Bonds without an order are not written, and the counts line says so.
    for (u16 b = 0; b < PDB[0].groups[1]->bondCount; ++b)
        PDB[0].groups[1]->bonds[b].order = 0;
    ASSERT_TRUE(WriteMolBlock(0, 1, &block));
    EXPECT_NE(block.find("  4  0  0  0"), std::string::npos);
    EXPECT_EQ(block.find("  1  3  1"), std::string::npos);
    EXPECT_FALSE(WriteMolBlock(0, 3, &block));
}

TEST_F(MolReaderTest, MolBlocksReadBackGiveTheSameAtomsAndBonds) {
    const i16 L = Open(Fixture("compounds/ligs3d.sdf"));
    ASSERT_EQ(L, 0);
    std::string all;
    for (u16 g = 0; g < PDB[L].nbGroups; ++g) {
        std::string block;
        ASSERT_TRUE(WriteMolBlock(L, g, &block)) << g;
        all += block + "$$$$\n";
    }
    const i16 B = OpenText("written.sdf", all);
    ASSERT_EQ(B, 1);
    ASSERT_EQ(PDB[B].nbGroups, PDB[L].nbGroups);
    for (u16 g = 0; g < PDB[L].nbGroups; ++g) {
        const GroupRecord &a = *PDB[L].groups[g];
        const GroupRecord &b = *PDB[B].groups[g];
        EXPECT_STREQ(a.name, b.name);
        ASSERT_EQ(a.atomCount, b.atomCount) << g;
        for (u16 s = 0; s < a.atomCount; ++s) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a.coords()[s][k], b.coords()[s][k], 5e-5);
            EXPECT_EQ(PDB[L].atoms[g][s].element, PDB[B].atoms[g][s].element);
            EXPECT_STREQ(PDB[L].atoms[g][s].name, PDB[B].atoms[g][s].name);
        }
        ASSERT_EQ(a.bondCount, b.bondCount) << g;
        for (u16 k = 0; k < a.bondCount; ++k) {
            EXPECT_EQ(a.bonds[k].atom, b.bonds[k].atom);
            EXPECT_EQ(a.bonds[k].partnerAtom, b.bonds[k].partnerAtom);
            EXPECT_EQ(a.bonds[k].order, b.bonds[k].order);
            EXPECT_EQ(a.bonds[k].planeAtom, b.bonds[k].planeAtom);
        }
    }
}

// ---------------------------------------------------------------- saved and reopened

TEST_F(MolReaderTest, CompoundsKeepElementsAndBondOrdersThroughAPdbSave) {
    ASSERT_EQ(Open(Fixture("compounds/three.sdf")), 0);
    const std::string saved = WriteTemp("compounds_saved.pdb", "");
    std::remove(saved.c_str());
    ASSERT_EQ(pdb_Output(0, saved.c_str(), 1, 0, 0, 0), 0);
    ASSERT_EQ(LoadPdbLayers(saved.c_str(), log_, 0), 1);
    ASSERT_EQ(PDB[1].nbGroups, 3);
    for (u16 g = 0; g < 3; ++g) {
        const GroupRecord &a = *PDB[0].groups[g];
        const GroupRecord &b = *PDB[1].groups[g];
        EXPECT_STREQ(a.name, b.name);
        ASSERT_EQ(a.atomCount, b.atomCount);
        for (u16 s = 0; s < a.atomCount; ++s) {
            EXPECT_EQ(PDB[0].atoms[g][s].element, PDB[1].atoms[g][s].element) << g << " " << s;
            EXPECT_STREQ(PDB[0].atoms[g][s].name, PDB[1].atoms[g][s].name);
        }
        // Every bond of order 2 or 3 comes back with its order and a plane neighbour.
        for (u16 k = 0; k < a.bondCount; ++k) {
            if (a.bonds[k].order < 2) continue;
            bool found = false;
            for (u16 j = 0; j < b.bondCount; ++j) {
                const BondRecord &r = b.bonds[j];
                const bool same =
                    (r.atom == a.bonds[k].atom && r.partnerAtom == a.bonds[k].partnerAtom) ||
                    (r.atom == a.bonds[k].partnerAtom && r.partnerAtom == a.bonds[k].atom);
                if (same && r.order == a.bonds[k].order) {
                    found = true;
                    const u16 p = r.planeAtom;
                    EXPECT_TRUE(p != r.atom && p != r.partnerAtom) << g;
                }
            }
            EXPECT_TRUE(found) << "group " << g << " bond " << k;
        }
    }
}

} // namespace
} // namespace ormex
