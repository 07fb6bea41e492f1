// Checks of the shipped pair potential _stuff_/default.PP: read the way the program reads
// it (six header lines, then 400 letter blocks of one value per distance class), the table
// is complete and finite, and it shows the contacts every statistical potential must show
// (disulfides, salt bridges, hydrophobic packing), which catches a sign or index slip in
// its derivation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

struct Table {
    unsigned short minLevel = 0, maxLevel = 0;
    float width = 0, lower = 0, upper = 0;
    int classes = 0;
    float e[26][26][50] = {};
    bool ok = false;
};

Table Read() {
    Table t;
    std::ifstream in(std::string(ORMEX_BIN_DIR) + "/_stuff_/default.PP");
    EXPECT_TRUE(in.good());
    std::string line;
    auto next = [&]() -> const char * {
        if (!std::getline(in, line)) {
            ADD_FAILURE() << "file ends early";
            line.clear();
        }
        return line.c_str();
    };
    next(); // title
    EXPECT_EQ(std::sscanf(next(), "%hu", &t.minLevel), 1);
    EXPECT_EQ(std::sscanf(next(), "%hu", &t.maxLevel), 1);
    EXPECT_EQ(std::sscanf(next(), "%f", &t.width), 1);
    EXPECT_EQ(std::sscanf(next(), "%f", &t.lower), 1);
    EXPECT_EQ(std::sscanf(next(), "%f", &t.upper), 1);
    int w10 = static_cast<int>(10 * t.width);
    EXPECT_GT(w10, 0);
    if (w10 <= 0) return t;
    t.classes = static_cast<int>(10 * t.upper) / w10;
    EXPECT_GT(t.classes, 1);
    EXPECT_LE(t.classes, 50);
    if (t.classes > 50) return t;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 20; ++b) {
            next();
            if (line.size() < 2 || line[0] != kLetters[a] || line[1] != kLetters[b]) {
                ADD_FAILURE() << "expected block " << kLetters[a] << kLetters[b] << ", got '"
                              << line << "'";
                return t;
            }
            for (int k = 0; k < t.classes; ++k) {
                float v = NAN;
                EXPECT_EQ(std::sscanf(next(), "%f", &v), 1)
                    << kLetters[a] << kLetters[b] << " class " << k;
                t.e[kLetters[a] - 'A'][kLetters[b] - 'A'][k] = v;
            }
        }
    }
    EXPECT_FALSE(std::getline(in, line)) << "text after the last block";
    t.ok = true;
    return t;
}

const Table &Pp() {
    static Table *t = new Table(Read());
    return *t;
}

float E(char a, char b, int k) {
    return Pp().e[a - 'A'][b - 'A'][k];
}

TEST(PairPotential, TableIsCompleteAndFinite) {
    const Table &t = Pp();
    ASSERT_TRUE(t.ok);
    EXPECT_LE(t.minLevel, t.maxLevel);
    EXPECT_GT(t.lower, 0.0f);
    EXPECT_LT(t.lower, t.upper);
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < t.classes; ++k) {
                float v = E(kLetters[a], kLetters[b], k);
                EXPECT_TRUE(std::isfinite(v)) << kLetters[a] << kLetters[b] << " " << k;
                EXPECT_LT(std::fabs(v), 20.0f) << kLetters[a] << kLetters[b] << " " << k;
            }
}

// Sum of the classes for CA(i)-CB(j) distances from lo to hi A.
float Range(char a, char b, float lo, float hi) {
    const Table &t = Pp();
    float s = 0;
    for (int k = 1; k < t.classes; ++k) {
        float d = k * t.width;
        if (d >= lo && d < hi) s += E(a, b, k);
    }
    return s;
}

// Close contacts: 4 to 7 A (salt bridges, disulfides).
float Near(char a, char b) {
    return Range(a, b, 4.0f, 7.0f);
}
// Packing of side chains: 6 to 10 A.
float Packing(char a, char b) {
    return Range(a, b, 6.0f, 10.0f);
}

TEST(PairPotential, ShowsDisulfidesSaltBridgesAndHydrophobicPacking) {
    ASSERT_TRUE(Pp().ok);
    ASSERT_FLOAT_EQ(Pp().width, 1.0f) << "the checks below assume 1 A classes";
    EXPECT_LT(Near('C', 'C'), -3.0f);
    float opposite = Near('K', 'E') + Near('E', 'K') + Near('R', 'D') + Near('D', 'R');
    float like = Near('K', 'K') + Near('E', 'E') + Near('R', 'R') + Near('D', 'D');
    EXPECT_LT(opposite + 2.0f, like);
    for (const char *p : {"LL", "LI", "IV", "FF", "VV"}) {
        EXPECT_LT(Packing(p[0], p[1]), -2.0f) << p;
        EXPECT_LT(Packing(p[0], p[1]), Packing('K', 'K')) << p;
    }
}

} // namespace
