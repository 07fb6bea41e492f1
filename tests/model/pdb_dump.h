// A text dump of a loaded layer (groups, slots, flags, bonds, hydrogens, H-bond records),
// compared with golden files.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "model/records.h"
#include "read_file.h"

namespace ormex::testing_util {

// Turns one entry of the global PDB table into text and checks such text against a stored golden
// file. DumpLayer only reads: it writes the layer's header and box, then the groups in index
// order, each with its slots followed by its bonds, and the hydrogen table last. MatchesGolden
// compares that string with the file byte by byte, so a change in a format string or in the order
// of lines changes the result for existing golden files.
inline std::string DumpLayer(i16 l) {
    const LayerRecord &L = PDB[l];
    std::string out;
    char buf[256];
    std::snprintf(buf, sizeof buf, "layer %s flags %08X groups %u hydrogens %u taxon %d\n", L.name,
                  L.flags, L.nbGroups, L.nbHydrogens, L.taxon);
    out += buf;
    std::snprintf(buf, sizeof buf, "box %.3f %.3f %.3f .. %.3f %.3f %.3f\n", L.bbox[1][0],
                  L.bbox[1][1], L.bbox[1][2], L.bbox[0][0], L.bbox[0][1], L.bbox[0][2]);
    out += buf;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        std::snprintf(
            buf, sizeof buf,
            "group %u %s '%s' chain '%c' kind %u flags %08X slots %u extraH %u serial %u\n", g,
            G->name, G->resNum, G->chain, G->kind, G->flags, G->atomCount, G->extraHydrogens,
            G->firstSerial);
        out += buf;
        for (u32 s = 0; s < G->atomCount; ++s) {
            const AtomRecord &a = L.atoms[g][s];
            const f64 *p = G->coords()[s];
            // Only x is tested for the undefined marker. Printing it with %8.3f would take more
            // than 80 characters per coordinate and cut the line at the buffer's end.
            if (p[0] > 9e80)
                std::snprintf(buf, sizeof buf, "  %2u '%s' undefined B %u occ %u el %u fl %u\n", s,
                              a.name, a.bfactor, a.occupancy, a.element, a.flags);
            else
                std::snprintf(buf, sizeof buf,
                              "  %2u '%s' %8.3f %8.3f %8.3f B %u occ %u el %u fl %u\n", s, a.name,
                              p[0], p[1], p[2], a.bfactor, a.occupancy, a.element, a.flags);
            out += buf;
        }
        for (u32 b = 0; b < G->bondCount; ++b) {
            // "0-2:1" reads as slot 0 of this group bonded to slot 1 of group 2.
            std::snprintf(buf, sizeof buf, "  bond %u-%u:%u\n", G->bonds[b].atom,
                          G->bonds[b].partnerGroup, G->bonds[b].partnerAtom);
            out += buf;
        }
    }
    for (u32 h = 0; h < L.nbHydrogens; ++h) {
        const HydrogenRecord &r = L.hydrogens[h];
        std::snprintf(buf, sizeof buf, "hydrogen %u '%.4s' group %u parent %u %8.3f %8.3f %8.3f\n",
                      h, r.name, r.group, r.parentAtom, r.x, r.y, r.z);
        out += buf;
    }
    return out;
}

// Compares text with a golden file; with ORMEX_UPDATE_GOLDEN set, rewrites the file.
inline ::testing::AssertionResult MatchesGolden(const std::string &text, const std::string &name) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/golden/loading/" + name;
    // The temporary stream closes at the end of this statement, so the read below sees the
    // complete new file.
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    const std::string want = ReadFile(path);
    if (want == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << "\n--- got ---\n" << text;
}

} // namespace ormex::testing_util
