// The shared half of the platform layer: the back-end switch, the event queue, timers,
// live-state helpers, windows and controls. Menus are in menus.cpp, dialogs in dialogs.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/dialog_answers.h"
#include "platform/headless/headless_backend.h"

namespace ormex {

namespace {

struct Timer {
    u32 id;
    u32 due;
    TimerProc proc;
    void *data;
};

struct State {
    std::unique_ptr<PlatformBackend> backend;
    std::vector<PlatformWindow *> windows; // front to back
    std::vector<PlatformDialog *> dialogs;
    std::deque<EventRecord> queue;
    std::vector<Timer> timers;
    u32 nextTimerId = 1;
    std::vector<std::string> documents;
    std::deque<std::vector<std::string>> pendingDocuments; // lists of queued open-documents events
    bool buttonWasDown = false;
};

State &S() {
    static State *state = new State(); // never destroyed: windows may outlive main's scope
    return *state;
}

std::deque<std::vector<std::string>> &PendingDocuments() {
    return S().pendingDocuments;
}

bool Alive(WindowRef window) {
    auto &list = S().windows;
    return window && std::find(list.begin(), list.end(), window) != list.end();
}

} // namespace

PlatformBackend &Backend() {
    State &s = S();
    if (!s.backend) s.backend = MakeHeadlessBackend();
    return *s.backend;
}

void InstallBackend(std::unique_ptr<PlatformBackend> backend) {
    State &s = S();
    // Tear down what the old back end shows, with the old back end still in place.
    while (!s.dialogs.empty())
        DisposeDialog(s.dialogs.front());
    while (!s.windows.empty())
        DisposeWindow(s.windows.front());
    while (!AllMenus().empty())
        DeleteMenu(AllMenus().front()->id);
    s.queue.clear();
    s.timers.clear();
    s.documents.clear();
    PendingDocuments().clear();
    s.buttonWasDown = false;
    s.backend = std::move(backend);
}

std::vector<PlatformWindow *> &WindowList() {
    return S().windows;
}
std::vector<PlatformDialog *> &DialogList() {
    return S().dialogs;
}
std::deque<EventRecord> &EventQueue() {
    return S().queue;
}

bool IsHeadless() {
    return Backend().IsHeadless();
}
bool DialogAnswerWaiting(i16 number) {
    return Backend().DialogAnswerWaiting(number);
}
void QuitPlatform() {
    Backend().Quit();
}

// ---------------------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------------------

u32 AddTimer(u32 ticks, TimerProc proc, void *data) {
    State &s = S();
    u32 id = s.nextTimerId++;
    if (s.nextTimerId == 0) s.nextTimerId = 1;
    s.timers.push_back({id, Backend().Ticks() + ticks, proc, data});
    return id;
}

void RemoveTimer(u32 id) {
    auto &t = S().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [id](const Timer &x) { return x.id == id; }),
            t.end());
}

