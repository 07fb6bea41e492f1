// Minimal version until the loop tools land: the rotamers scored by their clashes only (no
// H-bond term), the closest ones first with keepClose.
#include <vector>

#include "model/clash.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelling/sidechain_completion.h"

namespace ormex {

// Tries the library's rotamers on one residue and leaves the best in its coordinates. Each
// candidate is superposed on N, CA and C, written into the group from slot 4 on and scored there
// by its clashes. With keepClose the squared distance to the old side chain decides first and
// clashes only settle ties. The result is twice the clash count, or 0 when the residue is refused
// or no rotamer was kept.
i16 CompleteSidechain(i16 layer, u16 group, u8 keepClose) {
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups) return 0;
    GroupRecord *G = PDB[layer].groups[group];
    if (keepClose) G->flags &= ~static_cast<u32>(kGroupSideIncomplete);
    if (G->atomCount <= 4 || !IsAminoAcidKind(G->kind)) return 0;
    f64(*xyz)[3] = G->coords();
    if (IsUndefinedCoord(xyz[0]) || IsUndefinedCoord(xyz[1]) || IsUndefinedCoord(xyz[2])) return 0;
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    const u16 n = static_cast<u16>(G->atomCount - 4);
    // Also the starting value of best, so a residue for which no rotamer is kept gets its old side
    // chain back.
    const std::vector<f64> saved(&xyz[4][0], &xyz[4][0] + 3u * n);
    std::vector<f64> pos(3u * n), best = saved;
    f64 bestSum = 9999999.0;
    i32 bestScore = 9999;
    for (u32 r = 0; r < gMutation.rotamerCount; ++r) {
        auto *out = reinterpret_cast<f64(*)[3]>(pos.data());
        if (!RotamerPositions(gMutation.firstAtom, r, n, xyz[0], xyz[1], xyz[2], out)) break;
        f64 sum = 0;
        for (u16 k = 0; keepClose && k < n; ++k) {
            if (saved[3u * k] >= kUndefinedLimit) continue;
            for (int c = 0; c < 3; ++c)
                sum += (out[k][c] - saved[3u * k + c]) * (out[k][c] - saved[3u * k + c]);
        }
        if (keepClose && sum > bestSum) continue;
        // A closer rotamer drops the old clash record.
        if (keepClose && sum < bestSum) bestScore = 9999;
        for (u16 k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c)
                xyz[4 + k][c] = out[k][c];
        i16 score = 0;
        DetectClashForOneGroup(layer, group, 0, PDB[layer].nbGroups, nullptr, nullptr, &score);
        // Equal scores take the later rotamer: doubled scores 6, 4, 4 keep the third.
        if (2 * score <= bestScore) {
            bestScore = 2 * score;
            bestSum = sum;
            best = pos;
        }
    }
    for (u16 k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            xyz[4 + k][c] = best[3u * k + c];
    return static_cast<i16>(bestScore == 9999 ? 0 : bestScore);
}

} // namespace ormex
