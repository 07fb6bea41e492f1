// The forwarding of the frame-window services, with their defaults.
#include "core/frame_windows.h"

namespace ormex {

namespace {
// Constant-initialised, so that an installation made while the program's statics are
// constructed is never overwritten.
constinit FrameWindowServices gServices{};
} // namespace

WindowRef FrameWindowRef(FrameWindow which) {
    return gServices.windowOf ? gServices.windowOf(which) : nullptr;
}

void CloseFrameWindow(FrameWindow which) {
    if (gServices.close) gServices.close(which);
}

void ScrollListsToGroup(i16 layer, u16 group) {
    if (gServices.scrollListsTo) gServices.scrollListsTo(layer, group);
}

void InstallFrameWindowServices(const FrameWindowServices &s) {
    if (s.windowOf) gServices.windowOf = s.windowOf;
    if (s.close) gServices.close = s.close;
    if (s.scrollListsTo) gServices.scrollListsTo = s.scrollListsTo;
}

} // namespace ormex
