// The Prefs menu's items this module serves: the preferences file items and the settings
// dialogs of the display. The menu's dispatch (app/prefs_menu.h) remembers the item, redraws
// and writes the preferences file (atomically: DoSavePrefs replaces it only once the new text
// is written) after an OK; a Cancel writes nothing and leaves every setting as it was.
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "app/control_panel.h"
#include "app/files.h"
#include "app/glcontext.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "app/windows.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/redraw.h"
#include "core/write_failures.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "prefs/prefs.h"
#include "render/camera.h"
#include "render/colour.h"
#include "render/graphic_window.h"
#include "settings/settings.h"
#include "ui/prefs/prefs_dialogs.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {

namespace {

constexpr i16 kPrefsOpen = 2;
constexpr i16 kPrefsSaveAs = 3;
constexpr i16 kPrefsReset = 4;
constexpr u32 kPrefsFileKind = 3;

// Prefs > Open Preferences...: the file chosen replaces the settings it holds.
bool OpenPrefsFile() {
    u32 size = 0;
    if (Open_File(1, kPrefsFileKind, &size) != 0) return false;
    if (ReadPrefs(gPathAndFilename) != 0) {
        ShowMessage("This is not a valid Preferences file", 0);
        return false;
    }
    InitIndexedColors();
    return true;
}

// Prefs > Save Preferences As...: the settings into a file of the user's choice (no
// setting changes).
bool SavePrefsFileAs() {
    SaveFileThrough(
        kPrefsFileKind,
        [](const char *path) {
            if (DoSavePrefs(path) == 0) return 0;
            ReportFailedWrite(CannotSavePrefsNote(DisplayPathOf(path), errno).c_str());
            return 1;
        },
        "Cannot save Prefs in");
    return false;
}

// Prefs > Reset To Default Preferences: the factory values (the menu writes them at once).
bool ResetPrefs() {
    InitDefaultSettings();
    InitIndexedColors();
    if (LayerInStack(currentControlLayer)) DoShowControlWindow(currentControlLayer);
    return true;
}

// The memory budget of the display dialog: the free memory plus the picture now shown, less
// a reserve (bytes at four per pixel counted as pixels).
i32 GraphicBudget() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    f64 free = pages > 0 && size > 0 ? static_cast<f64>(pages) * static_cast<f64>(size) / 4 : 0;
    free += static_cast<f64>(RenderW) * RenderH - 35000;
    return free > 2e9 ? 2000000000 : static_cast<i32>(free);
}

// The settings dialogs this module serves; each answers true when it was confirmed.
template <i16 (*Dialog)()> bool Confirmed() {
    return Dialog() == 0;
}

bool ColorsItem() {
    if (ColorPrefsDlog() != 0) return false;
    InitIndexedColors();
    return true;
}

bool DisplayItem() {
    const i16 w = RenderW, h = RenderH;
    const f64 angle = gViewAngle;
    if (RenderDXF_Dialog(GraphicBudget()) != 0) return false;
    if ((w != RenderW || h != RenderH) && AnyLayerLoaded())
        CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
    if (angle != gViewAngle) AdjustCamera();
    return true;
}

// A change of kind while stereo is shown switches stereo off (a hardware kind leaves its
// full-screen layout): the kind chosen is the one the next Display > Stereo View uses.
bool StereoItem() {
    gBusy |= 0x5;
    const i16 kind = gStereoTypePrefs;
    const bool ok = DoStereoPrefsDlog() == 0;
    gBusy &= ~0x5u;
    if (!ok) return false;
    if (kind != gStereoTypePrefs && gStereoDisplay) SwitchFromHardwareStereo();
    return true;
}

} // namespace

void RegisterPrefsMenuCommands() {
    RegisterPrefsMenuItem(kPrefsOpen, {&OpenPrefsFile, 0, false});
    RegisterPrefsMenuItem(kPrefsSaveAs, {&SavePrefsFileAs, 0, false});
    RegisterPrefsMenuItem(kPrefsReset, {&ResetPrefs, 0x2F});
    RegisterPrefsMenuItem(kPrefsGeneral, {&Confirmed<GeneralPrefs_Dialog>});
    RegisterPrefsMenuItem(kPrefsLoading, {&Confirmed<LoadingProtPrefsDlog>});
    RegisterPrefsMenuItem(kPrefsRealTime, {&Confirmed<ChangePrefsDlog>});
    RegisterPrefsMenuItem(kPrefsRockAndRoll, {&Confirmed<DoRockAndRollPrefsDlog>});
    RegisterPrefsMenuItem(kPrefsLabels, {&Confirmed<DoLabelsDlog>});
    RegisterPrefsMenuItem(kPrefsColors, {&ColorsItem});
    RegisterPrefsMenuItem(kPrefsRibbons, {&Confirmed<RibbonsPrefsDlog>});
    RegisterPrefsMenuItem(kPrefsHbonds, {&Confirmed<HbondsPrefsDlog>});
    RegisterPrefsMenuItem(kPrefsRamachandran, {&Confirmed<RamaPrefsDlog>, kRedrawRamachandran});
    RegisterPrefsMenuItem(kPrefsRendering, {&Confirmed<Q3DparametersDlog>});
    RegisterPrefsMenuItem(kPrefsLights, {&Confirmed<Q3DlightsDlog>});
    RegisterPrefsMenuItem(kPrefsDisplay, {&DisplayItem, 0, true, &WhenLayerLoaded});
    RegisterPrefsMenuItem(kPrefsStereo, {&StereoItem});
    RegisterHelpMenuCommands();
}

} // namespace ormex
