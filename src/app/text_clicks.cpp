// Clicks in the text windows: a click on a line acts on what the line says. Result lists
// apply their result, PDB records and residue mentions centre the view on the residue, links
// import the entry they name, feature-table lines select their residues, and BLAST reports
// select lines for a later import of all selected hits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/clients.h"
#include "app/crystal_records.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/text_numbers.h"
#include "maps/fragment_fit.h"
#include "measure/centring.h"
#include "model/disulfide.h"
#include "model/find_sequence.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/serials.h"
#include "model/structure_undo.h"
#include "modelling/loop_lists.h"
#include "settings/settings.h"

namespace ormex {

// Motif hits of "#SEARCH3D" lists (text_lists.cpp).
void DoMotifHitClick(u16 slot, u32 line, u32 modifiers);

namespace {

// These bits arrive in the same modifiers word as kClickFirst and kDeselectMode, so a new bit here
// must not overlap either of them.
constexpr u32 kShift = 0x1, kOption = 0x2, kControl = 0x4, kCommand = 0x8;

bool StartsWith(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}

// nbLayer is the index of the last layer, not a count: 0 means that one layer is loaded, and a
// negative value means none. Loops over the layers therefore run to l <= nbLayer.
bool LayerLoaded() {
    return nbLayer >= 0;
}

// Column k of a line, a blank past its end.
char Column(const char *line, size_t k) {
    // The length test comes first because records may be cut short: a column behind the terminator
    // would otherwise be read from whatever the buffer held before.
    return k < std::strlen(line) ? line[k] : ' ';
}

// An entry of lineStart holds both the line's offset in the file and its selected bit. Code that
// needs the offset must mask the entry with kLineOffsetMask, or a selected line would give a wrong
// position.
bool IsLineSelected(const TextFileRecord &t, u32 k) {
    return (t.lineStart[k] & kLineSelectedBit) != 0;
}
void SetLineSelected(TextFileRecord &t, u32 k, bool on) {
    // Clearing keeps the offset bits alone, so a further flag stored outside kLineOffsetMask would
    // be lost here together with the selection.
    if (on)
        t.lineStart[k] |= kLineSelectedBit;
    else
        t.lineStart[k] &= kLineOffsetMask;
}

// Steps after one or more imports: the new layers are drawn, the lists follow.
void AfterImport(u16 slot) {
    // The redraw bits are or-ed in, so requests already waiting are kept. Callers come here only
    // after the import calls, as the redraw concerns what those have loaded.
    gMustRedrawWhichText = slot;
    gMustRedrawWindow |= 0x91;
    gAnswerString[0] = 0;
    gMustRedrawWindow |= 0x824;
}

// Shift or Control matters for accession links alone, where it turns kind 9 into 8. Feature and
// plain links have no import kind and would give 0, so LinkHandling deals with them before it
// asks.
u32 ImportKindOf(u16 linkKind, u32 modifiers) {
    switch (linkKind) {
    case kLinkAccession:
        return (modifiers & (kShift | kControl)) ? 8 : 9;
    case kLinkPdbChain:
        return 6;
    case kLinkPdbCode:
        return 1;
    case kLinkProsite:
        return 11;
    default:
        return 0;
    }
}

// Takes the 27 characters that ParseLine marks as a feature link and reads the two residue numbers
// behind the first 13. With "FT   HELIX        12     25" the selection runs from residue 12 to
// 25. A link without exactly two integers changes nothing. Shift or Control passes 1 as the last
// argument of SelectResNumFromTo, a plain click 0.
void SelectFeature(const char *link, u32 modifiers) {
    i32 from = 0, to = 0;
    if (std::strlen(link) < 13 || ScanIntegers(link + 13, nullptr, &from, &to) != 2) return;
    if (!LayerHasGroups(currentControlLayer)) return;
    const i16 layer = currentControlLayer;
    SelectResNumFromTo(layer, from, to, (modifiers & (kShift | kControl)) ? 1 : 0);
    // With nothing selected the result is not a valid group index, so it is checked against
    // nbGroups before it becomes the group the redraw refers to.
    const u16 first = FindFirstSelected(layer);
    if (first < PDB[layer].nbGroups) {
        gRedrawControlWhichLayer = layer;
        gRedrawControlWhichGroup = first;
        gMustRedrawWindow |= 0x2E;
    }
}

// The links of kinds 1 to 3 of every selected line of a BLAST window, imported one by one.
void ImportSelectedLines(u16 slot, u32 kind) {
    TextFileRecord &t = textFile[slot];
    // This has to come before the first import, since the loop looks at the layers present at the
    // click. The break allows one move at most, however many layers carry the flag.
    if (kind == 8)
        for (i16 l = 0; l <= nbLayer; ++l)
            if (PDB[l].flags & kLayerRawSequence) {
                DoMoveRawToStruct();
                break;
            }
    for (u32 k = 0; k < t.lineCount; ++k) {
        if (!IsLineSelected(t, k)) continue;
        // The lines are read into a local buffer, so linbuf still holds the clicked line while the
        // others are imported.
        char line[kLineMax];
        ReadTextLine(slot, k, line);
        LinkSegment seg[64];
        const i16 n = ParseLine(line, seg, 64);
        for (i16 s = 0; s < n; ++s) {
            // The range test depends on the numeric order of the link constants: a new kind placed
            // between kLinkAccession and kLinkPdbCode would be imported here too.
            if (seg[s].linkKind < kLinkAccession || seg[s].linkKind > kLinkPdbCode) continue;
            const std::string text(line + seg[s].start, static_cast<size_t>(seg[s].length));
            // The result is not looked at, so an entry that fails does not stop the ones after it.
            ImportEntry(text.c_str(), static_cast<i16>(kind));
        }
    }
}

// A residue named in the line ("ALA 12"), centred in the current layer in any chain.
bool CentreMentionedResidue(u16 slot, u32 line, const char *text) {
    const i32 L = static_cast<i32>(std::strlen(text)) - 3;
    if (L <= 0) return false;
    // The order of the templates decides, not the order in the text: when a line names several
    // residues, the first template that leads to a group of the layer wins. Only the first
    // occurrence of each name is tried, and a failure at any step moves on to the next name.
    for (int r = 0; r < kNbResidueTemplates; ++r) {
        const char *name = aaName[r].name;
        i32 p = -1;
        for (i32 q = 0; q < L; ++q)
            if (std::strncmp(text + q, name, 3) == 0) {
                p = q;
                break;
            }
        if (p < 0) continue;
        i32 digit = -1;
        for (i32 q = p + 4; q - 1 < L; ++q)
            if (text[q] >= '0' && text[q] <= '9') {
                digit = q;
                break;
            }
        if (digit < 0) continue;
        // A number beyond a residue number's range names no residue (it is never cut into
        // another one).
        i32 number = 0;
        if (!ScanInteger(text + digit, &number)) continue;
        // The scan starts at the first digit and so misses a sign before it. For "-5" it reads 5,
        // and the minus just before the digit makes it -5.
        if (text[digit - 1] == '-') number = -number;
        // The last argument 1 makes the atom name and the chain irrelevant, which is why both are
        // passed blank. A result of 0 means that the view was centred.
        if (CheckAndHighlight(slot, line, "", ' ', number, 1) == 0) return true;
    }
    return false;
}

u32 BlastSelection(u16 slot, u32 line, u32 modifiers) {
    TextFileRecord &t = textFile[slot];
    u32 mode = (modifiers & kDeselectMode) ? kDeselectMode : kSelectMode;
    if (modifiers & (kCommand | kControl)) {
        if (modifiers & kClickFirst) {
            firstclickedline = line;
            // The state of the first line decides for the whole range: starting on a selected line
            // deselects all lines covered, even those that were not selected before.
            mode = IsLineSelected(t, line) ? kDeselectMode : kSelectMode;
        }
        const u32 a = line < firstclickedline ? line : firstclickedline;
        const u32 b = line < firstclickedline ? firstclickedline : line;
        for (u32 k = a; k <= b && k < t.lineCount; ++k)
            SetLineSelected(t, k, mode == kSelectMode);
    } else {
        // A first click without Command or Control drops the old selection. Later calls do not
        // clear, so lines once covered stay selected when the range gets shorter.
        if (modifiers & kClickFirst) {
            for (u32 k = 0; k < t.lineCount; ++k)
                SetLineSelected(t, k, false);
            firstclickedline = line;
        }
        const u32 a = line < firstclickedline ? line : firstclickedline;
        const u32 b = line < firstclickedline ? firstclickedline : line;
        for (u32 k = a; k <= b && k < t.lineCount; ++k)
            SetLineSelected(t, k, true);
        mode = kSelectMode;
    }
    gMustRedrawWhichText = slot;
    gMustRedrawWindow |= kRedrawTextWindow;
    return mode;
}

// Expects the clicked line in linbuf, which DoTextWindClick has filled. The tests run from the
// most specific to the least: list kinds with their own handler, a link under the pointer, a
// residue named in the line, then BLAST line selection. Only that last one returns a mode; the
// other paths return 0.
u32 LinkHandling(u16 slot, i32 h, u32 line, u32 modifiers) {
    TextFileRecord &t = textFile[slot];
    if (t.kind == kTextSDFile) {
        DoMolWindowClick(slot, static_cast<i32>(line));
        t.currentLine = line;
        gMustRedrawWhichText = slot;
        return 0;
    }
    if (t.kind == kTextSearch3D && (linbuf[0] == '@' || linbuf[0] == 'F')) {
        DoMotifHitClick(slot, line, modifiers);
        return 0;
    }
    // Turns the pixel position into a character index. The text starts 10 pixels from the left and
    // is scrolled in steps of 10 pixels; the decrement below makes up for that margin. With
    // carWidth 6, no scrolling and h = 40, 40 / 6 gives 6 and c becomes 5. The fallback width
    // avoids a division by zero before DrawLine has measured one.
    i32 c = (h + 10 * t.firstColumn) / (carWidth > 0 ? carWidth : 6);
    if (c > 0) --c;
    LinkSegment seg[64];
    const i16 n = ParseLine(linbuf, seg, 64);
    const LinkSegment *hit = nullptr;
    for (i16 s = 0; s < n; ++s)
        if (seg[s].start < c && c < seg[s].start + seg[s].length && seg[s].length <= 31) {
            hit = &seg[s];
            break;
        }
    if (hit && hit->linkKind != kLinkPlain) {
        char link[32] = {};
        const size_t len = std::strlen(linbuf);
        // A feature link is given as 27 characters even when the line is shorter, so the copy also
        // stops at the line's end.
        for (i16 k = 0; k < hit->length && k < 31 && static_cast<size_t>(hit->start + k) < len; ++k)
            link[k] = linbuf[hit->start + k];
        if (hit->linkKind == kLinkFeature) {
            SelectFeature(link, modifiers);
            return 0;
        }
        const u32 kind = ImportKindOf(hit->linkKind, modifiers);
        u32 selectedLines = 0;
        for (u32 k = 0; k < t.lineCount; ++k)
            selectedLines += IsLineSelected(t, k) ? 1 : 0;
        // The question comes up only in BLAST windows with at least two selected lines. Answering
        // no falls through to the import of the clicked link alone.
        if (t.kind == kTextBlast && (kind == 1 || kind == 6 || kind == 8 || kind == 9) &&
            selectedLines > 1 &&
            AskUserYesNo("Would you like to import all selected structures ? ")) {
            ImportSelectedLines(slot, kind);
            AfterImport(slot);
            return 0;
        }
        // A result other than 0 ends the click without any redraw request.
        if (ImportEntry(link, static_cast<i16>(kind)) != 0) return 0;
        AfterImport(slot);
        return 0;
    }
    // This stands before the BLAST selection, so a line that names a residue of the current layer
    // centres it instead of becoming selected.
    if (LayerLoaded() && CentreMentionedResidue(slot, line, linbuf)) return 0;
    if (t.kind == kTextBlast) return BlastSelection(slot, line, modifiers);
    ShowMessage("Sorry, cannot recognize any clickable information under pointer.", 0);
    return 0;
}

// Accepts a line whose first three characters are each '0', '+' or '-', such as "+0-". The
// separate test for the terminator is needed because strchr also finds the terminating zero, and a
// short line would otherwise pass.
bool IsCellMoveLine(const char *line) {
    for (int k = 0; k < 3; ++k)
        if (!line[k] || !std::strchr("0+-", line[k])) return false;
    return true;
}

// Works on the line in linbuf and tells the list code where that line stands in the file. The
// offset is masked first, because the entry may carry the selected bit.
void ApplyLoopLine(u16 slot, u32 line, u32 modifiers) {
    TextFileRecord &t = textFile[slot];
    t.currentLine = line;
    const u32 offset = t.lineStart[line] & kLineOffsetMask;
    // A line refused names itself by its number in the file (after the list's header).
    const u32 number = FileLineNumber(slot, line);
    LoopListFile list = LoopListOf(slot);
    // Edit > Undo gives the layer back as it was before the line (its loop, side chains and
    // the rest), Redo the line's loop again.
    SaveLayerForUndo(currentControlLayer);
    if (t.kind == kTextLoopDB)
        ShowLoopFromDB(linbuf, list, offset, (modifiers & (kShift | kControl)) ? 1 : 0, number);
    else
        ShowLoop(linbuf, list, offset, number);
    FollowLoopList(slot, list, offset);
    gMustRedrawWhichText = slot;
    gMustRedrawWindow |= 0x11;
    // KM_Prefs is tested for null before use, as a click can come without settings at hand.
    if (AlignWind.window && KM_Prefs && KM_Prefs->threadingDisplay)
        gMustRedrawWindow |= kRedrawAlignment;
    if (rachaWind.window) gMustRedrawWindow |= kRedrawRamachandran;
}

void ApplyFragmentLine(u16 slot, u32 line) {
    textFile[slot].currentLine = line;
    if (!LayerHasGroups(currentControlLayer)) return;
    // The fragment is the one of this list's own first line (another list opened since may
    // have set the shared one, which the windows draw with and which is left as it is); the
    // window was refused when that line gives none.
    char header[kLineMax];
    u32 from = 0, length = 0;
    if (!ReadTextLine(slot, 0, header) || !ReadFragmentHeader(header, &from, &length)) {
        ShowLineMessage("Sorry, this fragment list cannot be used: its first line does not give "
                        "a fragment",
                        1, header, "list");
        return;
    }
    // The fit takes its fragment from these globals, so they are swapped around the call and put
    // back straight after. A return added in between would leave this list's fragment to all other
    // windows. DisplayText must follow the restore, because CutOf reads gFragFitLength.
    const u32 sharedFrom = gFragFitFrom, sharedLength = gFragFitLength;
    gFragFitFrom = from;
    gFragFitLength = length;
    ShowFragmentFit(static_cast<u16>(currentControlLayer), linbuf, line + 1);
    gFragFitFrom = sharedFrom;
    gFragFitLength = sharedLength;
    DisplayText(slot, 0);
    UpdateSSbonds(currentControlLayer);
    gRedrawControlWhichLayer = currentControlLayer;
    gRedrawControlWhichGroup = 0xFFFF;
    gMustRedrawWindow |= 0x07;
    if (rachaWind.window) gMustRedrawWindow |= kRedrawRamachandran;
}

// A domain line: its first and last group of the current layer selected. A line whose
// groups are not a range of the layer's is refused, the selection unchanged.
void SelectDomain(u16 slot, u32 line) {
    // The line is marked as current before its numbers are checked, so a refused line is shown in
    // red too.
    textFile[slot].currentLine = line;
    gMustRedrawWhichText = slot;
    if (!LayerHasGroups(currentControlLayer)) return;
    const i64 groups = PDB[currentControlLayer].nbGroups;
    i64 first = 0, last = 0;
    const char *end = nullptr;
    // The first group is the lower limit of the second, which refuses a reversed range. In a layer
    // of 100 groups "10 45" passes, while "45 10" and "10 100" are refused, as indices end at 99.
    // The second scan runs only when the first has succeeded and set end.
    if (!ScanInteger(linbuf, 0, groups - 1, &first, &end) ||
        !ScanInteger(end, first, groups - 1, &last)) {
        ShowLineMessage("Sorry, this domain does not fit the current layer: its first and last "
                        "groups are not groups of the layer",
                        line + 1, linbuf, "list");
        return;
    }
    SelectFromTo(currentControlLayer, static_cast<u16>(first), static_cast<u16>(last));
    ColorBySelection(currentControlLayer, currentControlLayer);
    gMustRedrawWindow |= 0x1F;
}

// Searches the current layer for the line's pattern and, on a click in the accession area or with
// Option or Control, imports the entry as well. A line without a pattern does neither.
void SearchPrositeLine(i32 h, u32 modifiers) {
    const std::string pattern = PatternOfPrositeLine(linbuf);
    if (pattern.empty()) return;
    std::snprintf(gFindStr, gFindStrLen, "%s", pattern.c_str());
    if (LayerHasGroups(currentControlLayer)) DoFind(currentControlLayer);
    if ((h >= 2 && h <= 59) || (modifiers & (kOption | kControl))) {
        // Seven characters are the length of the accession as ParseLine knows it, "PS" and five
        // digits. Kind 11 is the one ImportKindOf gives for such links.
        const std::string accession(linbuf, 7);
        ImportEntry(accession.c_str(), 11);
    }
}

// Cuts the fields at the fixed columns of a PDB atom record, counted from 0: name 12 to 15, chain
// 21, residue number 22 to 25. The blanks of the name are kept, since CheckAndHighlight compares
// all four characters: " CA " and "CA  " are different atoms.
void AtomLineClick(u16 slot, u32 line) {
    char atom[5] = {};
    for (int k = 0; k < 4; ++k)
        atom[k] = Column(linbuf, 12 + static_cast<size_t>(k));
    const char chain = Column(linbuf, 21);
    char number[5] = {};
    for (int k = 0; k < 4; ++k)
        number[k] = Column(linbuf, 22 + static_cast<size_t>(k));
    // From 10000 the number stands in hybrid-36 ("A000"), as the program saves it.
    const long value = ReadResidueNumber(number, 4);
    if (CheckAndHighlight(slot, line, atom, chain, static_cast<i32>(value), 0) != 0)
        ShowMessage("Can't find corresponding atom in current layer", 0);
}

} // namespace

// Finds a group by residue number, centres it and shows only the groups around it. Returns 0 when
// done and 1 when nothing fits, in which case the view and the current line stay as they were.
// With anyAtom set, chain and atom name are ignored and atom 0 becomes the centre.
i16 CheckAndHighlight(u16 slot, u32 line, const char *atomName, char chain, i32 number,
                      u8 anyAtom) {
    if (!LayerHasGroups(currentControlLayer)) return 1;
    const i16 layer = currentControlLayer;
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G || ResNumValue(G->resNum) != number || (!anyAtom && G->chain != chain)) continue;
        u32 atom = 0;
        if (!anyAtom) {
            const AtomRecord *A = L.atoms ? L.atoms[g] : nullptr;
            // atomCount stands for not found, and it also covers a group without an atom table.
            // The search then goes on, as another group may have the same number and contain the
            // atom.
            atom = G->atomCount;
            for (u32 a = 0; A && a < G->atomCount; ++a)
                if (std::strncmp(A[a].name, atomName, 4) == 0) {
                    atom = a;
                    break;
                }
            if (atom >= G->atomCount) continue;
        } else if (G->atomCount == 0) {
            continue;
        }
        textFile[slot].currentLine = line;
        DisplayText(slot, 0);
        CenterGroup(static_cast<u16>(g), layer, static_cast<u16>(atom), 1, 1);
        const f64 *p = G->coords()[atom];
        // Squared distances are compared, which saves the root. With a cutoff of 10, a difference
        // of (6, 8, 0) gives 100 <= 100 and still counts as near.
        const f64 cut2 = gAutoDisplayAroundCutoff * gAutoDisplayAroundCutoff;
        for (u32 k = 0; k < L.nbGroups; ++k) {
            GroupRecord *K = L.groups[k];
            if (!K) continue;
            bool near = false;
            // One atom within the cutoff is enough to show the whole group. Atoms with undefined
            // coordinates do not count, so a group that has no others is hidden.
            for (u32 a = 0; a < K->atomCount && !near; ++a) {
                const f64 *q = K->coords()[a];
                if (IsUndefinedCoord(q)) continue;
                const f64 dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
                near = dx * dx + dy * dy + dz * dz <= cut2;
            }
            if (near)
                K->flags |= kGroupShown;
            else
                K->flags &= ~static_cast<u32>(kGroupShown);
        }
        gRedrawControlWhichLayer = layer;
        gRedrawControlWhichGroup = static_cast<u16>(g);
        gMustRedrawWindow |= 0x2F;
        return 0;
    }
    return 1;
}

