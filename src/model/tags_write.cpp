// Writing the program's own tag records (the records after the atom lines of a saved layer).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fileutil.h"
#include "model/records.h"
#include "model/tags.h"
#include "model/view.h"
#include "platform/rgbcolor.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// DumpColorsTo sets this to 1 when it has written lines, and a call that writes nothing leaves it
// alone. It therefore tells whether any color record was written since the last ClearDumpedColor.
u8 hasDumpedColor = 0;

void PadTo(std::string &line, std::size_t width) {
    if (line.size() < width) line.append(width - line.size(), ' ');
}

// Five matrix lines: the record name and three "%20.10lf " numbers per row.
void WriteMatrixLines(std::string &out, const char *record, const Matrix53 &m) {
    for (int row = 0; row < 5; ++row)
        AppendFormat(out, "%s%20.10lf %20.10lf %20.10lf \n", record, m[row][0], m[row][1],
                     m[row][2]);
}

// A view takes seven lines: its name ended by a semicolon, its three numbers, and the matrix rows.
void WriteViewBlock(std::string &out, const char *name, f64 scale, f64 camera, f64 angle,
                    const Matrix53 &m) {
    AppendFormat(out, "ORMEXV %s;\n", name);
    AppendFormat(out, "ORMEXV%20.12lf %20.12lf %20.12lf\n", scale, camera, angle);
    WriteMatrixLines(out, "ORMEXV", m);
}

// "1.00 0.50 0.00 ": the three components as fractions with two decimals, each followed
// by a blank.
void AppendColor(std::string &out, const RGBColor &c) {
    char buf[48];
    for (u16 comp : {c.red, c.green, c.blue}) {
        // Components run from 0 to 65535, so 65535 gives 1.00 and 32768 gives 0.50.
        DBL2Str(comp / 65535.0, buf, 2);
        out += buf;
        out += ' ';
    }
}

// The background as a color index, the form in which groups hold their colors, so that
// DumpColorsTo can compare plain numbers.
u32 BackgroundIndex() {
    return Color2Index(Q3DbgColor);
}

// The written groups of firstLayer..lastLayer, in order, as (layer, group) pairs handed to fn.
template <typename Fn> void ForWrittenGroups(i16 firstLayer, i16 lastLayer, u8 allGroups, Fn fn) {
    for (i16 l = firstLayer; l <= lastLayer; ++l) {
        // Layers outside the table are skipped before PDB is indexed, as IsWrittenGroup does not
        // check the layer itself.
        if (l < 0 || l >= kMaxLayers) continue;
        const LayerRecord &L = PDB[l];
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            if (IsWrittenGroup(l, static_cast<u16>(g), allGroups)) fn(l, static_cast<u16>(g));
    }
}

// Writes lines of `record` holding `perLine` entries each: entries are produced by fn for
// each written group and appended after the record name.
template <typename Fn>
void WritePerGroupLines(std::string &out, const char *record, int perLine, i16 firstLayer,
                        i16 lastLayer, u8 allGroups, Fn fn) {
    std::string line;
    // The count runs on from one layer to the next, so a line can hold groups of two layers.
    int inLine = 0;
    ForWrittenGroups(firstLayer, lastLayer, allGroups, [&](i16 l, u16 g) {
        if (inLine == 0) line = record;
        fn(line, *PDB[l].groups[g]);
        if (++inLine == perLine) {
            out += line;
            out += '\n';
            inLine = 0;
        }
    });
    // The last line may be short: 45 groups at 20 per line give lines of 20, 20 and 5 entries.
    if (inLine > 0) {
        out += line;
        out += '\n';
    }
}

} // namespace

// Only a finite position can count as missing. One with a NaN or an infinity still has its atom
// line and takes a serial.
bool HasNoAtomLine(const f64 p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && IsUndefinedCoord(p);
}

// The number of leading atoms that may get a line. For an unknown amino acid without the HHT or
// OXT flag the last atom is held back, so 5 atoms give 4 slots; the test for zero keeps the
// subtraction from wrapping round.
u32 AtomLineSlots(const GroupRecord &G) {
    const bool pseudo = G.flags & (kGroupHHT | kGroupOXT);
    if (G.kind == kKindUnknownAA && !pseudo) return G.atomCount > 0 ? G.atomCount - 1u : 0u;
    return G.atomCount;
}

// One entry per atom of the group, 0 meaning that it has no line. Atoms without a line use up no
// number: with firstSerial 10 and the second of three atoms missing, the result is 10, 0, 11.
std::vector<u32> WrittenSerials(const GroupRecord &G) {
    const u32 slots = AtomLineSlots(G);
    std::vector<u32> serials(G.atomCount, 0);
    u32 next = G.firstSerial;
    for (u32 s = 0; s < slots; ++s)
        if (!HasNoAtomLine(G.coords()[s])) serials[s] = next++;
    return serials;
}

