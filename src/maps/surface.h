// Molecular surfaces of a layer: the solvent-excluded surface computed on a grid and
// triangulated into the layer's SurfaceVertex / SurfaceTriangle arrays (docs/surfaces.md).
//
// The computation runs in two stages:
//  1. ComputeMolecularSurf fills a SurfGrid with a signed distance field: positive outside
//     the solvent-excluded surface, negative inside, with the owner (group, atom) of every
//     point. The van der Waals part is the distance to the nearest sphere surface; the
//     re-entrant part is probe radius minus the distance to the probe-accessible boundary,
//     so that a probe rolling over a cleft leaves its spherical imprint.
//  2. TriangulateSurfGrid contours the grid at its level into a closed triangle mesh (every
//     edge shared by exactly two triangles) and installs it in the layer.
// ComputeMolecularSurface runs both with the quality preset of the settings and the 1.4 A
// probe; DoComputeSurface is the whole command of the Surface menu and the script.
#pragma once
#include <cstdio>
#include <vector>

#include "maps/malloc_array.h"
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

constexpr f32 kStandardProbe = 1.4f;

// Grid parameters: probe radius r (A), spacing s (A), margin M and scan half-width H (grid
// points; H grows by itself for an atom whose radius plus the probe needs more), contour
// level L (A; the coarser grids contour slightly outside zero, which makes up for the
// linear interpolation cutting the curved surface inside).
struct SurfParams {
    f32 probe = kStandardProbe;
    f32 spacing = 1.4f;
    i32 margin = 7;
    i32 axisMargin[3] = {0, 0, 0}; // points added to margin on x, y, z
    i32 scan = 4;
    f32 level = 0.15f;
};
// The preset of a quality value (gSurfQuality) for a probe radius.
SurfParams SurfPresetFor(i32 quality, f32 probe);

// Owner of a grid point: the group and atom slot of the nearest van der Waals surface.
struct SurfOwner {
    u16 group;
    u16 atom;
};

// The scratch grid of a computation. Point (i, j, k) of the block lies at
// ((first[0] + i) s, (first[1] + j) s, (first[2] + k) s): the lattice is anchored at the
// origin, not at the molecule. Values are stored x fastest, then y, then z.
struct SurfGrid {
    i32 first[3] = {0, 0, 0};
    i32 n[3] = {0, 0, 0};
    f32 spacing = 1;
    f32 level = 0;
    std::vector<f32> value;
    std::vector<SurfOwner> owner;
    std::size_t Index(i32 i, i32 j, i32 k) const {
        return (static_cast<std::size_t>(k) * n[1] + j) * n[0] + i;
    }
    std::size_t Points() const { return static_cast<std::size_t>(n[0]) * n[1] * n[2]; }
};

// Largest grid a computation allocates (points); a larger one is refused with a message.
constexpr std::size_t kMaxSurfGridPoints = std::size_t{400} * 1000 * 1000;

// Fills grid for the layer's atoms (groups flagged solvent left out, and the selected
// groups when excludeSelection). Coordinates are taken in the frame of the unmoved layer.
// 0 when done; 1 on failure (message shown unless the user cancelled the progress window).
i16 ComputeMolecularSurf(i16 layer, u8 showProgress, const SurfParams &params,
                         bool excludeSelection, SurfGrid &grid);

// Contours the grid at grid.level into the layer's surface (replacing the previous one,
// without pieces). Vertices are ordered by group; groups that own vertices get flag 0x40000,
// the others lose it. 0 done; 1 after a message (the layer then has no surface).
u32 TriangulateSurfGrid(i16 layer, const SurfGrid &grid);
// Installs a triangle mesh as the layer's surface (after DestroySurface): normals (three per
// vertex) scaled to unit length (none given: the vertices keep theirs), vertices ordered by
// group (the triangles follow, and their block becomes the layer's), flag 0x40000 on the
// groups that own vertices. The arrays are consumed. 0 done; 1 after a message.
struct SurfaceVertex;
struct SurfaceTriangle;
u32 InstallSurfaceMesh(i16 layer, MallocArray<SurfaceVertex> &verts,
                       const MallocArray<f64> &normals, MallocArray<SurfaceTriangle> &tris);
