// The desktop back end on FLTK 1.3. FLTK callbacks only queue event records; the program's
// own loop (WaitNextEvent) runs Fl::wait. Each program window is an Fl_Double_Window that
// shows its canvas; the menu bar lives in a window of its own at the top of the screen.
// Modal dialogs and alerts run a nested Fl::wait loop, as menus do inside FLTK.
#include <FL/Fl.H>               // the event loop, clipboard, screen, timeouts, fds
#include <FL/Fl_Box.H>           // static texts of dialogs
#include <FL/Fl_Button.H>        // dialog buttons
#include <FL/Fl_Check_Button.H>  // dialog check boxes
#include <FL/Fl_Choice.H>        // dialog pop-up items
#include <FL/Fl_Color_Chooser.H> // the colour picker
#include <FL/Fl_Double_Window.H> // program windows
#include <FL/Fl_File_Browser.H>  // the choosers' file list
#include <FL/Fl_File_Chooser.H>  // open and save choosers
#include <FL/Fl_File_Input.H>    // the choosers' name field
#include <FL/Fl_Gl_Window.H>     // OpenGL surfaces of windows
#include <FL/Fl_Input.H>         // dialog edit texts
#include <FL/Fl_Menu_Bar.H>      // the menu bar
#include <FL/Fl_Menu_Button.H>   // the choosers' favourites
#include <FL/Fl_Menu_Item.H>     // menu arrays built from the model
#include <FL/Fl_Round_Button.H>  // dialog radio buttons
#include <FL/Fl_Scroll.H>        // static texts taller than their item
#include <FL/fl_ask.H>           // fl_beep, the question before a file is replaced
#include <FL/fl_draw.H>          // fl_draw_image, the measures of labels
#include <FL/gl.h>               // glReadPixels for the window read-back
#include <FL/x.H>                // fl_open_display, fl_display
#include <X11/Xatom.h>           // XA_ATOM: the clipboard image's targets

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/png_image.h"

namespace ormex {

namespace {

class DesktopBackend;
DesktopBackend *gDesktop = nullptr;

// An image on the X clipboard, offered as "image/png" (what image programs paste). FLTK
// 1.3 offers its clipboard images only as "image/bmp", so the program owns the CLIPBOARD
// selection itself through a window of its own while it holds an image, and answers the
// requests for it from FLTK's system-event hook. FLTK takes the selection back when text
// is copied; the image is then dropped.
struct ClipboardImageOwner {
    ::Window window = 0;
    ::Atom clipboard = 0, targets = 0, png = 0;
    std::vector<u8> data; // the PNG
    bool hooked = false;
};
ClipboardImageOwner gClipImage;

int ClipboardImageEvent(void *event, void *) {
    const XEvent *e = static_cast<const XEvent *>(event);
    ClipboardImageOwner &c = gClipImage;
    if (!c.window) return 0;
    if (e->type == SelectionClear && e->xselectionclear.window == c.window) {
        c.data.clear();
        return 1;
    }
    if (e->type != SelectionRequest || e->xselectionrequest.owner != c.window) return 0;
    const XSelectionRequestEvent &r = e->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = r.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    const ::Atom property = r.property != None ? r.property : r.target;
    // The largest property one request can carry (big requests included), in bytes.
    long limit = XExtendedMaxRequestSize(fl_display);
    if (limit == 0) limit = XMaxRequestSize(fl_display);
    const size_t maxBytes = static_cast<size_t>(limit) * 4 - 1024;
    if (r.target == c.targets) {
        const ::Atom list[2] = {c.targets, c.png};
        XChangeProperty(fl_display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(list), 2);
        reply.xselection.property = property;
    } else if (r.target == c.png && !c.data.empty() && c.data.size() <= maxBytes) {
        XChangeProperty(fl_display, r.requestor, property, c.png, 8, PropModeReplace, c.data.data(),
                        static_cast<int>(c.data.size()));
        reply.xselection.property = property;
    }
    XSendEvent(fl_display, r.requestor, False, 0, &reply);
    XFlush(fl_display);
    return 1;
}

void PutImageOnClipboard(std::vector<u8> png) {
    ClipboardImageOwner &c = gClipImage;
    if (!fl_display) return;
    if (!c.window) {
        c.window =
            XCreateSimpleWindow(fl_display, RootWindow(fl_display, fl_screen), 0, 0, 1, 1, 0, 0, 0);
        c.clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
        c.targets = XInternAtom(fl_display, "TARGETS", False);
        c.png = XInternAtom(fl_display, "image/png", False);
    }
    if (!c.hooked) {
        Fl::add_system_handler(&ClipboardImageEvent, nullptr);
        c.hooked = true;
    }
    c.data = std::move(png);
    XSetSelectionOwner(fl_display, c.clipboard, c.window,
                       fl_event_time ? fl_event_time : CurrentTime);
    XFlush(fl_display);
}

// Labels: FLTK reads '@' as a symbol and '&' as a shortcut mark.
std::string Label(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '@' || c == '&') out += c;
        out += c;
    }
    return out;
}

// Dialog items show their labels in FLTK's default face at 12 points; a left-aligned label
// keeps 3 pixels clear on each side of its item.
constexpr Fl_Font kItemFont = FL_HELVETICA;
constexpr Fl_Fontsize kItemFontSize = 12;
constexpr int kLabelMargins = 6;

// The text with each word wider than `width` pixels (a long path: FLTK wraps at spaces
// only, so such a word would run out of its item) broken into lines that fit: after the
// last '/' of a piece where it has one, else where the width ends (never inside a UTF-8
// sequence). Words that fit are left to FLTK's wrapping. The item's font is set.
std::string BreakLongWords(const std::string &text, int width) {
    fl_font(kItemFont, kItemFontSize);
    width = std::max(width, 1);
    const auto fits = [width](const std::string &t, size_t n) {
        return fl_width(t.c_str(), static_cast<int>(n)) <= width;
    };
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n') {
            out += text[i++];
            continue;
        }
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        while (!fits(word, word.size())) {
            // The longest head that fits, of one character at least.
            size_t lo = 1, hi = word.size() - 1;
            while (lo < hi) {
                const size_t mid = (lo + hi + 1) / 2;
                if (fits(word, mid))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            size_t cut = lo;
            const size_t slash = word.rfind('/', cut - 1);
            if (slash != std::string::npos && slash > 0) cut = slash + 1;
            while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                --cut;
            out += word.substr(0, cut);
            out += '\n';
            word.erase(0, cut);
        }
        out += word;
    }
    return out;
}

// The label of a static text item `width` pixels wide.
std::string StaticTextLabel(const std::string &text, int width) {
    return Label(BreakLongWords(text, width - kLabelMargins));
}

// The height a static text's label takes, wrapped in an item `width` pixels wide.
int StaticTextHeight(const std::string &label, int width) {
    fl_font(kItemFont, kItemFontSize);
    int w = std::max(1, width - kLabelMargins), h = 0;
    fl_measure(label.c_str(), w, h, 1);
    return h;
}

u16 Mods(int state) {
    u16 m = 0;
    if (state & FL_CTRL) m |= kCmdKey;
    if (state & FL_SHIFT) m |= kShiftKey;
    if (state & FL_ALT) m |= kOptionKey;
    if (state & FL_META) m |= kControlKey;
    if (state & FL_CAPS_LOCK) m |= kAlphaLock;
    return m;
}

// The character a key gives with Shift on a US keyboard.
char ShiftedSign(char c) {
    static const char plain[] = "`1234567890-=[]\\;',./";
    static const char shifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    for (int i = 0; plain[i]; ++i)
        if (plain[i] == c) return shifted[i];
    return c;
}

// The character code of the key event FLTK is reporting; 0 when it gives none.
u8 CharCode() {
    int key = Fl::event_key();
    switch (key) {
    case FL_Home:
        return kHomeCharCode;
    case FL_KP_Enter:
        return kEnterCharCode;
    case FL_End:
        return kEndCharCode;
    case FL_Help:
    case FL_Insert:
        return kHelpCharCode;
    case FL_BackSpace:
        return kBackspaceCharCode;
    case FL_Tab:
        return kTabCharCode;
    case FL_Page_Up:
        return kPageUpCharCode;
    case FL_Page_Down:
        return kPageDownCharCode;
    case FL_Enter:
        return kReturnCharCode;
    case FL_Escape:
        return kEscapeCharCode;
    case FL_Left:
        return kLeftArrowCharCode;
    case FL_Right:
        return kRightArrowCharCode;
    case FL_Up:
        return kUpArrowCharCode;
    case FL_Down:
        return kDownArrowCharCode;
    case FL_Delete:
        return kDeleteCharCode;
    default:
        break;
    }
    if (key >= FL_KP && key <= FL_KP_Last) return static_cast<u8>(key - FL_KP);
    int state = Fl::event_state();
    if ((state & (FL_CTRL | FL_META)) && key > 0 && key < 128) {
        // With Command the text is a control character: use the key itself.
        char c = static_cast<char>(key);
        if (state & FL_SHIFT)
            c = std::isalpha(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : ShiftedSign(c);
        return static_cast<u8>(c);
    }
    if (Fl::event_length() >= 1) {
        unsigned char c = static_cast<unsigned char>(Fl::event_text()[0]);
        if (Fl::event_length() == 1) return c;
        // UTF-8 of a Latin-1 character.
        if ((c & 0xE0) == 0xC0 && Fl::event_length() == 2) {
            unsigned cp =
                ((c & 0x1F) << 6) | (static_cast<unsigned char>(Fl::event_text()[1]) & 0x3F);
            if (cp < 256) return static_cast<u8>(cp);
        }
        return 0;
    }
    if (key > 0 && key < 128) return static_cast<u8>(key);
    return 0;
}

// The FLTK key that types ch, for the live keyboard.
int KeyOf(char ch) {
    switch (static_cast<u8>(ch)) {
    case kHomeCharCode:
        return FL_Home;
    case kEnterCharCode:
        return FL_KP_Enter;
    case kEndCharCode:
        return FL_End;
    case kHelpCharCode:
        return FL_Insert;
    case kBackspaceCharCode:
        return FL_BackSpace;
    case kTabCharCode:
        return FL_Tab;
    case kPageUpCharCode:
        return FL_Page_Up;
    case kPageDownCharCode:
        return FL_Page_Down;
    case kReturnCharCode:
        return FL_Enter;
    case kEscapeCharCode:
        return FL_Escape;
    case kLeftArrowCharCode:
        return FL_Left;
    case kRightArrowCharCode:
        return FL_Right;
    case kUpArrowCharCode:
        return FL_Up;
    case kDownArrowCharCode:
        return FL_Down;
    case kDeleteCharCode:
        return FL_Delete;
    default:
        break;
    }
    return std::tolower(static_cast<unsigned char>(ch));
}

class GlWindow;

// The picture a window shows, kept by the X server as the window's background pixmap: what
// a window moved over it or away from it uncovers, and what a window moved to a new place
// brings on the screen, the X server paints at once from it, whatever the program is doing
// (a long job that takes events only at its progress updates, a modal loop of a note, a
// question, a chooser or the splash window). No compositing window manager keeps the
// covered pixels of a window: without a background they stayed as the covering window
// left them (copies of it) until the program next ran its loop. Every program window and
// every GL surface keeps its frame so; the kept frame is dropped when the window's size
// changes (a picture of the old size would be tiled over it) or it is hidden.
class KeptFrame {
  public:
    KeptFrame() = default;
    KeptFrame(const KeptFrame &) = delete;
    KeptFrame &operator=(const KeptFrame &) = delete;
    ~KeptFrame() { Free(); }

    // The pixmap of `width` x `height` that is the background of the X window `xid`, made
    // (for the window's depth) when there is none of that size; 0 when the window's visual
    // is refused by `accept` or the server made none. The server is asked for the window's
    // visual only when a pixmap is made: the visual of an X window never changes, and a new
    // X window (after a hide) starts without a kept frame.
    template <class Accept>::Pixmap Ensure(::Window xid, int width, int height, Accept accept) {
        if (!fl_display || !xid || width <= 0 || height <= 0) return 0;
        if (pixmap_ && width_ == width && height_ == height) return pixmap_;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(fl_display, xid, &a) || !a.visual || !accept(a)) {
            Drop(xid);
            return 0;
        }
        Free();
        pixmap_ = XCreatePixmap(fl_display, xid, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), static_cast<unsigned>(a.depth));
        if (!pixmap_) return 0;
        gc_ = XCreateGC(fl_display, pixmap_, 0, nullptr);
        width_ = width;
        height_ = height;
        depth_ = a.depth;
        visual_ = a.visual;
        XSetWindowBackgroundPixmap(fl_display, xid, pixmap_);
        return pixmap_;
    }
    ::Pixmap Pixmap() const { return pixmap_; }
    ::GC Gc() const { return gc_; }
    int Depth() const { return depth_; }
    Visual *VisualOf() const { return visual_; }
    bool Fits(int width, int height) const {
        return pixmap_ && width == width_ && height == height_;
    }

    // No background any more (the window keeps what it shows); the pixmap is freed.
    void Drop(::Window xid) {
        if (!pixmap_) return;
        if (fl_display && xid) XSetWindowBackgroundPixmap(fl_display, xid, None);
        Free();
    }
    // The pixmap freed, for a window whose X window is gone or going.
    void Free() {
        if (fl_display && gc_) XFreeGC(fl_display, gc_);
        if (fl_display && pixmap_) XFreePixmap(fl_display, pixmap_);
        gc_ = nullptr;
        pixmap_ = 0;
        width_ = height_ = depth_ = 0;
        visual_ = nullptr;
    }

  private:
    ::Pixmap pixmap_ = 0;
    ::GC gc_ = nullptr;
    int width_ = 0, height_ = 0, depth_ = 0;
    Visual *visual_ = nullptr;
};

