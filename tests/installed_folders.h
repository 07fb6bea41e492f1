// The build's installation folders for a test that reads the program's own data: _stuff_
// (pair potential, rotamer library, loop database) with the force field's parameters
// (grmparam) and residue topologies (grmtopol).
#pragma once
#include <string>

#include "core/folders.h"

namespace ormex {

inline void UseInstalledDataFolders() {
    UseStuffFolders((std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
}

} // namespace ormex
