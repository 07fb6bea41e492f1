// Checks of the shipped rotamer library _stuff_/Rotolib.aa: the file follows the
// version-350 layout, every residue has its three class blocks with the Top8000 rotamers,
// and each rotamer rebuilt from the stored coordinates gives back the chi angles of the
// Top8000 table (read from a copy of the tables in the test fixtures, not from the file).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

// Arguments run end point first: Sub(b, a) is the vector from a to b. Torsion and the residue
// frame further down depend on this direction for their signs.
Vec Sub(const Vec &a, const Vec &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec &a, const Vec &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dist(const Vec &a, const Vec &b) {
    return std::sqrt(Dot(Sub(a, b), Sub(a, b)));
}

// Signed torsion a-b-c-d in degrees, from the two plane normals.
double Torsion(const Vec &a, const Vec &b, const Vec &c, const Vec &d) {
    // With b2 = c - b as the axis, x and y both carry the factor |b1 x b2| |b2 x b3|, so atan2
    // needs neither normal at unit length. Example: a=(1,0,0), b=(0,0,0), c=(0,0,1), d=(0,1,1)
    // gives n1=(0,1,0), n2=(-1,0,0), y=1, x=0, hence +90 degrees. A planar chain gives 0 for cis
    // and 180 for trans.
    Vec b1 = Sub(b, a), b2 = Sub(c, b), b3 = Sub(d, c);
    Vec n1 = Cross(b1, b2), n2 = Cross(b2, b3);
    double len2 = std::sqrt(Dot(b2, b2));
    // The factor len2 puts y on the same scale as x; without it the angle would be skewed for an
    // axis not 1 A long.
    double y = len2 * Dot(b1, n2);
    double x = Dot(n1, n2);
    return std::atan2(y, x) * 180.0 / M_PI;
}

// Result is a - b folded into (-180, 180]. fmod keeps the sign of its first argument, so both
// folds are needed: 170 against -175 gives 345 and then -15, while exactly -180 becomes 180.
double AngleDiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// Side-chain heavy atoms of the residue templates, in template order (CB first).
const std::map<char, std::vector<std::string>> &TemplateAtoms() {
    // The library stores coordinates without names, so the position in these lists is what names
    // an atom: the i-th atom line of a rotamer is the i-th entry here. Reordering a list would
    // silently relabel atoms. Glycine has no entry, and at() throws for it.
    static const std::map<char, std::vector<std::string>> atoms = {
        {'A', {"CB"}},
        {'R', {"CB", "CG", "CD", "NE", "CZ", "NH1", "NH2"}},
        {'N', {"CB", "CG", "OD1", "ND2"}},
        {'D', {"CB", "CG", "OD1", "OD2"}},
        {'C', {"CB", "SG"}},
        {'Q', {"CB", "CG", "CD", "OE1", "NE2"}},
        {'E', {"CB", "CG", "CD", "OE1", "OE2"}},
        {'H', {"CB", "CG", "ND1", "CD2", "CE1", "NE2"}},
        {'I', {"CB", "CG1", "CG2", "CD1"}},
        {'L', {"CB", "CG", "CD1", "CD2"}},
        {'K', {"CB", "CG", "CD", "CE", "NZ"}},
        {'M', {"CB", "CG", "SD", "CE"}},
        {'F', {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ"}},
        {'P', {"CB", "CG", "CD"}},
        {'S', {"CB", "OG"}},
        {'T', {"CB", "OG1", "CG2"}},
        {'W', {"CB", "CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"}},
        {'Y', {"CB", "CG", "CD1", "CD2", "CE1", "CE2", "CZ", "OH"}},
        {'V', {"CB", "CG1", "CG2"}},
    };
    return atoms;
}

// Also serves as the list of residues the library must contain, and gives the fixture file names.
// Glycine is left out, so the tests that look names up here pass over it.
const std::map<char, std::string> &ThreeLetter() {
    static const std::map<char, std::string> names = {
        {'A', "ALA"}, {'R', "ARG"}, {'N', "ASN"}, {'D', "ASP"}, {'C', "CYS"},
        {'Q', "GLN"}, {'E', "GLU"}, {'H', "HIS"}, {'I', "ILE"}, {'L', "LEU"},
        {'K', "LYS"}, {'M', "MET"}, {'F', "PHE"}, {'P', "PRO"}, {'S', "SER"},
        {'T', "THR"}, {'W', "TRP"}, {'Y', "TYR"}, {'V', "VAL"}};
    return names;
}

// Chi angle definitions by atom names (N and CA are the reference backbone).
const std::map<char, std::vector<std::array<const char *, 4>>> &ChiAtoms() {
    // Each row shares its last three atoms with the first three of the next, so chi k turns about
    // the bond between its two middle atoms. Alanine has no entry; callers must skip it or test
    // count() before at(). On branched side chains the fourth atom decides which branch the angle
    // is measured to, for example CG1 rather than CG2 in valine.
    static const std::map<char, std::vector<std::array<const char *, 4>>> chis = {
        {'R',
         {{"N", "CA", "CB", "CG"},
          {"CA", "CB", "CG", "CD"},
          {"CB", "CG", "CD", "NE"},
          {"CG", "CD", "NE", "CZ"}}},
        {'N', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "OD1"}}},
        {'D', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "OD1"}}},
        {'C', {{"N", "CA", "CB", "SG"}}},
        {'Q', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD"}, {"CB", "CG", "CD", "OE1"}}},
        {'E', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD"}, {"CB", "CG", "CD", "OE1"}}},
        {'H', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "ND1"}}},
        {'I', {{"N", "CA", "CB", "CG1"}, {"CA", "CB", "CG1", "CD1"}}},
        {'L', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD1"}}},
        {'K',
         {{"N", "CA", "CB", "CG"},
          {"CA", "CB", "CG", "CD"},
          {"CB", "CG", "CD", "CE"},
          {"CG", "CD", "CE", "NZ"}}},
        {'M', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "SD"}, {"CB", "CG", "SD", "CE"}}},
        {'F', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD1"}}},
        {'P', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD"}}},
        {'S', {{"N", "CA", "CB", "OG"}}},
        {'T', {{"N", "CA", "CB", "OG1"}}},
        {'W', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD1"}}},
        {'Y', {{"N", "CA", "CB", "CG"}, {"CA", "CB", "CG", "CD1"}}},
        {'V', {{"N", "CA", "CB", "CG1"}}},
    };
    return chis;
}

// One rotamer line of the library with the atom lines that follow it. The atoms are in
// TemplateAtoms order and in the frame of the reference backbone; percent is on a 0 to 100 scale
// as written in the file.
struct Rotamer {
    char letter = 0;
    char klass = 0;
    double percent = 0;
    std::string name;
    std::vector<Vec> atoms;
};

// The header's counts are kept apart from what the body really holds (atomLines and
// rotamers.size()), so that a test can compare the two.
struct Library {
    long headerAtoms = 0;
    long version = 0;
    long headerRotamers = 0;
    // Includes the three backbone lines, as the header's atom count does.
    long atomLines = 0;
    Vec n{}, ca{}, c{};
    std::vector<Rotamer> rotamers;
};

// Leaves v unchanged when fewer than three numbers are read. The %f conversions skip leading
// blanks, so indented atom lines and backbone lines go through the same code.
bool ReadTriple(const std::string &line, Vec &v) {
    float x, y, z;
    if (std::sscanf(line.c_str(), "%f,%f,%f", &x, &y, &z) != 3) return false;
    v = {x, y, z};
    return true;
}

// Reads the library by its documented layout; fails the test on any departure from it.
Library ReadLibrary(const std::string &path) {
    // The function returns a value, so it can use only EXPECT checks, which record a failure and
    // go on; ASSERT needs a void function. Callers may therefore receive a partly filled library.
    Library lib;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    // The whole file is read in binary so that carriage returns and the final line break can be
    // checked; splitting with getline would hide a missing last break. The extra parentheses keep
    // the statement from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line needs its line break";
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    std::istringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    EXPECT_GE(lines.size(), 4u);
    if (lines.size() < 4) return lib;
    const std::string &h = lines[0];
    EXPECT_GE(h.size(), 33u);
    // The header is read by fixed columns. Cutting to six characters matters because %6ld does not
    // count the blanks it skips, so on a padded number it could run on into the following columns.
    EXPECT_EQ(std::sscanf(h.substr(0, 6).c_str(), "%6ld", &lib.headerAtoms), 1);
    // Both reads stop at the first character that is not a digit, so the version at column 28 and
    // the rotamer count at column 32 must not run together.
    EXPECT_EQ(std::sscanf(h.c_str() + 28, "%ld", &lib.version), 1);
    EXPECT_EQ(std::sscanf(h.c_str() + 32, "%ld", &lib.headerRotamers), 1);
    EXPECT_TRUE(ReadTriple(lines[1], lib.n));
    EXPECT_TRUE(ReadTriple(lines[2], lib.ca));
    EXPECT_TRUE(ReadTriple(lines[3], lib.c));
    lib.atomLines = 3;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        EXPECT_LE(l.size(), 255u);
        EXPECT_FALSE(l.empty()) << "empty line " << i + 1;
        if (l.empty()) continue;
        // A leading blank is what tells an atom line from a rotamer line. Atom lines carry no key
        // of their own and belong to the latest rotamer line, so line order is part of the format.
        if (l[0] == ' ') {
            Vec v;
            EXPECT_TRUE(ReadTriple(l, v)) << "line " << i + 1;
            EXPECT_FALSE(lib.rotamers.empty()) << "atom line before any rotamer line";
            if (!lib.rotamers.empty()) lib.rotamers.back().atoms.push_back(v);
            ++lib.atomLines;
            continue;
        }
        Rotamer r;
        EXPECT_TRUE(l[0] >= 'A' && l[0] <= 'Z') << "line " << i + 1;
        EXPECT_GE(l.size(), 8u);
        r.letter = l[0];
        // Fixed columns again: the letter in column 0, the class in column 4 and the percentage
        // from column 6 on.
        r.klass = l[4];
        // Starts at -1 so that an unread percentage also fails the range check in the probability
        // test.
        float p = -1;
        EXPECT_EQ(std::sscanf(l.c_str() + 6, "%f", &p), 1) << "line " << i + 1;
        r.percent = p;
        char name[64] = {0};
        float dummy;
        // Reads the percentage a second time only to step over it. The limit of 63 leaves room for
        // the closing zero, and the zeroed buffer gives an empty name when the line has none.
        std::sscanf(l.c_str() + 6, "%f %63s", &dummy, name);
        r.name = name;
        lib.rotamers.push_back(r);
    }
    return lib;
}

