// The pairing of the atoms of two hetero groups as they lie.
#include "measure/het_pairing.h"

#include <cmath>
#include <new>

#include "core/alerts.h"

namespace ormex {

namespace {

// Looks up groups with null entries and indexes checked, and pairs the atoms of two groups one to
// one by distance. HetPairing gets its buffers from Allocate before Evaluate, which fills a table
// of squared distances, lets moving slots compete for reference slots over repeated passes, then
// turns the pairs into a count and an RMS. pair_ and owner_ mirror each other and must change
// together. Coordinates are only read, so the caller places the moving group first.
constexpr u32 kNoPartner = 0xFFFFFFFFu;
constexpr f32 kFar = 100000.0f;
constexpr f32 kPairLimit2 = 2.25f; // pairs closer than 1.5 A

} // namespace

HetGroup HetGroup::Of(i16 layer, u16 group) {
    HetGroup h;
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups || !PDB[layer].groups[group])
        return h;
    // Filled only after the checks, so a failed lookup returns the default record, whose null G is
    // what callers test.
    h.layer = layer;
    h.group = group;
    h.G = PDB[layer].groups[group];
    h.atoms = PDB[layer].atoms ? PDB[layer].atoms[group] : nullptr;
    return h;
}

HetGroup HetGroup::FirstSelectedHetero(i16 layer) {
    if (!LayerHasGroups(layer)) return {};
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G && G->kind == kKindHetero && (G->flags & kGroupSelected))
            return Of(layer, static_cast<u16>(g));
    }
    return {};
}

HetGroup HetGroup::FirstSelected(i16 layer) {
    if (!LayerHasGroups(layer)) return {};
    const LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g] && (L.groups[g]->flags & kGroupSelected))
            return Of(layer, static_cast<u16>(g));
    return {};
}

bool HetPairing::Allocate(u32 refSlots, u32 movSlots) {
    try {
        distm_.resize(static_cast<std::size_t>(refSlots) * movSlots);
        bestdist_.resize(movSlots);
        pair_.resize(movSlots);
        owner_.resize(refSlots);
    } catch (const std::bad_alloc &) {
        distm_ = {};
        bestdist_ = {};
        pair_ = {};
        owner_ = {};
        ShowMessage("not enough memory for temp. storage", 0);
        return false;
    }
    // Set only once all four buffers have their size. Evaluate clamps to these counts, so a
    // pairing that was never allocated returns 0 pairs.
    nRef_ = refSlots;
    nMov_ = movSlots;
    return true;
}

u32 HetPairing::Evaluate(const HetGroup &ref, const HetGroup &mov, f64 *pairPositions,
                         u16 *pairSlots, f32 *rms, u32 *sameElement) {
    *rms = kFar;
    *sameElement = 0;
    if (!ref.G || !mov.G) return 0;
    const u32 nR = ref.G->atomCount < nRef_ ? ref.G->atomCount : nRef_;
    const u32 nM = mov.G->atomCount < nMov_ ? mov.G->atomCount : nMov_;
    if (nM == 0) return 0;
    const f64(*rc)[3] = ref.G->coords();
    const f64(*mc)[3] = mov.G->coords();
    for (u32 j = 0; j < nM; ++j) {
        // Rows lie nR apart, not nRef_, and the pairing loop below must use the same stride.
        f32 *row = &distm_[static_cast<std::size_t>(j) * nR];
        const bool undefined = IsUndefinedCoord(mc[j]);
        for (u32 i = 0; i < nR; ++i)
            row[i] =
                undefined || IsUndefinedCoord(rc[i]) ? kFar : static_cast<f32>(Dist2(mc[j], rc[i]));
        bestdist_[j] = kFar;
        pair_[j] = kNoPartner;
    }
    for (u32 i = 0; i < nR; ++i)
        owner_[i] = kNoPartner;
    // Each moving slot takes the closest reference slot within reach that no closer moving
    // slot holds; a pass that took a slot from another moving slot is followed by another.
    // Every change lowers a pair's distance, so the passes end; the bound is a safeguard.
    const u64 maxPasses = static_cast<u64>(nM) * nR + 2;
    for (u64 pass = 0; pass < maxPasses; ++pass) {
        bool released = false;
        for (u32 j = 0; j < nM; ++j) {
            const f32 *row = &distm_[static_cast<std::size_t>(j) * nR];
            for (u32 i = 0; i < nR; ++i) {
                const f32 d = row[i];
                // The negated tests also reject a NaN distance. Being strict, they make j pass
                // over the slot it already holds, so k below is never j.
                if (!(d < kPairLimit2) || !(d < bestdist_[j])) continue;
                const u32 k = owner_[i];
                if (k != kNoPartner) {
                    // Say moving slots 0 and 1 lie at squared distances 1.0 and 0.4 from reference
                    // slot 5. Slot 0 takes it first, slot 1 then evicts it, and slot 0 returns to
                    // kFar so that a later pass can find it another partner.
                    if (!(d < bestdist_[k])) continue;
                    bestdist_[k] = kFar;
                    pair_[k] = kNoPartner;
                    released = true;
                }
                if (pair_[j] != kNoPartner) owner_[pair_[j]] = kNoPartner;
                pair_[j] = i;
                bestdist_[j] = d;
                owner_[i] = j;
            }
        }
        if (!released) break;
    }
    f64 sum = 0;
    u32 count = 0, same = 0;
    for (u32 j = 0; j < nM; ++j) {
        const u32 i = pair_[j];
        if (i == kNoPartner) continue;
        sum += bestdist_[j];
        const u16 em = mov.Element(j), er = ref.Element(i);
        if (em == er) ++same;
        // Pairs skipped here have already added to sum and same. Two counted pairs at 0.5 each and
        // a hydrogen pair at 1.0 give sqrt(2.0 / 2) = 1.0, and same can exceed count.
        if (em == 1 || er == 0) continue;
        if (pairPositions)
            for (int d = 0; d < 3; ++d)
                pairPositions[count * 3 + d] = rc[i][d];
        if (pairSlots) pairSlots[count] = static_cast<u16>(j);
        ++count;
    }
    *sameElement = same;
    if (count > 0) *rms = static_cast<f32>(std::sqrt(sum / count));
    return count;
}

} // namespace ormex
