// Sequence files into raw-sequence layers.
#pragma once
#include <cstdio>

#include "platform/types.h"

namespace ormex {

// Whether a file is a flat-file sequence entry: its first line begins "ID   " and a later
// line "SQ   S" (the sequence's header line). Reads from the start of the file.
bool IsFlatSequenceEntry(std::FILE *f);
// Protein sequences: 1 read, 2 not a sequence file or cancelled, -1 out of memory.
i32 processSeq(u32 *nextPos);
// Nucleotide sequences translated into protein: 1 read, -1 out of memory.
i32 processNTSeq(u32 *nextPos);

} // namespace ormex