std::string LibraryPath() {
    return std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
}

struct CsvRotamer {
    std::vector<double> chi;
};

// Top8000 chi means by residue letter and rotamer name, from the fixture copies.
std::map<char, std::map<std::string, CsvRotamer>> ReadTop8000() {
    std::map<char, std::map<std::string, CsvRotamer>> out;
    for (const auto &[letter, three] : ThreeLetter()) {
        // Alanine has no chi angle and so no table to read.
        if (letter == 'A') continue;
        std::string path = std::string(ORMEX_FIXTURES) + "/data/rotamers/" + three + ".csv";
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path;
        std::string header;
        std::getline(in, header);
        std::vector<std::string> cols;
        {
            std::stringstream hs(header);
            for (std::string c; std::getline(hs, c, ',');)
                cols.push_back(c);
        }
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            std::vector<std::string> f;
            std::stringstream ls(line);
            for (std::string c; std::getline(ls, c, ',');)
                f.push_back(c);
            CsvRotamer r;
            // Columns are found by their heading, so their order does not matter, and a residue
            // with fewer angles simply gets a shorter chi list. The bound on f is needed because
            // getline yields no field for an empty cell at the end of a row.
            for (int k = 1; k <= 4; ++k) {
                std::string want = "chi" + std::to_string(k) + "_mean";
                for (std::size_t j = 0; j < cols.size() && j < f.size(); ++j)
                    if (cols[j] == want) r.chi.push_back(std::atof(f[j].c_str()));
            }
            // The second column is the rotamer name, the key that the library's own names are
            // matched against.
            out[letter][f[1]] = r;
        }
    }
    return out;
}

