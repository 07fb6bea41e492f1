// Real-time torsion turning with the mouse and the torsion arrows.
#include "render/realtime_torsion.h"

#include <cmath>
#include <vector>

#include "core/frame_state.h"
#include "core/frame_windows.h"
#include "core/redraw.h"
#include "model/hbond.h"
#include "model/records.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "platform/platform.h"
#include "render/held_keys.h"
#include "render/view_window.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Puts currentTorsion back after the drawing, so the loop in RealTimeTorsion goes on turning the
// torsion it chose whatever the drawing leaves there.
void Redraw() {
    const u16 saved = gTorsion.currentTorsion;
    PDBpreview();
    gTorsion.currentTorsion = saved;
}

// The groups a phi or psi drag has moved: their H-bond records are dropped at the first
// step and detected anew when the button is released; other records (hand-made ones
// included) stay.
struct MovedRange {
    // One inclusive run that only grows and also covers gaps: adding 5 to 9, then 12 to 14, gives
    // 5 to 14.
    bool any = false;
    u16 first = 0, last = 0;
    void Add(u16 a, u16 b) {
        if (!any) first = a, last = b, any = true;
        if (a < first) first = a;
        if (b > last) last = b;
    }
};

} // namespace

// k counts the steps already drawn since the press, so a held arrow speeds up: six steps of 1
// degree (k 0 to 5), five of 5, then 10 each.
f64 TorsionArrowStep(u32 k) {
    return k <= 5 ? 1.0 : (k <= 10 ? 5.0 : 10.0);
}

// Holds the program until the mouse button is released. Mode 0 follows the horizontal mouse
// movement; mode 1 turns by negative and any other mode by positive arrow steps.
void RealTimeTorsion(u16 mode) {
    const i16 layer = gTorsion.layer;
    const u16 group = gTorsion.group;
    if (layer < 0 || layer > nbLayer || layer >= kMaxLayers || !PDB[layer].groups ||
        group >= PDB[layer].nbGroups)
        return;
    LayerRecord &L = PDB[layer];
    Point prev = GetGlobalMouse();
    u32 k = 0;
    MovedRange moved;
    EventRecord idle{};
    while (Button()) {
        f64 degrees;
        if (mode == 0) {
            const Point p = GetGlobalMouse();
            if (p.h == prev.h) {
                // Event mask 0 takes no event from the queue; the call only gives up time while
                // the mouse rests.
                WaitNextEvent(0, &idle, 1);
                continue;
            }
            // A quarter degree per pixel since the last step, not since the press, because each
            // turn acts on coordinates already turned: 40 pixels to the right give 10 degrees.
            degrees = (p.h - prev.h) * 0.25;
            prev = p;
        } else {
            degrees = TorsionArrowStep(k) * (mode == 1 ? -1 : 1);
        }
        const f64 angle = degrees * M_PI / 180.0;
        const i32 keys = HeldKeyBits(0);
        if (!gTorsion.heteroMode) {
            // 100 stands for phi and 101 for psi, as DoClickTorsionArrow sets them; held keys
            // choose them too, and phi wins over psi.
            const bool phi = gTorsion.currentTorsion == 100 || (keys & kKeyPhi);
            const bool psi = !phi && (gTorsion.currentTorsion == 101 || (keys & kKeyPsi));
            if (phi || psi) {
                gTorsion.backboneChanged = 1;
                u16 a, b;
                BackboneMovingRun(layer, group, gSetPhiPsiForward != 0, &a, &b);
                // Records are dropped before the atoms move, and again only when the run reaches
                // beyond the groups already covered, as when the drag switches between phi and
                // psi.
                if (!moved.any || a < moved.first || b > moved.last) {
                    for (u32 g = a; g <= b; ++g)
                        RemoveHbondsFromGroup(layer, static_cast<u16>(g));
                }
                moved.Add(a, b);
                L.flags &= ~static_cast<u32>(kLayerNothin);
                if (phi)
                    (gSetPhiPsiForward ? rotatePhi : rotatePhiReverse)(layer, group, 0, angle);
                else
                    (gSetPhiPsiForward ? rotatePsi : rotatePsiReverse)(layer, group, 0, angle);
                f64 out[3];
                fixOxygen(out, layer, group);
                Redraw();
                ++k;
                // The plot follows every step: the loop holds the program until the
                // release, so the idle pass would move the point only then.
                if (FrameWindowOpen(FrameWindow::Ramachandran) && layer == currentControlLayer)
                    RedrawNow(kRedrawRamachandran);
            } else {
                bool digit = false;
                for (int d = 1; d <= 5; ++d)
                    if (keys & (0x20 << (d - 1))) {
                        gTorsion.currentTorsion = static_cast<u16>(d);
                        digit = true;
                        break;
                    }
                // A drag with no digit key held turns nothing, as 999 lies above the torsion
                // count; an arrow keeps the torsion that was clicked.
                if (mode == 0 && !digit) gTorsion.currentTorsion = 999;
            }
        }
        if (gTorsion.currentTorsion <= gTorsion.nbTorsions) {
            if (gTorsion.heteroMode) {
                RotateHETATMbond(layer, group, gTorsion.atomA, gTorsion.atomB, angle);
            } else {
                const u16 n = gTorsion.currentTorsion;
                // Torsion 1 passes atoms 1 and 4, torsion 2 passes 4 and 5, torsion 3 passes 5 and
                // 6.
                const u16 axis = n == 1 ? 1 : static_cast<u16>(n + 2);
                const u16 first = n == 1 ? 4 : static_cast<u16>(n + 3);
                rotateBond(layer, group, axis, first, angle);
            }
            u16 nh = 0, nc = 0;
            // Here just one group is searched, so its H-bonds are renewed at every step instead of
            // at the release.
            Look4Hbnds(layer, group, 1, &nh, &nc);
            Redraw();
            ++k;
        }
    }
    if (moved.any) {
        for (u32 g = moved.first; g <= moved.last && g < L.nbGroups; ++g) {
            u16 nh = 0, nc = 0;
            Look4Hbnds(layer, static_cast<u16>(g), 1, &nh, &nc);
        }
    }
    // Discards what queued up while the loop held the program, so that it is not acted on
    // afterwards.
    FlushEvents(0xFFFFFFFFu);
    KeyBufferIndex = 0;
}

