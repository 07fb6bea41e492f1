// The alignment's text files: formatted alignment, FASTA, gapped FASTA, correspondence
// table and the remote exchange request and answer.
#include "align/align_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "align/secondary_structure.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/text_numbers.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "model/codons.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool Terminal(const GroupRecord *G) {
    return (G->flags & (kGroupHHT | kGroupOXT)) != 0;
}
bool Loaded(i16 l) {
    return l >= 0 && l <= nbLayer && l < kMaxLayers;
}

i32 LongestAlignment() {
    i32 longest = 0;
    for (i16 l = 0; Loaded(l); ++l)
        longest = std::max<i32>(longest, PDB[l].alignLength);
    return longest;
}

void AppendCodon(std::string &out, u16 codon) {
    const char *c = codonTable[codon < kNbCodons ? codon : kNbCodons - 1].codon;
    out.append(c, 3);
}

// The letters the exports use: residues of the 23 matrix letters compare by wgts.
bool SimilarByMatrix(char a, char b) {
    const int ia = MatrixLetterIndex(static_cast<u8>(a));
    const int ib = MatrixLetterIndex(static_cast<u8>(b));
    return ia >= 0 && ib >= 0 && wgts[ib][ia] >= static_cast<f32>(gSimilarityCutoff);
}

// Compares one line's characters with the reference's at every column whose mark is not
// blank yet: '*' equal, '.' similar by the matrix, blank otherwise and wherever the reference
// shows a blank. A blank mark is final, and a '.' is not raised to '*' by a later line.
void AddSimilarityMarks(std::vector<char> &marks, const std::vector<char> &ref,
                        const std::vector<char> &line) {
    for (std::size_t k = 0; k < marks.size(); ++k) {
        if (marks[k] == ' ') continue;
        const char a = line[k];
        const char r = ref[k];
        char m = ' ';
        if (r != ' ' && a == r)
            m = '*';
        else if (r != ' ' && SimilarByMatrix(a, r))
            m = '.';
        if (m == ' ' || marks[k] == '?' || (marks[k] == '*' && m == '.')) marks[k] = m;
    }
}

// Where each layer's groups of the next block start: the columns of a layer increase with
// its groups, so a block's search starts where the previous block's ended, and every group
// is passed once over the whole export (it used to start again at the first group for every
// column of some modes and every block of the others).
class ColumnCursors {
  public:
    // The characters of one layer over columns [from, from + n) in the current mode; `from`
    // never decreases from one call to the next for a layer.
    // The first group of the layer at or after the columns before `from` (after Chars).
    u32 Start(i16 layer) { return start_[layer]; }

    std::vector<char> Chars(i16 layer, i32 from, i32 n) {
        std::vector<char> out(static_cast<std::size_t>(n));
        u32 &cursor = start_[layer];
        const LayerRecord *L = LayerHasGroups(layer) ? &PDB[layer] : nullptr;
        // Skips the groups before a column (those without one are skipped by the search too).
        auto skipBefore = [&](u32 at, i32 column) {
            while (L && at < L->nbGroups &&
                   (L->groups[at]->alignColumn == kNoColumn || L->groups[at]->alignColumn < column))
                ++at;
            return at;
        };
        cursor = skipBefore(cursor, from);
        u32 at = cursor;
        for (i32 k = 0; k < n; ++k) {
            at = skipBefore(at, from + k);
            u16 c = static_cast<u16>(std::min<u32>(at, 0xFFFF));
            out[k] = FindAAPos(layer, from + k, &c);
        }
        return out;
    }

  private:
    std::map<i16, u32> start_;
};

} // namespace

u32 WriteAlignmentText(const char *path, const std::string &text) {
    const bool ok =
        path && *path &&
        ReplaceFileAtomically(ResolveWriteTarget(path), [&](int fd, const std::string &) {
            return WriteAllToFd(fd, text.data(), text.size());
        });
    if (!ok) {
        ReportFailedWrite(
            FileNote("Cannot create file", DisplayPathOf(path ? path : ""), errno).c_str());
        return 1;
    }
    return 0;
}

i32 AlignmentColumnsShown() {
    return std::max<i32>(LongestAlignment(), AlignWindowVisibleColumns());
}

