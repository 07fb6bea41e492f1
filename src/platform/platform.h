// The platform layer: the program's own small stand-in for a desktop toolbox.
//
// Everything the rest of Ormex needs from the machine it runs on goes through the free
// functions below: the event queue and the live mouse and keyboard, windows with scroll
// bars, a 2D canvas per window and off-screen images, the menu bar (a model the program
// owns), modal dialogs and alerts described as data, the colour picker, the file choosers,
// the clipboard, OpenGL contexts, timers and starting other programs.
//
// Two back ends implement it (see platform/backend.h): the headless one, installed by
// default, which tests and batch runs script (platform/headless/headless.h); and the
// desktop one (FLTK), which main installs with InstallDesktopPlatform(). Code outside
// src/platform/ never sees which one runs.
//
// Coordinates: "global" positions are screen pixels; "local" positions are pixels of a
// window's content area, whose top-left corner is (0, 0). Times are ticks, 60 per second.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/rgbcolor.h"
#include "platform/types.h"

namespace ormex {

struct PlatformWindow;
struct PlatformControl;
struct PlatformDialog;
struct PlatformGLContext;
struct Menu;

using WindowRef = PlatformWindow *;   // 0 (nullptr) = no window
using ControlRef = PlatformControl *; // 0 = no control
using DialogRef = PlatformDialog *;   // 0 = no dialog
using GLContextRef = PlatformGLContext *;
using MenuRef = Menu *;

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

// Event kinds (EventRecord::what). The first ones keep the classic numbering.
enum EventKind : u16 {
    kNullEvent = 0,
    kMouseDown = 1,
    kMouseUp = 2,
    kKeyDown = 3,
    kKeyUp = 4,
    kAutoKey = 5,       // a key held down repeats
    kUpdateEvt = 6,     // a window's content must be drawn again (window in `window`)
    kActivateEvt = 8,   // a window came to front (modifiers & kActiveFlag) or left it
    kOsEvt = 15,        // message bit 0: 1 resume (program came to front), 0 suspend
    kMouseDragged = 16, // the pointer moved with a button down (button in `button`)
    kMouseMoved = 17,   // the pointer moved with no button down
    kMenuCommand = 18,  // a menu choice: message = (menu id << 16) | item
    kWindowClose = 19,  // the user asked to close `window` (its close box)
    kWindowMoved = 20,  // the user moved `window`; its new position is already in effect
    kWindowResized =
        21,           // the user resized `window` (the grow box); message = (width << 16) | height
    kWindowZoom = 22, // the user hit `window`'s zoom box
    kHighLevelEvent = 23, // message: kAEOpenApplication, kAEOpenDocuments or kAEQuitApplication
    kMouseWheel =
        24 // the wheel turned over `window`: message = notches as i32, > 0 towards the user
};

// Event masks for WaitNextEvent, EventAvail and FlushEvents: bit (1 << kind).
constexpr u32 EventMask(u16 kind) {
    return 1u << kind;
}
constexpr u32 kEveryEvent = 0xFFFFFFFFu;

// Messages of kHighLevelEvent.
enum : u32 {
    kAEOpenApplication = 1, // started without documents
    kAEOpenDocuments = 2,   // documents to open: GetEventDocuments()
    kAEQuitApplication = 3  // the desktop (or the replay file) asks the program to quit
};

// Modifier bits (EventRecord::modifiers, GetCurrentModifiers()).
// On a Linux keyboard: Command = Ctrl, Option = Alt, Control = Super (the "Windows" key).
enum : u16 {
    kActiveFlag = 0x0001, // kActivateEvt: the window becomes active
    kBtnState = 0x0080,   // set when the primary button is UP (classic convention)
    kCmdKey = 0x0100,
    kShiftKey = 0x0200,
    kAlphaLock = 0x0400,
    kOptionKey = 0x0800,
    kControlKey = 0x1000
};

// Character codes of the special keys (low byte of a key event's message).
enum : u8 {
    kHomeCharCode = 0x01,
    kEnterCharCode = 0x03, // the keypad's Enter
    kEndCharCode = 0x04,
    kHelpCharCode = 0x05, // Insert / Help
    kBackspaceCharCode = 0x08,
    kTabCharCode = 0x09,
    kPageUpCharCode = 0x0B,
    kPageDownCharCode = 0x0C,
    kReturnCharCode = 0x0D,
    kEscapeCharCode = 0x1B,
    kLeftArrowCharCode = 0x1C,
    kRightArrowCharCode = 0x1D,
    kUpArrowCharCode = 0x1E,
    kDownArrowCharCode = 0x1F,
    kDeleteCharCode = 0x7F // forward delete
};

// A key event's message bit: the key is on the numeric keypad.
constexpr u32 kKeypadKey = 0x10000;

// Mouse buttons (EventRecord::button, GetButtons() bits).
enum : u16 { kPrimaryButton = 1, kSecondaryButton = 2, kMiddleButton = 4 };

// Where a global point lies (FindWindow, EventRecord::part).
enum WindowPart : i16 {
    kInDesk = 0,
    kInMenuBar = 1,
    kInContent = 3,
    kInDrag = 4, // title bar (only where the back end handles it itself: never reported by FLTK)
    kInGrow = 5,
    kInGoAway = 6,
    kInZoom = 7
};

// One event. Key events: message low byte = character code (letters as typed, with Shift
// upper case; the special keys above), byte 1 = the back end's key number, kKeypadKey set
// when the key is on the numeric keypad (a sign typed there needs no Shift, so Shift with
// it can mean something of its own).
// Mouse events: `where` is global, `local` is in `window`'s content; `button` is the button
// that went down or up (kMouseDown, kMouseUp) or the buttons held (kMouseDragged).
struct EventRecord {
    u16 what = kNullEvent;
    u32 message = 0;
    u32 when = 0;      // TickCount() when the event happened
    Point where;       // global pointer position
    u16 modifiers = 0; // kCmdKey | kShiftKey | kOptionKey | kControlKey | kAlphaLock, kActiveFlag
    WindowRef window =
        nullptr;        // the window concerned (mouse, key focus, update, activate, close...)
    Point local;        // `where` in `window`'s content coordinates
    u16 button = 0;     // see above
    i16 part = kInDesk; // mouse-down: where it fell (kInContent, kInMenuBar...)
    u16 clickCount = 1; // 2 for a double click
};

// Waits at most sleepTicks for an event in mask; true when one was taken (into *event),
// false with a kNullEvent (still filled with the time, pointer and modifiers) when none
// came. Timers and watched files run while it waits. The desktop back end draws the
// windows whose canvas changed before it waits.
bool WaitNextEvent(u32 mask, EventRecord *event, u32 sleepTicks);
// True when an event in mask is queued; copies it into *event (may be null) without
// taking it.
bool EventAvail(u32 mask, EventRecord *event);
// Adds an event at the end of the queue (its `when` is set to now when 0).
void PostEvent(const EventRecord &event);
// Convenience: posts an event of that kind and message, no window.
void PostEvent(u16 what, u32 message);
// Removes every queued event in mask.
void FlushEvents(u32 mask);
// The documents of the last kAEOpenDocuments event taken from the queue (full paths).
const std::vector<std::string> &GetEventDocuments();
// Posts a kAEOpenDocuments event whose list GetEventDocuments() gives once it is taken.
void PostOpenDocuments(const std::vector<std::string> &paths);

// Live state, for tracking loops that poll instead of waiting for events.
bool Button();    // primary button down now
u16 GetButtons(); // kPrimaryButton | kSecondaryButton | kMiddleButton held now
bool StillDown(); // primary button still down since the last mouse-down
// Whether a press of a mouse button has arrived that the loop has not dispatched yet (it
// waits in the window system's queue): looked at, not taken. A long frame of the idle pass
// stops when it answers true, so that the press is answered before the frame is drawn.
bool PressWaiting();
bool WaitMouseUp();     // as StillDown, and takes the mouse-up event when the button is up
Point GetGlobalMouse(); // pointer position, global
Point GetMouse(WindowRef window); // pointer position in window's content coordinates
u16 GetCurrentModifiers();        // modifier keys held now (kCmdKey ... kControlKey)
// True while the key that types `ch` is held down now: a letter (either case), a digit,
// a sign, or one of the character codes above.
bool IsKeyDown(char ch);

u32 TickCount();  // ticks since start, 60 per second
u32 GetDblTime(); // the double-click interval, in ticks
void SysBeep(i16 duration);
// Sleeps for ticks without taking events (the desktop still draws and runs timers).
void Delay(u32 ticks);

// Timed work that must go on while a menu or a modal dialog blocks the program's loop
// (animation, sockets, a child process). A timer calls its function once, `ticks` after
// it was added; the function may add it again. Returns an id (never 0).
using TimerProc = void (*)(void *data);
u32 AddTimer(u32 ticks, TimerProc proc, void *data);
void RemoveTimer(u32 id);
// Calls proc whenever fd can be read. Returns an id (never 0).
using FdProc = void (*)(int fd, void *data);
u32 AddFdWatch(int fd, FdProc proc, void *data);
void RemoveFdWatch(u32 id);

// ---------------------------------------------------------------------------------------
// Screen and cursors
// ---------------------------------------------------------------------------------------

// The main screen, global coordinates (menu bar included).
Rect GetScreenBounds();
// The frame a window manager puts around a new window of the program, the largest on each
// side (a resizable window may have a thicker bottom edge); without a window manager, or
// before it has said, a title bar of 20 pixels above the content and nothing else.
FrameMargins GetFrameMargins();

enum CursorKind : u16 {
    kArrowCursor = 0,
    kWatchCursor,
    kCrossCursor,
    kIBeamCursor,
    kHandCursor,
    kRotateXCursor,
    kRotateYCursor,
    kRotateZCursor,
    kRotateXYCursor,
    kTranslateXCursor,
    kTranslateYCursor,
    kTranslateZCursor,
    kTranslateXYCursor,
    kZoomCursor,
    kBusyCursor0, // the eight frames of the busy animation: kBusyCursor0 + 0 .. 7
};
void SetCursorShape(u16 shape);
inline void InitCursor() {
    SetCursorShape(kArrowCursor);
}

// ---------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------

enum WindowStyle : u16 {
    kDocumentWindow = 0, // title bar, movable, optional close / zoom / grow
    kFloatingWindow = 1, // a tool window: title bar, stays above document windows
    kPlainWindow = 2     // a frame without controls (the progress window)
};

struct WindowSpec {
    std::string title;
    Rect bounds; // the content rectangle in global coordinates
    u16 style = kDocumentWindow;
    bool closeBox = true;
    bool zoomBox = false;
    bool growBox = false; // the user may resize it (within SetWindowSizeLimits)
    bool visible = false; // created hidden unless set
    bool openGL = false;  // the content is an OpenGL surface (CreateWindowGLContext)
    bool inFront = true;  // created in front of all others, else behind all
};

// Creates a window; 0 when the platform refuses.
WindowRef NewWindow(const WindowSpec &spec);
// Disposes of a window with its controls, canvas and GL context. Null is ignored.
void DisposeWindow(WindowRef window);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
// Brings a window to front and makes it active (posts activate events).
void SelectWindow(WindowRef window);
// The frontmost visible window, 0 when none.
WindowRef FrontWindow();
// The next visible window behind `window` (FrontWindow() when window is 0), 0 at the end.
WindowRef GetNextWindow(WindowRef window);
void SetWTitle(WindowRef window, const std::string &title);
std::string GetWTitle(WindowRef window);
// Moves the content's top-left corner to (h, v), global.
void MoveWindow(WindowRef window, i16 h, i16 v);
// Sets the content size.
void SizeWindow(WindowRef window, i16 width, i16 height);
// The content rectangle in local coordinates: (0, 0, height, width).
Rect GetWindowContentRect(WindowRef window);
// The content rectangle in global coordinates.
Rect GetWindowBounds(WindowRef window);
// Size limits the user's resizing keeps to (the grow box).
void SetWindowSizeLimits(WindowRef window, i16 minWidth, i16 minHeight, i16 maxWidth,
                         i16 maxHeight);
// The sizes a window manager gives the window when the user drags its border: `baseWidth` +
// k * `stepWidth` wide, `baseHeight` + k * `stepHeight` high (a list's whole columns and
// lines). The window manager cuts each size of the drag itself, so the program need not ask
// for a size of its own while the drag goes on (an answer that could reach the window manager
// after its later steps and undo them). Steps of 1 allow any size.
void SetWindowSizeSteps(WindowRef window, i16 baseWidth, i16 baseHeight, i16 stepWidth,
                        i16 stepHeight);
// A program value kept with the window.
void SetWRefCon(WindowRef window, void *value);
void *GetWRefCon(WindowRef window);
// Marks part of the content (local) as needing redraw: an update event follows. Null
// rect = the whole content.
void InvalWindowRect(WindowRef window, const Rect *rect);
// Which window and part lie under a global point.
i16 FindWindow(Point global, WindowRef *window);
Point GlobalToLocal(WindowRef window, Point global);
Point LocalToGlobal(WindowRef window, Point local);

// The window's 2D drawing surface (never null for a live window). Drawing shows on screen
// when the desktop back end next waits for events.
Canvas *GetWindowCanvas(WindowRef window);

// Off-screen images (the program's off-screen worlds): a canvas not tied to a window.
Canvas *NewOffscreenImage(i16 width, i16 height);
void DisposeOffscreenImage(Canvas *image);

// ---------------------------------------------------------------------------------------
// Controls: scroll bars (15 pixels wide) and the few window check boxes
// ---------------------------------------------------------------------------------------

enum ControlKind : u16 { kScrollBarControl = 0, kCheckBoxControl = 1, kPushButtonControl = 2 };

// Part codes answered by FindControl and TrackControl.
enum ControlPart : i16 {
    kControlNoPart = 0,
    kControlButtonPart = 10, // a push button or check box
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129 // the thumb
};

// A scroll bar is vertical when its rect is taller than wide.
ControlRef NewControl(WindowRef window, const Rect &rect, const std::string &title, i32 value,
                      i32 minimum, i32 maximum, u16 kind);
void DisposeControl(ControlRef control);
WindowRef GetControlWindow(ControlRef control);
i32 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, i32 value); // clamped to minimum..maximum
i32 GetControlMinimum(ControlRef control);
void SetControlMinimum(ControlRef control, i32 value);
i32 GetControlMaximum(ControlRef control);
void SetControlMaximum(ControlRef control, i32 value);
Rect GetControlBounds(ControlRef control);
void MoveControl(ControlRef control, i16 h, i16 v); // top-left, local
void SizeControl(ControlRef control, i16 width, i16 height);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
// 0 active, 255 inactive (drawn dimmed, never hit).
void HiliteControl(ControlRef control, u8 state);
// Draws the window's controls into its canvas.
void DrawControls(WindowRef window);
// The control (and part) under a local point of the window; kControlNoPart when none.
i16 FindControl(Point local, WindowRef window, ControlRef *control);
// Follows the mouse from a press on a control until the button is released.
// Arrows and pages: calls action(control, part) at once and then repeatedly while the
// button is held over the part (the action steps the value itself). Thumb: the value
// follows the pointer (action is not called). Returns the part where the button went up
// (kControlNoPart when outside it).
using ControlActionProc = void (*)(ControlRef control, i16 part);
i16 TrackControl(ControlRef control, Point startLocal, ControlActionProc action);

