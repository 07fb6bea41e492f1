// The alignment table: its storage, its rebuild from the columns, the lookups by layer and
// column, and what happens to it when layers go.
#include "align/msf.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "align/columns.h"
#include "core/alerts.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/records.h"

namespace ormex {

// Holds the storage of the alignment table and turns the layers' groups into it. Layers2MSF
// empties the table, gives each layer a row of cells, then has the search-space sizes computed
// from the residue counts. The lookups build the table when row 0 has no cells and afterwards
// answer from that snapshot, so later changes to columns or flags show only after NilMSF or a
// rebuild. Layer notices and the global reset empty it.
MsfEntry gMSF[kMsfRows];
f64 *gSSL = nullptr;
u16 gNbSEQ = 0;
f32 gPscore[256];
u16 gNbSelectedSEQ = 0;
i16 gAlignRefSeq = 0;

namespace {

// Indexed by the number of sequences; Layers2MSF copies from entry 2 on, so the two leading zeros
// are not used.
constexpr f32 kPscoreK[17] = {0,      0,      0.135f, 0.157f, 0.136f, 0.103f,
                              0.074f, 0.055f, 0.042f, 0.034f, 0.029f, 0.025f,
                              0.022f, 0.020f, 0.019f, 0.018f, 0.017f};
constexpr f32 kPscoreLambda[17] = {0,      0,      0.319f, 0.254f, 0.208f, 0.173f,
                                   0.147f, 0.126f, 0.110f, 0.097f, 0.087f, 0.078f,
                                   0.071f, 0.065f, 0.060f, 0.056f, 0.052f};

// Search-space sizes: entry n is the sum over every set of n rows of the product of their
// residues, saturated at the largest single-precision value.
void ComputeSearchSpace() {
    const u32 g = gNbSEQ;
    gSSL = static_cast<f64 *>(std::calloc(g + 1u, sizeof(f64)));
    if (!gSSL) return;
    std::vector<f64> e;
    try {
        e.assign(g + 1u, 0.0);
    } catch (const std::bad_alloc &) {
        // With gSSL back to null, ComputePscore falls back on the product of the selected rows'
        // residues.
        ShowMessage("not enough mem to compute search space", 0);
        std::free(gSSL);
        gSSL = nullptr;
        return;
    }
    e[0] = 1.0;
    for (u32 i = 0; i < g; ++i) {
        const f64 c = gMSF[i].residues;
        // k runs downwards so that e[k - 1] still excludes row i; upwards, a row would be
        // multiplied by itself. With residues 2, 3 and 4, e[2] goes 0, 6, then 6 + 5 * 4 = 26,
        // which is 2*3 + 2*4 + 3*4.
        for (u32 k = i + 1; k >= 1; --k) {
            e[k] += e[k - 1] * c;
            if (e[k] > static_cast<f64>(FLT_MAX)) e[k] = static_cast<f64>(FLT_MAX);
        }
    }
    bool saturated = false;
    for (u32 n = 2; n <= g; ++n) {
        // Once one size reaches the ceiling, all larger sets are held there too.
        if (saturated || e[n] >= static_cast<f64>(FLT_MAX)) {
            saturated = true;
            e[n] = static_cast<f64>(FLT_MAX);
        }
        gSSL[n] = static_cast<f64>(static_cast<f32>(e[n]));
    }
}

void ResetMsf() {
    NilMSF(1);
    gAlignRefSeq = 0;
    gNbSelectedSEQ = 0;
}
GlobalResetRegistrar gResetMsf(&ResetMsf);

// The reference follows a removal; when the reference itself goes, layer 0 becomes it.
void FollowRemovedLayer(i16 removed) {
    // Layers above the removed one move down by one: with reference 3, removing layer 1 gives 2,
    // and removing layer 5 leaves 3.
    if (gAlignRefSeq > removed)
        --gAlignRefSeq;
    else if (gAlignRefSeq == removed)
        gAlignRefSeq = 0;
}

void DisposeSnapshot() {
    NilMSF(1);
}

// The snapshot's cells name groups: a row of a layer whose groups moved is stale.
void DropSnapshotOfLayer(i16 layer, const u16 *, u16) {
    for (u16 r = 0; r < gNbSEQ && r < kMsfRows; ++r)
        if (gMSF[r].layer == static_cast<u16>(layer)) {
            NilMSF(1);
            return;
        }
}

LayerNoticeSubscriber
    gAlignNotices({nullptr, &FollowRemovedLayer, &DisposeSnapshot, &DropSnapshotOfLayer}, 20);

} // namespace

void NilMSF(u8 freeCells) {
    gNbSEQ = 0;
    // Walks all the rows, whatever gNbSEQ was, and nulls each pointer: a null in row 0 is what
    // makes the next lookup rebuild. With freeCells 0 the cells are not freed here.
    for (MsfEntry &e : gMSF) {
        if (freeCells) std::free(e.cells);
        e.cells = nullptr;
    }
    std::free(gSSL);
    gSSL = nullptr;
}

void Layers2MSF() {
    NilMSF(1);
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        auto *cells = static_cast<MsfCell *>(std::calloc(kMsfColumns, sizeof(MsfCell)));
        // A layer without memory for its cells gets no row and the next layer takes that place, so
        // row index and layer number can differ.
        if (!cells) continue;
        MsfEntry &row = gMSF[gNbSEQ++];
        const LayerRecord &L = PDB[l];
        row.cells = cells;
        row.layer = static_cast<u16>(l);
        std::snprintf(row.name, sizeof row.name, "%s", L.name);
        row.residues = 0;
        row.lastColumn = 0;
        row.selected = (L.flags & kLayerMarked) ? 1 : 0;
        // calloc left every group index at 0, which is a real group, so gaps have to be written
        // explicitly.
        for (int c = 0; c < kMsfColumns; ++c)
            cells[c].group = kMsfGap;
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (G->alignColumn >= kMsfColumns) continue;
            ++row.residues;
            // Overwritten by each group in turn, so it is the rightmost column only while columns
            // rise with the group index.
            row.lastColumn = G->alignColumn;
            MsfCell &cell = cells[G->alignColumn];
            cell.group = g;
            cell.letter = G->kind;
            cell.ss = (G->flags & kGroupHelix) ? 'h' : (G->flags & kGroupStrand) ? 's' : ' ';
            cell.flags = G->flags;
        }
    }
    // K goes to n and lambda to 128 + n: for five sequences, 0.103 at 5 and 0.173 at 133.
    for (int n = 2; n <= 16; ++n) {
        gPscore[n] = kPscoreK[n];
        gPscore[128 + n] = kPscoreLambda[n];
    }
    ComputeSearchSpace();
}

