// Checks of the shipped residue topologies _stuff_/grmtopol/*.tpl: every file follows the
// topology grammar (six free lines, //NAME, atom lines in fixed columns, then the BOND,
// ANGLE, IMPROPER and TORSION sections), names exactly the atoms a group of that residue has,
// uses only non-bonded types defined in nonbonds.prm and only term codes defined in the
// bonded parameter files, and has consistent charges and aromatic ring marks.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ormex::test;

std::string StuffPath(const std::string &rel) {
    return std::string(ORMEX_BIN_DIR) + "/_stuff_/" + rel;
}

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t k = s.find_first_not_of(' ');
    return k == std::string::npos ? "" : s.substr(k);
}

// Codes defined by one bonded parameter file (records after the six-line frame).
std::set<short> CodesOf(const std::string &file, size_t column, int fieldsBefore) {
    std::set<short> codes;
    auto lines = ReadLines(StuffPath("grmparam/" + file));
    for (size_t k = 6; k < lines.size(); ++k) {
        double a = 0, b = 0;
        short m = 0, code = 0;
        std::string rest = From(lines[k], column);
        int got = fieldsBefore == 2
                      ? std::sscanf(rest.c_str(), "%lf %lf %hd", &a, &b, &code)
                      : std::sscanf(rest.c_str(), "%lf %lf %hd %hd", &a, &b, &m, &code);
        if (got == fieldsBefore + 1) codes.insert(code);
    }
    return codes;
}

// Type names of nonbonds.prm by row (code - 1).
std::vector<std::string> NonBondedNames() {
    std::vector<std::string> names;
    auto lines = ReadLines(StuffPath("grmparam/nonbonds.prm"));
    for (size_t k = 6; k < lines.size(); ++k)
        names.push_back(Trim(Cols(lines[k], 1, 4)));
    return names;
}

struct AtomLine {
    std::string name5, type;
    double q[3] = {0, 0, 0};
    bool ring = false;
    short code = 0;
};

struct Term {
    std::vector<std::string> atoms; // five-character fields
    short code = 0;
};

struct Topology {
    std::string name;
    std::vector<AtomLine> atoms;
    std::map<std::string, std::vector<Term>> terms; // BOND, ANGLE, IMPROPER, TORSION
};

bool IsComment(const std::string &l) {
    return !l.empty() && (l[0] == '!' || l[0] == '#');
}

