// The choice of a modelling template for each stretch of selected target residues and for
// the junctions between stretches, recorded in the ignored-in-modelling mark (0x200) of the
// template residues.
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "model/records.h"
#include "modelbuild/model_builder.h"

namespace ormex {

namespace {

struct Stretch {
    u16 first = 0, last = 0; // alignment columns
    i16 chosen = 0;
    u32 identity = 0, similarity = 0;
};

// Selects exactly the layer's groups whose column lies in [c1, c2]; their number.
u32 SelectColumns(i16 layer, i32 c1, i32 c2) {
    LayerRecord &L = PDB[layer];
    u32 n = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const bool in = G->alignColumn != kNoColumn && G->alignColumn >= c1 && G->alignColumn <= c2;
        if (in) {
            G->flags |= kGroupSelected;
            ++n;
        } else {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
    return n;
}

bool Better(u32 identity, u32 similarity, u32 bestIdentity, u32 bestSimilarity) {
    return identity > bestIdentity || (identity == bestIdentity && similarity > bestSimilarity);
}

f32 Dist2(const f64 *a, const f64 *b) {
    const f32 dx = static_cast<f32>(a[0] - b[0]), dy = static_cast<f32>(a[1] - b[1]),
              dz = static_cast<f32>(a[2] - b[2]);
    return dx * dx + dy * dy + dz * dz;
}

// Deselects the block of e of the template's selected junction groups where the chain
// closes best: the C before the block nearest the N after it. The block and the group
// after it stay inside the template's selected junction and its chain.
void CutSurplus(i16 layer, u32 e) {
    LayerRecord &L = PDB[layer];
    std::vector<u32> sel;
    for (u32 g = 0; g < L.nbGroups; ++g)
        if ((L.groups[g]->flags & kGroupSelected) && IsAminoAcidKind(L.groups[g]->kind))
            sel.push_back(g);
    if (sel.size() < e) return;
    f32 best = 1e7f;
    u32 bestAt = 0;
    // block begins at sel[u]; the group before it is sel[u] - 1, the group after it
    // sel[u] + e (within the template)
    for (u32 u = 0; u + e <= sel.size(); ++u) {
        const u32 b = sel[u];
        if (b == 0 || b + e >= L.nbGroups) continue;
        const GroupRecord *before = L.groups[b - 1], *after = L.groups[b + e];
        if (before->atomCount < 3 || after->atomCount < 1 || before->chain != after->chain)
            continue;
        const f32 d = Dist2(before->coords()[2], after->coords()[0]);
        if (d < best) best = d, bestAt = b;
    }
    if (best >= 1e7f) bestAt = sel[0];
    for (u32 k = 0; k < e && bestAt + k < L.nbGroups; ++k)
        L.groups[bestAt + k]->flags &= ~static_cast<u32>(kGroupSelected);
}

} // namespace

void SuggestTemplateUse(u16 targetIndex) {
    const i16 target = static_cast<i16>(targetIndex);
    if (!LayerHasGroups(target)) return;
    // 1. the selection of every layer is kept in 0x4000
    for (i16 l = 0; l <= nbLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            if (G->flags & kGroupSelected)
                G->flags |= kGroupSavedSelection;
            else
                G->flags &= ~static_cast<u32>(kGroupSavedSelection);
        }
    }
    // 2. the stretches of selected amino acids
    std::vector<Stretch> stretches;
    bool open = false;
    const LayerRecord &T = PDB[target];
    for (u32 g = 0; g < T.nbGroups; ++g) {
        const GroupRecord *G = T.groups[g];
        if (!IsAminoAcidKind(G->kind)) continue;
        if (G->flags & kGroupSelected) {
            if (G->alignColumn == kNoColumn) continue;
            if (!open) stretches.push_back(Stretch{G->alignColumn, G->alignColumn});
            open = true;
            stretches.back().last = G->alignColumn;
        } else {
            open = false;
        }
    }
    std::vector<i16> templates;
    for (i16 l = 0; l <= nbLayer; ++l)
        if (l != target && LayerHasGroups(l) && (PDB[l].flags & kLayerTemplate))
            templates.push_back(l);
    if (!stretches.empty()) {
        // 3. each stretch's template
        for (Stretch &s : stretches) {
            const u32 nT = SelectColumns(target, s.first, s.last);
            for (i16 t : templates) {
                if (SelectColumns(t, s.first, s.last) != nT) continue;
                u32 identity = 0, similarity = 0, count = 0;
                GetIdentAndSimilinSelection(t, target, &identity, &similarity, &count);
                if (Better(identity, similarity, s.identity, s.similarity)) {
                    s.chosen = t;
                    s.identity = identity;
                    s.similarity = similarity;
                }
            }
        }
        // 4. - 5. every template residue ignored but those of the chosen stretches
        for (i16 t : templates)
            for (u32 g = 0; g < PDB[t].nbGroups; ++g)
                PDB[t].groups[g]->flags |= kGroupIgnoredInModelling | kGroupSelected;
        for (const Stretch &s : stretches) {
            if (!LayerHasGroups(s.chosen)) continue;
            SelectColumns(s.chosen, s.first, s.last);
            for (u32 g = 0; g < PDB[s.chosen].nbGroups; ++g)
                if (PDB[s.chosen].groups[g]->flags & kGroupSelected)
                    PDB[s.chosen].groups[g]->flags &= ~static_cast<u32>(kGroupIgnoredInModelling);
        }
        // 6. the junctions
        for (std::size_t k = 0; k + 1 < stretches.size(); ++k) {
            const i32 j1 = stretches[k].last + 1, j2 = stretches[k + 1].first - 1;
            const u32 nT = SelectColumns(target, j1, j2);
            i16 best = -1;
            u32 bestIdentity = 0, bestSimilarity = 0;
            for (i16 t : templates) {
                const u32 n = SelectColumns(t, j1, j2);
                if (n < nT) continue;
                if (n > nT) CutSurplus(t, n - nT);
                u32 identity = 0, similarity = 0, count = 0;
                GetIdentAndSimilinSelection(t, target, &identity, &similarity, &count);
                if (Better(identity, similarity, bestIdentity, bestSimilarity)) {
                    best = t;
                    bestIdentity = identity;
                    bestSimilarity = similarity;
                }
            }
            if (best < 0) continue;
            // the chosen template's selection as it was when it was judged
            const u32 n = SelectColumns(best, j1, j2);
            if (n > nT) CutSurplus(best, n - nT);
            std::vector<u32> mine, theirs;
            for (u32 g = 0; g < PDB[best].nbGroups; ++g)
                if (PDB[best].groups[g]->flags & kGroupSelected) {
                    PDB[best].groups[g]->flags &= ~static_cast<u32>(kGroupIgnoredInModelling);
                    theirs.push_back(g);
                }
            for (u32 g = 0; g < T.nbGroups; ++g)
                if (T.groups[g]->flags & kGroupSelected) mine.push_back(g);
            for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
                T.groups[mine[i]]->alignColumn = PDB[best].groups[theirs[i]]->alignColumn;
        }
    }
    // 7. every layer's selection back
    for (i16 l = 0; l <= nbLayer; ++l) {
        if (!LayerHasGroups(l)) continue;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            GroupRecord *G = PDB[l].groups[g];
            if (G->flags & kGroupSavedSelection)
                G->flags |= kGroupSelected;
            else
                G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
}

} // namespace ormex