u32 RunDueTimers() {
    State &s = S();
    u32 now = Backend().Ticks();
    // A timer's function may add or remove timers: take the due ones out first.
    std::vector<Timer> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (static_cast<i32>(now - it->due) >= 0) {
            due.push_back(*it);
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    for (const Timer &t : due)
        t.proc(t.data);
    u32 next = 0xFFFFFFFFu;
    now = Backend().Ticks();
    for (const Timer &t : s.timers) {
        i32 left = static_cast<i32>(t.due - now);
        next = std::min<u32>(next, left <= 0 ? 0u : static_cast<u32>(left));
    }
    return next;
}

u32 AddFdWatch(int fd, FdProc proc, void *data) {
    return Backend().AddFdWatch(fd, proc, data);
}
void RemoveFdWatch(u32 id) {
    Backend().RemoveFdWatch(id);
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

void LocateEvent(EventRecord *e) {
    if (e->window && Alive(e->window)) {
        e->local = GlobalToLocal(e->window, e->where);
    } else if (e->what == kMouseDown || e->what == kMouseUp || e->what == kMouseDragged ||
               e->what == kMouseMoved) {
        WindowRef w = nullptr;
        i16 part = FindWindow(e->where, &w);
        if (e->what == kMouseDown) e->part = part;
        e->window = w;
        if (w) e->local = GlobalToLocal(w, e->where);
    }
}

void TranslateMenuKey(EventRecord *e) {
    if ((e->what != kKeyDown && e->what != kAutoKey) || !(e->modifiers & kCmdKey)) return;
    char ch = static_cast<char>(e->message & 0xFF);
    u32 choice = MenuKey(ch, e->modifiers);
    if (choice != 0) {
        e->what = kMenuCommand;
        e->message = choice;
    }
}

static bool Matches(u32 mask, const EventRecord &e) {
    return e.what < 32 && (mask & (1u << e.what));
}

static bool TakeQueued(u32 mask, EventRecord *event) {
    auto &q = S().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!Matches(mask, *it)) continue;
        EventRecord e = *it;
        q.erase(it);
        if (e.what == kMouseDown) S().buttonWasDown = true;
        if (e.what == kMouseUp) S().buttonWasDown = false;
        if (e.what == kHighLevelEvent && e.message == kAEOpenDocuments &&
            !PendingDocuments().empty()) {
            S().documents = PendingDocuments().front();
            PendingDocuments().pop_front();
        }
        if (event) *event = e;
        return true;
    }
    return false;
}

static void FillNull(EventRecord *event) {
    PlatformBackend &b = Backend();
    EventRecord e;
    e.what = kNullEvent;
    e.when = b.Ticks();
    e.where = b.GlobalMouse();
    e.modifiers = b.Modifiers();
    if (!(b.Buttons() & kPrimaryButton)) e.modifiers |= kBtnState;
    e.window = FrontWindow();
    if (e.window) e.local = GlobalToLocal(e.window, e.where);
    if (event) *event = e;
}

bool WaitNextEvent(u32 mask, EventRecord *event, u32 sleepTicks) {
    PlatformBackend &b = Backend();
    const u32 start = b.Ticks();
    // Asked to quit by a signal: no more waiting (the quit request is answered below).
    if (QuitSignalPending()) sleepTicks = 0;
    for (;;) {
        u32 nextTimer = RunDueTimers();
        b.Pump(0);
        if (TakeQueued(mask, event)) return true;
        u32 elapsed = b.Ticks() - start;
        if (elapsed >= sleepTicks) break;
        b.Pump(std::min(sleepTicks - elapsed, nextTimer));
        if (TakeQueued(mask, event)) return true;
        if (b.Ticks() - start >= sleepTicks) {
            RunDueTimers();
            break;
        }
    }
    FillNull(event);
    if ((mask & EventMask(kHighLevelEvent)) && (QuitSignalPending() || b.IdleQuit())) {
        if (event) {
            event->what = kHighLevelEvent;
            event->message = kAEQuitApplication;
        }
        return true;
    }
    return false;
}

bool EventAvail(u32 mask, EventRecord *event) {
    Backend().Pump(0);
    for (const EventRecord &e : S().queue) {
        if (Matches(mask, e)) {
            if (event) *event = e;
            return true;
        }
    }
    if (event) FillNull(event);
    return false;
}

void PostEvent(const EventRecord &event) {
    EventRecord e = event;
    if (e.when == 0) e.when = Backend().Ticks();
    S().queue.push_back(e);
}

void PostEvent(u16 what, u32 message) {
    EventRecord e;
    e.what = what;
    e.message = message;
    PostEvent(e);
}

void FlushEvents(u32 mask) {
    auto &q = S().queue;
    for (auto it = q.begin(); it != q.end();) {
        if (!Matches(mask, *it)) {
            ++it;
            continue;
        }
        if (it->what == kHighLevelEvent && it->message == kAEOpenDocuments &&
            !PendingDocuments().empty())
            PendingDocuments().pop_front();
        it = q.erase(it);
    }
}

