// The progress window.
#include "core/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ormex {

ProgressRecord ProgressBar;

namespace {

// Takes at most one pending key-down; true when it asks to stop (Esc, Command-period).
bool TakeStopKey() {
    // A program asked to quit (a signal) stops the operation as Esc would.
    if (QuitSignalPending()) return true;
    const u32 mask = EventMask(kKeyDown) | EventMask(kAutoKey);
    EventRecord e;
    if (!EventAvail(mask, &e)) return false;
    WaitNextEvent(mask, &e, 0); // the key is consumed whatever it is
    const u8 ch = static_cast<u8>(e.message & 0xFF);
    return ch == kEscapeCharCode || (ch == '.' && (e.modifiers & kCmdKey));
}

void DrawLabelAndFrame(Canvas &c, const char *text) {
    c.PenNormal();
    c.SetForeColor(RGBColor{0, 0, 0});
    c.MoveTo(16, 18);
    c.DrawString(text);
    c.FrameRect(kProgressFrame);
}

i64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A count for the window's text: its digits in groups of three ("1,477,423,584"), or from
// 10^15 on a mantissa and a power of ten ("1.2e17").
std::string FormatCount(f64 n) {
    if (!(n >= 0) || !std::isfinite(n)) n = 0; // NaN and infinities name no count
    char text[32];
    if (n >= 1e15) {
        std::snprintf(text, sizeof text, "%.1e", n); // "1.2e+17"
        std::string s = text;
        const std::size_t e = s.find('e');
        return s.substr(0, e + 1) + std::to_string(std::atoi(s.c_str() + e + 1));
    }
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::trunc(n)));
    const std::string digits = text;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Whether the message's text shows the counts: the window is then drawn afresh at each update.
bool TextCarriesCounts(u16 msgIndex) {
    return msgIndex == 0 || msgIndex == kCombinationsMessage;
}

i64 (*gLongJobClock)() = &SteadyMs;
int gLongJobDepth = 0;       // LongJob scopes alive
bool gKeyStopInside = false; // a job stopped by a key while others enclosed it

} // namespace

void ProgressText(u16 msgIndex, f64 total, f64 done, char *out) {
    if (msgIndex == 0) {
        const long long d = static_cast<long long>(std::trunc(done)) / 1024;
        if (total != 0) {
            const long long t = static_cast<long long>(std::trunc(total)) / 1024;
            std::snprintf(out, 256, "KBytes Downloaded: %lld of %lld", d, t);
        } else {
            std::snprintf(out, 256, "KBytes Downloaded: %lld", d);
        }
        return;
    }
    if (msgIndex == kCombinationsMessage) {
        std::snprintf(out, 256, "Combination %s of %s", FormatCount(done).c_str(),
                      FormatCount(total).c_str());
        return;
    }
    MyGetIndString(out, msgIndex);
}

int DoProgressDlog(u16 msgIndex, f64 total, f64 done) {
    if (TakeStopKey()) return 1;
    ProgressRecord &p = ProgressBar;
    char text[256];
    ProgressText(msgIndex, total, done, text);
    if (!p.window || TextCarriesCounts(msgIndex) || msgIndex != p.messageNumber) {
        if (!p.window) {
            WindowSpec desc;
            desc.title = "Completion";
            desc.bounds = Rect{kProgressTop, kProgressLeft, kProgressTop + kProgressHeight,
                               kProgressLeft + kProgressWidth};
            desc.style = kPlainWindow;
            desc.closeBox = true;
            desc.visible = true;
            desc.inFront = true;
            p.window = NewWindow(desc);
            if (!p.window) return 0;
            p.content = Rect{0, 0, kProgressHeight, kProgressWidth};
        }
        p.barRect = kProgressFrame;
        p.messageNumber = msgIndex;
        if (Canvas *c = GetWindowCanvas(p.window)) {
            c->EraseRect(Rect{0, 0, kProgressHeight, kProgressWidth});
            DrawLabelAndFrame(*c, text);
        }
        p.barRect.top += 3;
        p.barRect.bottom -= 3;
        // A total of 0 or less has no bar: nothing would divide it sensibly.
        p.pixelsPerUnit = total > 0 ? (kProgressFrame.right - kProgressFrame.left) / total : 0.0;
        p.barOrigin = kProgressFrame.left;
        p.barRect.right = kProgressFrame.left;
    }
    // Step: paint only the newly reached piece of the bar, never past the frame. The product
    // may fall a rounding error short of a whole pixel (304 / 263 x 263 is 303.99...): the
    // bar ends full when the count reaches its total.
    p.barRect.left = p.barRect.right;
    f64 reach = std::trunc(done * p.pixelsPerUnit + 1e-9) + p.barOrigin;
    if (!(reach >= p.barOrigin)) reach = p.barOrigin; // also NaN
    if (reach > kProgressFrame.right) reach = kProgressFrame.right;
    p.barRect.right = static_cast<i16>(reach);
    if (Canvas *c = GetWindowCanvas(p.window)) {
        DrawLabelAndFrame(*c, text);
        if (p.barRect.right > p.barRect.left) c->PaintRect(p.barRect);
    }
    return 0;
}

