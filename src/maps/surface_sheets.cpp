// The pieces of a layer's surface: connected sheets (the outer envelope and the linings of
// internal cavities), their areas and enclosed volumes, and the questions about one piece.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "maps/surface.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"

namespace ormex {

namespace {

// Smallest enclosed volume (A^3) of a piece that is shown and counts as a cavity.
constexpr f32 kMinCavityVolume = 68.0f;

// Keeps connected sets of vertices as trees in parent: an index that is its own parent is a root,
// and the root names the set. Every index starts as a set of its own.
struct UnionFind {
    std::vector<u32> parent;
    explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    u32 Find(u32 v) {
        while (parent[v] != v) {
            // Points v at its grandparent on the way up, so later searches along the same chain
            // are shorter; the root found is the same.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    // Hangs a's set below b's.
    void Join(u32 a, u32 b) {
        // Only roots are linked, so the whole set of a moves and b's root goes on naming the
        // joined set. Two members of one set share a root, and nothing changes.
        a = Find(a);
        b = Find(b);
        if (a != b) parent[a] = b;
    }
};

// The three indices address surfVertices and the union-find directly, so the triangle loops test
// them first and pass over a triangle that fails.
bool ValidTriangle(const LayerRecord &L, const SurfaceTriangle &T) {
    return T.v[0] < L.nbSurfaceVertices && T.v[1] < L.nbSurfaceVertices &&
           T.v[2] < L.nbSurfaceVertices;
}

bool SamePoint(const SurfaceVertex &a, const SurfaceVertex &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Twice the area of a triangle (the length of (b - a) x (c - a)) and its unit normal; 0 for
// a triangle with two identical vertices.
f64 TwiceArea(const SurfaceVertex &a, const SurfaceVertex &b, const SurfaceVertex &c, f64 *u) {
    if (SamePoint(a, b) || SamePoint(a, c) || SamePoint(b, c)) return 0;
    // The coordinates are widened to f64 before the subtraction, so the short edges of triangles
    // far from the origin lose no further digits.
    const f64 p[3] = {static_cast<f64>(b.x) - a.x, static_cast<f64>(b.y) - a.y,
                      static_cast<f64>(b.z) - a.z};
    const f64 q[3] = {static_cast<f64>(c.x) - a.x, static_cast<f64>(c.y) - a.y,
                      static_cast<f64>(c.z) - a.z};
    const f64 n[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                      p[0] * q[1] - p[1] * q[0]};
    const f64 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // u is written only for a nonzero length, so a caller that reads it must initialise it, as
    // AreaVolumeTerms does. A null u asks for the length alone.
    if (u && len > 0)
        for (int k = 0; k < 3; ++k)
            u[k] = n[k] / len;
    return len;
}

// The contribution of a triangle to its piece: twice its area, six times the signed volume
// of the cone from the origin, signed by the triangle's winding (so that the sum over a
// closed sheet is its enclosed volume wherever the origin lies), and the vote of its vertex
// normals for that winding (positive when they agree, weighted by the area). A triangle
// whose normals disagree with its winding no longer flips its own term: the sum would then
// depend on the origin.
void AreaVolumeTerms(const LayerRecord &L, const SurfaceTriangle &T, f64 *area2, f64 *volume6,
                     f64 *vote) {
    const SurfaceVertex &a = L.surfVertices[T.v[0]], &b = L.surfVertices[T.v[1]],
                        &c = L.surfVertices[T.v[2]];
    f64 u[3] = {0, 0, 0};
    const f64 len = TwiceArea(a, b, c, u);
    *area2 = len;
    *volume6 = 0;
    *vote = 0;
    if (len == 0) return;
    // h is the signed distance from the origin to the triangle's plane, and h times twice the area
    // is six times the cone's volume. For (1,0,0), (0,1,0), (0,0,1), len is sqrt(3) and h is
    // 1/sqrt(3), so the term is 1 and the volume 1/6.
    const f64 h = a.x * u[0] + a.y * u[1] + a.z * u[2];
    // Projects the sum of the three vertex normals on the winding's normal. Only the sign is used,
    // and a sum of exactly 0 counts as agreement.
    const f64 ns = (static_cast<f64>(a.nx) + b.nx + c.nx) * u[0] +
                   (static_cast<f64>(a.ny) + b.ny + c.ny) * u[1] +
                   (static_cast<f64>(a.nz) + b.nz + c.nz) * u[2];
    *volume6 = h * len;
    *vote = ns < 0 ? -len : len;
}

} // namespace

// A null surfPieces means that no table exists, and DoDetectCavities returns early while there is
// one, so freeing the table is what lets the detection run again. A second call does no harm, as
// free accepts null.
void FreeSurfacePieces(i16 layer) {
    if (!LayerIndexValid(layer)) return;
    LayerRecord &L = PDB[layer];
    std::free(L.surfPieces);
    L.surfPieces = nullptr;
    L.nbSurfacePieces = 0;
}

// last is the highest piece number, not a count: last = 2 gives three entries, 0 to 2. The entries
// start zeroed, so all display rows are equal at first. On failure the layer is left with no table
// and a count of 0. The layer index must be valid.
bool AllocSurfacePieces(i16 layer, u16 last) {
    FreeSurfacePieces(layer);
    LayerRecord &L = PDB[layer];
    L.surfPieces = static_cast<SurfacePiece *>(
        std::calloc(static_cast<std::size_t>(last) + 1, sizeof(SurfacePiece)));
    if (!L.surfPieces) return false;
    L.nbSurfacePieces = last;
    return true;
}

// Labels every triangle with a piece number in three passes: union-find joins vertices that share
// triangles, sets of more than 5 vertices are numbered in order of their lowest vertex, and
// smaller ones are merged into a piece they touch or into the next one numbered. Only the labels,
// the scalars and nbSurfacePieces are written; the table is the caller's task.
void DetectCavities(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    L.nbSurfacePieces = 0;
    if (!L.surfVertices || !L.surfTriangles) return;
    const u32 nv = L.nbSurfaceVertices;
    UnionFind uf(nv);
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (!ValidTriangle(L, T)) continue;
        uf.Join(T.v[1], T.v[0]);
        uf.Join(T.v[2], T.v[0]);
    }
    // Vertex counts by root; entries of vertices that are not roots stay 0.
    std::vector<u32> size(nv, 0);
    for (u32 v = 0; v < nv; ++v)
        ++size[uf.Find(v)];

    // Vertices by 0.1 A cell, for the tiny fragments that join a piece they touch.
    std::unordered_multimap<u64, u32> cells;
    // Packs three cell numbers into 21 bits each; negative numbers wrap through the mask. Distant
    // cells may share a key, which the distance test on the real coordinates sorts out.
    auto cellKey = [](i64 x, i64 y, i64 z) {
        return (static_cast<u64>(x & 0x1FFFFF) << 42) | (static_cast<u64>(y & 0x1FFFFF) << 21) |
               static_cast<u64>(z & 0x1FFFFF);
    };
    // floor, not a plain cast, keeps cells equally wide across zero: -0.05 falls in cell -1, while
    // a cast would put it in cell 0 with +0.05.
    auto cellOf = [](f32 v) { return static_cast<i64>(std::floor(v / 0.1f)); };
    bool cellsBuilt = false;

    constexpr u32 kNone = 0xFFFFFFFF;
    std::vector<u32> piece(nv, kNone); // by root
    std::vector<u32> pending;          // tiny fragments waiting for the next piece
    u32 next = 0;
    for (u32 v = 0; v < nv; ++v) {
        const u32 root = uf.Find(v);
        // A set is handled once, at the first of its vertices reached; the later ones find its
        // root labelled.
        if (piece[root] != kNone || size[root] == 0) continue;
        if (size[root] > 5) {
            piece[root] = next;
            // Fragments that touched nothing take the number of this piece, the first large one
            // found after them.
            for (const u32 p : pending)
                piece[p] = next;
            pending.clear();
            ++next;
            continue;
        }
        // The cells are built once, and only when a first tiny fragment turns up, so a surface
        // without fragments doesn't pay for them.
        if (!cellsBuilt) {
            cells.reserve(nv);
            for (u32 w = 0; w < nv; ++w) {
                const SurfaceVertex &W = L.surfVertices[w];
                cells.emplace(cellKey(cellOf(W.x), cellOf(W.y), cellOf(W.z)), w);
            }
            cellsBuilt = true;
        }
        u32 touch = kNone;
        for (u32 w = v; w < nv && touch == kNone; ++w) {
            if (uf.Find(w) != root) continue;
            const SurfaceVertex &W = L.surfVertices[w];
            const i64 cx = cellOf(W.x), cy = cellOf(W.y), cz = cellOf(W.z);
            // The cells are as wide as the 0.1 A limit, so any vertex in reach lies in this cell
            // or one of its 26 neighbours. The first match ends the search; it need not be the
            // nearest.
            for (i64 dx = -1; dx <= 1 && touch == kNone; ++dx)
                for (i64 dy = -1; dy <= 1 && touch == kNone; ++dy)
                    for (i64 dz = -1; dz <= 1 && touch == kNone; ++dz) {
                        auto range = cells.equal_range(cellKey(cx + dx, cy + dy, cz + dz));
                        for (auto it = range.first; it != range.second; ++it) {
                            const SurfaceVertex &O = L.surfVertices[it->second];
                            const f32 ex = O.x - W.x, ey = O.y - W.y, ez = O.z - W.z;
                            if (ex * ex + ey * ey + ez * ez < 0.01f &&
                                uf.Find(it->second) != root) {
                                touch = it->second;
                                break;
                            }
                        }
                    }
        }
        if (touch == kNone) {
            // The mark differs from kNone so that the fragment's further vertices don't put it in
            // pending again.
            piece[root] = kNone - 1; // counted with the next piece
            pending.push_back(root);
            continue;
        }
        const u32 other = uf.Find(touch);
        // The touched set may be a tiny one not yet numbered. Its size grows with the merge, so
        // fragments of 3 and 4 vertices become a set of 7, which then gets a number of its own
        // when the loop reaches it.
        size[other] += size[root];
        uf.parent[root] = other;
        if (piece[other] != kNone) piece[root] = piece[other];
    }
    if (!pending.empty()) {
        // Fragments after the last piece: a piece of their own, so that every label a
        // triangle carries has its entry.
        for (const u32 p : pending)
            piece[p] = next;
        // next is now the number of pieces in this case too: with fragments only, they all get
        // piece 0 and next becomes 1.
        ++next;
    }
    for (u32 v = 0; v < nv; ++v) {
        const u32 root = uf.Find(v);
        const u32 id = piece[root] < kNone - 1 ? piece[root] : 0;
        // The label is stored negated in the scalar, and the triangle loop below reads it back
        // from there. This overwrites whatever the scalars held, which is why
        // DetectCavitiesKeepingColours saves them.
        L.surfVertices[v].scalar = -static_cast<f32>(id);
    }
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        SurfaceTriangle &T = L.surfTriangles[t];
        T.piece = ValidTriangle(L, T)
                      ? static_cast<u16>(std::min<f32>(-L.surfVertices[T.v[0]].scalar, 65535))
                      : 0;
    }
    // Holds the highest piece number, not the count: three pieces give 2. Numbers from 65535 up
    // are all labelled 65535 on the triangles, which lies beyond the capped table, so
    // ComputeSurfaceVolume skips them.
    L.nbSurfacePieces = static_cast<u16>(next > 0 ? std::min<u32>(next - 1, 65534) : 0);
}

// Sums the triangle terms by piece, then fills in area, volume and display row. It needs the
// labels of DetectCavities and an allocated table, and does nothing without the table.
void ComputeSurfaceVolume(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfPieces) return;
    const u32 np = static_cast<u32>(L.nbSurfacePieces) + 1;
    std::vector<f64> area(np, 0), volume(np, 0);
    for (u32 t = 0; L.surfVertices && t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (!ValidTriangle(L, T) || T.piece >= np) continue;
        f64 a2, v6, vote;
        AreaVolumeTerms(L, T, &a2, &v6, &vote);
        area[T.piece] += a2;
        volume[T.piece] += v6;
    }
    for (u32 p = 0; p < np; ++p) {
        SurfacePiece &P = L.surfPieces[p];
        P.area = static_cast<f32>(area[p] * 0.5);
        // The sign of the sum depends only on which way the sheet is wound, so the absolute value
        // serves for envelopes and linings alike.
        P.volume = static_cast<f32>(std::fabs(volume[p] / 6.0));
        // Bit 0 is the shown flag. It is only cleared here, never set, so a larger piece keeps the
        // state it had.
        if (P.volume < kMinCavityVolume) P.flags &= static_cast<u16>(~1u);
    }
    // Rows by area, largest first; equal areas keep their previous order.
    std::vector<u32> byRow(np);
    std::iota(byRow.begin(), byRow.end(), 0u);
    // Restores the previous row order first; the stable sort by area then leaves ties in that
    // order instead of in piece order.
    std::stable_sort(byRow.begin(), byRow.end(), [&](u32 a, u32 b) {
        return L.surfPieces[a].displayRow < L.surfPieces[b].displayRow;
    });
    std::stable_sort(byRow.begin(), byRow.end(),
                     [&](u32 a, u32 b) { return L.surfPieces[a].area > L.surfPieces[b].area; });
    // byRow maps row to piece, and this inverts it. Areas 50, 120, 50 give byRow 1, 0, 2, so piece
    // 1 gets row 0, piece 0 row 1 and piece 2 row 2.
    for (u32 r = 0; r < np; ++r)
        L.surfPieces[byRow[r]].displayRow = static_cast<u16>(r);
}

// Totals over the whole surface, with no need for labels or a table. Terms keep their sign, so a
// lining wound opposite to the envelope is subtracted: 1000 and -80 give 920. Either output may be
// null, and a layer outside the stack yields zeros.
void SurfaceAreaVolume(i16 layer, f64 *area, f64 *volume) {
    f64 a = 0, v = 0, votes = 0;
    if (LayerInStack(layer)) {
        const LayerRecord &L = PDB[layer];
        for (u32 t = 0; L.surfVertices && L.surfTriangles && t < L.nbSurfaceTriangles; ++t) {
            if (!ValidTriangle(L, L.surfTriangles[t])) continue;
            f64 a2, v6, vote;
            AreaVolumeTerms(L, L.surfTriangles[t], &a2, &v6, &vote);
            a += a2;
            v += v6;
            votes += vote;
        }
    }
    // The normals, taken over the whole surface, tell which way the winding faces.
    if (votes < 0) v = -v;
    if (area) *area = a * 0.5;
    if (volume) *volume = v / 6.0;
}

// Returns 0 when a table exists at the end, also when it was there before, and 1 otherwise.
u32 DoDetectCavities(i16 layer) {
    if (!LayerInStack(layer)) return 1;
    LayerRecord &L = PDB[layer];
    if (L.surfPieces) return 0;
    if (!L.surfTriangles || L.nbSurfaceTriangles == 0) return 1;
    DetectCavities(layer);
    const u16 n = L.nbSurfacePieces;
    if (!AllocSurfacePieces(layer, n)) {
        ShowMessageCode("Not enough memory for Cavity window. Cavities detected: ", n, 0);
        // AllocSurfacePieces has reset the count to 0, so it is put back for the colouring, then
        // cleared again because there is no table to go with it.
        L.nbSurfacePieces = n;
        ColorSurfaceByCavity(layer);
        L.nbSurfacePieces = 0;
        return 1;
    }
    ColorSurfaceByCavity(layer);
    ComputeSurfaceVolume(layer);
    return 0;
}

u32 DetectCavitiesKeepingColours(i16 layer) {
    if (!LayerInStack(layer)) return 1;
    LayerRecord &L = PDB[layer];
    // With a table present nothing is relabelled, and without vertices there is nothing to save,
    // so the plain call is enough.
    if (L.surfPieces || !L.surfVertices) return DoDetectCavities(layer);
    // The labelling works in the vertex scalars and the table's colouring in the vertex
    // colours: both are put back afterwards.
    const u32 n = L.nbSurfaceVertices;
    std::vector<u32> colours(n);
    std::vector<f32> scalars(n);
    for (u32 v = 0; v < n; ++v) {
        colours[v] = L.surfVertices[v].color;
        scalars[v] = L.surfVertices[v].scalar;
    }
    const u32 r = DoDetectCavities(layer);
    // Runs after a failure as well, since the scalars are rewritten before the table is allocated.
    // Both bounds are tested so that neither array is overrun.
    for (u32 v = 0; L.surfVertices && v < n && v < L.nbSurfaceVertices; ++v) {
        L.surfVertices[v].color = colours[v];
        L.surfVertices[v].scalar = scalars[v];
    }
    return r;
}

namespace {

// Half the sum over triangles of twice their area times the share of their vertices
// that count.
template <typename Counts> f32 OwnedArea(i16 layer, Counts counts) {
    if (!LayerInStack(layer)) return 0;
    const LayerRecord &L = PDB[layer];
    f64 sum = 0;
    for (u32 t = 0; L.surfVertices && L.surfTriangles && t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (!ValidTriangle(L, T)) continue;
        int k = 0;
        for (const u32 v : T.v)
            k += counts(L.surfVertices[v]) ? 1 : 0;
        if (k == 0) continue;
        // Each counted vertex owns a third of its triangle. With two of three counted, a triangle
        // of area 0.6 adds 1.2 * 2 / 3 = 0.8, which the final halving turns into 0.4.
        sum += TwiceArea(L.surfVertices[T.v[0]], L.surfVertices[T.v[1]], L.surfVertices[T.v[2]],
                         nullptr) *
               k / 3.0;
    }
    return static_cast<f32>(sum * 0.5);
}

bool IsAminoAcid(const GroupRecord &G) {
    return G.kind < 90;
}

} // namespace

// Walks all triangles of the layer on each call, so the cost of a listing grows with atoms times
// triangles.
f32 ComputeSurfaceOfAtom(i16 layer, u16 group, u16 atom) {
    return OwnedArea(layer,
                     [&](const SurfaceVertex &V) { return V.group == group && V.atom == atom; });
}

// part must be exactly "all", "backbone" or "sidechain"; anything else gives 0, as do the last two
// for a group that is not an amino acid. element '*' takes every element.
f32 ComputeSurfaceOfGroup(i16 layer, u16 group, const char *part, u8 element) {
    if (!LayerInStack(layer) || !part) return 0;
    const LayerRecord &L = PDB[layer];
    if (group >= L.nbGroups || !L.groups[group] || !L.atoms || !L.atoms[group]) return 0;
    const GroupRecord &G = *L.groups[group];
    const bool all = std::strcmp(part, "all") == 0, back = std::strcmp(part, "backbone") == 0,
               side = std::strcmp(part, "sidechain") == 0;
    if (!all && !back && !side) return 0;
    return OwnedArea(layer, [&](const SurfaceVertex &V) {
        // The slot is checked against the group before it indexes the atoms on the next line.
        if (V.group != group || V.atom >= AtomsOf(G)) return false;
        const u16 e = L.atoms[group][V.atom].element;
        // Only the first character of the symbol is compared, so elements that share it are
        // counted together.
        if (element != '*' &&
            (e >= kNbElements || static_cast<u8>(periodicTable[e].symbol[0]) != element))
            return false;
        if (back) return IsAminoAcid(G) && V.atom < 4;
        if (side) return IsAminoAcid(G) && V.atom > 3;
        return true;
    });
}

// Returns the piece with the most triangle corners on selected groups, or -1 when there are none
// or the surface has a single piece. A vertex counts once for each triangle that uses it.
i32 FindBestCavityMatchingSelection(i16 layer) {
    if (!LayerInStack(layer)) return -1;
    const LayerRecord &L = PDB[layer];
    if (!L.surfPieces || L.nbSurfacePieces < 1) return -1;
    std::vector<u32> count(static_cast<std::size_t>(L.nbSurfacePieces) + 1, 0);
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (!ValidTriangle(L, T) || T.piece > L.nbSurfacePieces) continue;
        for (const u32 v : T.v) {
            const u16 g = L.surfVertices[v].group;
            if (g < L.nbGroups && L.groups[g] && (L.groups[g]->flags & kGroupSelected))
                ++count[T.piece];
        }
    }
    // max_element returns the first maximum, so a tie goes to the lowest piece number.
    const auto best = std::max_element(count.begin(), count.end());
    return *best == 0 ? -1 : static_cast<i32>(best - count.begin());
}

