// The scene's state and the camera: view matrix, back end, the camera matrices computed in
// software (as gluPerspective and gluLookAt make them) and the projections between model
// points and window pixels.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/alerts.h"
#include "core/reset.h"
#include "core/stereo.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "render/scene_internal.h"
#include "settings/settings.h"

namespace ormex {

// Null until AllocateAndLoadBuffers succeeds. ResetSceneState leaves it alone, so the block
// outlives a reset.
void *LiveLineBufferPtr = nullptr;

i16 RenderType = kRenderOpenGL;
i16 Half_RenderW = 0, Half_RenderH = 0;
i16 xDecal = 0, yDecal = 0;
u32 GL_rendering_stereo_left = 0;
u32 gGLRotationInProgress = 0;
u8 gGLflushBuffers = 1;
i32 spacefillAtomSmoothness = 11, atomSmoothness = 7, bondSmoothness = 7;
u16 gDrawLabels = 1;
u8 gDrawSidechains = 1;
u8 gDrawHydrogens = 1;
i16 gLabelDisplayKind = 1;
f32 gMinPointDrawableValue = -0.5f, gMaxPointDrawableValue = 0.5f;
u8 gColorPointsByType = 0;
// The software copy of the camera. GL_SetCameraPos fills it, and Project and Intersect_Object read
// it back, so after a change of window size, zoom, slab or stereo eye their answers stay those of
// the old camera until GL_SetCameraPos runs again.
CameraState gCamera{};
bool gGLPassActive = false;
bool gStereoFallbackShown = false;

namespace {

// The diagonal of a 4 x 4 matrix sits at indices 0, 5, 10 and 15, the multiples of 5.
void Identity16(f64 m[16]) {
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// out = a * b (column-major 4 x 4)
void Mul16(f64 out[16], const f64 a[16], const f64 b[16]) {
    // The product is built in a local array, so out may be the same array as a or b.
    f64 r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            f64 s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

// fovy is the full vertical angle in degrees, hence the 360 for half of it in radians. The planes
// must differ and aspect must not be 0. With planes 10 and 2000, m[10] is about -1.01 and m[14]
// about -20.1: a point at z = -10 gets clip z -10 and w 10, which is depth -1, the near plane.
void Perspective(f64 m[16], f64 fovy, f64 aspect, f64 zNear, f64 zFar) {
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    const f64 f = 1.0 / std::tan(fovy * M_PI / 360.0);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    // Makes clip w equal to -z, the distance in front of the eye, by which Project then divides.
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
}

// For an eye at (0, 0, 100), f is (0, 0, -1), s is (1, 0, 0) and u is (0, 1, 0): the rotation is
// the identity and the result just moves points by -100 in z.
void LookAt(f64 m[16], f64 ex, f64 ey, f64 ez) {
    // centre (0, 0, 0), up (0, 1, 0)
    f64 f[3] = {-ex, -ey, -ez};
    f64 lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // An eye at the centre has no direction; dividing by 1 leaves zeros instead of NaN.
    if (lf == 0) lf = 1;
    for (f64 &v : f)
        v /= lf;
    const f64 up[3] = {0, 1, 0};
    f64 s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2],
                f[0] * up[1] - f[1] * up[0]};
    // The cross product vanishes when the eye lies on the y axis, parallel to up; the same guard
    // applies.
    f64 ls = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (ls == 0) ls = 1;
    for (f64 &v : s)
        v /= ls;
    const f64 u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                      s[0] * f[1] - s[1] * f[0]};
    f64 r[16];
    Identity16(r);
    for (int k = 0; k < 3; ++k) {
        r[k * 4 + 0] = s[k];
        r[k * 4 + 1] = u[k];
        r[k * 4 + 2] = -f[k];
    }
    f64 t[16];
    Identity16(t);
    t[12] = -ex;
    t[13] = -ey;
    t[14] = -ez;
    // The translation acts first, bringing the eye to the origin, and the rotation second.
    Mul16(m, r, t);
}

// Like gluProject: false when w is 0.
bool Project(const f64 v[3], f64 win[3]) {
    f64 in[4] = {v[0], v[1], v[2], 1};
    f64 eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = gCamera.modelview[r] * in[0] + gCamera.modelview[4 + r] * in[1] +
                 gCamera.modelview[8 + r] * in[2] + gCamera.modelview[12 + r] * in[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = gCamera.projection[r] * eye[0] + gCamera.projection[4 + r] * eye[1] +
                  gCamera.projection[8 + r] * eye[2] + gCamera.projection[12 + r] * eye[3];
    // Only a w of exactly 0 is refused. A point behind the eye has a negative w and still gets a
    // position.
    if (clip[3] == 0) return false;
    for (int k = 0; k < 3; ++k)
        clip[k] /= clip[3];
    // Maps -1..1 to the viewport. win[1] counts from the bottom, as in OpenGL, and win[2] runs
    // from 0 at the near plane to 1 at the far one.
    win[0] = gCamera.viewport[0] + gCamera.viewport[2] * (clip[0] * 0.5 + 0.5);
    win[1] = gCamera.viewport[1] + gCamera.viewport[3] * (clip[1] * 0.5 + 0.5);
    win[2] = clip[2] * 0.5 + 0.5;
    return true;
}

i16 ClampToI16(f64 v) {
    // NaN fails both range tests below, and converting it or an out-of-range value to an integer
    // is undefined, so it is caught first.
    if (!(v == v)) return 32767;
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<i16>(v);
}

void ResetSceneGlobals() {
    ResetSceneState();
}
GlobalResetRegistrar gResetScene(&ResetSceneGlobals, 50);

} // namespace

// Turns the slab's limits, measured from the view centre towards the eye, into distances from the
// eye, each drawn in by 12. With d = 100 and a slab from -30 to 30 the planes are 82 and 118. A
// slab from -5 to 5 would cross over (107 and 93), so the far plane becomes 109.
void SlabPlanes(f64 *nearPlane, f64 *farPlane) {
    const f64 d = CameraPosZ / gViewScale;
    f64 n = std::max(0.0, d - slabMax + 12);
    f64 f = d - slabMin - 12;
    if (n > f) f = n + 2;
    *nearPlane = n;
    *farPlane = f;
}

void ForgetStereoHardware() {
    // Any value but 1 makes EffectiveStereoType replace quad-buffered kinds by type 0.
    gQuadBuffersAvailable = -1;
}

i16 EffectiveStereoType() {
    if (QuadBufferedStereoKind(gStereoType) && gQuadBuffersAvailable != 1) return 0;
    return gStereoType;
}

bool StereoPassesActive() {
    return gStereoDisplay && (!gGLRotationInProgress || gLiveDrawStereoPairs);
}

// Computes the camera into gCamera first and hands it to OpenGL only during a pass, so the
// projections below also work without a context. In stereo it must run once per eye, after
// GL_rendering_stereo_left is set.
void GL_SetCameraPos() {
    const i16 W = RenderW, H = RenderH;
    // A window of zero height would give an infinite aspect ratio: count it as one row.
    const f64 aspect = static_cast<f64>(W) / static_cast<f64>(H > 0 ? H : 1);
    const f64 d = CameraPosZ / gViewScale;
    // The far plane lies at least as far behind the view centre as the eye is in front of
    // it: a structure zoomed out to fit (several hundred angstroms wide) puts the eye
    // further away than any fixed depth, and a fixed far plane would clip all of it.
    f64 zNear = 10, zFar = std::max(2000.0, 2 * d);
    if (slab) SlabPlanes(&zNear, &zFar);
    // A near plane of 0 leaves the depth buffer without resolution (every depth maps to
    // the far plane): keep it a little in front of the eye.
    if (zNear < 0.01) zNear = 0.01;
    // Raising the near plane can carry it past a slab's far plane that lies at or behind the eye.
    if (zFar <= zNear) zFar = zNear + 2;
    gCamera.nearPlane = zNear;
    gCamera.farPlane = zFar;
    Perspective(gCamera.projection, gViewAngle, aspect, zNear, zFar);

    const f32 dz = static_cast<f32>(d);
    f64 ex = 0;
    if (StereoPassesActive() && gStereoType >= 0 && gStereoType <= 4) {
        const i16 mode = EffectiveStereoType();
        const f64 A = (mode == 0 || mode == 3) ? RotAngle : gRotAngle_HWstereo;
        // Each eye moves sideways by half the stereo angle: with A = 6 and d = 100, s is about
        // 5.2. LookAt then aims both eyes at the view centre.
        const f64 s = d * std::sin(A * M_PI / 360.0);
        ex = GL_rendering_stereo_left ? -s : s;
        // Half the gap between the two pictures stacked in case 1. With H = 600 and no extra
        // offset, o is 30: the right eye gets rows 0 to 269, the left eye 330 to 599.
        const i32 o = gGlStereoVertOffset + 30;
        switch (mode) {
        case 0:
            gCamera.viewport[0] = GL_rendering_stereo_left ? 0 : W / 2;
            gCamera.viewport[1] = 0;
            gCamera.viewport[2] = W / 2;
            gCamera.viewport[3] = H;
            break;
        case 1:
            gCamera.viewport[0] = 0;
            gCamera.viewport[1] = GL_rendering_stereo_left ? H / 2 + o : 0;
            gCamera.viewport[2] = W;
            gCamera.viewport[3] = H / 2 - o;
            break;
        // The remaining kinds draw both eyes over the whole window.
        default:
            gCamera.viewport[0] = 0;
            gCamera.viewport[1] = 0;
            gCamera.viewport[2] = W;
            gCamera.viewport[3] = H;
            break;
        }
    } else {
        gCamera.viewport[0] = 0;
        gCamera.viewport[1] = 0;
        gCamera.viewport[2] = W;
        gCamera.viewport[3] = H;
    }
    LookAt(gCamera.modelview, ex, 0, static_cast<f64>(dz));

    if (!gGLPassActive) return;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(gCamera.projection);
    // glViewport rejects negative sizes with an error and would keep the previous viewport.
    glViewport(gCamera.viewport[0], gCamera.viewport[1], std::max(0, gCamera.viewport[2]),
               std::max(0, gCamera.viewport[3]));
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(gCamera.modelview);
    // Fog starts at the depth of the view centre and reaches the full background colour at the far
    // plane, so the slab's back fades out. With d = 100 and zFar = 118, a point at depth 109 is
    // half fogged.
    if (slab) {
        const GLfloat fog[4] = {Q3DbgColor.red / 65535.f, Q3DbgColor.green / 65535.f,
                                Q3DbgColor.blue / 65535.f, 1.0f};
        glFogfv(GL_FOG_COLOR, fog);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, static_cast<GLfloat>(d));
        glFogf(GL_FOG_END, static_cast<GLfloat>(zFar));
        glHint(GL_FOG_HINT, GL_FASTEST);
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
    }
}

