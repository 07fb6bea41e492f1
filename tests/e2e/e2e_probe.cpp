// A helper of the end-to-end runs (e2e_lib.bash): one process that stays connected to the
// run's X server and answers, one line per request on its standard input, what the runs ask
// many times a second while they wait for the program to come to rest. A request
//     sum WINDOW        (a window id, decimal or 0x hex, or "root")
// is answered with a digest of the window's pixels (as `xwd -id WINDOW | md5sum` would tell
// two pictures apart), or "none" when the window cannot be read (closed meanwhile). Starting
// xwd and md5sum for every look cost about 0.2 s of a processor each on a loaded machine, most
// of it the kernel's work to start processes and copy the picture through a pipe; here a look
// is one request to the server. The program ends at the end of its input or when the server
// goes away.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The digest of the window's pixels as text, or "none".
std::string PictureSum(Display *display, const std::string &which) {
    Window window = DefaultRootWindow(display);
    if (which != "root") {
        char *end = nullptr;
        const unsigned long id = std::strtoul(which.c_str(), &end, 0);
        if (end == which.c_str() || *end != '\0' || id == 0) return "none";
        window = static_cast<Window>(id);
    }
    gXError = false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || gXError) return "none";
    if (attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
        return "none";
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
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
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string request(line);
        while (!request.empty() && (request.back() == '\n' || request.back() == '\r'))
            request.pop_back();
        std::string answer = "error";
        if (request.rfind("sum ", 0) == 0) answer = PictureSum(display, request.substr(4));
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
