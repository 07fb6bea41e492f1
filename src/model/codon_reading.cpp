// Reading a nucleotide FASTA sequence into codon indices, and giving codons to the groups of
// a translated layer.
#include <cctype>
#include <cstring>

#include "model/codons.h"
#include "model/records.h"

namespace ormex {

namespace {

// T = 0, C = 1, A = 2, G = 3; -1 for any other letter (an N).
int NucleotideValue(int c) {
    switch (c) {
    case 'T':
        return 0;
    case 'C':
        return 1;
    case 'A':
        return 2;
    case 'G':
        return 3;
    default:
        return -1;
    }
}

} // namespace

u16 CodonIndex(const char *three) {
    int index = 0;
    for (int k = 0; k < 3; ++k) {
        const int v = NucleotideValue(std::toupper(static_cast<unsigned char>(three[k])));
        if (v < 0) return kCodonUnknown;
        index = index * 4 + v;
    }
    return static_cast<u16>(index);
}

i32 loadNTSeq(i16 layer, std::FILE *f, u32 *pos, u8 *codons, i32 skip, u8 loadMode, i32 *bestStart,
              i32 *bestLen, bool *cut) {
    if (cut) *cut = false;
    if (!f || !pos) return 0;
    std::clearerr(f);
    std::fseek(f, static_cast<long>(*pos), SEEK_SET);
    *pos = 0;
    if (std::fgetc(f) != '>') return 0;
    // Header: the name is what stands before the first blank.
    char name[31] = {};
    int n = 0;
    bool inName = true;
    for (;;) {
        const int c = std::fgetc(f);
        if (c == EOF) return 0;
        if (c == '\n' || c == '\r') break;
        if (c == ' ' || c == '\t') inName = false;
        if (inName && n < 30) name[n++] = static_cast<char>(c);
    }
    if (layer >= 0 && layer < kMaxLayers)
        std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "%s", name);

    i32 counted = 0; // letters and dashes read, from the start of the sequence
    i32 dashes = 0;  // dashes after the skipped part
    i32 stored = 0;  // codons stored in the current stretch
    i32 stretchStart = skip;
    int triplet[3] = {0, 0, 0};
    int inTriplet = 0;
    bool full = false; // the current stretch reached the buffer's size
    auto endStretch = [&]() {
        if (!loadMode && bestLen && stored > *bestLen) {
            *bestLen = stored;
            if (bestStart) *bestStart = stretchStart;
        }
    };
    auto store = [&](u8 codon) {
        if (stored >= kCodonBufferSize) {
            full = true;
            if (cut) *cut = true;
            return;
        }
        if (codons) codons[stored] = codon;
        ++stored;
    };
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        if (c == '>') {
            const long at = std::ftell(f);
            *pos = at > 0 ? static_cast<u32>(at - 1) : 0;
            break;
        }
        c = std::toupper(c);
        if (!((c >= 'A' && c <= 'Z') || c == '-')) continue;
        ++counted;
        if (counted <= skip) continue;
        if (loadMode && full) continue; // keep reading only to find the next sequence
        if (c == '-') {
            if (++dashes % 3 == 0) store(static_cast<u8>(kCodonGap));
            continue;
        }
        triplet[inTriplet++] = NucleotideValue(c);
        if (inTriplet < 3) continue;
        inTriplet = 0;
        u16 index = kCodonUnknown;
        if (triplet[0] >= 0 && triplet[1] >= 0 && triplet[2] >= 0)
            index = static_cast<u16>(16 * triplet[0] + 4 * triplet[1] + triplet[2]);
        if (codonTable[index].aminoAcid == '*') {
            if (loadMode) break;
            endStretch();
            stored = 0;
            full = false;
            stretchStart = counted;
            continue;
        }
        store(static_cast<u8>(index));
    }
    endStretch();
    return stored;
}

void LoadCodonsIntoLayer(i16 layer, const u8 *codons, i32 count) {
    if (layer < 0 || layer >= kMaxLayers || !codons) return;
    LayerRecord &L = PDB[layer];
    u32 g = 0;
    for (i32 i = 0; i < count && L.groups && g < L.nbGroups; ++i) {
        if (codons[i] == kCodonGap) continue;
        if (GroupRecord *G = L.groups[g])
            G->codon = codons[i] < kNbCodons ? codons[i] : kCodonUnknown;
        ++g;
    }
}

} // namespace ormex
