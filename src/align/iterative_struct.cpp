// The iterative structural alignment: windows at the start of the reference's strands and
// helices fitted onto windows along every element of the same class of the moving layer,
// each fit refined on the alpha carbons that come within the cut-off.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "align/align_window.h"
#include "align/columns.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/rms.h"
#include "align/ss_match.h"
#include "align/structural.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "model/group_colors.h"
#include "model/records.h"
#include "model/selection.h"
#include "model/transform.h"
#include "platform/platform.h"

namespace ormex {

// The number of the next reference element to try within the current class;
// IterativeStructAlignment_Next advances it, so it must be 0 before a class begins.
u32 isa_nb_tried = 0;
u32 isa_superimpositions = 0;
u32 isa_refinements = 0;
// The highest close-pair count of the whole search; global_minAxis is the move that gave it, and
// the two change together.
u32 global_matchres = 0;
u32 nbMatchSolutions = 0;

namespace {

Matrix53 global_minAxis{};

GlobalResetRegistrar gReset([] {
    isa_nb_tried = isa_superimpositions = isa_refinements = global_matchres = 0;
    nbMatchSolutions = 0;
    global_minAxis = Matrix53{};
});

// An index outside the layer counts as not in the class, so callers may ask about g - 1 at group
// 0.
bool HasClass(const LayerRecord &L, i32 g, u32 ssClass) {
    return g >= 0 && g < L.nbGroups && (L.groups[g]->flags & ssClass);
}

// The first group of element number `index` of the class (a maximal run of groups carrying
// its bit), -1 when the layer has no such element.
i32 ElementStart(i16 layer, u32 ssClass, u32 index) {
    const LayerRecord &L = PDB[layer];
    u32 seen = 0;
    for (i32 g = 0; g < L.nbGroups; ++g)
        if (HasClass(L, g, ssClass) && !HasClass(L, g - 1, ssClass)) {
            if (seen == index) return g;
            ++seen;
        }
    return -1;
}

// The number of secondary-structure elements of the layer (runs of any class, a run going
// on while the next group carries its first group's class bit).
u32 CountElements(i16 layer) {
    const LayerRecord &L = PDB[layer];
    u32 n = 0;
    for (i32 g = 0; g < L.nbGroups; ++g) {
        const u32 flags = L.groups[g]->flags & kGroupSSMask;
        if (!flags) continue;
        // A group carrying both bits counts as helix, and the run then follows the helix bit only.
        const u32 kind = (flags & kGroupHelix) ? kGroupHelix : kGroupStrand;
        while (g + 1 < L.nbGroups && (L.groups[g + 1]->flags & kind))
            ++g;
        ++n;
    }
    return n;
}

u32 NonHeteroGroups(i16 layer) {
    const LayerRecord &L = PDB[layer];
    u32 n = 0;
    for (u32 g = 0; g < L.nbGroups; ++g)
        n += L.groups[g]->kind != kKindHetero;
    return n;
}

const char *MatchListPath(char *path) {
    return SetFilePathInLocal(path, gTempParID, "match.txt");
}

// Both passes, strands then helices; false when the user stopped them.
bool RunPasses(u32 w, f32 f, f32 cutoff, u32 *best, bool progress, u32 total) {
    LongJob job(32, progress);
    u32 tried = 0;
    for (u32 ssClass : {static_cast<u32>(kGroupStrand), static_cast<u32>(kGroupHelix)}) {
        // Elements are numbered within one class, so the second pass starts again at 0, while
        // tried runs on over both.
        isa_nb_tried = 0;
        for (;;) {
            u32 found = 0, second = 0;
            if (!IterativeStructAlignment_Next(ssClass, w, &found, &second, f, cutoff)) break;
            ++tried;
            *best = std::max(*best, found);
            if (job.Cancelled(total, tried)) return false;
        }
    }
    return true;
}

} // namespace

// Makes groups start to start + count - 1 the layer's only selection and answers how many amino
// acids that selected. Every refusal comes before the old selection is cleared, and answers 0.
i32 ISA_SelectSS(i16 layer, u32 ssClass, i32 start, i32 count) {
    if (!LayerHasGroups(layer) || start < 0 || count < 0) return 0;
    LayerRecord &L = PDB[layer];
    const i32 end = start + count;
    // Also what ends the window walks of IterativeStructAlignment_Next, which have no bound of
    // their own.
    if (end >= L.nbGroups) return 0;
    // For start 10 and count 6, end is 16: when group 10 has the class, group 14 must have it too,
    // while group 15 may lie outside.
    if (start > 0 && HasClass(L, start, ssClass) && !HasClass(L, end - 2, ssClass)) return 0;
    for (u32 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    i32 n = 0;
    for (i32 g = start; g < end; ++g) {
        GroupRecord *G = L.groups[g];
        // Skipped groups make the answer smaller than count, which is why callers test the answer
        // and not the window width.
        if (!IsAminoAcidKind(G->kind) || std::strncmp(G->name, "HHT", 3) == 0 ||
            std::strncmp(G->name, "OXT", 3) == 0)
            continue;
        G->flags |= kGroupSelected;
        ++n;
    }
    return n;
}

// Tries one reference element per call, number isa_nb_tried of the class, and answers 1 even when
// nothing fitted; 0 means that no element is left or that the layers or w are unusable.
u32 IterativeStructAlignment_Next(u32 ssClass, u32 w, u32 *best, u32 *second, f32 f, f32 cutoff) {
    const i16 ref = gRMSlayer1, mob = gRMSlayer2;
    if (best) *best = 0;
    if (second) *second = 0;
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob) || ref == mob || w == 0) return 0;
    const i32 n = static_cast<i32>(std::min(NonHeteroGroups(ref), NonHeteroGroups(mob)));
    const i32 s = ElementStart(ref, ssClass, isa_nb_tried);
    if (s < 0) return 0;
    char path[1024];
    MatchListPath(path);
    // Opened for appending, since each call adds to the same list. Without a file the search still
    // runs, but nbMatchSolutions does not grow.
    std::FILE *file = path[0] ? std::fopen(path, "a") : nullptr;
    u32 bestHere = 0;
    // With 120 groups in the smaller layer and f = 0.5 this is 59, so a fit needs at least 60
    // close pairs.
    const i32 minimum = static_cast<i32>(static_cast<f32>(n) * f) - 1;
    for (i32 r = s;; r += static_cast<i32>(w)) {
        const i32 kRef = ISA_SelectSS(ref, ssClass, r, static_cast<i32>(w));
        if (kRef < 3) break;
        for (u32 m = 0;; ++m) {
            const i32 q = ElementStart(mob, ssClass, m);
            if (q < 0) break;
            for (i32 p = q;; p += static_cast<i32>(w)) {
                // The moving window is kRef groups wide, the number selected in the reference,
                // because DoMatch refuses unequal selections.
                if (ISA_SelectSS(mob, ssClass, p, kRef) < 3) break;
                // The refinement works on a changed selection; saving the reference window lets
                // the next moving window start from the same one.
                SaveSelection(ref);
                ++isa_superimpositions;
                if (DoMatch(ref, mob) == 0) {
                    u32 count = CountClosePairs(ref, mob, cutoff);
                    if (static_cast<i32>(count) > minimum && count > 2) {
                        for (;;) {
                            ++isa_refinements;
                            if (count > bestHere) {
                                if (file) {
                                    WriteMatchLine(file, static_cast<i32>(count), ref, mob,
                                                   PDB[mob].moveMatrix);
                                    ++nbMatchSolutions;
                                }
                                // A strict comparison: of equal counts the earliest fit is kept.
                                if (count > global_matchres) {
                                    global_minAxis = PDB[mob].moveMatrix;
                                    global_matchres = count;
                                }
                                bestHere = count;
                            }
                            if (DoMatch(ref, mob) != 0) break;
                            const u32 count2 = CountClosePairs(ref, mob, cutoff);
                            // Counts of 40, 46, 46 list 40 and 46, then stop. A fit is recorded
                            // before the next refit, so a refit that gains nothing is never
                            // stored; as the count must rise each round, the loop ends.
                            if (count2 <= count) break;
                            count = count2;
                        }
                    }
                }
                RestoreSelection(ref);
            }
        }
    }
    ++isa_nb_tried;
    if (file) std::fclose(file);
    if (best) *best = bestHere;
    return 1;
}

