// Inside the platform layer: the records behind WindowRef, ControlRef and DialogRef, and
// the interface every back end implements. Only src/platform/ includes this header.
//
// The shared code (platform.cpp and friends) keeps the models: windows with their z-order,
// canvases and controls; the menu bar; dialogs with their item values; the event queue
// and the timers. A back end supplies the clock, the live input, the event source and
// everything the user sees or answers.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ormex {

struct PlatformControl {
    WindowRef window = nullptr;
    u16 kind = kScrollBarControl;
    Rect rect;
    std::string title;
    i32 value = 0;
    i32 minimum = 0;
    i32 maximum = 0;
    bool visible = true;
    u8 hilite = 0;
    bool Vertical() const { return rect.bottom - rect.top > rect.right - rect.left; }
};

struct PlatformWindow {
    WindowSpec spec; // title and bounds kept current
    bool visible = false;
    void *refCon = nullptr;
    i16 minWidth = 1, minHeight = 1, maxWidth = 32000, maxHeight = 32000;
    // The sizes a window manager gives the window when the user resizes it: base + k * step
    // (SetWindowSizeSteps); a step of 1 is any size.
    i16 baseWidth = 0, baseHeight = 0, stepWidth = 1, stepHeight = 1;
    std::unique_ptr<Canvas> canvas;
    std::vector<std::unique_ptr<PlatformControl>> controls;
    PlatformGLContext *gl = nullptr;
    bool hasGLRect = false;
    Rect glRect;                      // when hasGLRect; else the whole content
    PlatformDialog *dialog = nullptr; // set for a dialog's window
    void *backendData = nullptr;      // the back end's own record
};

struct DialogItemState {
    DialogItemSpec spec;
    bool shown = true;
    DialogItemDrawProc draw = nullptr;
};

struct PlatformDialog {
    DialogSpec spec;
    std::vector<DialogItemState> items; // item n = items[n - 1]
    WindowRef window = nullptr;
    i16 focusItem = 0; // the edit text that takes typing (0 none)
    void *backendData = nullptr;
};

// What changed in a window, for PlatformBackend::WindowChanged.
enum : u32 {
    kWindowTitleChanged = 1,
    kWindowBoundsChanged = 2,
    kWindowVisibilityChanged = 4,
    kWindowOrderChanged = 8,
    kWindowControlsChanged = 16,
    kWindowLimitsChanged = 32,
    kWindowGLRectChanged = 64
};

class PlatformBackend {
  public:
    virtual ~PlatformBackend() = default;
    virtual bool IsHeadless() const = 0;
    // Whether someone will answer dialog `number` now: on the desktop a person always can;
    // headless, when the next scripted answer is for that dialog.
    virtual bool DialogAnswerWaiting(i16) { return true; }

    // Clock and live input.
    virtual u32 Ticks() = 0;
    virtual u16 Buttons() = 0;
    virtual Point GlobalMouse() = 0;
    virtual u16 Modifiers() = 0;
    virtual bool KeyDown(char ch) = 0;
    // Called by Button(), StillDown() and WaitMouseUp() (the headless clock moves on).
    virtual void ButtonPolled() {}
    // Whether a press of a mouse button (not a wheel notch) has arrived that the back end
    // has not put into the shared queue yet: it waits in the window system's queue for the
    // next Pump. Looked at, never taken: a long frame asks it to stop and let the loop
    // dispatch the press (a click on the menu bar opens its menu at once). None by default.
    virtual bool PressWaiting() { return false; }
    virtual Rect ScreenBounds() = 0;
    // The frame a window manager puts around a window (GetFrameMargins).
    virtual FrameMargins WindowFrameMargins() { return {}; }

    // Puts the events that arrived into the shared queue (PostEvent), waiting at most
    // maxTicks for one. 0 = only what is there now.
    virtual void Pump(u32 maxTicks) = 0;
    virtual void Delay(u32 ticks) = 0;
    virtual void Beep() = 0;
    virtual void SetCursor(u16 shape) = 0;
    virtual u32 AddFdWatch(int fd, FdProc proc, void *data) = 0;
    virtual void RemoveFdWatch(u32 id) = 0;

    // Windows: created, about to be destroyed, changed; canvases drawn on screen.
    virtual void WindowCreated(PlatformWindow *window) = 0;
    virtual void WindowDestroyed(PlatformWindow *window) = 0;
    virtual void WindowChanged(PlatformWindow *window, u32 what) = 0;

    // Menus.
    virtual void MenuBarChanged() = 0;
    virtual u32 PopUpMenu(MenuRef menu, Point global, i16 popUpItem) = 0;

    // Alerts, dialogs and the other modal questions.
    virtual i16 Alert(const AlertSpec &spec) = 0;
    virtual void DialogCreated(PlatformDialog *dialog) = 0;
    virtual void DialogDestroyed(PlatformDialog *dialog) = 0;
    virtual void DialogShown(PlatformDialog *dialog) = 0;
    // An item's text, value, enabling or visibility changed through the API.
    virtual void DialogItemChanged(PlatformDialog *dialog, i16 item) = 0;
    // Reads the user's edits of an item into the model (before a Get...).
    virtual void DialogItemSync(PlatformDialog *dialog, i16 item) = 0;
    virtual void RunModalDialog(PlatformDialog *dialog, ModalFilterProc filter, i16 *itemHit) = 0;
    virtual void FlashItem(PlatformDialog *dialog, i16 item) = 0;
    virtual bool PickColor(Point where, const std::string &prompt, const RGBColor &in,
                           RGBColor *out) = 0;
    // A modal window (alert, dialog, chooser, colour picker, menu) has just gone: the back
    // end has the program draw again what it uncovered. Nothing by default.
    virtual void ModalWindowClosed() {}
    virtual bool ChooseOpen(const std::string &prompt, const std::vector<FileFilter> &filters,
                            std::string *path) = 0;
    virtual bool ChooseSave(const std::string &prompt, const std::string &name,
                            std::string *path) = 0;

