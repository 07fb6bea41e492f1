// Fuzzing target of the text-window lists: the input is a text file opened in a text window
// as Option-click on the tool window's text icon opens one (OpenTextFileWindowAt), then each
// of its lines clicked (DoTextWindClick, with each modifier in turn), against lysozyme (1hel
// of the test fixtures) as layers 0 and 1. Every kind of list goes through its reader and its
// click: fragment, loop, domain, superposition, ligand, motif hit and PROSITE lists,
// symmetry operators and cell moves, crystal records, SD files and BLAST reports. Each input
// starts from the same state (every global reset, the layers loaded again). The seeds:
// tests/fixtures/fuzz/text_lists.
//
// The file opened is the user's own file, as the chooser gives it: a click never damages it.
// After a click on a line of a loop list, everything before that line and everything after
// its line end is as it was (only the line's own score fields may change, and its length);
// a click on the header rows of a loop list (which sorts it, scoring its lines) keeps the
// number of lines and every line without scores; a click in any other list (a script
// apart, whose statements may write files) leaves the file as it was. A click that breaks
// this aborts the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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

// The file as it is on disk now.
std::string OnDisk(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LinesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

[[noreturn]] void Broken(const char *what, u32 row) {
    std::fprintf(stderr, "text_lists: the click on row %u %s\n", static_cast<unsigned>(row), what);
    std::abort();
}

// What a click on row `row` of a window of that kind did to the user's file (before: the
// file before it; offset: the start of the clicked loop line, or -1 for a header row).
void CheckFile(u16 kind, u32 row, const std::string &before, i64 offset) {
    const std::string after = OnDisk(gInput);
    if (kind == kTextScript) return;
    if (kind != kTextLoopBuilt && kind != kTextLoopDB) {
        if (after != before) Broken("changed a list that is no loop list", row);
        return;
    }
    if (offset >= 0) {
        const size_t at = static_cast<size_t>(offset);
        if (after.size() < at || after.compare(0, at, before, 0, at) != 0)
            Broken("changed the lines before the clicked one", row);
        const size_t endBefore = std::min(before.find_first_of("\r\n", at), before.size());
        const size_t endAfter = std::min(after.find_first_of("\r\n", at), after.size());
        if (after.compare(endAfter, std::string::npos, before, endBefore, std::string::npos) != 0)
            Broken("changed the line end of the clicked line or a line after it", row);
        return;
    }
    const std::vector<std::string> a = LinesOf(after), b = LinesOf(before);
    if (a.size() != b.size()) Broken("on the header changed the number of lines", row);
    for (size_t k = 0; k < b.size(); ++k)
        if (b[k].find('!') == std::string::npos && a[k] != b[k])
            Broken("on the header changed a line without scores", row);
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
            // The loop line under the row: its start in the file (rows 0 to 3 are the header).
            i64 offset = -1;
            if (loopList && k >= 4 && k - 4 < t.lineCount)
                offset = t.lineStart[k - 4] & kLineOffsetMask;
            const std::string before = OnDisk(gInput);
            const u16 kind = t.kind;
            DoTextWindClick(slot, 30, static_cast<i32>(10 * k + 5), modifiers);
            CheckFile(kind, k, before, offset);
        }
    }
    EndState();
    return 0;
}
