// Tools menu items of their own: Detect Domains (not available yet: a note), Compute
// H-Bonds, the Set Omega/Phi/Psi submenu (helix, strand, or angles typed in the backbone
// angles dialog) and the toggle that says which end of the chain a phi/psi change moves.
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/alerts.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "model/bbox.h"
#include "model/hbond.h"
#include "model/layers.h"
#include "model/records.h"
#include "model/torsion.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr i16 kToolsDomains = 2, kToolsHBonds = 4, kToolsPhiPsiForward = 24;
constexpr i16 kSetPhiPsiHelix = 1, kSetPhiPsiStrand = 2, kSetPhiPsiOther = 3;

void DetectDomains(u16) {
    ShowMessage("In Development", 0);
}

// The current layer, or with Shift the layers ticked in the layers window (every layer when
// none is ticked).
void ComputeHBonds(u16) {
    if (nbLayer < 0) return;
    if (gEvent.modifiers & kShiftKey) {
        for (const i16 l : TickedOrEveryLayer())
            DetectHbond(l);
    } else if (LayerInStack(currentControlLayer)) {
        DetectHbond(currentControlLayer);
    }
    gMustRedrawWindow |= kRedrawGraphic;
}

// Sets the backbone angles of the selected residues of the current layer. The H-bonds and
// hydrogens go first: they no longer fit the new backbone. A cancelled "Other..." changes
// nothing.
void SetPhiPsiItem(u16 item) {
    const i16 layer = currentControlLayer;
    if (!LayerInStack(layer)) return;
    f64 phi = -65.0, psi = -40.0, omega = 180.0;
    if (item == kSetPhiPsiStrand) {
        phi = -120.0;
        psi = 120.0;
    } else if (item == kSetPhiPsiOther) {
        if (DoSetPhiPsiDlog(&phi, &psi, &omega) != 0) return;
    } else if (item != kSetPhiPsiHelix) {
        return;
    }
    DestroyHandHbonds(layer);
    DoSetPhiPsi(layer, phi, psi, omega);
    RecomputeBBox(layer);
    gMustRedrawWindow |= kRedrawGraphic | kRedrawControlList | kRedrawLayersInfo;
}

void TogglePhiPsiForward(u16) {
    gSetPhiPsiForward = gSetPhiPsiForward ? 0 : 1;
}

// The toggle carries a check mark while phi/psi changes move the C-terminal part.
bool PhiPsiForwardRule(i16 menu, i16 item) {
    CheckMenuItem(GetMenuHandle(menu), item, gSetPhiPsiForward != 0);
    return true;
}

} // namespace

void RegisterToolsMenuCommands() {
    RegisterMenuCommand(kMenuTools, kToolsDomains, &DetectDomains, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuTools, kToolsHBonds, &ComputeHBonds, &WhenLayerLoaded);
    RegisterMenuCommand(kMenuTools, kToolsPhiPsiForward, &TogglePhiPsiForward, &PhiPsiForwardRule);
    RegisterMenuCommandRange(kMenuSetPhiPsi, kSetPhiPsiHelix, kSetPhiPsiOther, &SetPhiPsiItem,
                             &WhenLayerLoaded);
}

} // namespace ormex
