// The codon table: the 64 codons of the standard genetic code with their amino acid and
// usage per thousand codons, then "NNN" (any codon with another letter) and "---" (a gap).
// A group's codon field holds an index into it (new groups get 64).
#pragma once
#include "platform/types.h"

namespace ormex {

struct CodonEntry {
    char aminoAcid;   // one-letter code; '*' stop, 'X' undetermined, '-' gap
    char codon[7];    // three nucleotide letters, NUL-terminated
    f32 usage;        // per thousand codons
};

constexpr u16 kNbCodons = 66;
// Index of a codon: 16 a + 4 b + c, each nucleotide T = 0, C = 1, A = 2, G = 3.
extern const CodonEntry codonTable[kNbCodons];

} // namespace ormex