void WriteSeqName(i16 layer, i32 firstColumn, u16 width, bool numbered, std::string &out,
                  u32 fromGroup) {
    char name[17];
    std::snprintf(name, sizeof name, "%-16.16s", Loaded(layer) ? PDB[layer].name : "");
    out += name;
    out += "  ";
    if (!gWriteAAnb) return;
    if (numbered && LayerHasGroups(layer)) {
        const LayerRecord &L = PDB[layer];
        for (u32 g = fromGroup; g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!IsPlacedGroup(G) || G->kind == 'X' || Terminal(G)) continue;
            if (G->alignColumn < firstColumn || G->alignColumn >= firstColumn + width) continue;
            // the number as the structure has it (a negative one too), in the same columns
            AppendFormat(out, "%-4d ", std::atoi(G->resNum));
            return;
        }
    }
    out += "     ";
}

std::string FormatAlignedSeq(u16 perLineIn) {
    const u16 perLine = std::clamp<u16>(perLineIn, 1, 2048);
    std::string out;
    if (gDrawSStruct)
        for (i16 l = 0; Loaded(l); ++l)
            DetectSS(l);
    out += '\n';
    const i32 total = AlignmentColumnsShown();
    if (total <= 0 || nbLayer < 0) return out;
    UpdateDrawOrder();
    const i16 raw = FindRawSequenceLayer();
    const i16 ref = gAlignRefSeq;
    const bool codonLayout = (gAlignWindowDrawStyle & 0x1) != 0;
    // The lines of a pass: the raw sequence, the reference, then the others in draw order.
    std::vector<i16> others;
    for (i16 l : OrdinaryLayersInDrawOrder())
        if (l != ref && l != raw) others.push_back(l);
    std::vector<u32> modes = {0};
    if (codonLayout) modes.push_back(0xFFFFFFFFu);
    if (gDrawSStruct) modes.push_back(1);
    if (gDrawSelection) modes.push_back(2);
    const bool spaced = gSpaceEach10aa && perLine % 10 == 0;
    ColumnCursors cursors;
    auto ColumnChars = [&](i16 layer, i32 from, i32 n) { return cursors.Chars(layer, from, n); };

    for (i32 first = 0; first < total; first += perLine) {
        for (std::size_t p = 0; p < modes.size(); ++p) {
            const u32 mode = modes[p];
            const bool letters = mode == 0;
            DumpingSSinfos = mode;
            auto entry = [&](std::string &line, i32 k, char ch) {
                if (spaced && (first + k) % 10 == 0) line += ' ';
                if (mode == 0xFFFFFFFFu) {
                    AppendCodon(line, static_cast<u8>(ch));
                } else if (codonLayout) {
                    line += ' ';
                    line += ch;
                    line += ' ';
                } else {
                    line += ch;
                }
            };
            // The characters a line shows before the dots: the raw-sequence and reference
            // lines (own) show both terminal pseudo-groups as blanks, the other lines the
            // N-terminal one as a blank and the C-terminal one as '-'; in the codon pass a
            // terminal pseudo-group writes the gap codon.
            auto shownChars = [&](i16 l, bool own) {
                std::vector<char> chars = ColumnChars(l, first, perLine);
                if (mode == 0xFFFFFFFFu) {
                    // Codon indices 60 and 62 are the codes of '<' and '>': the terminal
                    // pseudo-groups are told by the letters of the same columns.
                    DumpingSSinfos = 0;
                    const std::vector<char> letterChars = ColumnChars(l, first, perLine);
                    DumpingSSinfos = mode;
                    for (i32 k = 0; k < perLine; ++k)
                        if (letterChars[k] == '<' || letterChars[k] == '>') chars[k] = 65;
                    return chars;
                }
                for (char &ch : chars)
                    if (ch == '<' || ch == '>') ch = own || ch == '<' ? ' ' : '-';
                return chars;
            };
            const std::vector<char> refShown =
                Loaded(ref) ? shownChars(ref, true) : std::vector<char>(perLine, ' ');
            auto writeLine = [&](i16 l, const std::vector<char> &chars, bool own,
                                 bool leadingFeed) {
                if (leadingFeed) out += '\n';
                WriteSeqName(l, first, perLine, letters, out, cursors.Start(l));
                for (i32 k = 0; k < perLine; ++k) {
                    char ch = chars[k];
                    if (!own && letters && gAlignWithDots && ch != ' ' && ch != '-' &&
                        ch == refShown[k])
                        ch = '.';
                    entry(out, k, ch);
                }
            };
            // Each line's characters are read once: for the line, then for the marks.
            std::vector<char> rawShown;
            if (raw >= 0) {
                rawShown = shownChars(raw, true);
                writeLine(raw, rawShown, true, false);
            }
            if (Loaded(ref)) writeLine(ref, refShown, true, true);
            std::vector<std::vector<char>> othersShown;
            for (i16 l : others) {
                othersShown.push_back(shownChars(l, false));
                writeLine(l, othersShown.back(), false, true);
            }
            if (letters && gDrawSimilarity && nbLayer > 0 && Loaded(ref)) {
                // The marks compare the characters the lines show (before the dots): a
                // column the reference shows as a blank is marked blank.
                std::vector<char> marks(perLine, '?');
                for (const std::vector<char> &shown : othersShown)
                    AddSimilarityMarks(marks, refShown, shown);
                if (raw >= 0) AddSimilarityMarks(marks, refShown, rawShown);
                out += '\n';
                out.append(18, ' ');
                if (gWriteAAnb) out.append(5, ' ');
                for (i32 k = 0; k < perLine; ++k)
                    entry(out, k, marks[k]);
            }
            const bool last = p + 1 == modes.size();
            if (p == 0 && !last && perLine < 2000) out += '\n';
            if (last) {
                if (modes.size() == 1) {
                    out += "\n\n";
                } else {
                    out += '\n';
                    if (perLine < 2000) out += "\n\n";
                }
            }
        }
    }
    DumpingSSinfos = 0;
    return out;
}

