// Threading of the raw sequence onto a traced fragment in the density of the current map.
#include "maps/fragment_fit.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/text_numbers.h"
#include "core/write_failures.h"
#include "maps/density_fit.h"
#include "maps/maps.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/residue_types.h"
#include "model/rotolib.h"
#include "model/selection.h"

namespace ormex {

u32 gFragFitFrom = 0;
u32 gFragFitLength = 0;

namespace {

constexpr u16 kThreadProgressMessage = 24;
constexpr int kGlycineType = 7; // row of 'G' in aaName

// Room a fragment residue needs for any type: the largest template's slots and hydrogens.
u32 RoomForAnyType() {
    u32 room = 4;
    for (const ResidueTemplate &T : aaName)
        room = std::max<u32>(room, 4u + T.nbSideChain + T.nbHydrogens);
    return room;
}

i16 RawSequenceLayer() {
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l)
        if (PDB[l].flags & kLayerRawSequence) return l;
    return -1;
}

// The first run of consecutive selected groups: its first group and length (0: none).
void FindFragment(i16 layer, u16 *first, u16 *length) {
    *first = 0;
    *length = 0;
    const u16 g = GetFirstSelectedFromLayer(layer, 0);
    if (g == kNone16) return;
    *first = g;
    *length = static_cast<u16>(GetFirstDeselectedFromLayer(layer, static_cast<u16>(g + 1)) - g);
}

// The fragment's residues as they were: the scan works on copies of their blocks, and the
// originals go back in place at the end.
struct SavedFragment {
    std::vector<GroupRecord *> groups;
    std::vector<AtomRecord *> atoms;
};

bool WorkOnCopies(i16 layer, u16 first, u16 length, SavedFragment &saved) {
    LayerRecord &L = PDB[layer];
    const u32 room = RoomForAnyType();
    for (u16 i = 0; i < length; ++i) {
        const u16 g = static_cast<u16>(first + i);
        GroupRecord *G = L.groups[g];
        const u32 slots = std::max<u32>(room, AtomsOf(*G));
        GroupRecord *copy = NewGroupRecord(slots);
        const u32 records = std::max<u32>(AtomsOf(*G), 1);
        auto *atoms = static_cast<AtomRecord *>(std::malloc(records * sizeof(AtomRecord)));
        if (!copy || !atoms) {
            std::free(copy);
            std::free(atoms);
            return false;
        }
        std::memcpy(copy, G, GroupBlockSize(std::min<u32>(G->slotCapacity, slots)));
        copy->slotCapacity = static_cast<u16>(slots);
        std::memcpy(atoms, L.atoms[g], records * sizeof(AtomRecord));
        saved.groups.push_back(G);
        saved.atoms.push_back(L.atoms[g]);
        L.groups[g] = copy;
        L.atoms[g] = atoms;
    }
    return true;
}

void PutOriginalsBack(i16 layer, u16 first, const SavedFragment &saved) {
    LayerRecord &L = PDB[layer];
    for (std::size_t i = 0; i < saved.groups.size(); ++i) {
        const u16 g = static_cast<u16>(first + i);
        // The copies share the originals' bond lists, points and second blocks.
        std::free(L.groups[g]);
        std::free(L.atoms[g]);
        L.groups[g] = saved.groups[i];
        L.atoms[g] = saved.atoms[i];
    }
}

// A whole line of an open file without its line end; false at the end of the file.
bool ReadLine(std::FILE *f, std::string &line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return !line.empty();
}

} // namespace

void EncodeSeq(i16 layer, u32 masks[]) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!G) {
            masks[g] = kUnknownTypeBit;
            continue;
        }
        if (G->kind >= 90) {
            masks[g] = 1u; // taken as alanine
            continue;
        }
        const int t = FindTemplateByCode(static_cast<char>(G->kind));
        masks[g] = t >= 0 ? 1u << t : kUnknownTypeBit;
    }
}

