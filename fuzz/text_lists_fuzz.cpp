// Fuzzing target of the text-window lists: the input is a text file opened in a text window
// as Option-click on the tool window's text icon opens one (OpenTextFileWindowAt), then each
// of its lines clicked (DoTextWindClick, with each modifier in turn), against lysozyme (1hel
// of the test fixtures) as layers 0 and 1. Every kind of list goes through its reader and its
// click: fragment, loop, domain, superposition, ligand, motif hit and PROSITE lists,
// symmetry operators and cell moves, crystal records, SD files and BLAST reports. Each input
// starts from the same state (every global reset, the layers loaded again). The seeds:
// tests/fixtures/fuzz/text_lists.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "app/menus.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "core/folders.h"
#include "core/reset.h"
#include "core/ui_services.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "platform/headless/headless.h"
#include "scratch_folder.h"

using namespace ormex;

namespace {

std::string gInput;           // the list of this run, in its scratch folder
std::string gTemp, gUsrStuff; // the run's folders, in its scratch folder
constexpr u32 kLinesClicked = 48;
constexpr u32 kModifiers[] = {0, 0x1, 0x2, 0x4, 0x8}; // none, Shift, Option, Control, Command

// Every global back to the start, the layers loaded again, the text windows served.
void StartState() {
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    ResetFolders();
    static const std::string stuff = std::string(ORMEX_SOURCE_DIR) + "/data/_stuff_";
    SetFolderPath(kFolderStuff, stuff.c_str());
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderTemp, gTemp.c_str());
    gTempParID = kFolderTemp;
    SetFolderPath(kFolderUsrStuff, gUsrStuff.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    LoadRotoLibOnFirstUse((stuff + "/Rotolib.aa").c_str());
    BuildMenuBar();
    InstallTextWindowServices();
    const std::string pdb = std::string(ORMEX_SOURCE_DIR) + "/tests/fixtures/pdb/1hel.pdb.gz";
    LoadPdbLayers(pdb.c_str(), nullptr, 0);
    LoadPdbLayers(pdb.c_str(), nullptr, 0);
    currentControlLayer = 0;
}

void EndState() {
    for (u16 s = 0; s < kMaxTextWindows; ++s)
        CloseTextFile(s);
    if (nbLayer >= 0) DisposeAll();
    FreeRotoLib();
    ResetUiServices();
    ResetAllGlobals();
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    headless::ResetHeadless();
    headless::SetMessageStream(nullptr);
    const std::string &dir = ormex_fuzz::ScratchPath("ormex-fuzz-lists");
    if (dir.empty()) return 0;
    gInput = dir + "/list.txt";
    gTemp = dir + "/temp";
    gUsrStuff = dir + "/usrstuff";
    std::error_code ec;
    std::filesystem::create_directories(gTemp, ec);
    std::filesystem::create_directories(gUsrStuff, ec);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536 || gInput.empty()) return 0;
    if (!ormex_fuzz::WriteInput(gInput, data, size)) return 0;
    StartState();
    ++nbTextFiles;
    if (OpenTextFileWindowAt(gInput.c_str(), static_cast<u16>(nbTextFiles)) != 0) {
        --nbTextFiles;
        EndState();
        return 0;
    }
    u16 slot = 0;
    while (slot < kMaxTextWindows && !textWind[slot].window)
        ++slot;
    if (slot < kMaxTextWindows) {
        const TextFileRecord &t = textFile[slot];
        // A loop list shows four header rows above its lines: they are clicked too.
        const bool loopList = t.kind == kTextLoopBuilt || t.kind == kTextLoopDB;
        const u32 rows =
            (t.lineCount < kLinesClicked ? t.lineCount : kLinesClicked) + (loopList ? 4u : 0u);
        for (u32 k = 0; k < rows && textFile[slot].file; ++k) {
            textFile[slot].firstLine = 0;
            const u32 modifiers = kModifiers[k % std::size(kModifiers)] | kClickFirst;
            DoTextWindClick(slot, 30, static_cast<i32>(10 * k + 5), modifiers);
        }
    }
    EndState();
    return 0;
}