class ProgramWindow : public Fl_Double_Window {
  public:
    ProgramWindow(PlatformWindow *pw, int x, int y, int w, int h)
        : Fl_Double_Window(x, y, w, h), pw_(pw) {}

    PlatformWindow *Model() const { return pw_; }
    void Forget() { pw_ = nullptr; }
    GlWindow *gl = nullptr;
    bool programmatic = false;
    bool gravitySet = false; // the window manager was told where the content goes

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    // The window is drawn into its kept frame, which is then shown: the kept frame is the
    // window's back buffer and its background at once, so that it always holds what the
    // window shows.
    void flush() override;
    void hide() override {
        frame_.Drop(shown() ? fl_xid(this) : 0);
        placing_ = false;
        Fl_Double_Window::hide();
    }

    // The window was just shown with its content asked at the place of its record (the
    // model's bounds, which the program may move on meanwhile): the window manager places it
    // now. Until it shows the window, the places reported are its steps, not the user's
    // moves (Placed).
    void BeginPlacement() {
        placing_ = true;
        putBack_ = false;
    }

  private:
    bool Placed(int *x, int *y);
    void ReportBounds(int x, int y, int w, int h);

    PlatformWindow *pw_;
    KeptFrame frame_;
    bool placing_ = false, putBack_ = false;
};

class GlWindow : public Fl_Gl_Window {
  public:
    GlWindow(ProgramWindow *parent, int x, int y, int w, int h)
        : Fl_Gl_Window(x, y, w, h), parent_(parent) {
        mode(kMode);
    }
    ~GlWindow() override = default;
    static constexpr int kMode = FL_RGB8 | FL_ALPHA | FL_DOUBLE | FL_DEPTH;
    void draw() override {}
    // The program draws and swaps its frames itself: FLTK must not swap a stale back
    // buffer in front of them. What an expose uncovered the X server has already painted
    // with the frame last shown (the window's background, below); the program is asked to
    // draw again when its loop next runs.
    void flush() override {
        if (parent_->Model()) InvalWindowRect(parent_->Model(), nullptr);
    }
    int handle(int event) override;
    // The kept frame is of the old size: tiled over a window of another size it would show
    // pieces of it until the program draws again.
    void resize(int x, int y, int w, int h) override {
        if (w != this->w() || h != this->h()) DropKeptFrame();
        Fl_Gl_Window::resize(x, y, w, h);
    }
    void hide() override {
        DropKeptFrame();
        Fl_Gl_Window::hide();
    }

    // Shows the frame the program drew into the back buffer, keeping a copy of it first
    // (the current context must be this window's).
    void SwapShowingFrame();

  private:
    // The frame last swapped (bottom row first, BGRA as glReadPixels gives it for X's 24-bit
    // visuals) becomes the surface's kept frame.
    void KeepFrame(int width, int height);
    void DropKeptFrame() { frame_.Drop(shown() ? fl_xid(this) : 0); }

    ProgramWindow *parent_;
    std::vector<u8> readBack_; // the frame read back before a swap
    std::vector<u8> topDown_;  // the same, top row first, for the X server
    KeptFrame frame_;
};

struct DialogRun {
    PlatformDialog *dialog = nullptr;
    ModalFilterProc filter = nullptr;
    i16 hit = -1;
    DialogRun *outer = nullptr;
};

// Receives pasted text for GetClipboardText.
class PasteTarget : public Fl_Widget {
  public:
    PasteTarget() : Fl_Widget(0, 0, 1, 1) {}
    void draw() override {}
    int handle(int event) override {
        if (event == FL_PASTE) {
            text.assign(Fl::event_text(), Fl::event_length());
            done = true;
            return 1;
        }
        return 0;
    }
    std::string text;
    bool done = false;
};

class MenuBarWindow : public Fl_Window {
  public:
    MenuBarWindow(int w, int h) : Fl_Window(0, 0, w, h, "Ormex") {}
    int handle(int event) override;
};

void TimerTickThunk(void *);
void ShowMenuBarWhenWaiting(void *bar);
int WindowManagerReport(void *event, void *);
// What the X event the toolkit is handling says of a window's place on the screen
// (WindowManagerReport): the place the window manager told it (`told`), or that the window
// keeps its place (a map); for no window (0) the toolkit's reading stands.
struct EventPlace {
    ::Window window = 0;
    bool told = false;
    int x = 0, y = 0;
};
EventPlace gEventPlace;

class DesktopBackend : public PlatformBackend {
  public:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    u16 buttons = 0;
    MenuBarWindow *barWindow = nullptr;
    Fl_Menu_Bar *bar = nullptr;
    std::vector<Fl_Menu_Item> barItems;
    std::deque<std::string> barLabels;
    bool menusDirty = true;
    DialogRun *run = nullptr;
    std::map<u32, std::pair<FdProc, std::pair<int, void *>>> fds;
    u32 nextFd = 1;
    u16 cursor = kArrowCursor;
    bool wmChecked = false, wmRuns = false; // whether a window manager runs, once asked
    bool frameProbed = false, probeKnown = false;
    long probeExtents[4] = {0, 0, 0, 0};     // the frame the window manager said it would give
    int choosersUp = 0;                      // file choosers running (nested loops)
    std::vector<Fl_Window *> chooserWindows; // their windows placed so far

    bool IsHeadless() const override { return false; }

