// The Prefs menu's settings dialogs: each item runs its dialog and, after an OK, writes the
// preferences file (atomically: DoSavePrefs replaces it only once the new text is written);
// a Cancel writes nothing and leaves every setting as it was.
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include "app/control_panel.h"
#include "app/files.h"
#include "app/glcontext.h"
#include "app/menu_commands.h"
#include "app/menus.h"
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

constexpr i16 kPrefsLast = 1;
constexpr i16 kPrefsOpen = 2;
constexpr i16 kPrefsSaveAs = 3;
constexpr i16 kPrefsReset = 4;
constexpr u32 kPrefsFileKind = 3;

// Prefs > Open Preferences...: the file chosen replaces the settings it holds.
void OpenPrefsFile() {
    u32 size = 0;
    if (Open_File(1, kPrefsFileKind, &size) != 0) return;
    if (ReadPrefs(gPathAndFilename) != 0) {
        ShowMessage("This is not a valid Preferences file", 0);
        return;
    }
    InitIndexedColors();
    gMustRedrawWindow |= kRedrawGraphic;
}

// Prefs > Save Preferences As...: the settings into a file of the user's choice.
void SavePrefsFileAs() {
    SaveFileThrough(
        kPrefsFileKind,
        [](const char *path) {
            if (DoSavePrefs(path) == 0) return 0;
            ReportFailedWrite(CannotSavePrefsNote(DisplayPathOf(path), errno).c_str());
            return 1;
        },
        "Cannot save Prefs in");
}

// Prefs > Reset To Default Preferences: the factory values, written at once.
void ResetPrefs() {
    InitDefaultSettings();
    InitIndexedColors();
    if (LayerInStack(currentControlLayer)) DoShowControlWindow(currentControlLayer);
    gMustRedrawWindow |= 0x2F;
    SavePrefsToDefault();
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

// Runs the dialog of a Prefs item; true when it was confirmed.
bool RunItemDialog(i16 item) {
    switch (item) {
    case kPrefsGeneral:
        return GeneralPrefs_Dialog() == 0;
    case kPrefsLoading:
        return LoadingProtPrefsDlog() == 0;
    case kPrefsRealTime:
        return ChangePrefsDlog() == 0;
    case kPrefsRockAndRoll:
        return DoRockAndRollPrefsDlog() == 0;
    case kPrefsLabels:
        return DoLabelsDlog() == 0;
    case kPrefsColors:
        if (ColorPrefsDlog() != 0) return false;
        InitIndexedColors();
        return true;
    case kPrefsRibbons:
        return RibbonsPrefsDlog() == 0;
    case kPrefsHbonds:
        return HbondsPrefsDlog() == 0;
    case kPrefsRamachandran:
        if (RamaPrefsDlog() != 0) return false;
        gMustRedrawWindow |= kRedrawRamachandran;
        return true;
    case kPrefsRendering:
        return Q3DparametersDlog() == 0;
    case kPrefsLights:
        return Q3DlightsDlog() == 0;
    case kPrefsDisplay: {
        const i16 w = RenderW, h = RenderH;
        const f64 angle = gViewAngle;
        if (RenderDXF_Dialog(GraphicBudget()) != 0) return false;
        if ((w != RenderW || h != RenderH) && AnyLayerLoaded())
            CreateModelGraficsWindow(static_cast<u16>(RenderW), static_cast<u16>(RenderH));
        if (angle != gViewAngle) AdjustCamera();
        return true;
    }
    case kPrefsStereo: {
        gBusy |= 0x5;
        const i16 kind = gStereoTypePrefs;
        const bool ok = DoStereoPrefsDlog() == 0;
        gBusy &= ~0x5u;
        if (!ok) return false;
        if (kind != gStereoTypePrefs && gStereoDisplay &&
            (gStereoType == 1 || gStereoType == 2 || gStereoType == 4))
            SwitchFromHardwareStereo();
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void DoPrefsDialogItem(u16 menuItem) {
    i16 item = static_cast<i16>(menuItem);
    if (item == kPrefsLast) item = gLastPrefDlg;
    if (item == kPrefsLast) return;
    // The item handled is remembered after the command (a preferences file opened by it
    // holds a value of its own).
    if (item == kPrefsOpen) {
        OpenPrefsFile();
    } else if (item == kPrefsSaveAs) {
        SavePrefsFileAs();
    } else if (item == kPrefsReset) {
        ResetPrefs();
    } else if (const MenuCommand *c = FindMenuCommand(kMenuPrefs, item);
               c && c->handler && c->handler != DoPrefsDialogItem) {
        c->handler(static_cast<u16>(item));
    } else if (RunItemDialog(item)) {
        gLastPrefDlg = item;
        gMustRedrawWindow |= kRedrawGraphic;
        SavePrefsToDefault();
    }
    gLastPrefDlg = item;
}

void RegisterPrefsMenuCommands() {
    RegisterMenuCommands(kMenuPrefs,
                         {kPrefsLast, kPrefsOpen, kPrefsSaveAs, kPrefsReset, kPrefsGeneral,
                          kPrefsLoading, kPrefsRealTime, kPrefsRockAndRoll, kPrefsLabels,
                          kPrefsColors, kPrefsRibbons, kPrefsHbonds, kPrefsRamachandran,
                          kPrefsRendering, kPrefsLights, kPrefsStereo},
                         DoPrefsDialogItem);
    RegisterMenuCommand(kMenuPrefs, kPrefsDisplay, DoPrefsDialogItem, WhenLayerLoaded);
    RegisterHelpMenuCommands();
}

} // namespace ormex
