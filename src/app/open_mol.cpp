// DoOpenMol: a MOL or SD file becomes a compound-library layer (File > Open MOL (SDF) File,
// the recent files, the compound import).
#include <cstdio>
#include <string>

#include "align/align_select.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "align/secondary_structure.h"
#include "app/layers_window.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app/unsaved_layers.h"
#include "app/window_records.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "model/mol_reader.h"
#include "model/records.h"
#include "render/camera.h"
#include "render/view_window.h"

namespace ormex {

u32 DoOpenMol() {
    if (nbLayer >= kMaxLayers - 1) {
        ShowMessage("Cannot load another layer: 128 layers are loaded already.", 0);
        return 1;
    }
    // The layer and the recent files keep the file's absolute path: it opens again from any
    // folder.
    const std::string path = AbsolutePath(gPathAndFilename);
    gBusy = 1;
    const bool first = nbLayer < 0;
    ++nbLayer;
    const i16 L = nbLayer;
    ResetLayerInfos(L);
    if (Load_mol(L, path.c_str(), nullptr, 1, 1) != 0) {
        DestroyLayer(L);
        ResetLayerInfos(L);
        --nbLayer;
        if (nbLayer < 0) KillGraphicWindow();
        gBusy = 0;
        return 1;
    }
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    AddRecentFile('m');
    NoteLayerSaved(L);
    ResetAlignPos(L);
    UpdateDrawOrder();
    UpdateShowRibbonFlag(L);
    DetectSS(L);
    if (!GraphicWind.window) {
        CreateToolWindow();
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    }
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", PDB[L].name);
    UpdateWindName();
    // The first layer of the program is centred, as after any first load.
    if (first) CenterVisibleGroups();
    gRedrawControlWhichLayer = L;
    gRedrawControlWhichGroup = 0xFFFF;
    updateAlignScrollbar();
    ResizeLayerWindow();
    gAnswerString[0] = 0;
    gMustRedrawWindow |=
        kRedrawGraphic | kRedrawAlignment | kRedrawLayersInfo | kRedrawCommunication;
    gBusy = 0;
    return 0;
}

} // namespace ormex
