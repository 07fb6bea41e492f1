// Colouring of a layer's surface: by the potential on its vertices, by the element of each
// vertex's atom, or by piece. None of these sets redraw bits; their callers do.
#include <algorithm>

#include "maps/surface.h"
#include "model/records.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

// Two linear ramps meet at the white limit: red to white below it, white to blue from it upwards.
// With limits -10, 0 and 10, a value of -5 gives t = 0.5 and (65535, 32767, 32767); values past
// the outer limits stay pure red or pure blue.
RGBColor PotentialColor(f32 v) {
    const f32 R = gPotSurfRed, W = gPotSurfWhite, B = gPotSurfBlue;
    auto level = [](f32 t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return static_cast<u16>(t * 65535);
    };
    if (v < W) {
        // The limit test avoids a division by zero: with white not above red, every value below
        // white is full red.
        const f32 t = W > R ? (std::max(v, R) - R) / (W - R) : 0.f;
        return RGBColor{65535, level(t), level(t)};
    }
    const f32 t = B > W ? (std::min(v, B) - W) / (B - W) : 1.f;
    return RGBColor{level(1 - t), level(1 - t), 65535};
}

void ColorSurfaceByPotential(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    for (u32 v = 0; L.surfVertices && v < L.nbSurfaceVertices; ++v)
        L.surfVertices[v].color = Color2Index(PotentialColor(L.surfVertices[v].scalar));
}

// Walks the triangles, so a vertex that no triangle uses keeps its colour; a shared vertex just
// gets the same colour again.
void ColorSurfaceByAtom(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfVertices || !L.surfTriangles || !L.atoms) return;
    for (u32 t = 0; t < L.nbSurfaceTriangles; ++t)
        for (const u32 vi : L.surfTriangles[t].v) {
            if (vi >= L.nbSurfaceVertices) continue;
            SurfaceVertex &V = L.surfVertices[vi];
            // The group index is tested before it is used on either array; a vertex with no valid
            // owner keeps its colour.
            if (V.group >= L.nbGroups || !L.groups[V.group] || !L.atoms[V.group] ||
                V.atom >= AtomsOf(*L.groups[V.group]))
                continue;
            const u16 e = L.atoms[V.group][V.atom].element;
            // An element number outside the table takes the colour of entry 0.
            V.color = periodicTable[e < kNbElements ? e : 0].color;
        }
}

namespace {

// Pieces past the end of the palette all share its last colour.
const RGBColor &PaletteColor(u32 k) {
    return gDefaultColorLayer[std::min<u32>(k, kDefaultColorLayerCount - 1)];
}

} // namespace

void ColorSurfaceByCavity(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    for (u32 t = 0; L.surfVertices && L.surfTriangles && t < L.nbSurfaceTriangles; ++t) {
        // A vertex shared by triangles of different pieces ends with the colour of the last one
        // walked.
        const u32 c = Color2Index(PaletteColor(L.surfTriangles[t].piece));
        for (const u32 vi : L.surfTriangles[t].v)
            if (vi < L.nbSurfaceVertices) L.surfVertices[vi].color = c;
    }
    if (!L.surfPieces) return;
    // nbSurfacePieces is the last index, not the count: a value of 3 means four entries, 0 to 3.
    for (u32 k = 0; k <= L.nbSurfacePieces; ++k) {
        SurfacePiece &P = L.surfPieces[k];
        const RGBColor &c = PaletteColor(k);
        P.red = c.red;
        P.green = c.green;
        P.blue = c.blue;
        P.color = Color2Index(c);
        // Measured areas and volumes are lost here, so they have to be computed after this
        // colouring.
        P.area = P.volume = 0;
        P.displayRow = static_cast<u16>(k);
        P.flags = 1;
    }
}

void ColorCavityBy(i16 layer, u16 piece, const RGBColor &color) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    if (!L.surfPieces || piece > L.nbSurfacePieces) return;
    SurfacePiece &P = L.surfPieces[piece];
    P.red = color.red;
    P.green = color.green;
    P.blue = color.blue;
    P.color = Color2Index(color);
    for (u32 t = 0; L.surfVertices && L.surfTriangles && t < L.nbSurfaceTriangles; ++t) {
        if (L.surfTriangles[t].piece != piece) continue;
        for (const u32 vi : L.surfTriangles[t].v)
            if (vi < L.nbSurfaceVertices) L.surfVertices[vi].color = P.color;
    }
}

void ShowMolSurf(i16 layer) {
    if (!LayerInStack(layer)) return;
    LayerRecord &L = PDB[layer];
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]) L.groups[g]->flags |= kGroupSurface;
}

} // namespace ormex
