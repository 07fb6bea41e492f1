// OpenGL, EGL, zlib and libpng loaded on their first call (platform/gl_loader.cpp): checked
// in a fresh process, since the other cases of this program have called them already. The
// first call of each function goes through the resolver, which must hand the caller's
// arguments on as they were: integers and pointers in registers, floats and doubles in vector
// registers, and a seventh argument on the stack.
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace ormex {
namespace {

#if defined(__x86_64__) && defined(__linux__)
bool Loaded(const char *library) {
    return dlopen(library, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}

const png_byte kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The first GL and EGL calls of the process; prints what it saw and ends the process, 0
// when all is as it should be.
[[noreturn]] void FirstCalls() {
    const bool before = Loaded("libEGL.so.1") || Loaded("libOpenGL.so.0") || Loaded("libGL.so.1");
    headless::ResetHeadless();
    GLContextRef ctx = CreateOffscreenGLContext(4, 4);
    const bool current = ctx && SetCurrentGLContext(ctx);
    const bool egl = Loaded("libEGL.so.1");
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f); // floats
    glClearDepth(0.375);                    // a double
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour); // an integer and a pointer
    GLdouble depth = 0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[3] = {0, 0, 0};
    glReadPixels(1, 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel); // the 7th on the stack
    std::fprintf(stderr,
                 "loaded before %d, context %d, EGL after %d, clear %g %g %g %g, depth %g, "
                 "pixel %d %d %d\n",
                 before, current, egl, colour[0], colour[1], colour[2], colour[3], depth, pixel[0],
                 pixel[1], pixel[2]);
    const bool right = !before && current && egl && colour[0] == 0.25f && colour[1] == 0.5f &&
                       colour[2] == 0.75f && colour[3] == 1.0f && depth == 0.375 &&
                       pixel[0] == 64 && pixel[1] == 128 && pixel[2] == 191;
    std::_Exit(right ? 0 : 1);
}

TEST(GLLoader, TheFirstCallLoadsTheLibraryAndPassesItsArgumentsOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstCalls(), testing::ExitedWithCode(0),
                "loaded before 0, context 1, EGL after 1, clear 0.25 0.5 0.75 1, depth 0.375, "
                "pixel 64 128 191");
}

// zlib and libpng come the same way: neither is mapped before the first call of one of its
// functions, and the calls arrive whole (a compressed file written and read back, a sum).
[[noreturn]] void FirstZlibAndPngCalls() {
    const bool before = Loaded("libz.so.1") || Loaded("libpng16.so.16");
    char path[] = "/tmp/ormex-lazy-zlib-XXXXXX";
    const int fd = mkstemp(path);
    gzFile out = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
    const bool zlib = Loaded("libz.so.1");
    const bool written = out && gzwrite(out, "lazy zlib\n", 10) == 10 && gzclose(out) == Z_OK;
    char line[32] = {};
    gzFile in = gzopen(path, "rb");
    const bool read = in && gzgets(in, line, sizeof line) && gzclose(in) == Z_OK;
    line[std::strcspn(line, "\n")] = 0;
    std::remove(path);
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>("abc"), 3);
    const bool png = !Loaded("libpng16.so.16") && png_sig_cmp(kPngSignature, 0, 8) == 0 &&
                     Loaded("libpng16.so.16");
    std::fprintf(stderr, "loaded before %d, zlib after %d, read back %d %s, adler32 %lx, png %d\n",
                 before, zlib, written && read, line, sum, png);
    std::_Exit(!before && zlib && written && read && sum == 0x024d0127 && png ? 0 : 1);
}

TEST(GLLoader, ZlibAndLibpngAreLoadedOnTheirFirstCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstZlibAndPngCalls(), testing::ExitedWithCode(0),
                "loaded before 0, zlib after 1, read back 1 lazy zlib, adler32 24d0127, png 1");
}
#endif

} // namespace
} // namespace ormex
