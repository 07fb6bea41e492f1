// The headless back end's scripting interface: what tests and `ormex --headless --replay`
// use to drive the program without a display.
//
// Time is a virtual tick clock that only moves forward when the program waits for events
// (WaitNextEvent jumps to the next scripted event, or sleeps its full time), when it
// polls the mouse button (Button, StillDown, WaitMouseUp: one tick per call), on Delay,
// or when a test calls AdvanceTicks.
//
// Scripted input is placed on a timeline: each Queue... call puts its events at the
// script time, which starts at the clock's time and moves on only with QueueWait (and by
// the length of a drag). The live state (button, pointer, modifiers, held keys) follows
// the same timeline.
//
// Scripted answers wait in one first-in first-out list: each request of the program
// (a question, a dialog, a chooser, the colour picker, a pop-up menu) takes the first
// answer, which must be of the same kind. A running dialog holds its answer until it is
// disposed of, so what it asks meanwhile takes the answers after it. A request with no fitting
// answer is "unforeseen": it fails with a message naming it (see Failures()) and gets the cancel
// answer. Alerts with a single button need no answer: their text goes to the message log.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace ormex::headless {

// Installs a fresh headless back end (no windows, no menus, empty queue, clock 0) in place
// of whatever back end runs. Tests call it first.
void ResetHeadless();

// --- the virtual clock -----------------------------------------------------------------
void AdvanceTicks(u32 ticks);

// --- scripted input --------------------------------------------------------------------
u32 ScriptTime();
// Moves the script time on by ticks.
void QueueWait(u32 ticks);
// Any event, at the script time (its `when` is overwritten).
void QueueEvent(const EventRecord &event);
void QueueMenuCommand(i16 menuId, i16 item, u16 modifiers = 0);
// A key press: key-down now, key-up one tick later (the key is held in between); the
// script time moves past the release. With kCmdKey, a key bound to a menu item arrives
// as a kMenuCommand event instead. keypad: a key of the numeric keypad (kKeypadKey).
void QueueKey(char ch, u16 modifiers = 0, bool keypad = false);
// A click in a window's content: down at the script time, up `holdTicks` later; the
// script time moves past the release.
void QueueClick(WindowRef window, Point local, u16 modifiers = 0, u16 button = kPrimaryButton,
                u32 holdTicks = 1, u16 clickCount = 1);
// A press at `from`, a straight move to `to` over `ticks` ticks (one kMouseDragged event a
// tick), a release at `to`; the script time moves past the release.
void QueueDrag(WindowRef window, Point from, Point to, u32 ticks, u16 modifiers = 0,
               u16 button = kPrimaryButton);
// The pointer moves (no button) to a point of a window: one kMouseMoved event.
void QueueMouseMove(WindowRef window, Point local);
// The wheel turns over a point of a window: one kMouseWheel event (notches > 0 towards the
// user).
void QueueWheel(WindowRef window, Point local, i32 notches);
// A key held down from the script time for `ticks` ticks (IsKeyDown), with no event.
void QueueHoldKey(char ch, u32 ticks);
// Modifiers held from the script time for `ticks` ticks (GetCurrentModifiers).
void QueueHoldModifiers(u16 modifiers, u32 ticks);
// High-level events.
void QueueOpenDocuments(const std::vector<std::string> &paths);
void QueueQuit();
// True when every scripted event has been taken by the program.
bool ScriptDone();
// When on, a wait that finds the script done and the queue empty gets a
// kAEQuitApplication event (how `ormex --headless` ends). Off after ResetHeadless.
void SetQuitWhenIdle(bool on);
// When on, each window is said on the output when it opens or is shown again ("window
// \"Completion\" opened": a long job's progress window tells a watcher that the job is under
// way). Off after ResetHeadless.
void SayOpenedWindows(bool on);

// --- scripted answers ------------------------------------------------------------------
// The item hit of the next question alert (any alert with more than one button); number
// 0 matches any alert number.
void AnswerAlert(i16 item, i16 alertNumber = 0);
// The next question alert is dismissed as with Esc or its close box: its cancel item.
void AnswerAlertCancel(i16 alertNumber = 0);