void ScanRotamers(i16 layer, u16 group, std::FILE *file, FragmentPosition &record) {
    gMutation.group = group;
    record = FragmentPosition{};
    // A group without an amino acid's N, CA and C has no frame to put rotamers on: no type
    // fits there.
    const GroupRecord *B = PDB[layer].groups[group];
    if (!B || !IsAminoAcidKind(B->kind) || B->atomCount < 4 || IsUndefinedCoord(B->coords()[0]) ||
        IsUndefinedCoord(B->coords()[1]) || IsUndefinedCoord(B->coords()[2]))
        return;
    const u32 room = RoomForAnyType();
    for (int k = 0; k < kThreadTypes; ++k) {
        record.bestRotamer[k] = record.inCount[k] = record.outCount[k] = 0;
        record.score[k] = 0.0f;
        if (k == kGlycineType) {
            record.compatible |= 1u << k;
            continue;
        }
        const ResidueTemplate &T = aaName[k];
        RotamerFit fit;
        if (SetResidueType(layer, group, k, room)) {
            const GroupRecord *G = PDB[layer].groups[group];
            InitRotamerLib(static_cast<u16>(T.code), static_cast<i32>(G->flags));
            // A type whose block is empty for this secondary structure is scored nowhere: it
            // is reported with no atom inside and does not fit.
            if (gMutation.rotamerCount > 0) fit = ScanRotamerFits(layer, group);
        }
        const bool compatible = fit.inside > fit.outside || fit.score > 0.0f;
        if (compatible) record.compatible |= 1u << k;
        record.bestRotamer[k] = fit.rotamer;
        record.inCount[k] = fit.inside;
        record.outCount[k] = fit.outside;
        record.score[k] = fit.score;
        if (file)
            std::fprintf(file, "/%c: bestRot=%4d  nbIn=%4d nbOut=%4d  avdDist=%6.2f  %c\n", T.code,
                         fit.rotamer, fit.inside, fit.outside, static_cast<f64>(fit.score),
                         compatible ? '*' : ' ');
    }
}

i32 ExtractCompatibleSeq(u16 sequenceLength, u16 fragmentLength, const u32 sequenceMasks[],
                         const FragmentPosition records[], std::FILE *file) {
    if (fragmentLength == 0 || sequenceLength < fragmentLength) return 0;
    i32 count = 0;
    std::string letters, rotamers;
    for (u32 s = 0; s + fragmentLength <= sequenceLength; ++s) {
        u32 matches = 0;
        bool unknown = false;
        for (u32 i = 0; i < fragmentLength; ++i) {
            if (records[i].compatible & sequenceMasks[s + i]) ++matches;
            if (sequenceMasks[s + i] & kUnknownTypeBit) unknown = true;
        }
        // A residue outside the residue table has no letter and no rotamer to write in the
        // list's fixed columns: its windows are left out.
        if (matches + 1 < fragmentLength || unknown) continue;
        letters.clear();
        rotamers.clear();
        i32 in = 0, out = 0;
        f32 score = 0.0f;
        for (u32 i = 0; i < fragmentLength; ++i) {
            int k = 0;
            while (k < kThreadTypes && !(sequenceMasks[s + i] & (1u << k)))
                ++k;
            if (k >= kThreadTypes) k = 0;
            letters.push_back(aaName[k].code);
            in += records[i].inCount[k];
            out += records[i].outCount[k];
            score += records[i].score[k];
            char field[16];
            std::snprintf(field, sizeof field, "  %4d", records[i].bestRotamer[k]);
            rotamers += field;
        }
        std::fprintf(file, "%s%s  mismatch:%2d In:%5d Out:%5d Score:%8.2f\n", letters.c_str(),
                     rotamers.c_str(), static_cast<int>(fragmentLength - matches), in, out,
                     static_cast<f64>(score));
        ++count;
    }
    return count;
}