// ---------------------------------------------------------------------------------------
// Menus: a model the program owns; the back end shows it.
// ---------------------------------------------------------------------------------------

struct MenuItem {
    std::string text; // "-" is a separator
    bool enabled = true;
    bool checked = false;
    char cmdKey = 0;      // a capital letter, digit or sign; 0 none
    u16 cmdModifiers = 0; // kShiftKey when Command-Shift is required (kCmdKey implied)
    i16 submenu = 0;      // id of the submenu attached, 0 none
    bool separator() const { return text == "-"; }
};

struct Menu {
    i16 id = 0;
    std::string title;
    bool enabled = true;         // item 0: the whole menu
    std::vector<MenuItem> items; // item n is items[n - 1]
};

// Creates a menu (not yet on the bar). An existing menu with that id is replaced.
MenuRef NewMenu(i16 id, const std::string &title);
// beforeId 0: at the end of the bar; -1: a submenu (hierarchical list); another id: in
// front of that menu (at the end when it is not on the bar).
void InsertMenu(MenuRef menu, i16 beforeId);
// Removes a menu from the bar or the submenu list and disposes of it.
void DeleteMenu(i16 id);
MenuRef GetMenuHandle(i16 id); // 0 when none
// The menus on the bar, in order.
std::vector<MenuRef> GetMenuBar();
// Appends an item ("-" = separator); returns its number.
i16 AppendMenuItem(MenuRef menu, const std::string &text);
// Inserts an item after item afterItem (0 = at the top); returns its number.
i16 InsertMenuItem(MenuRef menu, const std::string &text, i16 afterItem);
void DeleteMenuItem(MenuRef menu, i16 item);
i16 CountMenuItems(MenuRef menu);
void SetMenuItemText(MenuRef menu, i16 item, const std::string &text);
std::string GetMenuItemText(MenuRef menu, i16 item);
// item 0 enables or disables the whole menu.
void EnableMenuItem(MenuRef menu, i16 item);
void DisableMenuItem(MenuRef menu, i16 item);
bool IsMenuItemEnabled(MenuRef menu, i16 item);
void CheckMenuItem(MenuRef menu, i16 item, bool checked);
bool IsMenuItemChecked(MenuRef menu, i16 item);
// key 0 removes the command key; modifiers: kShiftKey or 0.
void SetMenuItemCommandKey(MenuRef menu, i16 item, char key, u16 modifiers);
void SetMenuItemHierarchicalID(MenuRef menu, i16 item, i16 submenuId);
// Shows the model as it is now (call after building or changing the bar).
void DrawMenuBar();
// Unhighlights the menu titles (kept for the dispatch's habit; harmless).
void HiliteMenu(i16 id);
// The (menu id << 16) | item bound to a key with Command (and Shift when held), among the
// enabled items of enabled menus on the bar and their submenus; 0 when none. Letters
// match in either case.
u32 MenuKey(char key, u16 modifiers);
// Shows a pop-up menu with its item `popUpItem` at global (left, top); answers
// (menu id << 16) | item, or 0 when nothing was chosen. The menu need not be inserted.
u32 PopUpMenuSelect(MenuRef menu, i16 top, i16 left, i16 popUpItem);

