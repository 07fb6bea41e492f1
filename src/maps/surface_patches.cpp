// Hydrophobic patches: connected regions of a surface whose triangles carry the colour of
// carbon on all three vertices, grown from triangles whose whole 2 A neighbourhood is such.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/alerts.h"
#include "maps/surface.h"
#include "model/records.h"
#include "settings/colors.h"

namespace ormex {

namespace {

// The three classes are kept in the triangles' own piece field until the patch numbers replace
// them, so they need no array of their own.
constexpr u16 kClassOther = 0, kClassMixed = 1, kClassHydrophobic = 2;

// Working state for one layer. L refers to the live record and Class() reads its piece field, so
// the classes must stay in place until growing and rim filling are done.
struct PatchWork {
    const LayerRecord &L;
    std::vector<std::array<u32, 3>> nb; // across ab, ca, bc; 0 when none
    // Patch number of each triangle, 0 while it belongs to none.
    std::vector<u16> label;
    // A triangle counts as visited when its entry equals the current epoch, so raising the epoch
    // forgets a whole search without clearing the array.
    std::vector<u32> visited; // visit epoch
    std::vector<std::array<f64, 3>> centre;
    u32 epoch = 0;

    explicit PatchWork(const LayerRecord &layer) : L(layer) {}

    u16 Class(u32 t) const { return L.surfTriangles[t].piece; }

    void Build() {
        const u32 n = L.nbSurfaceTriangles;
        nb.assign(n, {0, 0, 0});
        label.assign(n, 0);
        visited.assign(n, 0);
        centre.resize(n);
        // The triangles of each edge, in index order.
        std::unordered_map<u64, std::vector<u32>> edges;
        // On a closed mesh each edge is shared by two triangles, which makes 1.5 edges a triangle,
        // so room for 2n avoids rehashing.
        edges.reserve(static_cast<std::size_t>(n) * 2);
        // The smaller index goes in the high half, so an edge gets the same key whichever way a
        // triangle runs along it: (7, 3) and (3, 7) both give 3 << 32 | 7.
        auto key = [](u32 a, u32 b) {
            return a < b ? (static_cast<u64>(a) << 32) | b : (static_cast<u64>(b) << 32) | a;
        };
        for (u32 t = 0; t < n; ++t) {
            const u32 *v = L.surfTriangles[t].v;
            for (int k = 0; k < 3; ++k)
                if (v[k] != v[(k + 1) % 3]) edges[key(v[k], v[(k + 1) % 3])].push_back(t);
            f64 c[3] = {0, 0, 0};
            for (const u32 i : L.surfTriangles[t].v) {
                c[0] += L.surfVertices[i].x;
                c[1] += L.surfVertices[i].y;
                c[2] += L.surfVertices[i].z;
            }
            centre[t] = {c[0] * 0.33333333333333, c[1] * 0.33333333333333, c[2] * 0.33333333333333};
        }
        auto has = [&](u32 t, u32 v) {
            const u32 *w = L.surfTriangles[t].v;
            return w[0] == v || w[1] == v || w[2] == v;
        };
        for (u32 t = 0; t < n; ++t) {
            const u32 a = L.surfTriangles[t].v[0], b = L.surfTriangles[t].v[1],
                      c = L.surfTriangles[t].v[2];
            // The first other triangle holding both ends (and not the third vertex, for the
            // edges ca and bc).
            auto first = [&](u32 p, u32 q, i64 notThis) -> u32 {
                const auto it = edges.find(key(p, q));
                if (it == edges.end()) return 0;
                // The list is in index order, so where several triangles qualify the lowest index
                // wins. A negative notThis switches off the third vertex test.
                for (const u32 u : it->second)
                    if (u != t && (notThis < 0 || !has(u, static_cast<u32>(notThis)))) return u;
                return 0;
            };
            nb[t] = {first(a, b, -1), first(a, c, b), first(b, c, a)};
        }
    }

