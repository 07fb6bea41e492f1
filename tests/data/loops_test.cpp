// Checks of the loop angle-set files _stuff_/tinyloop.txt, smalloop.txt, initloop.txt:
// read the way the loop builder reads them, each gives the built-in default sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// The built-in default sets of the systematic loop builder, letter by letter.
Pairs DefaultSet(char letter) {
    // Order matters as well as content, because the test compares the k-th pair of a file with the
    // k-th pair here.
    const Pairs common = {{-120, 120},  {60, 30},   {-90, -30}, {-70, -60},
                          {-120, -175}, {175, 150}, {-90, 120}};
    switch (letter) {
    case 'B':
    case 'J':
    case 'O':
    case 'U':
    case 'X':
    case 'Z':
        return {};
    case 'G': {
        // G keeps only the first six common pairs, so {-90, 120} drops out, and the four added
        // below bring its set to ten.
        Pairs g(common.begin(), common.begin() + 6);
        g.insert(g.end(), {{70, -60}, {90, -90}, {75, -120}, {-15, -95}});
        return g;
    }
    case 'P':
        return {{-60, 130}, {-70, 0}, {-70, -30}, {-65, -35}, {-65, -175}, {-60, -60}, {-70, -65}};
    default:
        return common;
    }
}

class LoopAngleFile : public ::testing::TestWithParam<const char *> {};

TEST_P(LoopAngleFile, ReadsBackTheDefaultSets) {
    std::string path = std::string(ORMEX_BIN_DIR) + "/_stuff_/" + GetParam();
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line.rfind("#INIT_LOOP", 0), 0u);
    // Letters with an empty set still need their own line, with a count of 0, or every later
    // letter would be out of step.
    for (int i = 0; i < 26; ++i) {
        char letter = static_cast<char>('A' + i);
        ASSERT_TRUE(std::getline(in, line)) << "missing line for " << letter;
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line[0], letter);
        char c = 0;
        int count = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "%c %d", &c, &count), 2) << line;
        Pairs want = DefaultSet(letter);
        ASSERT_EQ(count, static_cast<int>(want.size())) << letter;
        for (int k = 0; k < count; ++k) {
            // Seven characters hold the letter and count, then each pair takes 12 columns: pair 2
            // starts at index 7 + 24 = 31.
            std::size_t col = 7 + 12 * static_cast<std::size_t>(k);
            // Must come before the pointer below is formed, so that a short line ends the test
            // instead of sending sscanf past the string.
            ASSERT_LE(col + 12, line.size()) << letter << " pair " << k;
            float phi = 999, psi = 999;
            // The width of 6 ends each number, so two fields that touch without a blank between
            // them still split.
            ASSERT_EQ(std::sscanf(line.c_str() + col, "%6f%6f", &phi, &psi), 2)
                << letter << " pair " << k;
            EXPECT_EQ(phi, want[k].first) << letter << " pair " << k;
            EXPECT_EQ(psi, want[k].second) << letter << " pair " << k;
        }
        if (count > 0) {
            EXPECT_EQ(line.size(), 7 + 12 * static_cast<std::size_t>(count))
                << "trailing text after the pairs of " << letter;
        }
    }
    EXPECT_FALSE(std::getline(in, line)) << "extra line after Z";
}

INSTANTIATE_TEST_SUITE_P(Files, LoopAngleFile,
                         ::testing::Values("tinyloop.txt", "smalloop.txt", "initloop.txt"));

} // namespace
