// The codons of two aligned layers compared residue by residue: as a report and as colours.
#pragma once
#include "platform/types.h"

namespace ormex {

// Writes to the file named in gPathAndFilename the comparison of every placed residue of
// layer with the residue of refLayer in its column (none: the gap codon). mode 1: the two
// layer names, then per residue the amino acids and those met on the cheapest paths; mode
// 2: per residue the codons, the paths and the counts, then the sums. Nothing when the two
// layers are the same; "Can't write file" when the file cannot be created or written (a
// full disk). 0 written (or nothing to write), 1 failed (said).
u32 PrintCodonAlignment(i16 refLayer, i16 layer, i32 mode);
// Colours the selected residues of layer that have a residue of refLayer in their column,
// and that residue, by the number of nucleotide changes of their codons (byAminoAcid: of
// amino-acid changes): blue 0, green 1, yellow 2, red 3, black more.
void ColorSelectedResiduesByCodonChange(i16 refLayer, i16 layer, u8 byAminoAcid);

} // namespace ormex
