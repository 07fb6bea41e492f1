// The electrostatics dialog (164) and the menu items that compute or set the potential:
// Tools > Compute Electrostatic Potential and Prefs > Electrostatic Potential...
#include <algorithm>

#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "dialogs/dialog.h"
#include "energy/electrostatic_potential.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "measure/pick.h"
#include "model/records.h"
#include "render/view_window.h"
#include "settings/settings.h"
#include "ui/surface/surface_ui.h"

namespace ormex {

namespace {

// Lets the user edit the settings of the electrostatic potential and starts its computation. The
// settings globals are the shared state: Init copies them into the dialog, Accept copies them
// back, and the Tools command then turns them into targets with PotentialTargetsFromSettings. Both
// menu items open the dialog through DoElectrostaticPrefsDlog, where 0 means OK, so a cancelled
// dialog ends the Tools command before anything is computed. Accept can also update a surface that
// already exists, but it computes no new potential. PutCoulombPotentialOnSurface goes around the
// dialog and fills its targets itself.
constexpr i16 kToolsPotential = 5;
constexpr i16 kPrefsPotential = 15;

void RegisterTemplate() {
    if (FindDialogTemplate(164)) return;
    DialogSpec d;
    d.number = 164;
    d.title = "Electrostatic Potential";
    d.width = 460;
    d.height = 420;
    // Items are addressed by their position, counted from 1, and Init and Accept use those
    // numbers. The labels after item 17 are never read or set, so they can stand last; an item
    // inserted earlier would shift every number behind it.
    d.items = {
        DialogItemAt(kButtonDialogItem, 370, 385, 70, "OK"),                                // 1
        DialogItemAt(kButtonDialogItem, 280, 385, 70, "Cancel"),                            // 2
        DialogItemAt(kStaticTextDialogItem, 20, 10, 200, "Atom charges:"),                  // 3
        DialogItemAt(kRadioButtonDialogItem, 30, 32, 190, "Full charges"),                  // 4
        DialogItemAt(kRadioButtonDialogItem, 230, 32, 200, "Partial charges"),              // 5
        DialogItemAt(kEditTextDialogItem, 330, 62, 70, ""),                                 // 6
        DialogItemAt(kCheckBoxDialogItem, 20, 92, 400, "Put the potential on the surface"), // 7
        DialogItemAt(kCheckBoxDialogItem, 20, 116, 400, "Keep the potential as a map"),     // 8
        DialogItemAt(kEditTextDialogItem, 30, 170, 70, ""),                                 // 9 red
        DialogItemAt(kEditTextDialogItem, 120, 170, 70, ""),                      // 10 white
        DialogItemAt(kEditTextDialogItem, 210, 170, 70, ""),                      // 11 blue
        DialogItemAt(kRadioButtonDialogItem, 30, 222, 140, "Coulomb"),            // 12
        DialogItemAt(kRadioButtonDialogItem, 180, 222, 240, "Poisson-Boltzmann"), // 13
        DialogItemAt(kCheckBoxDialogItem, 20, 252, 300, "Redraw while iterating, every"), // 14
        DialogItemAt(kEditTextDialogItem, 330, 252, 70, ""),                              // 15
        DialogItemAt(kEditTextDialogItem, 330, 290, 70, ""),                              // 16
        DialogItemAt(kEditTextDialogItem, 330, 320, 70, ""),                              // 17
        DialogItemAt(kStaticTextDialogItem, 20, 62, 300, "Dielectric constant of the protein:"),
        DialogItemAt(kStaticTextDialogItem, 20, 148, 400,
                     "Potential shown red, white, blue (kT/e):"),
        DialogItemAt(kStaticTextDialogItem, 20, 200, 300, "Method:"),
        DialogItemAt(kStaticTextDialogItem, 20, 290, 300, "Dielectric constant of the solvent:"),
        DialogItemAt(kStaticTextDialogItem, 20, 320, 300, "Ionic strength (mol/l):"),
        DialogItemAt(kStaticTextDialogItem, 405, 252, 50, "cycles"),
    };
    RegisterDialogTemplate(d);
}

void Init(DialogRef d) {
    SetDlgCtl(d, gChargesMethod == 0 ? 4 : 5, 1);
    SetDBLStrItem(gProtDiel, d, 6);
    SetDlgCtl(d, 7, gMapToSurf ? 1 : 0);
    SetDlgCtl(d, 8, gKeepMap ? 1 : 0);
    SetDBLStrItem(gPotSurfRed, d, 9);
    SetDBLStrItem(gPotSurfWhite, d, 10);
    SetDBLStrItem(gPotSurfBlue, d, 11);
    SetDlgCtl(d, gPotentialMethod == 0 ? 12 : 13, 1);
    SetDlgCtl(d, 14, gPbUpdateRealTime ? 1 : 0);
    SetLongStrItem(gPbUpdateCycles, d, 15);
    SetDBLStrItem(gSolventDiel, d, 16);
    SetDBLStrItem(gIonicStrength, d, 17);
}

// Brings a typed number into lo..hi: with 1 and 255, an entry of 0.5 gives 1 and 300 gives 255.
f32 Clamped(f64 v, f64 lo, f64 hi) {
    // The negated test matters: every comparison with NaN is false, so v < lo would let NaN
    // through, and std::min would then return it.
    if (!(v >= lo)) return static_cast<f32>(lo); // NaN too
    return static_cast<f32>(std::min(v, hi));
}

void Accept(DialogRef d) {
    // Taken before the globals are overwritten, since the tests at the end compare old values with
    // new ones.
    const u8 oldMapToSurf = gMapToSurf;
    const f32 oldRed = gPotSurfRed, oldWhite = gPotSurfWhite, oldBlue = gPotSurfBlue;
    gChargesMethod = GetDlgCtl(d, 4) ? 0 : 1;
    gProtDiel = Clamped(GetDBLStrItem(d, 6), 1, 255);
    gMapToSurf = GetDlgCtl(d, 7) ? 1 : 0;
    gKeepMap = GetDlgCtl(d, 8) ? 1 : 0;
    // The three limits are stored with no range applied, so negative potentials are accepted.
    gPotSurfRed = static_cast<f32>(GetDBLStrItem(d, 9));
    gPotSurfWhite = static_cast<f32>(GetDBLStrItem(d, 10));
    gPotSurfBlue = static_cast<f32>(GetDBLStrItem(d, 11));
    gPotentialMethod = GetDlgCtl(d, 12) ? 0 : 1;
    gPbUpdateRealTime = GetDlgCtl(d, 14) ? 1 : 0;
    // Clamped while still 32 bits wide: 40000 becomes 32767, where a bare cast to i16 would give
    // -25536.
    gPbUpdateCycles = static_cast<i16>(std::clamp<i32>(GetILong(d, 15), 0, 32767));
    gSolventDiel = Clamped(GetDBLStrItem(d, 16), 1, 255);
    gIonicStrength = Clamped(GetDBLStrItem(d, 17), 0, 2000);

    const i16 layer = currentControlLayer;
    // The settings are stored by now, so leaving here loses nothing; the rest only refreshes a
    // surface that exists. LayerInStack comes first because it guards the index into PDB.
    if (!LayerInStack(layer) || !PDB[layer].surfVertices || !gMapToSurf) return;
    bool mapped = false;
    // Only switching the option from off to on puts the current map on the surface. The slot must
    // be in use, hold a grid and be marked as a potential, so another kind of map is never
    // projected.
    if (!oldMapToSurf && nbEmap > 0 && curEmap < nbEmap && EMap[curEmap].grid &&
        EMap[curEmap].potentialKind != 0) {
        MapPotential2Surf(PotentialGridFromSlot(curEmap), layer);
        mapped = true;
    }
    // A new limit changes only the colours, so it needs no new mapping. A change of method,
    // charges or dielectric constant alone does nothing here and counts from the next computation.
    if (mapped || gPotSurfRed != oldRed || gPotSurfWhite != oldWhite || gPotSurfBlue != oldBlue)
        ColorSurfaceByPotential(layer);
}

// Tools > Compute Electrostatic Potential: the dialog, then the computation for the current
// layer into the first free map slot.
void DoComputePotential(u16) {
    // Fixed before the questions are asked, so the checks and the computation use the same layer.
    const i16 layer = currentControlLayer;
    if (!LayerHasGroups(layer)) return;
    if ((PDB[layer].flags & kLayerRawSequence) &&
        AskUserYesNo("Performing this operation on a 'raw sequence' is possible ONLY for "
                     "proteins with all loops and sidechains present (for example those that "
                     "return from KeldaModel). Otherwise a CRASH might occur. Do you really "
                     "want to proceed?") != 1)
        return;
    // Must come before the targets are built below, because OK is what stores the settings they
    // are made from.
    if (DoElectrostaticPrefsDlog() != 0) return;
    ElectrostaticsHooks hooks;
    hooks.redraw = [] { PDBpreview(); };
    hooks.communication = [] { DisplayCommunication(); };
    if (ComputeElectrostaticPot(layer, nbEmap, PotentialTargetsFromSettings(), hooks) == 0)
        ResizeXtalWindow();
    // Set after a failure as well; only the window resize depends on success.
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawMapInfo;
}

bool DoPotentialPrefs() {
    return DoElectrostaticPrefsDlog() == 0;
}

} // namespace

u16 DoElectrostaticPrefsDlog() {
    RegisterTemplate();
    DialogRunner r;
    r.number = 164;
    r.init = Init;
    r.accept = Accept;
    // Each pair must match the items Accept reads: it looks at 4 and 12 only and takes the other
    // button of the pair as chosen when they are off.
    r.radioGroups = {{4, 5}, {12, 13}};
    r.selectTextItem = 6;
    return static_cast<u16>(RunDialog(r));
}

u32 PutCoulombPotentialOnSurface(i16 layer) {
    PotentialTargets surfaceOnly;
    surfaceOnly.keepMap = false;
    surfaceOnly.toSurface = true;
    const u32 r = ComputeElectrostaticPot(layer, 0, surfaceOnly);
    // The current map returns to slot 0 whatever the result, so a caller that needs another map
    // current has to set it again.
    curEmap = 0;
    return r;
}

void RegisterElectrostaticsMenuCommands() {
    RegisterMenuCommand(kMenuTools, kToolsPotential, &DoComputePotential, &WhenLayerLoaded);
    RegisterPrefsMenuItem(kPrefsPotential, {&DoPotentialPrefs});
}

} // namespace ormex