// Parses the library once and shares it among the tests of the suite, which only read it. Parsing
// failures are thus recorded during suite set-up, not in a single test.
class RotlibTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { lib_ = new Library(ReadLibrary(LibraryPath())); }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    static Library *lib_;

    // Named atoms of a rotamer on the reference backbone.
    static std::map<std::string, Vec> Named(const Rotamer &r) {
        // Pairs stored coordinates with template names by position and stops at the shorter list.
        // An atom that was not stored is absent from the map: at() then throws, whereas operator[]
        // would quietly add it at the origin.
        std::map<std::string, Vec> m{{"N", lib_->n}, {"CA", lib_->ca}, {"C", lib_->c}};
        const auto &names = TemplateAtoms().at(r.letter);
        for (std::size_t i = 0; i < names.size() && i < r.atoms.size(); ++i)
            m[names[i]] = r.atoms[i];
        return m;
    }
};
Library *RotlibTest::lib_ = nullptr;

TEST_F(RotlibTest, HeaderCountsMatchTheBody) {
    EXPECT_EQ(lib_->version, 350);
    EXPECT_EQ(lib_->headerAtoms, lib_->atomLines);
    EXPECT_EQ(lib_->headerRotamers, static_cast<long>(lib_->rotamers.size()));
    // The largest count accepted is 65535.
    EXPECT_LT(lib_->headerAtoms, 65536) << "first-atom indices are 16-bit";
}

