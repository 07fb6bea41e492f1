// Density fitting: how well the atoms of one residue sit inside the contour of the current
// map. The map is contoured at one level in a small box around an atom of the residue, every
// contour triangle goes to a closest-point scorer, and each atom is then inside or outside
// the contour by its closest contour vertex and the surface normal there.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr int kMaxFitAtoms = 40;

struct DensityFitState {
    u16 atomCount;             // atoms being fitted, at most kMaxFitAtoms
    u16 insideCount;           // atoms inside the contour by the last scoring
    u16 outsideCount;          // atoms outside
    f64 atom[kMaxFitAtoms][3]; // the atoms; after a scoring atom - closest vertex
    f64 closest[kMaxFitAtoms][3];
    f64 normal[kMaxFitAtoms][3]; // sum of the unit normals of the triangles met at closest
    f64 bestDist2[kMaxFitAtoms];
    f32 dist[kMaxFitAtoms];
    f32 score; // sum of +distance (inside) and -distance (outside)
    u8 inside[kMaxFitAtoms];
    u8 active; // 1 while a fitting routine runs: the contour passes feed the scorer
};
extern DensityFitState EDMfit;

// Score, inside and outside counts of the best rotamer of the last scan that improved.
extern f32 EDMfitBestavgDist;
extern u16 EDMfitBestnbIN, EDMfitBestnbOUT;

// Atoms farther than this from their closest contour vertex are outside.
constexpr f64 kFitOutsideDistance = 3.5;

// Starts a fit of n atoms (at most kMaxFitAtoms are taken): no closest vertex yet.
void LoadFitAtoms(const f64 (*atoms)[3], u16 n);
// Takes one contour triangle into the state (the contouring engine's orientation flag).
void UpdateClosestPoints(f64 x0, f64 y0, f64 z0, f64 x1, f64 y1, f64 z1, f64 x2, f64 y2, f64 z2,
                         u8 inverse);
// Scores the loaded atoms against the closest vertices found: inside, outside and score.
void ScoreFitAtoms();

// Fits the atom slots firstAtom onward of a group into the contour of the current map at an
// absolute level, the box centred on atom slot centreAtom. Results in EDMfit.
void FitEmap222(i16 layer, u16 group, u16 centreAtom, u16 firstAtom, f32 level);

// Sets the fit state up for the life of the object: active, the box half-size of the current
// map (kept aside), its display style 1; everything is put back at the end but the style.
struct DensityFitScope {
    explicit DensityFitScope(f64 halfSize);
    ~DensityFitScope();
    DensityFitScope(const DensityFitScope &) = delete;
    DensityFitScope &operator=(const DensityFitScope &) = delete;
    f64 savedHalf[3];
    u8 savedSlab;
};

} // namespace ormex
