// The alignment snapshot (gMSF, gSSL, gNbSEQ) and the secondary-structure vectors of a layer.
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

// One secondary-structure element of a layer.
struct SSVector {
    u16 first;
    u16 last;
    u32 kind;           // 0x400 helix, 0x800 strand
    f64 start[3];
    f64 end[3];
};

} // namespace ormex
