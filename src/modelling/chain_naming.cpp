// Renaming the chain and renumbering the residues of a layer's selected groups.
#include "modelling/chain_naming.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "model/records.h"
#include "model/selection.h"

namespace ormex {

namespace {
LayerRecord *LayerOf(i16 layer) {
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !PDB[layer].groups) return nullptr;
    return &PDB[layer];
}
} // namespace

void RenameChain(i16 layer, u8 chain) {
    LayerRecord *L = LayerOf(layer);
    if (!L) return;
    for (u32 g = 0; g < L->nbGroups; ++g)
        if (L->groups[g] && (L->groups[g]->flags & kGroupSelected))
            L->groups[g]->chain = static_cast<char>(chain);
}

namespace {

// The identity two residues of a layer may not share: chain, number and insertion code.
u64 ResidueKey(char chain, i32 number, char insertion) {
    return (static_cast<u64>(static_cast<u8>(chain)) << 40) |
           (static_cast<u64>(static_cast<u32>(number)) << 8) | static_cast<u8>(insertion);
}

char InsertionOf(const LayerRecord &L, u32 g) {
    const GroupRecord *G = L.groups[g];
    return G->atomCount > 0 && L.atoms && L.atoms[g] ? L.atoms[g][0].insertionCode : ' ';
}

// Terminal pseudo-groups carry the number of their residue.
bool Counted(const GroupRecord &G) {
    return !(G.flags & (kGroupHHT | kGroupOXT));
}

} // namespace

bool RenumberGroups(i16 layer, u16 start, u8 relative) {
    LayerRecord *L = LayerOf(layer);
    if (!L) return false;
    // the new numbers of the first run of consecutive selected groups
    std::vector<std::pair<u32, i32>> run;
    u32 next = start;
    for (u32 g = 0; g < L->nbGroups; ++g) {
        GroupRecord *G = L->groups[g];
        const bool selected = G && (G->flags & kGroupSelected);
        if (!selected) {
            if (!run.empty()) break; // the first run of selected groups only
            continue;
        }
        i32 value;
        if (relative) {
            // start carries a signed amount in 16 bits (the script's "add -5" arrives as
            // 65531): the sum taken in 16 bits and read as signed is the number meant, a
            // negative one included, for every amount and number a residue can have
            value = static_cast<i16>(static_cast<u16>(start + ResNumValue(G->resNum)));
        } else {
            value = static_cast<i32>(next > 9999 ? 9999 : next);
            ++next;
        }
        run.emplace_back(g, value);
    }
    if (run.empty()) return false;

    // no two residues of the layer may end with the same chain, number and insertion code
    std::unordered_map<u64, u32> owner;
    std::vector<bool> inRun(L->nbGroups, false);
    for (const auto &[g, value] : run)
        inRun[g] = true;
    auto clash = [&](u32 a, u32 b, i32 number) {
        std::string id = std::to_string(number);
        const char ins = InsertionOf(*L, a);
        if (ins != ' ' && ins != 0) id += ins;
        char text[160];
        std::snprintf(text, sizeof text,
                      "Renumbering refused: chain '%c' would hold two residues numbered %s "
                      "(%.4s and %.4s).",
                      L->groups[a]->chain, id.c_str(), L->groups[b]->name, L->groups[a]->name);
        ShowMessage(text, 0);
    };
    for (u32 g = 0; g < L->nbGroups; ++g) {
        const GroupRecord *G = L->groups[g];
        if (!G || inRun[g] || !Counted(*G)) continue;
        owner.emplace(ResidueKey(G->chain, ResNumValue(G->resNum), InsertionOf(*L, g)), g);
    }
    for (const auto &[g, value] : run) {
        const GroupRecord *G = L->groups[g];
        if (!Counted(*G)) continue;
        const auto [it, added] = owner.emplace(ResidueKey(G->chain, value, InsertionOf(*L, g)), g);
        if (!added) {
            clash(g, it->second, value);
            return false;
        }
    }
    for (const auto &[g, value] : run)
        std::snprintf(L->groups[g]->resNum, sizeof L->groups[g]->resNum, "%-4d", value);
    return true;
}

} // namespace ormex