// Reads a topology as the loader does; every deviation from the grammar fails the test.
Topology Parse(const std::string &file) {
    Topology t;
    auto lines = ReadLines(StuffPath("grmtopol/" + file));
    EXPECT_GE(lines.size(), 7u) << file;
    if (lines.size() < 7) return t;
    for (const auto &l : lines)
        EXPECT_LE(l.size(), 255u) << file;
    EXPECT_EQ(lines[6].compare(0, 6, "//NAME"), 0) << file << ": line 7 is " << lines[6];
    t.name = Trim(From(lines[6], 7));
    size_t k = 7;
    for (; k < lines.size() && (lines[k].empty() || lines[k][0] != '/'); ++k) {
        const auto &l = lines[k];
        if (IsComment(l)) continue;
        AtomLine a;
        a.name5 = Cols(l, 1, 5);
        a.type = Trim(Cols(l, 10, 13));
        EXPECT_EQ(std::sscanf(From(l, 20).c_str(), "%lf", &a.q[0]), 1) << file << ": " << l;
        char mark = l.size() >= 29 ? l[28] : ' ';
        EXPECT_TRUE(mark == '*' || mark == ' ') << file << ": " << l;
        a.ring = mark == '*';
        EXPECT_EQ(std::sscanf(From(l, 31).c_str(), "%hd", &a.code), 1) << file << ": " << l;
        // the alternative charge columns must read as numbers strictly inside (-3, 3)
        EXPECT_EQ(std::sscanf(From(l, 37).c_str(), "%lf", &a.q[1]), 1) << file << ": " << l;
        EXPECT_EQ(std::sscanf(From(l, 47).c_str(), "%lf", &a.q[2]), 1) << file << ": " << l;
        for (double q : a.q) {
            EXPECT_GT(q, -3.0);
            EXPECT_LT(q, 3.0);
        }
        t.atoms.push_back(a);
    }
    const char *keys[4] = {"//BOND", "//ANGLE", "//IMPROPER", "//TORSION"};
    const char *names[4] = {"BOND", "ANGLE", "IMPROPER", "TORSION"};
    const size_t nAtoms[4] = {2, 3, 4, 4};
    const size_t atomCols[4][4] = {{1, 10, 0, 0}, {1, 10, 19, 0}, {1, 10, 19, 28}, {1, 10, 19, 28}};
    const size_t codeCol[4] = {21, 28, 37, 37};
    for (int s = 0; s < 4; ++s) {
        EXPECT_LT(k, lines.size()) << file << ": no " << keys[s];
        if (k >= lines.size()) return t;
        EXPECT_EQ(lines[k].compare(0, std::strlen(keys[s]), keys[s]), 0)
            << file << ": expected " << keys[s] << ", found " << lines[k];
        k += 2; // the keyword line and the skipped line after it
        auto &list = t.terms[names[s]];
        for (; k < lines.size() && (lines[k].empty() || lines[k][0] != '/'); ++k) {
            const auto &l = lines[k];
            if (IsComment(l) || l.empty()) continue;
            Term term;
            for (size_t a = 0; a < nAtoms[s]; ++a)
                term.atoms.push_back(Cols(l, atomCols[s][a], atomCols[s][a] + 4));
            EXPECT_EQ(std::sscanf(From(l, codeCol[s]).c_str(), "%hd", &term.code), 1)
                << file << ": " << l;
            list.push_back(term);
        }
    }
    EXPECT_EQ(k, lines.size()) << file << ": text after the TORSION section";
    return t;
}

