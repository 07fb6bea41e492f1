// The 3D scene: the view matrix, the camera, the drawing back end of the walk and one
// complete OpenGL frame (eyes, stereo modes, slab, fog, lights), with the projections
// between model points and window pixels.
//
// The camera matrices are computed here in software (the same formulas as gluPerspective
// and gluLookAt) and loaded into OpenGL when a frame is drawn, so that projecting a point
// (GL_IntersectScreen) and fitting the camera (camera.h) work with or without a GL context.
#pragma once
#include "model/geometry.h"
#include "model/view.h"
#include "platform/types.h"

namespace ormex {

// ---------------------------------------------------------------- view matrix
// The view matrix, camera distance and centring target are the model's (model/view.h).
extern void *LiveLineBufferPtr; // working buffer of live drawing (heap block)
// Bytes of the working buffer of live drawing.
constexpr u32 kLiveLineBufferSize = 120016;
// Allocates the working buffer of live drawing once; 0 ok, 1 failed with the note "Not
// enough memory to allocate working buffer".
int AllocateAndLoadBuffers();

// ---------------------------------------------------------------- back end of the walk
// Values of RenderType. kRenderRecord is this program's test back end: the walk behaves
// exactly as for OpenGL, and every atom, bond, point, line and text reaches the recorder of
// render/walk_record.h instead of OpenGL.
enum RenderBackend : i16 {
    kRenderNone = 0,
    kRenderOpenGL = 1,
    kRenderPOV = 2,
    kRenderDensityFit = 3,
    kRenderTriangles = 4,
    kRenderRecord = 5,
};
extern i16 RenderType;
// The back end draws like the OpenGL view (OpenGL itself or the recorder).
inline bool RenderLikeGL() {
    return RenderType == kRenderOpenGL || RenderType == kRenderRecord;
}
// Sets RenderType for the life of the object and restores the value it found.
struct RenderTypeScope {
    explicit RenderTypeScope(i16 type) : saved(RenderType) { RenderType = type; }
    ~RenderTypeScope() { RenderType = saved; }
    RenderTypeScope(const RenderTypeScope &) = delete;
    RenderTypeScope &operator=(const RenderTypeScope &) = delete;
    i16 saved;
};

// ---------------------------------------------------------------- camera and frame state
extern i16 Half_RenderW, Half_RenderH; // half the drawing area
extern i16 xDecal, yDecal;             // screen position of the view centre (2D drawing)
extern u32 GL_rendering_stereo_left;   // 1 while the left-eye image is drawn
extern u32 gGLRotationInProgress;      // a mouse motion is in progress
extern u8 gGLflushBuffers;             // swap the buffers after a frame
extern i32 spacefillAtomSmoothness, atomSmoothness, bondSmoothness; // 2 x setting + 3

// Live-drawing switches of the walk (1 at rest; the motion routines set them for a drag).
extern u16 gDrawLabels;
extern u8 gDrawSidechains;
extern u8 gDrawHydrogens;
// What the labels show: 1 residue labels, 2 atom names, 3 element symbols, 4 partial
// charges, 5 atom types.
extern i16 gLabelDisplayKind;
// Point clouds: the value window drawn and colouring by atom type.
extern f32 gMinPointDrawableValue, gMaxPointDrawableValue;
extern u8 gColorPointsByType;

// The camera of the last GL_SetCameraPos: viewport (x, y, w, h), projection and modelview
// (column-major, as OpenGL keeps them), and the near and far planes used.
struct CameraState {
    i32 viewport[4];
    f64 projection[16];
    f64 modelview[16];
    f64 nearPlane, farPlane;
};
extern CameraState gCamera;

// Near and far plane of the current slab (the formula of the camera and of the labels'
// depth cue): d = CameraPosZ / gViewScale, near = max(0, d - slabMax + 12),
// far = d - slabMin - 12, far = near + 2 when near > far.
void SlabPlanes(f64 *nearPlane, f64 *farPlane);

// ---------------------------------------------------------------- frame
// Draws one complete frame of the 3D view (nothing while gBusy is set).
void GLRender();
// One pass for the eye named by GL_rendering_stereo_left.
void GL_resize();
// Projection, viewport, eye position and fog for the current eye (the matrices are kept in
// gCamera; OpenGL gets them when a context is current).
void GL_SetCameraPos();
// Model point -> window pixel (x from the left, y from the top) through the view matrix.
void GL_IntersectScreen(i16 out[2], const f64 p[3]);
// The same for a point already in view space.
void GL_IntersectStereoABScreen(i16 out[2], const f64 p[3]);
// The view-space point on the near plane under window pixel w (y not flipped).
void Intersect_Object(f64 out[3], const i16 w[2]);
u8 GL_not_installed();
void GL_flush_buffers();
void BlankGLwind();

// The stereo kind drawn: a quad-buffered kind (core/stereo.h) is drawn side by side when the
// GL context has no stereo buffers; the first fallback shows a message once.
i16 EffectiveStereoType();
// A new GL context was made (with or without stereo buffers): the next frame asks it again
// whether it has quad buffers.
void ForgetStereoHardware();

// Per-context set-up of the OpenGL colours (called when the colour table changes).
void GL_init();

// Turns the current view matrix about the screen's vertical axis by degrees (rock and roll).
void RotateCurrentViewY(f64 degrees);

// Back to the start state of the scene (view identity, camera, back end, live switches).
void ResetSceneState();

} // namespace ormex
