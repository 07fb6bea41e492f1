// The states of the bond-rotation and loop-rebuilding tools, which forget a layer that goes.
#pragma once
#include <cstdio>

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

// The one loop-rebuilding state of the run: the segment between the two anchor groups
// (firstGroup and firstGroup + length; the loop residues lie between them), the number of
// loops of the last search or of the loaded list, and the scores of the loop applied last.
struct RebuiltLoopState {
    i16 layer;
    u32 nbLoaded;   // loops found by the last search or build, or read from a loaded list
    u16 firstGroup; // the N-terminal anchor group
    u16 length;     // groups from the N-terminal to the C-terminal anchor (the span)
    std::FILE *constraintsFile; // "constraints.txt" of the user folder during a build
    std::FILE *anglesFile;      // "angles.txt" of the user folder, opened with it
    int anglesFileError;        // why anglesFile could not be opened (errno), for the warning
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
    char sequence[64]; // one-letter codes of the database fragment of the loop residues
};
extern RebuiltLoopState gRebuiltLoop;
// The number of the last loop list written ("_loops_<n>" in the temp folder).
extern u16 gNbLoopsDone;

// Closes the constraint and angle files of gRebuiltLoop when open.
void CloseLoopFiles();
// No loop applied yet: the scores of gRebuiltLoop (clashes, energies, counts, sequence)
// back to 0, as a new list shows them until a line of it is applied.
void ClearAppliedLoopScores();
// Frees the torsion tool's three work arrays and nulls them.
void FreeTorsionWork();

} // namespace ormex
