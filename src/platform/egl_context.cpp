// Off-screen OpenGL through EGL on Mesa's surfaceless platform: no display needed. Each
// context draws into a pbuffer (RGBA 8 bits, 24-bit depth); its draw buffer is GL_BACK,
// so code written for a double-buffered window reads its frame back the same way.
#include <EGL/egl.h>    // eglGetDisplay, contexts and pbuffer surfaces
#include <EGL/eglext.h> // EGL_PLATFORM_SURFACELESS_MESA, eglGetPlatformDisplayEXT
#include <GL/gl.h>      // glReadPixels for the read-back

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/backend.h"

namespace ormex {

// Hands out handles that are EglContext pointers cast to PlatformGLContext, and keeps them in one
// registry. A context is either built at once or registered with just its size, to be built by the
// first MakeCurrentEgl or ReadEgl. The public functions look a handle up in the registry before
// they use it as an EglContext, so one from another back end is never cast. All contexts share a
// single display, opened when the first of them is built.
struct EglContext {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
    i32 width = 0;
    i32 height = 0;
};

namespace {

EGLDisplay gDisplay = EGL_NO_DISPLAY;
// Set before the first attempt, so a failed opening is neither repeated nor reported again.
bool gTried = false;

std::set<PlatformGLContext *> &Contexts() {
    // Never deleted, so handles can still be looked up while static objects are destroyed at exit.
    static auto *set = new std::set<PlatformGLContext *>();
    return *set;
}

// Valid only for a handle that IsEglContext has accepted; the cast itself checks nothing.
EglContext *Of(PlatformGLContext *c) {
    return reinterpret_cast<EglContext *>(c);
}

bool InitDisplay() {
    if (gDisplay != EGL_NO_DISPLAY) return true;
    if (gTried) return false;
    gTried = true;
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        std::fprintf(stderr, "ormex: EGL has no eglGetPlatformDisplayEXT\n");
        return false;
    }
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        std::fprintf(stderr, "ormex: cannot open the EGL surfaceless display\n");
        return false;
    }
    gDisplay = d;
    return true;
}

EGLSurface MakeSurface(EGLConfig config, i32 width, i32 height) {
    const EGLint attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(gDisplay, config, attrs);
}

} // namespace

namespace {

// Makes the EGL context and pbuffer of c (width x height); false when EGL cannot.
bool Make(EglContext *c) {
    if (c->context != EGL_NO_CONTEXT) return true;
    if (!InitDisplay()) return false;
    KeepHeapForGL();
    const EGLint attrs[] = {EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_ALPHA_SIZE,
                            8,
                            EGL_DEPTH_SIZE,
                            24,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL reports success even when no config matches, hence the test of count as well.
    if (!eglChooseConfig(gDisplay, attrs, &config, 1, &count) || count < 1) return false;
    // eglCreateContext makes a context for the bound API, which is OpenGL ES until a thread binds
    // another.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    EGLContext ctx = eglCreateContext(gDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (ctx == EGL_NO_CONTEXT) return false;
    EGLSurface surface = MakeSurface(config, c->width, c->height);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(gDisplay, ctx);
        return false;
    }
    // The fields are filled only once both objects exist, so after a failure the context still
    // counts as unmade and a later call tries again.
    c->context = ctx;
    c->surface = surface;
    c->config = config;
    return true;
}

PlatformGLContext *Register(EglContext *c) {
    auto *ref = reinterpret_cast<PlatformGLContext *>(c);
    Contexts().insert(ref);
    return ref;
}

} // namespace

PlatformGLContext *CreateEglOffscreen(i32 width, i32 height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto *c = new EglContext{EGL_NO_CONTEXT, EGL_NO_SURFACE, nullptr, width, height};
    if (!Make(c)) {
        delete c;
        return nullptr;
    }
    return Register(c);
}

// A handle comes back even where EGL cannot work; that failure shows only later, as false from
// MakeCurrentEgl or an empty ReadEgl.
PlatformGLContext *CreateEglOffscreenOnFirstUse(i32 width, i32 height) {
    if (width <= 0 || height <= 0) return nullptr;
    return Register(new EglContext{EGL_NO_CONTEXT, EGL_NO_SURFACE, nullptr, width, height});
}

// A handle that is not in the registry counts as made, since nothing here is left to build for it.
bool EglMade(PlatformGLContext *context) {
    return !IsEglContext(context) || Of(context)->context != EGL_NO_CONTEXT;
}

bool IsEglContext(PlatformGLContext *context) {
    return Contexts().count(context) != 0;
}

bool MakeCurrentEgl(PlatformGLContext *context) {
    if (!IsEglContext(context)) return false;
    EglContext *c = Of(context);
    if (!Make(c)) return false;
    // Make returns early for a context already built, without binding the API. The binding belongs
    // to the thread, and eglGetCurrentContext answers for the bound API.
    eglBindAPI(EGL_OPENGL_API);
    return eglMakeCurrent(gDisplay, c->surface, c->surface, c->context) == EGL_TRUE;
}

void DestroyEgl(PlatformGLContext *context) {
    if (!IsEglContext(context)) return;
    EglContext *c = Of(context);
    if (c->context != EGL_NO_CONTEXT) {
        if (eglGetCurrentContext() == c->context)
            eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(gDisplay, c->surface);
        eglDestroyContext(gDisplay, c->context);
    }
    Contexts().erase(context);
    delete c;
}

void EglSize(PlatformGLContext *context, i32 *width, i32 *height) {
    if (!IsEglContext(context)) return;
    *width = Of(context)->width;
    *height = Of(context)->height;
}

// A pbuffer's size is fixed, so a new one replaces it and the old picture is lost. The new one is
// made first: if that fails, the old surface and size stay.
void ResizeEgl(PlatformGLContext *context, i32 width, i32 height) {
    if (!IsEglContext(context) || width <= 0 || height <= 0) return;
    EglContext *c = Of(context);
    if (c->width == width && c->height == height) return;
    if (c->context == EGL_NO_CONTEXT) { // made later at the new size
        c->width = width;
        c->height = height;
        return;
    }
    bool current = eglGetCurrentContext() == c->context;
    EGLSurface s = MakeSurface(c->config, width, height);
    if (s == EGL_NO_SURFACE) return;
    // EGL puts off destroying a surface while it is current, so it is released first.
    if (current) eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(gDisplay, c->surface);
    c->surface = s;
    c->width = width;
    c->height = height;
    if (current) eglMakeCurrent(gDisplay, s, s, c->context);
}

std::vector<u8> ReadEgl(PlatformGLContext *context) {
    if (!MakeCurrentEgl(context)) return {};
    EglContext *c = Of(context);
    // Widened before multiplying: 30000 x 30000 x 3 is 2,700,000,000, too large for i32.
    std::vector<u8> rgb(static_cast<size_t>(c->width) * c->height * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom, the result from the top: at height 4, r = 0 reads row 3
    // and r = 3 reads row 0.
    for (i32 r = 0; r < c->height; ++r)
        glReadPixels(0, c->height - 1 - r, c->width, 1, GL_RGB, GL_UNSIGNED_BYTE,
                     rgb.data() + static_cast<size_t>(r) * c->width * 3);
    if (glGetError() != GL_NO_ERROR) return {};
    return rgb;
}

} // namespace ormex
