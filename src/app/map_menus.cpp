// The menu items of the density and potential maps: File > Load Electron Density Map (DN6,
// CCP4, XPLOR), the two map items of File > Discard, Window > Electron Density and Potential
// Maps, Prefs > Electron Density Maps (dialog 154), Tools > Triangulate Current Map and
// Build > Find Best Fitting Peptides. The map readers ask dialog 154 through the hook
// installed here, and the side-chain placement asks the density for the best rotamer through
// another. File > Load Electrostatic Potential belongs to the surface commands (ui/surface),
// which put the map on a surface.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/files.h"
#include "app/map_dialog.h"
#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "app/recent.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "maps/density_fit.h"
#include "maps/fragment_fit.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/records.h"
#include "modelling/density_rotamer.h"
#include "render/view_window.h"

namespace ormex {

namespace {

constexpr i16 kMenuOpenEDM = 11;
constexpr i16 kMenuDiscard = 150;
constexpr i16 kWindowMaps = 7;
constexpr i16 kPrefsMaps = 16;
constexpr i16 kToolsTriangulateMap = 6;
constexpr i16 kBuildFindPeptides = 3;

void MapLoaded() {
    ResizeXtalWindow();
    gMustRedrawWindow |= kRedrawGraphic | kRedrawMapInfo;
}

// File > Load Electron Density Map: DN6, CCP4, XPLOR.
void DoOpenEDMSubMenu(u16 item) {
    gAnswerString[0] = 0;
    static const char kKinds[] = {'d', '4', 'M'};
    if (item < 1 || item > 3) return;
    u32 size = 0;
    if (Open_File(1, item == 3 ? 11 : 8, &size) != 0) return;
    const char kind = kKinds[item - 1];
    // The readers use the shared path buffer (gzip files): the chosen path is kept aside.
    const std::string path = gPathAndFilename;
    if (LoadMapOfKind(kind, path.c_str()) == 0) {
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        AddRecentFile(static_cast<u8>(kind));
    }
}

void DoDiscardMapItem(u16) {
    DestroyEDM(static_cast<i16>(curEmap));
    gAnswerString[0] = 0;
    gMustRedrawWindow |= kRedrawCommunication;
}

void DoMapWindowItem(u16) {
    CreateXtalWindow();
}

bool MapLoadedRule(i16, i16) {
    return nbLayer >= 0 && PDB[0].nbGroups > 0 && EMap[0].grid != nullptr;
}

// Tools > Triangulate Current Map: the current map's contours become the current layer's
// surface; the map may then go (the safe answer keeps it).
void DoTriangulateMapItem(u16) {
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    if (PDB[layer].nbGroups < 2) {
        ShowMessage("Sorry, you need at least two residues for this operation, as each "
                    "contouring value will be attached to its own different residue.",
                    0);
        return;
    }
    const u32 failed = DoTriangulateMap(layer);
    gMustRedrawWindow |= kRedrawGraphic;
    if (failed) return;
    if (AskUserNoYes("Do you want to discard the map?")) {
        DestroyEDM(static_cast<i16>(curEmap));
        gAnswerString[0] = 0;
        gMustRedrawWindow |= kRedrawCommunication | kRedrawMapInfo;
    }
}

bool CurrentMapRule(i16, i16) {
    return LayerHasGroups(currentControlLayer) && curEmap < kMaxMaps && EMap[curEmap].grid;
}

// Build > Find Best Fitting Peptides: the raw sequence threaded onto the selected fragment of
// the current layer, the candidates listed in a new text window.
void DoFindPeptidesItem(u16) {
    if (!CurrentMapHasValues()) {
        ShowMessage("You must load an electron density map before trying to fit peptides onto a "
                    "backbone.",
                    0);
        return;
    }
    if (FindPossibleRotamers(currentControlLayer) == 0) return;
    PDBpreview();
    const std::string path = SetFilePath(gTempParID, "bestfit.txt");
    OpenNewTextWindowAt(path.c_str());
}

bool MapSlot0Rule(i16 menu, i16 item) {
    return WhenLayerLoaded(menu, item) && EMap[0].grid != nullptr;
}

// The side-chain placement's best rotamer while the current map is shown at its first level.
i32 DensityRotamerOfMapShown() {
    if (!CurrentMapHasValues() || !EMap[curEmap].showLevel[0]) return -1;
    return GetBestEDMfittingRotamer();
}

void WithDensityFit(f64 halfSize, void (*body)(void *), void *ctx) {
    if (!CurrentMapHasValues()) return;
    DensityFitScope scope(halfSize);
    body(ctx);
}

// The whole residue fitted, the box centred on its C.
f32 FitWholeResidue(i16 layer, u16 group) {
    FitEmap222(layer, group, 2, 0, CurrentFitLevel());
    return EDMfit.score;
}

bool DoMapPrefsItem() {
    return DoEmapDlog() == 0;
}

} // namespace

u32 LoadMapOfKind(char kind, const char *path) {
    if (nbEmap >= kMaxMaps) {
        ShowMessage("You can't open more EDM. Close one first", 0);
        return 1;
    }
    curEmap = nbEmap;
    const u32 r = kind == 'd' ? LoadDN6Map(path) : kind == '4' ? LoadCCP4Map(path) : LoadMap(path);
    if (r != 0) {
        curEmap = 0;
        gMustRedrawWindow |= kRedrawMapInfo;
        return 1;
    }
    ++nbEmap;
    MapLoaded();
    return 0;
}

void RegisterMapMenuCommands() {
    InstallMapDialog(&DoEmapDlog);
    RegisterMenuCommandRange(kMenuOpenEDM, 1, 3, &DoOpenEDMSubMenu);
    RegisterMenuCommands(kMenuDiscard, {2, 3}, &DoDiscardMapItem);
    RegisterMenuCommand(kMenuWindow, kWindowMaps, &DoMapWindowItem, &MapLoadedRule);
    RegisterPrefsMenuItem(kPrefsMaps, {&DoMapPrefsItem, kRedrawMapInfo});
    RegisterMenuCommand(kMenuTools, kToolsTriangulateMap, &DoTriangulateMapItem, &CurrentMapRule);
    RegisterMenuCommand(kMenuBuild, kBuildFindPeptides, &DoFindPeptidesItem, &MapSlot0Rule);
    InstallDensityRotamerChoice(&DensityRotamerOfMapShown);
    InstallDensityResidueFit({&CurrentMapHasValues, &WithDensityFit, &FitWholeResidue});
}

} // namespace ormex