u32 DumpAlignedSeq(const char *path, u16 perLine) {
    return WriteAlignmentText(path, FormatAlignedSeq(perLine));
}

std::string FastaRecord(i16 layer, u32 perLine) {
    std::string out = ">";
    if (!Loaded(layer)) return out + "\n\n";
    out += PDB[layer].name;
    out += '\n';
    if (perLine == 0) perLine = 1;
    u32 n = 0;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsPlacedGroup(G) || Terminal(G)) continue;
        out += static_cast<char>(G->kind);
        if (++n % perLine == 0) out += '\n';
    }
    out += '\n';
    return out;
}

u32 DumpFastA(std::FILE *stream) {
    if (!stream) return 0;
    const std::string text = FastaRecord(FindRawSequenceLayer(), 50);
    std::fwrite(text.data(), 1, text.size(), stream);
    return 0;
}

u32 DumpSeq(i16 layer, const char *path) {
    return WriteAlignmentText(path, FastaRecord(layer, std::max<u32>(1, gNbAAperLine)));
}

std::string FormatGappedFasta(u32 codons) {
    std::string out;
    i32 maxColumn = -1;
    for (i16 l = 0; Loaded(l); ++l)
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g)
            if (IsPlacedGroup(PDB[l].groups[g]))
                maxColumn = std::max<i32>(maxColumn, PDB[l].groups[g]->alignColumn);
    const i32 perLine = codons ? 20 : 50;
    for (i16 l = 0; Loaded(l); ++l) {
        const LayerRecord &L = PDB[l];
        out += '>';
        out += L.name;
        out += '\n';
        // The layer's residue at each column, in one walk.
        std::vector<const GroupRecord *> at(static_cast<std::size_t>(maxColumn + 1), nullptr);
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
            if (IsPlacedGroup(L.groups[g]) && L.groups[g]->alignColumn <= maxColumn)
                at[L.groups[g]->alignColumn] = L.groups[g];
        for (i32 c = 0; c <= maxColumn; ++c) {
            const GroupRecord *G = at[c];
            const bool residue = G && !Terminal(G);
            if (codons)
                out += residue
                           ? std::string(codonTable[G->codon < kNbCodons ? G->codon : 64].codon, 3)
                           : std::string("---");
            else
                out += residue ? static_cast<char>(G->kind) : '-';
            if ((c + 1) % perLine == 0 || c == maxColumn) out += '\n';
        }
    }
    return out;
}

