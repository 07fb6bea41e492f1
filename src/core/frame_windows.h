// What the layers below the frame tell its windows or ask of them. The frame keeps the
// window records (app/window_records.h); the model and the engines only ask whether one of
// its windows is open and which platform window it is, close one whose content is gone,
// and bring a group into view in the lists. The frame installs the routines when its
// window records are linked in; until then (and in the tests of a lower layer, which link
// no frame) no window is open and the rest does nothing.
#pragma once
#include "platform/platform.h"

namespace ormex {

enum class FrameWindow : u8 {
    Graphic,      // the 3D view
    Tool,         // tool palette and message strip
    ControlPanel, // the control panel (group list)
    Alignment,    // the alignment window
    Layers,       // the layers information window
    Ramachandran, // the Ramachandran plot
    MapInfo,      // the map information window
    Cavity,       // the surfaces and cavities window
};

// The platform window of a frame window; null while it is closed.
WindowRef FrameWindowRef(FrameWindow which);
inline bool FrameWindowOpen(FrameWindow which) {
    return FrameWindowRef(which) != nullptr;
}
// Closes a frame window when it is open (its record forgets it); a closed one is left alone.
void CloseFrameWindow(FrameWindow which);
// Brings a group of a layer into view in the lists that show groups: the control panel's
// list and the alignment window's columns, as far as they are open. Only the scroll bars
// change; the caller asks for the redraw.
void ScrollListsToGroup(i16 layer, u16 group);

struct FrameWindowServices {
    WindowRef (*windowOf)(FrameWindow which) = nullptr;
    void (*close)(FrameWindow which) = nullptr;
    void (*scrollListsTo)(i16 layer, u16 group) = nullptr;
};
// Installs the frame's routines; a null entry keeps what was installed before.
void InstallFrameWindowServices(const FrameWindowServices &services);

} // namespace ormex