    u32 Ticks() override {
        auto d = std::chrono::steady_clock::now() - start;
        return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() *
                                60 / 1000);
    }
    // The buttons held now, from the X server: a release that a modal window took (a
    // note shown in the middle of a drag) must not leave a button down for ever.
    u16 Buttons() override {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (!fl_display || !XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root,
                                          &child, &rx, &ry, &wx, &wy, &mask))
            return buttons;
        u16 b = 0;
        if (mask & Button1Mask) b |= kPrimaryButton;
        if (mask & Button3Mask) b |= kSecondaryButton;
        if (mask & Button2Mask) b |= kMiddleButton;
        return b;
    }
    Point GlobalMouse() override {
        int x = 0, y = 0;
        Fl::get_mouse(x, y);
        return {static_cast<i16>(x), static_cast<i16>(y)};
    }
    u16 Modifiers() override {
        u16 m = 0;
        if (Fl::get_key(FL_Control_L) || Fl::get_key(FL_Control_R)) m |= kCmdKey;
        if (Fl::get_key(FL_Shift_L) || Fl::get_key(FL_Shift_R)) m |= kShiftKey;
        if (Fl::get_key(FL_Alt_L) || Fl::get_key(FL_Alt_R)) m |= kOptionKey;
        if (Fl::get_key(FL_Meta_L) || Fl::get_key(FL_Meta_R)) m |= kControlKey;
        return m;
    }
    bool KeyDown(char ch) override {
        int k = KeyOf(ch);
        if (Fl::get_key(k)) return true;
        if (ch >= '0' && ch <= '9' && Fl::get_key(FL_KP + ch)) return true;
        return false;
    }
    void ButtonPolled() override {
        FlushCanvases();
        Fl::wait(0.005); // lets the release arrive, without spinning
    }
    // A press of buttons 1 to 3 among the X events read or waiting on the connection, which
    // FLTK has not dispatched yet (the next Fl::check does). The wheel's buttons (4 to 7)
    // do not count: a wheel turned for long must not stop every frame. Nothing is taken from
    // the queue: the predicate notes a press and declines every event.
    bool PressWaiting() override {
        if (!fl_display || XEventsQueued(fl_display, QueuedAfterReading) == 0) return false;
        bool press = false;
        XEvent event;
        XCheckIfEvent(
            fl_display, &event,
            [](Display *, XEvent *e, XPointer seen) -> Bool {
                if (e->type == ButtonPress && e->xbutton.button >= Button1 &&
                    e->xbutton.button <= Button3)
                    *reinterpret_cast<bool *>(seen) = true;
                return False;
            },
            reinterpret_cast<XPointer>(&press));
        return press;
    }
    Rect ScreenBounds() override {
        int x, y, w, h;
        Fl::screen_xywh(x, y, w, h, 0);
        return {static_cast<i16>(y), static_cast<i16>(x), static_cast<i16>(y + h),
                static_cast<i16>(x + w)};
    }

    // The window manager's frame: the largest _NET_FRAME_EXTENTS on each side of the
    // program's framed windows and of a window never shown that the window manager was asked
    // about once (_NET_REQUEST_FRAME_EXTENTS, answered within a moment): that one is framed
    // as a resizable document window, whose bottom edge is the thickest, and is known before
    // the first window opens. Without a window manager, the default (a title bar).
    FrameMargins WindowFrameMargins() override {
        if (!fl_display || !WindowManagerRuns()) return {};
        FrameMargins m{0, 0, 0, 0};
        bool known = false;
        const auto take = [&](const long e[4]) {
            known = true;
            m.left = std::max<i16>(m.left, static_cast<i16>(e[0]));
            m.right = std::max<i16>(m.right, static_cast<i16>(e[1]));
            m.top = std::max<i16>(m.top, static_cast<i16>(e[2]));
            m.bottom = std::max<i16>(m.bottom, static_cast<i16>(e[3]));
        };
        if (!frameProbed) {
            frameProbed = true;
            probeKnown = ProbeFrameExtents(probeExtents);
        }
        if (probeKnown) take(probeExtents);
        for (PlatformWindow *w : WindowList()) {
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            long e[4];
            if (fw && fw->shown() && !fw->parent() && ReadFrameExtents(fl_xid(fw), e)) take(e);
        }
        return known ? m : FrameMargins{};
    }

    bool WindowManagerRuns() {
        if (!wmChecked) {
            wmChecked = true;
            long supporting = 0;
            wmRuns = ReadLongProperty(RootWindow(fl_display, fl_screen), "_NET_SUPPORTING_WM_CHECK",
                                      XA_WINDOW, 1, &supporting);
        }
        return wmRuns;
    }

    // The `count` 32-bit items of the window's property `name` into `out`; false when the
    // window has no such property of type `type` with that many items.
    static bool ReadLongProperty(::Window xid, const char *name, Atom type, unsigned long count,
                                 long *out) {
        const Atom property = XInternAtom(fl_display, name, False);
        Atom got = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        const bool ok =
            XGetWindowProperty(fl_display, xid, property, 0, static_cast<long>(count), False, type,
                               &got, &format, &items, &after, &data) == Success &&
            got == type && format == 32 && items == count && data;
        if (ok) std::copy_n(reinterpret_cast<const long *>(data), count, out);
        if (data) XFree(data);
        return ok;
    }

    // The four frame extents (left, right, top, bottom) the window manager put on a window,
    // each within 0 to 200 pixels; false when it has put none.
    static bool ReadFrameExtents(::Window xid, long e[4]) {
        if (!ReadLongProperty(xid, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, e)) return false;
        for (int i = 0; i < 4; ++i)
            e[i] = std::clamp<long>(e[i], 0, 200);
        return true;
    }

    // Asks the window manager what frame it would give a window never shown; waits at most
    // 0.3 s for the answer.
    static bool ProbeFrameExtents(long e[4]) {
        const ::Window root = RootWindow(fl_display, fl_screen);
        const ::Window probe = XCreateSimpleWindow(fl_display, root, 0, 0, 200, 200, 0, 0, 0);
        XEvent ask{};
        ask.xclient.type = ClientMessage;
        ask.xclient.window = probe;
        ask.xclient.message_type = XInternAtom(fl_display, "_NET_REQUEST_FRAME_EXTENTS", False);
        ask.xclient.format = 32;
        XSendEvent(fl_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ask);
        bool got = false;
        for (int i = 0; i < 30 && !got; ++i) {
            XSync(fl_display, False);
            got = ReadFrameExtents(probe, e);
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XDestroyWindow(fl_display, probe);
        XFlush(fl_display);
        return got;
    }

    void FlushCanvases() {
        for (PlatformWindow *w : WindowList()) {
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            if (fw && w->canvas->Dirty()) {
                w->canvas->ClearDirty();
                if (fw->shown()) fw->redraw();
            }
        }
        if (menusDirty) RebuildMenuBar();
    }

    void Pump(u32 maxTicks) override {
        FlushCanvases();
        if (maxTicks == 0)
            Fl::check();
        else
            Fl::wait(maxTicks / 60.0);
    }

    void Delay(u32 ticks) override {
        u32 end = Ticks() + ticks;
        while (static_cast<i32>(end - Ticks()) > 0 && !QuitSignalPending()) {
            FlushCanvases();
            Fl::wait((end - Ticks()) / 60.0);
            RunDueTimers();
        }
    }

    void Beep() override { fl_beep(); }

    void SetCursor(u16 shape) override {
        cursor = shape;
        Fl_Cursor c = FL_CURSOR_DEFAULT;
        switch (shape) {
        case kWatchCursor:
            c = FL_CURSOR_WAIT;
            break;
        case kCrossCursor:
            c = FL_CURSOR_CROSS;
            break;
        case kIBeamCursor:
            c = FL_CURSOR_INSERT;
            break;
        case kHandCursor:
            c = FL_CURSOR_HAND;
            break;
        case kRotateXCursor:
            c = FL_CURSOR_NS;
            break;
        case kRotateYCursor:
            c = FL_CURSOR_WE;
            break;
        case kRotateZCursor:
            c = FL_CURSOR_NESW;
            break;
        case kRotateXYCursor:
            c = FL_CURSOR_MOVE;
            break;
        case kTranslateXCursor:
            c = FL_CURSOR_WE;
            break;
        case kTranslateYCursor:
            c = FL_CURSOR_NS;
            break;
        case kTranslateZCursor:
            c = FL_CURSOR_NWSE;
            break;
        case kTranslateXYCursor:
            c = FL_CURSOR_MOVE;
            break;
        case kZoomCursor:
            c = FL_CURSOR_NS;
            break;
        default:
            if (shape >= kBusyCursor0) c = FL_CURSOR_WAIT;
            break;
        }
        for (PlatformWindow *w : WindowList()) {
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            if (fw && fw->shown()) fw->cursor(c);
        }
    }

    static void FdCallback(int fd, void *data) {
        u32 id = static_cast<u32>(reinterpret_cast<uintptr_t>(data));
        if (!gDesktop) return;
        auto it = gDesktop->fds.find(id);
        if (it != gDesktop->fds.end()) it->second.first(fd, it->second.second.second);
    }
    u32 AddFdWatch(int fd, FdProc proc, void *data) override {
        u32 id = nextFd++;
        fds[id] = {proc, {fd, data}};
        Fl::add_fd(fd, FL_READ, FdCallback, reinterpret_cast<void *>(static_cast<uintptr_t>(id)));
        return id;
    }
    void RemoveFdWatch(u32 id) override {
        auto it = fds.find(id);
        if (it == fds.end()) return;
        Fl::remove_fd(it->second.second.first, FL_READ);
        fds.erase(it);
    }

    // --- windows -------------------------------------------------------------------------

    static void CloseCallback(Fl_Widget *w, void *) {
        auto *fw = static_cast<ProgramWindow *>(w);
        PlatformWindow *pw = fw->Model();
        if (!pw || !gDesktop) return;
        if (pw->dialog) {
            if (gDesktop->run && gDesktop->run->dialog == pw->dialog) {
                const DialogSpec &s = pw->dialog->spec;
                gDesktop->run->hit = s.cancelItem > 0 ? s.cancelItem : s.defaultItem;
            }
            return;
        }
        if (!pw->spec.closeBox) return;
        EventRecord e;
        e.what = kWindowClose;
        e.window = pw;
        PostEvent(e);
    }

    void ApplyLimits(PlatformWindow *w, ProgramWindow *fw) {
        if (w->spec.growBox) {
            fw->size_range(std::max<int>(1, w->minWidth), std::max<int>(1, w->minHeight),
                           w->maxWidth, w->maxHeight);
            // FLTK's hints have no base size: the steps go in beside them.
            if (!fl_display || !fw->shown() || fw->parent() || !HasSizeSteps(w)) return;
            EditNormalHints(fl_xid(fw), [w](XSizeHints *hints) { AddSizeSteps(w, hints); });
        } else {
            fw->size_range(fw->w(), fw->h(), fw->w(), fw->h());
        }
    }

    // Reads the window's WM_NORMAL_HINTS (none: no flags), lets `change` alter them and sets
    // them again: what FLTK put there stays unless changed.
    template <typename Change> static void EditNormalHints(::Window xid, Change change) {
        XSizeHints *hints = XAllocSizeHints();
        if (!hints) return;
        long supplied = 0;
        if (!XGetWMNormalHints(fl_display, xid, hints, &supplied)) hints->flags = 0;
        change(hints);
        XSetWMNormalHints(fl_display, xid, hints);
        XFree(hints);
    }

    static bool HasSizeSteps(const PlatformWindow *w) {
        return w && w->spec.growBox && (w->stepWidth > 1 || w->stepHeight > 1);
    }

    // The window manager sizes the window in the program's steps from its base size (the
    // ICCCM's base size and resize increments).
    static void AddSizeSteps(const PlatformWindow *w, XSizeHints *hints) {
        if (!HasSizeSteps(w)) return;
        hints->flags |= PBaseSize | PResizeInc;
        hints->base_width = w->baseWidth;
        hints->base_height = w->baseHeight;
        hints->width_inc = w->stepWidth;
        hints->height_inc = w->stepHeight;
    }

    // A window manager puts its frame where a window asks to be and the content lower and
    // to the right by the frame's decoration, unless the window's gravity is static: then
    // the content goes where asked. The program keeps content positions (the records, the
    // preferences file), so every window asks for static gravity once it is shown, and
    // moves to where it asked to be: a window opens where it was, launch after launch.
    static void ShowAt(ProgramWindow *fw, int x, int y) {
        fw->show();
        if (fw->gravitySet || !fl_display || !fw->shown() || fw->parent()) return;
        fw->gravitySet = true;
        const Window xid = fl_xid(fw);
        EditNormalHints(xid, [fw, x, y](XSizeHints *hints) {
            hints->flags |= PWinGravity | USPosition;
            hints->win_gravity = StaticGravity;
            hints->x = x;
            hints->y = y;
            AddSizeSteps(fw->Model(), hints);
        });
        XMoveWindow(fl_display, xid, x, y);
        XFlush(fl_display);
        fw->BeginPlacement();
    }

    void WindowCreated(PlatformWindow *w) override {
        const Rect &b = w->spec.bounds;
        auto *fw = new ProgramWindow(w, b.left, b.top, b.right - b.left, b.bottom - b.top);
        fw->end();
        fw->copy_label(w->spec.title.c_str());
        fw->callback(CloseCallback);
        // A tool window stays above the document windows.
        if (w->spec.style == kFloatingWindow) fw->set_non_modal();
        w->backendData = fw;
        ApplyLimits(w, fw);
        if (w->visible) {
            ShowAt(fw, b.left, b.top);
            KeepChoosersOnTop();
        }
    }

    void WindowDestroyed(PlatformWindow *w) override {
        auto *fw = static_cast<ProgramWindow *>(w->backendData);
        if (!fw) return;
        const bool hadKeyboard = w->dialog && fw->shown() && HasInputFocus(fw);
        fw->Forget();
        fw->hide();
        Fl::delete_widget(fw);
        w->backendData = nullptr;
        if (hadKeyboard) KeyboardToFront(w);
    }

    static bool HasInputFocus(Fl_Window *fw) {
        ::Window focus = 0;
        int revert = 0;
        return fl_display && XGetInputFocus(fl_display, &focus, &revert) && focus == fl_xid(fw);
    }

    // The program's window the window system shows highest in its stacking order (other
    // than `except`): the window the user has in front. The program's own z-order follows
    // the keyboard focus and may lag behind a window raised without it. Null when none is
    // shown.
    static ProgramWindow *FrontShown(const PlatformWindow *except) {
        if (!fl_display) return nullptr;
        const ::Window root = RootWindow(fl_display, fl_screen);
        // The window's ancestor that is a child of the root (a window manager's frame).
        const auto topLevel = [root](::Window xid) {
            for (int depth = 0; depth < 16; ++depth) {
                ::Window r = 0, parent = 0, *children = nullptr;
                unsigned int n = 0;
                if (!XQueryTree(fl_display, xid, &r, &parent, &children, &n)) return xid;
                if (children) XFree(children);
                if (parent == root || !parent) return xid;
                xid = parent;
            }
            return xid;
        };
        ::Window r = 0, parent = 0, *stack = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(fl_display, root, &r, &parent, &stack, &count)) return nullptr;
        ProgramWindow *front = nullptr;
        long highest = -1;
        for (PlatformWindow *w : WindowList()) {
            if (w == except || !w->visible) continue;
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            if (!fw || !fw->shown()) continue;
            const ::Window top = topLevel(fl_xid(fw));
            for (unsigned int i = 0; i < count; ++i) // bottom first
                if (stack[i] == top && static_cast<long>(i) > highest) {
                    highest = static_cast<long>(i);
                    front = fw;
                }
        }
        if (stack) XFree(stack);
        return front;
    }

    // A dialog or an alert that had the keyboard closed: the keyboard goes back to the
    // program's front window (the one the dialog belonged to, or an outer dialog). The
    // window manager would give it to the window it last focused, often the menu bar the
    // dialog was chosen from.
    static void KeyboardToFront(const PlatformWindow *closed) {
        ProgramWindow *front = FrontShown(closed);
        if (front && Viewable(front)) TakeKeyboard(front);
    }

    // The X keyboard focus to the window (which the window system shows).
    static void TakeKeyboard(Fl_Window *w) {
        XSetInputFocus(fl_display, fl_xid(w), RevertToParent, CurrentTime);
        XFlush(fl_display);
    }

    void PlaceGL(PlatformWindow *w, ProgramWindow *fw) {
        if (!fw->gl) return;
        Rect r = GetWindowGLRect(w);
        fw->gl->resize(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
    }

    // The window the program brings to front also gets the keyboard focus: FLTK asks the
    // window manager to activate it. The program's front window follows the X focus (a
    // window given the focus comes to front, ProgramWindow::handle); without this the other
    // way round, a window the program raised stayed behind the focus, and the window that
    // kept the focus could not be made front again by the window manager (a click on its
    // title bar gives no new focus to a window that has it): the pointer over it was
    // answered as over a window behind. Not while a modal dialog or a menu holds the input
    // (they give the focus back when they end), and not for a window being torn down.
    static void GiveFocus(PlatformWindow *w, ProgramWindow *fw) {
        if (w->dialog || Fl::modal() || Fl::grab() || !fw->shown() || !fw->visible()) return;
        if (fw->contains(Fl::focus())) return;
        Fl::focus(fw);
    }

    void WindowChanged(PlatformWindow *w, u32 what) override {
        auto *fw = static_cast<ProgramWindow *>(w->backendData);
        if (!fw) return;
        if (what & kWindowTitleChanged) fw->copy_label(w->spec.title.c_str());
        if (what & kWindowBoundsChanged) {
            const Rect &b = w->spec.bounds;
            fw->programmatic = true;
            if (!w->spec.growBox) fw->size_range(1, 1, 0, 0);
            fw->resize(b.left, b.top, b.right - b.left, b.bottom - b.top);
            fw->programmatic = false;
            ApplyLimits(w, fw);
            PlaceGL(w, fw);
        }
        if (what & kWindowGLRectChanged) PlaceGL(w, fw);
        if (what & kWindowLimitsChanged) ApplyLimits(w, fw);
        if (what & kWindowVisibilityChanged) {
            if (w->visible) {
                ShowAt(fw, w->spec.bounds.left, w->spec.bounds.top);
                if (fw->gl) fw->gl->show();
                KeepChoosersOnTop();
            } else {
                fw->hide();
            }
        }
        if ((what & kWindowOrderChanged) && w->visible) {
            fw->show(); // raises it
            GiveFocus(w, fw);
            KeepChoosersOnTop();
        }
    }

    // --- menus ---------------------------------------------------------------------------

    // Every program window is drawn again (an update event each) once a modal window or a
    // menu closed: the 3D view, which the program draws itself, would otherwise keep the
    // picture of what covered it until something else redrew it.
    void ModalWindowClosed() override {
        for (PlatformWindow *w : WindowList())
            if (w->visible && !w->dialog) InvalWindowRect(w, nullptr);
    }

    static void MenuCallback(Fl_Widget *, void *data) {
        if (gDesktop) gDesktop->ModalWindowClosed(); // the menu that was chosen from is gone
        if (Fl::modal()) return; // a dialog is up: menus are not chosen meanwhile
        EventRecord e;
        e.what = kMenuCommand;
        e.message = static_cast<u32>(reinterpret_cast<uintptr_t>(data));
        e.modifiers = Mods(Fl::event_state());
        e.window = FrontWindow();
        PostEvent(e);
        if (gDesktop) gDesktop->menusDirty = true; // marks come from the model again
    }

    void AddItems(std::vector<Fl_Menu_Item> &out, std::deque<std::string> &labels, MenuRef menu,
                  bool callbacks, int depth) {
        // The divider of a separator goes on the item above it at this level: after an item
        // with a submenu that is the submenu's title, not the end mark of its items.
        size_t above = SIZE_MAX;
        for (size_t i = 0; i < menu->items.size(); ++i) {
            const MenuItem &it = menu->items[i];
            if (it.separator()) {
                if (above != SIZE_MAX) out[above].flags |= FL_MENU_DIVIDER;
                continue;
            }
            above = out.size();
            Fl_Menu_Item m{};
            labels.push_back(Label(it.text.empty() ? std::string(" ") : it.text));
            m.text = labels.back().c_str();
            u32 data =
                (static_cast<u32>(static_cast<u16>(menu->id)) << 16) | static_cast<u16>(i + 1);
            m.user_data_ = reinterpret_cast<void *>(static_cast<uintptr_t>(data));
            if (callbacks) m.callback_ = MenuCallback;
            if (it.cmdKey) {
                int key = std::tolower(static_cast<unsigned char>(it.cmdKey));
                m.shortcut_ = FL_CTRL | key | ((it.cmdModifiers & kShiftKey) ? FL_SHIFT : 0);
            }
            if (!it.enabled) m.flags |= FL_MENU_INACTIVE;
            MenuRef sub = it.submenu ? GetMenuHandle(it.submenu) : nullptr;
            if (sub && depth < 8) {
                m.flags |= FL_SUBMENU;
                m.callback_ = nullptr;
                out.push_back(m);
                AddItems(out, labels, sub, callbacks, depth + 1);
                out.push_back(Fl_Menu_Item{});
                continue;
            }
            if (it.checked) m.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
            out.push_back(m);
        }
    }

    void RebuildMenuBar() {
        menusDirty = false;
        if (!bar) return;
        std::vector<Fl_Menu_Item> items;
        std::deque<std::string> labels;
        for (MenuRef m : MenuBarList()) {
            Fl_Menu_Item title{};
            labels.push_back(Label(m->title));
            title.text = labels.back().c_str();
            title.flags = FL_SUBMENU | (m->enabled ? 0 : FL_MENU_INACTIVE);
            items.push_back(title);
            AddItems(items, labels, m, true, 0);
            items.push_back(Fl_Menu_Item{});
        }
        items.push_back(Fl_Menu_Item{});
        // FLTK keeps a pointer to the array: swap in the new one, then free the old.
        bar->menu(items.data());
        barItems.swap(items);
        barLabels.swap(labels);
        bar->redraw();
    }

    void MenuBarChanged() override { menusDirty = true; }

    u32 PopUpMenu(MenuRef menu, Point global, i16 popUpItem) override {
        std::vector<Fl_Menu_Item> items;
        std::deque<std::string> labels;
        AddItems(items, labels, menu, false, 0);
        items.push_back(Fl_Menu_Item{});
        if (items.size() <= 1) return 0;
        WindowRef front = nullptr;
        FindWindow(global, &front);
        if (!front) front = FrontWindow();
        auto *fw = front ? static_cast<ProgramWindow *>(front->backendData) : nullptr;
        const Fl_Menu_Item *initial = nullptr;
        for (const Fl_Menu_Item &m : items) {
            if (m.text && static_cast<u32>(reinterpret_cast<uintptr_t>(m.user_data_) & 0xFFFF) ==
                              static_cast<u16>(popUpItem))
                initial = &m;
        }
        int x = global.h, y = global.v;
        if (fw && fw->shown()) {
            fw->make_current();
            x -= fw->x();
            y -= fw->y();
        }
        const Fl_Menu_Item *picked = items[0].popup(x, y, nullptr, initial);
        FlushCanvases();
        if (!picked || !picked->text) return 0;
        return static_cast<u32>(reinterpret_cast<uintptr_t>(picked->user_data_));
    }

    // --- alerts and dialogs --------------------------------------------------------------

    static bool AlertFilter(DialogRef d, EventRecord *e, i16 *hit) {
        if (e->what != kKeyDown && e->what != kAutoKey) return false;
        char c = static_cast<char>(e->message & 0xFF);
        const DialogSpec &s = GetDialogSpec(d);
        if (!(e->modifiers & kCmdKey) && (c == kReturnCharCode || c == kEnterCharCode) &&
            s.defaultItem > 0) {
            *hit = s.defaultItem;
            return true;
        }
        if (((c == kEscapeCharCode && !(e->modifiers & kCmdKey)) ||
             (c == '.' && (e->modifiers & kCmdKey))) &&
            s.cancelItem > 0) {
            *hit = s.cancelItem;
            return true;
        }
        // A letter alone hits the button whose label starts with it, when only one does
        // ("d" for Don't Save, "n" for No).
        if (!(e->modifiers & (kCmdKey | kControlKey | kOptionKey)) &&
            std::isalpha(static_cast<unsigned char>(c))) {
            i16 match = 0;
            for (size_t i = 0; i < s.items.size(); ++i) {
                const DialogItemSpec &it = s.items[i];
                if (it.kind != kButtonDialogItem || it.text.empty() ||
                    std::tolower(static_cast<unsigned char>(it.text[0])) !=
                        std::tolower(static_cast<unsigned char>(c)))
                    continue;
                if (match) return false;
                match = static_cast<i16>(i + 1);
            }
            if (match) {
                *hit = match;
                return true;
            }
        }
        return false;
    }

    i16 Alert(const AlertSpec &spec) override {
        DialogSpec d;
        d.number = spec.number;
        d.title = spec.kind == kStopAlert      ? "Stop"
                  : spec.kind == kCautionAlert ? "Caution"
                                               : "Note";
        const int n = static_cast<int>(std::max<size_t>(1, spec.buttons.size()));
        // The whole text, wrapped: the alert is as tall as its text, within the screen (room
        // left for the menu bar, a title bar and the buttons); a text too tall for a 420-pixel
        // alert makes it wider, and one still too tall scrolls in its item.
        const std::string text = AlertText(spec);
        const int most = std::max(60, Fl::h() - 160);
        const auto textHeight = [&text](int width) {
            return StaticTextHeight(StaticTextLabel(text, width - 32), width - 32);
        };
        int width = 420;
        int height = textHeight(width) + 8;
        if (height > most) {
            width = std::max(420, std::min(Fl::w() - 80, 960));
            height = textHeight(width) + 8;
        }
        d.width = static_cast<i16>(width);
        const i16 textH = static_cast<i16>(std::min(height, most));
        d.height = static_cast<i16>(textH + 60);
        d.defaultItem = spec.defaultItem;
        d.cancelItem = static_cast<i16>(spec.buttons.size() > 1 ? spec.cancelItem : 0);
        // Buttons from the right: item 1 rightmost.
        for (int i = 0; i < n; ++i) {
            DialogItemSpec b;
            b.kind = kButtonDialogItem;
            b.text = i < static_cast<int>(spec.buttons.size()) ? spec.buttons[i] : "OK";
            i16 right = static_cast<i16>(d.width - 12 - i * 92);
            b.rect = {static_cast<i16>(d.height - 36), static_cast<i16>(right - 84),
                      static_cast<i16>(d.height - 12), right};
            d.items.push_back(b);
        }
        DialogItemSpec t;
        t.kind = kStaticTextDialogItem;
        t.text = text;
        t.rect = {12, 16, static_cast<i16>(12 + textH), static_cast<i16>(d.width - 16)};
        d.items.push_back(t);
        DialogRef dlg = NewDialog(d);
        if (!dlg) return spec.cancelItem > 0 ? spec.cancelItem : spec.defaultItem;
        ShowDialog(dlg);
        if (spec.kind == kStopAlert || spec.kind == kCautionAlert) fl_beep();
        i16 hit = 0;
        while (hit < 1 || hit > n)
            ModalDialog(AlertFilter, &hit);
        DisposeDialog(dlg);
        return hit;
    }

    struct DialogWidgets {
        std::vector<Fl_Widget *> items; // item n = items[n - 1]; null for drawn items
        std::deque<std::string> labels;
        bool keyboardGiven = false; // the dialog was given the keyboard once shown
    };

    static DialogWidgets *WidgetsOf(PlatformDialog *d) {
        return static_cast<DialogWidgets *>(d->backendData);
    }

    static void ItemCallback(Fl_Widget *w, void *data) {
        if (!gDesktop || !gDesktop->run) return;
        auto item = static_cast<i16>(reinterpret_cast<intptr_t>(data));
        PlatformDialog *d = gDesktop->run->dialog;
        DialogWidgets *dw = WidgetsOf(d);
        if (!dw || item < 1 || item > static_cast<i16>(dw->items.size()) ||
            dw->items[item - 1] != w)
            return;
        if (d->items[item - 1].spec.kind == kPopUpDialogItem)
            d->items[item - 1].spec.value = static_cast<i16>(static_cast<Fl_Choice *>(w)->value());
        gDesktop->run->hit = item;
    }

    void DialogCreated(PlatformDialog *d) override {
        auto *fw = static_cast<ProgramWindow *>(d->window->backendData);
        auto *dw = new DialogWidgets();
        d->backendData = dw;
        fw->copy_label(d->spec.title.c_str());
        Canvas &c = *d->window->canvas;
        c.SetBackColor({0xEEEE, 0xEEEE, 0xEEEE});
        c.EraseRect(GetWindowContentRect(d->window));
        c.ClearCalls();
        fw->begin();
        for (size_t i = 0; i < d->items.size(); ++i) {
            const DialogItemSpec &s = d->items[i].spec;
            const Rect &r = s.rect;
            int x = r.left, y = r.top, w = std::max(1, r.right - r.left),
                h = std::max(1, r.bottom - r.top);
            Fl_Widget *wd = nullptr;
            switch (s.kind) {
            case kButtonDialogItem: {
                auto *b = new Fl_Button(x, y, w, h);
                if (static_cast<i16>(i + 1) == d->spec.defaultItem) {
                    b->labelfont(FL_HELVETICA_BOLD);
                    b->box(FL_UP_BOX);
                }
                wd = b;
                break;
            }
            case kCheckBoxDialogItem:
            case kRadioButtonDialogItem: {
                Fl_Button *b = s.kind == kCheckBoxDialogItem
                                   ? static_cast<Fl_Button *>(new Fl_Check_Button(x, y, w, h))
                                   : new Fl_Round_Button(x, y, w, h);
                b->type(FL_NORMAL_BUTTON); // the program sets the mark, as it reads the hit
                wd = b;
                break;
            }
            case kStaticTextDialogItem: {
                // A text taller than its item scrolls within it.
                const bool scrolls =
                    StaticTextHeight(StaticTextLabel(s.text, w), w) > h && w > Fl::scrollbar_size();
                Fl_Scroll *scroll = nullptr;
                if (scrolls) {
                    scroll = new Fl_Scroll(x, y, w, h); // the box below goes into it
                    scroll->type(Fl_Scroll::VERTICAL);
                    scroll->box(FL_NO_BOX);
                }
                auto *b = new Fl_Box(x, y, scrolls ? w - Fl::scrollbar_size() : w, h);
                b->box(FL_NO_BOX);
                b->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
                if (scroll) scroll->end();
                wd = b;
                break;
            }
            case kEditTextDialogItem: {
                auto *in = new Fl_Input(x, y, w, h);
                in->when(FL_WHEN_NEVER);
                if (s.secret) in->type(FL_SECRET_INPUT);
                wd = in;
                break;
            }
            case kPopUpDialogItem: {
                auto *ch = new Fl_Choice(x, y, w, h);
                for (const std::string &t : s.choices) {
                    // add() copies the text (and frees its copies with the menu); it reads
                    // '/' as a submenu path and '\\' as an escape, so both are escaped. A
                    // label set in place of the copy would be freed by the menu though it is
                    // not its own.
                    std::string text;
                    for (char c : Label(t)) {
                        if (c == '/' || c == '\\') text += '\\';
                        text += c;
                    }
                    ch->add(text.c_str(), 0, nullptr);
                }
                wd = ch;
                break;
            }
            default:
                break; // user and icon items: drawn into the canvas
            }
            if (wd) {
                wd->labelsize(12);
                wd->callback(ItemCallback, reinterpret_cast<void *>(static_cast<intptr_t>(i + 1)));
            }
            dw->items.push_back(wd);
        }
        fw->end();
        for (size_t i = 0; i < d->items.size(); ++i)
            SyncWidget(d, static_cast<i16>(i + 1));
        fw->set_modal();
    }

    void SyncWidget(PlatformDialog *d, i16 item) {
        DialogWidgets *dw = WidgetsOf(d);
        if (!dw || item < 1 || item > static_cast<i16>(dw->items.size())) return;
        Fl_Widget *w = dw->items[item - 1];
        const DialogItemState &st = d->items[item - 1];
        if (!w) {
            if (auto *fw = static_cast<ProgramWindow *>(d->window->backendData)) fw->redraw();
            return;
        }
        switch (st.spec.kind) {
        case kEditTextDialogItem:
            static_cast<Fl_Input *>(w)->value(st.spec.text.c_str());
            break;
        case kPopUpDialogItem:
            static_cast<Fl_Choice *>(w)->value(st.spec.value);
            break;
        case kCheckBoxDialogItem:
        case kRadioButtonDialogItem:
            static_cast<Fl_Button *>(w)->value(st.spec.value ? 1 : 0);
            [[fallthrough]];
        case kStaticTextDialogItem: {
            dw->labels.push_back(StaticTextLabel(st.spec.text, w->w()));
            w->label(dw->labels.back().c_str());
            // In a scrolling item the text is as tall as its wrapped lines.
            if (auto *scroll = dynamic_cast<Fl_Scroll *>(w->parent())) {
                const int h = StaticTextHeight(dw->labels.back(), w->w());
                w->size(w->w(), std::max(scroll->h(), h));
                scroll->redraw();
            }
            break;
        }
        default:
            dw->labels.push_back(Label(st.spec.text));
            w->label(dw->labels.back().c_str());
            break;
        }
        if (st.spec.enabled)
            w->activate();
        else
            w->deactivate();
        // A scrolling text shows and hides with its scroll.
        Fl_Widget *outer = dynamic_cast<Fl_Scroll *>(w->parent()) ? w->parent() : w;
        if (st.shown)
            outer->show();
        else
            outer->hide();
        if (st.spec.kind == kEditTextDialogItem && d->focusItem == item && w->visible()) {
            Fl::focus(w);
            auto *in = static_cast<Fl_Input *>(w);
            in->position(static_cast<int>(std::strlen(in->value())), 0);
        }
        w->redraw();
    }

    void DialogDestroyed(PlatformDialog *d) override {
        delete WidgetsOf(d);
        d->backendData = nullptr; // the widgets go with the window
    }

    // A modal window (a dialog, an alert, a chooser, the colour picker) belongs to the
    // program's front window: the toolkit names the window of the last event it took as the
    // one the modal window is transient for, and the window manager raises that window with
    // the modal one and gives it the keyboard when the modal window closes. That was often the
    // 3D view (an expose of it comes after every menu), which then stood over the window the
    // user had in front (the Ramachandran plot, a loop list). The front window on the screen
    // (other than `except`, the dialog being shown) is made the toolkit's first window before
    // a modal window is made: the window manager stacks the modal window just above it.
    static void ModalBelongsToFront(const PlatformWindow *except = nullptr) {
        if (ProgramWindow *front = FrontShown(except)) Fl::first_window(front);
    }

    void DialogShown(PlatformDialog *d) override {
        auto *fw = static_cast<ProgramWindow *>(d->window->backendData);
        if (!fw->shown()) ModalBelongsToFront(d->window);
        fw->show();
        if (d->focusItem) SyncWidget(d, d->focusItem);
    }

    void DialogItemChanged(PlatformDialog *d, i16 item) override { SyncWidget(d, item); }

    void DialogItemSync(PlatformDialog *d, i16 item) override {
        DialogWidgets *dw = WidgetsOf(d);
        if (!dw || item < 1 || item > static_cast<i16>(dw->items.size())) return;
        Fl_Widget *w = dw->items[item - 1];
        DialogItemState &st = d->items[item - 1];
        if (!w) return;
        if (st.spec.kind == kEditTextDialogItem) st.spec.text = static_cast<Fl_Input *>(w)->value();
        if (st.spec.kind == kPopUpDialogItem)
            st.spec.value = static_cast<i16>(static_cast<Fl_Choice *>(w)->value());
    }

    void FlashItem(PlatformDialog *d, i16 item) override {
        DialogWidgets *dw = WidgetsOf(d);
        if (!dw || item < 1 || item > static_cast<i16>(dw->items.size()) || !dw->items[item - 1])
            return;
        auto *b = dynamic_cast<Fl_Button *>(dw->items[item - 1]);
        if (!b) return;
        int old = b->value();
        b->value(1);
        b->redraw();
        Fl::flush();
        Delay(8);
        b->value(old);
        b->redraw();
    }

    void RunModalDialog(PlatformDialog *d, ModalFilterProc filter, i16 *itemHit) override {
        DialogRun r;
        r.dialog = d;
        r.filter = filter;
        r.outer = run;
        run = &r;
        auto *fw = static_cast<ProgramWindow *>(d->window->backendData);
        if (!fw->shown()) {
            ModalBelongsToFront(d->window);
            fw->show();
        }
        while (r.hit < 0 && fw->shown() && !QuitSignalPending()) {
            FlushCanvases();
            Fl::wait(0.05);
            RunDueTimers();
            GiveDialogKeyboard(d, fw);
        }
        run = r.outer;
        if (r.hit < 0) r.hit = d->spec.cancelItem > 0 ? d->spec.cancelItem : d->spec.defaultItem;
        *itemHit = r.hit;
    }

    // A dialog takes the keyboard once the window system shows it, as the choosers do: one
    // chosen from a menu with the mouse otherwise showed with the keyboard still on the menu
    // bar, and closed leaving it there, not on the window the user had in front.
    static void GiveDialogKeyboard(PlatformDialog *d, ProgramWindow *fw) {
        DialogWidgets *dw = WidgetsOf(d);
        if (!dw || dw->keyboardGiven || !fl_display || !fw->shown() || !Viewable(fw)) return;
        dw->keyboardGiven = true;
        if (!HasInputFocus(fw)) TakeKeyboard(fw);
    }

    // Every FLTK event passes here first: the running dialog's filter sees its keys and
    // clicks before the widgets do.
    static int Dispatch(int event, Fl_Window *window) {
        DesktopBackend *b = gDesktop;
        if (b && b->run && (event == FL_KEYBOARD || event == FL_PUSH)) {
            PlatformDialog *d = b->run->dialog;
            auto *fw = static_cast<ProgramWindow *>(d->window->backendData);
            // The keys typed while a dialog runs are the dialog's, wherever the window system
            // delivered them: a dialog opened from a menu chosen with the mouse shows while
            // the keyboard focus is still on the menu bar, and its first Return went to the
            // focused field (a move to the next field) in place of the default button. The
            // toolkit's own windows (a chooser the dialog opened) keep theirs.
            const bool dialogKey =
                event == FL_KEYBOARD && window &&
                (window == b->barWindow || dynamic_cast<ProgramWindow *>(window));
            if (window == fw || dialogKey) {
                EventRecord e;
                e.when = b->Ticks();
                e.modifiers = Mods(Fl::event_state());
                e.window = d->window;
                e.where = {static_cast<i16>(Fl::event_x_root()),
                           static_cast<i16>(Fl::event_y_root())};
                e.local = {static_cast<i16>(Fl::event_x()), static_cast<i16>(Fl::event_y())};
                if (event == FL_KEYBOARD) {
                    e.what = kKeyDown;
                    e.message = CharCode();
                } else {
                    e.what = kMouseDown;
                    e.part = kInContent;
                    e.button =
                        Fl::event_button() == FL_RIGHT_MOUSE ? kSecondaryButton : kPrimaryButton;
                }
                i16 hit = 0;
                if (b->run->filter && b->run->filter(d, &e, &hit)) {
                    b->run->hit = hit;
                    return 1;
                }
                if (event == FL_KEYBOARD && !b->run->filter) {
                    u8 c = static_cast<u8>(e.message);
                    if ((c == kReturnCharCode || c == kEnterCharCode) && d->spec.defaultItem > 0) {
                        b->run->hit = d->spec.defaultItem;
                        return 1;
                    }
                    if (c == kEscapeCharCode && d->spec.cancelItem > 0) {
                        b->run->hit = d->spec.cancelItem;
                        return 1;
                    }
                }
                if (event == FL_KEYBOARD &&
                    (e.message == kEscapeCharCode || e.message == kReturnCharCode))
                    return 1; // not FLTK's: Esc would close the window
            }
        }
        return Fl::handle_(event, window);
    }

    bool PickColor(Point, const std::string &prompt, const RGBColor &in, RGBColor *out) override {
        double r = in.red / 65535.0, g = in.green / 65535.0, bl = in.blue / 65535.0;
        ModalBelongsToFront();
        if (!fl_color_chooser(prompt.c_str(), r, g, bl, 1)) return false;
        *out = {static_cast<u16>(std::lround(std::clamp(r, 0.0, 1.0) * 65535)),
                static_cast<u16>(std::lround(std::clamp(g, 0.0, 1.0) * 65535)),
                static_cast<u16>(std::lround(std::clamp(bl, 0.0, 1.0) * 65535))};
        return true;
    }

    bool ChooseOpen(const std::string &prompt, const std::vector<FileFilter> &filters,
                    std::string *path) override {
        return RunChooser(prompt, ChooserFilter(filters), Fl_File_Chooser::SINGLE, "", false, path);
    }

    // FLTK's filter text: one "NAME (*.{ext,EXT,...})" per filter, tab-separated, then
    // every file.
    static std::string ChooserFilter(const std::vector<FileFilter> &filters) {
        std::string text;
        for (const FileFilter &f : filters) {
            std::string list;
            for (const std::string &ext : f.extensions) {
                std::string upper = ext;
                for (char &ch : upper)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                if (ext.empty() || ext.find_first_of("{},*?[]()\t\n") != std::string::npos)
                    continue;
                list += (list.empty() ? "" : ",") + ext;
                if (upper != ext) list += "," + upper;
            }
            if (list.empty()) continue;
            text += f.name + " (*.{" + list + "})\t";
        }
        if (!text.empty()) text += "All Files (*)";
        return text;
    }

    bool ChooseSave(const std::string &prompt, const std::string &name,
                    std::string *path) override {
        return RunChooser(prompt, "", Fl_File_Chooser::SINGLE | Fl_File_Chooser::CREATE, name, true,
                          path);
    }

    // The chooser's name field takes what is typed in the folder the chooser shows, and a
    // full path as it is. FLTK's own handling of the field makes a name that is no full
    // path absolute against the program's working folder (another folder once the user has
    // moved in the chooser) and leaves the cursor at the field's start, so that each later
    // key would go in front of the path and be made absolute again ("/f/b/f/d/.../f/o" for
    // "o_1ubi.pdb", unless a file of the folder begins with the first letter typed and
    // FLTK's completion moves the cursor back); a "/" typed first takes the chooser to its
    // list of file systems and empties the field, which would mangle a full path; "~" is
    // expanded and selected, so that the "/" typed next would replace it. Each change is
    // therefore first made a full path in the chooser's folder (ChooserFieldPath), the
    // cursor kept after the typed text; a path in the top folder moves the chooser there
    // first; then FLTK's handling (completion, moves between folders, the OK button,
    // Return) runs on it.
    // After any move to another folder (a double click on a folder or "../" in the list, a
    // favourite, a new folder, a click on a folder of the field's path) the keyboard goes
    // back to the name field, its cursor at the end, so that a name typed next lands in the
    // new folder and Return takes it: FLTK leaves the keyboard on the list or the button
    // that moved, where typing goes nowhere.
    class ChooserNameField {
      public:
        explicit ChooserNameField(Fl_File_Chooser &chooser) : chooser_(chooser) {
            Fl_Widget *window = chooser.showHiddenButton->top_window();
            field_ = FindWidget<Fl_File_Input>(window);
            if (!field_) return;
            fltk_ = field_->callback();
            fltkData_ = field_->user_data();
            field_->callback(Changed, this);
            for (Fl_Widget *mover : {static_cast<Fl_Widget *>(FindWidget<Fl_File_Browser>(window)),
                                     static_cast<Fl_Widget *>(FindWidget<Fl_Menu_Button>(window)),
                                     static_cast<Fl_Widget *>(chooser.newButton)}) {
                if (!mover) continue;
                movers_.push_back(std::make_unique<Mover>(
                    Mover{this, mover, mover->callback(), mover->user_data()}));
                mover->callback(Moved, movers_.back().get());
            }
        }
        ~ChooserNameField() {
            if (field_) field_->callback(fltk_, fltkData_);
            for (const auto &m : movers_)
                m->widget->callback(m->fltk, m->fltkData);
        }
        ChooserNameField(const ChooserNameField &) = delete;
        ChooserNameField &operator=(const ChooserNameField &) = delete;

      private:
        // A widget whose own handling may move the chooser to another folder.
        struct Mover {
            ChooserNameField *self;
            Fl_Widget *widget;
            Fl_Callback *fltk;
            void *fltkData;
        };
        template <class T> static T *FindWidget(Fl_Widget *w) {
            if (!w) return nullptr;
            if (auto *found = dynamic_cast<T *>(w)) return found;
            if (Fl_Group *g = w->as_group())
                for (int i = 0; i < g->children(); ++i)
                    if (T *found = FindWidget<T>(g->child(i))) return found;
            return nullptr;
        }
        std::string Folder() const {
            const char *folder = chooser_.directory();
            return folder ? folder : "";
        }
        // The chooser moved from folder `before`: the name field takes the keyboard, unless
        // it has it already (the move was typed there) or the chooser closed (a file was
        // chosen).
        void KeyboardToField(const std::string &before) {
            if (Folder() == before || Fl::focus() == field_ || !chooser_.shown()) return;
            field_->take_focus();
            field_->position(field_->size());
        }
        static void Moved(Fl_Widget *w, void *data) {
            const Mover &m = *static_cast<Mover *>(data);
            const std::string before = m.self->Folder();
            if (m.fltk) m.fltk(w, m.fltkData);
            m.self->KeyboardToField(before);
        }
        static void Changed(Fl_Widget *, void *data) {
            auto *self = static_cast<ChooserNameField *>(data);
            Fl_File_Input *in = self->field_;
            const std::string before = self->Folder();
            const char *folder = self->chooser_.directory();
            const char *home = std::getenv("HOME");
            int shift = 0;
            const std::string full = ChooserFieldPath(folder ? folder : "", home ? home : "",
                                                      in->value() ? in->value() : "", &shift);
            if (shift != 0) {
                const int position = in->position() + shift, mark = in->mark() + shift;
                in->value(full.c_str());
                in->position(position, mark);
            }
            // A path whose only "/" is its first: FLTK would take the chooser to its list
            // of file systems, emptying the field; the chooser shows the top folder instead
            // (which puts the folder into the field: the text and cursor are put back).
            if (full.size() > 0 && full.front() == '/' && full.find('/', 1) == std::string::npos &&
                (!folder || std::strcmp(folder, "/") != 0)) {
                const int position = in->position(), mark = in->mark();
                self->chooser_.directory("/");
                in->value(full.c_str());
                in->position(position, mark);
            }
            if (self->fltk_) self->fltk_(in, self->fltkData_);
            self->KeyboardToField(before); // a click on a folder of the path above the field
        }

        Fl_File_Chooser &chooser_;
        Fl_File_Input *field_ = nullptr;
        Fl_Callback *fltk_ = nullptr;
        void *fltkData_ = nullptr;
        std::vector<std::unique_ptr<Mover>> movers_;
    };

    // Shows a file chooser; true with the chosen path, false when cancelled. A save chooser
    // (confirmReplace) asks before an existing file is replaced ("Replace File"); its Cancel,
    // and Escape, cancel the save. FLTK opens its chooser under the pointer (over the menu
    // titles after a menu choice) and knows nothing of the program's windows: while it runs,
    // each window it shows is placed once over the main window (ChooserPlace), raised above
    // every program window and given the keyboard as soon as the X server shows it, and
    // raised again whenever the program raises one of its windows meanwhile.
    static bool RunChooser(const std::string &title, const std::string &filter, int type,
                           const std::string &name, bool confirmReplace, std::string *path) {
        Fl_File_Chooser fc(nullptr, filter.empty() ? nullptr : filter.c_str(), type, title.c_str());
        fc.preview(0);
        if (!name.empty()) fc.value(name.c_str());
        ChooserNameField typed(fc);
        if (gDesktop) ++gDesktop->choosersUp;
        Fl::add_check(PlaceChooserWindows, nullptr);
        ModalBelongsToFront();
        fc.show();
        while (fc.shown())
            Fl::wait();
        bool chosen = fc.count() > 0 && fc.value() && fc.value()[0];
        if (chosen) *path = fc.value();
        struct stat st;
        if (chosen && confirmReplace && stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            fl_message_title("Replace File");
            chosen = fl_choice("%s", fl_cancel, fl_ok, nullptr,
                               "File exists. Are you sure you want to overwrite?") == 1;
        }
        Fl::remove_check(PlaceChooserWindows, nullptr);
        if (gDesktop && --gDesktop->choosersUp == 0) gDesktop->chooserWindows.clear();
        return chosen && !path->empty();
    }

    // The toolkit's own top-level windows on the screen (a chooser, its questions).
    std::vector<Fl_Window *> ForeignWindows() const {
        std::vector<Fl_Window *> foreign;
        for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w != barWindow && !dynamic_cast<ProgramWindow *>(w) && !w->parent() && w->shown() &&
                w->visible())
                foreign.push_back(w);
        return foreign;
    }

    static bool Viewable(Fl_Window *w) {
        XWindowAttributes a;
        return fl_display && XGetWindowAttributes(fl_display, fl_xid(w), &a) &&
               a.map_state == IsViewable;
    }

    static void PlaceChooserWindows(void *) {
        DesktopBackend *b = gDesktop;
        if (!b) return;
        const std::vector<Fl_Window *> shown = b->ForeignWindows();
        // A window gone (a question answered) is forgotten: another may take its address.
        std::erase_if(b->chooserWindows, [&](Fl_Window *w) {
            return std::find(shown.begin(), shown.end(), w) == shown.end();
        });
        for (Fl_Window *w : shown) {
            if (std::find(b->chooserWindows.begin(), b->chooserWindows.end(), w) !=
                    b->chooserWindows.end() ||
                !Viewable(w))
                continue;
            b->chooserWindows.push_back(w);
            int sx, sy, sw, sh;
            Fl::screen_xywh(sx, sy, sw, sh, 0);
            const Rect screen{static_cast<i16>(sy), static_cast<i16>(sx), static_cast<i16>(sy + sh),
                              static_cast<i16>(sx + sw)};
            const i16 barBottom = static_cast<i16>(
                b->barWindow && b->barWindow->shown() ? b->barWindow->y() + b->barWindow->h() : 0);
            const Point at = ChooserPlace(static_cast<i16>(w->w()), static_cast<i16>(w->h()),
                                          WindowList(), screen, barBottom);
            w->position(at.h, at.v);
            w->show(); // raises it
            TakeKeyboard(w);
        }
    }

    // A program window was raised or shown while a chooser runs: the chooser goes on top.
    void KeepChoosersOnTop() {
        if (!choosersUp) return;
        for (Fl_Window *w : ForeignWindows())
            if (std::find(chooserWindows.begin(), chooserWindows.end(), w) != chooserWindows.end())
                w->show();
    }

    void SetClipboardText(const std::string &text) override {
        Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
    }

    std::string GetClipboardText() override {
        PasteTarget target;
        Fl::paste(target, 1);
        for (int i = 0; i < 40 && !target.done; ++i)
            Fl::wait(0.025);
        return target.text;
    }

    void SetClipboardImage(const std::vector<u8> &rgb, i32 width, i32 height) override {
        std::vector<u8> png;
        if (rgb.size() < static_cast<size_t>(width) * height * 3 ||
            !EncodePNG(rgb.data(), width, height, {}, &png))
            return;
        PutImageOnClipboard(std::move(png));
    }

    PlatformGLContext *CreateWindowGL(PlatformWindow *w, bool stereo) override {
        auto *fw = static_cast<ProgramWindow *>(w->backendData);
        if (!fw) return nullptr;
        // Asks the X server for a visual with left and right buffers before making anything.
        if (stereo && (fw->gl || !Fl_Gl_Window::can_do(GlWindow::kMode | FL_STEREO)))
            return nullptr;
        if (!fw->gl) {
            Rect r = GetWindowGLRect(w);
            fw->begin();
            fw->gl = new GlWindow(fw, r.left, r.top, std::max(1, r.right - r.left),
                                  std::max(1, r.bottom - r.top));
            if (stereo) fw->gl->mode(GlWindow::kMode | FL_STEREO);
            fw->gl->end();
            fw->end();
            if (fw->shown()) fw->gl->show();
        }
        return reinterpret_cast<PlatformGLContext *>(fw->gl);
    }

    static GlWindow *GlOf(PlatformGLContext *c) {
        for (PlatformWindow *w : WindowList()) {
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            if (fw && fw->gl && reinterpret_cast<PlatformGLContext *>(fw->gl) == c) return fw->gl;
        }
        return nullptr;
    }

    bool MakeCurrentGL(PlatformGLContext *c) override {
        GlWindow *g = GlOf(c);
        if (!g || !g->shown()) return false;
        g->make_current();
        return true;
    }
    void SwapGL(PlatformGLContext *c) override {
        if (GlWindow *g = GlOf(c); g && g->shown()) {
            g->make_current();
            g->SwapShowingFrame();
        }
    }
    void DestroyGL(PlatformGLContext *c) override {
        for (PlatformWindow *w : WindowList()) {
            auto *fw = static_cast<ProgramWindow *>(w->backendData);
            if (fw && fw->gl && reinterpret_cast<PlatformGLContext *>(fw->gl) == c) {
                GlWindow *g = fw->gl;
                fw->gl = nullptr;
                g->hide();
                fw->remove(g);
                Fl::delete_widget(g);
            }
        }
    }
    void GLSize(PlatformGLContext *c, i32 *w, i32 *h) override {
        GlWindow *g = GlOf(c);
        *w = g ? g->w() : 0;
        *h = g ? g->h() : 0;
    }
    std::vector<u8> ReadGL(PlatformGLContext *c) override {
        GlWindow *g = GlOf(c);
        if (!g || !g->shown()) return {};
        g->make_current();
        int w = g->w(), h = g->h();
        std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The back buffer: reading the front of a window is not reliable (Mesa's software
        // renderers read a stale copy); their swaps keep the back buffer's frame.
        glReadBuffer(GL_BACK);
        for (int r = 0; r < h; ++r)
            glReadPixels(0, h - 1 - r, w, 1, GL_RGB, GL_UNSIGNED_BYTE,
                         rgb.data() + static_cast<size_t>(r) * w * 3);
        if (glGetError() != GL_NO_ERROR) return {};
        return rgb;
    }

    bool OpenURL(const std::string &url) override {
        SpawnOptions o;
        o.wait = false;
        return SpawnProgram({"xdg-open", url}, o, nullptr);
    }

    // A quit signal: the loops FLTK runs itself end when their window goes. An open menu
    // takes Esc; the file choosers and the colour picker (FLTK's own windows, not the
    // program's) are hidden. The program's dialogs notice the signal in their own loop.
    void QuitSignalArrived() override {
        if (Fl_Window *grab = Fl::grab()) {
            Fl::e_keysym = FL_Escape;
            Fl::e_state = 0;
            Fl::e_text = const_cast<char *>("");
            Fl::e_length = 0;
            grab->handle(FL_KEYBOARD);
        }
        std::vector<Fl_Window *> foreign;
        for (Fl_Window *w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w != barWindow && !dynamic_cast<ProgramWindow *>(w) && !w->parent())
                foreign.push_back(w);
        for (Fl_Window *w : foreign)
            w->hide();
    }

    void Quit() override {
        if (barWindow) barWindow->hide();
        for (PlatformWindow *w : WindowList())
            if (auto *fw = static_cast<ProgramWindow *>(w->backendData)) fw->hide();
        Fl::flush();
    }

    ~DesktopBackend() override {
        Fl::event_dispatch(nullptr);
        Fl::remove_timeout(TimerTickThunk);
        Fl::remove_check(ShowMenuBarWhenWaiting, barWindow);
        Fl::remove_system_handler(WindowManagerReport);
        if (barWindow) {
            barWindow->hide();
            delete barWindow;
        }
        if (gDesktop == this) gDesktop = nullptr;
    }
};

