// The side-chain placement record shared by the mutation tool, side-chain optimisation,
// residue building and the structure reader.
#pragma once
#include "platform/types.h"

namespace ormex {

struct MutationState {
    i16 layer;            // layer of the residue being placed
    i16 score;            // score of the rotamer in place
    u16 group;            // residue index in the layer
    u16 firstAtom;        // RotolibAtm index of the selected block's first atom
    u16 ssClass;          // 0 other, 1 helix, 2 strand
    u16 currentRotamer;   // rotamer in place, 0-based within the block
    u16 rotamerCount;     // rotamers of the selected block
    u16 requestedRotamer; // 65535: the best one
    char nameBefore[3];   // residue name before the mutation (no terminator)
    u16 sideChainCountBefore;
    f64 coordsBefore[20][3];
    u8 kindBefore;
    i8 targetLetter;
};

extern MutationState gMutation;
extern u8 gMutateInProgress;
extern u8 gMutateWithSameResidue;
// Set by the rotamer key in the alignment window while no mutation is pending: the next
// amino acid other than glycine under the pointer there gets its best rotamer.
extern u8 gRotamerChange;

} // namespace ormex