// A Command key that matches an item (MenuKey) arrives as a kMenuCommand event, not as a
// key-down; a Command key that matches none arrives as a key-down with kCmdKey.

// ---------------------------------------------------------------------------------------
// Alerts
// ---------------------------------------------------------------------------------------

enum AlertKind : u16 { kNoteAlert = 0, kCautionAlert = 1, kStopAlert = 2 };

struct AlertSpec {
    i16 number = 0; // the program's alert number (199 message, 196 yes/no...)
    u16 kind = kNoteAlert;
    std::string params[4];                  // shown one after the other as the alert's text
    std::vector<std::string> buttons{"OK"}; // item n = buttons[n - 1]
    i16 defaultItem = 1;                    // Return and Enter
    i16 cancelItem = 2;                     // Esc and Command-period (0 none)
};
// The text the alert shows: the four parameters joined, whole (no length limit).
std::string AlertText(const AlertSpec &spec);
// Shows a modal alert and answers the item hit. Headless: an alert with one button is
// written to standard output and answered 1; others take the next scripted answer.
i16 RunAlert(const AlertSpec &spec);

// ---------------------------------------------------------------------------------------
// Modal dialogs, described as data
// ---------------------------------------------------------------------------------------

enum DialogItemKind : u16 {
    kButtonDialogItem = 0,
    kCheckBoxDialogItem,
    kRadioButtonDialogItem,
    kStaticTextDialogItem,
    kEditTextDialogItem,
    kUserDialogItem, // drawn by the program (SetDialogItemDrawProc); clicks are item hits
    kIconDialogItem, // icon number in `icon`
    kPopUpDialogItem // a choice among `choices`; value = chosen index from 0
};