u32 DumpGappedFasta(const char *path, u32 codons) {
    return WriteAlignmentText(path, FormatGappedFasta(codons));
}

std::string FormatSelectedCorrespondTable() {
    std::vector<i16> rows;
    i32 maxColumn = -1;
    for (i16 l = 0; Loaded(l); ++l) {
        if (!(PDB[l].flags & kLayerMarked)) continue;
        rows.push_back(l);
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g)
            if (IsPlacedGroup(PDB[l].groups[g]))
                maxColumn = std::max<i32>(maxColumn, PDB[l].groups[g]->alignColumn);
    }
    const std::size_t width = static_cast<std::size_t>(maxColumn + 1);
    std::vector<std::vector<const GroupRecord *>> at(rows.size(),
                                                     std::vector<const GroupRecord *>(width));
    std::vector<bool> used(width, false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LayerRecord &L = PDB[rows[r]];
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!IsPlacedGroup(G)) continue;
            at[r][G->alignColumn] = G;
            if (G->flags & kGroupSelected) used[G->alignColumn] = true;
        }
    }
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += PDB[rows[r]].name;
        out += '\t';
        for (std::size_t c = 0; c < width; ++c) {
            if (!used[c]) continue;
            const GroupRecord *G = at[r][c];
            if (!G || Terminal(G)) {
                out += "-\t\t";
                continue;
            }
            char num[sizeof G->resNum + 1];
            std::snprintf(num, sizeof num, "%.*s", static_cast<int>(sizeof G->resNum), G->resNum);
            AppendFormat(out, "%c%s\t%c\t", static_cast<char>(G->kind), num,
                         (G->flags & kGroupSelected) ? '*' : ' ');
        }
        out += '\n';
    }
    return out;
}

u32 DumpSelectedCorrespondTable(const char *path) {
    return WriteAlignmentText(path, FormatSelectedCorrespondTable());
}

bool SelectedColumnRange(i32 *lo, i32 *hi) {
    i32 a = -1, b = -1;
    for (i16 l = 0; Loaded(l); ++l)
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (!IsPlacedGroup(G) || !(G->flags & kGroupSelected)) continue;
            if (a < 0 || G->alignColumn < a) a = G->alignColumn;
            b = std::max<i32>(b, G->alignColumn);
        }
    if (b <= 0) return false;
    *lo = a;
    *hi = b;
    return true;
}

std::string FormatAlignSelectionRequest(i32 lo, i32 hi) {
    std::string out;
    for (i16 l = 0; Loaded(l); ++l) {
        AppendFormat(out, ">%d %d %d %s\n", l, lo, hi, PDB[l].name);
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (IsPlacedGroup(G) && G->alignColumn >= lo && G->alignColumn <= hi)
                out += static_cast<char>(G->kind);
        }
        out += '\n';
    }
    return out;
}

namespace {

struct AnswerRecord {
    i32 layer = 0, lo = 0, hi = 0;
    std::string letters;
};

// The groups of a layer whose column lies in lo..hi, in group order.
std::vector<u32> GroupsInRange(i16 layer, i32 lo, i32 hi) {
    std::vector<u32> out;
    for (u32 g = 0; PDB[layer].groups && g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (IsPlacedGroup(G) && G->alignColumn >= lo && G->alignColumn <= hi) out.push_back(g);
    }
    return out;
}

// Whether every layer's placed columns strictly increase below its length.
bool ColumnsConsistent() {
    for (i16 l = 0; Loaded(l); ++l) {
        i32 prev = -1;
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (!IsPlacedGroup(G)) continue;
            if (G->alignColumn <= prev || G->alignColumn >= PDB[l].alignLength) return false;
            prev = G->alignColumn;
        }
    }
    return true;
}

} // namespace

