// One complete OpenGL frame of the 3D view: the eyes and draw buffers of the stereo modes,
// and for each eye a pass with camera, lights, solid meshes, clearing and the walk.
#include <GL/gl.h>

#include "core/alerts.h"
#include "core/redraw.h"
#include "core/stereo.h"
#include "model/records.h"
#include "platform/platform.h"
#include "render/graphic_window.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "render/solid_batch.h"
#include "render/view_window.h"
#include "render/walk.h"
#include "settings/settings.h"

namespace ormex {

namespace {

void SetLights() {
    int first = -1;
    for (int i = 0; i < 3; ++i)
        if (Q3myPointLight[i].on) {
            first = i;
            break;
        }
    const GLenum ids[3] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2};
    for (int k = 0; k < 3; ++k) {
        const int r = first < 0 ? 3 : first + k;
        if (r > 2 || !Q3myPointLight[r].on) {
            glDisable(ids[k]);
            continue;
        }
        const LightSource &l = Q3myPointLight[r];
        const GLfloat amb[4] = {0.4f * l.intensity, 0.4f * l.intensity, 0.4f * l.intensity, 1.0f};
        const GLfloat pos[4] = {l.x, l.y, l.z, 0.0f};
        glLightfv(ids[k], GL_AMBIENT, amb);
        glLightfv(ids[k], GL_POSITION, pos);
        glEnable(ids[k]);
    }
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glEnable(GL_LIGHTING);
}

void ClearToBackground(GLbitfield what) {
    glClearColor(Q3DbgColor.red / 65535.f, Q3DbgColor.green / 65535.f, Q3DbgColor.blue / 65535.f,
                 0.0f);
    glClear(what);
}

// Asks the current context once whether it has quad-buffered stereo; the modes that need
// it are drawn side by side without. True when the note about it is due (once a run): the
// caller shows it after the frame, when gBusy and the slab are back to normal.
bool CheckStereoHardware() {
    if (gQuadBuffersAvailable < 0) {
        GLboolean stereo = GL_FALSE;
        glGetBooleanv(GL_STEREO, &stereo);
        gQuadBuffersAvailable = stereo ? 1 : 0;
    }
    if (gStereoDisplay && QuadBufferedStereoKind(gStereoType) && gQuadBuffersAvailable != 1 &&
        !gStereoFallbackShown) {
        gStereoFallbackShown = true;
        return true;
    }
    return false;
}

// Widens the slab by `by` angstroms on both sides (narrows it when negative): a frame is
// drawn with the slab 12 A wider than the one the user set.
void WidenSlab(f64 by) {
    if (!slab) return;
    slabMin -= by;
    slabMax += by;
}

// The camera of a pass: GL_SetCameraPos, and for over-under stereo the y axis halved, in
// OpenGL during a pass and in the modelview the projections of the view use (dots, picking
// after the frame): y scaled by 0.5 is the second column halved.
void PassCamera() {
    GL_SetCameraPos();
    if (EffectiveStereoType() != 0 || !StereoPassesActive()) return;
    if (gGLPassActive) glScalef(1.0f, 0.5f, 1.0f);
    f64 mv[16];
    CameraModelview(mv);
    for (int k = 4; k < 8; ++k)
        mv[k] *= 0.5;
    SetCameraModelview(mv);
}

// The camera a frame leaves behind (the last eye's), without a GL pass: what picking and the
// projections of the view use while the view is not drawn.
void CameraWithoutPass() {
    RenderType = kRenderOpenGL;
    RenderWithGL = 1;
    WidenSlab(12);
    GL_rendering_stereo_left = StereoPassesActive() ? 1 : 0;
    PassCamera();
    WidenSlab(-12);
}

bool gFrameWanted = false;

// The frame in progress may stop for a press (DrawViewUnlessPressWaits), and has found one.
bool gFrameMayStop = false;
bool gFrameStopped = false;

// A read-back of the view's context before it was made: the frame is drawn now.
void DrawWantedFrame(GLContextRef context) {
    if (!context || context != ctx) return;
    gFrameWanted = true;
    GLRender();
    gFrameWanted = false;
}

struct FrameRequestInstaller {
    FrameRequestInstaller() { SetGLFrameRequest(&DrawWantedFrame); }
} gFrameRequestInstaller;

} // namespace