void CameraModelview(f64 out[16]) {
    for (int i = 0; i < 16; ++i)
        out[i] = gCamera.modelview[i];
}

void SetCameraModelview(const f64 m[16]) {
    for (int i = 0; i < 16; ++i)
        gCamera.modelview[i] = m[i];
}

// Takes a point already turned by the view matrix; GL_IntersectScreen does that turn first. A
// point without a position gives -32768 in both coordinates, a value clamping can also produce.
void GL_IntersectStereoABScreen(i16 out[2], const f64 p[3]) {
    f64 win[3];
    if (!Project(p, win)) {
        out[0] = out[1] = -32768;
        return;
    }
    out[0] = ClampToI16(win[0]);
    // Flips y to count from the top. Truncation comes before the subtraction: with RenderH = 600,
    // 150.7 becomes 450, not 449.
    out[1] = ClampToI16(RenderH - std::trunc(win[1]));
}

void GL_IntersectScreen(i16 out[2], const f64 p[3]) {
    f64 q[3];
    TransformCoord(q, p[0], p[1], p[2], *gCurViewMatrix);
    GL_IntersectStereoABScreen(out, q);
}

// Gives the point on the near plane under window position w, whose y counts from the bottom,
// unlike the output of GL_IntersectScreen. The result is in the coordinates the modelview takes,
// before the view matrix is undone.
void Intersect_Object(f64 out[3], const i16 w[2]) {
    // Inverse of projection x modelview, applied to (w, depth 0).
    f64 pm[16];
    Mul16(pm, gCamera.projection, gCamera.modelview);
    // Invert by Gauss-Jordan on a 4 x 8 table (row-major copy of pm).
    f64 a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = pm[c * 4 + r];
            a[r][c + 4] = (r == c) ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest entry left in the column as pivot limits rounding errors; if even
        // that is 0 the matrix has no inverse and the origin is returned.
        int piv = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        if (a[piv][c] == 0) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        if (piv != c)
            for (int k = 0; k < 8; ++k)
                std::swap(a[c][k], a[piv][k]);
        const f64 inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= inv;
        // Clears the column above and below the pivot, so at the end the left half is the identity
        // and columns 4 to 7 hold the inverse.
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const f64 f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    // An empty viewport counts as one pixel, to avoid dividing by 0.
    const f64 vp2 = gCamera.viewport[2] ? gCamera.viewport[2] : 1;
    const f64 vp3 = gCamera.viewport[3] ? gCamera.viewport[3] : 1;
    // In an 800 x 600 viewport at (0, 0), w = (400, 300) gives (0, 0, -1, 1), the middle of the
    // near plane.
    const f64 ndc[4] = {(w[0] - gCamera.viewport[0]) / vp2 * 2 - 1,
                        (w[1] - gCamera.viewport[1]) / vp3 * 2 - 1, -1, 1};
    f64 r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = a[i][4] * ndc[0] + a[i][5] * ndc[1] + a[i][6] * ndc[2] + a[i][7] * ndc[3];
    if (r[3] == 0) r[3] = 1;
    for (int k = 0; k < 3; ++k)
        out[k] = r[k] / r[3];
}

