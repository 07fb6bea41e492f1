// The entries of the pick tools the tool palette starts: each enters the atom-pick
// protocol with its tool code (0 distance, 1 angle, 2 torsions of a residue or dihedral
// of four atoms, 3 atom
// information, 4 groups within a radius, 5 centre on an atom, 6 three-point fit) and writes
// its prompt into the message strip.
#pragma once
#include "platform/types.h"

namespace ormex {

// Enters pick mode for a tool (first pick expected); the caller then sets
// gWait4AtomSelectionFunc to its code and writes its prompt.
void InitSelectionMode();

u16 Distance();
u16 Angle();
u16 Torsion();         // phi, psi and omega of a residue
u16 ComputeTorsion();  // the dihedral of four atoms
u16 Provenance();
i32 DisplayRadius();
u16 CenterOnAtom();
u16 FitLayer();

} // namespace ormex
