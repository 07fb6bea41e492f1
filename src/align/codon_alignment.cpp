// The codons of two aligned layers compared residue by residue.
#include <cerrno>
#include <cstdio>

#include "align/align_select.h"
#include "align/codon_alignment.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "model/codons.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/rgbcolor.h"
#include "settings/colors.h"

namespace ormex {

namespace {

// Calls fn(group, reference group or 0xFFFF) for each group of layer with a placed column,
// in order; the reference search goes on from the reference group found last.
template <typename Fn> void ForAlignedGroups(i16 ref, i16 layer, Fn fn) {
    const LayerRecord &L = PDB[layer];
    u16 start = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G || G->alignColumn == kNone16) continue;
        const u16 r = GetRefEquivalent(ref, G->alignColumn, start);
        if (r != 0xFFFF) start = r;
        fn(static_cast<u16>(g), r);
    }
}

} // namespace

u32 PrintCodonAlignment(i16 refLayer, i16 layer, i32 mode) {
    if (refLayer == layer || !LayerHasGroups(refLayer) || !LayerHasGroups(layer)) return 0;
    // Messages name the file the user chose (not the temporary file of a save in progress).
    const std::string shown = DisplayPathOf(gPathAndFilename);
    std::FILE *out = std::fopen(gPathAndFilename, "w");
    if (!out) {
        ReportFailedWrite(FileNote("Can't write file", shown, errno).c_str());
        return 1;
    }
    if (mode == 1) {
        std::fprintf(out, "# %s\n", PDB[refLayer].name);
        std::fprintf(out, "# %s\n", PDB[layer].name);
    }
    u32 ntSum = 0, aaSum = 0;
    ForAlignedGroups(refLayer, layer, [&](u16 g, u16 r) {
        const u32 refCodon = r == 0xFFFF ? kCodonGap : PDB[refLayer].groups[r]->codon;
        u32 nt = 0, aa = 0;
        printCodons(out, refCodon, PDB[layer].groups[g]->codon, &nt, &aa, static_cast<u32>(mode));
        ntSum += nt;
        aaSum += aa;
    });
    if (mode == 2) {
        std::fprintf(out, "-----------------------------------\n");
        std::fprintf(out, "ntchange %4u aachange %4u\n", ntSum, aaSum);
        std::fprintf(out, "-----------------------------------\n\n");
    }
    // A write that did not reach the file (a full disk) fails the report.
    const bool failed = std::ferror(out) != 0;
    errno = 0;
    if (std::fclose(out) != 0 || failed) {
        ReportFailedWrite(FileNote("Can't write file", shown, errno).c_str());
        return 1;
    }
    return 0;
}

void ColorSelectedResiduesByCodonChange(i16 refLayer, i16 layer, u8 byAminoAcid) {
    if (refLayer == layer || !LayerHasGroups(refLayer) || !LayerHasGroups(layer)) return;
    static const RGBColor kColours[4] = {
        {0, 0, 65535}, {0, 65535, 0}, {65535, 65535, 0}, {65535, 0, 0}};
    ForAlignedGroups(refLayer, layer, [&](u16 g, u16 r) {
        GroupRecord *G = PDB[layer].groups[g];
        if (r == 0xFFFF || !(G->flags & kGroupSelected)) return;
        GroupRecord *R = PDB[refLayer].groups[r];
        u32 nt = 0, aa = 0;
        printCodons(nullptr, R->codon, G->codon, &nt, &aa, 0);
        const u32 value = byAminoAcid ? aa : nt;
        const RGBColor c = value < 4 ? kColours[value] : RGBColor{0, 0, 0};
        G->sideColor = R->sideColor = Color2Index(c);
    });
}

} // namespace ormex