// Tools > Triangulate Current Map: the shown levels of the current map, contoured as they
// are drawn, become the layer's surface. Each vertex belongs to the atom of the layer nearest
// to the grid point nearest to it (a potential map: group 1 where the value is at most 0,
// else group 0), and groups 0 and 1 take the two levels' colours. Normals point toward the
// values above the level (for a potential map at a positive level, away from them). 0 done;
// 1 after a message (the layer keeps no surface), or when the map holds no values.
u32 DoTriangulateMap(i16 layer);

// The standard computation: quality preset of gSurfQuality, 1.4 A probe,
// gSurfaceExcludeSelection; triangulates on success. 0 done, 1 failed.
i16 ComputeMolecularSurface(i16 layer, u8 showProgress);
// The same with the quality preset and the exclusion of the selection given (the settings
// above are neither read nor changed).
i16 ComputeMolecularSurface(i16 layer, u8 showProgress, i16 quality, bool excludeSelection);

// The scratch slots of the map table a surface command holds while it runs (the grid
// itself is a SurfGrid): a computation needs room in the table as a map would, and is
// refused with the table's message when every slot holds a map.
class ScratchMapSlots {
  public:
    explicit ScratchMapSlots(u16 count);
    ~ScratchMapSlots();
    ScratchMapSlots(const ScratchMapSlots &) = delete;
    ScratchMapSlots &operator=(const ScratchMapSlots &) = delete;
    bool Held() const { return first_ >= 0; }

  private:
    i16 first_;
    u16 count_;
};

// What DoComputeSurface did.
enum class SurfaceCommandResult : u8 {
    kFailed,         // no surface (message shown)
    kColouredByAtom, // the surface was coloured by atom
    kPieces,         // split into pieces and coloured by piece (open the cavity window)
    kPotential       // colouring by potential was asked for (the caller computes it)
};
// The Surface menu's "Compute": computes the layer's surface and colours it by
// gSurfInitialColor. The potential colouring belongs to the electrostatics: with the
// Poisson-Boltzmann method a message sends the user there and the surface is coloured by
// atom; with Coulomb the caller runs the potential and gets kPotential.
SurfaceCommandResult DoComputeSurface(i16 layer, u8 showProgress);

// ---------------------------------------------------------------- pieces (cavities)
// Builds the piece table of the layer's surface when it has none: 0 when the layer has a
// table afterwards, 1 otherwise.
u32 DoDetectCavities(i16 layer);
// The same for a window that lists the pieces: the surface keeps the colours and the values
// (a potential) its vertices have; only the table (its palette colours, areas and volumes)
// and the triangles' piece labels are new.
u32 DetectCavitiesKeepingColours(i16 layer);
// Labels the triangles with connected-piece indices (connection by shared vertices; tiny
// fragments of at most five vertices touching another piece join it) and sets the piece
// count. The vertex scalars hold minus the piece index afterwards.
void DetectCavities(i16 layer);
// Area and enclosed volume of every piece; pieces under 68 A^3 are hidden; display rows
// ordered by area (largest first).
void ComputeSurfaceVolume(i16 layer);
// Area (A^2) and enclosed volume (A^3, divergence theorem) of the layer's whole surface.
void SurfaceAreaVolume(i16 layer, f64 *area, f64 *volume);
// Surface area owned by one atom (A^2): each triangle counts a third per vertex of it.
f32 ComputeSurfaceOfAtom(i16 layer, u16 group, u16 atom);
// Surface area owned by a part of a group: "all", "backbone" (slots 0-3 of an amino acid)
// or "sidechain" (slots 4 on of an amino acid); element '*' any, else the first letter of
// the element symbol. Another part name counts nothing.
f32 ComputeSurfaceOfGroup(i16 layer, u16 group, const char *part, u8 element);
// The piece touching the selected groups most, or -1.
i32 FindBestCavityMatchingSelection(i16 layer);
// Selects the groups lining a piece and centres the view on them; exclusive: that piece
// alone shown, and only the selected groups.
void DoCenterOnCavity(i16 layer, u16 piece, u8 exclusive);
// One line per atom lining a piece ("%c:%3s:%c:%4s:%4s:%c:%s:%5.1f\n"); the listed atoms
// stay marked selected.
void ListAtomsAdjacentToCavity(i16 layer, u16 piece, FILE *out);
// Frees the layer's piece table (the triangles keep their labels).
void FreeSurfacePieces(i16 layer);
// A new zero-filled piece table of last + 1 entries (the previous one freed); false when
// memory is short (the layer then has no table).
bool AllocSurfacePieces(i16 layer, u16 last);

