// The Find command: letter search, pattern search and compound-name search in a layer.
#include <cstring>

#include "core/alerts.h"
#include "core/frame_windows.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "model/find_sequence.h"
#include "model/group_colors.h"
#include "model/pdb_support.h"
#include "model/records.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr u16 kProgressSearchingPattern = 39; // "Searching the pattern..."

// The '?' wildcard is not among these characters, so "AC?D" stays a letter search while "C-x(2)-C"
// is a pattern.
bool IsPatternText(const char *text) {
    for (const char *p = text; *p; ++p)
        if (std::strchr("-.[]{}(),^", *p) || (*p >= '0' && *p <= '9')) return true;
    return false;
}

// The hit at s is shown: the layer coloured by selection when asked, the control panel and
// the alignment window scrolled to it.
void ShowHit(i16 layer, u16 s) {
    // The next search starts one group after this hit, so overlapping hits can still be found.
    // After a hit on the last group the value equals the group count, and FirstStart turns it back
    // into 0.
    gFindFrom = static_cast<u16>(s + 1);
    if (gFindHighlight) {
        ColorBySelection(layer, layer);
        gMustRedrawWindow |= kRedrawGraphic;
    }
    ScrollListsToGroup(layer, s);
}

u16 FirstStart(u16 count) {
    return gFindFrom < count ? gFindFrom : 0;
}

// Marks every group whose name contains the text in a single pass, so gFindFrom plays no part
// here. The lists scroll to the first hit only.
void FindCompoundName(i16 layer) {
    LayerRecord &L = PDB[layer];
    i32 first = -1;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (!G) continue;
        // The buffer is one byte longer than the name field and zero-filled, so strstr finds an
        // end even when the name fills its field.
        char name[sizeof G->name + 1] = {};
        std::memcpy(name, G->name, sizeof G->name);
        // strstr finds an empty text in every name; the first test makes an empty search select
        // nothing instead.
        if (gFindStr[0] && std::strstr(name, gFindStr)) {
            G->flags |= kGroupSelected;
            if (first < 0) first = static_cast<i32>(g);
        } else {
            G->flags &= ~static_cast<u32>(kGroupSelected);
        }
    }
    if (first >= 0 && FrameWindowOpen(FrameWindow::ControlPanel))
        ScrollListsToGroup(layer, static_cast<u16>(first));
}

void FindLetters(i16 layer) {
    LayerRecord &L = PDB[layer];
    SelectNone(layer, layer);
    const u32 count = L.nbGroups;
    const size_t len = std::strlen(gFindStr);
    // The text up to its last character other than '?': a trailing run needs no groups.
    size_t needed = len;
    while (needed > 0 && gFindStr[needed - 1] == '?')
        --needed;
    const u16 s0 = FirstStart(static_cast<u16>(count));
    for (u32 tried = 0; tried < count; ++tried) {
        const u32 s = (s0 + tried) % count;
        u32 mism = 0;
        bool ok = true;
        for (size_t k = 0; k < needed; ++k) {
            // Starts wrap around the end of the layer, but a single match does not.
            if (s + k >= count) {
                ok = false;
                break;
            }
            if (gFindStr[k] == '?') continue;
            const GroupRecord *G = L.groups[s + k];
            // A missing group counts as a mismatch. With gFindNbMismatch at 1, the first
            // difference is tolerated and the second rejects this start.
            if ((!G || G->kind != static_cast<u8>(gFindStr[k])) && ++mism > gFindNbMismatch) {
                ok = false;
                break;
            }
        }
        if (!ok) continue;
        // The whole length of the text is selected, wildcards and tolerated mismatches included,
        // cut at the end of the layer.
        for (size_t k = 0; k < len && s + k < count; ++k)
            if (L.groups[s + k]) L.groups[s + k]->flags |= kGroupSelected;
        ShowHit(layer, static_cast<u16>(s));
        return;
    }
    SysBeep(1);
}

} // namespace

u32 DoFindProsite(i16 layer, u16 prepare) {
    if (!LayerHasGroups(layer)) return 0;
    const CompiledPattern pattern = CompilePattern(gFindStr);
    if (pattern.rangeTruncated)
        ShowMessage("Warning: X(from,to) range exceeding 127 residues is not supported. Truncation "
                    "was done.\n",
                    0);
    // This return comes before the selection is cleared, so a refused pattern leaves the old
    // selection in place.
    if (pattern.status == PatternStatus::kTooLong) {
        ShowMessage(
            "Sorry, this pattern is too long: at most 383 residue positions can be searched.", 0);
        return 0;
    }
    LayerRecord &L = PDB[layer];
    if (prepare) {
        // The selection is replaced by the hit, or stays cleared: shown either way.
        SelectNone(layer, layer);
        gMustRedrawWindow |= kRedrawSelectionViews;
    }
    if (pattern.elements.empty() || L.nbGroups == 0) return 0;
    // The matcher refers to these masks and to the pattern's elements, so both must stay alive and
    // unchanged until the search ends.
    const std::vector<u32> masks = LetterMasks(layer);
    const u32 count = L.nbGroups;
    const u16 s0 = FirstStart(static_cast<u16>(count));
    std::vector<u16> taken;
    // A long search shows its progress over the starts tried and stops on Esc.
    PatternMatcher matcher(pattern.elements, masks, gFindNbMismatch);
    ProgressGuard progress;
    LongJob job(kProgressSearchingPattern);
    u32 tried = 0;
    // tried is captured by reference, so the progress follows the loop below even when the
    // question is asked in the middle of a match.
    matcher.SetPoll([&]() { return job.Cancelled(count, tried); });
    u32 found = 0;
    // One matcher serves all starts so that failures learnt at one start spare work at the next.
    // With 100 groups and s0 = 40 the starts run from 40 to 99, then from 0 to 39.
    for (; tried < count; ++tried) {
        const u32 s = (s0 + tried) % count;
        if (!matcher.MatchAt(s, prepare ? &taken : nullptr)) {
            // A false answer means either no match here or a stopped search; only the second ends
            // the loop.
            if (matcher.Stopped()) break;
            continue;
        }
        found = 1;
        if (!prepare) break;
        for (size_t k = 0; k < taken.size(); ++k) {
            const u16 e = taken[k];
            // Groups taken by an any-residue element are left unselected, as are those no element
            // took. "C-x(2)-C" matched at group 10 selects groups 10 and 13.
            if (e == 0xFFFF || (pattern.elements[e] & kAllLetters) == kAllLetters) continue;
            if (GroupRecord *G = L.groups[s + k]) G->flags |= kGroupSelected;
        }
        ShowHit(layer, static_cast<u16>(s));
        break;
    }
    progress.Close();
    return found;
}

u32 DoFind(i16 layer) {
    if (!LayerHasGroups(layer)) return 0;
    // The layer kind is tested first, so in a compound library a text with digits or dashes is
    // searched as a name, not compiled as a pattern.
    if (PDB[layer].flags & kLayerCompoundLibrary) {
        FindCompoundName(layer);
    } else if (IsPatternText(gFindStr)) {
        DoFindProsite(layer, 1);
    } else if (gFindStr[0]) {
        FindLetters(layer);
    } else {
        return 0;
    }
    // Every search replaces the layer's selection, by its hit or by nothing.
    gMustRedrawWindow |= kRedrawSelectionViews;
    // The result is 0 whether or not something was found; callers cannot read a hit from it.
    return 0;
}

} // namespace ormex