struct DialogItemSpec {
    DialogItemSpec() = default;
    DialogItemSpec(u16 kind_, Rect rect_, std::string text_ = std::string(), i16 id_ = 0)
        : kind(kind_), rect(rect_), text(std::move(text_)), id(id_) {}
    u16 kind = kButtonDialogItem;
    Rect rect;        // local to the dialog's content
    std::string text; // title, label or initial text
    i16 id = 0;       // control ID (0 none) for finding items by ID
    bool enabled = true;
    i16 value = 0; // check box, radio button or pop-up initial value
    i16 icon = 0;
    std::vector<std::string> choices; // pop-up
    bool secret = false;              // edit text shown as dots (a password)
};

struct DialogSpec {
    i16 number = 0; // the program's dialog number (128..): replay files name it
    std::string title;
    i16 width = 300;
    i16 height = 200;
    Point position{-1, -1};            // global top-left of the content; -1: centred on screen
    std::vector<DialogItemSpec> items; // item n = items[n - 1]
    i16 defaultItem = 1;               // drawn as the default button
    i16 cancelItem = 2;
};

// Creates a dialog (hidden); 0 when it cannot be made.
DialogRef NewDialog(const DialogSpec &spec);
void ShowDialog(DialogRef dialog);
void DisposeDialog(DialogRef dialog);
const DialogSpec &GetDialogSpec(DialogRef dialog);
i16 CountDialogItems(DialogRef dialog);
// Item number of the item with that control ID, 0 when none.
i16 FindDialogItemByID(DialogRef dialog, i16 id);

