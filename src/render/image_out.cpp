// PNG files and clipboard images of the 3D view. The frame is read back from the graphic
// window's GL context (its back buffer: the frame last drawn), encoded with libpng in
// memory and written through a temporary file, so a failed write never leaves a partial
// image over a good one.
#include "render/image_out.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/png_image.h"
#include "render/graphic_window.h"
#include "render/scene.h"

namespace ormex {

namespace {

// The full path a user knows the file by (the target when path is a temporary file).
std::string FullPathOf(const char *path) {
    const std::string shown = DisplayPathOf(path);
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(shown, ec);
    return ec ? shown : abs.string();
}

} // namespace

bool ReadViewFrame(u32 width, i32 height, std::vector<u8> *rgb) {
    if (!ctx || width == 0 || height <= 0 || !rgb) return false;
    i32 w = 0, h = 0;
    GetGLContextSize(ctx, &w, &h);
    const std::vector<u8> all = ReadGLPixels(ctx);
    if (w < static_cast<i32>(width) || h < height ||
        all.size() < static_cast<std::size_t>(w) * h * 3)
        return false;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    rgb->resize(row * static_cast<std::size_t>(height));
    for (i32 v = 0; v < height; ++v)
        std::memcpy(rgb->data() + v * row, all.data() + static_cast<std::size_t>(v) * w * 3, row);
    return true;
}

std::string ViewFrameProblem(u32 width, i32 height) {
    if (!ctx) return "the 3D view has no OpenGL drawing";
    i32 w = 0, h = 0;
    GetGLContextSize(ctx, &w, &h);
    if (w < static_cast<i32>(width) || h < height)
        return "the 3D view shows " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels, less than the " + std::to_string(width) + " x " + std::to_string(height) +
               " of the picture";
    return "";
}

u32 pngout(const char *path, const char *rawPath, i32, u32 width, i32 height, u32 mode,
           std::string *why, int *writeError) {
    if (writeError) *writeError = 0;
    const auto fail = [why](const std::string &text) {
        if (why) *why = text;
        return 1u;
    };
    // A file that could not be made, filled or put in place: what the system said.
    const auto writeFailed = [&fail, writeError]() {
        const int error = errno ? errno : EIO;
        if (writeError) *writeError = error;
        return fail(std::strerror(error));
    };
    if (!path || !*path || width == 0 || height <= 0 || mode > kPngOfPair)
        return fail("there is no picture to write");
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    std::vector<u8> raw;
    if (mode == kPngOfPair &&
        (!rawPath || !ReadWholeFile(rawPath, &raw) || raw.size() < row * height))
        return fail("the first image of the stereo pair was not kept");
    std::vector<u8> frame;
    if (!ReadViewFrame(width, height, &frame)) {
        const std::string problem = ViewFrameProblem(width, height);
        return fail(problem.empty() ? "the 3D view could not be read back" : problem);
    }
    if (mode == kRawRowsOfFrame) {
        errno = 0;
        return WriteFileAtomically(path, frame.data(), frame.size()) ? 0 : writeFailed();
    }
    std::vector<u8> pixels;
    u32 outWidth = width;
    if (mode == kPngOfPair) {
        outWidth = 2 * width;
        pixels.resize(2 * row * static_cast<std::size_t>(height));
        for (i32 v = 0; v < height; ++v) {
            std::memcpy(pixels.data() + 2 * row * v, frame.data() + row * v, row);
            std::memcpy(pixels.data() + 2 * row * v + row, raw.data() + row * v, row);
        }
    } else {
        pixels = std::move(frame);
    }
    std::vector<u8> png;
    if (!EncodePNG(pixels.data(), static_cast<i32>(outWidth), height,
                   {{"Software", "Ormex"}, {"Title", FullPathOf(path)}}, &png))
        return fail("the picture could not be made into a PNG image");
    errno = 0;
    return WriteFileAtomically(path, png.data(), png.size()) ? 0 : writeFailed();
}

bool DoCopy() {
    if (!ctx || RenderW <= 0 || RenderH <= 0) return false;
    // The frame is drawn again with the buffer swap off, so the image read back is the one
    // on the screen whatever the GL driver keeps in the back buffer after a swap.
    const u8 saved = gGLflushBuffers;
    gGLflushBuffers = 0;
    GLRender();
    std::vector<u8> rgb;
    const bool ok = ReadViewFrame(static_cast<u32>(RenderW), RenderH, &rgb);
    gGLflushBuffers = saved;
    if (!ok) return false;
    SetClipboardImage(rgb, RenderW, RenderH);
    return true;
}

} // namespace ormex
