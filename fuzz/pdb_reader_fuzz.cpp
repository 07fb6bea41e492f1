// Fuzzing target of the PDB reader: the input is a structure file, opened as File > Open does
// (LoadPdbLayers, every model a layer), saved (pdb_Output) and the saved file opened again,
// so that the reader's fixed-column fields (serials, coordinates, occupancy, B-factor, the
// crystal records, CONECT) and the writer's columns meet every input. The seeds:
// tests/fixtures/fuzz/pdb_reader.
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "scratch_folder.h"

using namespace ormex;

namespace {

std::string gInput, gSaved; // the files of this run, in its scratch folder

void Quiet() {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

void DropLayers() {
    if (nbLayer >= 0) DisposeAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Quiet();
    const std::string &dir = ormex_fuzz::ScratchPath("ormex-fuzz-pdb");
    if (!dir.empty()) {
        gInput = dir + "/input.pdb";
        gSaved = dir + "/saved.pdb";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536 || gInput.empty()) return 0;
    if (!ormex_fuzz::WriteInput(gInput, data, size)) return 0;
    std::FILE *log = std::tmpfile();
    if (LoadPdbLayers(gInput.c_str(), log, 0) > 0) {
        std::remove(gSaved.c_str());
        if (pdb_Output(0, gSaved.c_str(), 1, 0, 0, 0) == 0) {
            DropLayers();
            LoadPdbLayers(gSaved.c_str(), log, 0);
        }
    }
    DropLayers();
    if (log) std::fclose(log);
    Quiet();
    return 0;
}