// A filter sees every event of ModalDialog before the standard handling: it answers true
// (with *itemHit set) to end this ModalDialog call with that item, false to let the
// standard handling go on. It may change the event.
using ModalFilterProc = bool (*)(DialogRef dialog, EventRecord *event, i16 *itemHit);
// Runs the front dialog until an item is hit: buttons, check boxes and radio buttons
// (which do NOT change their own value: the program sets it), user items, pop-ups (after
// the choice changed), and edit texts only through the filter. Standard handling: typing
// into the focused edit text, Tab to the next one. Return/Enter and Esc are left to the
// filter (a null filter: Return/Enter hit the default item, Esc the cancel item).
void ModalDialog(ModalFilterProc filter, i16 *itemHit);

// Item access by number.
i16 GetDialogItemValue(DialogRef dialog, i16 item); // check box, radio, pop-up
void SetDialogItemValue(DialogRef dialog, i16 item, i16 value);
std::string GetDialogItemText(DialogRef dialog, i16 item); // edit text, static text, title
void SetDialogItemText(DialogRef dialog, i16 item, const std::string &text);
void SelectDialogItemText(DialogRef dialog, i16 item, i16 start, i16 end); // focus + select
Rect GetDialogItemRect(DialogRef dialog, i16 item);
void EnableDialogItem(DialogRef dialog, i16 item, bool enabled);
bool IsDialogItemEnabled(DialogRef dialog, i16 item);
void ShowDialogItem(DialogRef dialog, i16 item, bool shown);
// Shows the button pressed for a moment (keyboard feedback).
void FlashDialogItem(DialogRef dialog, i16 item);
// A user item's drawing: called with the dialog's canvas whenever the item must be drawn.
using DialogItemDrawProc = void (*)(DialogRef dialog, i16 item, Canvas &canvas);
void SetDialogItemDrawProc(DialogRef dialog, i16 item, DialogItemDrawProc proc);
// Asks for the user items to be drawn again.
void InvalDialogItem(DialogRef dialog, i16 item);
// The dialog's own canvas (user items draw here) and its window for coordinates.
Canvas *GetDialogCanvas(DialogRef dialog);
WindowRef GetDialogWindow(DialogRef dialog);

