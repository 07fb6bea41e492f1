// The mouse in the graphic window: presses, drags that turn, move and zoom the view or
// move the slab, releases that pick atoms. A small state machine fed with one mouse event
// at a time; it renders nothing itself but calls the motion routines of the 3D view.
#pragma once
#include "core/frame_state.h"
#include "platform/types.h"
#include "render/held_keys.h"

namespace ormex {

// Result of a mouse handler: handled, or left to the platform's standard handling.
constexpr i32 kMouseHandled = 0;
constexpr i32 kEventNotHandled = -9874;

// CurTool and SaveTool, the tools of the palette, are in core/frame_state.h.

// DoGetKey bits (kKeyShift ... kKeyCommand) and KeyBitsFrom are in render/held_keys.h.

enum class MouseKind : u8 { Down, Up, Dragged, Moved };
enum class MouseButton : u8 { None, Primary, Secondary, Other };

// One mouse event of the graphic window. Positions are global (screen) coordinates for
// drags and window-content coordinates in `local` for picks.
struct GraphicMouseEvent {
    MouseKind kind = MouseKind::Moved;
    MouseButton button = MouseButton::None;
    i32 h = 0, v = 0;              // global position
    i32 localH = 0, localV = 0;    // position in the content
    bool inContent = true;         // the press lies in the window's content
    bool shift = false;            // Shift held with the event
    i32 keys = 0;                  // DoGetKey at the event
    bool primaryStillDown = false; // live button state, read at a release
    bool secondaryStillDown = false;
    u32 ticks = 0; // tick count at the event
};

// State of the current motion (the names are the program's own).
struct MotionState {
    i32 state = 3; // 3 idle, 1 first step of a drag, 0 following steps
    u32 ldown = 0, rdown = 0, shift = 0, hasMoved = 0;
    i32 oldPt[2] = {0, 0}; // h, v
    i32 newPt[2] = {0, 0};
    u16 savTool = 0;
    bool toolSaved = false; // savTool holds the tool of the current drag
    u32 DoNotMoveBeforeTime = 0;
    bool pressEnded = false; // a modal window ended the press: its release is ignored
    // A motion that came before DoNotMoveBeforeTime, at heldPt: the drag follows it once the
    // wait is over (ServeHeldDrag).
    bool heldMotion = false;
    i32 heldPt[2] = {0, 0};
};
extern MotionState gMotion;

// What the state machine calls; by default the 3D view's motion routines and the pick
// protocol. Tests put recorders in their place.
struct MotionHooks {
    void (*rotate)(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command);
    void (*translate)(i32 phase, i32 dx, i32 dy, u32 control, u32 option, u32 command);
    void (*zoom)(i32 phase, i32 dx, i32 dy);
    void (*slab)(i32 phase, i32 dx, i32 dy);
    // Bond rotation by keys; true when it took the drag (it follows the pointer itself).
    bool (*torsionDrag)(i32 keys);
    // A click without movement while a pick is pending.
    void (*selectAtom)(u32 modifiers, u16 h, u16 v, u32 shift);
    // The pointer moved with no button while a pick tool is active.
    void (*hover)(i32 h, i32 v);
    // Is an atom pick pending (gWait4AtomSelection != 999), is a pick tool active.
    bool (*pickPending)();
    bool (*pickToolActive)();
};
MotionHooks DefaultMotionHooks();
extern MotionHooks gMotionHooks;

// The graphic window's mouse handler. Returns kMouseHandled or kEventNotHandled.
i32 HandleGraphicMouse(const GraphicMouseEvent &e);
// The mouse wheel over the graphic window: one zoom motion by `notches` (> 0 towards the
// user zooms out), each notch the zoom of a drag of kWheelStepPixels. kEventNotHandled
// while a drag or a long operation runs.
constexpr i32 kWheelStepPixels = 10;
i32 HandleGraphicWheel(i32 notches, i32 keys);
// A motion that came too soon after the press (before DoNotMoveBeforeTime) is held back;
// once `ticks` reaches that time with the button still down, the drag follows it as if it
// came then (kMouseHandled); else kEventNotHandled. The loop calls it with every event it
// takes, and wakes for it: TicksUntilHeldDrag answers how long after `ticks` it is due (0
// now, 0xFFFFFFFF when nothing is held).
i32 ServeHeldDrag(u32 ticks, i32 keys);
u32 TicksUntilHeldDrag(u32 ticks);
// Ends a drag: end phase of the tool, gBusy cleared, tool restored, drags allowed 20 ticks later.
void FinishMotion(u32 ticks, i32 keys);
// Back to idle (start-up and tests).
void ResetMotionState();

} // namespace ormex
