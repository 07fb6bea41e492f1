// A helper of the end-to-end runs (e2e_lib.bash): one process that stays connected to the
// run's X server and answers, one line per request on its standard input, what the runs ask
// many times a second while they wait for the program. Requests:
//     sum WINDOW        (a window id, decimal or 0x hex, or "root")
// is answered with a digest of the window's pixels (as `xwd -id WINDOW | md5sum` would tell
// two pictures apart), or "none" when the window cannot be read (closed meanwhile);
//     sum WINDOW X Y W H
// the same of the part of the window W x H pixels from (X, Y) (cut to the window), "none"
// when nothing of it is in the window;
//     search REGEX
// with the ids (decimal, space-separated: the root window, then the window tree level by
// level) of the visible windows whose name matches the extended regular expression REGEX,
// case ignored, as `xdotool search --onlyvisible --name REGEX` lists them (a window without
// a name counts as named ""; "error" when REGEX is not a valid expression);
//     box WINDOW
// with "X Y W H", the window's place on the screen (its top left corner, outside its border)
// and size, as xwininfo's "Absolute upper-left X/Y", "Width" and "Height" give them, or
// "none";
//     extents WINDOW
// with "LEFT RIGHT TOP BOTTOM", the frame a window manager put around the window
// (_NET_FRAME_EXTENTS), or "" when it has none;
//     mapped WINDOW
// with the window's map state as xwininfo names it ("IsViewable", "IsUnviewable",
// "IsUnMapped"), or "none";
//     watch maps
// with "ok", from when on the probe notes each window mapped on the screen without a
// window manager (override-redirect: a menu, a pop-up), with the moment it learnt of it (the
// clock's time in microseconds, as bash's EPOCHREALTIME without its point); the notes before
// are dropped;
//     maps
// with those noted since "watch maps", "WINDOW:MICROSECONDS" each, first mapped first ("" when
// none yet). Between requests the probe waits for the server's events as well as for the next
// request, so the moment is when the server told of the map, not when it was asked. Starting xwd
// and md5sum, xdotool or xwininfo for every look cost a process start each, tens of milliseconds of
// a processor on a loaded machine, most of it the kernel's; here a look is a request to the server.
// The program ends at the end of its input or when the server goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <poll.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool gXError = false;

int RecordError(Display *, XErrorEvent *) {
    gXError = true;
    return 0;
}

// FNV-1a over the 64-bit words (then the bytes left) of each row's pixels; the padding at
// the end of a row is not part of the picture.
std::uint64_t Digest(const XImage &image) {
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.bits_per_pixel / 8;
    for (int y = 0; y < image.height; ++y) {
        const auto *row = reinterpret_cast<const unsigned char *>(image.data) +
                          static_cast<std::size_t>(y) * image.bytes_per_line;
        std::size_t x = 0;
        for (; x + 8 <= rowBytes; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + x, 8);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; x < rowBytes; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

// The window named by a request ("root", decimal or 0x hex), or 0.
Window WindowOf(Display *display, const std::string &which) {
    if (which == "root") return DefaultRootWindow(display);
    char *end = nullptr;
    const unsigned long id = std::strtoul(which.c_str(), &end, 0);
    if (end == which.c_str() || *end != '\0') return 0;
    return static_cast<Window>(id);
}

// The digest of the window's pixels (of its part "X Y W H" after the window, when given) as
// text, or "none".
std::string PictureSum(Display *display, const std::string &request) {
    const std::string which = request.substr(0, request.find(' '));
    const Window window = WindowOf(display, which);
    if (!window) return "none";
    gXError = false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || gXError) return "none";
    if (attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
        return "none";
    int x = 0, y = 0, w = attributes.width, h = attributes.height;
    if (which.size() < request.size()) {
        if (std::sscanf(request.c_str() + which.size(), "%d %d %d %d", &x, &y, &w, &h) != 4)
            return "none";
        // Cut to the window.
        if (x < 0) w += x, x = 0;
        if (y < 0) h += y, y = 0;
        w = std::min(w, attributes.width - x);
        h = std::min(h, attributes.height - y);
        if (w <= 0 || h <= 0) return "none";
    }
    attributes.width = w;
    attributes.height = h;
    XImage *image = XGetImage(display, window, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image || gXError) {
        if (image) XDestroyImage(image);
        return "none";
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx-%dx%d",
                  static_cast<unsigned long long>(Digest(*image)), attributes.width,
                  attributes.height);
    XDestroyImage(image);
    return text;
}

// Whether the window's name (WM_NAME; none counts as "") matches the expression.
bool NameMatches(Display *display, Window window, const regex_t &expression) {
    XTextProperty property{};
    bool matches = false;
    if (XGetWMName(display, window, &property) && property.nitems > 0) {
        char **names = nullptr;
        int count = 0;
        if (XmbTextPropertyToTextList(display, &property, &names, &count) >= Success && names) {
            for (int i = 0; i < count && !matches; ++i)
                matches = regexec(&expression, names[i], 0, nullptr, 0) == 0;
            XFreeStringList(names);
        }
    } else {
        matches = regexec(&expression, "", 0, nullptr, 0) == 0;
    }
    if (property.value) XFree(property.value);
    return matches;
}

bool Viewable(Display *display, Window window) {
    XWindowAttributes attributes;
    gXError = false;
    return XGetWindowAttributes(display, window, &attributes) && !gXError &&
           attributes.map_state == IsViewable;
}

// The matching windows below the window, each level of the tree before the next one down:
// the children that match, bottom of the stack first, then the same below each child.
void FindWindows(Display *display, Window window, const regex_t &expression,
                 std::vector<Window> *found) {
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    gXError = false;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count) || gXError) {
        if (children) XFree(children);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        if (Viewable(display, children[i]) && NameMatches(display, children[i], expression))
            found->push_back(children[i]);
    for (unsigned i = 0; i < count; ++i)
        FindWindows(display, children[i], expression, found);
    if (children) XFree(children);
}

std::string Search(Display *display, const std::string &pattern) {
    regex_t expression;
    if (regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0)
        return "error";
    // The root window first (it has no name), then the tree below it.
    std::vector<Window> found;
    const Window root = DefaultRootWindow(display);
    if (Viewable(display, root) && NameMatches(display, root, expression)) found.push_back(root);
    FindWindows(display, root, expression, &found);
    regfree(&expression);
    std::string answer;
    for (Window window : found) {
        if (!answer.empty()) answer += ' ';
        answer += std::to_string(window);
    }
    return answer;
}

std::string Box(Display *display, const std::string &which) {
    const Window window = WindowOf(display, which);
    if (!window) return "none";
    XWindowAttributes attributes;
    gXError = false;
    if (!XGetWindowAttributes(display, window, &attributes) || gXError) return "none";
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, -attributes.border_width,
                               -attributes.border_width, &x, &y, &child) ||
        gXError)
        return "none";
    return std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(attributes.width) +
           ' ' + std::to_string(attributes.height);
}

