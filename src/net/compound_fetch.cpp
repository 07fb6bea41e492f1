// Compounds fetched from the public small-molecule archive into compound-library layers.
#include <cstdio>
#include <string>

#include "app/opening.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/records.h"
#include "model/selection.h"
#include "net/compound_fetch.h"
#include "net/http_transfer.h"

namespace ormex {

namespace {
const char *const kPubChemDefault = "https://pubchem.ncbi.nlm.nih.gov";
void ResetCompoundFetch() {
    gPubChemBase = kPubChemDefault;
}
GlobalResetRegistrar gResetCompoundFetch(&ResetCompoundFetch, 60);
} // namespace

std::string gPubChemBase = kPubChemDefault;

std::string PubChemCompoundUrl(const char *compoundId) {
    return gPubChemBase +
           "/summary/summary.cgi?cid=" + EncodeQueryValue(compoundId ? compoundId : "") +
           "&disopt=DisplaySDF";
}

i32 ImportCompoundFromPubChem(const char *compoundId) {
    char path[kPathMax];
    SetFilePathInLocal(path, gDownloadParID, "pubmed.sdf");
    if (!path[0] || DownloadToFile(PubChemCompoundUrl(compoundId), path) != 0) return 1;
    std::snprintf(gPathAndFilename, kPathMax, "%s", path);
    if (DoOpenMol() == 0) SelectAll(nbLayer, nbLayer);
    return 0;
}

} // namespace ormex
