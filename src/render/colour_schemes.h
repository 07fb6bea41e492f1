// Colour schemes by category and the graded and diagnostic schemes. Each writes one colour
// index per group by the target kind gControlPanelColorKind; each keeps the selection as it
// was (except ColorByProteinProblem, which leaves the clashing residues selected) and, unless
// said otherwise, ends by setting the redraw bits of the model views.
#pragma once
#include "platform/types.h"

namespace ormex {

// ---------------------------------------------------------------- by category
// Layer L gets palette entry L; only the layers ticked in the layers window when some are.
void ColorByLayer();
// Helix, strand, third class (the basic-residue colour) or coil, after assigning the
// secondary structure again; other groups keep their colours.
void ColorBySS(i16 fromLayer, i16 toLayer);
// The k-th secondary-structure element of a layer gets the value ramp of k / (n - 1).
void ColorBySuccessionOfSS(i16 fromLayer, i16 toLayer);
// The r-th chain found in the order "A..Z0..9 " gets palette entry r.
void ColorByChain(i16 fromLayer, i16 toLayer);
// Acidic, basic, polar and non-polar residue colours; other groups keep theirs.
void ColorByType(i16 fromLayer, i16 toLayer);
// One colour for all groups (selectedOnly: the selected ones): the background's index (by
// element) with useBackground, else a colour picked by the user (Cancel: nothing changes,
// no redraw).
void ColorByOther(i16 fromLayer, i16 toLayer, u8 selectedOnly, u8 useBackground);

// ---------------------------------------------------------------- graded and diagnostic
// B-factors of backbone and side chain through the value ramp (fixed range 0..100 A^2, or
// the layer's own range with gBfactorMinMaxPrefs).
void ColorByBfactor(i16 fromLayer, i16 toLayer);
// Over the selected groups' first four atom slots: the largest and the mean B (A^2).
void GetBackboneBfactor(i16 layer, f64 *maxB, f64 *meanB);
// Bad backbone angles yellow, bad prolines red, chain breaks (C-N > 2 A) the selected
// colour, everything else the deselected colour.
void ColorByBackboneProblems(i16 fromLayer, i16 toLayer);
// Side chains facing others, lacking H-bonds and not in a disulfide orange; then the
// backbone problems. Leaves the clashing residues selected.
void ColorByProteinProblem(i16 fromLayer, i16 toLayer);

} // namespace ormex
