// AlignSeq and AlignSubSeq: two layers aligned by sequence with SIM.
#include "align/pairwise.h"

#include <algorithm>
#include <new>
#include <vector>

#include "align/columns.h"
#include "align/match.h"
#include "align/sim.h"
#include "align/threading.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "model/records.h"

namespace ormex {

namespace {

const char *kShortRefusal =
    "Cannot align non peptidic sequences (or peptides with less than 4 residues)";
const char *kNoMemory = "Not enough mem to align with SIM200";
const char *kFewAlignments =
    "SIM200 found fewer than five local alignments between these sequences: they were not aligned.";

// The sequence of the amino acids of groups first..last of a layer, 1-based as the engine
// wants it, with each residue's codon and group.
struct Sequence {
    // The dummy element at index 0 lets a position from the engine index these three vectors
    // directly: position 1 is the first residue, and Length leaves the dummy out.
    std::vector<u8> letters{0};
    std::vector<i8> codons{0};
    std::vector<u32> groups{0};
    i32 Length() const { return static_cast<i32>(letters.size()) - 1; }
};

// Groups that are not amino acids are skipped, so neighbouring positions may lie several groups
// apart; only the groups vector leads back to the layer. An empty range (last below first) gives
// Length 0.
Sequence Build(i16 layer, i32 first, i32 last) {
    Sequence s;
    const LayerRecord &L = PDB[layer];
    for (i32 g = first; g <= last && g < static_cast<i32>(L.nbGroups); ++g) {
        const GroupRecord *G = L.groups[g];
        if (!IsAminoAcidKind(G->kind)) continue;
        s.letters.push_back(G->kind);
        s.codons.push_back(static_cast<i8>(G->codon & 0xFF));
        s.groups.push_back(static_cast<u32>(g));
    }
    return s;
}

// A range without a leading HHT and a trailing OXT pseudo-group.
void TrimPseudoGroups(i16 layer, i32 &first, i32 &last) {
    const LayerRecord &L = PDB[layer];
    // Each test checks first <= last before it indexes, so an empty range is never read. A range
    // holding a single HHT group ends with first one above last, and the second test is then
    // skipped.
    if (first <= last && (L.groups[first]->flags & kGroupHHT)) ++first;
    if (first <= last && (L.groups[last]->flags & kGroupOXT)) --last;
}

void SelectRange(i16 layer, i32 first, i32 last) {
    for (i32 g = first; g <= last; ++g)
        PDB[layer].groups[g]->flags |= kGroupSelected;
}

void DeselectAll(i16 layer) {
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
}

// Selects positions from..to, both included, by way of the group table of s. Positions past the
// end are cut off. Position 0 is the dummy, which maps to group 0, so from must be at least 1.
void SelectPositions(i16 layer, const Sequence &s, u16 from, u16 to) {
    for (u32 p = from; p <= to && p < s.groups.size(); ++p)
        PDB[layer].groups[s.groups[p]]->flags |= kGroupSelected;
}

// Why the engine gave no alignment, for the message.
struct EngineTrouble {
    // The flags stay set over all chains of a call, so one message at the end covers them. Lack of
    // memory wins over too few alignments; with neither noted, Message answers nullptr.
    bool noMemory = false;
    bool fewAlignments = false;
    void Note(i16 status) {
        if (status == kSimNoMemory)
            noMemory = true;
        else if (status == kSimFewerAlignments)
            fewAlignments = true;
    }
    const char *Message() const {
        return noMemory ? kNoMemory : fewAlignments ? kFewAlignments : nullptr;
    }
};

bool gAlignSeqStopped = false;

} // namespace

bool AlignSeqStopped() {
    return gAlignSeqStopped;
}

// The selections of both layers carry the result: the blocks found are marked there first, then
// DoMatch (structure) or UpdateAlign4Seq2Model (raw sequence) runs on the pair.
void AlignSeq(i16 ref, i16 mob, i16 block, u16 *nbBlocks) {
    // Cleared before the layer checks, so that a call that returns at once does not report the
    // stop of an earlier call.
    gAlignSeqStopped = false;
    if (!LayerHasGroups(ref) || !LayerHasGroups(mob)) return;
    const bool rawMob = (PDB[mob].flags & kLayerRawSequence) != 0;
    bool succeeded = false, alignedAsTheyStand = false;
    EngineTrouble trouble;
    // Starts zeroed because FreeSimAlignments runs on it before the first SimGlue call and on
    // paths where the engine never ran.
    SimAlignment results[kSimAlignments] = {};
    try {
        struct Pair {
            i32 refFirst, refLast, mobFirst, mobLast;
        };
        std::vector<Pair> pairs;
        if (rawMob) {
            DetectChainBoundaries(ref);
            DetectChainBoundaries(mob);
            // Chains add their blocks to one common selection, so it is emptied once here, ahead
            // of the loop.
            DeselectAll(ref);
            DeselectAll(mob);
            const LayerRecord &R = PDB[ref];
            const LayerRecord &M = PDB[mob];
            // Chains are paired by index up to the shorter count: with 3 and 2 chains the third
            // stays unselected. Without a chain table on either side n is 0, no pair is made and
            // the closing message is shown.
            const u16 n = (R.chains && M.chains) ? std::min(R.nbChains, M.nbChains) : 0;
            for (u16 k = 0; k < n; ++k) {
                // A chain ends one group before the next one starts: starts 0 and 120 give 0..119.
                // For the last chain this reads the entry after it, so the table must hold
                // nbChains + 1 entries.
                Pair p{R.chains[k].firstGroup, R.chains[k + 1].firstGroup - 1,
                       M.chains[k].firstGroup, M.chains[k + 1].firstGroup - 1};
                TrimPseudoGroups(ref, p.refFirst, p.refLast);
                TrimPseudoGroups(mob, p.mobFirst, p.mobLast);
                pairs.push_back(p);
            }
        } else {
            pairs.push_back({0, PDB[ref].nbGroups - 1, 0, PDB[mob].nbGroups - 1});
        }
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const Pair &p = pairs[k];
            Sequence a = Build(ref, p.refFirst, p.refLast);
            Sequence b = Build(mob, p.mobFirst, p.mobLast);
            if (a.Length() < 4 || b.Length() < 4) {
                // Lengths 3 and 10 refuse the whole call, and columns are not transferred even if
                // earlier chains were aligned. Lengths 3 and 3, or 0 and 0, go on below.
                if (a.Length() != b.Length()) {
                    ShowMessage(kShortRefusal, 0);
                    FreeSimAlignments(results, kSimAlignments);
                    return;
                }
                // Equal short ranges are taken as aligned as they stand.
                if (rawMob) {
                    SelectRange(ref, p.refFirst, p.refLast);
                    SelectRange(mob, p.mobFirst, p.mobLast);
                } else {
                    // A structure has a single pair spanning both layers, so the whole selection
                    // can be rewritten here without losing another chain's blocks.
                    for (i16 l : {ref, mob}) {
                        LayerRecord &L = PDB[l];
                        for (u32 g = 0; g < L.nbGroups; ++g) {
                            if (IsAminoAcidKind(L.groups[g]->kind))
                                L.groups[g]->flags |= kGroupSelected;
                            else
                                L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
                        }
                    }
                }
                alignedAsTheyStand = true;
                continue;
            }
            // Releases the previous chain's alignments before the engine fills the same array
            // again.
            FreeSimAlignments(results, kSimAlignments);
            const i16 status = SimGlue(a.letters.data(), b.letters.data(), a.codons.data(),
                                       b.codons.data(), a.Length(), b.Length(), results);
            if (status == kSimStopped) {
                gAlignSeqStopped = true;
                FreeSimAlignments(results, kSimAlignments);
                return;
            }
            if (status != kSimDone) {
                trouble.Note(status);
                // A chain the engine could not align does not end the call; the remaining chains
                // are still tried.
                continue;
            }
            // Written only after a successful run, so callers set their count to 0 beforehand.
            if (nbBlocks) *nbBlocks = results[0].nbBlocks;
            for (u16 bl = 0; bl < results[0].nbBlocks; ++bl) {
                if (block != -1 && bl != block) continue;
                // Limited to the first pair, since clearing at a later chain would wipe out the
                // blocks already selected for the chains before it.
                if (bl == 0 && k == 0) {
                    DeselectAll(ref);
                    DeselectAll(mob);
                }
                const SimBlock &s = results[0].blocks[bl];
                SelectPositions(ref, a, s.startA, s.endA);
                SelectPositions(mob, b, s.startB, s.endB);
            }
            if (PDB[ref].flags & kLayerRawSequence)
                ShowMessage("Warning: Your're about to match a structure onto the model.", 0);
            if (!rawMob) {
                // The global method is capped at 1 for this fit only and then put back: 3 becomes
                // 1 during DoMatch and 3 again afterwards, while 0 stays 0.
                const i16 kept = gRMS_method;
                if (gRMS_method > 1) gRMS_method = 1;
                DoMatch(ref, mob);
                gRMS_method = kept;
            }
            succeeded = true;
        }
    } catch (const std::bad_alloc &) {
        // Chains aligned before memory ran out still count: a raw sequence gets their columns, and
        // no message appears because succeeded is already set.
        trouble.noMemory = true;
    }
    FreeSimAlignments(results, kSimAlignments);
    // The raw sequence takes new columns only from an alignment: after an engine failure
    // its selection holds nothing, and a transfer would unplace all its residues.
    if (rawMob && (succeeded || alignedAsTheyStand))
        UpdateAlign4Seq2Model(static_cast<u16>(ref), static_cast<u16>(mob), 0);
    if (!succeeded && !alignedAsTheyStand) {
        // No reason is on record when there was no pair at all, hence the fallback text.
        const char *why = trouble.Message();
        ShowMessage(why ? why : "These layers have no chain to align.", 0);
    }
}