u8 GL_not_installed() {
    return 0;
}

void RotateCurrentViewY(f64 degrees) {
    M4RotateY(*gCurViewMatrix, degrees * M_PI / 180.0);
}

// Repeats the initial values given at the top of the file; a default changed there must be changed
// here too.
void ResetSceneState() {
    ResetViewState();
    RenderType = kRenderOpenGL;
    Half_RenderW = Half_RenderH = 0;
    xDecal = yDecal = 0;
    GL_rendering_stereo_left = 0;
    gGLRotationInProgress = 0;
    gGLflushBuffers = 1;
    spacefillAtomSmoothness = 11;
    atomSmoothness = bondSmoothness = 7;
    gDrawLabels = 1;
    gDrawSidechains = 1;
    gDrawHydrogens = 1;
    gLabelDisplayKind = 1;
    gMinPointDrawableValue = -0.5f;
    gMaxPointDrawableValue = 0.5f;
    gColorPointsByType = 0;
    gCamera = CameraState{};
    gGLPassActive = false;
    gStereoFallbackShown = false;
    gQuadBuffersAvailable = -1;
}

// Returns 0 when the buffer exists and 1 when memory ran out. Repeated calls keep the first block,
// and after a failure the pointer is still null, so a later call tries again.
int AllocateAndLoadBuffers() {
    if (LiveLineBufferPtr) return 0;
    LiveLineBufferPtr = std::malloc(kLiveLineBufferSize);
    if (!LiveLineBufferPtr) {
        ShowMessage("Not enough memory to allocate working buffer", 0);
        return 1;
    }
    return 0;
}

bool DrawGL() {
    return RenderType == kRenderOpenGL && gGLPassActive;
}

bool Anaglyph() {
    return gStereoDisplay && gStereoType == 3;
}

// Follows GL_rendering_stereo_left, so ask again after switching eyes.
const f32 *AnaglyphEyeColor() {
    return GL_rendering_stereo_left ? gGLStereoLeftColor : gGLStereoRightColor;
}

} // namespace ormex
