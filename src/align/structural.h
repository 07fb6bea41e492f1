// The alignment of two superposed layers read off their coordinates.
#pragma once
#include "platform/types.h"

namespace ormex {

// Gives the residues of mob the columns of the reference residues they superpose on;
// 0 when columns were assigned (or mob was reset to its own order), 1 when not a single
// pair superposes (mob reset to its own order).
i32 DeduceStructuralAlignment(i16 ref, i16 mob);

} // namespace ormex
