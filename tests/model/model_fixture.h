// Small hand-built layers for the data-model tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "start_state.h"

namespace ormex::testing {

// Every test starts and ends from the program's start state.
class ModelTest : public StartStateTest {};

// Adds one group of `slots` atom slots to a layer whose tables exist.
inline GroupRecord *AddGroup(i16 layer, u8 kind, const char *name, const char *resNum, u16 slots) {
    LayerRecord &L = PDB[layer];
    const u16 g = L.nbGroups;
    if (!EnsureGroupCapacity(layer, g)) return nullptr;
    GroupRecord *gr = NewGroupRecord(slots);
    gr->kind = kind;
    std::snprintf(gr->name, sizeof gr->name, "%s", name);
    std::snprintf(gr->resNum, sizeof gr->resNum, "%-4.7s", resNum);
    gr->atomCount = slots;
    for (u16 a = 0; a < slots; ++a) {
        gr->coords()[a][0] = layer * 100.0 + g;
        gr->coords()[a][1] = a;
        gr->coords()[a][2] = 1.0;
    }
    L.groups[g] = gr;
    L.atoms[g] = static_cast<AtomRecord *>(std::calloc(slots + 1u, sizeof(AtomRecord)));
    L.nbGroups = static_cast<u16>(g + 1);
    return gr;
}

// Makes layer `layer` (raising nbLayer to it) with amino acids named after `kinds`
// ('A'..'Y', 'a'.. nucleotides, '~' a hetero group), residue numbers 1, 2, ...
inline void MakeLayer(i16 layer, const char *kinds, const char *layerName = nullptr) {
    if (nbLayer < layer) nbLayer = layer;
    ResetLayerInfos(layer);
    ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
    PDB[layer].flags |= kLayerNewFlags;
    std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "%s", layerName ? layerName : "layer");
    for (int i = 0; kinds[i]; ++i) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", i + 1);
        u8 kind = kinds[i] == '~' ? kKindHetero : static_cast<u8>(kinds[i]);
        AddGroup(layer, kind, kinds[i] == '~' ? "HEM" : "RES", num, 4);
    }
}

} // namespace ormex::testing