// Back ends post open-documents events through this, so that the list follows the event.
void PostOpenDocuments(const std::vector<std::string> &paths) {
    PendingDocuments().push_back(paths);
    EventRecord e;
    e.what = kHighLevelEvent;
    e.message = kAEOpenDocuments;
    e.clickCount = 0;
    PostEvent(e);
}

const std::vector<std::string> &GetEventDocuments() {
    return S().documents;
}

bool Button() {
    Backend().ButtonPolled();
    return !QuitSignalPending() && (Backend().Buttons() & kPrimaryButton);
}
bool PressWaiting() {
    return Backend().PressWaiting();
}
u16 GetButtons() {
    return Backend().Buttons();
}

bool StillDown() {
    Backend().ButtonPolled();
    // A tracking loop ends when the program is asked to quit, as at a release.
    bool down = !QuitSignalPending() && (Backend().Buttons() & kPrimaryButton);
    if (!down) {
        // The release was followed by the tracking: its drag events are spent.
        Backend().Pump(0);
        auto &q = S().queue;
        q.erase(std::remove_if(q.begin(), q.end(),
                               [](const EventRecord &e) { return e.what == kMouseDragged; }),
                q.end());
    }
    return down;
}

bool WaitMouseUp() {
    bool down = StillDown();
    if (!down) {
        Backend().Pump(0);
        EventRecord e;
        TakeQueued(EventMask(kMouseUp), &e);
    }
    return down;
}

Point GetGlobalMouse() {
    return Backend().GlobalMouse();
}
Point GetMouse(WindowRef window) {
    Point g = Backend().GlobalMouse();
    return window ? GlobalToLocal(window, g) : g;
}
u16 GetCurrentModifiers() {
    return Backend().Modifiers();
}
bool IsKeyDown(char ch) {
    return Backend().KeyDown(ch);
}
u32 TickCount() {
    return Backend().Ticks();
}
u32 GetDblTime() {
    return 30;
}
void SysBeep(i16) {
    Backend().Beep();
}
void Delay(u32 ticks) {
    if (!QuitSignalPending()) Backend().Delay(ticks);
}

Rect GetScreenBounds() {
    return Backend().ScreenBounds();
}
FrameMargins GetFrameMargins() {
    return Backend().WindowFrameMargins();
}
void SetCursorShape(u16 shape) {
    Backend().SetCursor(shape);
}

// ---------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------

WindowRef NewWindow(const WindowSpec &spec) {
    auto *w = new PlatformWindow();
    w->spec = spec;
    i16 width = std::max<i16>(1, spec.bounds.right - spec.bounds.left);
    i16 height = std::max<i16>(1, spec.bounds.bottom - spec.bounds.top);
    w->spec.bounds.right = spec.bounds.left + width;
    w->spec.bounds.bottom = spec.bounds.top + height;
    w->canvas = std::make_unique<Canvas>(width, height);
    w->visible = spec.visible;
    auto &list = S().windows;
    if (spec.inFront)
        list.insert(list.begin(), w);
    else
        list.push_back(w);
    Backend().WindowCreated(w);
    if (w->visible && spec.inFront) {
        EventRecord e;
        e.what = kActivateEvt;
        e.window = w;
        e.modifiers = kActiveFlag;
        PostEvent(e);
    }
    return w;
}

void DisposeWindow(WindowRef window) {
    if (!Alive(window)) return;
    if (window->gl) {
        DestroyGLContext(window->gl);
        window->gl = nullptr;
    }
    Backend().WindowDestroyed(window);
    auto &list = S().windows;
    list.erase(std::find(list.begin(), list.end(), window));
    // Events for a dead window must not reach the program, except a menu choice: it names
    // the window that was in front when it was made, but it is the user's command whatever
    // window is in front now (a choice made while the splash showed closes the splash and
    // is carried out). It stays in its place, naming no window.
    auto &q = S().queue;
    for (EventRecord &e : q)
        if (e.window == window && e.what == kMenuCommand) e.window = nullptr;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [window](const EventRecord &e) { return e.window == window; }),
            q.end());
    delete window;
}