// The atoms a group of each residue variant holds: N, CA, C, O, the side-chain heavy atoms
// of the residue template and its hydrogens (after the variant is chosen: ILE's CD1 is named
// CD, HISB carries HE2, only CYSH keeps HG), in the five-column form of the topology files.
std::map<std::string, std::vector<std::string>> ExpectedAtoms() {
    const std::vector<std::string> bb = {" N   ", " CA  ", " C   ", " O   "};
    std::map<std::string, std::vector<std::string>> side = {
        {"ALA", {" CB  ", " H   "}},
        {"ARG",
         {" CB  ", " CG  ", " CD  ", " NE  ", " CZ  ", " NH1 ", " NH2 ", " H   ", " HE  ", " HH11",
          " HH12", " HH21", " HH22"}},
        {"ASN", {" CB  ", " CG  ", " OD1 ", " ND2 ", " H   ", " HD21", " HD22"}},
        {"ASP", {" CB  ", " CG  ", " OD1 ", " OD2 ", " H   "}},
        {"CYS", {" CB  ", " SG  ", " H   "}},
        {"CYSH", {" CB  ", " SG  ", " H   ", " HG  "}},
        {"CYS1", {" CB  ", " SG  ", " H   "}},
        {"CYS2", {" CB  ", " SG  ", " H   "}},
        {"GLN", {" CB  ", " CG  ", " CD  ", " OE1 ", " NE2 ", " H   ", " HE21", " HE22"}},
        {"GLU", {" CB  ", " CG  ", " CD  ", " OE1 ", " OE2 ", " H   "}},
        {"GLY", {" H   "}},
        {"HISA", {" CB  ", " CG  ", " ND1 ", " CD2 ", " CE1 ", " NE2 ", " H   ", " HD1 "}},
        {"HISB", {" CB  ", " CG  ", " ND1 ", " CD2 ", " CE1 ", " NE2 ", " H   ", " HE2 "}},
        {"ILE", {" CB  ", " CG1 ", " CG2 ", " CD  ", " H   "}},
        {"LEU", {" CB  ", " CG  ", " CD1 ", " CD2 ", " H   "}},
        {"LYSH", {" CB  ", " CG  ", " CD  ", " CE  ", " NZ  ", " H   ", " HZ1 ", " HZ2 ", " HZ3 "}},
        {"MET", {" CB  ", " CG  ", " SD  ", " CE  ", " H   "}},
        {"PHE",
         {" CB  ", " CG  ", " CD1 ", " CD2 ", " CE1 ", " CE2 ", " CZ  ", " H   ", " HD1 ", " HD2 ",
          " HE1 ", " HE2 ", " HZ  "}},
        {"PRO", {" CB  ", " CG  ", " CD  "}},
        {"SER", {" CB  ", " OG  ", " H   ", " HG  "}},
        {"THR", {" CB  ", " OG1 ", " CG2 ", " H   ", " HG1 "}},
        {"TRP",
         {" CB  ", " CG  ", " CD1 ", " CD2 ", " NE1 ", " CE2 ", " CE3 ", " CZ2 ", " CZ3 ", " CH2 ",
          " H   ", " HD1 ", " HE1 ", " HE3 ", " HZ2 ", " HZ3 ", " HH2 "}},
        {"TYR",
         {" CB  ", " CG  ", " CD1 ", " CD2 ", " CE1 ", " CE2 ", " CZ  ", " OH  ", " H   ", " HD1 ",
          " HD2 ", " HE1 ", " HE2 ", " HH  "}},
        {"VAL", {" CB  ", " CG1 ", " CG2 ", " H   "}},
    };
    std::map<std::string, std::vector<std::string>> out;
    for (auto &[k, v] : side) {
        out[k] = bb;
        out[k].insert(out[k].end(), v.begin(), v.end());
    }
    out["HHT"] = {" H1  ", " H2  "};
    out["OXT"] = {" O   "};
    return out;
}

TEST(GrmTopol, EveryResidueVariantHasItsFile) {
    for (const auto &[name, atoms] : ExpectedAtoms()) {
        std::ifstream in(StuffPath("grmtopol/" + name + ".tpl"));
        EXPECT_TRUE(in.good()) << name << ".tpl missing";
    }
}

TEST(GrmTopol, FilesFollowTheGrammarAndNameTheGroupsAtoms) {
    for (const auto &[name, want] : ExpectedAtoms()) {
        SCOPED_TRACE(name);
        Topology t = Parse(name + ".tpl");
        EXPECT_EQ(t.name, name);
        EXPECT_LE(t.atoms.size(), 64u);
        std::multiset<std::string> got, expect(want.begin(), want.end());
        for (const auto &a : t.atoms)
            got.insert(a.name5);
        EXPECT_EQ(got, expect);
    }
}

TEST(GrmTopol, AtomTypesAreDefinedNonBondedTypes) {
    auto nbNames = NonBondedNames();
    ASSERT_FALSE(nbNames.empty());
    for (const auto &[name, want] : ExpectedAtoms()) {
        Topology t = Parse(name + ".tpl");
        for (const auto &a : t.atoms) {
            ASSERT_GE(a.code, 1) << name << " " << a.name5;
            ASSERT_LE(static_cast<size_t>(a.code), nbNames.size()) << name << " " << a.name5;
            EXPECT_EQ(nbNames[a.code - 1], a.type)
                << name << " " << a.name5 << ": code " << a.code << " is not type " << a.type;
        }
    }
}