TEST_F(RotlibTest, ReferenceBackboneIsInTheResidueFrame) {
    // These checks fix the frame that the real-protein test rebuilds from N, CA and C: CA at the
    // origin, N on +x, C in the xz plane with negative z. Changing one side without the other
    // would misplace every side chain.
    EXPECT_NEAR(Dist(lib_->ca, {0, 0, 0}), 0.0, 1e-6);
    EXPECT_GT(lib_->n[0], 1.3);
    EXPECT_NEAR(lib_->n[1], 0.0, 1e-6);
    EXPECT_NEAR(lib_->n[2], 0.0, 1e-6);
    EXPECT_NEAR(lib_->c[1], 0.0, 1e-6);
    // Checks the sign more than the size: with the usual N-CA-C angle near 111 degrees, a 1.525 A
    // bond puts C at about z = -1.42.
    EXPECT_LT(lib_->c[2], -1.0);
    EXPECT_NEAR(Dist(lib_->n, lib_->ca), 1.458, 0.01);
    EXPECT_NEAR(Dist(lib_->c, lib_->ca), 1.525, 0.01);
}

// Each letter: its rotamers stand together, in three class blocks c, h, e, each holding
// every Top8000 rotamer of the residue once, each rotamer with the template's atom count.
TEST_F(RotlibTest, EveryResidueHasThreeCompleteClassBlocks) {
    auto top = ReadTop8000();
    // The blocks of a letter are a vector, not a map by class, so order and splits stay visible:
    // classes running c, h, c, e make four blocks and fail the size check below.
    std::map<char, std::vector<std::pair<char, std::vector<std::string>>>> blocks;
    std::set<char> closed;
    char current = 0;
    for (const auto &r : lib_->rotamers) {
        if (r.letter != current) {
            EXPECT_EQ(closed.count(r.letter), 0u) << r.letter << " comes back after another letter";
            if (current) closed.insert(current);
            current = r.letter;
        }
        auto &b = blocks[r.letter];
        if (b.empty() || b.back().first != r.klass) b.push_back({r.klass, {}});
        b.back().second.push_back(r.name);
        // Must come before the at() below, which would throw for an unknown letter.
        ASSERT_TRUE(TemplateAtoms().count(r.letter)) << r.letter;
        EXPECT_EQ(r.atoms.size(), TemplateAtoms().at(r.letter).size()) << r.letter << " " << r.name;
    }
    EXPECT_EQ(blocks.count('G'), 0u) << "glycine has no side chain to place";
    for (const auto &[letter, three] : ThreeLetter()) {
        ASSERT_TRUE(blocks.count(letter)) << three;
        const auto &b = blocks[letter];
        ASSERT_EQ(b.size(), 3u) << three;
        EXPECT_EQ(b[0].first, 'c');
        EXPECT_EQ(b[1].first, 'h');
        EXPECT_EQ(b[2].first, 'e');
        for (const auto &blk : b) {
            std::set<std::string> names(blk.second.begin(), blk.second.end());
            // The set drops duplicates, so a smaller size than the list means a name occurs twice
            // in the block.
            EXPECT_EQ(names.size(), blk.second.size()) << three << " repeats a rotamer";
            // With no table to compare against, alanine must have exactly one entry in each class
            // block.
            if (letter == 'A') {
                EXPECT_EQ(blk.second.size(), 1u);
                continue;
            }
            std::set<std::string> want;
            for (const auto &[n, r] : top[letter])
                want.insert(n);
            // Comparing whole sets catches missing names as well as extra ones.
            EXPECT_EQ(names, want) << three << " class " << blk.first;
        }
    }
}

