// Sum-of-pairs scores of the alignment table and of the selections, their P values, and
// the gap-free blocks of the table.
#include <cmath>
#include <vector>

#include "align/matrix.h"
#include "align/msf.h"
#include "core/alerts.h"
#include "model/records.h"
#include "model/selection.h"

namespace ormex {

namespace {

// Scores the alignment columns or the layers' selections by summing PairScore over pairs of
// sequences, and finds gap-free blocks by scanning outwards from a column. Both scores leave
// behind gNbSelectedSEQ, the row marks and the residue counts, and ComputePscore reads these, so
// it has to follow the score it judges. The block searches restricted to selected rows read the
// same marks, which a score overwrites.
void BuildIfNeeded() {
    if (!gMSF[0].cells) Layers2MSF();
}

// A gap gives letter 0, for which PairScore answers 0, so gaps neither cost nor earn anything.
u8 Letter(const MsfEntry &row, i32 column) {
    if (!row.cells || column < 0 || column >= kMsfColumns) return 0;
    return row.cells[column].letter;
}

// Column must not be negative: only the upper bounds are tested here, and the callers scan from 0
// up.
bool GapAt(const MsfEntry &row, i32 column) {
    return !row.cells || column > row.lastColumn || column >= kMsfColumns ||
           row.cells[column].group == kMsfGap;
}

// The rows marked selected, and how many of them have a gap in the column.
void CountSelectedGaps(i32 column, u32 &rows, u32 &gaps) {
    rows = gaps = 0;
    for (u32 r = 0; r < gNbSEQ; ++r) {
        if (!gMSF[r].selected) continue;
        ++rows;
        if (GapAt(gMSF[r], column)) ++gaps;
    }
}

} // namespace

i32 ComputeSPscore(i32 first, i32 last) {
    BuildIfNeeded();
    i32 sum = 0;
    // With the built-in matrix, a column A, A, R adds 2 - 1 - 1 = 0, as the -2 of A with R rounds
    // to -1.
    for (i32 c = first; c <= last; ++c)
        for (u32 i = 0; i < gNbSEQ; ++i)
            for (u32 j = i + 1; j < gNbSEQ; ++j)
                sum += PairScore(Letter(gMSF[i], c), Letter(gMSF[j], c));
    // Every row took part, so ComputePscore will take the product of all the rows.
    gNbSelectedSEQ = gNbSEQ;
    for (u32 r = 0; r < gNbSEQ; ++r)
        gMSF[r].selected = 1;
    return sum;
}

f64 ComputePscore(i32 score) {
    const u32 n = gNbSelectedSEQ;
    if (n < 2) return 1.0;
    f64 space = 1.0;
    if (n == gNbSEQ) {
        for (u32 r = 0; r < gNbSEQ; ++r)
            space *= gMSF[r].residues;
    } else if (gSSL) {
        // Only some rows took part: the size summed over every choice of n rows stands in for one
        // product.
        space = gSSL[n];
    } else {
        // Without the search-space sizes: the product of the residues of the rows that
        // took part in the score.
        for (u32 r = 0; r < gNbSEQ; ++r)
            if (gMSF[r].selected) space *= gMSF[r].residues;
    }
    // The constants end at 16 sequences; larger sets use those of 16.
    const u32 m = n < 16 ? n : 16;
    const f64 K = gPscore[m], lambda = gPscore[128 + m];
    // The chance of scoring this high at random. For two sequences of 100 residues and score 30:
    // 0.135 * 10000 * exp(-9.57) is about 0.094, giving P near 0.09.
    return 1.0 - std::exp(-K * space * std::exp(-lambda * score));
}

i32 ComputeSelectionSPscore() {
    BuildIfNeeded();
    gNbSelectedSEQ = 0;
    gNbSEQ = 0;
    for (MsfEntry &row : gMSF)
        row.selected = 0;
    // The first layer with a selection sets the count the others must match; layers with none are
    // passed over. Counts 5, 0, 5 score two sequences, while 5, 3 is refused with a note and 0.
    i32 s = 0;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        s = CountSelected(l);
        if (s > 0) break;
    }
    if (s <= 0) {
        ShowMessage("no residues selected.", 0);
        return 0;
    }
    // The selected letters of each layer that takes part, in group order.
    std::vector<std::vector<u8>> letters;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        const i32 count = CountSelected(l);
        if (count > 0 && count != s) {
            ShowMessage("selected residues count not equal in each layer", 0);
            return 0;
        }
        if (count == s) {
            std::vector<u8> row;
            for (u32 g = 0; g < L.nbGroups; ++g)
                if (L.groups[g]->flags & kGroupSelected) row.push_back(L.groups[g]->kind);
            letters.push_back(std::move(row));
            gMSF[l].selected = 1;
            ++gNbSelectedSEQ;
        }
        ++gNbSEQ;
        // Counts all the layer's groups, including those without a column, unlike the count made
        // by Layers2MSF.
        gMSF[l].residues = L.nbGroups;
    }
    i32 sum = 0;
    for (i32 k = 0; k < s; ++k)
        for (std::size_t i = 0; i < letters.size(); ++i)
            for (std::size_t j = i + 1; j < letters.size(); ++j)
                sum += PairScore(letters[i][k], letters[j][k]);
    return sum;
}

i32 GetAlignBlockEnd(u16 column, u8 selectedRowsOnly) {
    BuildIfNeeded();
    if (gNbSEQ == 0) return column;
    const i32 L = gMSF[0].lastColumn;
    if (column > L) return L;
    if (!selectedRowsOnly) {
        // A gap in the starting column itself gives column - 1, while GetAlignBlockStart gives
        // column + 1: a start past the end means no block.
        for (i32 c = column; c <= L; ++c)
            for (u32 r = 0; r < gNbSEQ; ++r)
                if (GapAt(gMSF[r], c)) return c - 1;
        return L;
    }
    i32 answer = column;
    for (i32 c = column; c <= L; ++c) {
        u32 rows, gaps;
        CountSelectedGaps(c, rows, gaps);
        // Only a column mixing gaps and residues ends the block; one where all selected rows have
        // gaps is passed over without moving the answer. With two rows, residues in 7 and 8, both
        // gaps in 9, residues in 10 and one gap in 11, the end from 7 is 10.
        if (gaps > 0 && gaps < rows) return answer;
        if (gaps == 0) answer = c;
    }
    return L;
}

i32 GetAlignBlockStart(u16 column, u8 selectedRowsOnly) {
    BuildIfNeeded();
    if (gNbSEQ == 0) return column;
    if (!selectedRowsOnly) {
        for (i32 c = column; c >= 0; --c)
            for (u32 r = 0; r < gNbSEQ; ++r)
                if (GapAt(gMSF[r], c)) return c + 1;
        return 0;
    }
    i32 answer = column;
    // Mirrors the scan of GetAlignBlockEnd towards column 0, with the same treatment of all-gap
    // columns.
    for (i32 c = column; c >= 0; --c) {
        u32 rows, gaps;
        CountSelectedGaps(c, rows, gaps);
        if (gaps > 0 && gaps < rows) return answer;
        if (gaps == 0) answer = c;
    }
    return 0;
}

} // namespace ormex
