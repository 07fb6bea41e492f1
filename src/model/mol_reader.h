// MOL and SD files: the reader (one compound per group of a compound-library layer) and the
// MOL block of a group.
#pragma once
#include <cstdio>
#include <string>

#include "model/records.h"
#include "platform/types.h"

namespace ormex {

// Reads MOL/SDF records from path, or from the open stream at its position when path is
// null (the stream is left open), into the layer: one hetero group per compound, atoms and
// bonds with their orders. allRecords 0 reads one compound; newLayer 1 empties the layer's
// counts and allocates its tables first, 0 appends to its groups. With a path the layer
// takes the path and the file name (without a three-letter extension); a path whose absolute
// form is too long for the layer's path buffer is refused (FileNameTooLongNote, which names it).
// Damaged records are left out and named in one message; the other records load. 0 when at least
// one compound was read, 1 otherwise (after its message).
i16 Load_mol(i16 layer, const char *path, std::FILE *stream, u8 allRecords, u8 newLayer);

// Where the record of the open SD file f that holds the byte at offset starts, the records
// told apart as Load_mol reads them (a record without its "$$$$" line ends where the next
// molecule begins); -1 when the file cannot be read. The file is read from its start; its
// position is then anywhere.
long SdRecordStart(std::FILE *f, long offset);

// The plane neighbour of each double, triple or aromatic bond of a group: from the first
// other bond of the group (in list order) that shares an atom with it, the atom that bond
// adds (its partner when it starts at one of the two atoms, else its first atom); 0 when no
// other bond touches it.
void SetMultipleBondNeighbours(GroupRecord *G);

// The MOL block (V2000) of a group: name lines, counts, one line per atom slot with the
// element symbol, one line per bond of order 1 to 4 inside the group, "M  END". False (out
// untouched) when the group does not exist, has no atoms, more than 999 atoms or bonds, or
// an atom without a position.
bool WriteMolBlock(i16 layer, u16 group, std::string *out);

} // namespace ormex