bool FrameStopsForPress() {
    if (gFrameMayStop && !gFrameStopped && PressWaiting()) gFrameStopped = true;
    return gFrameStopped;
}

bool FrameStoppedForPress() {
    return gFrameStopped;
}

bool DrawViewUnlessPressWaits() {
    gFrameMayStop = true;
    gFrameStopped = false;
    PDBpreview();
    gFrameMayStop = false;
    const bool whole = !gFrameStopped;
    gFrameStopped = false;
    return whole;
}

void GL_resize() {
    const i16 mode = EffectiveStereoType();
    const bool stereo = StereoPassesActive();
    PassCamera();
    glShadeModel(Q3DuseMeshes ? GL_SMOOTH : GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    SetLights();
    spacefillAtomSmoothness = 2 * Q3DspacefillAtomSmoothness + 3;
    atomSmoothness = 2 * Q3DatomSmoothness + 3;
    bondSmoothness = 2 * Q3DbondSmoothness + 3;
    PrepareSolidMeshes();
    BeginSolids();
    if (stereo && (mode == 0 || mode == 1 || mode == 3)) {
        if (!GL_rendering_stereo_left) {
            ClearToBackground(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (mode == 3) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
        }
    } else {
        ClearToBackground(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (i16 l = 0; l <= nbLayer && l < kMaxLayers && !FrameStopsForPress(); ++l)
        Render_Molec(l);
    // The labels come after every atom, stick, ribbon and surface of the pass (a pass that
    // stopped for a press is not shown: it needs none).
    if (!FrameStoppedForPress()) DrawPassLabels();
    EndSolids();
    glDisable(GL_BLEND);
}

void GLRender() {
    if (gBusy || !ctx) return;
    // Headless, the view's context is made only once its pixels are wanted (a read-back):
    // until then a frame sets up the camera and draws nothing.
    if (!GLContextMade(ctx) && !gFrameWanted) {
        CameraWithoutPass();
        return;
    }
    if (!SetCurrentGLContext(ctx)) return;
    gBusy = 1;
    RenderType = kRenderOpenGL;
    RenderWithGL = 1;
    // The element and H-bond colours follow the colour table at every frame (cheap), so a
    // context made before or after the colours were set draws them right.
    GL_init();
    WidenSlab(12);
    gGLPassActive = true;
    const bool stereoNote = CheckStereoHardware();
    const i16 mode = EffectiveStereoType();
    if (StereoPassesActive()) {
        if (QuadBufferedStereoKind(mode)) {
            GL_rendering_stereo_left = 0;
            glDrawBuffer(GL_BACK_RIGHT);
            GL_resize();
            glFinish();
            if (!FrameStopsForPress()) {
                GL_rendering_stereo_left = 1;
                glDrawBuffer(GL_BACK_LEFT);
                GL_resize();
                glFinish();
            }
        } else {
            glDrawBuffer(GL_BACK);
            GL_rendering_stereo_left = 0;
            GL_resize();
            GL_rendering_stereo_left = 1;
            if (!FrameStopsForPress()) GL_resize();
        }
    } else {
        GL_rendering_stereo_left = 0;
        GL_resize();
    }
    // A frame that stopped for a press is never shown: the window keeps the last whole frame
    // (the back buffer, half drawn, is cleared by the next frame). The last looks come before
    // the frame is finished and before it is shown (finishing a large frame takes long).
    if (!FrameStopsForPress()) {
        glFinish();
        if (gGLflushBuffers && !FrameStopsForPress()) SwapGLBuffers(ctx);
    }
    gGLPassActive = false;
    gBusy = 0;
    WidenSlab(-12);
    if (stereoNote)
        ShowMessage("This display has no hardware stereo: the stereo pair is drawn side by side.",
                    0);
}

void GL_flush_buffers() {
    if (!ctx || !SetCurrentGLContext(ctx)) return;
    glFinish();
    if (gGLflushBuffers) SwapGLBuffers(ctx);
}

void BlankGLwind() {
    if (!GraphicWind.window || !ctx || !SetCurrentGLContext(ctx)) return;
    ClearToBackground(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace ormex