// The caller must pass a valid layer; the group number is checked here. allGroups lifts only the
// need for a selection: HHT groups and groups without any atom line stay out regardless.
bool IsWrittenGroup(i16 layer, u16 group, u8 allGroups) {
    const LayerRecord &L = PDB[layer];
    if (!L.groups || group >= L.nbGroups || !L.groups[group]) return false;
    const GroupRecord &G = *L.groups[group];
    if (G.flags & kGroupHHT) return false;
    if (!allGroups && !(G.flags & kGroupSelected)) return false;
    // A group none of whose atoms has a line is not in the file: the per-group records
    // carry no value for it, so that the values of the others reach their groups.
    const u32 slots = AtomLineSlots(G);
    for (u32 s = 0; s < slots; ++s)
        if (!HasNoAtomLine(G.coords()[s])) return true;
    return false;
}

u8 HasDumpedColor() {
    return hasDumpedColor;
}
void ClearDumpedColor() {
    hasDumpedColor = 0;
}

void WriteMoveRecord(std::string &out, i16 layer) {
    WriteMatrixLines(out, "ORMEXT", PDB[layer].moveMatrix);
}

void WriteViewRecords(std::string &out, i16 layer) {
    WriteViewBlock(out, "default", gViewScale, CameraPosZ, gViewAngle, gViewMatrix);
    const LayerRecord &L = PDB[layer];
    for (u32 v = 0; L.views && v < L.nbViews; ++v) {
        const ViewRecord &V = L.views[v];
        // The copy is ended by force, so a name that fills its whole field loses its last
        // character instead of letting the formatting read past it.
        char name[sizeof V.name];
        std::memcpy(name, V.name, sizeof name);
        name[sizeof name - 1] = 0;
        WriteViewBlock(out, name, V.viewScale, V.cameraDistance, V.viewAngle, V.matrix);
    }
}

void WriteFlagRecords(std::string &out, i16 firstLayer, i16 lastLayer, u8 allGroups) {
    // Only the low six flag bits are written, so a value is at most 63 and fits its two columns:
    // flags 0x45 give 5.
    WritePerGroupLines(
        out, "ORMEXf", 20, firstLayer, lastLayer, allGroups,
        [](std::string &line, const GroupRecord &G) { AppendFormat(line, " %2u", G.flags & 63u); });
}

void WriteBondOrderRecords(std::string &out, i16 layer, u8 allGroups) {
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        if (!IsWrittenGroup(layer, static_cast<u16>(g), allGroups)) continue;
        const GroupRecord &G = *L.groups[g];
        if (!G.bonds || G.bondCount == 0 || G.kind == kKindUnknownAA ||
            (G.flags & (kGroupHHT | kGroupOXT)))
            continue;
        char name[sizeof G.name];
        std::memcpy(name, G.name, sizeof name);
        name[sizeof name - 1] = 0;
        // The heading goes out even when no bond line follows. firstSerial is the number of the
        // first atom that has a line, even if atoms before it have none.
        AppendFormat(out, "ORMEXo %lu %s\n", static_cast<unsigned long>(G.firstSerial), name);
        const std::vector<u32> serials = WrittenSerials(G);
        for (u32 b = 0; b < G.bondCount; ++b) {
            const BondRecord &B = G.bonds[b];
            // Only orders above 1 are recorded.
            if (B.order <= 1) continue;
            // A bond of an atom left out (no position) is not named.
            const u32 a = B.atom < serials.size() ? serials[B.atom] : 0;
            // An atom index beyond the group's atoms also gives 0, so such a bond is dropped like
            // one to an atom without a line.
            const u32 p = B.partnerAtom < serials.size() ? serials[B.partnerAtom] : 0;
            if (a == 0 || p == 0) continue;
            std::string line;
            AppendFormat(line, "ORMEXo %lu %lu %d", static_cast<unsigned long>(a),
                         static_cast<unsigned long>(p), static_cast<int>(B.order));
            // "ORMEXo 12 15 2" has 14 characters and gets 31 blanks; a line already longer than 45
            // is left as it is.
            PadTo(line, 45);
            out += line;
            out += '\n';
        }
    }
}

// Works in two passes: the first finds out whether any group needs the record, the second writes
// it. The entries carry no group number and are matched by order alone, so one group with a color
// of its own makes every written group get an entry.
u8 DumpColorsTo(std::string &out, i16 layer, u16 kind, u8 allGroups, u16 mergeMode, u8 force) {
    static const char *const kRecords[4] = {"ORMEXc ", "ORMEXC ", "ORMEXR ", "ORMEXl "};
    if (kind > 3) return 0;
    // With mergeMode 1 the record covers the layers from this one through nbLayer, in one run of
    // entries.
    const i16 last = mergeMode == 1 ? nbLayer : layer;
    const u32 bg = BackgroundIndex();
    // force writes the record even if all colors equal the background, but not when there is no
    // written group.
    bool needed = force != 0;
    bool any = false;
    ForWrittenGroups(layer, last, allGroups, [&](i16 l, u16 g) {
        any = true;
        const GroupRecord &G = *PDB[l].groups[g];
        switch (kind) {
        case 0:
            needed |= G.sideColor != bg || G.backboneColor != bg;
            break;
        case 1:
            // A backbone that shares the side color needs no record of its own: with background 0
            // and both colors 5, kind 0 is written and kind 1 is not.
            needed |= G.backboneColor != bg && G.backboneColor != G.sideColor;
            break;
        case 2:
            needed |= G.ribbonColor != bg;
            break;
        default:
            needed |= G.labelColor != bg;
            break;
        }
    });
    if (!any || !needed) return 0;
    WritePerGroupLines(out, kRecords[kind], 4, layer, last, allGroups,
                       [kind](std::string &line, const GroupRecord &G) {
                           const u32 index = kind == 0   ? G.sideColor
                                             : kind == 1 ? G.backboneColor
                                             : kind == 2 ? G.ribbonColor
                                                         : G.labelColor;
                           AppendColor(line, Index2Color(index));
                       });
    hasDumpedColor = 1;
    return 1;
}

