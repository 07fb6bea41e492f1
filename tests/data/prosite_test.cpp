// Checks of the shipped motif file _stuff_/prosite.dat: it reads as the PROSITE search reads
// a data file (entries from "AC" lines, the first "DE" line, the joined "PA" lines), holds
// about thirty motifs with the program's own accessions, every pattern compiles under the
// pattern rules of the search, descriptions fit the result list, and the motifs match
// textbook examples of what they describe.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ormex::test;

struct Entry {
    std::string accession, description, pattern;
};

std::vector<Entry> ReadEntries() {
    std::ifstream in(std::string(ORMEX_BIN_DIR) + "/_stuff_/prosite.dat");
    std::vector<Entry> out;
    bool inEntry = false, patternDone = false, haveDe = false;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.compare(0, 5, "AC   ") == 0) {
            out.push_back({l.substr(5), "", ""});
            inEntry = true;
            patternDone = haveDe = false;
            continue;
        }
        if (!inEntry) continue;
        if (l.compare(0, 2, "//") == 0) {
            inEntry = false;
            continue;
        }
        if (l.compare(0, 5, "DE   ") == 0 && !haveDe && out.back().pattern.empty()) {
            out.back().description = l.substr(5);
            haveDe = true;
        } else if (l.compare(0, 5, "PA   ") == 0 && !patternDone) {
            for (char c : l.substr(5))
                if (c != ' ') out.back().pattern += c;
        } else if (!out.back().pattern.empty()) {
            patternDone = true;
        }
    }
    return out;
}

// Compiles a pattern with the search's rules into residue-set elements; returns false for a
// pattern the search would misread (unbalanced brackets, a repetition without element, a
// character outside the pattern syntax).
bool Compile(const std::string &pat, std::vector<uint32_t> &elems, std::string &why) {
    elems.clear();
    uint32_t cur = 0;
    int mode = 0; // 0 plain, 1 in [ ], 2 in { }
    for (size_t i = 0; i < pat.size(); ++i) {
        char c = pat[i];
        if (c >= 'A' && c <= 'Y') {
            uint32_t bit = 1u << (c - 'A');
            if (mode == 0)
                elems.push_back(bit);
            else if (mode == 1)
                cur |= bit;
            else
                cur &= ~bit;
        } else if (c == 'x' || c == 'X') {
            if (mode != 0) return why = "x inside brackets", false;
            elems.push_back(0x1FFFFFF);
        } else if (c == '[' || c == '{') {
            if (mode != 0) return why = "nested brackets", false;
            mode = c == '[' ? 1 : 2;
            cur = c == '[' ? 0 : 0x1FFFFFF;
        } else if (c == ']' || c == '}') {
            if (mode != (c == ']' ? 1 : 2)) return why = "unbalanced brackets", false;
            if (cur == 0) return why = "empty set", false;
            elems.push_back(cur);
            mode = 0;
        } else if (c == '(') {
            if (elems.empty()) return why = "repetition without element", false;
            size_t close = pat.find(')', i);
            if (close == std::string::npos) return why = "no )", false;
            std::string in = pat.substr(i + 1, close - i - 1);
            int a = 0, b = 0;
            if (std::sscanf(in.c_str(), "%d,%d", &a, &b) == 2) {
                if (b < a || b - a > 127) return why = "bad range", false;
            } else if (std::sscanf(in.c_str(), "%d", &a) == 1) {
                b = a;
            } else {
                return why = "bad repetition", false;
            }
            uint32_t prev = elems.back();
            for (int k = 1; k < a; ++k)
                elems.push_back(prev);
            i = close;
        } else if (c == '-' || c == '.' || c == '<' || c == '>') {
            if (mode != 0 && c != '-') return why = "separator in brackets", false;
        } else {
            return why = std::string("unexpected character ") + c, false;
        }
    }
    if (mode != 0) return why = "unclosed bracket", false;
    if (elems.size() + 1 > 384) return why = "too long", false;
    return true;
}

// An independent reading of a pattern for the example checks: residue sets with a repeat
// range each, and the "<" and ">" anchors, matched by backtracking against a sequence.
struct Element {
    uint32_t set = 0;
    int min = 1, max = 1;
};

struct Pattern {
    std::vector<Element> elems;
    bool atStart = false, atEnd = false;
};

Pattern Read(const std::string &pat) {
    Pattern p;
    for (size_t i = 0; i < pat.size(); ++i) {
        char c = pat[i];
        if (c == '<')
            p.atStart = true;
        else if (c == '>')
            p.atEnd = true;
        else if (c == 'x')
            p.elems.push_back({0x3FFFFFF, 1, 1});
        else if (c >= 'A' && c <= 'Z')
            p.elems.push_back({1u << (c - 'A'), 1, 1});
        else if (c == '[' || c == '{') {
            size_t e = pat.find(c == '[' ? ']' : '}', i);
            uint32_t set = 0;
            for (size_t k = i + 1; k < e; ++k)
                set |= 1u << (pat[k] - 'A');
            p.elems.push_back({c == '[' ? set : (0x3FFFFFF & ~set), 1, 1});
            i = e;
        } else if (c == '(') {
            size_t e = pat.find(')', i);
            int a = 0, b = 0;
            if (std::sscanf(pat.c_str() + i + 1, "%d,%d", &a, &b) != 2) b = a;
            p.elems.back().min = a;
            p.elems.back().max = b;
            i = e;
        }
    }
    return p;
}

