// The Tressel file: the modelling target against its template, one line per column with
// the two letters side by side (" TR " : target letter second, template letter third).
#include <cstring>
#include <string>
#include <vector>

#include "align/align_export.h"
#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/msf.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Writes the target and template alignment as text rows of two letters, and reads such text back
// into columns. Rows carry no column numbers, so loading matches letters to residues by their
// order and takes the columns from the template as it stands. A load parses the whole block and
// checks both letter sequences before it changes a layer. It then moves the target's residues,
// completes the unpaired ones and, if the preference is set, threads the target again.
constexpr const char *kTresselHeader = "#ORMEX tressel-like alignment (sequence to model/Template)";

// Gap and end marks count as no residue, and the writer turns them into blanks.
bool Letter(char c) {
    return c != '-' && c != '<' && c != '>' && c != ' ';
}

// The residues a Tressel file lists for a layer: its placed amino acids other than the
// terminal pseudo-groups, in group order (the order of their columns).
std::vector<u32> ListedResidues(i16 layer) {
    std::vector<u32> out;
    if (!LayerHasGroups(layer)) return out;
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (IsPlacedGroup(G) && !(G->flags & (kGroupHHT | kGroupOXT))) out.push_back(g);
    }
    return out;
}

// PurgeGaps comes first so that the scrollbar and window are updated for the columns it leaves.
void AfterColumnsChanged() {
    PurgeGaps();
    updateAlignScrollbar();
    ResizeAlignWindow();
    gMustRedrawWindow |= kRedrawAlignment | kRedrawLayersInfo;
}

} // namespace

std::string FormatTresselAlignment() {
    std::string out = kTresselHeader;
    out += '\n';
    const i16 raw = FindRawSequenceLayer();
    const i16 ref = gAlignRefSeq;
    out += '>';
    out += raw >= 0 ? PDB[raw].name : "";
    out += "\n>";
    out += (ref >= 0 && ref <= nbLayer) ? PDB[ref].name : "";
    out += "\n*\n";
    const i32 columns = AlignmentColumnsShown();
    // Each layer has its own cursor, carried from column to column as c rises, so the two searches
    // do not disturb each other.
    u16 rawCursor = 0, refCursor = 0;
    for (i32 c = 0; c < columns; ++c) {
        char a = raw >= 0 ? FindAAPos(raw, c, &rawCursor) : ' ';
        char b = (ref >= 0 && ref <= nbLayer) ? FindAAPos(ref, c, &refCursor) : ' ';
        if (!Letter(a)) a = ' ';
        if (!Letter(b)) b = ' ';
        // A column empty in both layers gets no row, which loses nothing because the reader counts
        // letters and not columns.
        if (a == ' ' && b == ' ') continue;
        // Target A facing template G gives " AG ", with the letters at positions 1 and 2, where
        // the loader looks for them.
        out += ' ';
        out += a;
        out += b;
        out += " \n";
    }
    out += "*\n";
    return out;
}

u32 SaveTresselAlignment(const char *path) {
    // Saving also changes the alignment on screen: gaps are purged before the text is formatted,
    // so the file matches what is then shown.
    PurgeGaps();
    updateAlignScrollbar();
    ResizeAlignWindow();
    gMustRedrawWindow |= kRedrawAlignment | kRedrawLayersInfo;
    return WriteAlignmentText(path, FormatTresselAlignment());
}

// Consumes lines through the first one that starts with '*', leaving the source at the first
// letter pair. Returns 0 when found and 1 when the text ends first.
i16 GetStartOfalignement(LineSource &src, char *line, std::size_t size) {
    while (ReadTextLine(src, line, size).got)
        if (line[0] == '*') return 0;
    return 1;
}

