// Fuzzing target of the alignment files read back: the first byte picks the reader (0 a
// Tressel file, 1 the answer of the remote alignment), the rest is the file, read against
// two layers of ubiquitin (1ubi of the test fixtures), the second one a raw sequence aligned
// on the first. Every layer's columns are put back after each input. The seeds:
// tests/fixtures/fuzz/alignment_files.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "align/align_export.h"
#include "align/columns.h"
#include "align/msf.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "scratch_folder.h"

using namespace ormex;

namespace {

std::string gPath; // the input file of this run
struct LayerColumns {
    std::vector<u16> columns;
    u16 length = 0;
};
std::vector<LayerColumns> gStart;

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

std::vector<LayerColumns> Columns() {
    std::vector<LayerColumns> all;
    for (i16 l = 0; l <= nbLayer; ++l) {
        LayerColumns c;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            c.columns.push_back(PDB[l].groups[g]->alignColumn);
        c.length = PDB[l].alignLength;
        all.push_back(c);
    }
    return all;
}

void PutBack() {
    for (i16 l = 0; l <= nbLayer && static_cast<std::size_t>(l) < gStart.size(); ++l) {
        const LayerColumns &c = gStart[static_cast<std::size_t>(l)];
        for (u32 g = 0; g < PDB[l].nbGroups && g < c.columns.size(); ++g)
            PDB[l].groups[g]->alignColumn = c.columns[g];
        PDB[l].alignLength = c.length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    const std::string &dir = ormex_fuzz::ScratchPath("ormex-fuzz-align");
    if (!dir.empty()) gPath = dir + "/input.txt";
    const std::string path = std::string(ORMEX_SOURCE_DIR) + "/tests/fixtures/pdb/1ubi.pdb.gz";
    LoadPdbLayers(path.c_str(), nullptr, 0);
    LoadPdbLayers(path.c_str(), nullptr, 0);
    if (nbLayer >= 1) {
        PDB[1].flags |= kLayerRawSequence;
        gAlignRefSeq = 0;
    }
    currentControlLayer = 0;
    gStart = Columns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536 || gPath.empty()) return 0;
    if (!ormex_fuzz::WriteInput(gPath, data + 1, size - 1)) return 0;
    if (data[0] % 2 == 0)
        LoadTresselAlignment(gPath.c_str());
    else
        UpdateAlignmentSelection(gPath.c_str());
    PutBack();
    Quiet();
    return 0;
}
