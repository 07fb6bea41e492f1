// DoOpen: a structure or sequence file becomes layers, with the load log, the loading
// preferences, the recent-files entry and the windows of a first load.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "align/secondary_structure.h"
#include "align/structural.h"
#include "app/control_panel.h"
#include "app/files.h"
#include "app/layers_window.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/startup.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "model/group_colors.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/records.h"
#include "model/transform.h"
#include "render/camera.h"
#include "render/colour_energy.h"
#include "render/colour_schemes.h"
#include "render/rms_colour.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

bool gOpenedOwnFile = false;   // the last file read carried this program's tag records
bool gLoadedIntoEmpty = false; // the last load began with no layer (all its models are new)

void LogLine(FILE *log, const char *format, ...) __attribute__((format(printf, 2, 3)));
void LogLine(FILE *log, const char *format, ...) {
    if (!log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
}

// The automatic colouring of a new layer, on the ribbon slot when the layer is shown as a
// ribbon and on backbone and side chains otherwise.
void ColorNewLayer(i16 layer) {
    const i16 keptKind = gControlPanelColorKind;
    gControlPanelColorKind = gLoadProtPrefs.display == 3 ? kTargetRibbon : kTargetBackboneAndSide;
    switch (gLoadProtPrefs.colouring) {
    case 1:
        ColorBySS(layer, layer);
        break;
    case 2:
        ColorByBfactor(layer, layer);
        break;
    case 3:
        ColorByEnergy(layer, layer, 1);
        break;
    case 4:
        if (layer > 0) ColorByRMS(layer);
        break;
    default:
        break;
    }
    gControlPanelColorKind = keptKind;
}

// The loading preferences of one new layer that this build can apply.
void ApplyLoadingPrefs(i16 layer, bool ownFile) {
    LayerRecord &L = PDB[layer];
    if (!(ownFile && gLoadProtPrefs.keepOwnAttributes)) {
        ColorNewLayer(layer);
        if (gLoadProtPrefs.showHydrogens)
            L.flags |= kLayerShowHydrogens;
        else
            L.flags &= ~static_cast<u32>(kLayerShowHydrogens);
        if (gLoadProtPrefs.showWaters)
            L.flags |= kLayerWaters;
        else
            L.flags &= ~static_cast<u32>(kLayerWaters);
        if (gLoadProtPrefs.display == 0)
            L.flags |= kLayerCATrace;
        else
            L.flags &= ~static_cast<u32>(kLayerCATrace);
    }
    UpdateShowRibbonFlag(layer);
}

// A new layer aligned by sequence and fitted onto the alignment's reference layer, then,
// when asked, given the structural alignment of the superposed pair.
void AlignOntoReference(i16 layer) {
    if (layer < 1 || !gLoadProtPrefs.alignToReference || gAlignRefSeq == layer) return;
    gRMSlayer1 = gAlignRefSeq;
    gRMSlayer2 = layer;
    u16 blocks = 0;
    AlignSeq(gAlignRefSeq, layer, -1, &blocks);
    if (gLoadProtPrefs.structuralAlignment && DeduceStructuralAlignment(gAlignRefSeq, layer) != 0)
        ShowMessage(
            "These structures seem to be too badly superimposed to compute a strucural alignment",
            0);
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
        if (gAutoShowLayerWind && !LayerWind.window) CreateLayerWindow();
    }
    ResizeLayerWindow();
    gMustRedrawWindow |=
        kRedrawControlHeader | kRedrawLayersInfo | kRedrawAlignment | kRedrawGraphic;
}

