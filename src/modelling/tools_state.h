// The states of the bond-rotation and loop-rebuilding tools, which forget a layer that goes.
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
    u16 currentTorsion; // 1..5 chi1..chi5, 100 phi, 101 psi, 999 none
    u8 backboneChanged;
    u8 heteroMode;
    u8 *movingMask; // one byte per atom slot: 1 moves with the rotation
    void *work[3];  // saved coordinates, bond list, ... (heap blocks)
};
extern TorsionState gTorsion;
// 1 while a bond rotation can be accepted or cancelled.
extern u8 gTorsionInProgress;

struct RebuiltLoopState {
    i16 layer;
    u16 nbLoaded;   // loops loaded for the layer
    u16 firstGroup; // the rebuilt segment: first group and length
    u16 length;
    // The scores of the loop applied last, as the loop lists' headers show them.
    i16 clashScore;
    i16 badPhiPsi;
    i16 badGX;
    i16 weakXP;
    i16 badXP;
    f32 accessibility;
    f32 PP; // pair-potential energy
    f32 FF; // force-field energy
    f32 rms;
    char sequence[64]; // one-letter sequence of the candidate
};
extern RebuiltLoopState gRebuiltLoop;

// Frees the torsion tool's three work arrays and nulls them.
void FreeTorsionWork();

} // namespace ormex
