// The reference the side-chain search tests compare with: every combination of the rotamers
// a search keeps for a few residues of layer 0, placed and scored one by one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelling/placement.h"
#include "platform/types.h"

namespace ormex {

// Gives layer 0's group g rotamer r of its library.
inline void PlaceRotamer(u16 g, u16 r) {
    const GroupRecord &G = *PDB[0].groups[g];
    InitRotamerLib(G.kind, static_cast<i32>(G.flags));
    gMutation.layer = 0;
    gMutation.group = g;
    MutateSidechain(0, r);
    gMutateInProgress = 0;
}

// The lowest energy() over every combination of the rotamers of groups that do not clash
// with the backbone (fewer than two clashes, as the searches prune them; all of a group's
// rotamers when none passes), each combination placed whole before it is scored; with the
// number of combinations.
template <class T, class Energy>
std::pair<T, u32> LowestOverRotamerCombinations(const std::vector<u16> &groups, Energy energy) {
    std::vector<std::vector<u16>> allowed(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupRecord &G = *PDB[0].groups[groups[i]];
        InitRotamerLib(G.kind, static_cast<i32>(G.flags));
        const u16 count = static_cast<u16>(gMutation.rotamerCount);
        for (u16 r = 0; r < count; ++r) {
            PlaceRotamer(groups[i], r);
            if (CountBackboneClashForOneGroup(0, groups[i], 0, PDB[0].nbGroups) < 2)
                allowed[i].push_back(r);
        }
        if (allowed[i].empty())
            for (u16 r = 0; r < count; ++r)
                allowed[i].push_back(r);
    }
    T lowest = std::numeric_limits<T>::max();
    u32 combinations = 0;
    if (groups.empty()) return {lowest, combinations};
    // the combinations counted like the digits of a number, the last group's fastest
    std::vector<std::size_t> at(groups.size(), 0);
    for (;;) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (allowed[i].empty()) return {lowest, combinations};
            PlaceRotamer(groups[i], allowed[i][at[i]]);
        }
        lowest = std::min(lowest, energy());
        ++combinations;
        std::size_t i = groups.size();
        while (i > 0 && ++at[i - 1] == allowed[i - 1].size())
            at[--i] = 0;
        if (i == 0) break;
    }
    return {lowest, combinations};
}

} // namespace ormex