// One step of a dialog answer: set an item's text or value, hit an item, or press a key
// (the key goes through the dialog's filter; a key the filter leaves is typed into the
// focused edit text, Tab moves the focus).
struct DialogStep {
    enum Kind { kSetText, kSetValue, kHit, kKey } kind = kHit;
    i16 item = 0;      // kSetText, kSetValue, kHit
    std::string text;  // kSetText
    i16 value = 0;     // kSetValue; kKey: the character code
    u16 modifiers = 0; // kKey

    static DialogStep SetText(i16 item, std::string text) {
        DialogStep s;
        s.kind = kSetText;
        s.item = item;
        s.text = std::move(text);
        return s;
    }
    static DialogStep SetValue(i16 item, i16 value) {
        DialogStep s;
        s.kind = kSetValue;
        s.item = item;
        s.value = value;
        return s;
    }
    static DialogStep Hit(i16 item) {
        DialogStep s;
        s.kind = kHit;
        s.item = item;
        return s;
    }
    static DialogStep Key(char ch, u16 modifiers = 0) {
        DialogStep s;
        s.kind = kKey;
        s.value = static_cast<u8>(ch);
        s.modifiers = modifiers;
        return s;
    }
};
// The next dialog (number 0: any): its steps run in order; each ModalDialog call runs
// them up to the next hit and answers that item.
void AnswerDialog(i16 dialogNumber, const std::vector<DialogStep> &steps);
void AnswerOpenFile(const std::string &path); // "" = the user cancels
void AnswerSaveFile(const std::string &path); // "" = the user cancels
void AnswerColor(const RGBColor &color);
void AnswerColorCancel();
void AnswerPopUp(i16 item); // 0 = nothing chosen
// Answers not yet taken, one line each (as a replay file would write them).
std::vector<std::string> PendingAnswers();

// --- what happened ---------------------------------------------------------------------
// Unforeseen requests and replay errors, one message each.
const std::vector<std::string> &Failures();
void ClearFailures();
// Alert texts and other messages written to standard output (one entry each).
const std::vector<std::string> &Messages();
// How many times the program beeped.
u32 BeepCount();
// The cursor shape shown now (a CursorKind), and how many times a shape was set.
u16 CursorShape();
u32 CursorShapeCount(u16 shape);
// Where messages also go (stdout by default; null: nowhere).
void SetMessageStream(std::FILE *stream);
// URLs and files given to OpenInDesktop.
const std::vector<std::string> &OpenedInDesktop();
// The open choosers asked for, in order: their titles and file filters.
struct OpenChooserShown {
    std::string title;
    std::vector<FileFilter> filters;
};
const std::vector<OpenChooserShown> &OpenChoosersShown();
// The colour pickers asked for, in order: their prompts and where they were to open
// ({-1, -1}: where the platform puts them).
struct ColorPickerShown {
    std::string prompt;
    Point where;
};
const std::vector<ColorPickerShown> &ColorPickersShown();
// The image on the clipboard (RGB rows, top first): false when the clipboard holds none.
bool ClipboardImage(std::vector<u8> *rgb, i32 *width, i32 *height);

// --- replay files (format in docs/platform.md) -----------------------------------------
// The largest replay file read: 16 MiB, some 800,000 lines of events (a replay is written
// by hand or by a test; a larger "file" is a device or a mistake).
constexpr std::size_t kMaxReplayFileBytes = std::size_t{16} << 20;
// Reads a replay file and queues its events and answers; false with *error naming the
// line when it cannot be parsed, or the file and the reason when it cannot be read: only a
// regular file of at most kMaxReplayFileBytes is read (a named pipe, a device, a folder or a
// socket is refused at once).
bool LoadReplayFile(const std::string &path, std::string *error);
bool LoadReplayText(const std::string &text, std::string *error);
// At the end of a run: every answer not taken becomes a failure. True when the run had
// no failure at all.
bool FinishReplay();

} // namespace ormex::headless
