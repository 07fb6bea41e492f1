// Side-chain completion for the loop builders and the model builder: every rotamer of the
// residue's own letter tried on its backbone, scored against the whole layer (2 x bad
// contacts - H-bonds), the best kept; with keepClose only the rotamers closest to the atoms
// the residue already holds compete.
#include "modelling/sidechain_completion.h"

#include <vector>

#include "model/hbond_grid.h"
#include "model/mutation_state.h"
#include "model/pdb_finish.h"
#include "model/records.h"
#include "model/rotolib.h"

namespace ormex {

namespace {

constexpr i32 kNoScore = 9999;

} // namespace

i16 CompleteSidechain(i16 layer, u16 group, u8 keepClose) {
    if (!LayerHasGroups(layer) || group >= PDB[layer].nbGroups) return 0;
    const LayerRecord &L = PDB[layer];
    GroupRecord *G = L.groups[group];
    if (keepClose) G->flags &= ~static_cast<u32>(kGroupSideIncomplete);
    if (G->atomCount <= 4 || !IsAminoAcidKind(G->kind) || !RotolibAtm) return 0;
    f64(*xyz)[3] = G->coords();
    if (IsUndefinedCoord(xyz[0]) || IsUndefinedCoord(xyz[1]) || IsUndefinedCoord(xyz[2])) return 0;
    InitRotamerLib(G->kind, static_cast<i32>(G->flags));
    if (gMutation.rotamerCount == 0) return 0;
    const u16 n = static_cast<u16>(G->atomCount - 4);
    // The side chain as it is: the atoms keepClose measures against, and what a rotamer that
    // scores worse than the best so far gives back.
    f64 *side = &xyz[4][0];
    const std::vector<f64> given(side, side + 3u * n);
    std::vector<f64> kept = given, trial(3u * n);
    f64 bestSum = 9999999.0;
    i32 best = kNoScore;
    WithGroupGrid(L, group, [&](const GroupGrid *grid) {
        for (u32 r = 0; r < gMutation.rotamerCount; ++r) {
            auto *out = reinterpret_cast<f64(*)[3]>(trial.data());
            if (!RotamerPositions(gMutation.firstAtom, r, n, xyz[0], xyz[1], xyz[2], out)) break;
            f64 sum = 0;
            if (keepClose) {
                for (u16 k = 0; k < n; ++k) {
                    if (given[3u * k] >= kUndefinedLimit) continue;
                    for (int c = 0; c < 3; ++c) {
                        const f64 d = out[k][c] - given[3u * k + c];
                        sum += d * d;
                    }
                }
                if (sum > bestSum) continue;
                if (sum < bestSum) best = kNoScore; // a closer rotamer is taken whatever it scores
            }
            for (u32 k = 0; k < 3u * n; ++k)
                side[k] = trial[k];
            i32 score = SideChainScore(layer, group, grid);
            score = score > 32767 ? 32767 : (score < -32768 ? -32768 : score);
            if (score <= best) {
                best = score;
                bestSum = sum;
                kept = trial;
            }
            for (u32 k = 0; k < 3u * n; ++k)
                side[k] = kept[k];
        }
        return 0;
    });
    GroupGridMoved(L, group);
    return static_cast<i16>(best == kNoScore ? 0 : best);
}

} // namespace ormex
