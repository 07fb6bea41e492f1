// The frame's part of loading a document: the file chooser, the windows of a first load,
// the recent-files entry and the load log's text window around LoadDocument
// (render/load_document.h), which reads the file and applies the loading policy.
#include <cstdio>
#include <string>

#include "align/align_window.h"
#include "app/control_panel.h"
#include "app/files.h"
#include "app/layers_window.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app/text_windows.h"
#include "app/unsaved_layers.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "render/camera.h"
#include "render/load_document.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool gOpenedOwnFile = false;   // the last file read carried this program's tag records
bool gLoadedIntoEmpty = false; // the last load began with no layer (all its models are new)

// LoadDocument with the frame around it: the graphic window's name, the windows of a first
// load, the recent-files entry and the load log in a text window.
LoadResult LoadIntoFrame(const std::string &path, u8 finish, u8 rawSequence) {
    gBusy = 1;
    gLoadedIntoEmpty = nbLayer < 0;
    LoadOptions options;
    options.finish = finish != 0;
    options.rawSequence = rawSequence;
    options.folder = gLastFileOpenParID;
    options.volume = gLastFileOpenvRefNum;
    const LoadResult result = LoadDocument(path, options);
    gOpenedOwnFile = result.ownFile;
    // The graphic window takes the name of the file whose layers were read.
    if (!result.layers.empty() || result.failed)
        std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", result.name.c_str());
    if (!result.opened) {
        gBusy = 0;
        return result;
    }
    if (result.failed) {
        if (nbLayer < 0) KillGraphicWindow();
        gMustRedrawWindow = 0;
        gBusy = 0;
        return result;
    }
    if (result.stopped) return result; // the caller completes the load and clears gBusy
    // The layers are as their file holds them (a document stopped after its first model is
    // completed by the caller, whose later models count as changed until saved).
    for (i16 l : result.layers)
        NoteLayerSaved(l);
    if (!result.layers.empty()) {
        // The entry reopens the file as it was read (a FASTA file of DNA taken as DNA is 'D'),
        // not as the caller asked for it.
        AddRecentPath(result.path.c_str(), result.rawSequence == 1   ? 'r'
                                           : result.rawSequence == 2 ? 'D'
                                                                     : 'P');
        // The layer the title names (the last one read) becomes the current layer, so that
        // what acts on the current layer (File > Close) acts on the layer the title shows.
        gRedrawControlWhichLayer = nbLayer;
        gRedrawControlWhichGroup = 0xFFFF;
        OpenWindows();
        if ((gLoadPdbAlert & 0x1) && !result.logPath.empty()) {
            if (ShowLoadLog(result.logPath.c_str()) != 0) {
                const std::string note = "The load log is in " + result.logPath;
                ShowMessage(note.c_str(), 0);
            }
        }
    }
    gBusy = 0;
    return result;
}

u32 Outcome(const LoadResult &result) {
    return result.layers.empty() ? 1u : 0u;
}

} // namespace

void OpenWindows() {
    if (!GraphicWind.window) {
        CreateToolWindow();
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    }
    UpdateWindName();
    // The first layers of the program (every model of a multi-model file) are centred.
    if (!gOpenedOwnFile && gLoadedIntoEmpty) CenterVisibleGroups();
    if (nbLayer >= 0) {
        if (gAutoShowControlWind) DoShowControlWindow(0);
        if (gAutoShowAlignWind) OpenAlignWindow(); // leaves an open window as it is
        if (gAutoShowLayerWind && !LayerWind.window) CreateLayerWindow();
    }
    ResizeLayerWindow();
    gMustRedrawWindow |=
        kRedrawControlHeader | kRedrawLayersInfo | kRedrawAlignment | kRedrawGraphic;
}

u32 OpenDocumentFile(const std::string &path, u8 finish, u8 rawSequence) {
    return Outcome(LoadIntoFrame(path, finish, rawSequence));
}

u32 DoOpen(u16 kind, u8 showDialog, u8 finish, u8 rawSequence) {
    if (kind != 100) {
        gBusy = 1;
        u32 fileSize = 0;
        if (Open_File(showDialog, kind, &fileSize) != 0) {
            gBusy = 0;
            return 1;
        }
        if (showDialog && GraphicWind.window) Refresh();
    }
    const LoadResult result = LoadIntoFrame(gPathAndFilename, finish, rawSequence);
    // Callers of this interface find the chosen file's path in the shared path buffer.
    if (result.opened && !result.failed && !result.stopped)
        std::snprintf(gPathAndFilename, kPathMax, "%s", result.path.c_str());
    return Outcome(result);
}

} // namespace ormex