TEST(GrmTopol, TermsUseDefinedCodesAndKnownAtoms) {
    std::map<std::string, std::set<short>> codes = {{"BOND", CodesOf("bonds.prm", 13, 2)},
                                                    {"ANGLE", CodesOf("angles.prm", 19, 2)},
                                                    {"IMPROPER", CodesOf("improper.prm", 21, 2)},
                                                    {"TORSION", CodesOf("torsion.prm", 22, 3)}};
    for (auto &[k, v] : codes)
        ASSERT_FALSE(v.empty()) << k;
    // atoms other groups are reached by: backbone atoms, the amide H, and the partner's
    // SG, CB, CA in a disulfide
    const std::set<std::string> crossNames = {"N   ", "CA  ", "C   ", "O   ",
                                              "H   ", "SG  ", "CB  "};
    for (const auto &[name, want] : ExpectedAtoms()) {
        Topology t = Parse(name + ".tpl");
        std::set<std::string> own;
        for (const auto &a : t.atoms)
            own.insert(a.name5);
        for (const auto &[section, list] : t.terms) {
            for (const auto &term : list) {
                EXPECT_TRUE(codes[section].count(term.code))
                    << name << " " << section << " code " << term.code << " undefined";
                bool anyOwn = false;
                for (const auto &f : term.atoms) {
                    if (f[0] == '-' || f[0] == '+' || f[0] == '?') {
                        EXPECT_TRUE(crossNames.count(f.substr(1)))
                            << name << " " << section << ": '" << f << "'";
                        if (f[0] == '?') {
                            EXPECT_TRUE(name == "CYS1") << name;
                        }
                    } else {
                        EXPECT_TRUE(own.count(f)) << name << " " << section << ": '" << f << "'";
                        anyOwn = true;
                    }
                }
                EXPECT_TRUE(anyOwn) << name << " " << section << " term names no own atom";
            }
        }
    }
}

TEST(GrmTopol, ChargeSetsHaveTheExpectedTotals) {
    // column 20: GROMOS96 43B1 in vacuo, every residue neutral; column 37: the 43A1 charged
    // set; column 47: formal charges. The terminal pseudo-groups carry the charges the
    // force-field assembly gives them.
    std::map<std::string, double> total43a1 = {{"ARG", 1},     {"ASP", -1},   {"GLU", -1},
                                               {"LYSH", 1},    {"CYS", -0.5}, {"HHT", 0.496},
                                               {"OXT", -0.635}};
    std::map<std::string, double> formal = {{"ARG", 1},  {"ASP", -1}, {"GLU", -1},
                                            {"LYSH", 1}, {"CYS", -1}, {"OXT", -0.5}};
    for (const auto &[name, want] : ExpectedAtoms()) {
        Topology t = Parse(name + ".tpl");
        double s[3] = {0, 0, 0};
        for (const auto &a : t.atoms)
            for (int c = 0; c < 3; ++c)
                s[c] += a.q[c];
        double vac = name == "HHT" ? 0.496 : name == "OXT" ? -0.36 : 0.0;
        EXPECT_NEAR(s[0], vac, 1e-9) << name;
        EXPECT_NEAR(s[1], total43a1.count(name) ? total43a1[name] : 0.0, 1e-9) << name;
        EXPECT_NEAR(s[2], formal.count(name) ? formal[name] : 0.0, 1e-9) << name;
    }
}

// Atoms on a cycle of the residue's own bond graph.
std::set<std::string> RingAtoms(const Topology &t) {
    std::map<std::string, std::set<std::string>> nb;
    for (const auto &b : t.terms.at("BOND")) {
        if (b.atoms[0][0] != ' ' || b.atoms[1][0] != ' ') continue;
        nb[b.atoms[0]].insert(b.atoms[1]);
        nb[b.atoms[1]].insert(b.atoms[0]);
    }
    std::set<std::string> ring;
    // an edge u-v lies on a cycle when v is still reachable from u without it
    for (const auto &[u, vs] : nb) {
        for (const auto &v : vs) {
            std::set<std::string> seen = {u};
            std::vector<std::string> stack = {u};
            bool found = false;
            while (!stack.empty() && !found) {
                std::string x = stack.back();
                stack.pop_back();
                for (const auto &y : nb[x]) {
                    if (x == u && y == v) continue;
                    if (y == v) found = true;
                    if (seen.insert(y).second) stack.push_back(y);
                }
            }
            if (found) {
                ring.insert(u);
                ring.insert(v);
            }
        }
    }
    return ring;
}