namespace {

// Rows fill from 0 upwards, so row 0 without cells means an empty table.
void BuildIfNeeded() {
    if (!gMSF[0].cells) Layers2MSF();
}

// Compares the stored layer number, because Layers2MSF may have skipped a layer.
MsfEntry *FindRow(u16 layer) {
    for (u32 r = 0; r < gNbSEQ; ++r)
        if (gMSF[r].layer == layer) return &gMSF[r];
    return nullptr;
}

} // namespace

// Answers a column index, not a count: a layer whose last group is in column 9 gives 9. Column 0
// is valid, hence -1 for none.
i32 GetAlignLength(u16 layer) {
    BuildIfNeeded();
    const MsfEntry *row = FindRow(layer);
    if (!row) {
        ShowMessage("PDB to MSF problem", 0);
        return -1;
    }
    // A layer with no group in the table's columns has no last column.
    return row->residues ? row->lastColumn : -1;
}

u32 AlignPos2Pos(u16 layer, u16 column) {
    BuildIfNeeded();
    const MsfEntry *row = FindRow(layer);
    if (!row || !row->cells) {
        ShowMessage("problem in AlignPos2Pos: reference to a layer above the current number of "
                    "selected layers",
                    0);
        return kMsfGap;
    }
    // Tested before indexing, since a u16 column can lie far beyond the 2048 cells.
    if (column > row->lastColumn || column >= kMsfColumns) return kMsfGap;
    return row->cells[column].group;
}

void FindSelectedBlock(u16 layer, u32 *first, u32 *last) {
    // Set first, so that every early return already reports no block.
    if (first) *first = kMsfGap;
    if (last) *last = kMsfGap;
    BuildIfNeeded();
    const MsfEntry *row = FindRow(layer);
    if (!row || !row->cells) {
        ShowMessage("FindSelectedBlock", 0);
        return;
    }
    for (u32 c = 0; c <= row->lastColumn && c < kMsfColumns; ++c) {
        if (!(row->cells[c].flags & kGroupSelected)) continue;
        u32 end = c;
        // Gap cells have flags 0, so a gap ends the run just as an unselected group does. With
        // columns 4, 5, 6 and 9 selected, the answer is 4 and 6.
        while (end + 1 <= row->lastColumn && end + 1 < kMsfColumns &&
               (row->cells[end + 1].flags & kGroupSelected))
            ++end;
        if (first) *first = c;
        if (last) *last = end;
        return;
    }
}

} // namespace ormex
