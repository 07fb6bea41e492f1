// Camera distance and zoom to fit.
#include "render/camera.h"

#include <cmath>

#include "core/alerts.h"
#include "model/records.h"
#include "model/transform.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

// Puts the centre in the middle of the render area and the camera where half the shorter side
// fills half of gViewAngle. At 800 x 600 and 90 degrees the distance is 300 / tan(45°) = 300. The
// zoom is scaled by the same factor as the distance, so their ratio holds: from 300 to 600 the
// zoom doubles.
void AdjustCamera() {
    Half_RenderW = static_cast<i16>(RenderW >> 1);
    Half_RenderH = static_cast<i16>(RenderH >> 1);
    xDecal = Half_RenderW;
    yDecal = Half_RenderH;
    const f64 half = Half_RenderW < Half_RenderH ? Half_RenderW : Half_RenderH;
    const f64 next = half / std::tan(gViewAngle * M_PI / 180.0 * 0.5);
    // A camera distance of 0 (nothing set yet, or a window of no size) cannot be scaled
    // from: the zoom is then kept as it is.
    if (CameraPosZ != 0 && next != 0) gViewScale = gViewScale * next / CameraPosZ;
    CameraPosZ = next;
}

// Finds the corner of largest x, y and z of the shown atoms in view space, turns it back into
// model coordinates, and enlarges the zoom until that one point leaves the window.
void AdjustView() {
    if (nbLayer < 0) return;
    f64 minX = 99999999, maxX = -99999999, minY = 99999999, maxY = -99999999, maxZ = -99999999;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!(L.flags & kLayerVisible)) continue;
        const u32 mask = (L.flags & kLayerSideWhenBackboneHidden) ? 3u : 1u;
        for (u32 gi = 0; L.groups && gi < L.nbGroups; ++gi) {
            const GroupRecord *g = L.groups[gi];
            if (!g) continue;
            const bool amino = g->kind <= 89;
            if (!((g->flags & mask) || (amino && (g->flags & kGroupRibbon)) ||
                  (g->flags & kGroupAccessibleDots)))
                continue;
            u32 n = g->atomCount;
            // Without its side chain a group counts with its first 4 atoms up to kind 89 and its
            // first 11 for kinds 90 to 126; from 127 on it counts whole.
            if (!(g->flags & kGroupSideChainShown)) {
                if (amino)
                    n = n < 4 ? n : 4;
                else if (g->kind < 127)
                    n = n < 11 ? n : 11;
            }
            for (u32 s = 0; s < n; ++s) {
                const f64 *p = g->coords()[s];
                // The first undefined coordinate ends the group, so atoms after it do not count.
                if (IsUndefinedCoord(p)) break;
                f64 q[3];
                TransformCoord(q, p[0], p[1], p[2], gViewMatrix);
                if (q[0] < minX) minX = q[0];
                if (q[0] > maxX) maxX = q[0];
                if (q[1] < minY) minY = q[1];
                if (q[1] > maxY) maxY = q[1];
                if (q[2] > maxZ) maxZ = q[2];
            }
        }
    }
    // With no atom measured the start values of 99999999 are still there, and the view is left
    // unchanged.
    for (f64 v : {minX, maxX, minY, maxY, maxZ})
        if (std::fabs(v) > 99999990) return;
    f64 P[3];
    BackTransformCoord(P, maxX, maxY, maxZ, gViewMatrix);
    if (!GraphicWind.window) {
        ShowMessage("Attempt to AdjustView too early", 0);
        return;
    }
    GL_rendering_stereo_left = 1;
    AdjustCamera();
    if (RenderWithGL) GL_SetCameraPos();
    i16 w = RenderW;
    // The picture has only half the width here: at 800 pixels the corner must stay within 400.
    if (gStereoDisplay && gStereoType == 0) {
        xDecal = static_cast<i16>(Half_RenderW - StereoDist);
        w = static_cast<i16>(RenderW / 2);
    }
    gViewScale = 0.2;
    for (;;) {
        // The projection of the corner needs the camera of the current scale.
        GL_SetCameraPos();
        i16 s[2];
        GL_IntersectScreen(s, P);
        if (s[0] < 0 || s[0] > w || s[1] < 0 || s[1] > RenderH) break;
        gViewScale *= 1.1;
        if (gViewScale >= 10000) return;
    }
    // The loop ends at the first zoom that does not fit. Dividing by 1.1 twice goes one step below
    // the last that did, as a margin: 0.242 fails, 0.22 fitted, 0.2 is kept.
    gViewScale /= 1.21;
}

// Gathers the shown groups by the same tests as AdjustView. False means that nothing was shown and
// the view was not touched.
bool FitViewToShownGroups() {
    CentringBox box;
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        if (!(L.flags & kLayerVisible)) continue;
        const u32 s = (L.flags & kLayerSideWhenBackboneHidden) ? 3u : 1u;
        for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
            const GroupRecord *G = L.groups[g];
            if (!G) continue;
            const bool takes = (G->flags & s) || (G->kind < 90 && (G->flags & kGroupRibbon)) ||
                               (G->flags & kGroupAccessibleDots);
            if (!takes) continue;
            u32 n = G->atomCount;
            if (!(G->flags & kGroupSideChainShown)) {
                if (G->kind < 90)
                    n = 4;
                else if (G->kind <= 126 && G->atomCount >= 12)
                    n = 11;
            }
            box.AddAtoms(G, n);
        }
    }
    if (box.Empty()) return false;
    // Centring comes first because AdjustView measures the atoms through the current view matrix.
    CentreViewOnBox(box, true);
    AdjustView();
    return true;
}

void CenterVisibleGroups() {
    if (FitViewToShownGroups()) FinishCentring();
}

} // namespace ormex
