// The chain table of a layer.
#include <cstdlib>
#include <vector>

#include "align/columns.h"
#include "core/alerts.h"

namespace ormex {

void DetectChainBoundaries(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers || layer > nbLayer) return;
    LayerRecord &L = PDB[layer];
    // The chain starts first, so that a layer of any number of chains gets its table.
    std::vector<u16> starts;
    char previous = 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        const char chain = L.groups[g]->chain;
        if (chain != previous) starts.push_back(static_cast<u16>(g));
        previous = chain;
    }
    auto *table = static_cast<ChainEntry *>(std::malloc((starts.size() + 1) * sizeof(ChainEntry)));
    if (!table) {
        ShowMessage("not enough memory for chain detection", 0);
        return;
    }
    for (std::size_t k = 0; k < starts.size(); ++k)
        table[k] = {starts[k], 0xFFFF};
    table[starts.size()] = {L.nbGroups, 0xFFFF};
    std::free(L.chains);
    L.chains = table;
    L.nbChains = static_cast<u16>(starts.size());
}

} // namespace ormex
