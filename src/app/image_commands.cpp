// The menu items that take pictures out of the 3D view: File > Save > Image, Image (Stereo)
// and the two ray-tracer scenes, Edit > Copy (the 3D view with the graphic window in front,
// else the selected residues), and Display > Render with POV.
#include "app/events.h"
#include "app/files.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/racha_window.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/redraw.h"
#include "dialogs/pov_dialog.h"
#include "model/records.h"
#include "modelling/residue_transfer.h"
#include "platform/platform.h"
#include "render/graphic_window.h"
#include "render/image_out.h"
#include "render/pov_launch.h"
#include "render/pov_out.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kSaveImage = 15, kSaveImageStereo = 16, kSavePovScene = 19, kSaveMegaPovScene = 20;
constexpr i16 kEditCopy = 5;
constexpr i16 kDisplayRenderPov = 22;

i16 CurrentLayerIndex() {
    return (currentControlLayer >= 0 && currentControlLayer <= nbLayer) ? currentControlLayer : 0;
}

// Writes the scene of the current view to path (the graphic window drawn first, so the
// camera is the one shown) in the syntax asked; MegaPOVsyntax is clear again afterwards.
// The camera takes the ratio of the picture to render (forRender: the render settings'
// size), else the view's.
bool WriteScene(const std::string &path, bool megaPov, bool forRender = false) {
    char buf[kPathMax];
    if (!PathFitsOrSay(path, true)) return false;
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    Refresh();
    MegaPOVsyntax = megaPov ? 1 : 0;
    const bool ok =
        (forRender ? CreatePOV_Molec(buf, gPovSgiWidth, gPovSgiHeight) : CreatePOV_Molec(buf)) == 0;
    MegaPOVsyntax = 0;
    return ok;
}

void DoSavePovScene(u16 item) {
    if (nbLayer < 0) return;
    const u16 mods = gEvent.modifiers;
    std::string path;
    char name[kPathMax];
    std::snprintf(name, sizeof name - 8, "%s", PDB[CurrentLayerIndex()].name);
    AddSuffix(name, ".pov");
    if (!ChooseFileToSave("Save the POV-Ray scene as", name, &path) || path.empty()) return;
    if (WriteScene(path, item == kSaveMegaPovScene) && (mods & kShiftKey)) DoOpenPOV(path.c_str());
}

void DoRenderWithPov(u16) {
    if (nbLayer < 0) return;
    if (NoPovRayInstalled()) return;
    std::snprintf(gPovSgiFilename, sizeof gPovSgiFilename - 8, "%s", PDB[CurrentLayerIndex()].name);
    AddSuffix(gPovSgiFilename, ".pov");
    const i16 answer = DoSGIPovDlg();
    if (answer != kPovRenderItem && answer != kPovSaveItem) return;
    const std::string scene = gPathAndFilename;
    if (scene.empty() || !WriteScene(scene, true, true)) return;
    if (answer == kPovRenderItem) DoLaunchCommandLinePov(scene.c_str());
}

void DoSaveImage(u16 item) {
    if (nbLayer < 0) return;
    const bool stereo = item == kSaveImageStereo || (gEvent.modifiers & kShiftKey);
    if (rachaWind.window && FrontWindow() == rachaWind.window) {
        SaveRachaPict();
        return;
    }
    if (stereo && gStereoDisplay) {
        ShowMessage(
            "Paradoxically, you must revert to mono display before saving a stereo image...", 0);
        return;
    }
    SavePict(stereo ? 1 : 0);
}

bool GraphicInFront(i16, i16) {
    return GraphicWind.window && FrontWindow() == GraphicWind.window;
}

bool GraphicOpen(i16, i16) {
    return GraphicWind.window != nullptr;
}

// The 3D view when the graphic window is in front; else the selected residues of the
// current layer, for Edit > Paste > Residues.
void DoEditCopy(u16) {
    if (!GraphicInFront(0, 0)) {
        DoCopyResidues(currentControlLayer);
        return;
    }
    if (!DoCopy()) ShowMessage("There is no 3D image to copy", 0);
}

} // namespace

void RegisterImageMenuCommands() {
    RegisterMenuCommands(kMenuSave, {kSaveImage, kSaveImageStereo}, &DoSaveImage, &WhenLayerLoaded);
    RegisterMenuCommands(kMenuSave, {kSavePovScene, kSaveMegaPovScene}, &DoSavePovScene,
                         &WhenLayerLoaded);
    RegisterMenuCommand(kMenuEdit, kEditCopy, &DoEditCopy, &GraphicOpen);
    RegisterMenuCommand(kMenuDisplay, kDisplayRenderPov, &DoRenderWithPov, &WhenLayerLoaded);
}

} // namespace ormex
