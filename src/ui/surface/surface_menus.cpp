// The surface items of the menus (see ui/surface/surface_ui.h).
#include "align/msf.h"
#include "app/cavity_window.h"
#include "app/events.h"
#include "app/files.h"
#include "app/map_window.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/prefs_menu.h"
#include "app/window_records.h"
#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "model/bbox.h"
#include "model/layers.h"
#include "model/records.h"
#include "settings/settings.h"
#include "ui/surface/surface_ui.h"

namespace ormex {

namespace {

constexpr i16 kSurfaceCompute = 1, kSurfaceDiscard = 2, kSurfacePatches = 3, kSurfaceOverlap = 4,
              kSurfaceContact = 5, kSurfaceCavities = 7, kSurfaceNarrowGrooves = 8,
              kSurfaceNormalGrooves = 9, kSurfaceWideGrooves = 10;
constexpr i16 kWindowCavities = 8;
constexpr i16 kSaveSurface = 6, kSavePotential = 7;
constexpr i16 kMenuLoadPotential = 140;
constexpr i16 kPrefsSurfaces = 14;
constexpr u32 kRedrawPieces = 0x102F;

bool ShiftHeld() {
    return (gEvent.modifiers & kShiftKey) != 0;
}

// The pieces of the current layer's surface, shown in the cavity window; the surface is
// coloured by piece unless keepColours.
void CavityTail(bool keepColours = false) {
    const i16 layer = currentControlLayer;
    if (LayerInStack(layer) &&
        (keepColours ? DetectCavitiesKeepingColours(layer) : DoDetectCavities(layer)) == 0)
        CreateCavityWindow(layer);
    gMustRedrawWindow |= kRedrawPieces;
}

void DoSurfaceSubMenu(u16 item) {
    const i16 layer = currentControlLayer;
    if (item != kSurfaceDiscard && item != kSurfaceOverlap) CloseFrameWindow(FrameWindow::Cavity);
    switch (item) {
    case kSurfaceCompute:
        if (!ShiftHeld()) {
            ComputeSurfaceCommand(layer);
            break;
        }
        {
            // Every layer ticked in the layers window, or every layer when none is.
            const i16 before = currentControlLayer;
            for (const i16 l : TickedOrEveryLayer()) {
                currentControlLayer = l;
                ComputeSurfaceCommand(l);
            }
            currentControlLayer = before;
        }
        break;
    case kSurfaceDiscard:
        if (!LayerInStack(layer)) break;
        DestroySurface(layer);
        gMustRedrawWindow |= kRedrawGraphic;
        break;
    case kSurfacePatches:
        if (!LayerHasGroups(layer)) break;
        if (DoComputeSurface(layer, 1) == SurfaceCommandResult::kFailed) break;
        FreeSurfacePieces(layer); // the computation may have built the cavities
        if (DoDetectHydrophobicPatches(layer) != 0) break;
        CreateCavityWindow(layer);
        gMustRedrawWindow |= kRedrawPieces;
        break;
    case kSurfaceOverlap:
        ShowMessage("In Development", 0);
        break;
    case kSurfaceContact: {
        const i16 ref = gAlignRefSeq;
        if (!LayerInStack(layer)) break;
        if (ref == layer) {
            ShowMessage("Contact Surface are only detected between the current Layer and the "
                        "reference Layer; switch to an other layer.",
                        0);
            break;
        }
        if (!LayerInStack(ref) || !PDB[ref].nbSurfaceTriangles || !PDB[layer].nbSurfaceTriangles) {
            ShowMessage("Please, compute both molecular surfaces first.", 0);
            break;
        }
        SelectContactSurface(ref, layer);
        CreateCavityWindow(layer);
        gMustRedrawWindow |= kRedrawGraphic | kRedrawCavities | kRedrawLayersInfo;
        break;
    }
    case kSurfaceCavities:
        if (!LayerHasGroups(layer)) break;
        if (DoComputeSurface(layer, 1) == SurfaceCommandResult::kFailed) {
            gMustRedrawWindow |= kRedrawPieces;
            break;
        }
        CavityTail();
        break;
    case kSurfaceNarrowGrooves:
    case kSurfaceNormalGrooves:
    case kSurfaceWideGrooves:
        if (!LayerHasGroups(layer)) break;
        // Probes of 2.8, 4.2 and 5.6 A.
        DoDetectGroove(layer, 1.4f * static_cast<f32>(item - kSurfaceCavities + 1));
        CavityTail();
        break;
    default:
        break;
    }
}

// Window > Surface and Cavities: the list of the pieces, opened or brought to the front. A
// window that opens changes no colour: the surface keeps the colours it has (by potential, by
// atom, by piece) and the potential on its vertices.
void DoWindowCavities(u16) {
    CavityTail(true);
}

// Colours a surface just read by the colouring setting.
void ColourReadSurface(i16 layer) {
    switch (gSurfInitialColor) {
    case 0:
        CloseFrameWindow(FrameWindow::Cavity);
        GetSurfParentGroups(layer);
        if (DoDetectCavities(layer) == 0) CreateCavityWindow(layer);
        break;
    case 2:
        if (gPotentialMethod == 1)
            ShowMessage("Your settings require Poisson-Boltzmann, please use the Compute "
                        "Electrostatic Potential from the Tools menu.",
                        0);
        GetSurfParentGroups(layer);
        ColorSurfaceByPotential(layer);
        break;
    default:
        GetSurfParentGroups(layer);
        ColorSurfaceByAtom(layer);
        break;
    }
}

void DoOpenSurfSubMenu(u16 item) {
    const i16 layer = currentControlLayer;
    if (!LayerInStack(layer)) return;
    u32 size = 0;
    if (Open_File(1, kOpenAnyKind, &size) != 0) {
        if (item != 3) gMustRedrawWindow |= 0x43;
        return;
    }
    const std::string path = gPathAndFilename;
    switch (item) {
    case 1:
        if (openORMEXsurface(static_cast<u16>(layer), path.c_str()) == 0) {
            ColourReadSurface(layer);
            ShowMolSurf(layer);
        }
        gMustRedrawWindow |= 0x43 | kRedrawCavities;
        break;
    case 2:
        if (ReadSurfaceMSMS(static_cast<u16>(layer), path.c_str()) == 0) {
            ShowMolSurf(layer);
            ColourReadSurface(layer);
        }
        gMustRedrawWindow |= 0x43 | kRedrawCavities;
        break;
    case 3:
        if (ReadSurfaceGrasp(layer, path.c_str()) == 0) {
            GetSurfParentGroups(layer);
            ColorSurfaceByPotential(layer);
            ShowMolSurf(layer);
            gMustRedrawWindow |= kRedrawGraphic;
        }
        break;
    default:
        break;
    }
}

void DoSaveSurface(u16) {
    const i16 layer = currentControlLayer;
    if (!LayerInStack(layer)) return;
    if (SaveFile(14) != 0) return;
    surface_Output(static_cast<u16>(layer), gPathAndFilename);
}

// Load Electrostatic Potential > ORMEX (the program's own potential map) and GRASP/DELPHI (a
// DelPhi phimap): the map into a new slot, put on the current layer's surface and coloured
// by potential when the settings say so.
void DoOpenPotential(u16 item) {
    if (item != 1 && item != 2) return;
    if (!MapSlotFree()) return;
    u32 size = 0;
    if (Open_File(1, item == 1 ? u32{kOpenAnyKind} : u32{15}, &size) != 0) return;
    curEmap = nbEmap;
    const std::string path = gPathAndFilename;
    const bool read =
        item == 1 ? openORMEXpotMap(curEmap, path.c_str()) == 0 : LoadDelPhiMap(path.c_str()) == 0;
    if (!read) {
        EmptyMapSlot(EMap[curEmap]);
        curEmap = 0;
        gMustRedrawWindow |= kRedrawMapInfo;
        return;
    }
    const i16 layer = currentControlLayer;
    EMap[curEmap].layer = static_cast<u16>(LayerInStack(layer) ? layer : 0);
    ++nbEmap;
    if (LayerInStack(layer) && PDB[layer].surfVertices && gMapToSurf) {
        MapPotential2Surf(PotentialGridFromSlot(curEmap), layer);
        ColorSurfaceByPotential(layer);
    }
    ResizeXtalWindow();
    gMustRedrawWindow |= kRedrawGraphic | kRedrawMapInfo;
}

void DoSavePotential(u16) {
    if (curEmap >= nbEmap || !EMap[curEmap].grid) return;
    if (SaveFile(16) != 0) return;
    potential_Output(curEmap, gPathAndFilename);
}

void DoDiscardSurface(u16) {
    if (!LayerInStack(currentControlLayer)) return;
    DestroySurface(currentControlLayer);
    gMustRedrawWindow |= kRedrawGraphic;
}

bool DoSurfacesPrefs() {
    return SurfacesPrefsDlog() == 0;
}

bool CurrentHasSurface(i16, i16) {
    return LayerInStack(currentControlLayer) && PDB[currentControlLayer].surfVertices;
}

} // namespace

void ComputeSurfaceCommand(i16 layer) {
    if (!LayerHasGroups(layer)) return;
    const SurfaceCommandResult r = DoComputeSurface(layer, 1);
    if (r == SurfaceCommandResult::kPieces) CreateCavityWindow(layer);
    // Colouring by potential: the Coulomb potential onto the vertices (by atom when there is
    // none to compute).
    if (r == SurfaceCommandResult::kPotential && PutCoulombPotentialOnSurface(layer) != 0)
        ColorSurfaceByAtom(layer);
    gMustRedrawWindow |= 0x43 | kRedrawCavities;
}

void RegisterSurfaceMenuCommands() {
    // The items of submenus carry no rule of their own: an item that opens a submenu is
    // masked when the bar is built (no layer then), so the menu-state pass and the Tools
    // menu's whole-menu state decide, and each command checks its layer itself.
    RegisterMenuCommands(kMenuSurface,
                         {kSurfaceCompute, kSurfaceDiscard, kSurfacePatches, kSurfaceOverlap,
                          kSurfaceContact, kSurfaceCavities, kSurfaceNarrowGrooves,
                          kSurfaceNormalGrooves, kSurfaceWideGrooves},
                         &DoSurfaceSubMenu);
    RegisterMenuCommand(kMenuWindow, kWindowCavities, &DoWindowCavities, &CurrentHasSurface);
    RegisterMenuCommandRange(kMenuLoadSurface, 1, 3, &DoOpenSurfSubMenu);
    RegisterMenuCommand(kMenuSave, kSaveSurface, &DoSaveSurface);
    RegisterMenuCommand(kMenuSave, kSavePotential, &DoSavePotential);
    RegisterMenuCommandRange(kMenuLoadPotential, 1, 2, &DoOpenPotential);
    RegisterMenuCommand(kMenuDiscard, 1, &DoDiscardSurface);
    RegisterPrefsMenuItem(kPrefsSurfaces, {&DoSurfacesPrefs});
    RegisterElectrostaticsMenuCommands();
}

} // namespace ormex
