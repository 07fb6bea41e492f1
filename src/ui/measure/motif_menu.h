// The Tools menu's 3D motif items: a motif generated from the current selection and its
// distance labels, and the motif search in the current layer (all layers with Shift).
#pragma once

namespace ormex {

// Registers Tools > "Generate 3D Motif from Current Selection...." and "Search 3D Motif in
// Current Layer...".
void RegisterMotifMenuCommands();

} // namespace ormex
