// Minimal version until the MOL/SDF reader lands: no compound is read.
#include "core/alerts.h"
#include "model/mol_reader.h"

namespace ormex {

i16 Load_mol(i16, const char*, std::FILE*, u8, u8) {
    ShowMessage("Sorry, MOL/SDF compounds cannot be loaded in this version.", 0);
    return 1;
}

} // namespace ormex
