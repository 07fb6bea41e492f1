// The codon table: the 64 codons of the standard genetic code with their amino acid and
// usage per thousand codons, then "NNN" (any codon with another letter) and "---" (a gap).
// A group's codon field holds an index into it (new groups get 64).
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

struct CodonEntry {
    char aminoAcid; // one-letter code; '*' stop, 'X' undetermined, '-' gap
    char codon[7];  // three nucleotide letters, NUL-terminated
    f32 usage;      // per thousand codons
};

constexpr u16 kNbCodons = 66;
// Index of a codon: 16 a + 4 b + c, each nucleotide T = 0, C = 1, A = 2, G = 3.
extern const CodonEntry codonTable[kNbCodons];

// The codon buffer of the nucleotide reader: a stretch longer than this many codons is
// stopped at this size.
constexpr i32 kCodonBufferSize = 32768;

// Index of three nucleotide letters (any case); 64 when one is not T, C, A or G.
u16 CodonIndex(const char *three);

// The amino acids met on the paths of the last codon comparison: bit k for 'A' + k.
extern u32 authorized;

// Reads the nucleotide FASTA sequence whose '>' stands at *pos into codon indices.
// Header: the layer's name (the characters before the first blank, at most 30; layer -1:
// none). Letters and '-' count, the first `skip` of them are passed over; three nucleotides
// make a codon (64 with an N or another letter), every third '-' stores a gap codon (65).
// loadMode 1: stores codons up to the first stop codon or the end. loadMode 0 (scan): a
// stop codon ends a stretch; the longest stretch (stored codons, gaps included; only a
// strictly longer one replaces it) is reported in *bestLen and where it starts, counted in
// letters and dashes from the start of the sequence, in *bestStart (both start at 0 when
// given as such). A stretch stops at kCodonBufferSize codons; *cut (may be null) then says
// so. On return *pos is the offset of the next '>' or 0. Answers the number of codons
// stored in the last stretch (0 when the stream does not hold '>' at *pos).
i32 loadNTSeq(i16 layer, std::FILE *f, u32 *pos, u8 *codons, i32 skip, u8 loadMode, i32 *bestStart,
              i32 *bestLen, bool *cut = nullptr);
// Gives the layer's groups, in order, the first `count` codon indices, gap codons left out:
// group i gets the i-th non-gap codon.
void LoadCodonsIntoLayer(i16 layer, const u8 *codons, i32 count);
// Compares two codons: *ntChanges the nucleotides that differ, *aaChanges the amino-acid
// changes of the cheapest path of single-nucleotide changes (a gap codon counts 3 and 1).
// mode 0 writes nothing, 1 a short line of the amino acids met, 2 two lines with the paths
// (out may be null with mode 0).
void printCodons(std::FILE *out, u32 codonA, u32 codonB, u32 *ntChanges, u32 *aaChanges, u32 mode);

} // namespace ormex
