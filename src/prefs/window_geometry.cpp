// The forwarding of the window-geometry access, with the store that serves until the frame
// installs its routines.
#include "prefs/window_geometry.h"

#include "core/reset.h"

namespace ormex {

namespace {

WindowGeometry gStore[kSavedWindowCount];

WindowGeometry StoredGeometry(SavedWindow which) {
    return gStore[static_cast<int>(which)];
}

void StoreGeometry(SavedWindow which, const WindowGeometry &geometry) {
    gStore[static_cast<int>(which)] = geometry;
}

void StandardScreen(i16 *width, i16 *height) {
    *width = 1024;
    *height = 768;
}

// Constant-initialised, so that an installation made while the program's statics are
// constructed is never overwritten.
constinit WindowGeometryAccess gAccess{&StoredGeometry, &StoreGeometry, &StandardScreen};

void ForgetStoredGeometry() {
    for (WindowGeometry &g : gStore)
        g = WindowGeometry{};
}
GlobalResetRegistrar gResetStoredGeometry(&ForgetStoredGeometry, 5);

} // namespace

WindowGeometry GetWindowGeometry(SavedWindow which) {
    return gAccess.get(which);
}

void SetWindowGeometry(SavedWindow which, const WindowGeometry &geometry) {
    gAccess.set(which, geometry);
}

void GetScreenSize(i16 *width, i16 *height) {
    gAccess.screenSize(width, height);
}

void InstallWindowGeometryAccess(const WindowGeometryAccess &access) {
    if (access.get) gAccess.get = access.get;
    if (access.set) gAccess.set = access.set;
    if (access.screenSize) gAccess.screenSize = access.screenSize;
}

} // namespace ormex
