// Two operations for batch work around the model builder, which no menu or script command
// reaches: loading a template structure and exporting a layer's chains as a template library.
#pragma once
#include "platform/types.h"

namespace ormex {

// Loads the structure file named in gPathAndFilename (or, when it cannot be read, that name
// with ".gz" appended) into new layers, with their secondary structure and alignment
// columns. 0 loaded or no file given; 1 with a message: too many layers, no such file, or a
// file that could not be read.
i32 DoOpenTecton();
// Writes, in the current folder, for every chain of at least 16 residues NAME_C.fas (its
// one-letter sequence, 50 to a line) and NAME_C.pdb (the chain with the hetero groups within
// 3.0 A of it that do not come before it), NAME being the layer's name and C the chain
// character ('_' for a blank), then NAME.ncf with the layer's counts. 0 done; 1 when a file
// cannot be created ("Cannot create file"; the files of earlier chains stay).
i32 PrepareTPLDB(i16 layer);

} // namespace ormex
