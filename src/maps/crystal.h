// Crystal cells and symmetry on layers and maps: the corner vectors of a unit cell or of
// one grid cell of a map, the comparison of a layer's cell with a map's, the symmetry
// operator text ("x,y,z" form) and its application to a layer, the move of a layer by whole
// cell edges and the symmetry copy placed next to the layer it was made from.
#pragma once
#include "model/geometry.h"
#include "platform/types.h"

namespace ormex {
struct MapRecord;
}

namespace ormex {

// Corner vectors: 0 origin, 1 b, 2 a + b, 3 a, 4 c, 5 b + c, 6 a + b + c, 7 a + c; built
// from a layer's cell (SetEDMcellFromLayer) or one grid step of a map (SetEDMcell),
// whichever was built last.
extern f64 EDMcell[8][3];
void SetEDMcellFromLayer(i16 layer);
void SetEDMcell(u16 map);

// Whether two cells differ (a layer's and a map's, as the map readers compare them):
// lengths by more than 1e-3 angstrom or angles by more than 1e-2 degree (the precision of a
// CRYST1 record; a map stores its cell in single precision), or any value is not a number.
bool CellsDiffer(const f64 a[6], const f64 b[6]);

// One term of a parsed operator component: coefficient times the coordinate named by the
// symbol ('x', 'y', 'z' or their capitals), or a constant term (symbol ' '); symbol 0 ends
// a list.
struct SymTerm {
    f64 coefficient;
    char symbol;
};
constexpr int kMaxSymTerms = 4;      // terms of one component
constexpr int kMaxSymComponent = 15; // characters of one component
using SymTermList = SymTerm[kMaxSymTerms + 1];

// Parses an operator of three components separated by commas (for x, y and z), such as
// "-x,y+1/2,-z", "x-y,x,z+5/6", "x+1,y,z" or "0.5+x,y,z". A component is a sum of terms: an
// axis letter with an optional number before it, or a constant (an integer, a decimal or a
// fraction). False when the text is not such an operator: other characters, a component
// longer than 15 characters or with more than four terms or without any, not exactly two
// commas.
bool ParseSymBlock(const char *text, SymTermList x, SymTermList y, SymTermList z);

// Applies an operator to one point of a layer whose move matrix is `move`, through the
// fractional coordinates of the cell in EDMcell; `volume` is a . (b x c) of that cell.
f64 *DoSymOpOnCoord(f64 out[3], f64 x, f64 y, f64 z, const Matrix53 &move, const SymTermList lx,
                    const SymTermList ly, const SymTermList lz, f64 volume);

// Moves a layer by whole cell edges of its own cell, in its current frame: each of da, db,
// dc is '+', '-' or '0' for the edges a, b, c. boxOnly 1 moves only the bounding box.
void XtalMov(i16 layer, char da, char db, char dc, u8 boxOnly);

// Applies an operator to copyLayer with the cell of cellLayer, then moves the copy by the
// whole cell edges (each -1, 0 or +1) that bring the centre of its box nearest to the centre
// of cellLayer's box. False, after a message, when the text is not an operator.
bool XtalSymSurround(i16 cellLayer, i16 copyLayer, const char *text);

// Applies an operator to a layer with its own cell, in place. False, after a message, when
// the text is not an operator.
bool XtalSym(i16 layer, const char *text);

} // namespace ormex
