// The 3D view saved as a PNG file: one frame, or a stereo pair side by side.
#include "app/image_export.h"

#include <cstdio>
#include <string>

#include "core/fileutil.h"
#include "core/redraw.h"
#include "model/geometry.h"
#include "model/view.h"
#include "render/graphic_window.h"
#include "render/image_out.h"
#include "render/scene.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr f64 kDegToRad = 0.017453292519943295;

// Draws a frame that stays in the back buffer (no swap) for the read-back.
void FrameForReadBack() {
    gBusy = 0;
    GLRender();
}

} // namespace

u32 DoSaveGLimage(u32 stereoPair, std::string *why, int *writeError) {
    if (writeError) *writeError = 0;
    if (!ctx || RenderW <= 0 || RenderH <= 0 || !gPathAndFilename[0]) {
        if (why) *why = !ctx ? ViewFrameProblem(1, 1) : "there is no picture to write";
        return 1;
    }
    const std::string target = gPathAndFilename;
    const u32 w = static_cast<u32>(RenderW);
    const i32 h = RenderH;
    const u8 savedFlush = gGLflushBuffers;
    gGLflushBuffers = 0;
    u32 result = 1;
    if (!stereoPair) {
        FrameForReadBack();
        result = pngout(target.c_str(), nullptr, 0, w, h, kPngOfFrame, why, writeError);
    } else {
        // The right half is the view turned by -RotAngle/2 (drawn first and kept in
        // tmpimg.bin), the left half the view turned by +RotAngle/2; the view ends where it
        // started.
        char raw[kPathMax];
        SetFilePathInLocal(raw, gTempParID, "tmpimg.bin");
        const f64 half = RotAngle * 0.5 * kDegToRad;
        const Matrix53 saved = *gCurViewMatrix;
        M4RotateY(*gCurViewMatrix, -half);
        FrameForReadBack();
        std::string firstWhy = "there is no temporary folder for its first image";
        const bool first = raw[0] && pngout(raw, nullptr, 0, w, h, kRawRowsOfFrame, &firstWhy) == 0;
        M4RotateY(*gCurViewMatrix, 2 * half);
        if (first) {
            FrameForReadBack();
            result = pngout(target.c_str(), raw, 0, w, h, kPngOfPair, why, writeError);
        } else if (why) {
            *why = "the first image of the stereo pair could not be kept: " + firstWhy;
        }
        *gCurViewMatrix = saved;
        if (raw[0]) std::remove(raw);
    }
    gGLflushBuffers = savedFlush;
    return result;
}

} // namespace ormex