std::string Extents(Display *display, const std::string &which) {
    const Window window = WindowOf(display, which);
    if (!window) return "";
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    gXError = false;
    std::string answer;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        !gXError && type == XA_CARDINAL && format == 32 && count == 4) {
        const auto *values = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            answer += (i ? " " : "") + std::to_string(values[i]);
    }
    if (data) XFree(data);
    return answer;
}

std::string MapState(Display *display, const std::string &which) {
    const Window window = WindowOf(display, which);
    if (!window) return "none";
    XWindowAttributes attributes;
    gXError = false;
    if (!XGetWindowAttributes(display, window, &attributes) || gXError) return "none";
    switch (attributes.map_state) {
    case IsViewable:
        return "IsViewable";
    case IsUnviewable:
        return "IsUnviewable";
    default:
        return "IsUnMapped";
    }
}

// The maps of override-redirect windows noted since "watch maps".
bool gWatchingMaps = false;
std::string gMaps;

// The server's events read so far: the maps noted with the clock's time now.
void TakeEvents(Display *display) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (!gWatchingMaps || event.type != MapNotify || !event.xmap.override_redirect ||
            event.xmap.event != DefaultRootWindow(display))
            continue;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
        if (!gMaps.empty()) gMaps += ' ';
        gMaps += std::to_string(event.xmap.window) + ':' + std::to_string(us);
    }
}

std::string WatchMaps(Display *display) {
    TakeEvents(display);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    // What the server sent before it took the selection is no map of the watch.
    gWatchingMaps = false;
    TakeEvents(display);
    gWatchingMaps = true;
    gMaps.clear();
    return "ok";
}

std::string Answer(Display *display, const std::string &request) {
    if (request.rfind("sum ", 0) == 0) return PictureSum(display, request.substr(4));
    if (request.rfind("search ", 0) == 0) return Search(display, request.substr(7));
    if (request.rfind("box ", 0) == 0) return Box(display, request.substr(4));
    if (request.rfind("extents ", 0) == 0) return Extents(display, request.substr(8));
    if (request == "watch maps") return WatchMaps(display);
    if (request == "maps") return gMaps;
    if (request.rfind("mapped ", 0) == 0) return MapState(display, request.substr(7));
    return "error";
}

} // namespace

int main() {
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "e2e_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(RecordError);
    // A picture's block (5 MB for the screen) goes back to the heap and serves the next
    // look: mapped afresh for each, its pages were handed out and cleared by the kernel
    // every time.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The requests are read from the descriptor itself (no stdio buffer that poll cannot see),
    // while the server's events are taken as they come.
    std::string input;
    for (;;) {
        std::size_t end;
        while ((end = input.find('\n')) != std::string::npos) {
            std::string request = input.substr(0, end);
            input.erase(0, end + 1);
            if (!request.empty() && request.back() == '\r') request.pop_back();
            const std::string answer = Answer(display, request);
            std::printf("%s\n", answer.c_str());
            std::fflush(stdout);
        }
        TakeEvents(display);
        pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLERR | POLLHUP)) break;
        if (fds[1].revents & POLLIN) TakeEvents(display);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[256];
            const ssize_t got = read(0, chunk, sizeof chunk);
            if (got <= 0) break;
            input.append(chunk, static_cast<std::size_t>(got));
        }
    }
    XCloseDisplay(display);
    return 0;
}