void ShowWindow(WindowRef window) {
    if (!Alive(window) || window->visible) return;
    window->visible = true;
    Backend().WindowChanged(window, kWindowVisibilityChanged);
    InvalWindowRect(window, nullptr);
}

void HideWindow(WindowRef window) {
    if (!Alive(window) || !window->visible) return;
    window->visible = false;
    Backend().WindowChanged(window, kWindowVisibilityChanged);
}

bool IsWindowVisible(WindowRef window) {
    return Alive(window) && window->visible;
}

namespace {

// Puts window first in the window list (the front).
void MoveToFrontOfList(WindowRef window) {
    auto &list = S().windows;
    list.erase(std::find(list.begin(), list.end(), window));
    list.insert(list.begin(), window);
}

// The activate events of a new front window: old (if any) deactivated, window activated.
void PostFrontChange(WindowRef old, WindowRef window) {
    if (old) {
        EventRecord e;
        e.what = kActivateEvt;
        e.window = old;
        PostEvent(e);
    }
    EventRecord e;
    e.what = kActivateEvt;
    e.window = window;
    e.modifiers = kActiveFlag;
    PostEvent(e);
}

} // namespace

void SelectWindow(WindowRef window) {
    if (!Alive(window)) return;
    WindowRef old = FrontWindow();
    MoveToFrontOfList(window);
    Backend().WindowChanged(window, kWindowOrderChanged);
    if (old != window) PostFrontChange(old, window);
}

// Back ends call this when the user brought a window to front themselves.
void NoteWindowBroughtToFront(WindowRef window) {
    if (!Alive(window)) return;
    WindowRef old = FrontWindow();
    if (old == window) return;
    MoveToFrontOfList(window);
    PostFrontChange(old, window);
}

WindowRef FrontWindow() {
    return GetNextWindow(nullptr);
}

WindowRef GetNextWindow(WindowRef window) {
    auto &list = S().windows;
    auto it = list.begin();
    if (window) {
        it = std::find(list.begin(), list.end(), window);
        if (it == list.end()) return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it)
        if ((*it)->visible && !(*it)->dialog) return *it;
    return nullptr;
}

void SetWTitle(WindowRef window, const std::string &title) {
    if (!Alive(window)) return;
    window->spec.title = title;
    Backend().WindowChanged(window, kWindowTitleChanged);
}

std::string GetWTitle(WindowRef window) {
    return Alive(window) ? window->spec.title : std::string();
}

void MoveWindow(WindowRef window, i16 h, i16 v) {
    if (!Alive(window)) return;
    Rect &b = window->spec.bounds;
    i16 width = b.right - b.left, height = b.bottom - b.top;
    b = {v, h, static_cast<i16>(v + height), static_cast<i16>(h + width)};
    Backend().WindowChanged(window, kWindowBoundsChanged);
}

void SizeWindow(WindowRef window, i16 width, i16 height) {
    if (!Alive(window)) return;
    width = std::max<i16>(1, width);
    height = std::max<i16>(1, height);
    Rect &b = window->spec.bounds;
    b.right = b.left + width;
    b.bottom = b.top + height;
    window->canvas->Resize(width, height);
    Backend().WindowChanged(window, kWindowBoundsChanged);
    InvalWindowRect(window, nullptr);
}

// Back ends call this when the user resized or moved a window: the model follows and the
// program hears of it.
void NoteWindowBoundsChangedByUser(WindowRef window, const Rect &bounds) {
    if (!Alive(window)) return;
    Rect old = window->spec.bounds;
    window->spec.bounds = bounds;
    i16 width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    if (width != old.right - old.left || height != old.bottom - old.top) {
        window->canvas->Resize(width, height);
        EventRecord e;
        e.what = kWindowResized;
        e.window = window;
        e.message = (static_cast<u32>(width) << 16) | static_cast<u16>(height);
        PostEvent(e);
        InvalWindowRect(window, nullptr);
    } else if (bounds.left != old.left || bounds.top != old.top) {
        EventRecord e;
        e.what = kWindowMoved;
        e.window = window;
        PostEvent(e);
    }
}