// ---------------------------------------------------------------- patches
// Splits the layer's surface into hydrophobic patches (regions whose triangles carry the
// colour of carbon on every vertex; the surface is coloured by atom first): piece 0 the
// rest, patches of 25 A^2 or less dropped, those of 100 A^2 and more shown. 0 when the
// layer has a piece table afterwards (also when it had one already), 1 otherwise (without
// triangles after a message).
u32 DoDetectHydrophobicPatches(i16 layer);

// ---------------------------------------------------------------- contacts
// Labels both layers' triangles 1 where the two surfaces touch (a vertex of one within
// 0.8 A of a vertex of the other, among the groups in contact) and 0 elsewhere, and gives
// both a two-piece table. Selections and the proximity settings are put back.
void SelectContactSurface(i16 first, i16 second);
// A new piece table of last + 1 entries for the labels the triangles carry: coloured by
// piece, areas measured, volumes 0, pieces 0 to 3 shown in their own rows.
void ComputeSurfaceContact(i16 layer, u16 last);

// The element letter of a triangle: the letter two of its vertices' atoms share (a
// hydrogen counts as the atom it is bonded to), or 0.
i8 GetMajorityTriangleAtmTypes(i16 layer, u32 triangle);
// Labels the first layer's triangles with their contact class against the second layer
// (0 none; 1 surface contact, same majority element; 2 atom contact only, within 2.5 A;
// 3 surface contact, different elements), builds its four-piece table and returns the
// overlap score (1 - a0 / total) (a1 + a3) / total of the classes' areas.
f32 QuantifySurfaceOverlap(i16 first, i16 second);

// ---------------------------------------------------------------- grooves
// Replaces the layer's surface by the grooves: the space a 1.4 A probe reaches and a probe
// of the given radius does not (away from the large probe's reach), as closed volumes. 0
// done; otherwise the status of the failed grid (message shown), the layer then without a
// surface only when the grids were built.
i32 ComputeGrooves(i16 layer, f32 probe, u8 showProgress);
// The Surface menu's groove command (probes 2.8, 4.2 and 5.6 A).
void DoDetectGroove(i16 layer, f32 probe);

// ---------------------------------------------------------------- domains
// Ranks the spans from one secondary-structure run to a later one (at least 30 groups) by
// the area / volume ratio of the surface of the span alone, computed at the coarsest
// preset, and writes them in ascending ratio as a "#DOMAIN" list ("LAYER_domain.txt" in
// the temp folder). Returns the number of spans written (0 after a message when the layer
// has no secondary structure or the file cannot be written). The layer is left without a
// surface and with the selection of the last span computed.
i32 DetectDomain(i16 layer);

// ---------------------------------------------------------------- colouring
void ColorSurfaceByPotential(i16 layer);
void ColorSurfaceByAtom(i16 layer);
// Vertices take the palette colour of their triangle's piece; the piece table (when any)
// is reset: palette colours, area and volume 0, display row k, shown.
void ColorSurfaceByCavity(i16 layer);
void ColorCavityBy(i16 layer, u16 piece, const RGBColor &color);
void ShowMolSurf(i16 layer);
// The colour of a potential value with the settings' red, white and blue limits.
RGBColor PotentialColor(f32 value);

} // namespace ormex
