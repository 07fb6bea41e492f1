// Hand-made residues with chosen coordinates for the selection tests.
#pragma once
#include <cmath>
#include <string>

#include "model/geometry.h"
#include "model_fixture.h"

namespace ormex::testing {

inline void SetAtom(i16 layer, u16 g, u16 slot, f64 x, f64 y, f64 z, u16 element = 6) {
    f64 *p = PDB[layer].groups[g]->coords()[slot];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    PDB[layer].atoms[g][slot].element = element;
}

inline void FarAway(i16 layer, u16 g, f64 offset) {
    for (u16 a = 0; a < PDB[layer].groups[g]->atomCount; ++a)
        SetAtom(layer, g, a, offset + a * 1.5, 0, 0);
}

// A layer of `n` groups of the given kinds (each with `slots` slots) spread far apart.
inline void MakeSpreadLayer(i16 layer, const char *kinds, u16 slots) {
    if (nbLayer < layer) nbLayer = layer;
    ResetLayerInfos(layer);
    ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
    for (int i = 0; kinds[i]; ++i) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", i + 1);
        const u8 kind = kinds[i] == '~' ? kKindHetero : static_cast<u8>(kinds[i]);
        AddGroup(layer, kind, kinds[i] == '~' ? "HEM" : "RES", num, slots);
        FarAway(layer, static_cast<u16>(i), 1000.0 * (i + 1));
    }
}

// '1' for each selected group of the layer, '0' for the others.
inline std::string SelectionPattern(i16 l) {
    std::string s;
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        s += (PDB[l].groups[g]->flags & kGroupSelected) ? '1' : '0';
    return s;
}

} // namespace ormex::testing
