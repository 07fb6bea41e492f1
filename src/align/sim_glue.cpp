// SimGlue: the substitution matrix and the gap settings as SIM's integer scores, for
// amino acids or, for sequences translated from DNA, for codons.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "align/matrix.h"
#include "align/sim.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/text_numbers.h"
#include "model/codons.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i32 kLetterSymbols = 26; // 'A' .. 'Z'

// trunc(10 x w) of two letters; letters outside the 23 of the matrix (J, O, U, the stop
// '*' and the gap '-' of the codon table) score as X does.
i32 LetterScore(u8 a, u8 b) {
    int i = MatrixLetterIndex(a), j = MatrixLetterIndex(b);
    if (i < 0) i = MatrixLetterIndex('X');
    if (j < 0) j = MatrixLetterIndex('X');
    return static_cast<i32>(std::trunc(10.0 * wgts[i][j]));
}

// Every residue other than 'X' carries a codon that codes for it.
bool CodonsAgree(const u8 *seq, const i8 *codons, i32 n) {
    if (!codons) return false;
    for (i32 p = 1; p <= n; ++p) {
        if (seq[p] == 'X') continue;
        const i32 c = codons[p];
        if (c < 0 || c >= kNbCodons || static_cast<u8>(codonTable[c].aminoAcid) != seq[p])
            return false;
    }
    return true;
}

// The three nucleotide weights of codon scores: "codon_weight.txt" in the matrix folder
// (else as a relative path), first line that is not a comment; 2 2 1 without the file.
void ReadCodonWeights(i32 w[3]) {
    w[0] = 2;
    w[1] = 2;
    w[2] = 1;
    char path[kPathMax];
    SetFilePathInLocal(path, gMatrixParID, "codon_weight.txt");
    FILE *f = path[0] ? std::fopen(path, "r") : nullptr;
    if (!f) f = std::fopen("codon_weight.txt", "r");
    if (!f) return;
    char line[kLineMax];
    while (myfgets(f, line) == 0) {
        if (line[0] == '#') continue;
        int a = 0, b = 0, c = 0;
        if (ScanIntegers(line, nullptr, &a, &b, &c) == 3) {
            w[0] = a;
            w[1] = b;
            w[2] = c;
        }
        break;
    }
    std::fclose(f);
}

// A penalty setting in engine units: trunc((value +- 0.05) x 10), the 0.05 with the sign of
// the value.
i32 EngineUnits(i16 value) {
    const f64 v = value + (value < 0 ? -0.05 : 0.05);
    return static_cast<i32>(std::trunc(v * 10.0));
}

} // namespace

i16 SimGlue(u8 *sequenceA, u8 *sequenceB, i8 *codonsA, i8 *codonsB, i32 lengthA, i32 lengthB,
            SimAlignment *results) {
    if (!results || !sequenceA || !sequenceB) return kSimNoMemory;
    if (lengthA <= 0 || lengthB <= 0) return kSimFewerAlignments;
    bool codonMode = gSimUseCodon && CodonsAgree(sequenceA, codonsA, lengthA) &&
                     CodonsAgree(sequenceB, codonsB, lengthB);
    i32 w[3] = {0, 0, 0};
    if (codonMode) {
        ReadCodonWeights(w);
        if (w[0] == 0 && w[1] == 0 && w[2] == 0) codonMode = false;
    }
    try {
        // The symbols go into copies: the caller's letters are never changed.
        std::vector<u8> a(static_cast<std::size_t>(lengthA) + 1),
            b(static_cast<std::size_t>(lengthB) + 1);
        std::vector<i32> V;
        i32 stride;
        if (codonMode) {
            stride = kNbCodons;
            V.assign(static_cast<std::size_t>(stride) * stride, 0);
            for (i32 i = 0; i < kNbCodons; ++i)
                for (i32 j = 0; j < kNbCodons; ++j) {
                    i32 s = 0;
                    if (i < 64 && j < 64)
                        for (int k = 0; k < 3; ++k)
                            if (codonTable[i].codon[k] == codonTable[j].codon[k]) s += w[k];
                    s += LetterScore(static_cast<u8>(codonTable[i].aminoAcid),
                                     static_cast<u8>(codonTable[j].aminoAcid));
                    V[static_cast<std::size_t>(i) * stride + j] = s;
                }
            for (i32 p = 1; p <= lengthA; ++p)
                a[p] = static_cast<u8>(codonsA[p]);
            for (i32 p = 1; p <= lengthB; ++p)
                b[p] = static_cast<u8>(codonsB[p]);
        } else {
            stride = kLetterSymbols;
            V.assign(static_cast<std::size_t>(stride) * stride, 0);
            for (i32 i = 0; i < kLetterSymbols; ++i)
                for (i32 j = 0; j < kLetterSymbols; ++j)
                    V[static_cast<std::size_t>(i) * stride + j] =
                        LetterScore(static_cast<u8>('A' + i), static_cast<u8>('A' + j));
            // A byte that is not a capital letter counts as an unknown residue.
            auto symbol = [](u8 c) {
                return static_cast<u8>(c >= 'A' && c <= 'Z' ? c - 'A' : 'X' - 'A');
            };
            for (i32 p = 1; p <= lengthA; ++p)
                a[p] = symbol(sequenceA[p]);
            for (i32 p = 1; p <= lengthB; ++p)
                b[p] = symbol(sequenceB[p]);
        }
        return SIM(a.data(), b.data(), lengthA, lengthB, kSimAlignments, V.data(), stride,
                   EngineUnits(gSimOpenGap), EngineUnits(gSimExtendGap), results);
    } catch (const std::bad_alloc &) {
        return kSimNoMemory;
    }
}

} // namespace ormex