    // Whether every triangle reached from t within 2 A of c is hydrophobic (labelled or
    // already visited triangles count as passing).
    bool Nucleus(u32 t, const std::array<f64, 3> &c) {
        // Depth-first, neighbours 0, 1, 2 in turn, stopping at the first failure.
        struct Frame {
            u32 t;
            int next;
        };
        // An explicit stack in place of recursion, since a search or a patch can run through very
        // many triangles.
        std::vector<Frame> frames;
        auto enter = [&](u32 u) -> int { // 1 passes at once, 0 fails, 2 go into it
            if (visited[u] == epoch || label[u]) return 1;
            visited[u] = epoch;
            const f64 dx = centre[u][0] - c[0], dy = centre[u][1] - c[1], dz = centre[u][2] - c[2];
            // Squared distance against 2 A squared. A centre 1.2 A away along each axis gives 4.32
            // and ends the search in that direction; 1.1 A along each gives 3.63 and the search
            // goes on.
            if (dx * dx + dy * dy + dz * dz >= 4.0) return 1;
            return 2;
        };
        const int r = enter(t);
        if (r != 2) return r == 1;
        frames.push_back({t, 0});
        while (!frames.empty()) {
            Frame &f = frames.back();
            if (f.next == 3) {
                frames.pop_back();
                continue;
            }
            // next is advanced before any push, because push_back may move the frames and leave f
            // dangling.
            const u32 n = nb[f.t][static_cast<std::size_t>(f.next++)];
            // The class is tested before the distance, so the first triangles met beyond 2 A must
            // be hydrophobic too.
            if (Class(n) != kClassHydrophobic) return false;
            const int e = enter(n);
            if (e == 2) frames.push_back({n, 0});
        }
        return true;
    }

    // Starts a search with no triangle visited. The epoch is raised first, so it never matches the
    // initial zeros on the first call.
    bool NucleusFresh(u32 t, const std::array<f64, 3> &c) {
        ++epoch;
        return Nucleus(t, c);
    }