// The stored percentages of a block are a distribution: what the reader keeps, trunc(p x
// 100) in single precision, adds up to 10000 less at most one unit per rotamer.
TEST_F(RotlibTest, BlockProbabilitiesFormADistribution) {
    // For each letter and class: the sum of the truncated values, then the number of rotamers.
    std::map<std::pair<char, char>, std::pair<long, long>> sums;
    for (const auto &r : lib_->rotamers) {
        float p = static_cast<float>(r.percent);
        // The percentage is narrowed to float before truncation, which can cost a unit: 4.35 is
        // held as about 4.3499999, so it counts as 434 and not 435.
        long stored = static_cast<long>(std::trunc(p * 100.0));
        EXPECT_GE(stored, 0);
        EXPECT_LE(stored, 10000);
        auto &s = sums[{r.letter, r.klass}];
        s.first += stored;
        s.second += 1;
    }
    for (const auto &[key, s] : sums) {
        EXPECT_LE(s.first, 10000) << key.first << key.second;
        // Truncation only lowers a value, by up to one unit per rotamer, so a block of three may
        // total 9997 to 10000.
        EXPECT_GE(s.first, 10000 - s.second) << key.first << key.second;
    }
}

// Within a block, the most probable rotamers come first (placement keeps the first of
// equal scores).
TEST_F(RotlibTest, BlocksAreSortedByProbability) {
    // Comparing neighbours is enough for a sorted block. Pairs that straddle a change of letter or
    // class are passed over, since each block starts again from its own largest value; ties are
    // allowed.
    for (std::size_t i = 1; i < lib_->rotamers.size(); ++i) {
        const auto &a = lib_->rotamers[i - 1];
        const auto &b = lib_->rotamers[i];
        if (a.letter == b.letter && a.klass == b.klass) {
            EXPECT_GE(a.percent, b.percent) << a.letter << " " << a.klass << " " << b.name;
        }
    }
}

TEST_F(RotlibTest, ChiAnglesOfTheStoredAtomsAreTheTop8000Means) {
    auto top = ReadTop8000();
    int checked = 0;
    for (const auto &r : lib_->rotamers) {
        if (r.letter == 'A') continue;
        ASSERT_TRUE(top[r.letter].count(r.name)) << r.letter << " " << r.name;
        const auto &want = top[r.letter][r.name].chi;
        auto m = Named(r);
        const auto &defs = ChiAtoms().at(r.letter);
        // Guards want[k] below: the table must supply at least as many angles as are defined for
        // the residue.
        ASSERT_LE(defs.size(), want.size());
        for (std::size_t k = 0; k < defs.size(); ++k) {
            const auto &q = defs[k];
            double chi = Torsion(m.at(q[0]), m.at(q[1]), m.at(q[2]), m.at(q[3]));
            // The difference has to be taken on the circle: 179.9 and -179.9 are 0.2 degrees
            // apart, not 359.8, and a mean written as 300 agrees with a torsion of -60.
            EXPECT_LT(std::fabs(AngleDiff(chi, want[k])), 0.5)
                << r.letter << " " << r.name << " chi" << k + 1 << " " << chi << " vs " << want[k];
            ++checked;
        }
    }
    // Keeps the test from passing when the loops found little or nothing to compare.
    EXPECT_GT(checked, 1000);
}