// ---------------------------------------------------------------------------------------
// Colour picker, file choosers, clipboard
// ---------------------------------------------------------------------------------------

// The colour picker. where: global top-left, or (-1, -1) for the default place. True when
// the user confirmed (the answer in *out), false when cancelled (*out untouched).
bool GetColor(Point where, const std::string &prompt, const RGBColor &in, RGBColor *out);

// A choice of the open chooser's file list: the files whose names end in one of the
// extensions ("pdb", "pdb.gz"; upper case matches too). The chooser always offers every
// file as its last choice.
struct FileFilter {
    std::string name; // "Structure files"
    std::vector<std::string> extensions;
};
// The open chooser, titled `prompt`: true with the chosen file's full path, false when
// cancelled. The filters, when given, are its choices of which files to list (the first
// shown at first).
bool ChooseFileToOpen(const std::string &prompt, std::string *path,
                      const std::vector<FileFilter> &filters = {});
// The save chooser: true with the full path the user named (the file is not created),
// false when cancelled. A name the user confirms over an existing file is allowed.
bool ChooseFileToSave(const std::string &prompt, const std::string &defaultName, std::string *path);

void SetClipboardText(const std::string &text);
std::string GetClipboardText();
// An RGB image (rows top first, 3 bytes a pixel) on the clipboard.
void SetClipboardImage(const std::vector<u8> &rgb, i32 width, i32 height);