// Replaces the layer's group selection by the groups whose vertices form the piece, then centres
// on them. With exclusive set, the other pieces lose their shown flag.
void DoCenterOnCavity(i16 layer, u16 piece, u8 exclusive) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfPieces || piece > L.nbSurfacePieces) return;
    SelectNone(layer, layer);
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (T.piece != piece || !ValidTriangle(L, T)) continue;
        for (const u32 v : T.v) {
            const u16 g = L.surfVertices[v].group;
            if (g < L.nbGroups && L.groups[g]) L.groups[g]->flags |= kGroupSelected;
        }
    }
    CenterSelectedGroups(layer, kGroupSelected);
    if (exclusive) {
        for (u32 p = 0; p <= L.nbSurfacePieces; ++p)
            L.surfPieces[p].flags &= static_cast<u16>(~1u);
        TransferLayerFlag(layer, kGroupSelected, kGroupShown | kGroupSideChainShown);
    }
    // Set after the loop above, which clears the flag of this piece too.
    L.surfPieces[piece].flags |= 1;
}

void ListAtomsAdjacentToCavity(i16 layer, u16 piece, FILE *out) {
    if (!LayerInStack(layer) || !out) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfPieces || !L.atoms) return;
    // The selected flag doubles as the mark for atoms already printed, so it must be clear at the
    // start. Afterwards the listed atoms are the selected ones.
    DeselectAllAtoms(layer);
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t) {
        const SurfaceTriangle &T = L.surfTriangles[t];
        if (T.piece != piece || !ValidTriangle(L, T)) continue;
        for (const u32 v : T.v) {
            const u16 g = L.surfVertices[v].group, a = L.surfVertices[v].atom;
            if (g >= L.nbGroups || !L.groups[g] || !L.atoms[g] || a >= AtomsOf(*L.groups[g]))
                continue;
            AtomRecord &A = L.atoms[g][a];
            if (A.flags & kAtomSelected) continue;
            A.flags |= kAtomSelected;
            const GroupRecord &G = *L.groups[g];
            const char ss = (G.flags & kGroupHelix) ? 'h' : (G.flags & kGroupStrand) ? 's' : 'c';
            const char *part = !IsAminoAcid(G) ? "heta" : a < 4 ? "bckb" : "side";
            // The precisions cut the names to fixed widths. The area is the atom's share of the
            // layer's whole surface, not only of this piece.
            std::fprintf(out, "%c:%3.3s:%c:%4.4s:%4.4s:%c:%s:%5.1f\n", G.kind, G.name, G.chain,
                         G.resNum, A.name, ss, part, ComputeSurfaceOfAtom(layer, g, a));
        }
    }
}

} // namespace ormex
