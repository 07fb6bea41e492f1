// The states of the bond-rotation and loop-rebuilding tools that layer teardown consults.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

struct TorsionState {
    i16 layer;
    u16 group;
    u16 atomA;
    u16 atomB;
    u16 nbTorsions;
    u16 currentTorsion;   // 1..5 chi1..chi5, 100 phi, 101 psi, 999 none
    u8 backboneChanged;
    u8 heteroMode;
    u8* movingMask;       // one byte per atom slot: 1 moves with the rotation
    void* work[3];        // saved coordinates, bond list, ... (heap blocks)
};
extern TorsionState gTorsion;

struct RebuiltLoopState {
    i16 layer;
    u16 nbLoaded;         // loops loaded for the layer
};
extern RebuiltLoopState gRebuiltLoop;

// Frees the torsion tool's three work arrays and nulls them.
void FreeTorsionWork();
// Deletes the selected groups of a layer.
void DoRemoveGroups(i16 layer);

} // namespace ormex
