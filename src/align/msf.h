// The alignment snapshot (gMSF, gSSL, gNbSEQ) and the alignment's reference layer.
// Minimal version until the full implementation lands.
#pragma once
#include "platform/types.h"

namespace ormex {

struct MsfCell;

// One row of the alignment table.
struct MsfEntry {
    MsfCell* cells;     // cell array (heap block, freed with free())
    u16 nbCells;
    i16 layer;
};

constexpr int kMsfRows = 128;
extern MsfEntry gMSF[kMsfRows];
extern void* gSSL;      // search-space table (heap block)
extern u16 gNbSEQ;      // rows of gMSF filled
extern i16 gAlignRefSeq; // the alignment's reference layer

// Empties the alignment snapshot: gNbSEQ = 0; cell arrays freed (freeCells) or forgotten.
void NilMSF(u8 freeCells);


} // namespace ormex
