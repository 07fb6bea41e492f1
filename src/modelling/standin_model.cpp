// Minimal version until the full implementation lands: the tool states, and group removal
// that frees the selected groups and closes the gaps in the tables.
#include <cstdlib>

#include "model/records.h"
#include "model/reset.h"
#include "modelling/tools_state.h"

namespace ormex {

TorsionState gTorsion{};
RebuiltLoopState gRebuiltLoop{};

namespace {
void ResetToolStates() {
    FreeTorsionWork();
    gTorsion = TorsionState{};
    gRebuiltLoop = RebuiltLoopState{};
}
} // namespace

void FreeTorsionWork() {
    for (void*& p : gTorsion.work) {
        std::free(p);
        p = nullptr;
    }
    std::free(gTorsion.movingMask);
    gTorsion.movingMask = nullptr;
}

namespace {
GlobalResetRegistrar gResetToolStates(&ResetToolStates);
} // namespace

void DoRemoveGroups(i16 layer) {
    if (layer < 0 || layer >= kMaxLayers) return;
    LayerRecord& L = PDB[layer];
    if (!L.groups) return;
    u32 kept = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord* gr = L.groups[g];
        if (gr && (gr->flags & kGroupSelected)) {
            std::free(gr->bonds);
            std::free(gr->points);
            std::free(gr->secondBlock);
            std::free(gr);
            if (L.atoms) std::free(L.atoms[g]);
            continue;
        }
        L.groups[kept] = gr;
        if (L.atoms) L.atoms[kept] = L.atoms[g];
        ++kept;
    }
    for (u32 g = kept; g < L.nbGroups; ++g) {
        L.groups[g] = nullptr;
        if (L.atoms) L.atoms[g] = nullptr;
    }
    L.nbGroups = static_cast<u16>(kept);
}

} // namespace ormex
