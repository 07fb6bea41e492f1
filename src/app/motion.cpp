// The graphic window's mouse state machine.
#include "app/motion.h"

#include <cstdio>

#include "core/redraw.h"
#include "measure/pick.h"
#include "platform/platform.h"
#include "render/realtime_torsion.h"
#include "render/view_motion.h"

namespace ormex {

MotionState gMotion;

namespace {

constexpr u32 kDragDelayTicks = 20;
constexpr i16 kToolTranslate = 1;
constexpr i16 kToolZoom = 2;
constexpr i16 kToolRotate = 3;
constexpr i16 kToolSlab = 555;

bool DefaultTorsionDrag(i32 keys) {
    return TryTorsionDrag(keys);
}
bool DefaultPickPending() {
    return gWait4AtomSelection != 999;
}
bool DefaultPickToolActive() {
    return gWait4AtomSelectionFunc != 999;
}
void DefaultHover(i32 h, i32 v) {
    char text[64];
    if (DescribeAtomAt(h, v, text)) {
        std::snprintf(gAnswerString, sizeof gAnswerString, "%s", text);
        gMustRedrawWindow |= kRedrawCommunication;
    }
}

// Calls the motion routine of the tool with the phase and the offsets.
void Move(i16 tool, i32 phase, i32 dx, i32 dy, i32 keys) {
    const u32 control = (keys & kKeyControl) ? 1 : 0;
    const u32 option = (keys & kKeyOption) ? 1 : 0;
    const u32 command = (keys & kKeyCommand) ? 1 : 0;
    switch (tool) {
    case kToolZoom:
        gMotionHooks.zoom(phase, dx, dy);
        break;
    case kToolTranslate:
        gMotionHooks.translate(phase, dx, dy, control, option, command);
        break;
    case kToolRotate:
        gMotionHooks.rotate(phase, dx, dy, control, option, command);
        break;
    case kToolSlab:
        gMotionHooks.slab(phase, dx, dy);
        break;
    default:
        break; // pick tools and no tool move nothing
    }
}

i32 MouseDown(const GraphicMouseEvent &e) {
    MotionState &m = gMotion;
    m.pressEnded = false;
    if (e.button == MouseButton::Primary) {
        if (gBusy) return kEventNotHandled;
        if (m.state != 3) return kMouseHandled; // a motion still ends
        m.oldPt[0] = e.h;
        m.oldPt[1] = e.v;
        if (!e.inContent) return kEventNotHandled;
        m.ldown = 1;
        m.hasMoved = 0;
        m.heldMotion = false;
        if (e.shift) {
            m.shift = 1;
            m.DoNotMoveBeforeTime = e.ticks;
        } else {
            m.shift = 0;
            m.DoNotMoveBeforeTime = e.ticks + kDragDelayTicks;
        }
        return kMouseHandled;
    }
    if (e.button == MouseButton::Secondary) {
        if (gBusy) return kEventNotHandled;
        if (m.state == 3) {
            m.rdown = 1;
            m.hasMoved = 0;
            m.heldMotion = false;
            m.shift = 0;
            m.oldPt[0] = e.h;
            m.oldPt[1] = e.v;
            m.DoNotMoveBeforeTime = e.ticks + kDragDelayTicks;
        }
        return kMouseHandled;
    }
    return kEventNotHandled;
}

i32 MouseDragged(const GraphicMouseEvent &e) {
    MotionState &m = gMotion;
    if (!m.ldown && !m.rdown) return kMouseHandled;
    if (e.ticks < m.DoNotMoveBeforeTime) {
        // Too soon after the press to tell a drag from a click: the place is kept, and the
        // drag follows it when the wait is over (ServeHeldDrag), unless the button comes up
        // first (a click). Dropping it would lose the motion when no other one follows.
        m.heldMotion = true;
        m.heldPt[0] = e.h;
        m.heldPt[1] = e.v;
        return kMouseHandled;
    }
    m.heldMotion = false;
    if (gMotionHooks.torsionDrag && gMotionHooks.torsionDrag(e.keys)) return kMouseHandled;
    if (!m.hasMoved && m.state == 3) {
        // First step of the press: choose the tool of this drag. The tool in force is kept
        // once per drag, so that a repeated event at the same place cannot save the drag's
        // own tool as the one to restore.
        m.savTool = static_cast<u16>(CurTool);
        m.toolSaved = true;
        if (m.ldown && m.rdown)
            CurTool = kToolZoom;
        else if (m.ldown && m.shift)
            CurTool = kToolSlab;
        else if (m.ldown && gMotionHooks.pickPending())
            CurTool = kToolRotate;
        else if (!m.ldown && m.rdown)
            CurTool = kToolTranslate;
        m.state = 1;
        gBusy = 1;
    }
    m.newPt[0] = e.h;
    m.newPt[1] = e.v;
    if (m.newPt[0] == m.oldPt[0] && m.newPt[1] == m.oldPt[1]) return kMouseHandled;
    const i32 dx = m.newPt[0] - m.oldPt[0];
    const i32 dy = m.newPt[1] - m.oldPt[1];
    m.hasMoved = 1;
    const u32 modalBefore = ModalSessionsBegun();
    // The first step begins the motion and makes its move too: the begin call only sets the
    // motion up, and a drag whose pointer moved once would otherwise not move at all.
    if (m.state == 1) Move(CurTool, 1, dx, dy, e.keys);
    if (ModalSessionsBegun() == modalBefore) Move(CurTool, 0, dx, dy, e.keys);
    m.state = 0;
    m.oldPt[0] = m.newPt[0];
    m.oldPt[1] = m.newPt[1];
    gMustRedrawWindow |= kRedrawGraphic;
    if (ModalSessionsBegun() != modalBefore) {
        // A note (or any modal window) took the mouse during the step: its release may never
        // come here. The press ends now, and what is left of it is ignored.
        m.ldown = m.rdown = 0;
        m.pressEnded = true;
        FinishMotion(e.ticks, e.keys);
        return kMouseHandled;
    }
    // The step has drawn its frame; the drag keeps the idle pass from drawing the same frame
    // again before the next step (the frame's drawing cleared gBusy). The release redraws.
    gBusy = 1;
    return kMouseHandled;
}

i32 MouseUp(const GraphicMouseEvent &e) {
    MotionState &m = gMotion;
    m.heldMotion = false; // a motion still held back was a click's
    if (m.pressEnded) {
        // The release of a press that a modal window ended: nothing to finish or pick.
        if (!e.primaryStillDown && !e.secondaryStillDown) m.pressEnded = false;
        return e.button == MouseButton::Primary ? kMouseHandled : kEventNotHandled;
    }
    if (e.button == MouseButton::Primary) {
        m.ldown = 0;
        if (m.hasMoved) {
            if (e.secondaryStillDown)
                m.DoNotMoveBeforeTime = e.ticks + kDragDelayTicks;
            else
                FinishMotion(e.ticks, e.keys);
        } else if (gMotionHooks.pickPending()) {
            gMotionHooks.selectAtom(static_cast<u32>(e.keys), static_cast<u16>(e.localH),
                                    static_cast<u16>(e.localV), e.shift ? 1u : 0u);
            gMustRedrawWindow |= kRedrawToolPalette;
            // A drag event that never moved has already taken the tool and set gBusy.
            if (m.state != 3 && !e.secondaryStillDown) FinishMotion(e.ticks, e.keys);
        } else if (m.state != 3 && !e.secondaryStillDown) {
            FinishMotion(e.ticks, e.keys); // a drag that never got past its first event
        }
        return kMouseHandled;
    }
    if (e.button == MouseButton::Secondary) {
        m.rdown = 0;
        if (e.primaryStillDown)
            m.DoNotMoveBeforeTime = e.ticks + kDragDelayTicks;
        else
            FinishMotion(e.ticks, e.keys);
        return kEventNotHandled;
    }
    return kEventNotHandled;
}

i32 MouseMoved(const GraphicMouseEvent &e) {
    if (gMotionHooks.pickToolActive()) gMotionHooks.hover(e.localH, e.localV);
    return kEventNotHandled;
}

} // namespace

MotionHooks DefaultMotionHooks() {
    MotionHooks h{};
    h.rotate = RotateObject;
    h.translate = TranslateObject;
    h.zoom = ZoomObject;
    h.slab = MoveSlab;
    h.torsionDrag = DefaultTorsionDrag;
    h.selectAtom = DoSelectAtom;
    h.hover = DefaultHover;
    h.pickPending = DefaultPickPending;
    h.pickToolActive = DefaultPickToolActive;
    return h;
}

MotionHooks gMotionHooks = DefaultMotionHooks();

i32 HandleGraphicMouse(const GraphicMouseEvent &e) {
    switch (e.kind) {
    case MouseKind::Down:
        return MouseDown(e);
    case MouseKind::Dragged:
        return MouseDragged(e);
    case MouseKind::Up:
        return MouseUp(e);
    case MouseKind::Moved:
        return MouseMoved(e);
    }
    return kEventNotHandled;
}

i32 ServeHeldDrag(u32 ticks, i32 keys) {
    const MotionState &m = gMotion;
    if (TicksUntilHeldDrag(ticks) != 0) return kEventNotHandled;
    GraphicMouseEvent e;
    e.kind = MouseKind::Dragged;
    e.h = m.heldPt[0];
    e.v = m.heldPt[1];
    e.keys = keys;
    e.ticks = ticks;
    return MouseDragged(e);
}

u32 TicksUntilHeldDrag(u32 ticks) {
    const MotionState &m = gMotion;
    if (!m.heldMotion || (!m.ldown && !m.rdown)) return 0xFFFFFFFFu;
    return ticks >= m.DoNotMoveBeforeTime ? 0 : m.DoNotMoveBeforeTime - ticks;
}

void FinishMotion(u32 ticks, i32 keys) {
    MotionState &m = gMotion;
    if (m.state == 0) Move(CurTool, 2, 0, 0, keys);
    gBusy = 0;
    gMustRedrawWindow |= kRedrawGraphic;
    // The tool is put back only when this press had replaced it.
    if (m.toolSaved) CurTool = static_cast<i16>(m.savTool);
    m.toolSaved = false;
    m.state = 3;
    m.hasMoved = 0;
    m.DoNotMoveBeforeTime = ticks + kDragDelayTicks;
}

i32 HandleGraphicWheel(i32 notches, i32 keys) {
    // Not while a drag or a long operation runs.
    if (notches == 0 || gBusy || gMotion.state != 3 || gMotion.ldown || gMotion.rdown)
        return kEventNotHandled;
    // One zoom motion of its own: begin, one step of the drag's zoom, end (undoable as a zoom).
    // A notch away from the user zooms in, as a drag of kWheelStepPixels down does.
    const i32 dy = -notches * kWheelStepPixels;
    Move(kToolZoom, 1, 0, 0, keys);
    Move(kToolZoom, 0, 0, dy, keys);
    Move(kToolZoom, 2, 0, 0, keys);
    gBusy = 0;
    gMustRedrawWindow |= kRedrawGraphic;
    return kMouseHandled;
}

void ResetMotionState() {
    gMotion = MotionState{};
    gMotionHooks = DefaultMotionHooks();
}

} // namespace ormex
