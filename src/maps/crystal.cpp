// Crystal cells and symmetry on layers and maps.
#include "maps/crystal.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "maps/maps.h"
#include "model/bbox.h"
#include "model/cell.h"
#include "model/records.h"

namespace ormex {

f64 EDMcell[8][3];

namespace {

// Corners from the three edge vectors: 0 origin, 3 a, 1 b, 4 c, 7 a + c, 6 a + b + c,
// 5 b + c, 2 a + b; the note when the angles admitted no vector c.
void CornersFrom(const f64 a[3], const f64 b[3], const f64 c[3]) {
    for (int k = 0; k < 3; ++k) {
        EDMcell[0][k] = 0;
        EDMcell[3][k] = a[k];
        EDMcell[1][k] = b[k];
        EDMcell[4][k] = c[k];
        EDMcell[7][k] = a[k] + c[k];
        EDMcell[6][k] = a[k] + c[k] + b[k];
        EDMcell[5][k] = b[k] + c[k];
        EDMcell[2][k] = b[k] + a[k];
    }
    if (c[0] > 999.9) ShowMessage("Bad Unit Cell parameters", 0);
}

f64 Det(const f64 a[3], const f64 b[3], const f64 c[3]) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

f64 CellVolume() {
    return Det(EDMcell[3], EDMcell[1], EDMcell[4]);
}

} // namespace

void SetEDMcellFromLayer(i16 layer) {
    f64 a[3], b[3], c[3];
    CellVectors(PDB[layer].cell, a, b, c);
    CornersFrom(a, b, c);
}

void SetEDMcell(u16 map) {
    MapRecord &m = EMap[map];
    if (!m.grid)
        for (int k = 0; k < 3; ++k) {
            m.gridIntervals[k] = 16;
            m.spacing[k] = m.cell[k] / 16;
        }
    // One grid step along each axis (two along a coarse axis), from the map's own angles.
    f64 steps[6] = {m.spacing[0], m.spacing[1], m.spacing[2], m.cell[3], m.cell[4], m.cell[5]};
    for (int k = 0; k < 3; ++k)
        if (m.coarse[k]) steps[k] *= 2;
    f64 a[3], b[3], c[3];
    CellVectors(steps, a, b, c);
    CornersFrom(a, b, c);
}

bool CellsDiffer(const f64 a[6], const f64 b[6]) {
    for (int k = 0; k < 6; ++k) {
        const f64 tolerance = k < 3 ? 1e-3 : 1e-2;
        if (!(std::fabs(a[k] - b[k]) <= tolerance)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- operators

namespace {

// Parses one component into a term list; false when it breaks the grammar or the limits.
bool ParseComponent(const char *s, std::size_t len, SymTermList out) {
    if (len > static_cast<std::size_t>(kMaxSymComponent)) return false;
    int n = 0;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < len && s[i] == ' ')
            ++i;
    };
    skipBlanks();
    if (i == len) return false;
    bool first = true;
    while (true) {
        skipBlanks();
        if (i == len) break;
        f64 sign = 1.0;
        if (s[i] == '+' || s[i] == '-') {
            sign = s[i] == '-' ? -1.0 : 1.0;
            ++i;
            skipBlanks();
        } else if (!first) {
            return false; // two terms without a sign between them
        }
        first = false;
        f64 number = 1.0;
        bool hasNumber = false;
        if (i < len && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
            const std::size_t start = i;
            while (i < len && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                ++i;
            const std::string text(s + start, i - start);
            char *end = nullptr;
            number = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size()) return false;
            hasNumber = true;
            if (i < len && s[i] == '/') {
                ++i;
                const std::size_t d0 = i;
                while (i < len && std::isdigit(static_cast<unsigned char>(s[i])))
                    ++i;
                if (i == d0) return false;
                const f64 d = std::strtod(std::string(s + d0, i - d0).c_str(), nullptr);
                if (d == 0) return false;
                number /= d;
            }
            skipBlanks();
            if (i < len && s[i] == '*') {
                ++i;
                skipBlanks();
            }
        }
        char symbol = ' ';
        if (i < len && std::strchr("xyzXYZ", s[i]) && s[i] != 0) {
            symbol = s[i];
            ++i;
        } else if (!hasNumber) {
            return false;
        }
        if (n == kMaxSymTerms) return false;
        out[n++] = {sign * number, symbol};
    }
    out[n] = {0.0, 0};
    return n > 0;
}

} // namespace

bool ParseSymBlock(const char *text, SymTermList x, SymTermList y, SymTermList z) {
    if (!text) return false;
    const char *c1 = std::strchr(text, ',');
    if (!c1) return false;
    const char *c2 = std::strchr(c1 + 1, ',');
    if (!c2 || std::strchr(c2 + 1, ',')) return false;
    std::size_t end = std::strlen(c2 + 1);
    while (end > 0 && (c2[end] == ' ' || c2[end] == '\n' || c2[end] == '\r'))
        --end; // trailing blanks and a line end are not part of the z component
    return ParseComponent(text, static_cast<std::size_t>(c1 - text), x) &&
           ParseComponent(c1 + 1, static_cast<std::size_t>(c2 - c1 - 1), y) &&
           ParseComponent(c2 + 1, end, z);
}

namespace {
f64 ApplyTerms(const SymTermList list, f64 u, f64 v, f64 w) {
    f64 r = 0;
    for (int k = 0; k <= kMaxSymTerms && list[k].symbol; ++k) {
        switch (list[k].symbol) {
        case 'x':
        case 'X':
            r += list[k].coefficient * u;
            break;
        case 'y':
        case 'Y':
            r += list[k].coefficient * v;
            break;
        case 'z':
        case 'Z':
            r += list[k].coefficient * w;
            break;
        case ' ':
            r += list[k].coefficient;
            break;
        default:
            break;
        }
    }
    return r;
}
} // namespace

f64 *DoSymOpOnCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &move, const SymTermList lx,
                    const SymTermList ly, const SymTermList lz, f64 volume) {
    f64 q[3];
    BackTransformCoord(q, x, y, z, move);
    for (int k = 0; k < 3; ++k)
        q[k] -= EDMcell[0][k];
    const f64 *a = EDMcell[3], *b = EDMcell[1], *c = EDMcell[4];
    const f64 u = Det(q, b, c) / volume, v = Det(a, q, c) / volume, w = Det(a, b, q) / volume;
    const f64 nu = ApplyTerms(lx, u, v, w), nv = ApplyTerms(ly, u, v, w),
              nw = ApplyTerms(lz, u, v, w);
    f64 p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = nu * a[k] + nv * b[k] + nw * c[k] + EDMcell[0][k];
    return TransformCoord(out, p[0], p[1], p[2], move);
}

// ---------------------------------------------------------------- layer moves

namespace {

// Calls f on every point of a layer that moves with it: defined atom slots, hydrogens and
// both ends of every user label; the box corners only when withBox.
template <class F> void ForEachLayerPoint(LayerRecord &L, bool atoms, bool withBox, F f) {
    if (atoms) {
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            if (!G) continue;
            for (u32 s = 0; s < AtomsOf(*G); ++s)
                if (!IsUndefinedCoord(G->coords()[s])) f(G->coords()[s]);
        }
        for (u32 h = 0; L.hydrogens && h < L.nbHydrogens; ++h)
            f(&L.hydrogens[h].x);
        for (u32 u = 0; L.userLabels && u < L.nbUserLabels; ++u) {
            f(L.userLabels[u].p1);
            f(L.userLabels[u].p2);
        }
    }
    if (withBox)
        for (auto &corner : L.bbox)
            f(corner);
}

// The layer's cell edges in its current frame (the rotation of its move matrix applied).
void MovedEdges(const LayerRecord &L, f64 edges[3][3]) {
    const int corner[3] = {3, 1, 4};
    for (int e = 0; e < 3; ++e) {
        const f64 *v = EDMcell[corner[e]];
        TransformNormal(edges[e], v[0], v[1], v[2], L.moveMatrix);
    }
}

void Translate(LayerRecord &L, const f64 d[3], bool atoms) {
    ForEachLayerPoint(L, atoms, true, [&](f64 *p) {
        for (int k = 0; k < 3; ++k)
            p[k] += d[k];
    });
}

f64 StepOf(char c) {
    return c == '+' ? 1.0 : c == '-' ? -1.0 : 0.0;
}

// Centre of a layer's box: the middle of its extremes over the eight corners.
void BoxCentre(const LayerRecord &L, f64 centre[3]) {
    for (int k = 0; k < 3; ++k) {
        f64 lo = L.bbox[0][k], hi = L.bbox[0][k];
        for (const auto &corner : L.bbox) {
            lo = std::fmin(lo, corner[k]);
            hi = std::fmax(hi, corner[k]);
        }
        centre[k] = (lo + hi) / 2;
    }
}

// Applies the operator to every point of `target` with the cell in EDMcell.
bool ApplyOperator(i16 target, const char *text) {
    SymTermList lx, ly, lz;
    if (!ParseSymBlock(text, lx, ly, lz)) {
        std::string s = "This is not a valid symmetry operator: ";
        s += text ? text : "";
        ShowMessage(s.c_str(), 0);
        return false;
    }
    LayerRecord &L = PDB[target];
    const f64 volume = CellVolume();
    if (!(std::fabs(volume) > 0) || !std::isfinite(volume)) return false;
    ForEachLayerPoint(L, true, false, [&](f64 *p) {
        f64 out[3];
        DoSymOpOnCoord(out, p[0], p[1], p[2], L.moveMatrix, lx, ly, lz, volume);
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
    });
    // The box stays aligned with the axes: it is taken again from the moved coordinates.
    RecomputeBBox(target);
    return true;
}

} // namespace