void CloseProgressWindow() {
    if (!ProgressBar.window) return;
    DisposeWindow(ProgressBar.window);
    ProgressBar.window = nullptr;
    ProgressBar.hScrollBar = nullptr;
    ProgressBar.vScrollBar = nullptr;
}

void SetLongJobClock(i64 (*nowMs)()) {
    gLongJobClock = nowMs ? nowMs : &SteadyMs;
}

LongJob::LongJob(u16 message, Show show)
    : message_(message), show_(show), owner_(gLongJobDepth == 0 && !ProgressBar.window),
      nextUpdate_(gLongJobClock() + kLongJobIntervalMs) {
    ++gLongJobDepth;
}

LongJob::~LongJob() {
    --gLongJobDepth;
    if (gLongJobDepth == 0) gKeyStopInside = false;
    End();
}

void LongJob::End() {
    if (owner_) CloseProgressWindow();
    owner_ = false;
}

bool LongJob::Cancelled(f64 total, f64 done) {
    if (stopped_) return true;
    if (QuitSignalPending()) {
        if (!runsToItsEnd_) NoteStoppedByQuitSignal();
        return stopped_ = true;
    }
    // Esc heard by a job inside this one (which took the key) stops this one too.
    if (gKeyStopInside && !runsToItsEnd_) return stopped_ = true;
    const i64 now = gLongJobClock();
    if (now < nextUpdate_) return false;
    nextUpdate_ = now + kLongJobIntervalMs;
    switch (show_) {
    case kWindow:
        stopped_ = DoProgressDlog(message_, total, done) == 1;
        break;
    case kKeysOnly:
        stopped_ = TakeStopKey();
        break;
    case kSilent:
        break;
    }
    if (stopped_ && !runsToItsEnd_ && gLongJobDepth > 1) gKeyStopInside = true;
    return stopped_;
}

bool LongJob::Cancelled(u16 message, f64 total, f64 done) {
    if (message != message_) {
        message_ = message;
        // A window already shown takes the new text at once.
        if (show_ == kWindow && ProgressBar.window && !stopped_ && !QuitSignalPending())
            nextUpdate_ = gLongJobClock();
    }
    return Cancelled(total, done);
}

void LongJob::Progress(f64 total, f64 done) {
    runsToItsEnd_ = true;
    static_cast<void>(Cancelled(total, done));
}

bool LongJob::QuitAsked() const {
    return stopped_ && QuitSignalPending();
}

int my_curl_progress_callback(void *, double dltotal, double dlnow, double, double) {
    if (DoProgressDlog(0, dltotal, dlnow) == 1) {
        CloseProgressWindow();
        return 1;
    }
    return 0;
}

int my_curl_uploadprogress_callback(void *, double, double, double ultotal, double ulnow) {
    if (DoProgressDlog(0, ultotal, ulnow) == 1) {
        CloseProgressWindow();
        return 1;
    }
    return 0;
}

} // namespace ormex
