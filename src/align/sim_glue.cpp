// SimGlue: the substitution matrix and the gap settings as SIM's integer scores, for
// amino acids or, for sequences translated from DNA, for codons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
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
    FILE *f = path[0] ? OpenRegularFile(path) : nullptr;
    if (!f) f = OpenRegularFile("codon_weight.txt");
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

// The kept alignments of the innermost memo's thread. All the entries share one score table
// and one pair of gap costs (those of a command do not change while it runs); a call with
// others empties the table and starts on them.
struct SimMemo::Table {
    struct Record {
        u16 nbBlocks;
        bool hadBlocks;
        i32 score;
        std::vector<SimBlock> blocks;
    };
    struct Kept {
        i16 status;
        Record records[kSimAlignments];
    };
    std::vector<i32> V;
    i32 stride = 0, Q = 0, R = 0;
    std::unordered_map<std::string, Kept> kept;
    u32 runs = 0, reused = 0;
};

namespace {

thread_local SimMemo::Table *tMemo = nullptr;

// The symbols of both sequences with their lengths: the rest of the engine's input is the
// table's.
std::string MemoKey(const std::vector<u8> &a, const std::vector<u8> &b) {
    std::string key;
    key.reserve(2 * sizeof(std::size_t) + a.size() + b.size());
    const std::size_t lengths[2] = {a.size(), b.size()};
    key.append(reinterpret_cast<const char *>(lengths), sizeof lengths);
    key.append(reinterpret_cast<const char *>(a.data()), a.size());
    key.append(reinterpret_cast<const char *>(b.data()), b.size());
    return key;
}

// Fills the caller's zeroed records from kept ones; false (records freed) without memory.
bool CopyKept(const SimMemo::Table::Kept &k, SimAlignment *results) {
    for (i32 r = 0; r < kSimAlignments; ++r) {
        const SimMemo::Table::Record &from = k.records[r];
        SimAlignment &to = results[r];
        to.nbBlocks = from.nbBlocks;
        to.score = from.score;
        if (!from.hadBlocks) continue;
        const std::size_t bytes = std::max<std::size_t>(from.blocks.size(), 1) * sizeof(SimBlock);
        to.blocks = static_cast<SimBlock *>(std::malloc(bytes));
        if (!to.blocks) {
            FreeSimAlignments(results, kSimAlignments);
            return false;
        }
        if (!from.blocks.empty())
            std::memcpy(to.blocks, from.blocks.data(), from.blocks.size() * sizeof(SimBlock));
    }
    return true;
}

SimMemo::Table::Kept Keep(i16 status, const SimAlignment *results) {
    SimMemo::Table::Kept k{};
    k.status = status;
    for (i32 r = 0; r < kSimAlignments; ++r) {
        const SimAlignment &from = results[r];
        SimMemo::Table::Record &to = k.records[r];
        to.nbBlocks = from.nbBlocks;
        to.score = from.score;
        to.hadBlocks = from.blocks != nullptr;
        if (from.blocks) to.blocks.assign(from.blocks, from.blocks + from.nbBlocks);
    }
    return k;
}

// SIM on the prepared input, through the thread's memo when there is one.
i16 RunEngine(const std::vector<u8> &a, const std::vector<u8> &b, i32 lengthA, i32 lengthB,
              const std::vector<i32> &V, i32 stride, i32 Q, i32 R, SimAlignment *results) {
    SimMemo::Table *memo = tMemo;
    if (!memo)
        return SIM(a.data(), b.data(), lengthA, lengthB, kSimAlignments, V.data(), stride, Q, R,
                   results);
    if (memo->V != V || memo->stride != stride || memo->Q != Q || memo->R != R) {
        memo->kept.clear();
        memo->V = V;
        memo->stride = stride;
        memo->Q = Q;
        memo->R = R;
    }
    std::string key = MemoKey(a, b);
    const auto it = memo->kept.find(key);
    if (it != memo->kept.end()) {
        ++memo->reused;
        return CopyKept(it->second, results) ? it->second.status : i16{kSimNoMemory};
    }
    ++memo->runs;
    const i16 status =
        SIM(a.data(), b.data(), lengthA, lengthB, kSimAlignments, V.data(), stride, Q, R, results);
    if (status == kSimDone || status == kSimFewerAlignments) {
        try {
            memo->kept.emplace(std::move(key), Keep(status, results));
        } catch (const std::bad_alloc &) {
            // Not kept: the answer stands, a later call runs the engine again.
        }
    }
    return status;
}

} // namespace

SimMemo::SimMemo() {
    if (!tMemo) {
        own_ = std::make_unique<Table>();
        tMemo = own_.get();
    }
    table_ = tMemo;
    runsAtStart_ = table_->runs;
    reusedAtStart_ = table_->reused;
}

SimMemo::~SimMemo() {
    if (own_) tMemo = nullptr;
}

u32 SimMemo::EngineRuns() const {
    return table_->runs - runsAtStart_;
}

u32 SimMemo::Reused() const {
    return table_->reused - reusedAtStart_;
}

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
        return RunEngine(a, b, lengthA, lengthB, V, stride, EngineUnits(gSimOpenGap),
                         EngineUnits(gSimExtendGap), results);
    } catch (const std::bad_alloc &) {
        return kSimNoMemory;
    }
}

} // namespace ormex