i32 SortCompatibleSeq(u32 count, u16 fragmentLength) {
    struct Candidate {
        long position;
        f32 score;
    };
    std::vector<Candidate> table;
    try {
        table.reserve(count);
    } catch (const std::bad_alloc &) {
        ShowMessage("Sorry, not enough memory to sort results.", 0);
        return 1;
    }
    const std::string tmpPath = SetFilePath(gTempParID, "bestfit.tmp");
    std::FILE *in = tmpPath.empty() ? nullptr : std::fopen(tmpPath.c_str(), "rb");
    if (!in) {
        ShowMessage(FileNote("Sorry, can't open result file", tmpPath, errno).c_str(), 0);
        return 1;
    }
    std::string header, line;
    ReadLine(in, header);
    const std::size_t scoreColumn = 7u * fragmentLength + 39;
    for (;;) {
        const long at = std::ftell(in);
        if (!ReadLine(in, line)) break;
        if (line.empty() || line[0] == '/' || line.size() <= scoreColumn) continue;
        table.push_back({at, std::strtof(line.c_str() + scoreColumn, nullptr)});
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    const std::string txtPath = SetFilePath(gTempParID, "bestfit.txt");
    std::FILE *outFile = txtPath.empty() ? nullptr : std::fopen(txtPath.c_str(), "wb");
    if (!outFile) {
        ReportFailedWrite(FileNote("Sorry, can't write result file", txtPath, errno).c_str());
        std::fclose(in);
        return 1;
    }
    std::fprintf(outFile, "%s\n", header.c_str());
    const std::size_t restColumn = 7u * fragmentLength + 2;
    for (const Candidate &c : table) {
        std::fseek(in, c.position, SEEK_SET);
        ReadLine(in, line);
        const std::string word = line.substr(0, line.find(' '));
        std::fprintf(outFile, "%s %s%s\n", word.c_str(), line.c_str() + restColumn,
                     line.substr(fragmentLength, 6u * fragmentLength).c_str());
    }
    std::fclose(in);
    const bool failedWrite = std::ferror(outFile) != 0;
    errno = 0;
    const bool written = std::fclose(outFile) == 0 && !failedWrite;
    if (!written) {
        ReportFailedWrite(FileNote("Sorry, can't write result file", txtPath, errno).c_str());
        return 1;
    }
    return 0;
}

u32 FindPossibleRotamers(i16 layer) {
    const i16 raw = nbLayer >= 0 ? RawSequenceLayer() : -1;
    if (raw < 0) {
        ShowMessage("Please, load the sequence of the protein you are solving with the 'load raw "
                    "sequence' item of the 'Kelda-Model' menu.",
                    0);
        return 0;
    }
    if (layer == raw) {
        ShowMessage("The current layer contains the raw sequence. Select the layer that contains "
                    "the poly-Alanine",
                    0);
        return 0;
    }
    if (!LayerHasGroups(layer)) return 0;
    u16 first = 0, length = 0;
    FindFragment(layer, &first, &length);
    if (length == 0) {
        ShowMessage("Please Select a backbone fragment first.", 0);
        return 0;
    }
    if (length < 2) {
        ShowMessage("Please Select at least two consecutive residues. (4 or 5 are good numbers)",
                    0);
        return 0;
    }
    const u16 sequenceLength = PDB[raw].nbGroups;
    auto *masks = static_cast<u32 *>(std::calloc(sequenceLength ? sequenceLength : 1, sizeof(u32)));
    if (!masks) {
        ShowMessage("Sorry, not enough memory to hold sequence to fit", 0);
        return 0;
    }
    auto *records = static_cast<FragmentPosition *>(std::calloc(length, sizeof(FragmentPosition)));
    if (!records) {
        ShowMessage("Sorry, not enough memory to hold temp. data", 0);
        std::free(masks);
        return 0;
    }
    const std::string tmpPath = SetFilePath(gTempParID, "bestfit.tmp");
    std::FILE *file = tmpPath.empty() ? nullptr : std::fopen(tmpPath.c_str(), "wb");
    if (!file) {
        ReportFailedWrite(FileNote("Sorry, can't create temp. file", tmpPath, errno).c_str());
        std::free(records);
        std::free(masks);
        return 0;
    }
    EncodeSeq(raw, masks);
    std::fprintf(file, "#FRAGMENTS %d %d \n", first, length);
    gMutation.layer = layer;
    // The energy's exclusion lists name atoms of the residues the scan retypes.
    DestroyExclusionLists(layer);
    SavedFragment saved;
    const bool scored = WorkOnCopies(layer, first, length, saved);
    if (scored) {
        LongJob job(kThreadProgressMessage);
        {
            DensityFitScope scope(kRotamerFitHalfSize);
            for (u16 i = 0; i < length; ++i) {
                const u16 g = static_cast<u16>(first + i);
                ScanRotamers(layer, g, file, records[i]);
                std::fputc('/', file);
                for (int k = 0; k < kThreadTypes; ++k)
                    if (records[i].compatible & (1u << k)) std::fputc(aaName[k].code, file);
                std::fputs("\n/----------------------------------------------\n", file);
                if (job.Cancelled(length, i)) break;
            }
        }
        job.End();
    }
    // The residues of the fragment are left as the user traced them: the list's lines
    // rebuild them on request.
    PutOriginalsBack(layer, first, saved);
    const i32 count = ExtractCompatibleSeq(sequenceLength, length, masks, records, file);
    std::free(records);
    std::free(masks);
    const bool failedWrite = std::ferror(file) != 0;
    errno = 0;
    const bool closed = std::fclose(file) == 0 && !failedWrite;
    if (!closed) {
        ReportFailedWrite(FileNote("Sorry, can't create temp. file", tmpPath, errno).c_str());
        return 0;
    }
    if (count <= 0) {
        ShowMessage("Sorry, no fragment fits well.", 0);
        return 0;
    }
    if (SortCompatibleSeq(static_cast<u32>(count), length) != 0) return 0;
    return static_cast<u32>(count);
}

// The word the first line of a fragment list starts with.
constexpr char kHead[] = "#FRAGMENTS";

bool ReadFragmentHeader(const char *line, u32 *first, u32 *length) {
    if (!line || std::strncmp(line, kHead, sizeof kHead - 1) != 0) return false;
    i64 from = 0, count = 0;
    const char *end = nullptr;
    if (!ScanInteger(line + sizeof kHead - 1, 0, 65534, &from, &end) ||
        !ScanInteger(end, 1, 65535 - from, &count))
        return false;
    *first = static_cast<u32>(from);
    *length = static_cast<u32>(count);
    return true;
}

void ShowFragmentFit(u16 layer, char *line, u32 lineNumber) {
    if (!line || std::strncmp(line, kHead, sizeof kHead - 1) == 0) return;
    const i16 l = static_cast<i16>(layer);
    if (!LayerHasGroups(l)) return;
    LayerRecord &L = PDB[l];
    const u32 first = gFragFitFrom, length = gFragFitLength;
    const auto refuse = [&](const char *what) { ShowLineMessage(what, lineNumber, line, "list"); };
    // The fragment is checked in 64 bits: a start and a length whose sum passes 2^32 never
    // wrap round into the layer.
    if (static_cast<u64>(first) + length > L.nbGroups) {
        refuse("This file does not correpond to the current layer: would have to fit a "
               "fragment beyond the end of the peptide");
        return;
    }
    char letters[1024] = {0};
    if (std::sscanf(line, "%1023s", letters) != 1) return;
    const std::size_t n = std::strlen(letters);
    const std::size_t lineLength = std::strlen(line);
    std::vector<int> types(n);
    std::vector<u16> rotamers(n, 0);
    bool fits = n == length && n > 0;
    for (std::size_t i = 0; fits && i < n; ++i) {
        const u16 g = static_cast<u16>(first + i);
        const GroupRecord *G = L.groups[g];
        types[i] = FindTemplateByCode(letters[i]);
        const std::size_t column = n + 46 + 6 * i;
        unsigned short rot = 0;
        if (types[i] < 0 || !G || !IsAminoAcidKind(G->kind) || G->atomCount < 4 ||
            (G->flags & (kGroupHHT | kGroupOXT)) || column >= lineLength ||
            !ScanInteger(line + column, &rot)) {
            fits = false;
            break;
        }
        rotamers[i] = rot;
        if (aaName[types[i]].nbSideChain == 0) continue;
        InitRotamerLib(static_cast<u16>(letters[i]), static_cast<i32>(G->flags));
        if (rot >= gMutation.rotamerCount) fits = false;
    }
    if (!fits) {
        refuse("This line does not fit the current layer: its residue letters or rotamer "
               "numbers do not match the fragment of the list.");
        return;
    }
    gMutation.layer = l;
    std::free(L.hbonds);
    L.hbonds = nullptr;
    L.nbHbonds = 0;
    DestroyExclusionLists(l);
    for (std::size_t i = 0; i < n; ++i) {
        const u16 g = static_cast<u16>(first + i);
        if (L.nbHydrogens) RemoveHFromGroup(l, g);
        if (!SetResidueType(l, g, types[i], 0)) {
            ShowMessage("Sorry, not enough memory for temp buffer", 0);
            break;
        }
        gMutation.group = g;
        GroupRecord *G = L.groups[g];
        if (G->atomCount <= 4) continue;
        InitRotamerLib(static_cast<u16>(letters[i]), static_cast<i32>(G->flags));
        PlaceLibraryRotamer(l, g, gMutation.firstAtom, rotamers[i]);
        gMutation.currentRotamer = rotamers[i];
    }
    L.flags |= kLayerRecomputeH | kLayerRebuildTopology;
}

} // namespace ormex
