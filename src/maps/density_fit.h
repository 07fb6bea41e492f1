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

// Box half-size (angstrom) of the fits of rotamers and fragments.
constexpr f64 kRotamerFitHalfSize = 7.6;
// Start value of every best fit score.
constexpr f32 kNoFitScore = -99999.9f;

// Whether the current map holds values.
bool CurrentMapHasValues();
// The absolute level of the fits: sigma x level 1 of the current map.
f32 CurrentFitLevel();

// Places rotamer rot of the library block that starts at firstAtom on the group's side-chain
// slots (4 onward, as many as the group has). False when the rotamer is outside the table.
bool PlaceLibraryRotamer(i16 layer, u16 group, u32 firstAtom, u32 rot);

// The rotamer a scan reports: the best-scoring one, or the first whose CB lies outside the
// density (then with no atom inside and score 0).
struct RotamerFit {
    u16 rotamer = 0;
    u16 inside = 0;
    u16 outside = 0;
    f32 score = 0.0f;
    bool cbOutside = false;
};
// Fits every rotamer of the block selected in gMutation on the group, within a
// DensityFitScope the caller holds; the best-rotamer globals follow every improvement. The
// group keeps the last rotamer tried.
RotamerFit ScanRotamerFits(i16 layer, u16 group);

// For the residue named by gMutation: places the library rotamer that fits the current map
// best and returns its index in the residue's block; 0, with nothing placed, when the map has
// no values or the residue no rotamer.
i32 GetBestEDMfittingRotamer();

} // namespace ormex
