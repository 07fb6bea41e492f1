/*
 * Writes a 3D motif from the current layer, or searches the current layer or all layers for a
 * motif read from a file. RegisterMotifMenuCommands ties both menu items to MotifItem, which picks
 * the routine and reads Shift for the search. The search opens the motif first, then creates a
 * numbered result file, and hands both streams to Search3D. The list is shown only if the search
 * was not stopped and the file was written without error.
 */
#include "ui/measure/motif_menu.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "dialogs/entry_dialogs.h"
#include "measure/motif.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {

namespace {

constexpr i16 kToolsGenerateMotif = 18;
constexpr i16 kToolsSearchMotif = 19;
constexpr u16 kSaveMotifKind = 5;
constexpr u32 kRedrawMotif = 0x2A;

void GenerateMotif() {
    if (SaveFile(kSaveMotifKind) == 0) {
        // The dialog starts at 1.0, and Cancel writes no motif. A negative entry is passed on with
        // its sign, which is what marks it as a percentage.
        f64 tolerance = 1.0;
        if (GetDBL_Dlog("Dist. tolerance [A] (use neg. number for pct)", "dist. +/-", &tolerance) ==
            0)
            GenerateConstraintFile(currentControlLayer, static_cast<f32>(tolerance), 0);
    }
    gMustRedrawWindow |= kRedrawMotif;
}

void SearchMotif(bool allLayers) {
    u32 size = 0;
    if (Open_File(1, kOpenAnyKind, &size) != 0) return;
    std::FILE *motif = OpenRegularFileOrSay(gPathAndFilename);
    if (!motif) return;
    char resultPath[kPathMax];
    std::FILE *results = CreateNumberedResultFile("search", resultPath);
    if (!results) {
        // errno is kept before fclose, which may change it.
        const int error = errno;
        std::fclose(motif);
        // A path that could not be made was said with its reason already.
        if (resultPath[0])
            ReportFailedWrite(
                (std::string("Can't write file:  ") + resultPath + " (" + SystemReason(error) + ")")
                    .c_str());
        else
            NoteFailedWrite();
        return;
    }
    bool quitAsked = false;
    // Layer -1 stands for all layers.
    Search3D(allLayers ? -1 : currentControlLayer, motif, results, 1, &quitAsked);
    std::fclose(motif);
    errno = 0;
    // The stream's error flag must be read before fclose, after which the stream is gone.
    const bool failedWrite = std::ferror(results) != 0;
    // fclose stands first in the condition so that it runs even after a failed write. It also
    // flushes the last buffered text, so it can fail by itself.
    const bool written = std::fclose(results) == 0 && !failedWrite;
    const int writeError = errno;
    if (quitAsked) {
        // Stopped by a quit signal: a list cut short is no result.
        std::remove(resultPath);
        return;
    }
    if (!written) {
        ReportFailedWrite((std::string("Can't write file:  ") + resultPath + " (" +
                           SystemReason(writeError) + ")")
                              .c_str());
    } else {
        OpenNewTextWindowAt(resultPath);
    }
    gMustRedrawWindow |= kRedrawMotif;
}

void MotifItem(u16 item) {
    if (item == kToolsGenerateMotif)
        GenerateMotif();
    else if (item == kToolsSearchMotif)
        SearchMotif((gEvent.modifiers & kShiftKey) != 0);
}

} // namespace

void RegisterMotifMenuCommands() {
    RegisterMenuCommands(kMenuTools, {kToolsGenerateMotif, kToolsSearchMotif}, &MotifItem,
                         &WhenLayerLoaded);
}

} // namespace ormex
