// The codon table of the standard genetic code.
#include "model/codons.h"

namespace ormex {

// Serves as a lookup by position: CodonIndex and loadNTSeq compute an index arithmetically and
// never search the text, so a row moved out of T, C, A, G order would silently give wrong amino
// acids. ATG, for example, gives 16*2 + 4*0 + 3 = 35, the fourth entry of the ninth row, 'M'. The
// codon text must agree with its position too, because WithPosition reads letters from here and
// turns them back into an index. The '*' entries end stretches in loadNTSeq and make PathCost
// answer 9.
const CodonEntry codonTable[kNbCodons] = {
    {'F', "TTT", 15.36f}, {'F', "TTC", 20.72f}, {'L', "TTA", 5.55f},  {'L', "TTG", 11.43f},
    {'S', "TCT", 13.51f}, {'S', "TCC", 17.37f}, {'S', "TCA", 10.96f}, {'S', "TCG", 4.38f},
    {'Y', "TAT", 11.80f}, {'Y', "TAC", 16.48f}, {'*', "TAA", 0.95f},  {'*', "TAG", 0.73f},
    {'C', "TGT", 9.99f},  {'C', "TGC", 13.86f}, {'*', "TGA", 2.64f},  {'W', "TGG", 14.74f},
    {'L', "CTT", 11.24f}, {'L', "CTC", 19.14f}, {'L', "CTA", 6.42f},  {'L', "CTG", 39.93f},
    {'P', "CCT", 18.03f}, {'P', "CCC", 20.51f}, {'P', "CCA", 17.11f}, {'P', "CCG", 7.02f},
    {'H', "CAT", 9.56f},  {'H', "CAC", 14.00f}, {'Q', "CAA", 11.94f}, {'Q', "CAG", 32.95f},
    {'R', "CGT", 5.16f},  {'R', "CGC", 10.82f}, {'R', "CGA", 5.63f},  {'R', "CGG", 10.40f},
    {'I', "ATT", 15.03f}, {'I', "ATC", 22.47f}, {'I', "ATA", 6.05f},  {'M', "ATG", 21.86f},
    {'T', "ACT", 13.24f}, {'T', "ACC", 21.52f}, {'T', "ACA", 15.04f}, {'T', "ACG", 6.80f},
    {'N', "AAT", 16.43f}, {'N', "AAC", 21.30f}, {'K', "AAA", 22.32f}, {'K', "AAG", 33.79f},
    {'S', "AGT", 10.18f}, {'S', "AGC", 18.54f}, {'R', "AGA", 11.73f}, {'R', "AGG", 12.09f},
    {'V', "GTT", 10.30f}, {'V', "GTC", 15.01f}, {'V', "GTA", 6.09f},  {'V', "GTG", 28.60f},
    {'A', "GCT", 20.23f}, {'A', "GCC", 28.43f}, {'A', "GCA", 15.50f}, {'A', "GCG", 7.27f},
    {'D', "GAT", 21.45f}, {'D', "GAC", 27.06f}, {'E', "GAA", 27.51f}, {'E', "GAG", 38.82f},
    {'G', "GGT", 13.66f}, {'G', "GGC", 24.94f}, {'G', "GGA", 19.31f}, {'G', "GGG", 17.08f},
    {'X', "NNN", 0.00f},  {'-', "---", 0.00f},
};

} // namespace ormex