// Mouse and keys of a program window (or its GL surface, with the surface's offset).
int HandleInput(PlatformWindow *pw, int event, int dx, int dy) {
    DesktopBackend *b = gDesktop;
    if (!pw || !b) return 0;
    EventRecord e;
    e.when = b->Ticks();
    e.modifiers = Mods(Fl::event_state());
    e.window = pw;
    e.where = {static_cast<i16>(Fl::event_x_root()), static_cast<i16>(Fl::event_y_root())};
    e.local = {static_cast<i16>(Fl::event_x() + dx), static_cast<i16>(Fl::event_y() + dy)};
    u16 button = Fl::event_button() == FL_RIGHT_MOUSE    ? kSecondaryButton
                 : Fl::event_button() == FL_MIDDLE_MOUSE ? kMiddleButton
                                                         : kPrimaryButton;
    auto &q = EventQueue();
    switch (event) {
    case FL_PUSH:
        b->buttons |= button;
        e.what = kMouseDown;
        e.button = button;
        e.part = kInContent;
        e.clickCount = static_cast<u16>(Fl::event_clicks() + 1);
        PostEvent(e);
        return 1;
    case FL_RELEASE:
        b->buttons &= static_cast<u16>(~button);
        e.what = kMouseUp;
        e.button = button;
        PostEvent(e);
        return 1;
    case FL_DRAG:
    case FL_MOVE:
        e.what = event == FL_DRAG ? kMouseDragged : kMouseMoved;
        e.button = b->buttons;
        // One pending motion per window is enough: keep the newest position.
        if (!q.empty() && q.back().what == e.what && q.back().window == pw)
            q.back() = e;
        else
            PostEvent(e);
        return 1;
    case FL_MOUSEWHEEL:
        // One notch a unit; FLTK counts downwards (towards the user) positive.
        if (Fl::event_dy() == 0) return 0;
        e.what = kMouseWheel;
        e.message = static_cast<u32>(static_cast<i32>(Fl::event_dy()));
        PostEvent(e);
        return 1;
    case FL_KEYBOARD:
    case FL_KEYUP: {
        u8 c = CharCode();
        if (c == 0) return 0;
        e.what = event == FL_KEYBOARD ? kKeyDown : kKeyUp;
        e.message = c | (static_cast<u32>(Fl::event_key() & 0xFF) << 8);
        if (Fl::event_key() >= FL_KP && Fl::event_key() <= FL_KP_Last) e.message |= kKeypadKey;
        TranslateMenuKey(&e);
        PostEvent(e);
        return 1;
    }
    default:
        return 0;
    }
}

