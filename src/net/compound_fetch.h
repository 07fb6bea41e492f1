// Compounds fetched from the public small-molecule archive.
#pragma once
#include <string>

#include "platform/types.h"

namespace ormex {

// Scheme and host of the public small-molecule archive (the paths are fixed).
extern std::string gPubChemBase;

// The address of a compound's SD record: the archive's summary page for the compound id,
// the id encoded so that it stays one query value.
std::string PubChemCompoundUrl(const char *compoundId);
// Downloads the SD record of a compound into "pubmed.sdf" in the download folder and opens
// it as a new compound-library layer (every group of it selected). 0 after a complete
// download (whether or not it opened), 1 when the download failed (nothing was replaced).
i32 ImportCompoundFromPubChem(const char *compoundId);

// Sends one hetero group as a MOL block to the small-molecule minimisation service
// (kProdrgBase) and appends the minimised compound it returns to the current layer. 0 done
// (also when the reply names no result), 1 failure.
i32 Make3DfromSDF(i16 layer, u16 group);

} // namespace ormex
