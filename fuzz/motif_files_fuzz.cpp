// Fuzzing target of the motif constraint files: the input is a constraint file searched in
// ubiquitin (1ubi of the test fixtures), as Tools > Search Motif does: every block read
// (ParseConstraintFile) and searched, the hits written to a scratch stream. The seeds:
// tests/fixtures/fuzz/motif_files.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "measure/motif.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"

using namespace ormex;

namespace {

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    const std::string path = std::string(ORMEX_SOURCE_DIR) + "/tests/fixtures/pdb/1ubi.pdb.gz";
    LoadPdbLayers(path.c_str(), nullptr, 0);
    currentControlLayer = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    std::vector<char> buf(data, data + size);
    buf.push_back(0);
    std::FILE *motif = fmemopen(buf.data(), size ? size : 1, "rb");
    std::FILE *results = std::tmpfile();
    if (motif && results) Search3D(0, motif, results, 1);
    if (motif) std::fclose(motif);
    if (results) std::fclose(results);
    Quiet();
    return 0;
}