// Geometry that the chi angles do not fix: L chirality at CA, the branch conventions of
// Val, Ile, Thr and Leu (Val and Leu as the naming check of the program expects), bond
// lengths, and the rings closing (proline's on N).
TEST_F(RotlibTest, SideChainGeometryIsIdealAndConventional) {
    // Two torsions over the same first three atoms, so their difference is the angle between the
    // two branches seen along the bond. It does not depend on the rotamer, and its sign tells
    // which branch bears which name.
    struct Branch {
        char letter;
        std::array<const char *, 4> ref, other;
        double offset;
    };
    const Branch branches[] = {
        {'V', {"N", "CA", "CB", "CG1"}, {"N", "CA", "CB", "CG2"}, 122.0},
        {'I', {"N", "CA", "CB", "CG1"}, {"N", "CA", "CB", "CG2"}, -122.0},
        {'T', {"N", "CA", "CB", "OG1"}, {"N", "CA", "CB", "CG2"}, -120.0},
        {'L', {"CA", "CB", "CG", "CD1"}, {"CA", "CB", "CG", "CD2"}, 122.0},
    };
    for (const auto &r : lib_->rotamers) {
        auto m = Named(r);
        // An improper torsion at CA: the mirror-image residue would give about +122 instead.
        double cb = Torsion(m["C"], m["N"], m["CA"], m["CB"]);
        EXPECT_NEAR(cb, -122.0, 6.0) << r.letter << " " << r.name << " is not an L amino acid";
        EXPECT_NEAR(Dist(m["CA"], m["CB"]), 1.53, 0.02);
        for (const auto &b : branches) {
            if (b.letter != r.letter) continue;
            double t1 = Torsion(m[b.ref[0]], m[b.ref[1]], m[b.ref[2]], m[b.ref[3]]);
            double t2 = Torsion(m[b.other[0]], m[b.other[1]], m[b.other[2]], m[b.other[3]]);
            // The fold matters here too: valine with t1 = 175 and t2 = -63 differs by -238, which
            // folds to the expected 122.
            EXPECT_NEAR(AngleDiff(t2, t1), b.offset, 6.0) << r.letter << " " << r.name;
        }
        // Every template atom after CB is bonded to an earlier one (or N for proline's CD
        // ring bond) at a covalent distance, and no two atoms overlap.
        const auto &names = TemplateAtoms().at(r.letter);
        // Starts at 1 because CB has no earlier template atom; its bond to CA is checked above.
        for (std::size_t i = 1; i < names.size(); ++i) {
            double nearest = 99;
            for (std::size_t j = 0; j < i; ++j)
                nearest = std::min(nearest, Dist(m[names[i]], m[names[j]]));
            // The window spans the bonds found in side chains, from C=O at about 1.23 A to C-S at
            // about 1.81 A. A nearest distance below it means an overlap, one above it a detached
            // atom.
            EXPECT_GT(nearest, 1.2) << r.letter << " " << names[i];
            EXPECT_LT(nearest, 1.85) << r.letter << " " << names[i];
        }
        // Ring bonds that the building order does not set directly.
        struct Closure {
            char letter;
            const char *a, *b;
            double length;
        };
        static const Closure closures[] = {
            {'P', "CD", "N", 1.473},   {'H', "CE1", "NE2", 1.321}, {'F', "CE2", "CZ", 1.382},
            {'Y', "CE2", "CZ", 1.382}, {'W', "NE1", "CE2", 1.370}, {'W', "CZ2", "CH2", 1.368},
        };
        // The loop does not stop at a match, because tryptophan has a closure for each of its two
        // rings.
        for (const auto &cl : closures) {
            if (cl.letter == r.letter) {
                EXPECT_NEAR(Dist(m[cl.a], m[cl.b]), cl.length, 0.05)
                    << r.letter << " " << r.name << " " << cl.a;
            }
        }
    }
}