u32 DoOpen(u16 kind, u8 showDialog, u8 finish) {
    gBusy = 1;
    const i16 layersBefore = nbLayer;
    gLoadedIntoEmpty = layersBefore < 0;
    u32 fileSize = 0;
    if (kind != 100) {
        if (Open_File(showDialog, kind, &fileSize) != 0) {
            gBusy = 0;
            return 1;
        }
        if (showDialog && GraphicWind.window) Refresh();
    }
    gNbNMRLoaded = 0;
    // The layers and the recent files keep the file's absolute path: it opens again from
    // any folder.
    const std::string chosen = AbsolutePath(gPathAndFilename);
    const u32 keptFolder = gLastFileOpenParID;
    const i16 keptVolume = gLastFileOpenvRefNum;
    // Only a regular file is read; a gzip file is expanded into the temp folder first.
    const bool gzip = IsGzipFile(chosen.c_str());
    if (gzip) DoProgressDlog(5, 10, 2);
    const DocumentFile doc = PrepareDocument(chosen.c_str(), "tmpunzip.pdb");
    if (gzip) CloseProgressWindow();
    if (doc.problem != DocumentProblem::kNone) {
        const std::string text = doc.problem == DocumentProblem::kMissing
                                     ? "file not found: " + chosen
                                     : DocumentProblemText(doc, chosen.c_str());
        ShowMessage(text.c_str(), 0);
        gBusy = 0;
        return 1;
    }
    const std::string readPath = doc.readPath;
    char logPath[kPathMax];
    FILE *log = CreateNumberedResultFile("inputlog", logPath);
    LogLine(log, "By default this log will appear each time a molecule\n");
    LogLine(log, "is loaded. This option can be disabled in\nthe General Preferences dialog.\n \n");
    LogLine(log, "/LOAD PDB log file for %s\n", chosen.c_str());
    LogLine(log, "/=====================================================\n");

    const std::string name = LayerNameFromPath(chosen.c_str());
    bool alignSteps = true;
    bool stopped = false;
    gOpenedOwnFile = false;
    const auto before = [&](i16 L) {
        PDB[L].folder = static_cast<i32>(keptFolder);
        PDB[L].volume = keptVolume;
        std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", name.c_str());
        LogLine(log, "/loading layer %d\n", static_cast<int>(L));
    };
    i32 loaded = 0;
    const auto after = [&](i16 L, u32 next) {
        ++loaded;
        if (gPdbReader.isORMEXfile) gOpenedOwnFile = true;
        LogLine(log, "/done loading layer %d:%s\n", static_cast<int>(L), PDB[L].name);
        LogLine(log, "/-------------------------------------------------------\n");
        if (loaded == 1) alignSteps = gNbNMRLoaded > 0 || next == 0;
        if (gLoadProtPrefs.assignSS) DetectSS(L);
        if (alignSteps && gLoadRawSeqFlag == 0) ResetAlignPos(L);
        UpdateDrawOrder();
        if (alignSteps) AlignOntoReference(L);
        ApplyLoadingPrefs(L, gOpenedOwnFile);
        if (!finish) stopped = true;
        return !stopped;
    };
    const PdbModelsRead read =
        ReadPdbModels(readPath.c_str(), chosen.c_str(), name, log, 1, before, after);
    if (read.tableFull) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Cannot load another layer: 128 layers are loaded already. %d model(s) of %s "
                      "were loaded.",
                      static_cast<int>(loaded), name.c_str());
        ShowMessage(text, 0);
    }
    if (read.failed) {
        if (nbLayer < 0) KillGraphicWindow();
        gMustRedrawWindow = 0;
        gBusy = 0;
        gLoadRawSeqFlag = 0;
        if (log) std::fclose(log);
        return loaded > 0 ? 0 : 1;
    }
    if (stopped) {
        if (log) std::fclose(log);
        return 0;
    }

    if (loaded > 0 && !(gOpenedOwnFile && gLoadProtPrefs.keepOwnAttributes)) {
        u16 group = 0;
        for (i16 l = 0; l <= layersBefore; ++l)
            if (PDB[l].layerGroup > group) group = PDB[l].layerGroup;
        for (i16 l = static_cast<i16>(layersBefore + 1); l <= nbLayer; ++l)
            PDB[l].layerGroup = static_cast<u16>(group + 1);
    }
    std::snprintf(gPathAndFilename, kPathMax, "%s", chosen.c_str());
    gLastFileOpenParID = keptFolder;
    gLastFileOpenvRefNum = keptVolume;
    if (loaded > 0) {
        AddRecentFile(gLoadRawSeqFlag == 1 ? 'r' : gLoadRawSeqFlag == 2 ? 'D' : 'P');
        // The layer the title names (the last one read) becomes the current layer, so that
        // what acts on the current layer (File > Close) acts on the layer the title shows.
        gRedrawControlWhichLayer = nbLayer;
        gRedrawControlWhichGroup = 0xFFFF;
        OpenWindows();
    }
    gLoadRawSeqFlag = 0;
    if (log) std::fclose(log);
    if (loaded > 0 && (gLoadPdbAlert & 0x1) && logPath[0]) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", logPath);
        ++nbTextFiles;
        if (OpenTextFile(static_cast<u16>(nbTextFiles)) != 0) {
            --nbTextFiles;
            const std::string note = std::string("The load log is in ") + logPath;
            ShowMessage(note.c_str(), 0);
        }
        std::snprintf(gPathAndFilename, kPathMax, "%s", chosen.c_str());
    }
    gBusy = 0;
    return loaded > 0 ? 0 : 1;
}

} // namespace ormex
