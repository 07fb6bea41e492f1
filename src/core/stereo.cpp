// The stereo kinds and the hardware-stereo state of the graphic window.
#include "core/stereo.h"

#include "settings/settings.h"

namespace ormex {

i8 gQuadBuffersAvailable = -1;

bool QuadBufferedStereoKind(i16 kind) {
    return kind == 2 || kind == 4;
}

bool HardwareStereoKind(i16 kind) {
    return kind == 1 || QuadBufferedStereoKind(kind);
}

bool InHardwareStereo() {
    if (!gStereoDisplay) return false;
    return gStereoType == 1 || (QuadBufferedStereoKind(gStereoType) && gQuadBuffersAvailable == 1);
}

Point ColorPickerPlace() {
    return InHardwareStereo() ? Point{50, 40} : Point{-1, -1};
}

} // namespace ormex