Rect GetWindowContentRect(WindowRef window) {
    if (!Alive(window)) return {};
    const Rect &b = window->spec.bounds;
    return {0, 0, static_cast<i16>(b.bottom - b.top), static_cast<i16>(b.right - b.left)};
}

Rect GetWindowBounds(WindowRef window) {
    return Alive(window) ? window->spec.bounds : Rect{};
}

void SetWindowSizeLimits(WindowRef window, i16 minWidth, i16 minHeight, i16 maxWidth,
                         i16 maxHeight) {
    if (!Alive(window)) return;
    window->minWidth = minWidth;
    window->minHeight = minHeight;
    window->maxWidth = maxWidth;
    window->maxHeight = maxHeight;
    Backend().WindowChanged(window, kWindowLimitsChanged);
}

void SetWindowSizeSteps(WindowRef window, i16 baseWidth, i16 baseHeight, i16 stepWidth,
                        i16 stepHeight) {
    if (!Alive(window)) return;
    const i16 stepW = std::max<i16>(1, stepWidth), stepH = std::max<i16>(1, stepHeight);
    if (window->baseWidth == baseWidth && window->baseHeight == baseHeight &&
        window->stepWidth == stepW && window->stepHeight == stepH)
        return;
    window->baseWidth = baseWidth;
    window->baseHeight = baseHeight;
    window->stepWidth = stepW;
    window->stepHeight = stepH;
    Backend().WindowChanged(window, kWindowLimitsChanged);
}

void SetWRefCon(WindowRef window, void *value) {
    if (Alive(window)) window->refCon = value;
}
void *GetWRefCon(WindowRef window) {
    return Alive(window) ? window->refCon : nullptr;
}

void InvalWindowRect(WindowRef window, const Rect *) {
    if (!Alive(window) || !window->visible) return;
    // One pending update per window is enough: the program redraws the whole content.
    for (const EventRecord &e : S().queue)
        if (e.what == kUpdateEvt && e.window == window) return;
    EventRecord e;
    e.what = kUpdateEvt;
    e.window = window;
    e.message = 0;
    PostEvent(e);
}

i16 FindWindow(Point global, WindowRef *window) {
    if (window) *window = nullptr;
    for (PlatformWindow *w : S().windows) {
        if (!w->visible) continue;
        const Rect &b = w->spec.bounds;
        if (global.h >= b.left && global.h < b.right && global.v >= b.top && global.v < b.bottom) {
            if (window) *window = w;
            return kInContent;
        }
    }
    return kInDesk;
}

Point GlobalToLocal(WindowRef window, Point g) {
    if (!Alive(window)) return g;
    return {static_cast<i16>(g.h - window->spec.bounds.left),
            static_cast<i16>(g.v - window->spec.bounds.top)};
}

Point LocalToGlobal(WindowRef window, Point l) {
    if (!Alive(window)) return l;
    return {static_cast<i16>(l.h + window->spec.bounds.left),
            static_cast<i16>(l.v + window->spec.bounds.top)};
}

void SetWindowGLRect(WindowRef window, const Rect &local) {
    if (!Alive(window)) return;
    window->hasGLRect = true;
    window->glRect = local;
    Backend().WindowChanged(window, kWindowGLRectChanged);
}

Rect GetWindowGLRect(WindowRef window) {
    if (!Alive(window)) return {};
    return window->hasGLRect ? window->glRect : GetWindowContentRect(window);
}

Canvas *GetWindowCanvas(WindowRef window) {
    return Alive(window) ? window->canvas.get() : nullptr;
}

Canvas *NewOffscreenImage(i16 width, i16 height) {
    if (width <= 0 || height <= 0) return nullptr;
    return new Canvas(width, height);
}
void DisposeOffscreenImage(Canvas *image) {
    delete image;
}

// ---------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------

namespace {
bool ControlAlive(ControlRef c) {
    if (!c) return false;
    for (PlatformWindow *w : S().windows)
        for (auto &p : w->controls)
            if (p.get() == c) return true;
    return false;
}
} // namespace