// The canvas is painted when the window itself is damaged (a new picture, an expose), and
// every widget over it then; when only widgets changed (a key typed into a dialog's field)
// only they draw: the canvas painted over them would leave a field that draws just its
// change (the last character typed) showing nothing else.
void ProgramWindow::draw() {
    if (pw_ && (damage() & ~FL_DAMAGE_CHILD)) {
        Canvas &c = *pw_->canvas;
        std::vector<u8> rgb = c.ToRGB();
        fl_draw_image(rgb.data(), 0, 0, c.Width(), c.Height(), 3, 0);
        c.ClearDirty();
    }
    draw_children();
}

int ProgramWindow::handle(int event) {
    if (!pw_) return Fl_Double_Window::handle(event);
    if (pw_->dialog) {
        if (Fl_Double_Window::handle(event)) return 1;
        if (event == FL_PUSH && gDesktop && gDesktop->run && gDesktop->run->dialog == pw_->dialog) {
            // A click on a drawn item (user or icon item) is a hit.
            PlatformDialog *d = pw_->dialog;
            for (size_t i = 0; i < d->items.size(); ++i) {
                const DialogItemState &s = d->items[i];
                const Rect &r = s.spec.rect;
                if ((s.spec.kind == kUserDialogItem || s.spec.kind == kIconDialogItem) && s.shown &&
                    s.spec.enabled && Fl::event_x() >= r.left && Fl::event_x() < r.right &&
                    Fl::event_y() >= r.top && Fl::event_y() < r.bottom) {
                    gDesktop->run->hit = static_cast<i16>(i + 1);
                    return 1;
                }
            }
        }
        return event == FL_PUSH || event == FL_RELEASE;
    }
    switch (event) {
    case FL_FOCUS:
        NoteWindowBroughtToFront(pw_);
        return 1;
    case FL_UNFOCUS:
    case FL_ENTER:
    case FL_LEAVE:
        return 1;
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
        if (event == FL_PUSH) take_focus();
        return HandleInput(pw_, event, 0, 0);
    default:
        return Fl_Double_Window::handle(event);
    }
}

