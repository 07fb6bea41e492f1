// Checks of the shipped symmetry files _stuff_/crystsym.txt and _stuff_/crystmov.txt: the
// "#SYMOP" list has a section per space-group setting, each header gives its number and a
// symbol found first by the CRYST1 prefix rule, every operator uses only the operator
// alphabet, the identity comes first, and the operators of each section form a group modulo
// lattice translations; the move list holds the 26 cell translations.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ormex::test;

std::vector<std::string> Lines(const std::string &rel) {
    std::ifstream in(std::string(ORMEX_BIN_DIR) + "/_stuff_/" + rel);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// A symmetry operator as integers: rotation R (entries -1, 0, 1) and translation t in
// twelfths of the cell, so that products stay exact.
struct Op {
    std::array<std::array<int, 3>, 3> r{};
    std::array<int, 3> t{};
    bool operator<(const Op &o) const { return std::tie(r, t) < std::tie(o.r, o.t); }
    bool operator==(const Op &o) const { return r == o.r && t == o.t; }
};

int Mod12(int v) {
    return ((v % 12) + 12) % 12;
}

// Parses "-X+1/2,Y,Z" style operators; false on anything outside the operator alphabet.
bool ParseOp(const std::string &text, Op &op) {
    const std::string alphabet = "+-/XYZxyz123456789 ";
    int term = 0, sign = 1;
    std::string num;
    op = Op{};
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : ',';
        if (c == ',') {
            if (!num.empty()) return false;
            if (++term > 3) return false;
            sign = 1;
            continue;
        }
        if (alphabet.find(c) == std::string::npos) return false;
        if (c == ' ') continue;
        if (c == '+' || c == '-') {
            sign = c == '-' ? -1 : 1;
            continue;
        }
        size_t axis = std::string("XYZ").find(static_cast<char>(std::toupper(c)));
        if (axis != std::string::npos) {
            op.r[term][axis] += sign;
            sign = 1;
            continue;
        }
        // a fraction p/q
        size_t slash = text.find('/', i);
        if (slash == std::string::npos || slash + 1 >= text.size()) return false;
        int p = text[i] - '0', q = text[slash + 1] - '0';
        if (slash != i + 1 || q <= 0 || 12 % q != 0) return false;
        op.t[term] = Mod12(op.t[term] + sign * p * (12 / q));
        sign = 1;
        i = slash + 1;
    }
    if (term != 3) return false;
    for (int k = 0; k < 3; ++k)
        if (op.r[k] == std::array<int, 3>{0, 0, 0}) return false;
    return true;
}

Op Compose(const Op &a, const Op &b) { // a after b
    Op c;
    for (int i = 0; i < 3; ++i) {
        int t = a.t[i];
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int k = 0; k < 3; ++k)
                s += a.r[i][k] * b.r[k][j];
            c.r[i][j] = s;
            t += a.r[i][j] * b.t[j];
        }
        c.t[i] = Mod12(t);
    }
    return c;
}

int Det(const Op &o) {
    const auto &r = o.r;
    return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
           r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
           r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

struct Section {
    int number = 0;
    std::string symbol;
    std::vector<std::string> ops;
};

// The symbol of a header: from the first capital letter after "/" to the next blank.
std::string SymbolOf(const std::string &header) {
    size_t k = 1;
    while (k < header.size() && !std::isupper(static_cast<unsigned char>(header[k])))
        ++k;
    size_t e = header.find(' ', k);
    return header.substr(k, e == std::string::npos ? std::string::npos : e - k);
}

std::vector<Section> ReadSections(std::vector<std::string> *headers = nullptr) {
    auto lines = Lines("crystsym.txt");
    std::vector<Section> out;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto &l = lines[i];
        if (l.empty()) continue;
        if (l[0] == '/') {
            Section s;
            s.number = std::atoi(l.c_str() + 1);
            s.symbol = SymbolOf(l);
            out.push_back(s);
            if (headers) headers->push_back(l);
        } else if (!out.empty()) {
            out.back().ops.push_back(l);
        }
    }
    return out;
}

