// Sequence files into raw-sequence layers: FASTA and flat-file protein sequences (one layer
// per sequence), and nucleotide FASTA sequences translated along their longest reading frame.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/text_numbers.h"
#include "model/codons.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/sequence_in.h"
#include "model/taxonomy.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr int kProgressBuildingBackbone = 25; // "Building Backbone..."

// The text between an opening bracket at `open` and the next closing bracket of any kind
// (at most 63 characters); false when no closing bracket follows.
bool BracketText(const std::string &header, std::size_t open, std::string *text) {
    const std::size_t close = header.find_first_of("})]", open + 1);
    if (close == std::string::npos) return false;
    *text = header.substr(open + 1, std::min<std::size_t>(close - open - 1, 63));
    return true;
}

// A FASTA header line (after its '>'): the layer name, the organism (the first bracketed
// text that names one) and the grouping hint of files this program wrote.
void ApplyFastaHeader(const std::string &header, LayerRecord &L) {
    const std::size_t blank = header.find_first_of(" \t");
    const std::string name = header.substr(
        0, std::min<std::size_t>(blank == std::string::npos ? header.size() : blank, 30));
    std::snprintf(L.name, sizeof L.name, "%s", name.c_str());
    for (std::size_t at = header.find_first_of("{(["); at != std::string::npos && L.taxon == 0;
         at = header.find_first_of("{([", at + 1)) {
        std::string organism;
        if (!BracketText(header, at, &organism)) break;
        L.taxon = AssignTaxon(organism.c_str());
    }
    const std::size_t paren = header.find('(');
    if (paren != std::string::npos) {
        const std::size_t close = header.find(')', paren + 1);
        static constexpr char kHint[] = "ORMEXhint:grp=";
        const std::string inside = close == std::string::npos
                                       ? std::string()
                                       : header.substr(paren + 1, close - paren - 1);
        u16 grp = 0;
        if (inside.compare(0, sizeof kHint - 1, kHint) == 0 &&
            ScanInteger(inside.c_str() + sizeof kHint - 1, &grp)) {
            L.layerGroup = grp;
            gPdbReader.isORMEXfile = true;
        }
    }
}

// Reads the rest of a header line (up to CR or LF); false when the file ends inside it.
bool ReadHeaderLine(std::FILE *f, std::string *header) {
    header->clear();
    for (;;) {
        const int c = std::fgetc(f);
        if (c == EOF) return false;
        if (c == '\n' || c == '\r') return true;
        if (header->size() < 4096) header->push_back(static_cast<char>(c));
    }
}

// A flat-file entry: lines are skipped up to the "SQ   SEQUENCE" line; the organism's
// taxonomy id comes from an "OX   NCBI_TaxID=" line before it. False when no such line.
bool SkipToFlatSequence(std::FILE *f, LayerRecord &L) {
    LineSource src(f);
    char line[kLineMax];
    for (;;) {
        const LineRead r = ReadTextLine(src, line, sizeof line);
        if (!r.got) return false;
        if (std::strncmp(line, "SQ   S", 6) == 0) return true;
        static constexpr char kTaxon[] = "OX   NCBI_TaxID=";
        i32 id = 0;
        if (L.taxon == 0 && std::strncmp(line, kTaxon, sizeof kTaxon - 1) == 0 &&
            ScanInteger(line + sizeof kTaxon - 1, &id) && id > 0)
            L.taxon = id;
    }
}

bool IsResidueLetter(int c) {
    return c >= 'A' && c <= 'Y' && c != 'B' && c != 'J' && c != 'O' && c != 'U';
}

// Builds residue g of the layer being loaded: 'X' on the alanine template, then kind 'X'.
// 0 done, -1 out of memory (or past the 16-bit group numbers).
i32 BuildResidue(u16 g, char letter, char chain, u16 column) {
    const bool unknown = letter == 'X';
    if (BuildAA2(g, unknown ? 'A' : letter, chain, column) != 0) return -1;
    if (unknown) PDB[gPdbReader.layer].groups[g]->kind = kKindUnknownAA;
    return 0;
}