u32 UpdateAlignmentSelection(const char *path) {
    std::string why;
    FILE *f = path ? OpenRegularFile(path, &why) : nullptr;
    if (!f) {
        std::string text = "Can't open file:  ";
        text += path ? path : "";
        text += " (" + why + ")";
        ShowMessage(text.c_str(), 0);
        return 1;
    }
    std::vector<AnswerRecord> records;
    LineSource src(f);
    char line[1024];
    bool inRecord = false;
    while (ReadTextLine(src, line, sizeof line).got) {
        if (line[0] == '>') {
            AnswerRecord r;
            inRecord = ScanIntegers(line + 1, nullptr, &r.layer, &r.lo, &r.hi) == 3 &&
                       r.layer >= 0 && r.layer <= nbLayer && r.lo >= 0 && r.hi >= r.lo &&
                       r.hi <= static_cast<i32>(kMaxColumn);
            if (inRecord) records.push_back(r);
            continue;
        }
        if (!inRecord) continue;
        for (const char *p = line; *p; ++p)
            if (*p != ' ' && *p != '\t' && records.back().letters.size() < 65535)
                records.back().letters += *p;
    }
    std::fclose(f);
    if (records.empty()) {
        ShowMessage("Error Processing Output. Check File AlignSelectionResult.txt in the temp "
                    "folder for details.",
                    0);
        OpenNewTextWindowAt(path);
        return 1;
    }
    // Every record is checked against the residues of its range before anything moves.
    for (const AnswerRecord &r : records) {
        const std::vector<u32> groups = GroupsInRange(static_cast<i16>(r.layer), r.lo, r.hi);
        std::size_t k = 0;
        bool same = true;
        for (char ch : r.letters) {
            if (ch == '-') continue;
            if (k >= groups.size() || ch != static_cast<char>(PDB[r.layer].groups[groups[k]]->kind))
                same = false;
            ++k;
        }
        if (!same || k != groups.size()) {
            std::string text = "The realigned sequence of layer ";
            text += PDB[r.layer].name;
            text += " differs from its residues in the selected columns: the alignment was not "
                    "changed.";
            ShowMessage(text.c_str(), 0);
            return 1;
        }
    }
    std::vector<std::vector<u16>> before(static_cast<std::size_t>(nbLayer + 1));
    std::vector<u16> lengths;
    for (i16 l = 0; Loaded(l); ++l) {
        lengths.push_back(PDB[l].alignLength);
        for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g)
            before[l].push_back(PDB[l].groups[g]->alignColumn);
    }
    auto restore = [&]() {
        for (i16 l = 0; Loaded(l); ++l) {
            PDB[l].alignLength = lengths[l];
            for (u32 g = 0; PDB[l].groups && g < PDB[l].nbGroups; ++g)
                PDB[l].groups[g]->alignColumn = before[l][g];
        }
    };
    bool ok = true;
    const AnswerRecord &first = records.front();
    const i32 grow = static_cast<i32>(first.letters.size()) - (first.hi - first.lo + 1);
    if (grow > 0)
        ok = ShiftAllRight(static_cast<u16>(std::min(grow, 0xFFFF)), first.hi + 1, 0) == 0;
    for (std::size_t n = 0; ok && n < records.size(); ++n) {
        const AnswerRecord &r = records[n];
        const i16 l = static_cast<i16>(r.layer);
        // The groups of the range as they were when the record was checked.
        std::vector<u32> groups;
        for (u32 g = 0; g < before[l].size(); ++g)
            if (IsAlignedGroup(PDB[l].groups[g]) && before[l][g] != kNoColumn &&
                before[l][g] >= r.lo && before[l][g] <= r.hi)
                groups.push_back(g);
        i32 c = r.lo;
        std::size_t k = 0;
        for (char ch : r.letters) {
            if (ch != '-') {
                if (c > static_cast<i32>(kMaxColumn)) {
                    ok = false;
                    break;
                }
                PDB[l].groups[groups[k++]]->alignColumn = static_cast<u16>(c);
            }
            ++c;
        }
        PDB[l].alignLength =
            static_cast<u16>(std::min<i32>(std::max<i32>(PDB[l].alignLength, c), 0xFFFF));
    }
    if (!ok || !ColumnsConsistent()) {
        restore();
        ShowMessage("The realigned columns do not fit the alignment: the alignment was not "
                    "changed.",
                    0);
        return 1;
    }
    updateAlignScrollbar();
    return 0;
}

} // namespace ormex