void XtalMov(i16 layer, char da, char db, char dc, u8 boxOnly) {
    SetEDMcellFromLayer(layer);
    LayerRecord &L = PDB[layer];
    f64 edges[3][3];
    MovedEdges(L, edges);
    const f64 steps[3] = {StepOf(da), StepOf(db), StepOf(dc)};
    f64 d[3] = {0, 0, 0};
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < 3; ++k)
            d[k] += steps[e] * edges[e][k];
    Translate(L, d, boxOnly == 0);
}

bool XtalSymSurround(i16 cellLayer, i16 copyLayer, const char *text) {
    SetEDMcellFromLayer(cellLayer);
    if (!ApplyOperator(copyLayer, text)) return false;
    LayerRecord &copy = PDB[copyLayer];
    f64 reference[3], start[3], edges[3][3];
    BoxCentre(PDB[cellLayer], reference);
    BoxCentre(copy, start);
    MovedEdges(copy, edges);
    // Every place of the surrounding 3 x 3 x 3 block of cells; the start place first, and a
    // tie keeps the earlier place.
    f64 best = 0;
    f64 bestMove[3] = {0, 0, 0};
    bool have = false;
    const int order[3] = {0, 1, -1};
    for (int i : order)
        for (int j : order)
            for (int k : order) {
                f64 d[3], d2 = 0;
                for (int c = 0; c < 3; ++c) {
                    d[c] = i * edges[0][c] + j * edges[1][c] + k * edges[2][c];
                    const f64 e = start[c] + d[c] - reference[c];
                    d2 += e * e;
                }
                if (!have || d2 < best) {
                    have = true;
                    best = d2;
                    std::memcpy(bestMove, d, sizeof d);
                }
            }
    Translate(copy, bestMove, true);
    return true;
}

bool XtalSym(i16 layer, const char *text) {
    SetEDMcellFromLayer(layer);
    return ApplyOperator(layer, text);
}

} // namespace ormex
