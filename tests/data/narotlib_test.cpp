// Checks of the base templates _stuff_/rotolib-a.txt, -c, -g, -t used by nucleotide
// mutation: each reads by its layout (count line, then "NAME x y z" lines), holds the
// DNA nucleotide's atoms in the program's slot order, and carries the coordinates of the
// source file (spot values noted by hand from nucleotides/NA.xml).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Atom {
    std::string name;
    double x, y, z;
};

std::vector<Atom> ReadTemplate(char base) {
    std::vector<Atom> atoms;
    std::string path = std::string(ORMEX_BIN_DIR) + "/_stuff_/rotolib-" + base + ".txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    if (!std::getline(in, line)) return atoms;
    unsigned n = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "%u", &n), 1);
    for (unsigned i = 0; i < n; ++i) {
        if (!std::getline(in, line)) {
            ADD_FAILURE() << base << ": fewer atom lines than " << n;
            break;
        }
        char c[4];
        Atom a;
        EXPECT_EQ(std::sscanf(line.c_str(), "%c%c%c%c %lf %lf %lf", &c[0], &c[1], &c[2], &c[3],
                              &a.x, &a.y, &a.z),
                  7)
            << line;
        a.name.assign(c, 4);
        atoms.push_back(a);
    }
    EXPECT_FALSE(std::getline(in, line) && !line.empty()) << base << ": text after the atoms";
    return atoms;
}

double Dist(const Atom &a, const Atom &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

const std::vector<std::string> kBackbone = {" P  ", " OP1", " OP2", " O5'", " C5'", " C4'",
                                            " O4'", " C3'", " O3'", " C2'", " C1'"};

struct BaseCase {
    char base;
    std::vector<std::string> baseAtoms; // slots 11.. of the program's nucleotide records
    int pair1, pair2;                   // pairing atoms used by the partner search
    const char *pairName1;
    const char *pairName2;
};

const BaseCase kCases[] = {
    {'a',
     {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " N6 ", " N1 ", " C2 ", " N3 ", " C4 "},
     16,
     17,
     " N6 ",
     " N1 "},
    {'c', {" N1 ", " C2 ", " O2 ", " N3 ", " N4 ", " C4 ", " C5 ", " C6 "}, 13, 14, " O2 ", " N3 "},
    {'g',
     {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ", " O6 ", " N1 ", " C2 ", " N2 ", " N3 ", " C4 "},
     17,
     19,
     " N1 ",
     " N2 "},
    {'t',
     {" N1 ", " C2 ", " O2 ", " N3 ", " C4 ", " O4 ", " C5 ", " C7 ", " C6 "},
     14,
     16,
     " N3 ",
     " O4 "},
};

void PrintTo(const BaseCase &c, std::ostream *os) {
    *os << "base " << c.base;
}

class BaseTemplate : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseTemplate, HoldsTheDnaNucleotideInSlotOrder) {
    const BaseCase &c = GetParam();
    auto atoms = ReadTemplate(c.base);
    std::vector<std::string> want = kBackbone;
    want.insert(want.end(), c.baseAtoms.begin(), c.baseAtoms.end());
    ASSERT_EQ(atoms.size(), want.size()) << c.base;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(atoms[i].name, want[i]) << c.base << " slot " << i;
    EXPECT_EQ(atoms[c.pair1].name, c.pairName1);
    EXPECT_EQ(atoms[c.pair2].name, c.pairName2);
    bool purine = c.base == 'a' || c.base == 'g';
    EXPECT_EQ(atoms[11].name, purine ? " N9 " : " N1 ");
    EXPECT_EQ(atoms[12].name, purine ? " C8 " : " C2 ");
    EXPECT_EQ(atoms.back().name, purine ? " C4 " : " C6 ");
}

// The superposition uses C1', the glycosidic N, its ring neighbour and the last base atom;
// they must be a real glycosidic bond and ring, and the base must be flat.
TEST_P(BaseTemplate, GeometryIsThatOfANucleotide) {
    const BaseCase &c = GetParam();
    auto atoms = ReadTemplate(c.base);
    ASSERT_GE(atoms.size(), 19u);
    // The source's adenine and thymine have long glycosidic bonds (1.52 and 1.53 A); they
    // are kept as published.
    EXPECT_NEAR(Dist(atoms[10], atoms[11]), 1.48, 0.06) << "C1'-N glycosidic bond";
    EXPECT_NEAR(Dist(atoms[11], atoms[12]), 1.37, 0.05);
    EXPECT_NEAR(Dist(atoms[11], atoms.back()), 1.37, 0.05);
    EXPECT_NEAR(Dist(atoms[0], atoms[1]), 1.49, 0.05) << "P-OP1";
    // Plane through N (11), slot 12 and the last atom; every base atom lies on it.
    const Atom &p = atoms[11], &q = atoms[12], &r = atoms.back();
    std::array<double, 3> u{q.x - p.x, q.y - p.y, q.z - p.z}, v{r.x - p.x, r.y - p.y, r.z - p.z};
    std::array<double, 3> nrm{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                              u[0] * v[1] - u[1] * v[0]};
    double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    for (std::size_t i = 11; i < atoms.size(); ++i) {
        double off = ((atoms[i].x - p.x) * nrm[0] + (atoms[i].y - p.y) * nrm[1] +
                      (atoms[i].z - p.z) * nrm[2]) /
                     len;
        EXPECT_LT(std::fabs(off), 0.1) << c.base << " " << atoms[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, BaseTemplate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BaseCase> &info) {
                             return std::string(1, info.param.base);
                         });

// Values noted from nucleotides/NA.xml (RA, RC, RG, DT residues), rounded to 3 decimals.
TEST(BaseTemplateSpots, CoordinatesAreThoseOfTheSource) {
    struct Spot {
        char base;
        const char *name;
        double x, y, z;
    };
    const Spot spots[] = {
        {'a', " P  ", 2.314, 1.777, -0.478}, {'a', " N1 ", 5.265, -3.689, 5.302},
        {'c', " O2 ", 4.919, -0.928, 5.447}, {'c', " C6 ", 4.258, -0.582, 2.026},
        {'g', " N2 ", 5.299, -2.702, 7.289}, {'g', " C4 ", 4.674, -1.377, 4.118},
        {'g', " O3'", 5.030, 4.129, 3.998},  {'t', " C7 ", 4.119, -2.369, 0.212},
    };
    for (const Spot &s : spots) {
        auto atoms = ReadTemplate(s.base);
        bool found = false;
        for (const Atom &a : atoms) {
            if (a.name != s.name) continue;
            found = true;
            EXPECT_NEAR(a.x, s.x, 6e-4) << s.base << s.name;
            EXPECT_NEAR(a.y, s.y, 6e-4) << s.base << s.name;
            EXPECT_NEAR(a.z, s.z, 6e-4) << s.base << s.name;
        }
        EXPECT_TRUE(found) << s.base << s.name;
    }
}

TEST(BaseTemplateSpots, DnaTemplatesHaveNoTwoPrimeOxygen) {
    for (char b : {'a', 'c', 'g', 't'})
        for (const Atom &a : ReadTemplate(b))
            EXPECT_NE(a.name, " O2'") << b;
}

} // namespace