// The coordinates of every slot of the layer widen the load box.
void FoldIntoLoadBox(const LayerRecord &L) {
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) continue;
        for (u32 s = 0; s < G->atomCount; ++s)
            WidenLoadBox(G->coords()[s][0], G->coords()[s][1], G->coords()[s][2]);
    }
}

// Room for groups is kept below the 16-bit group numbers (as the structure reader does).
constexpr u32 kMaxSequenceGroups = 65533;

// The chain ids of a PDB file, in the order chains of a sequence take them: upper-case
// letters, lower-case letters, digits. The first chain of a sequence with ';' breaks is 'A'.
constexpr char kChainIds[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kChainIdCount = sizeof kChainIds - 1;

} // namespace

bool IsFlatSequenceEntry(std::FILE *f) {
    if (!f) return false;
    std::clearerr(f);
    std::rewind(f);
    LineSource src(f);
    char line[kLineMax];
    if (!ReadTextLine(src, line, sizeof line).got || std::strncmp(line, "ID   ", 5) != 0)
        return false;
    while (ReadTextLine(src, line, sizeof line).got)
        if (std::strncmp(line, "SQ   S", 6) == 0) return true;
    return false;
}

i32 processSeq(u32 *nextPos) {
    PdbReaderState &R = gPdbReader;
    std::FILE *f = R.file;
    LayerRecord &L = PDB[R.layer];
    *nextPos = 0;
    L.flags |= kLayerRawSequence;
    L.layerGroup = 0;
    int c = std::fgetc(f);
    if (c == '>') {
        std::string header;
        const bool complete = ReadHeaderLine(f, &header);
        ApplyFastaHeader(header, L);
        if (!complete) return 1;
    } else {
        if (c != EOF) std::ungetc(c, f);
        if (!SkipToFlatSequence(f, L)) {
            ShowMessage("The sequence is not in a FastA format. The first line should be something "
                        "like >Hemoglobin "
                        "(be sure to put the greater than sign), and the following lines should "
                        "contain the sequence in "
                        "uppercase, for example MYSEQISGREAT",
                        0);
            return 2;
        }
    }
    char chain = ' ';
    bool chains = false;
    int chainIndex = 0;         // index in kChainIds of the chain being read
    u32 chainsPastAlphabet = 0; // ';' breaks read after the last chain id was given
    u16 column = 0;
    LongJob job(kProgressBuildingBackbone);
    bool tooLong = false;
    u32 pastLastColumn = 0; // residues after the last alignment column
    for (;;) {
        c = std::fgetc(f);
        if (c == EOF || c == '/') break;
        if (c == '>') {
            const long at = std::ftell(f);
            *nextPos = at > 0 ? static_cast<u32>(at - 1) : 0;
            break;
        }
        c = std::toupper(c);
        if (c == ';') {
            // Past the last id the remaining chains share it: their residues are kept.
            if (chainIndex + 1 < kChainIdCount)
                chain = kChainIds[++chainIndex];
            else
                ++chainsPastAlphabet;
            chains = true;
            continue;
        }
        if (c == '-') {
            if (column < 65534) ++column;
            continue;
        }
        if (!IsResidueLetter(c)) continue;
        if (L.nbGroups >= kMaxSequenceGroups) {
            tooLong = true;
            continue;
        }
        if (column >= 65534) {
            ++pastLastColumn;
            continue;
        }
        if (BuildResidue(L.nbGroups, static_cast<char>(c), chain, column) != 0) {
            *nextPos = 0;
            return -1;
        }
        ++column;
        const long at = std::ftell(f);
        if (job.Cancelled(R.fileSize, at < 0 ? 0 : static_cast<f64>(at))) {
            *nextPos = 0;
            return 2;
        }
    }
    if (chains)
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g] && L.groups[g]->chain == ' ') L.groups[g]->chain = 'A';
    if (chainsPastAlphabet) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "%s: the sequence has %u chains, more than the %d chain ids of a PDB file; "
                      "its last %u chains were all given the chain id '%c'.",
                      L.name, static_cast<unsigned>(kChainIdCount + chainsPastAlphabet),
                      kChainIdCount, static_cast<unsigned>(chainsPastAlphabet + 1),
                      kChainIds[kChainIdCount - 1]);
        ShowMessage(text, 0);
    }
    if (tooLong) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%s: the sequence is longer than %u residues; only its first %u residues were loaded.",
            L.name, static_cast<unsigned>(kMaxSequenceGroups), static_cast<unsigned>(L.nbGroups));
        ShowMessage(text, 0);
    }
    if (pastLastColumn) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "%s: the sequence runs past the last alignment column (65534, gaps "
                      "included); its %u residues after that column were not loaded.",
                      L.name, static_cast<unsigned>(pastLastColumn));
        ShowMessage(text, 0);
    }
    if (*nextPos) R.moreModels = true;
    FoldIntoLoadBox(L);
    return 1;
}

