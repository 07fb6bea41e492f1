// The RMS of two layers' selected groups.
#include "align/rms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "align/match.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "model/geometry.h"

namespace ormex {

namespace {

// The slot pairs a symmetric side chain may exchange, by the kind code of group A.
void SwapSymmetric(u8 kind, std::vector<std::array<f64, 3>> &c) {
    auto swap = [&c](std::size_t i, std::size_t j) {
        // A pair is exchanged only when both slots exist, so a side chain cut short keeps its own
        // order.
        if (i < c.size() && j < c.size()) std::swap(c[i], c[j]);
    };
    switch (kind) {
    case 'D':
        swap(6, 7);
        break;
    case 'E':
        swap(7, 8);
        break;
    case 'F':
    // The two ring pairs are exchanged together, since turning the ring over moves both; judging
    // them apart would mix two namings in one ring.
    case 'Y':
        swap(6, 7);
        swap(8, 9);
        break;
    case 'R':
        swap(9, 10);
        break;
    case 'V':
        swap(5, 6);
        break;
    default:
        break;
    }
}

// Adds one atom pair to the RMS sums; an atom without a position (a backbone atom the file
// did not give) is left out, as in the side-chain sum.
void AddPair(const f64 *a, const f64 *b, f64 &sum, u32 &count) {
    // Sum and count grow together, so a pair left out does not dilute the mean.
    if (IsUndefinedValue(a[0]) || IsUndefinedValue(b[0])) return;
    sum += Dist2(a, b);
    ++count;
}

} // namespace

f64 ComputeSidechainRMS(const GroupRecord *a, const GroupRecord *b, u16 slots, u32 *count) {
    if (count) *count = 0;
    if (!a || !b || slots <= 4) return 0;
    // Never beyond the slots either group has.
    const u16 n = std::min<u16>(slots, std::min(a->atomCount, b->atomCount));
    // The copy starts at slot 0, backbone included, so that its indices stay the slot numbers
    // SwapSymmetric uses; b itself is not changed.
    std::vector<std::array<f64, 3>> copy(n);
    for (u16 s = 0; s < n; ++s)
        copy[s] = {b->coords()[s][0], b->coords()[s][1], b->coords()[s][2]};
    SwapSymmetric(a->kind, copy);
    f64 direct = 0, swapped = 0;
    u32 atoms = 0;
    for (u16 s = 4; s < n; ++s) {
        // Both sums must cover the same atoms, or the naming with fewer terms would win the
        // minimum. If slot 7 of b is undefined in a 'D', slot 6 drops out through the copy and
        // slot 7 through b.
        if (IsUndefinedValue(a->coords()[s][0]) || IsUndefinedValue(b->coords()[s][0]) ||
            IsUndefinedValue(copy[s][0]))
            continue;
        direct += Dist2(a->coords()[s], b->coords()[s]);
        swapped += Dist2(a->coords()[s], copy[s].data());
        ++atoms;
    }
    if (count) *count = atoms;
    // The result is a sum of squares, not a root, so that RMS can add it to its own sum.
    return std::min(direct, swapped);
}

f64 RMS(i16 layerA, i16 layerB) {
    auto valid = [](i16 l) { return l >= 0 && l < kMaxLayers && l <= nbLayer && PDB[l].groups; };
    if (!valid(layerA) || !valid(layerB)) return -1.0;
    const LayerRecord &A = PDB[layerA];
    const LayerRecord &B = PDB[layerB];
    // Pairing goes by rank in the selection, not by alignment column: groups 10, 11, 15 of A
    // against 3, 4, 5 of B pair as 10-3, 11-4, 15-5.
    std::vector<u32> selA, selB;
    for (u32 g = 0; g < A.nbGroups; ++g)
        if (A.groups[g]->flags & kGroupSelected) selA.push_back(g);
    for (u32 g = 0; g < B.nbGroups; ++g)
        if (B.groups[g]->flags & kGroupSelected) selB.push_back(g);
    if (selA.empty() || selB.empty()) {
        ShowMessage("You must select the groups that will be included in the RMS calculation. To "
                    "select groups, use the Control Panel",
                    0);
        return -1.0;
    }
    // The sizes are compared before terminal and hetero groups are passed over, so one of these
    // selected in a single layer is enough for a refusal.
    if (selA.size() != selB.size()) {
        ShowMessage("Impossible to calculate the RMS because there is not the same number of "
                    "selected groups in each concerned layer",
                    0);
        return -1.0;
    }
    const i16 method = gRMS_method;
    f64 sum = 0;
    u32 count = 0;
    for (std::size_t k = 0; k < selA.size(); ++k) {
        const GroupRecord *a = A.groups[selA[k]];
        const GroupRecord *b = B.groups[selB[k]];
        // The whole pair is dropped when either side is such a group, which leaves the later pairs
        // in step.
        if (((a->flags | b->flags) & (kGroupHHT | kGroupOXT)) || a->kind == kKindHetero ||
            b->kind == kKindHetero)
            continue;
        // This comes before the atom count test, so an 'X' of another size is passed over instead
        // of ending the calculation.
        if ((method == 2 || method == 3) && (a->kind == 'X' || b->kind == 'X')) continue;
        if ((method == 2 || method == 3) && a->atomCount != b->atomCount) {
            ShowMessageCode(
                method == 2
                    ? "Source structure does not have the same number of sidechain atoms than dest"
                    : "Source structure does not have the same number of atoms than dest",
                static_cast<i32>(selA[k]), 0);
            return -1.0;
        }
        // Only slots both groups have are compared.
        const u16 common = std::min(a->atomCount, b->atomCount);
        if (method == 1 || method == 3) {
            const u16 n = std::min<u16>(4, common);
            for (u16 s = 0; s < n; ++s)
                AddPair(a->coords()[s], b->coords()[s], sum, count);
        }
        if (method == 2 || method == 3) {
            u32 side = 0;
            sum += ComputeSidechainRMS(a, b, a->atomCount, &side);
            count += side;
        }
        // Any other method value compares slot 1 alone, one atom for each pair of groups.
        if (method != 1 && method != 2 && method != 3 && common > 1)
            AddPair(a->coords()[1], b->coords()[1], sum, count);
    }
    // Two atom pairs 1 and 3 apart give sqrt((1 + 9) / 2), about 2.24. With no atom compared the
    // answer is 0.0, distinct from the -1.0 of a refusal.
    const f64 rms = count ? std::sqrt(sum / count) : 0.0;
    if (FrameWindowOpen(FrameWindow::Tool)) {
        std::snprintf(gAnswerString, sizeof gAnswerString,
                      "nb atoms involved: %u    RMS: ", static_cast<unsigned>(count));
        char number[64];
        number[0] = 0;
        ConcatFloat(number, rms);
        // Appends behind the text already there, with the size reduced by its length so that the
        // end of the buffer is respected.
        std::snprintf(gAnswerString + std::strlen(gAnswerString),
                      sizeof gAnswerString - std::strlen(gAnswerString), "%s\xC5", number);
        gMustRedrawWindow |= kRedrawCommunication;
    }
    return rms;
}

} // namespace ormex
