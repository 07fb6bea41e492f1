// Menu commands of secondary structure and the Ramachandran plot: Edit's hand assignment
// of helix, strand and coil, Tools > Detect Secondary Structure, the modelling-server menu's
// loading of a prediction, Window > Ramachandran Plot and Save > Ramachandran Plot Values.
#include <string>

#include "align/secondary_structure.h"
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "model/bbox.h"
#include "model/records.h"

namespace ormex {

namespace {

constexpr i16 kEditAssignHelix = 24, kEditAssignCoil = 26;
constexpr i16 kToolsDetectSS = 3;
constexpr i16 kKeldaLoadPrediction = 3;
constexpr i16 kWindowRamachandran = 6;
constexpr i16 kSaveRamachandranValues = 17;

i16 CurrentLayer() {
    return (currentControlLayer >= 0 && currentControlLayer <= nbLayer) ? currentControlLayer : 0;
}

void DoAssignSS(u16 item) {
    if (nbLayer < 0) return;
    DoAssignType(CurrentLayer(), static_cast<u16>(item - kEditAssignHelix));
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
}

// The current layer, or with Shift the layers ticked in the layers window (every layer when
// none is ticked).
void DoDetectSSMenu(u16) {
    if (nbLayer < 0) return;
    if (gEvent.modifiers & kShiftKey) {
        for (const i16 l : TickedOrEveryLayer())
            DetectSS(l);
    } else {
        DetectSS(CurrentLayer());
    }
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList;
}

void DoLoadPrediction(u16) {
    if (nbLayer < 0) return;
    u32 size = 0;
    if (Open_File(1, 9, &size) != 0) return;
    const std::string path = gPathAndFilename;
    LoadSSPredictionOrSay(path.c_str(), CurrentLayer());
    gMustRedrawWindow |= kRedrawAlignment;
}

void DoRamachandranWindow(u16) {
    if (nbLayer < 0) return;
    DrawRacha(CurrentLayer());
    if (rachaWind.window) SelectWindow(rachaWind.window);
}

void DoRamachandranValues(u16) {
    if (nbLayer < 0 || !rachaWind.window) return;
    if (SaveFile(4) != 0) return;
    DumpPhiPsi(CurrentLayer(), gPathAndFilename);
}

} // namespace

void RegisterSecondaryStructureMenuCommands() {
    RegisterMenuCommandRange(kMenuEdit, kEditAssignHelix, kEditAssignCoil, &DoAssignSS,
                             &WhenLayerLoaded);
    RegisterMenuCommand(kMenuTools, kToolsDetectSS, &DoDetectSSMenu, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuKeldaModel, kKeldaLoadPrediction, &DoLoadPrediction, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuWindow, kWindowRamachandran, &DoRamachandranWindow, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuSave, kSaveRamachandranValues, &DoRamachandranValues);
}

} // namespace ormex