void ProgramWindow::flush() {
    if (!shown()) return;
    // An expose: the window may be shown now, placed by the window manager without a step the
    // toolkit reports.
    if (placing_ && pw_ && !programmatic) ReportBounds(x(), y(), w(), h());
    make_current(); // fl_window and fl_gc are the window's
    const ::Window xid = fl_xid(this);
    const bool fresh = !frame_.Fits(w(), h());
    const ::Pixmap kept = frame_.Ensure(xid, w(), h(), [](const XWindowAttributes &) {
        return true; // drawn by the X server: any visual
    });
    if (!kept) {
        Fl_Double_Window::flush();
        return;
    }
    // A new kept frame holds nothing yet: the whole window is drawn into it. An expose alone
    // needs no drawing: the kept frame holds the picture.
    if (fresh) damage(FL_DAMAGE_ALL);
    if (damage() & ~FL_DAMAGE_EXPOSE) {
        fl_window = kept;
        fl_push_no_clip();
        draw();
        fl_pop_clip();
        fl_window = xid;
    }
    fl_copy_offscreen(0, 0, w(), h(), kept, 0, 0);
}

void ProgramWindow::resize(int x, int y, int w, int h) {
    // The place the window manager told, or the one the window had, not the one the toolkit
    // read from the X server (WindowManagerReport).
    if (!programmatic && gEventPlace.window && shown() && gEventPlace.window == fl_xid(this)) {
        x = gEventPlace.told ? gEventPlace.x : this->x();
        y = gEventPlace.told ? gEventPlace.y : this->y();
    }
    // The kept frame is of the old size: tiled over a window of another size it would show
    // pieces of it until the window is drawn again.
    if (shown() && (w != this->w() || h != this->h())) frame_.Drop(fl_xid(this));
    Fl_Double_Window::resize(x, y, w, h);
    if (!programmatic && pw_) ReportBounds(x, y, w, h);
}