bool MatchFrom(const Pattern &p, const std::string &seq, size_t e, size_t pos) {
    if (e == p.elems.size()) return !p.atEnd || pos == seq.size();
    const Element &el = p.elems[e];
    for (int n = 0; n <= el.max; ++n) {
        if (n >= el.min && MatchFrom(p, seq, e + 1, pos + n)) return true;
        if (pos + n >= seq.size() || !(el.set & (1u << (seq[pos + n] - 'A')))) return false;
    }
    return false;
}

bool Search(const std::string &pattern, const std::string &seq) {
    Pattern p = Read(pattern);
    for (size_t start = 0; start < seq.size(); ++start) {
        if (MatchFrom(p, seq, 0, start)) return true;
        if (p.atStart) break;
    }
    return false;
}

bool IsOwnAccession(const std::string &a) {
    if (a.size() != 8 || a.compare(0, 3, "PSX") != 0 || a[7] != ';') return false;
    for (int k = 3; k < 7; ++k)
        if (a[k] < '0' || a[k] > '9') return false;
    return true;
}

TEST(Prosite, FileHoldsAboutThirtyOwnMotifs) {
    auto entries = ReadEntries();
    EXPECT_GE(entries.size(), 25u);
    EXPECT_LE(entries.size(), 45u);
    std::set<std::string> acc;
    for (const auto &e : entries) {
        EXPECT_TRUE(IsOwnAccession(e.accession)) << e.accession;
        EXPECT_TRUE(acc.insert(e.accession).second) << "repeated " << e.accession;
        EXPECT_FALSE(e.description.empty()) << e.accession;
        // The result list pads the description to 40 characters and the click reads the
        // pattern from column 49, the description's fortieth: it must stay blank.
        EXPECT_LE(e.description.size(), 39u) << e.accession;
        EXPECT_FALSE(e.pattern.empty()) << e.accession;
        EXPECT_EQ(e.pattern.back(), '.') << e.accession;
    }
}

TEST(Prosite, EveryPatternCompiles) {
    for (const auto &e : ReadEntries()) {
        std::vector<uint32_t> elems;
        std::string why;
        EXPECT_TRUE(Compile(e.pattern, elems, why))
            << e.accession << " " << e.pattern << ": " << why;
        EXPECT_FALSE(elems.empty()) << e.accession;
    }
}

TEST(Prosite, CompilerRejectsBrokenPatterns) {
    std::vector<uint32_t> elems;
    std::string why;
    EXPECT_FALSE(Compile("[AG-x(4)", elems, why));
    EXPECT_FALSE(Compile("(3)-G", elems, why));
    EXPECT_FALSE(Compile("G-x(2,200)-K", elems, why));
    EXPECT_TRUE(Compile("[AG]-x(4)-G-K-[ST].", elems, why)) << why;
    EXPECT_EQ(elems.size(), 8u);
}

TEST(Prosite, MotifsMatchTextbookExamples) {
    std::map<std::string, std::string> byDescription;
    for (const auto &e : ReadEntries())
        byDescription[e.description] = e.pattern;
    struct Case {
        const char *start; // beginning of the description
        const char *sequence;
        bool match;
    };
    const Case cases[] = {
        {"ATP/GTP-binding P-loop", "MTEYKLVVVGAGGVGKSALTIQ", true}, // H-Ras
        {"ATP/GTP-binding P-loop", "MTEYKLVVVGAGGVGASALTIQ", false},
        {"N-glycosylation", "AANVTAA", true},
        {"N-glycosylation", "AANPTAA", false},
        {"RGD cell attachment", "GRGDSP", true}, // fibronectin
        {"ER lumen retention", "AAAKDEL", true},
        {"ER lumen retention", "AKDELA", false},               // not at the end
        {"SV40-type nuclear", "MPKKKRKVED", true},             // SV40 large T
        {"Thioredoxin redox-active", "VDFWAEWCGPCKMI", true},  // E. coli Trx
        {"DEAD-box helicase", "VLDEADEML", true},              // eIF4A
        {"Zinc metalloprotease", "VVAHELTHAV", true},          // thermolysin
        {"EF-hand calcium-binding", "FDKDGDGTITTKEL", true},   // calmodulin loop 1
        {"C2H2 zinc finger", "YKCPECGKSFSQSSNLQKHQRTH", true}, // Zif268-like
        {"Trypsin-like serine", "CQGDSGGPVV", true},           // chymotrypsin
    };
    for (const auto &c : cases) {
        std::string pattern;
        for (const auto &[d, p] : byDescription)
            if (d.compare(0, std::strlen(c.start), c.start) == 0) pattern = p;
        ASSERT_FALSE(pattern.empty()) << "no motif described as " << c.start;
        EXPECT_EQ(Search(pattern, c.sequence), c.match) << c.start << " " << c.sequence;
    }
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(Prosite, GeneratorReproducesTheCommittedFile) {
    if (!HavePython()) GTEST_SKIP() << "needs python3";
    EXPECT_EQ(RegenerateAndCompare("gen_prosite.py", "", "data/_stuff_", 1), "");
}

} // namespace