TEST(GrmTopol, RingMarksCoverTheAromaticRingsOnly) {
    const std::set<std::string> aromatic = {"PHE", "TYR", "TRP", "HISA", "HISB"};
    for (const auto &[name, want] : ExpectedAtoms()) {
        Topology t = Parse(name + ".tpl");
        auto ring = RingAtoms(t);
        std::set<std::string> marked;
        for (const auto &a : t.atoms)
            if (a.ring) marked.insert(a.name5);
        if (!aromatic.count(name)) {
            EXPECT_TRUE(marked.empty()) << name;
            continue;
        }
        EXPECT_FALSE(ring.empty()) << name;
        for (const auto &r : ring)
            EXPECT_TRUE(marked.count(r)) << name << ": ring atom " << r;
        // a marked atom is a ring atom or bonded to one
        for (const auto &m : marked) {
            bool ok = ring.count(m) > 0;
            for (const auto &b : t.terms.at("BOND"))
                if ((b.atoms[0] == m && ring.count(b.atoms[1])) ||
                    (b.atoms[1] == m && ring.count(b.atoms[0])))
                    ok = true;
            EXPECT_TRUE(ok) << name << ": marked atom " << m << " is off the ring";
        }
    }
    // proline's ring is not aromatic
    EXPECT_FALSE(RingAtoms(Parse("PRO.tpl")).empty());
}

TEST(GrmTopol, TerminalGroupsMatchTheAssemblyConventions) {
    Topology hht = Parse("HHT.tpl");
    ASSERT_EQ(hht.atoms.size(), 2u);
    for (const auto &a : hht.atoms) {
        EXPECT_EQ(a.code, 18);
        EXPECT_NEAR(a.q[0], 0.248, 1e-9);
    }
    // its two N-H bonds reach the next residue's N
    ASSERT_EQ(hht.terms["BOND"].size(), 2u);
    for (const auto &b : hht.terms["BOND"])
        EXPECT_TRUE(b.atoms[0] == "+N   " || b.atoms[1] == "+N   ");
    Topology oxt = Parse("OXT.tpl");
    ASSERT_EQ(oxt.atoms.size(), 1u);
    EXPECT_EQ(oxt.atoms[0].code, 2);
    EXPECT_NEAR(oxt.atoms[0].q[0], -0.36, 1e-9);
    // the C-terminal residue's own "+N" terms reach the OXT atom: nothing is repeated here
    for (const auto &[section, list] : oxt.terms)
        EXPECT_TRUE(list.empty()) << section;
    // every amino acid reaches the next residue through C-+N (retyped at a C-terminus)
    for (const auto &[name, want] : ExpectedAtoms()) {
        if (name == "HHT" || name == "OXT") continue;
        Topology t = Parse(name + ".tpl");
        bool found = false;
        for (const auto &b : t.terms["BOND"])
            if (b.atoms[0] == " C   " && b.atoms[1] == "+N   ") found = true;
        EXPECT_TRUE(found) << name;
    }
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(GrmTopol, GeneratorReproducesTheCommittedFiles) {
    if (!HavePython() || !HaveShared("gromos96/43a1/aminoacids.rtp"))
        GTEST_SKIP() << "needs python3 and the shared GROMOS96 data";
    std::string shared = ORMEX_SHARED_DATA;
    EXPECT_EQ(RegenerateAndCompare("gen_grmtopol.py",
                                   "'" + shared + "/gromos96/43b1' '" + shared + "/gromos96/43a1'",
                                   "data/_stuff_/grmtopol", ExpectedAtoms().size()),
              "");
}

} // namespace
