// The 3D motif of a "#SEARCH3D" list as the text windows use it: reading the constraint
// part of the list and showing one hit.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

struct MotifResidue; // one residue of a motif (measurement's own record)

// Reads the constraint part of a "#SEARCH3D" file from its start: 0 when read (*motif is a
// malloc'ed table of *residueCount residues, freed with std::free), non-zero after its own
// message.
u16 ParseConstraintFile(std::FILE *file, MotifResidue **motif, u16 *residueCount, u16 *hetElements);
// Selects the hit's groups (65535 = none) in the layer and labels the motif's distance
// constraints between them.
void HighlightConstraints(i16 layer, u16 *hitGroups, u16 *hitValues, MotifResidue *motif,
                          u16 residueCount);

} // namespace ormex