// The selection is both input and output: its first run in each layer bounds the stretch given to
// the engine, and it is rewritten once the engine has succeeded. A refusal, stop or engine failure
// before that leaves selections and columns untouched.
void AlignSubSeq(i16 ref, u16 layerArg) {
    const i16 layer = static_cast<i16>(layerArg);
    if (!LayerHasGroups(ref) || !LayerHasGroups(layer)) return;
    // The first run of selected groups of each layer.
    auto firstRun = [](i16 l, i32 &first, i32 &last) {
        const LayerRecord &L = PDB[l];
        first = -1;
        for (u32 g = 0; g < L.nbGroups; ++g)
            if (L.groups[g]->flags & kGroupSelected) {
                first = static_cast<i32>(g);
                break;
            }
        if (first < 0) return false;
        last = first;
        while (last + 1 < static_cast<i32>(L.nbGroups) &&
               (L.groups[last + 1]->flags & kGroupSelected))
            ++last;
        // Trimming can empty the run, yet the answer is still true; the length test after Build
        // then refuses it.
        TrimPseudoGroups(l, first, last);
        return true;
    };
    SimAlignment results[kSimAlignments] = {};
    try {
        i32 fa = 0, la = 0, fb = 0, lb = 0;
        if (!firstRun(ref, fa, la) || !firstRun(layer, fb, lb)) {
            ShowMessage(kShortRefusal, 0);
            return;
        }
        Sequence a = Build(ref, fa, la);
        Sequence b = Build(layer, fb, lb);
        if (a.Length() < 4 || b.Length() < 4) {
            ShowMessage(kShortRefusal, 0);
            return;
        }
        const i16 status = SimGlue(a.letters.data(), b.letters.data(), a.codons.data(),
                                   b.codons.data(), a.Length(), b.Length(), results);
        if (status == kSimStopped) {
            FreeSimAlignments(results, kSimAlignments);
            return;
        }
        if (status != kSimDone) {
            EngineTrouble trouble;
            trouble.Note(status);
            ShowMessage(trouble.Message(), 0);
            FreeSimAlignments(results, kSimAlignments);
            return;
        }
        LayerRecord &R = PDB[ref];
        LayerRecord &M = PDB[layer];
        // Index 1 and back() are the first and last residues of the stretch; both exist since each
        // length is at least 4. The columns must be read now, before a transfer changes them.
        const i32 colA0 = R.groups[a.groups[1]]->alignColumn,
                  colB0 = M.groups[b.groups[1]]->alignColumn;
        const i32 colA1 = R.groups[a.groups.back()]->alignColumn,
                  colB1 = M.groups[b.groups.back()]->alignColumn;
        // The span covers the stretches of both layers: columns 10..40 and 12..45 give 10..45. A
        // pair at column 9 is kept below, one at column 10 is left to the new blocks.
        const i32 lo = std::min(colA0, colB0), hi = std::max(colA1, colB1);
        DeselectAll(ref);
        DeselectAll(layer);
        // The correspondences outside the re-aligned stretch stay.
        for (u32 g = 0; g < R.nbGroups; ++g) {
            const i32 c = R.groups[g]->alignColumn;
            if (c == kNoColumn || (c >= lo && c <= hi)) continue;
            // A residue of ref outside the span is selected only together with a residue of the
            // other layer in the same column, so that the two selections stay matched.
            const u16 partner = FindAAInQuery(layer, c, nullptr);
            if (partner == kNoColumn) continue;
            R.groups[g]->flags |= kGroupSelected;
            M.groups[partner]->flags |= kGroupSelected;
        }
        for (u16 bl = 0; bl < results[0].nbBlocks; ++bl) {
            const SimBlock &s = results[0].blocks[bl];
            SelectPositions(ref, a, s.startA, s.endA);
            SelectPositions(layer, b, s.startB, s.endB);
        }
        // The transfer needs the kept pairs and the new blocks selected together, because residues
        // outside the selection would lose their columns. Afterwards the selection is narrowed to
        // the new blocks; for a structure both parts stay selected.
        if (M.flags & kLayerRawSequence) {
            UpdateAlign4Seq2Model(static_cast<u16>(ref), static_cast<u16>(layer), 0);
            DeselectAll(ref);
            DeselectAll(layer);
            for (u16 bl = 0; bl < results[0].nbBlocks; ++bl) {
                const SimBlock &s = results[0].blocks[bl];
                SelectPositions(ref, a, s.startA, s.endA);
                SelectPositions(layer, b, s.startB, s.endB);
            }
        }
    } catch (const std::bad_alloc &) {
        ShowMessage(kNoMemory, 0);
    }
    // Also reached after bad_alloc, which is why results is declared outside the try block.
    FreeSimAlignments(results, kSimAlignments);
}

} // namespace ormex