// Leaves its result in global_matchres and global_minAxis only: the best move is not applied to
// the layer, and no list is started or shown.
void IterativeStructAlignment_Go_Batch(u32 w, f32 f, f32 cutoff) {
    isa_superimpositions = isa_refinements = global_matchres = 0;
    if (LayerInStack(gRMSlayer2)) global_minAxis = PDB[gRMSlayer2].moveMatrix;
    u32 best = 0;
    RunPasses(w, f, cutoff, &best, false, 0);
}

u32 IterativeStructAlignment_Go(u32 w, f32 f, f32 cutoff, u32 *residues, f32 *rms) {
    const i16 ref = gRMSlayer1, mob = gRMSlayer2;
    if (residues) *residues = 0;
    if (rms) *rms = 0;
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob) || ref == mob) return 0;
    const u32 total = CountElements(mob) + 1;
    isa_superimpositions = isa_refinements = global_matchres = 0;
    // The fallback: when no fit qualifies, applying global_minAxis below returns the layer to this
    // place.
    global_minAxis = PDB[mob].moveMatrix;
    char path[1024];
    MatchListPath(path);
    // Empties the list of an earlier run and writes its heading; the file is closed again because
    // every search step reopens it to append.
    std::FILE *file = path[0] ? std::fopen(path, "w") : nullptr;
    if (!file || std::fputs("#MATCH\n", file) < 0) {
        if (file) std::fclose(file);
        ReportFailedWrite("Error: Cannot write temporary file.");
        return 0;
    }
    std::fclose(file);
    nbMatchSolutions = 0;
    u32 best = 0;
    // A stop by the user alone goes on with the best fit found so far; only a pending quit leaves
    // at once.
    if (!RunPasses(w, f, cutoff, &best, true, total) && QuitSignalPending()) return 0;
    // The best superposition found (or, without one, the starting place).
    LayerRecord &M = PDB[mob];
    // The layer still stands where the last trial put it. That move must be taken back first,
    // because the best matrix applies to the loaded coordinates.
    MatrixTransformLayer(mob, &M.moveMatrix, 2);
    M.moveMatrix = global_minAxis;
    MatrixTransformLayer(mob, &M.moveMatrix, 0);
    M.flags |= kLayerMoved;
    gMustRedrawWindow |= kRedrawMenus;
    ResetAlignPos(ref);
    ResetAlignPos(mob);
    if (CountClosePairs(ref, mob, cutoff) > 2) {
        DeduceStructuralAlignment(ref, mob);
        // If the magic fit below fails, the search's count is reported with the RMS of the deduced
        // alignment; if it succeeds, both values are replaced together.
        u32 pairs = best;
        f32 value = static_cast<f32>(RMS(ref, mob));
        f32 magicRms = 0;
        u32 magicPairs = 0;
        if (DoBestMagicFit(ref, mob, &magicRms, &magicPairs) == 0) {
            pairs = static_cast<u32>(CountSelected(mob));
            value = static_cast<f32>(RMS(ref, mob));
        }
        if (residues) *residues = pairs;
        if (rms) *rms = value;
    }
    if (best > 0) {
        gRedrawControlWhichLayer = ref;
        gRedrawControlWhichGroup = 0xFFFF;
        gControlPanelColorKind = 1;
        ColorBySelection(ref, ref);
        gMustRedrawWindow |= 0x2F;
    }
    if (nbMatchSolutions == 0)
        ShowMessage("Sorry, no matching solution.", 0);
    else
        OpenNewTextWindowAt(path);
    // The search's own count, which may differ from *residues after the magic fit.
    return best;
}

} // namespace ormex
