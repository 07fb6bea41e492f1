// Minimal version until the full implementation lands: exclusion lists are freed and the
// force-field fields cleared; no pair-potential table is ever loaded.
#include <cstdlib>
#include <cstring>

#include "energy/energy.h"
#include "model/records.h"

namespace ormex {

void DestroyExclusionLists(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord& L = PDB[layer];
    if (!L.groups || !L.atoms) return;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (!L.groups[g] || !L.atoms[g]) continue;
        const u32 n = static_cast<u32>(L.groups[g]->atomCount) + L.groups[g]->extraHydrogens;
        for (u32 a = 0; a < n; ++a) {
            std::free(L.atoms[g][a].exclusions);
            L.atoms[g][a].exclusions = nullptr;
        }
    }
}

void NilAtomType(i16 layer, u16 group, u16 n) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord& L = PDB[layer];
    if (!L.atoms || group >= L.nbGroups || !L.atoms[group]) return;
    for (u32 a = 0; a < n; ++a) {
        AtomRecord& r = L.atoms[group][a];
        r.exclusions = nullptr;
        std::memset(r.force, 0, sizeof r.force);
        r.charge = 0;
        r.atomType = 0;
    }
}

void DisposePairPotentials() {}

} // namespace ormex
