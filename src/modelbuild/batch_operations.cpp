// Loading a template structure for the model builder and exporting a layer's chains as
// sequence and coordinate files of a template library.
#include "modelbuild/batch_operations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/secondary_structure.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "model/facing.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/atomic_file.h"

namespace ormex {

namespace {

bool Readable(const std::string &path) {
    std::FILE *f = OpenRegularFile(path.c_str());
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The one-letter code a residue gives the exported sequence (0: none).
char ExportLetter(const GroupRecord *G) {
    if (G->kind >= 'A' && G->kind <= 'Y' && G->kind != 'X') return static_cast<char>(G->kind);
    if (G->kind != 'X') return 0;
    static const struct {
        const char *name;
        char letter;
    } kModified[] = {{"OXT", 0},   {"HHT", 0},   {"MSE", 'M'}, {"TPO", 'T'}, {"SEP", 'S'},
                     {"PLS", 'S'}, {"HYP", 'P'}, {"PCA", 'E'}, {"PTR", 'Y'}, {"TYS", 'Y'}};
    for (const auto &m : kModified)
        if (std::strncmp(G->name, m.name, 3) == 0 && (G->name[3] == 0 || G->name[3] == ' '))
            return m.letter;
    return 'X';
}

// A file name made of the layer's name: characters that would lead into another folder
// ('/', and a leading '.') become '_'.
std::string SafeBaseName(const char *layerName) {
    std::string base = layerName;
    for (char &c : base)
        if (c == '/' || c == '\\') c = '_';
    if (!base.empty() && base[0] == '.') base[0] = '_';
    return base;
}

bool WriteText(const std::string &path, const std::string &text) {
    return ReplaceFileAtomically(path, [&](int fd, const std::string &) {
        return WriteAllToFd(fd, text.data(), text.size());
    });
}

} // namespace

i32 DoOpenTecton() {
    if (nbLayer >= 127) {
        ShowMessage("TectonII: attempt to load too many PDB files.", 0);
        return 1;
    }
    if (!gPathAndFilename[0]) return 0;
    const std::string given = gPathAndFilename;
    std::string path = given;
    if (!Readable(path)) {
        path += ".gz";
        if (!Readable(path)) {
            ShowMessage(("ORMEX: Failed reading file '" + given + "'.").c_str(), 0);
            return 1;
        }
        ShowMessage("ORMEX: Try to find gzipped file.", 0);
    }
    gNbNMRLoaded = 0;
    const i16 first = static_cast<i16>(nbLayer + 1);
    if (LoadPdbLayers(path.c_str(), nullptr, 1) <= 0) {
        ShowMessage("TectonII: Failed reading file.", 0);
        return 1;
    }
    for (i16 l = first; l <= nbLayer; ++l) {
        if (!gLoadRawSeqFlag) ResetAlignPos(l);
        DetectSS(l);
    }
    UpdateDrawOrder();
    return 0;
}

i32 PrepareTPLDB(i16 layer) {
    if (!LayerHasGroups(layer)) return 0;
    LayerRecord &L = PDB[layer];
    DetectChainBoundaries(layer);
    std::vector<u32> limits;
    for (u32 c = 0; L.chains && c < L.nbChains; ++c)
        limits.push_back(L.chains[c].firstGroup);
    limits.push_back(L.nbGroups);
    const std::string name = SafeBaseName(L.name);
    std::string exported;
    for (std::size_t c = 0; c + 1 < limits.size(); ++c) {
        u32 first = limits[c], last = limits[c + 1] - 1;
        if (first > last) continue;
        if (L.groups[first]->flags & kGroupHHT) ++first;
        if (last > first && (L.groups[last]->flags & kGroupOXT)) --last;
        std::string sequence;
        for (u32 g = first; g <= last; ++g)
            if (const char letter = ExportLetter(L.groups[g])) sequence += letter;
        if (sequence.size() < 16) continue;
        const char chain = L.groups[first]->chain == ' ' || L.groups[first]->chain == 0
                               ? '_'
                               : L.groups[first]->chain;
        exported += chain;
        exported += ' ';
        const std::string base = name + chain;
        std::string fasta = ">" + base + "\n";
        for (std::size_t i = 0; i < sequence.size(); i += 50)
            fasta += sequence.substr(i, 50) + "\n";
        if (!WriteText(base + ".fas", fasta)) {
            ReportFailedWrite(FileNote("Cannot create file", base + ".fas", errno).c_str());
            return 1;
        }
        // the chain and the hetero groups next to it
        SelectFromTo(layer, static_cast<u16>(first), static_cast<u16>(last));
        SelectNeighboursOfSelection(layer, 3.0);
        for (u32 g = 0; g < L.nbGroups; ++g) {
            GroupRecord *G = L.groups[g];
            const bool inChain = g >= first && g <= last;
            const bool nearHetero = G->kind == kKindHetero && (G->flags & kGroupSelected);
            if (nearHetero && !inChain && g + 1 < last) {
                ShowMessageCode("HET IN FRONT_WARNING: DESELECTED", static_cast<i32>(g), 0);
                G->flags &= ~static_cast<u32>(kGroupSelected);
            } else if (!inChain && !nearHetero) {
                G->flags &= ~static_cast<u32>(kGroupSelected);
            }
        }
        bool writerFailed = false;
        const bool written =
            ReplaceFileAtomically(base + ".pdb", [&](int, const std::string &temp) {
                writerFailed = pdb_Output(layer, temp.c_str(), 0, 0, 0, 0) != 0;
                return !writerFailed;
            });
        if (!written) {
            // The PDB writer says itself why it failed.
            if (!writerFailed)
                ReportFailedWrite(FileNote("Cannot create file", base + ".pdb", errno).c_str());
            return 1;
        }
    }
    u32 hetero = 0, nucleotides = 0, other = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        const bool nucleotide = std::strchr("gatcu", G->kind) != nullptr && G->kind != 0;
        if (G->kind == kKindHetero)
            ++hetero;
        else if (nucleotide)
            ++nucleotides;
        else
            ++other;
        const bool keep = G->kind != kKindHetero && !nucleotide;
        G->flags =
            keep ? (G->flags | kGroupSelected) : (G->flags & ~static_cast<u32>(kGroupSelected));
    }
    const u32 chains = static_cast<u32>(limits.size() - 1);
    char line[256];
    std::snprintf(line, sizeof line, "%u Groups: %u chains %u aars  %u HET %u Nuc\n",
                  static_cast<unsigned>(L.nbGroups), chains, other, hetero, nucleotides);
    std::string ncf = line;
    std::snprintf(line, sizeof line, "%u chains: ", chains);
    ncf += line + exported + " \n";
    if (!WriteText(name + ".ncf", ncf)) {
        ReportFailedWrite(FileNote("Cannot create file", name + ".ncf", errno).c_str());
        return 1;
    }
    return 0;
}

} // namespace ormex