// The text is built in full before the file is touched. With a null out, the return value and the
// dumped-color flag come out just as they would with a file.
u8 DumpColors(i16 layer, FILE *out, u16 kind, u8 allGroups, u16 mergeMode, u8 force) {
    std::string text;
    u8 written = DumpColorsTo(text, layer, kind, allGroups, mergeMode, force);
    if (out && !text.empty()) std::fwrite(text.data(), 1, text.size(), out);
    return written;
}

void WriteBackgroundRecord(std::string &out) {
    std::string line = "ORMEXb ";
    AppendColor(line, Index2Color(BackgroundIndex()));
    line.pop_back(); // no blank after the last component
    out += line;
    out += '\n';
}

void WriteAlignmentRecords(std::string &out, i16 layer, u8 allGroups) {
    const LayerRecord &L = PDB[layer];
    std::string line;
    int inLine = 0;
    bool any = false;
    // Shared by the groups' columns and the two closing values, so that these continue the current
    // line.
    auto put = [&](long value) {
        if (inLine == 0) line = "ORMEXa";
        AppendFormat(line, " %5ld", value);
        if (++inLine == 10) {
            out += line;
            out += '\n';
            inLine = 0;
        }
    };
    ForWrittenGroups(layer, layer, allGroups, [&](i16 l, u16 g) {
        any = true;
        put(PDB[l].groups[g]->alignColumn);
    });
    // Without a written group nothing is output, not even the two layer values.
    if (!any) return;
    // The two values follow the last group without a mark of their own. After 9 groups, the length
    // ends the first line and the draw order stands alone on the second.
    put(L.alignLength);
    put(L.drawOrder);
    if (inLine > 0) {
        out += line;
        out += '\n';
    }
}

void WriteCodonRecords(std::string &out, i16 layer, u8 allGroups) {
    WritePerGroupLines(out, "ORMEXg", 10, layer, layer, allGroups,
                       [](std::string &line, const GroupRecord &G) {
                           AppendFormat(line, " %5d", static_cast<int>(G.codon));
                       });
}

void WriteSecondaryStructureRecords(std::string &out, i16 layer, u8 allGroups) {
    if (!(PDB[layer].flags & kLayerPredictedSS)) return;
    WritePerGroupLines(out, "ORMEXs ", 50, layer, layer, allGroups,
                       [](std::string &line, const GroupRecord &G) {
                           // The 0x400 bit is tested first, so a group with both bits set is
                           // written as 'h'.
                           line += (G.loadedSS & 0x400) ? 'h' : (G.loadedSS & 0x800) ? 's' : 'c';
                       });
}

void WriteLayerFlagRecord(std::string &out, i16 layer) {
    // The order of this table is the order of the columns in the record, so rearranging it changes
    // the file format.
    static const u32 kBits[13] = {0x400000, 0x1, 0x2000, 0x20,   0x8000,    0x4,      0x8,
                                  0x10,     0x2, 0x40,   0x4000, 0x4000000, 0x8000000};
    const LayerRecord &L = PDB[layer];
    std::string line;
    AppendFormat(line, "ORMEXi %8d", static_cast<int>(L.layerGroup));
    for (u32 bit : kBits)
        AppendFormat(line, "%2d", (L.flags & bit) ? 1 : 0);
    const bool minus = L.flags & kLayerBlinkMinus;
    const bool plus = L.flags & kLayerBlinkPlus;
    // The blink state takes three more columns: 0 for both flags, 1 for plus, -1 for minus. With
    // neither flag nothing is added and the line ends after the 13 flags.
    if (minus && plus)
        line += "  0";
    else if (plus)
        line += "  1";
    else if (minus)
        line += " -1";
    out += line;
    out += '\n';
}

void WriteTaxonRecord(std::string &out, i16 layer) {
    AppendFormat(out, "ORMEXp %8d\n", static_cast<int>(PDB[layer].taxon));
}

void WriteNameRecord(std::string &out, i16 layer) {
    const LayerRecord &L = PDB[layer];
    char name[sizeof L.name];
    std::memcpy(name, L.name, sizeof name);
    name[sizeof name - 1] = 0;
    // The mark is either 'r' or a blank, never left out, so the name starts at the eleventh
    // character in both cases.
    AppendFormat(out, "ORMEXn  %c %s\n", (L.flags & kLayerRawSequence) ? 'r' : ' ', name);
}

} // namespace ormex
