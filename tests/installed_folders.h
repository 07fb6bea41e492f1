// The build's installation folders for a test that reads the program's own data: _stuff_
// (pair potential, rotamer library, loop database) with the force field's parameters
// (grmparam) and residue topologies (grmtopol).
#pragma once
#include <string>

#include "core/folders.h"

namespace ormex {

inline void UseInstalledDataFolders() {
    const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderStuff, stuff.c_str());
    gParamsParID = kFolderParams;
    SetFolderPath(kFolderParams, (stuff + "/grmparam").c_str());
    gTopologyParID = kFolderTopology;
    SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
}

} // namespace ormex