// Finds the clicked line, reads it into the shared linbuf and hands it on, first by the kind of
// the list and then by what the line says. The order matters, since the first test that fits ends
// the click. The result is 0 except for a line selection in a BLAST list.
u32 DoTextWindClick(u16 slot, i32 h, i32 v, u32 modifiers) {
    if (slot >= kMaxTextWindows || !textFile[slot].file || !textFile[slot].lineStart) return 0;
    TextFileRecord &t = textFile[slot];
    if (v < 1) return 0;
    if (t.kind == kTextScript) {
        const u32 line = t.firstLine + static_cast<u32>(v / 10);
        if (line == 0) {
            std::rewind(t.file);
            RunScriptFile(t.file, 1, 0, 1);
        } else if (line < t.lineCount) {
            RunScriptFile(t.file, 0, t.lineStart[line] & kLineOffsetMask, line + 1);
        }
        return 0;
    }
    // A negative h repeats the current line instead of using the pointer, but v must still be at
    // least 1 to get this far.
    u32 line = h < 0 ? t.currentLine : t.firstLine + static_cast<u32>(v / 10);
    const bool loopList = t.kind == kTextLoopBuilt || t.kind == kTextLoopDB;
    if (loopList && h >= 0) {
        if (!LayerLoaded()) return 0;
        if (v <= 37)
            DoLoopeWindowHeaderClick(slot, h, v, 10, line);
        else
            line -= 4;
    }
    // The line number is unsigned, so a subtraction that went below 0 has become a huge value and
    // is stopped here too.
    if (line >= t.lineCount) return 0;
    ReadTextLine(slot, line, linbuf);
    // Without a layer only links can do something useful, as they may load the first one.
    if (!LayerLoaded()) return LinkHandling(slot, h, line, modifiers);
    if (loopList) {
        ApplyLoopLine(slot, line, modifiers);
        return 0;
    }
    if (t.kind == kTextFragments) {
        ApplyFragmentLine(slot, line);
        return 0;
    }
    // Lines starting with '#' are not domains and go on to the general tests below.
    if (t.kind == kTextDomain && linbuf[0] != '#') {
        SelectDomain(slot, line);
        return 0;
    }
    if ((t.kind == kTextMatch || t.kind == kTextMatchHet) && StartsWith(linbuf, "RTMAT")) {
        DoMatchWindowClick(t.kind, line);
        t.currentLine = line;
        gMustRedrawWhichText = slot;
        return 0;
    }
    if (t.kind == kTextProsite) {
        SearchPrositeLine(h, modifiers);
        return 0;
    }
    const bool record = StartsWith(linbuf, "CRYST1") || StartsWith(linbuf, "MTRIX") ||
                        StartsWith(linbuf, "ORIGX") || StartsWith(linbuf, "SCALE") ||
                        StartsWith(linbuf, "REMARK 350   BIOMT") ||
                        StartsWith(linbuf, "REMARK 290   SMTRY");
    if (record) {
        DoCrystalRecordClick(slot, line);
        return 0;
    }
    // This comes before the symmetry lists, so a line such as "+0-" is a cell move in those as
    // well. Both actions require CheckORIGX to return 0.
    if (IsCellMoveLine(linbuf)) {
        if (CheckORIGX() == 0) DoUnitCellWindowClick(modifiers);
        return 0;
    }
    if (t.kind == kTextSymop) {
        if (CheckORIGX() != 0) return 0;
        if (linbuf[0] == '/')
            ProcessSym(linbuf, slot, line + 1, 1);
        else
            ProcessSym(linbuf, slot, line, 0);
        return 0;
    }
    if (StartsWith(linbuf, "ATOM ") || StartsWith(linbuf, "HETATM")) {
        AtomLineClick(slot, line);
        return 0;
    }
    return LinkHandling(slot, h, line, modifiers);
}

} // namespace ormex