    // Grows a patch from t: each neighbour 0 and 1 whose neighbourhood passes is grown from
    // in turn, and the walk goes on along neighbour 2 while its neighbourhood passes.
    void Grow(u32 start, u16 lab) {
        struct Frame {
            u32 t;
            int stage;
        };
        std::vector<Frame> frames{{start, 0}};
        while (!frames.empty()) {
            Frame &f = frames.back();
            switch (f.stage) {
            case 0:
                // Reaching a labelled triangle ends this branch. As each triangle is labelled
                // once, the growth terminates, and it doesn't overwrite an earlier patch.
                if (label[f.t]) {
                    frames.pop_back();
                    break;
                }
                label[f.t] = lab;
                f.stage = 1;
                break;
            case 1:
            case 2: {
                const u32 n = nb[f.t][static_cast<std::size_t>(f.stage - 1)];
                // The neighbourhood of n is measured from the centre of the triangle the walk
                // comes from, not from n's own.
                const std::array<f64, 3> c = centre[f.t];
                ++f.stage;
                if (NucleusFresh(n, c)) frames.push_back({n, 0});
                break;
            }
            default: {
                const u32 n = nb[f.t][2];
                if (!NucleusFresh(n, centre[f.t])) {
                    frames.pop_back();
                } else {
                    // The frame is reused for neighbour 2 rather than pushing another, which keeps
                    // the stack short along long strips.
                    f.t = n;
                    f.stage = 0;
                }
                break;
            }
            }
        }
    }
};

} // namespace

u32 DoDetectHydrophobicPatches(i16 layer) {
    if (!LayerInStack(layer)) return 1;
    LayerRecord &L = PDB[layer];
    if (L.surfPieces) return 0;
    if (!L.surfTriangles || !L.surfVertices || L.nbSurfaceTriangles == 0) {
        ShowMessage("Please, compute a molecular surface prior to detecting hydrophobic patches",
                    0);
        return 1;
    }
    // The classes below come from vertex colours, so the surface must first be coloured by atom,
    // whatever colouring it had.
    ColorSurfaceByAtom(layer);
    const u32 carbon = periodicTable[FindElementSymbol('C', 0)].color;
    const u32 nt = L.nbSurfaceTriangles;
    for (u32 t = 0; t < nt; ++t) {
        SurfaceTriangle &T = L.surfTriangles[t];
        bool valid = true;
        for (const u32 v : T.v)
            valid = valid && v < L.nbSurfaceVertices;
        if (!valid) {
            T.piece = kClassMixed;
            continue;
        }
        const u32 c0 = L.surfVertices[T.v[0]].color, c1 = L.surfVertices[T.v[1]].color,
                  c2 = L.surfVertices[T.v[2]].color;
        // Three carbon colours give 2, three equal colours of another kind give 0, and two carbons
        // with an oxygen give 1.
        T.piece =
            (c0 == c1 && c1 == c2) ? (c0 == carbon ? kClassHydrophobic : kClassOther) : kClassMixed;
    }
    // Highest class number, used as the piece count if the work arrays can't be allocated.
    u16 last = 2;
    {
        PatchWork w(L);
        bool built = true;
        try {
            w.Build();
        } catch (const std::bad_alloc &) {
            built = false; // the classes themselves become the pieces
        }
        if (built) {
            u16 next = 1;
            // Patch numbers stop at 65534 so that next stays within 16 bits.
            for (u32 t = 0; t < nt && next < 65535; ++t) {
                if (w.label[t] || w.Class(t) != kClassHydrophobic) continue;
                if (w.NucleusFresh(t, w.centre[t])) w.Grow(t, next++);
            }
            // Hydrophobic triangles at a patch's rim fail the neighbourhood test, so they take a
            // labelled neighbour's number here. Labels are written in place: if 10 is labelled, 11
            // touches 10 and 12 touches 11, one pass reaches both, whereas 9 and then 8 need two.
            for (int pass = 0; pass < 2; ++pass)
                for (u32 t = 0; t < nt; ++t) {
                    if (w.label[t] || w.Class(t) != kClassHydrophobic) continue;
                    for (const u32 n : w.nb[t])
                        if (w.label[n] && w.Class(n) == kClassHydrophobic) {
                            w.label[t] = w.label[n];
                            break;
                        }
                }
            for (u32 t = 0; t < nt; ++t)
                L.surfTriangles[t].piece = w.label[t];
            // With no patch found next is still 1, so last is 0 and piece 0 alone remains.
            last = static_cast<u16>(next - 1);
        }
    }
    if (!AllocSurfacePieces(layer, last)) {
        ShowMessageCode("Not enough memory for Cavity window. Cavities detected: ", last, 0);
        return 1;
    }
    auto numberRows = [&]() {
        for (u32 k = 0; k <= L.nbSurfacePieces; ++k)
            L.surfPieces[k].displayRow = static_cast<u16>(k);
    };
    numberRows();
    // Fills in the areas that the size filter reads.
    ComputeSurfaceVolume(layer);
    // Patches of 25 A^2 or less go, the later ones moving down one place (piece 0, the
    // triangles of no patch, is subject to the same rule).
    u32 n = L.nbSurfacePieces;
    // i doesn't advance after a removal, because the next piece has moved into its place and must
    // be tested too.
    for (u32 i = 0; i <= n;) {
        if (L.surfPieces[i].area > 25.0f) {
            ++i;
            continue;
        }
        if (n == 0) {
            FreeSurfacePieces(layer);
            return 1;
        }
        // With n = 5 and i = 2, records 3 to 5 move to 2 to 4; triangles of piece 2 then go to
        // piece 0 and those of 3 to 5 drop by one, keeping numbers and records in step.
        std::memmove(&L.surfPieces[i], &L.surfPieces[i + 1], (n - i) * sizeof(SurfacePiece));
        for (u32 t = 0; t < nt; ++t) {
            u16 &p = L.surfTriangles[t].piece;
            if (p == i)
                p = 0;
            else if (p > i)
                --p;
        }
        --n;
        L.nbSurfacePieces = static_cast<u16>(n);
    }
    // The moved records still carry their old rows, and piece 0 has gained triangles, so rows and
    // areas are both redone.
    numberRows();
    ComputeSurfaceVolume(layer);
    for (u32 k = 0; k <= n; ++k) {
        SurfacePiece &P = L.surfPieces[k];
        P.red = P.green = P.blue = 1;
        P.color = Color2Index(RGBColor{1, 1, 1});
        // A patch is an open sheet that encloses nothing, so its volume is set to zero.
        P.volume = 0;
        // Marks the large patches: one of 60 A^2 is kept but not flagged, one of 100 A^2 is
        // flagged, and piece 0 is not, whatever its area.
        P.flags = static_cast<u16>(k >= 1 && P.area >= 100.0f ? 1 : 0);
    }
    return 0;
}

} // namespace ormex
