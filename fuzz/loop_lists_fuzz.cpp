// Fuzzing target of the loop lists: the input is a list file read against lysozyme (1hel
// of the test fixtures): the header check, then every line through the database hit reader
// and the application of its loop (database or systematic, by the list's first line), as
// the text window does when a line is clicked (the list a file of the run's scratch folder,
// which a scored line is written back to). Built with clang's libFuzzer
// (fuzz/CMakeLists.txt); tests/fixtures/loops/fuzz_corpus holds one list of each kind.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "modelling/loop_lists.h"
#include "platform/headless/headless.h"
#include "scratch_folder.h"

using namespace ormex;

namespace {

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

std::vector<f64> gStart; // 1hel as loaded, put back after each input
std::string gList;       // the list of this run, in its scratch folder

std::vector<f64> Coords() {
    std::vector<f64> v;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord *G = PDB[0].groups[g];
        v.insert(v.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    return v;
}

void PutBack() {
    size_t k = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        GroupRecord *G = PDB[0].groups[g];
        std::memcpy(G->coords()[0], gStart.data() + k, 3u * G->atomCount * sizeof(f64));
        k += 3u * G->atomCount;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    const std::string &dir = ormex_fuzz::ScratchPath("ormex-fuzz-loops");
    if (!dir.empty()) gList = dir + "/_loops_1";
    static const std::string stuff = std::string(ORMEX_SOURCE_DIR) + "/data/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    const std::string path = std::string(ORMEX_SOURCE_DIR) + "/tests/fixtures/pdb/1hel.pdb.gz";
    LoadPdbLayers(path.c_str(), nullptr, 0);
    currentControlLayer = 0;
    gStart = Coords();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536 || gList.empty()) return 0;
    if (!ormex_fuzz::WriteInput(gList, data, size)) return 0;
    LoopListFile list;
    list.path = gList;
    list.file = std::fopen(gList.c_str(), "rb");
    if (!list.file) return 0;
    u32 count = 0;
    if (ParseLoopFileHeader(list.file, 1, &count) == 0) {
        const bool database = size > 2 && data[1] == 'L' && data[2] == 'o';
        char line[1024];
        for (int k = 0; k < 20; ++k) {
            const long offset = std::ftell(list.file);
            if (!std::fgets(line, sizeof line, list.file)) break;
            line[std::strcspn(line, "\n")] = 0;
            LoopDBHit hit;
            ParseLoopDBHitLine(line, &hit);
            const long next = std::ftell(list.file);
            if (database)
                ShowLoopFromDB(line, list, static_cast<u32>(offset), 0);
            else
                ShowLoop(line, list, static_cast<u32>(offset));
            // a line given its scores may have grown or shrunk: the next one moved with it
            std::fseek(list.file, next + list.moved, SEEK_SET);
        }
    }
    std::fclose(list.file);
    PutBack();
    Quiet();
    return 0;
}