// A real protein: each residue's side chain is compared with the nearest library rotamer
// placed on its own backbone through the residue frame (CA at the origin, N on +x, C in
// the xz plane at negative z). A mirrored frame, a misplaced CB or a branch atom on the
// wrong side shows here even where the chi angles agree.
struct PdbResidue {
    std::string name;
    std::map<std::string, Vec> atoms;
};

std::vector<PdbResidue> ReadPdbGz(const std::string &path) {
    std::vector<PdbResidue> out;
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    // EXPECT does not leave the function, so a failed open has to return here before the handle is
    // used.
    if (!f) return out;
    char buf[256];
    std::string lastKey;
    while (gzgets(f, buf, sizeof buf)) {
        std::string l(buf);
        // Only the first model is read; further models would append the same residues again.
        if (l.rfind("ENDMDL", 0) == 0) break;
        // The z coordinate ends at column 53, so a shorter line cannot be cut into its fields.
        if (l.rfind("ATOM  ", 0) != 0 || l.size() < 54) continue;
        char alt = l[16];
        // Keeps atoms without alternate locations and location A. Atoms are stored by name, so a
        // later location would otherwise overwrite the earlier one.
        if (alt != ' ' && alt != 'A') continue;
        // These ten columns hold residue name, chain, number and insertion code, so residues 52
        // and 52A stay separate. A new entry starts whenever the key changes, which relies on the
        // atoms of a residue standing together.
        std::string key = l.substr(17, 10);
        if (key != lastKey) {
            out.push_back({l.substr(17, 3), {}});
            lastKey = key;
        }
        std::string atom = l.substr(12, 4);
        atom.erase(0, atom.find_first_not_of(' '));
        atom.erase(atom.find_last_not_of(' ') + 1);
        // Cut by column, not by blanks, because neighbouring PDB coordinates may touch, as in
        // -100.123-200.456.
        out.back().atoms[atom] = {std::atof(l.substr(30, 8).c_str()),
                                  std::atof(l.substr(38, 8).c_str()),
                                  std::atof(l.substr(46, 8).c_str())};
    }
    gzclose(f);
    return out;
}

// The vector must not have zero length. In the frame below that holds as long as N, CA and C are
// distinct and not in one line.
Vec Unit(const Vec &v) {
    double n = std::sqrt(Dot(v, v));
    return {v[0] / n, v[1] / n, v[2] / n};
}