// The bounds the window system reports for the window become the model's (the user moved or
// resized it), except its place while the window manager places a window just shown: a
// reparenting window manager makes the frame at the screen's corner, puts the window into it
// and only then moves the frame where the window asked to be, and the toolkit reports the
// window's place at each step (the frame's corner as the window's, read when it handles the
// step, which on a loaded machine may come before the frame is moved). Taken as the user's,
// such a place went into the window's record, and a later size or move of the window put it
// there for good: a load log at the screen's corner, its title bar above the screen.
void ProgramWindow::ReportBounds(int x, int y, int w, int h) {
    if (placing_ && !Placed(&x, &y)) {
        x = pw_->spec.bounds.left; // the place asked stays the model's
        y = pw_->spec.bounds.top;
    }
    NoteWindowBoundsChangedByUser(pw_, {static_cast<i16>(y), static_cast<i16>(x),
                                        static_cast<i16>(y + h), static_cast<i16>(x + w)});
    if (gl && gDesktop) gDesktop->PlaceGL(pw_, this);
}

// Whether the window manager has placed the window just shown: it shows it (the window is
// viewable: its frame is mapped). A window it placed elsewhere than where the content asked
// to be (the model's place: while the window is placed, the reported steps do not change it)
// is put back there, once, and is placed when the window manager has answered that;
// where it stands then is its place (a window manager may keep a window elsewhere, on the
// screen). *x, *y: the content's place, when placed.
bool ProgramWindow::Placed(int *x, int *y) {
    if (!fl_display || !shown()) return false;
    const ::Window xid = fl_xid(this);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(fl_display, xid, &a) || a.map_state != IsViewable) return false;
    int atX = 0, atY = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(fl_display, xid, a.root, 0, 0, &atX, &atY, &child)) return false;
    const Rect &asked = pw_->spec.bounds;
    if ((atX != asked.left || atY != asked.top) && !putBack_) {
        putBack_ = true;
        XMoveWindow(fl_display, xid, asked.left, asked.top);
        XFlush(fl_display);
        return false;
    }
    placing_ = false;
    Fl_Widget::x(atX); // the toolkit's idea of the place: what it read at the last step
    Fl_Widget::y(atY);
    *x = atX;
    *y = atY;
    return true;
}