i32 processNTSeq(u32 *nextPos) {
    PdbReaderState &R = gPdbReader;
    std::FILE *f = R.file;
    const i16 layer = R.layer;
    LayerRecord &L = PDB[layer];
    *nextPos = 0;
    std::unique_ptr<u8, decltype(&std::free)> buffer(
        static_cast<u8 *>(std::malloc(kCodonBufferSize)), &std::free);
    if (!buffer) return 1;
    const long here = std::ftell(f);
    const u32 start = here > 0 ? static_cast<u32>(here) : 0;
    // The header's organism and hint, as for protein sequences.
    std::clearerr(f);
    std::fseek(f, static_cast<long>(start), SEEK_SET);
    if (std::fgetc(f) == '>') {
        std::string header;
        ReadHeaderLine(f, &header);
        ApplyFastaHeader(header, L);
    }
    // The longest stop-free stretch of the three reading frames; the later frame wins a tie.
    i32 bestStart = 0, bestLen = -1;
    u32 next = 0;
    for (i32 frame = 0; frame < 3; ++frame) {
        u32 pos = start;
        i32 frameStart = 0, frameLen = 0;
        loadNTSeq(layer, f, &pos, buffer.get(), frame, 0, &frameStart, &frameLen);
        next = pos;
        if (frameLen >= bestLen) {
            bestLen = frameLen;
            bestStart = frameStart;
        }
    }
    u32 pos = start;
    i32 bestStartOut = 0, unusedLen = 0;
    bool cut = false;
    const i32 count =
        loadNTSeq(layer, f, &pos, buffer.get(), bestStart, 1, &bestStartOut, &unusedLen, &cut);
    *nextPos = next;
    if (next) R.moreModels = true;
    if (count <= 0) return 1;
    if (bestStart != 0) {
        const std::string text =
            std::string("Warning: Longest CDS of '") + L.name +
            "' does not start at first nucleotide; sequence loaded from nucleotide ";
        ShowMessageCode(text.c_str(), bestStart + 1, 0);
    }
    if (cut) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "%s: the reading frame is longer than %d codons; only its first %d codons were loaded.",
            L.name, static_cast<int>(kCodonBufferSize), static_cast<int>(kCodonBufferSize));
        ShowMessage(text, 0);
    }
    L.flags |= kLayerRawSequence;
    L.layerGroup = 0;
    for (i32 i = 0; i < count; ++i) {
        const char aa = codonTable[buffer.get()[i]].aminoAcid;
        if (aa == '-') continue;
        if (L.nbGroups >= kMaxSequenceGroups || i >= 65534) break;
        if (BuildResidue(L.nbGroups, aa, ' ', static_cast<u16>(i)) != 0) {
            *nextPos = 0;
            return -1;
        }
    }
    LoadCodonsIntoLayer(layer, buffer.get(), count);
    FoldIntoLoadBox(L);
    return 1;
}

} // namespace ormex