    virtual void SetClipboardText(const std::string &text) = 0;
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardImage(const std::vector<u8> &rgb, i32 width, i32 height) = 0;

    // OpenGL: the back end makes the contexts of windows; off-screen ones are EGL in both.
    // stereo: with quad buffers, null when the display has none.
    virtual PlatformGLContext *CreateWindowGL(PlatformWindow *window, bool stereo) = 0;
    virtual bool MakeCurrentGL(PlatformGLContext *context) = 0;
    virtual void SwapGL(PlatformGLContext *context) = 0;
    virtual void DestroyGL(PlatformGLContext *context) = 0;
    virtual void GLSize(PlatformGLContext *context, i32 *width, i32 *height) = 0;
    virtual std::vector<u8> ReadGL(PlatformGLContext *context) = 0;

    virtual bool OpenURL(const std::string &urlOrPath) = 0;
    virtual void Quit() {}
    // A quit signal arrived (called on the loop's thread): close what runs a loop of its
    // own (file choosers, the colour picker, menus).
    virtual void QuitSignalArrived() {}
    // True when a wait that found nothing should answer a quit request (headless runs
    // whose script is done).
    virtual bool IdleQuit() { return false; }
    // A line said once a quit signal has come: what the signal stopped before it was done,
    // or a note the program had to give all the same (a job that ended by a refusal). The
    // headless run writes it on its standard output; the desktop shows nothing, the program
    // is on its way out.
    virtual void SayAfterQuit(const std::string &) {}
};

// The back end in use; the headless one is made on first use when none was installed.
PlatformBackend &Backend();
// Installs a back end in place of the current one (the previous one is destroyed after the
// shared models are cleared: windows, dialogs, menus, queue and timers).
void InstallBackend(std::unique_ptr<PlatformBackend> backend);
// Windows from front to back (visible and hidden).
std::vector<PlatformWindow *> &WindowList();
// Every dialog alive.
std::vector<PlatformDialog *> &DialogList();
// Runs the timers that are due; answers the ticks until the next one (0xFFFFFFFF: none).
u32 RunDueTimers();
// The shared event queue (events in arrival order).
std::deque<EventRecord> &EventQueue();
// Fills the position and window fields of a mouse event from a global point.
void LocateEvent(EventRecord *event);
// Turns a Command key that names a menu item into a kMenuCommand event (in place).
void TranslateMenuKey(EventRecord *event);
// The menus: bar order, and all menus by id.
std::vector<MenuRef> &MenuBarList();
std::vector<std::unique_ptr<Menu>> &AllMenus();

// Where a chooser (or another window the toolkit shows for the program, such as the
// question of a save chooser) of `width` x `height` opens: centred over the program's main
// window, the largest visible program window that is no dialog (the 3D view once a
// document is open; the screen when there is none), moved inside `screen` and below the
// menu bar's `barBottom` with room for a title bar. Answers the top left corner.
Point ChooserPlace(i16 width, i16 height, const std::vector<PlatformWindow *> &windows,
                   const Rect &screen, i16 barBottom);

// What a chooser's name field holds once `typed` was typed into it while the chooser shows
// `folder`: a name, or a path that does not begin with "/", is taken in that folder (never in
// the program's working folder); "~" alone or before a "/" stands for `home` (when known); a
// full path, "~user" (which the chooser expands itself) and an empty field stay as they are,
// as does every field while the chooser shows no folder. `*shift` receives how far the
// typed text moved to the right, so that the cursor stays after what was typed.
std::string ChooserFieldPath(const std::string &folder, const std::string &home,
                             const std::string &typed, int *shift);

// Keeps freed memory of the heap for the next use instead of returning it to the system
// at once (see gl_heap.cpp); called when an OpenGL context is made.
void KeepHeapForGL();

// EGL surfaceless off-screen contexts (platform/egl_context.cpp), used by both back ends.
PlatformGLContext *CreateEglOffscreen(i32 width, i32 height);
// The same, made only when it is first made current or read (nothing is asked of EGL
// before); EglMade tells whether that happened (true for any other context).
PlatformGLContext *CreateEglOffscreenOnFirstUse(i32 width, i32 height);
bool EglMade(PlatformGLContext *context);
bool IsEglContext(PlatformGLContext *context);
bool MakeCurrentEgl(PlatformGLContext *context);
void DestroyEgl(PlatformGLContext *context);
void EglSize(PlatformGLContext *context, i32 *width, i32 *height);
void ResizeEgl(PlatformGLContext *context, i32 width, i32 height);
std::vector<u8> ReadEgl(PlatformGLContext *context);

} // namespace ormex

namespace ormex {
// Back ends report what the user did to the windows themselves (the model follows and
// the program gets the matching events).
void NoteWindowBroughtToFront(WindowRef window);
void NoteWindowBoundsChangedByUser(WindowRef window, const Rect &bounds);
// The shared entry points of the modal questions count their sessions (ModalSessionsBegun).
void NoteModalSessionBegun();
} // namespace ormex
