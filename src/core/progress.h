// The progress window "Completion" of long operations, with Esc / Command-period to stop.
//
// Calling protocol of a long operation: note whether ProgressBar.window was already set
// (a nested operation); call DoProgressDlog at most every 30 ticks with the message number,
// the total and the amount done; stop when it answers 1; at the end, when this operation
// opened the window, close it with KillWindow(&ProgressBar).
#pragma once
#include "core/alerts.h"
#include "core/window_record.h"
#include "platform/types.h"

namespace ormex {

// The progress window: a window record followed by the progress fields.
struct ProgressRecord : WindowRecord {
    u16 messageNumber = 0; // message-table index shown; 0 = a transfer (byte count)
    i16 barOrigin = 16;    // left edge of the filled bar
    f64 pixelsPerUnit = 0; // 304 / total of the current step series (0: no bar)
    Rect barRect;          // the piece of bar the next step paints
};
extern ProgressRecord ProgressBar;

// Fixed geometry of the window (content coordinates) and its place on the screen.
constexpr i16 kProgressWidth = 350;
constexpr i16 kProgressHeight = 50;
constexpr i16 kProgressLeft = 100;
constexpr i16 kProgressTop = 100;
constexpr Rect kProgressFrame{25, 16, 41, 320};

// The text the window shows for a message number (0: "KBytes Downloaded: ..."), into a
// 256-byte buffer.
void ProgressText(u16 msgIndex, f64 total, f64 done, char *out);

// libcurl progress callbacks (download and upload): 0 to go on, 1 to stop the transfer
// (the window is then closed).
int my_curl_progress_callback(void *clientp, double dltotal, double dlnow, double ultotal,
                              double ulnow);
int my_curl_uploadprogress_callback(void *clientp, double dltotal, double dlnow, double ultotal,
                                    double ulnow);

// Closes the progress window when open (the caller that opened it).
void CloseProgressWindow();

} // namespace ormex