// Where a window stands, from the X events of the window manager. The toolkit reads a
// window's place from the X server (its corner on the screen, wherever its frame stands at
// that moment) at each ConfigureNotify and at each MapNotify of the window, and hands it to
// the window's resize; the window manager may be moving the frame on its own then. openbox
// brings a minimised window back (Alt+Tab, a pager's request) by mapping the window with its
// frame at the icon's spot, telling the window its place (a synthetic ConfigureNotify, in
// root coordinates: ICCCM 4.1.5) and moving the frame from the icon's spot to that place
// over 0.15 s. The places read on the way were taken for moves of the user's: the 3D view
// came back with most of it below the screen, and the tool window, which follows the view,
// went down with it. So, as other toolkits do, a synthetic ConfigureNotify gives the place
// the window manager told, and a map is no move: the window keeps the place it had (the
// window manager tells a new place with a ConfigureNotify). A window's own ConfigureNotify
// (sent when the window manager resizes it) gives the place in its frame: the toolkit's
// reading stands. The hook sees each X event before the toolkit handles it, and what it
// notes holds for that event alone.
int WindowManagerReport(void *event, void *) {
    const XEvent *e = static_cast<const XEvent *>(event);
    gEventPlace = {};
    if (e->type == ConfigureNotify && e->xconfigure.send_event)
        gEventPlace = {e->xconfigure.window, true, e->xconfigure.x, e->xconfigure.y};
    else if (e->type == MapNotify)
        gEventPlace = {e->xmap.window, false, 0, 0};
    return 0; // the toolkit handles the event as before, with the place noted
}

void GlWindow::SwapShowingFrame() {
    const int width = w(), height = h();
    if ((mode() & FL_STEREO) || width <= 0 || height <= 0) {
        DropKeptFrame(); // the two frames of a stereo window are not kept
    } else {
        GLint pack = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // An error left by the drawing is not the read's: it is taken off first.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
        glReadBuffer(GL_BACK);
        readBack_.resize(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, readBack_.data());
        glPixelStorei(GL_PACK_ALIGNMENT, pack);
        if (glGetError() == GL_NO_ERROR)
            KeepFrame(width, height);
        else
            DropKeptFrame();
    }
    swap_buffers();
}

void GlWindow::KeepFrame(int width, int height) {
    if (!fl_display || !shown()) return;
    // Only a visual whose pixels are the BGRA bytes read back (X's 24-bit TrueColor, with or
    // without alpha) takes the frame as it is.
    const auto bgra = [](const XWindowAttributes &a) {
        return (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000 &&
               a.visual->green_mask == 0xFF00 && a.visual->blue_mask == 0xFF;
    };
    if (!frame_.Ensure(fl_xid(this), width, height, bgra)) return;
    const size_t row = static_cast<size_t>(width) * 4;
    topDown_.resize(row * height);
    for (int r = 0; r < height; ++r) {
        u8 *to = topDown_.data() + row * r;
        std::memcpy(to, readBack_.data() + row * (height - 1 - r), row);
        for (size_t x = 3; x < row; x += 4)
            to[x] = 0xFF; // opaque, for a visual with alpha
    }
    XImage *image =
        XCreateImage(fl_display, frame_.VisualOf(), static_cast<unsigned>(frame_.Depth()), ZPixmap,
                     0, reinterpret_cast<char *>(topDown_.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, static_cast<int>(row));
    if (!image) {
        DropKeptFrame();
        return;
    }
    image->byte_order = LSBFirst; // B, G, R, A in memory: 0xAARRGGBB, least byte first
    XPutImage(fl_display, frame_.Pixmap(), frame_.Gc(), image, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr; // the buffer is ours
    XDestroyImage(image);
    XFlush(fl_display);
}

int GlWindow::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
        if (event == FL_PUSH) parent_->take_focus();
        return HandleInput(parent_->Model(), event, x(), y());
    case FL_ENTER:
    case FL_LEAVE:
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    default:
        return Fl_Gl_Window::handle(event);
    }
}

int MenuBarWindow::handle(int event) {
    if (event == FL_KEYBOARD || event == FL_KEYUP) {
        if (Fl::modal()) return Fl_Window::handle(event);
        // Keys typed while the menu bar has the focus belong to the front window.
        u8 c = CharCode();
        if (c == 0) return Fl_Window::handle(event);
        EventRecord e;
        e.what = event == FL_KEYBOARD ? kKeyDown : kKeyUp;
        e.message = c;
        e.modifiers = Mods(Fl::event_state());
        e.window = FrontWindow();
        TranslateMenuKey(&e);
        PostEvent(e);
        return 1;
    }
    return Fl_Window::handle(event);
}

// The menu bar's strip is as tall as the frame takes it to be: the frame places its first
// windows' content 40 pixels down, below the bar and a window manager's 20-pixel title bar,
// so a taller strip would cover the top of those title bars.
constexpr int kMenuBarHeight = 20;

// Shows the menu bar as a desktop shows its panel: the window manager is told what the bar
// is before it first looks at the window, so that it never covers the bar. A dock
// (_NET_WM_WINDOW_TYPE_DOCK: no frame), kept above the other windows (_NET_WM_STATE_ABOVE),
// whose strip from the screen's top down to its bottom edge and across its width is
// reserved (_NET_WM_STRUT_PARTIAL, and _NET_WM_STRUT for managers that know only that): a
// maximised window leaves that strip free. FLTK makes and maps the window in one call, so
// the X server is held (no other client runs) from before the map until the properties are
// set; set after the map, a manager could have taken it as a plain window.
// Every atom named under the hold is interned first (Xlib keeps them, so FLTK's and Xlib's
// own look-ups of them ask the server nothing): nothing under the hold waits for a reply,
// the whole run of requests goes out in one flush and the server serves it at once. A hold
// across a reply lasted as long as a loaded machine kept this process from running, and
// froze every other client meanwhile (a key typed then repeated by itself).
void ShowMenuBarAsPanel(Fl_Window *bar) {
    enum { kType, kDock, kState, kAbove, kStrutPartial, kStrut };
    const char *names[] = {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE", "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT",
                           // FLTK's and XSetWMProperties' own for the window
                           "_NET_WM_STATE_SKIP_TASKBAR", "WM_LOCALE_NAME"};
    Atom atoms[std::size(names)];
    XInternAtoms(fl_display, const_cast<char **>(names), static_cast<int>(std::size(names)), False,
                 atoms);
    XGrabServer(fl_display);
    bar->show();
    const ::Window xid = fl_xid(bar);
    const auto set = [xid](Atom property, Atom type, int mode, const void *data, int count) {
        XChangeProperty(fl_display, xid, property, type, 32, mode,
                        static_cast<const unsigned char *>(data), count);
    };
    set(atoms[kType], XA_ATOM, PropModeReplace, &atoms[kDock], 1);
    set(atoms[kState], XA_ATOM, PropModeAppend, &atoms[kAbove], 1); // after FLTK's own states
    // Reserved from the top edge: down to the bar's bottom, from its first to its last
    // column (left, right, top, bottom; then the first and last pixel along each edge).
    const long top = bar->y() + bar->h(), first = bar->x(), last = bar->x() + bar->w() - 1;
    const long strut[12] = {0, 0, top, 0, 0, 0, 0, 0, first, last, 0, 0};
    set(atoms[kStrutPartial], XA_CARDINAL, PropModeReplace, strut, 12);
    set(atoms[kStrut], XA_CARDINAL, PropModeReplace, strut, 4);
    XUngrabServer(fl_display);
    XFlush(fl_display);
}

// The menu bar shows when the program first waits for events, its start-up done and its
// menus built (a check runs before each wait): a bar shown at once took keys while the
// program was still starting, which came back to it as choices after its first windows.
void ShowMenuBarWhenWaiting(void *bar) {
    Fl::remove_check(ShowMenuBarWhenWaiting, bar);
    ShowMenuBarAsPanel(static_cast<Fl_Window *>(bar));
}

void BarClosed(Fl_Widget *, void *) {
    PostEvent(kHighLevelEvent, kAEQuitApplication);
}

// Timers must also run while FLTK itself loops (menus, choosers, the colour picker).
void TimerTickThunk(void *) {
    RunDueTimers();
    Fl::repeat_timeout(1.0 / 30.0, TimerTickThunk);
}

} // namespace

bool InstallDesktopPlatform(int argc, char **argv) {
    (void)argc;
    (void)argv;
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    if (!fl_display) {
        // FLTK ends the process when it cannot open the display: open it first ourselves.
        Display *d = XOpenDisplay(nullptr);
        if (!d) return false;
        fl_open_display(d);
    }
    Fl::visual(FL_RGB);
    auto backend = std::make_unique<DesktopBackend>();
    DesktopBackend *b = backend.get();
    InstallBackend(std::move(backend));
    gDesktop = b;
    int x, y, w, h;
    Fl::screen_xywh(x, y, w, h, 0);
    b->barWindow = new MenuBarWindow(std::min(w, 1280), kMenuBarHeight);
    b->barWindow->position(x, y);
    b->bar = new Fl_Menu_Bar(0, 0, b->barWindow->w(), kMenuBarHeight);
    b->barWindow->end();
    b->barWindow->callback(BarClosed);
    // A strip along the top of the screen, like a desktop's own menu bar: no frame (FLTK
    // would also push a framed window down to keep its title bar on the screen).
    b->barWindow->clear_border();
    b->RebuildMenuBar();
    Fl::add_check(ShowMenuBarWhenWaiting, b->barWindow);
    Fl::add_system_handler(WindowManagerReport, nullptr);
    Fl::event_dispatch(DesktopBackend::Dispatch);
    Fl::add_timeout(1.0 / 30.0, TimerTickThunk);
    return true;
}

} // namespace ormex
