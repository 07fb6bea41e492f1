// The comparison of two codons: nucleotide changes, the cheapest path of single-nucleotide
// changes counted in amino-acid changes, and the paths as text.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/codons.h"
#include "model/records.h"

namespace ormex {

u32 authorized = 0;

namespace {

using Path = std::vector<u32>;

char AminoAcid(u32 codon) {
    return codon < kNbCodons ? codonTable[codon].aminoAcid : 'X';
}

bool HasStop(const Path &p) {
    for (u32 c : p)
        if (AminoAcid(c) == '*') return true;
    return false;
}

// Distinct amino acids of a path minus one; 9 through a stop codon.
u32 PathCost(const Path &p) {
    if (HasStop(p)) return 9;
    std::set<char> seen;
    for (u32 c : p)
        seen.insert(AminoAcid(c));
    return static_cast<u32>(seen.size()) - 1;
}

// Codon a with position k taken from codon b.
u32 WithPosition(u32 a, u32 b, int k) {
    char t[4] = {codonTable[a].codon[0], codonTable[a].codon[1], codonTable[a].codon[2], 0};
    t[k] = codonTable[b].codon[k];
    return CodonIndex(t);
}

// The positions where two codon texts differ.
std::vector<int> Differences(u32 a, u32 b) {
    std::vector<int> d;
    for (int k = 0; k < 3; ++k)
        if (codonTable[a].codon[k] != codonTable[b].codon[k]) d.push_back(k);
    return d;
}

// The two paths of two single changes from a to b (a, i, b and a, j, b).
std::vector<Path> TwoChangePaths(u32 a, u32 b) {
    const std::vector<int> d = Differences(a, b);
    if (d.size() != 2) return {};
    return {{a, WithPosition(a, b, d[0]), b}, {a, WithPosition(a, b, d[1]), b}};
}

u32 TwoChangeCost(u32 a, u32 b) {
    u32 best = 99;
    for (const Path &p : TwoChangePaths(a, b))
        best = std::min(best, PathCost(p));
    return best;
}

// The texts of one path: codons and amino acids, aligned to the same width.
void PathTexts(const Path &p, std::string *codons, std::string *aminoAcids) {
    if (HasStop(p)) return;
    double usage = 1.0;
    std::string c, a;
    for (std::size_t k = 0; k < p.size(); ++k) {
        if (k) {
            c += "->";
            a += "->";
        }
        c += codonTable[p[k]].codon;
        a += ' ';
        a += AminoAcid(p[k]);
        a += ' ';
        usage *= codonTable[p[k]].usage / 1000.0;
    }
    char number[32];
    std::snprintf(number, sizeof number, " (%4.1e): ", usage);
    *codons += c + number;
    *aminoAcids += a + "        " + "  : ";
}

void Authorize(const Path &p) {
    for (u32 c : p) {
        const char aa = AminoAcid(c);
        if (aa >= 'A' && aa <= 'Z') authorized |= 1u << (aa - 'A');
    }
}

} // namespace

void printCodons(std::FILE *out, u32 codonA, u32 codonB, u32 *ntChanges, u32 *aaChanges, u32 mode) {
    authorized = 0;
    if (codonA >= kNbCodons) codonA = kCodonUnknown;
    if (codonB >= kNbCodons) codonB = kCodonUnknown;
    u32 nt = 0, aa = 0;
    std::vector<Path> paths;
    const bool gap = codonA == kCodonGap || codonB == kCodonGap;
    if (gap) {
        nt = 3;
        aa = 1;
    } else {
        const std::vector<int> d = Differences(codonA, codonB);
        nt = static_cast<u32>(d.size());
        if (nt == 1) {
            aa = AminoAcid(codonA) != AminoAcid(codonB) ? 1 : 0;
            paths.push_back({codonA, codonB});
        } else if (nt == 2) {
            aa = TwoChangeCost(codonA, codonB);
            paths = TwoChangePaths(codonA, codonB);
        } else if (nt == 3) {
            aa = 99;
            for (int k = 0; k < 3; ++k) {
                const u32 x = WithPosition(codonA, codonB, k);
                const u32 cost =
                    (AminoAcid(codonA) != AminoAcid(x) ? 1u : 0u) + TwoChangeCost(x, codonB);
                aa = std::min(aa, cost);
                for (const Path &tail : TwoChangePaths(x, codonB))
                    paths.push_back({codonA, x, tail[1], codonB});
            }
        }
    }
    if (ntChanges) *ntChanges = nt;
    if (aaChanges) *aaChanges = aa;
    std::string codonText, aminoText;
    for (const Path &p : paths) {
        PathTexts(p, &codonText, &aminoText);
        Authorize(p);
    }
    if (!out || mode == 0) return;
    const char a = AminoAcid(codonA), b = AminoAcid(codonB);
    if (mode == 2) {
        std::fprintf(out, "%s %s | %2u |%s\n", codonTable[codonA].codon, codonTable[codonB].codon,
                     nt, codonText.c_str());
        std::fprintf(out, " %c   %c  | %2u |%s\n", a, b, aa, aminoText.c_str());
    } else if (mode == 1) {
        std::fprintf(out, "%c%c|", a, b);
        if (!gap)
            for (int k = 0; k < 26; ++k) {
                const char letter = static_cast<char>('A' + k);
                if ((authorized & (1u << k)) && letter != a && letter != b) std::fputc(letter, out);
            }
        std::fputc('\n', out);
    }
}

} // namespace ormex