TEST(Crystsym, FileIsASymopListWithAllSettings) {
    auto lines = Lines("crystsym.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].compare(0, 6, "#SYMOP"), 0);
    auto sections = ReadSections();
    EXPECT_EQ(sections.size(), 268u);
    std::set<int> numbers;
    for (const auto &s : sections)
        numbers.insert(s.number);
    for (int n = 1; n <= 230; ++n)
        EXPECT_TRUE(numbers.count(n)) << "space group " << n;
}

TEST(Crystsym, OperatorsParseAndFormAGroup) {
    for (const auto &s : ReadSections()) {
        SCOPED_TRACE(s.symbol);
        ASSERT_FALSE(s.ops.empty());
        std::vector<Op> ops;
        for (const auto &text : s.ops) {
            Op op;
            ASSERT_TRUE(ParseOp(text, op)) << "'" << text << "'";
            EXPECT_EQ(std::abs(Det(op)), 1) << text;
            ops.push_back(op);
        }
        Op id;
        id.r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        EXPECT_EQ(ops[0], id) << "first operator must be the identity: " << s.ops[0];
        std::set<Op> set(ops.begin(), ops.end());
        EXPECT_EQ(set.size(), ops.size()) << "repeated operator";
        for (const auto &a : ops)
            for (const auto &b : ops)
                EXPECT_TRUE(set.count(Compose(a, b))) << "not closed";
    }
}

TEST(Crystsym, KnownGroupsHaveTheirOperatorCounts) {
    std::map<std::string, size_t> counts;
    for (const auto &s : ReadSections())
        counts.emplace(s.symbol, s.ops.size());
    EXPECT_EQ(counts["P1"], 1u);
    EXPECT_EQ(counts["P212121"], 4u);
    EXPECT_EQ(counts["P1211"], 2u);
    EXPECT_EQ(counts["C121"], 4u);
    EXPECT_EQ(counts["P43212"], 8u);
    EXPECT_EQ(counts["F432"], 96u);
    EXPECT_EQ(counts["I4132"], 48u);
}

TEST(Crystsym, EachSymbolFindsItsOwnSectionFirst) {
    // The text window takes the first header whose symbol text begins with the layer's
    // CRYST1 symbol (blanks removed), compared over that symbol's length.
    std::vector<std::string> headers;
    auto sections = ReadSections(&headers);
    for (size_t i = 0; i < sections.size(); ++i) {
        const auto &sym = sections[i].symbol;
        for (size_t j = 0; j < headers.size(); ++j) {
            std::string from = headers[j].substr(headers[j].find(sections[j].symbol));
            if (from.compare(0, sym.size(), sym) == 0) {
                EXPECT_EQ(j, i) << sym << " would select " << headers[j];
                break;
            }
        }
    }
}

TEST(Crystmov, HoldsTheTwentySixCellMoves) {
    auto lines = Lines("crystmov.txt");
    std::set<std::string> moves;
    for (const auto &l : lines) {
        if (l.size() >= 3 && std::string("0+-").find(l[0]) != std::string::npos &&
            std::string("0+-").find(l[1]) != std::string::npos &&
            std::string("0+-").find(l[2]) != std::string::npos) {
            EXPECT_NE(l.substr(0, 3), "000");
            EXPECT_TRUE(moves.insert(l.substr(0, 3)).second) << "repeated " << l;
        }
    }
    EXPECT_EQ(moves.size(), 26u);
    // the title must not be read as a script ("lease " in columns 2 to 7)
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].substr(1, 6), "lease ");
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(Crystsym, GeneratorReproducesTheCommittedFiles) {
    if (!HavePython() || !HaveShared("symmetry/symop.lib"))
        GTEST_SKIP() << "needs python3 and the shared symop.lib";
    std::string shared = ORMEX_SHARED_DATA;
    EXPECT_EQ(RegenerateAndCompare("gen_crystsym.py", "'" + shared + "/symmetry/symop.lib'",
                                   "data/_stuff_", 2),
              "");
}

} // namespace
