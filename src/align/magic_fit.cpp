// The magic fit.
#include "align/magic_fit.h"

#include "align/align_select.h"
#include "align/columns.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/rms.h"
#include "align/structural.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/progress.h"
#include "model/records.h"
#include "settings/settings.h"

namespace ormex {

namespace {

RefineHetFitProc gRefineHetFit = nullptr;

constexpr f64 kFinalCutoff = 2.75; // the pairs counted in the answer
constexpr f64 kFirstCutoff = 1.5;  // the pairs of the first fit; 0.2 more each cycle
constexpr f64 kCutoffStep = 0.2;
constexpr int kCycles = 6;
constexpr f64 kImprovement = 0.005; // an RMS that does not drop by this has converged
constexpr u32 kMinPairs = 5;
constexpr u16 kMagicFitProgressMessage = 22; // "Computing Structural Alignment..."

// The pairs within the cut-off, selected in both layers, and nothing else: the matching
// leaves the groups of mob that have no column (hetero groups, waters) as they were, and a
// selected one would leave the two layers with different numbers of selected groups, which
// every fit and RMS then refuses.
u32 SelectWithin(i16 ref, i16 mob, f64 cutoff) {
    gSelectMatchingCutoff = cutoff;
    const u32 pairs = DoSelectMatching(ref, mob);
    const LayerRecord &M = PDB[mob];
    for (u32 g = 0; g < M.nbGroups; ++g)
        if (M.groups[g]->alignColumn == kNoColumn)
            M.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    return pairs;
}

// Puts the atom set back on every way out.
class KeepMethod {
  public:
    KeepMethod() : kept_(gRMS_method) {
        if (gRMS_method > 1) gRMS_method = 1;
    }
    ~KeepMethod() { gRMS_method = kept_; }
    KeepMethod(const KeepMethod &) = delete;
    KeepMethod &operator=(const KeepMethod &) = delete;

  private:
    i16 kept_;
};

} // namespace

void InstallRefineHetFit(RefineHetFitProc proc) {
    gRefineHetFit = proc;
}

void DoRefineHetFit(i16 layerA, i16 layerB) {
    if (gRefineHetFit) gRefineHetFit(layerA, layerB);
}

u16 DoBestMagicFit(i16 ref, i16 mob, f32 *rms, u32 *pairs) {
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob)) return 1;
    u32 selected[2] = {0, 0}, hetero[2] = {0, 0};
    const i16 layers[2] = {ref, mob};
    for (int s = 0; s < 2; ++s) {
        const LayerRecord &L = PDB[layers[s]];
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]->flags & kGroupSelected) {
                ++selected[s];
                if (L.groups[g]->kind == kKindHetero) ++hetero[s];
            }
    }
    if (selected[0] == 1 && selected[1] == 1 && hetero[0] == 1 && hetero[1] == 1) {
        DoRefineHetFit(ref, mob);
        return 0;
    }
    if (ref == mob) {
        ShowMessage("Cannot fit a layer onto itself!", 0);
        return 1;
    }
    SaveOldAlignPos();
    // The reference stays where it is through the fits: its grid is built once.
    const StructuralGridScope grid;
    if (DeduceStructuralAlignment(ref, mob) == kStructNotSuperposed) {
        RestoreOldAlignPos();
        return 1;
    }
    const KeepMethod method;
    gAlignRefSeq = ref;
    // Esc or a quit signal between two cycles (each a deduction, a fit and the pairs found
    // again) ends the fit as a failed one: the alignment columns are put back.
    LongJob job(kMagicFitProgressMessage, LongJob::WindowUnlessShown());
    if (job.Cancelled(kCycles + 1, 0)) {
        RestoreOldAlignPos();
        return 1;
    }
    if (SelectWithin(ref, mob, kFinalCutoff) < kMinPairs) return 1;
    f64 best = RMS(ref, mob);
    f64 cutoff = kFirstCutoff;
    for (int cycle = 0; cycle < kCycles; ++cycle, cutoff += kCutoffStep) {
        if (job.Cancelled(kCycles + 1, cycle + 1) || SelectWithin(ref, mob, cutoff) < kMinPairs) {
            RestoreOldAlignPos();
            return 1;
        }
        ResetAlignPos(ref);
        ResetAlignPos(mob);
        // A refused fit (its note shown) only uses up the cycle.
        if (DoMatch(ref, mob) != 0) continue;
        DeduceStructuralAlignment(ref, mob);
        SelectWithin(ref, mob, kFinalCutoff);
        const f64 r = RMS(ref, mob);
        if (r >= best - kImprovement) {
            DeduceStructuralAlignment(ref, mob);
            const u32 n = SelectWithin(ref, mob, kFinalCutoff);
            if (pairs) *pairs = n;
            if (rms) *rms = static_cast<f32>(RMS(ref, mob));
            return 0;
        }
        best = r;
    }
    if (rms) *rms = static_cast<f32>(best);
    return 0;
}

} // namespace ormex
