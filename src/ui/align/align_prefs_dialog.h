// Preferences > Alignments...: the alignment preferences dialog.
#pragma once
#include "platform/types.h"

namespace ormex {

constexpr i16 kAlignPrefsDialog = 141;

// The alignment preferences (dialog 141): the alignment window's background, colours, font
// and layout switches, the text alignment's block width (at most 500), number column,
// spacing, dots, similarity line and its cut-off, secondary-structure and selection lines,
// the gap costs of the SIM engine, the selection colours (stored on OK) and the substitution
// matrix (item 25 loads one at once, whatever the answer). A change of layout or font
// rebuilds the alignment and layers windows. 0 OK, 1 Cancel.
u32 AlignPrefsDlog();
// Registers Preferences > Alignments... (which saves the preferences after an OK) and Tools >
// Apply Transformation on Current Layer... (the matrix dialog, then DoMatrixTransform).
void RegisterAlignPrefsCommand();

} // namespace ormex