ControlRef NewControl(WindowRef window, const Rect &rect, const std::string &title, i32 value,
                      i32 minimum, i32 maximum, u16 kind) {
    if (!Alive(window)) return nullptr;
    auto c = std::make_unique<PlatformControl>();
    c->window = window;
    c->rect = rect;
    c->title = title;
    c->kind = kind;
    c->minimum = minimum;
    c->maximum = std::max(minimum, maximum);
    c->value = std::clamp(value, c->minimum, c->maximum);
    ControlRef ref = c.get();
    window->controls.push_back(std::move(c));
    Backend().WindowChanged(window, kWindowControlsChanged);
    return ref;
}

void DisposeControl(ControlRef control) {
    if (!ControlAlive(control)) return;
    WindowRef w = control->window;
    auto &v = w->controls;
    v.erase(std::find_if(v.begin(), v.end(), [control](auto &p) { return p.get() == control; }));
    Backend().WindowChanged(w, kWindowControlsChanged);
}

WindowRef GetControlWindow(ControlRef control) {
    return ControlAlive(control) ? control->window : nullptr;
}
i32 GetControlValue(ControlRef control) {
    return ControlAlive(control) ? control->value : 0;
}

static void DrawOneControlIfShown(ControlRef c);
// A control shows its new state at once, as the program expects of scroll bars.
static void ControlChanged(ControlRef c) {
    DrawOneControlIfShown(c);
    Backend().WindowChanged(c->window, kWindowControlsChanged);
}

void SetControlValue(ControlRef control, i32 value) {
    if (!ControlAlive(control)) return;
    control->value = std::clamp(value, control->minimum, control->maximum);
    ControlChanged(control);
}
i32 GetControlMinimum(ControlRef control) {
    return ControlAlive(control) ? control->minimum : 0;
}
void SetControlMinimum(ControlRef control, i32 value) {
    if (!ControlAlive(control)) return;
    control->minimum = value;
    control->maximum = std::max(control->maximum, value);
    control->value = std::clamp(control->value, control->minimum, control->maximum);
    ControlChanged(control);
}
i32 GetControlMaximum(ControlRef control) {
    return ControlAlive(control) ? control->maximum : 0;
}
void SetControlMaximum(ControlRef control, i32 value) {
    if (!ControlAlive(control)) return;
    control->maximum = std::max(control->minimum, value);
    control->value = std::clamp(control->value, control->minimum, control->maximum);
    ControlChanged(control);
}
Rect GetControlBounds(ControlRef control) {
    return ControlAlive(control) ? control->rect : Rect{};
}
void MoveControl(ControlRef control, i16 h, i16 v) {
    if (!ControlAlive(control)) return;
    Rect &r = control->rect;
    r = {v, h, static_cast<i16>(v + r.bottom - r.top), static_cast<i16>(h + r.right - r.left)};
    ControlChanged(control);
}
void SizeControl(ControlRef control, i16 width, i16 height) {
    if (!ControlAlive(control)) return;
    control->rect.right = control->rect.left + width;
    control->rect.bottom = control->rect.top + height;
    ControlChanged(control);
}
void ShowControl(ControlRef control) {
    if (!ControlAlive(control)) return;
    control->visible = true;
    ControlChanged(control);
}
void HideControl(ControlRef control) {
    if (!ControlAlive(control)) return;
    control->visible = false;
    ControlChanged(control);
}
void HiliteControl(ControlRef control, u8 state) {
    if (!ControlAlive(control)) return;
    control->hilite = state;
    ControlChanged(control);
}