// ---------------------------------------------------------------------------------------
// OpenGL
// ---------------------------------------------------------------------------------------

// The GL context of a window made with WindowSpec::openGL: RGBA, 24-bit depth buffer,
// double buffered, compatibility profile (OpenGL 1.x fixed function and GLU work).
// The context draws into the window's GL rectangle (SetWindowGLRect; the whole content
// unless set). Headless: an off-screen context of that size. 0 on failure.
// Desktop: the window must be shown before the context can be made current.
GLContextRef CreateWindowGLContext(WindowRef window);
// The part of a window's content (local) that its GL context covers; the rest (scroll
// bars) is the canvas's.
void SetWindowGLRect(WindowRef window, const Rect &local);
Rect GetWindowGLRect(WindowRef window);
// An off-screen context width x height with the same buffers; drawing and read-back use
// GL_BACK as with a window. 0 on failure.
GLContextRef CreateOffscreenGLContext(i32 width, i32 height);
void DestroyGLContext(GLContextRef context);
// Makes the context current for the GL calls that follow; false on failure.
bool SetCurrentGLContext(GLContextRef context);
// Shows the back buffer (a window) — nothing for an off-screen context.
void SwapGLBuffers(GLContextRef context);
// The size in pixels of what the context draws into.
void GetGLContextSize(GLContextRef context, i32 *width, i32 *height);
// Reads the context's back buffer (the frame last drawn; Mesa keeps it across a swap) as
// RGB rows, top row first. Empty on failure.
std::vector<u8> ReadGLPixels(GLContextRef context);
// Headless, a window's context is made when it is first made current or read back: false
// until then (always true on the desktop and for off-screen contexts).
bool GLContextMade(GLContextRef context);
// What ReadGLPixels calls before reading a context not made yet, so that the frame the
// context should hold is drawn first (the 3D view installs it; none by default).
void SetGLFrameRequest(void (*draw)(GLContextRef context));

// ---------------------------------------------------------------------------------------
// Other programs
// ---------------------------------------------------------------------------------------

struct SpawnOptions {
    bool wait = true;             // wait for the program to end
    std::string workingDirectory; // empty: the current one
    std::string stdoutPath;       // empty: inherit; else standard output (and error) to this file
};
// Starts argv[0] (searched in PATH when it has no '/') with the argument list, never
// through a shell. With wait, *exitStatus gets its exit status (-1 when it was killed).
// Answers false when it could not be started.
bool SpawnProgram(const std::vector<std::string> &argv, const SpawnOptions &options,
                  int *exitStatus);