// Returns 0 when the click started a turn, 1 when it hit no arrow.
u32 DoClickTorsionArrow(i16 h, i16 v, i16 pairX) {
    if (h >= pairX - 7 && h <= pairX + 19 && v >= 36 && v <= 57) {
        gTorsion.currentTorsion = v > 46 ? 101 : 100;
        RealTimeTorsion(h < pairX + 11 ? 1 : 2);
        return 0;
    }
    if (h < 471 || h > 492) return 1;
    if (gTorsion.heteroMode && gTorsion.nbTorsions >= 2) {
        RealTimeTorsion(h <= 483 ? 1 : 2);
        return 0;
    }
    const u16 line = static_cast<u16>((v - 2) / 10 + 1);
    gTorsion.currentTorsion = line;
    if (line > gTorsion.nbTorsions) return 1;
    RealTimeTorsion(h > 483 ? 2 : 1);
    return 0;
}

// Returns false, leaving the drag to the caller, unless a phi, psi or valid digit key is held.
bool TryTorsionDrag(i32 keys) {
    if (!gTorsionInProgress || gTorsion.heteroMode) return false;
    if (keys & (kKeyPhi | kKeyPsi)) {
        RealTimeTorsion(0);
        return true;
    }
    gTorsion.currentTorsion = 999;
    for (int d = 1; d <= 5; ++d)
        if (keys & (0x20 << (d - 1))) {
            gTorsion.currentTorsion = static_cast<u16>(d);
            break;
        }
    if (gTorsion.currentTorsion > gTorsion.nbTorsions) return false;
    RealTimeTorsion(0);
    return true;
}

} // namespace ormex