namespace {
constexpr i16 kArrow = 15; // the arrow boxes at both ends of a scroll bar

// The thumb's rectangle of a scroll bar (empty when the bar is too short or inactive).
Rect ThumbRect(const PlatformControl &c) {
    const Rect &r = c.rect;
    bool vertical = c.Vertical();
    i32 length = vertical ? r.bottom - r.top : r.right - r.left;
    i32 track = length - 2 * kArrow - kArrow;
    if (track <= 0 || c.maximum <= c.minimum) return {};
    i32 pos = kArrow + static_cast<i32>(static_cast<i64>(track) * (c.value - c.minimum) /
                                        (c.maximum - c.minimum));
    if (vertical)
        return {static_cast<i16>(r.top + pos), r.left, static_cast<i16>(r.top + pos + kArrow),
                r.right};
    return {r.top, static_cast<i16>(r.left + pos), r.bottom,
            static_cast<i16>(r.left + pos + kArrow)};
}

bool InRect(Point p, const Rect &r) {
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

i16 PartAt(const PlatformControl &c, Point p) {
    if (!c.visible || c.hilite == 255 || !InRect(p, c.rect)) return kControlNoPart;
    if (c.kind != kScrollBarControl) return kControlButtonPart;
    const Rect &r = c.rect;
    bool vertical = c.Vertical();
    i32 along = vertical ? p.v - r.top : p.h - r.left;
    i32 length = vertical ? r.bottom - r.top : r.right - r.left;
    if (along < kArrow) return kControlUpButtonPart;
    if (along >= length - kArrow) return kControlDownButtonPart;
    Rect thumb = ThumbRect(c);
    if (thumb.bottom == thumb.top) return kControlNoPart; // inactive bar
    if (InRect(p, thumb)) return kControlIndicatorPart;
    i32 thumbStart = vertical ? thumb.top - r.top : thumb.left - r.left;
    return along < thumbStart ? kControlPageUpPart : kControlPageDownPart;
}

void DrawOneControl(Canvas &cv, const PlatformControl &c) {
    if (!c.visible) return;
    const RGBColor black{0, 0, 0}, grey{0xD000, 0xD000, 0xD000}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor fore = cv.GetForeColor(), back = cv.GetBackColor();
    cv.PenNormal();
    const Rect &r = c.rect;
    if (c.kind == kScrollBarControl) {
        cv.FillRect(r, c.hilite == 255 || c.maximum <= c.minimum ? white : grey);
        cv.SetForeColor(black);
        cv.FrameRect(r);
        bool vertical = c.Vertical();
        Rect a1 = vertical ? Rect{r.top, r.left, static_cast<i16>(r.top + kArrow), r.right}
                           : Rect{r.top, r.left, r.bottom, static_cast<i16>(r.left + kArrow)};
        Rect a2 = vertical ? Rect{static_cast<i16>(r.bottom - kArrow), r.left, r.bottom, r.right}
                           : Rect{r.top, static_cast<i16>(r.right - kArrow), r.bottom, r.right};
        cv.FillRect(a1, white);
        cv.FillRect(a2, white);
        cv.FrameRect(a1);
        cv.FrameRect(a2);
        // Arrow heads: small triangles pointing outwards.
        for (int k = 0; k < 4; ++k) {
            if (vertical) {
                i16 cx = (r.left + r.right) / 2;
                cv.MoveTo(cx - k, a1.top + 5 + k);
                cv.LineTo(cx + k, a1.top + 5 + k);
                cv.MoveTo(cx - k, a2.bottom - 6 - k);
                cv.LineTo(cx + k, a2.bottom - 6 - k);
            } else {
                i16 cy = (r.top + r.bottom) / 2;
                cv.MoveTo(a1.left + 5 + k, cy - k);
                cv.LineTo(a1.left + 5 + k, cy + k);
                cv.MoveTo(a2.right - 6 - k, cy - k);
                cv.LineTo(a2.right - 6 - k, cy + k);
            }
        }
        Rect thumb = ThumbRect(c);
        if (c.hilite != 255 && thumb.bottom > thumb.top) {
            cv.FillRect(thumb, white);
            cv.FrameRect(thumb);
        }
    } else {
        Rect box = c.kind == kCheckBoxControl
                       ? Rect{static_cast<i16>(r.top + 1), r.left, static_cast<i16>(r.top + 12),
                              static_cast<i16>(r.left + 11)}
                       : r;
        cv.FillRect(box, white);
        cv.SetForeColor(black);
        cv.FrameRect(box);
        if (c.kind == kCheckBoxControl && c.value) {
            cv.MoveTo(box.left + 2, box.top + 2);
            cv.LineTo(box.right - 3, box.bottom - 3);
            cv.MoveTo(box.right - 3, box.top + 2);
            cv.LineTo(box.left + 2, box.bottom - 3);
        }
        cv.TextFont(kSansFont);
        cv.TextSize(9);
        cv.TextFace(kPlainStyle);
        if (c.kind == kCheckBoxControl) {
            cv.MoveTo(box.right + 3, box.bottom - 2);
        } else {
            i16 w = cv.StringWidth(c.title);
            cv.MoveTo((r.left + r.right - w) / 2, (r.top + r.bottom) / 2 + 4);
        }
        if (c.hilite == 255) cv.SetForeColor({0x8000, 0x8000, 0x8000});
        cv.DrawString(c.title);
    }
    cv.SetForeColor(fore);
    cv.SetBackColor(back);
}
} // namespace

static void DrawOneControlIfShown(ControlRef c) {
    if (c->window->visible) DrawOneControl(*c->window->canvas, *c);
}

void DrawControls(WindowRef window) {
    if (!Alive(window)) return;
    for (auto &c : window->controls)
        DrawOneControl(*window->canvas, *c);
}

i16 FindControl(Point local, WindowRef window, ControlRef *control) {
    if (control) *control = nullptr;
    if (!Alive(window)) return kControlNoPart;
    for (auto it = window->controls.rbegin(); it != window->controls.rend(); ++it) {
        i16 part = PartAt(**it, local);
        if (part != kControlNoPart) {
            if (control) *control = it->get();
            return part;
        }
    }
    return kControlNoPart;
}

i16 TrackControl(ControlRef control, Point start, ControlActionProc action) {
    if (!ControlAlive(control)) return kControlNoPart;
    PlatformControl &c = *control;
    const i16 part = PartAt(c, start);
    if (part == kControlNoPart) return kControlNoPart;
    WindowRef w = c.window;
    if (part == kControlIndicatorPart) {
        // The value follows the pointer along the track.
        const Rect &r = c.rect;
        bool vertical = c.Vertical();
        i32 length = vertical ? r.bottom - r.top : r.right - r.left;
        i32 track = length - 3 * kArrow;
        i32 startValue = c.value;
        Point p = start;
        while (StillDown()) {
            p = GetMouse(w);
            i32 delta = vertical ? p.v - start.v : p.h - start.h;
            if (track > 0) {
                i32 v = startValue +
                        static_cast<i32>(static_cast<i64>(delta) * (c.maximum - c.minimum) / track);
                v = std::clamp(v, c.minimum, c.maximum);
                if (v != c.value) {
                    c.value = v;
                    DrawOneControl(*w->canvas, c);
                }
            }
        }
        DrawOneControl(*w->canvas, c);
        return part;
    }
    // Arrows, pages and buttons: act at once, then repeat while held over the part.
    i16 over = part;
    u32 next = TickCount() + 20; // the first repeat waits a little longer
    if (action && part != kControlButtonPart) action(control, part);
    if (ControlAlive(control)) DrawOneControl(*w->canvas, c);
    while (StillDown()) {
        if (!ControlAlive(control)) return kControlNoPart;
        over = PartAt(c, GetMouse(w)) == part ? part : static_cast<i16>(kControlNoPart);
        if (over != kControlNoPart && action && part != kControlButtonPart &&
            static_cast<i32>(TickCount() - next) >= 0) {
            action(control, part);
            if (!ControlAlive(control)) return kControlNoPart;
            DrawOneControl(*w->canvas, c);
            next = TickCount() + 3;
        }
    }
    if (!ControlAlive(control)) return kControlNoPart;
    over = PartAt(c, GetMouse(w)) == part ? part : static_cast<i16>(kControlNoPart);
    return over;
}

} // namespace ormex