// Starts argv[0] like SpawnProgram without waiting; *child gets its process id, for the
// three calls below, one of which must reap it. False when it could not be started.
bool StartChildProgram(const std::vector<std::string> &argv, const SpawnOptions &options,
                       long *child);
// 0 while the child runs; 1 once it has ended (reaped; *exitStatus its exit status, -1 when
// a signal ended it); -1 for a process that is not a child of this one.
int PollChildProgram(long child, int *exitStatus);
// Waits for the child to end and reaps it: its exit status, -1 when a signal ended it.
int WaitChildProgram(long child);
// Ends the child (SIGTERM; SIGKILL when it is still there half a second later) and reaps it.
void StopChildProgram(long child);
// The folder of the running program's own file (/proc/self/exe, never a path taken from the
// environment or the arguments); empty when it cannot be read.
std::string RunningProgramFolder();
// Opens a URL or a file with the desktop's preferred program (xdg-open); does not wait.
// Headless: only written to standard output.
bool OpenInDesktop(const std::string &urlOrPath);

// ---------------------------------------------------------------------------------------
// Back ends
// ---------------------------------------------------------------------------------------

// True when the running back end is the headless one.
bool IsHeadless();

// Quitting on a signal: after InstallQuitSignalHandlers, SIGTERM, SIGINT and SIGHUP ask the
// program to quit. From then on (QuitSignalPending) every wait that may take a high-level
// event answers kAEQuitApplication (the event is never queued, so no flush loses it), the
// modal questions (alerts, dialogs, choosers, the colour picker, pop-up menus) answer at
// once with their cancel answer (the desktop closes one that is up), Delay returns, and
// the mouse button reads as up, so the program leaves whatever it shows and quits.
void InstallQuitSignalHandlers();
// A write past the file-size limit of the process (ulimit -f, a quota a batch system sets)
// fails with EFBIG ("File too large") instead of ending the program with SIGXFSZ: the
// writer then says it, names the file and keeps what was there, as for a full disk.
// Programs the program starts get the signal's default back (they run under the limit as
// they would from a shell).
void IgnoreFileSizeSignal();
bool QuitSignalPending();
int QuitSignalNumber(); // the signal that asked (0 none)
void ClearQuitSignal(); // tests (also forgets the work it stopped)

// Work that a quit signal stopped before it was done: a long job, the expansion or the
// reading of a document, a transfer, a script, the documents still to open. Noted by what
// stops on the signal; a quit of a program at rest notes nothing. The run then ends with
// kStoppedByQuitSignalStatus, on both back ends. `said`: the caller said itself what was
// not done (a script's stop notice).
void NoteStoppedByQuitSignal(bool said = false);
// The same, saying what was not done: a headless run writes "Stopped by a quit signal: "
// and the text, with a full stop, on its standard output (the desktop says nothing).
void SayStoppedByQuitSignal(const std::string &notDone);
// A note given while a quit signal is pending (an alert with a single button, which shows
// nothing then): a job that ended by a refusal before the signal could stop it says why all
// the same, on a headless run's output, and the caller can tell such an end from a question
// the signal answered (NotesSaidAfterQuit changed: the job failed, its run ends 1).
void SayNoteAfterQuit(const std::string &note);
u32 NotesSaidAfterQuit();
// Whether a quit signal stopped some work before it was done, and whether what was not done
// was said.
bool StoppedByQuitSignal();
bool StopByQuitSignalSaid();
// The exit status of a run that a quit signal stopped before its work was done (the same
// for every such stop; a quit signal to a program at rest ends it with 0).
constexpr int kStoppedByQuitSignalStatus = 2;

// The number of modal sessions (alerts, dialogs shown, choosers, colour picker, pop-up
// menus) begun since the start: code that tracks the mouse compares it before and after a
// call to know whether a modal window took the mouse meanwhile.
u32 ModalSessionsBegun();
// The program asks the back end to end its loop (the desktop closes its windows).
void QuitPlatform();

} // namespace ormex