u32 LoadTresselAlignment(const char *path) {
    std::string why;
    FILE *f = (path && *path) ? OpenRegularFile(path, &why) : nullptr;
    if (!f) {
        ShowMessage(FileNote("Can't Open file", path ? path : "", why).c_str(), 0);
        return 1;
    }
    const i16 raw = FindRawSequenceLayer();
    const i16 ref = gAlignRefSeq;
    if (nbLayer < 0 || raw < 0 || ref < 0 || ref > nbLayer || ref == raw) {
        std::fclose(f);
        return 1;
    }
    // The letter pairs of the block between the first '*' line and the next one.
    std::vector<std::pair<char, char>> pairs;
    LineSource src(f);
    char line[1024];
    // Stays false both when the opening '*' line is absent and when the closing one is, so a
    // truncated file is refused before any layer is touched.
    bool closed = false;
    if (GetStartOfalignement(src, line, sizeof line) == 0) {
        while (ReadTextLine(src, line, sizeof line).got) {
            if (line[0] == '*') {
                closed = true;
                break;
            }
            const std::size_t n = std::strlen(line);
            // Short lines hold blanks where their letters would be.
            const char a = n > 1 ? line[1] : ' ';
            const char b = n > 2 ? line[2] : ' ';
            pairs.emplace_back(a == '\t' ? ' ' : a, b == '\t' ? ' ' : b);
        }
    }
    std::fclose(f);
    if (!closed) {
        ShowMessage("Cannot load alignement: the Tressel file ends before its closing '*' line.",
                    0);
        return 1;
    }
    // Both letter columns are checked before anything changes.
    const std::vector<u32> refResidues = ListedResidues(ref);
    const std::vector<u32> rawResidues = ListedResidues(raw);
    // Compares the k-th non-blank letter with the k-th listed residue; second = true picks the
    // target's letters. A file that stops before the layer's last residue passes, one with too
    // many letters fails. The number reported counts from 1, or is the residue count when the
    // letters outrun the layer.
    auto check = [&](bool second, const std::vector<u32> &residues, i16 layer,
                     const char *message) {
        std::size_t k = 0;
        for (const auto &p : pairs) {
            const char c = second ? p.first : p.second;
            if (c == ' ') continue;
            if (k >= residues.size() ||
                static_cast<char>(PDB[layer].groups[residues[k]]->kind) != c) {
                ShowMessage(message, 0);
                ShowMessageCode("Failed in group No ",
                                static_cast<i32>(k >= residues.size() ? residues.size() : k + 1),
                                0);
                return false;
            }
            ++k;
        }
        return true;
    };
    if (!check(false, refResidues, ref,
               "Cannot load alignement because your template looks different from the Tressel "
               "one"))
        return 1;
    if (!check(true, rawResidues, raw,
               "Cannot load alignement because your Sequence to model looks different from "
               "the Tressel one"))
        return 1;

    // The reference's OXT pseudo-groups go (they never face a residue of the target).
    LayerRecord &R = PDB[ref];
    // The selection in the reference is overwritten so that exactly its OXT groups are selected
    // for the removal.
    bool anyOxt = false;
    for (u32 g = 0; g < R.nbGroups; ++g) {
        GroupRecord *G = R.groups[g];
        const bool oxt = (G->flags & kGroupOXT) != 0;
        anyOxt |= oxt;
        if (oxt)
            G->flags |= kGroupSelected;
        else
            G->flags &= ~static_cast<u32>(kGroupSelected);
    }
    if (anyOxt) DoRemoveGroups(ref);
    // The columns the reference residues have now (the removal kept their records).
    std::vector<u16> refColumns;
    // The residues are listed afresh because indices taken before the removal may no longer point
    // at the same groups.
    for (u32 g : ListedResidues(ref))
        refColumns.push_back(PDB[ref].groups[g]->alignColumn);

    LayerRecord &Q = PDB[raw];
    std::vector<GroupRecord *> rawGroups;
    for (u32 g : rawResidues)
        rawGroups.push_back(Q.groups[g]);
    // Old columns are cleared first, so that after the pairing a residue without a partner can be
    // told by kNoColumn.
    for (u32 g = 0; g < Q.nbGroups; ++g)
        if (IsAlignedGroup(Q.groups[g])) Q.groups[g]->alignColumn = kNoColumn;
    // r and q count template and target letters separately. With template columns 4, 5, 6 and rows
    // "AG", " S", "CT", A takes column 4, the second row advances r alone, and C takes column 6.
    std::size_t r = 0, q = 0;
    for (const auto &p : pairs) {
        const bool hasRaw = p.first != ' ', hasRef = p.second != ' ';
        if (hasRaw && hasRef && r < refColumns.size() && q < rawGroups.size())
            rawGroups[q]->alignColumn = refColumns[r];
        if (hasRaw) ++q;
        if (hasRef) ++r;
    }
    bool anyPlaced = false;
    for (GroupRecord *G : rawGroups)
        anyPlaced |= G->alignColumn != kNoColumn;
    // Completion needs at least one placed residue to work from; those still at kNoColumn are left
    // to it.
    if (anyPlaced)
        AssignPos2RemainingAA(raw);
    else
        ResetAlignPos(raw); // nothing faced the template: the target keeps its own order
    // The length is raised to cover the highest column, so a residue at column 120 needs at least
    // 121. It is not lowered here.
    for (u32 g = 0; g < Q.nbGroups; ++g)
        if (IsAlignedGroup(Q.groups[g]) && Q.groups[g]->alignColumn != kNoColumn &&
            Q.groups[g]->alignColumn >= Q.alignLength)
            Q.alignLength = static_cast<u16>(Q.groups[g]->alignColumn + 1);
    AfterColumnsChanged();
    // Threading pairs residues by column, so it has to wait until the columns are final.
    if (KM_Prefs && KM_Prefs->threadAfterEdit) ThreadRefOntoQuery(ref, raw);
    return 0;
}

} // namespace ormex