TEST_F(RotlibTest, NearestRotamerOnARealBackboneMatchesTheSideChain) {
    auto residues = ReadPdbGz(std::string(ORMEX_FIXTURES) + "/data/1hel.pdb.gz");
    ASSERT_GT(residues.size(), 100u);
    std::vector<double> all, cbDevs;
    std::map<char, std::vector<double>> byLetter;
    for (const auto &res : residues) {
        char letter = 0;
        for (const auto &[l, three] : ThreeLetter())
            if (three == res.name) letter = l;
        // Stays zero for glycine and for any residue name outside the table.
        if (!letter) continue;
        const auto &names = TemplateAtoms().at(letter);
        bool complete = res.atoms.count("N") && res.atoms.count("CA") && res.atoms.count("C");
        for (const auto &n : names)
            complete = complete && res.atoms.count(n);
        // The torsions and distances below fetch atoms with at(), which would throw on a residue
        // with missing atoms.
        if (!complete) continue;
        // Residue frame from the real N, CA, C.
        const Vec &ca = res.atoms.at("CA");
        Vec ex = Unit(Sub(res.atoms.at("N"), ca));
        Vec c = Sub(res.atoms.at("C"), ca);
        double cx = Dot(c, ex);
        // Taking away the part of CA-C along ex leaves the direction at right angles to it,
        // pointing towards C. Its negative becomes ez, which gives C a negative z as in the
        // library.
        Vec perp = Unit({c[0] - cx * ex[0], c[1] - cx * ex[1], c[2] - cx * ex[2]});
        Vec ez = {-perp[0], -perp[1], -perp[2]};
        // The order ez x ex makes the frame right-handed; ex x ez would flip y and mirror each
        // placed side chain.
        Vec ey = Cross(ez, ex);
        auto place = [&](const Vec &p) {
            return Vec{ca[0] + p[0] * ex[0] + p[1] * ey[0] + p[2] * ez[0],
                       ca[1] + p[0] * ex[1] + p[1] * ey[1] + p[2] * ez[1],
                       ca[2] + p[0] * ex[2] + p[1] * ey[2] + p[2] * ez[2]};
        };
        // Nearest rotamer of the 'c' block by chi (last chi of D, E, F, Y modulo 180).
        const Rotamer *best = nullptr;
        double bestD = 1e99;
        for (const auto &r : lib_->rotamers) {
            // One class is enough, since the tests above require the same rotamer names and chi
            // angles in all three blocks.
            if (r.letter != letter || r.klass != 'c') continue;
            double d = 0;
            // Alanine has no angles, so its distance stays 0 and its single rotamer is chosen.
            if (ChiAtoms().count(letter)) {
                auto m = Named(r);
                const auto &defs = ChiAtoms().at(letter);
                for (std::size_t k = 0; k < defs.size(); ++k) {
                    const auto &q = defs[k];
                    double lib = Torsion(m.at(q[0]), m.at(q[1]), m.at(q[2]), m.at(q[3]));
                    double real = Torsion(res.atoms.at(q[0]), res.atoms.at(q[1]),
                                          res.atoms.at(q[2]), res.atoms.at(q[3]));
                    bool sym = k + 1 == defs.size() &&
                               std::string("DEFY").find(letter) != std::string::npos;
                    // Doubling both angles makes a half turn count as no change, and halving
                    // restores the scale. For 80 against -95 the plain difference is 175; doubled,
                    // 160 against -190 gives 350, folded to -10 and halved to -5.
                    double diff = sym ? AngleDiff(2 * lib, 2 * real) / 2 : AngleDiff(lib, real);
                    d += diff * diff;
                }
            }
            // The strict comparison keeps the first of equal candidates, which is the more
            // probable one because blocks are sorted.
            if (d < bestD) {
                bestD = d;
                best = &r;
            }
        }
        ASSERT_NE(best, nullptr) << res.name;
        std::vector<Vec> placed;
        for (const auto &p : best->atoms)
            placed.push_back(place(p));
        // Index 0 is CB, the first atom of every template.
        double cbDev = Dist(placed[0], res.atoms.at("CB"));
        EXPECT_LT(cbDev, 0.6) << res.name << " CB (a mirrored frame puts it 2.4 A away)";
        cbDevs.push_back(cbDev);
        // RMS deviation, with the equivalent atoms of D, E, F, Y exchanged where better.
        auto rms = [&](bool swap) {
            double s = 0;
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::string n = names[i];
                if (swap) {
                    static const std::map<std::string, std::string> sw = {
                        {"OD1", "OD2"}, {"OD2", "OD1"}, {"OE1", "OE2"}, {"OE2", "OE1"},
                        {"CD1", "CD2"}, {"CD2", "CD1"}, {"CE1", "CE2"}, {"CE2", "CE1"}};
                    // The letter test is essential: leucine and tryptophan also have CD1 and CD2,
                    // but theirs are not equivalent, and exchanging them would hide a wrong
                    // branch.
                    if (std::string("DEFY").find(letter) != std::string::npos && sw.count(n))
                        n = sw.at(n);
                }
                double d = Dist(placed[i], res.atoms.at(n));
                s += d * d;
            }
            return std::sqrt(s / names.size());
        };
        double d = std::min(rms(false), rms(true));
        all.push_back(d);
        byLetter[letter].push_back(d);
    }
    ASSERT_GT(all.size(), 80u);
    // Takes its argument by value, so sorting leaves the caller's list alone. The list must not be
    // empty; for an even count the upper of the two middle values is returned.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Medians tolerate a few side chains that sit far from any rotamer, while a systematic error
    // in frame or naming moves them.
    EXPECT_LT(median(all), 0.5);
    EXPECT_LT(median(cbDevs), 0.15);
    for (char l : std::string("VITL")) {
        // Also ensures that the median below gets a list with at least one value.
        ASSERT_TRUE(byLetter.count(l)) << l;
        EXPECT_LT(median(byLetter[l]), 0.7) << l << ": branch atoms on the wrong side?";
    }
}

} // namespace
