// The progress window "Completion" of long operations, with Esc / Command-period to stop,
// and LongJob, the one road every long loop takes to show its progress and hear a stop.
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

// The message of a search through combinations (the exhaustive side-chain search): its text
// carries the bar's counts, "Combination 48,213 of 1,477,423,584", so that a search whose
// total is too large for the bar to move visibly still shows its work at every update
// (counts of 10^15 and beyond are written as 1.2e17).
constexpr u16 kCombinationsMessage = 40;

// The text the window shows for a message number (0: "KBytes Downloaded: ...";
// kCombinationsMessage: the combinations tried), into a 256-byte buffer.
void ProgressText(u16 msgIndex, f64 total, f64 done, char *out);

// libcurl progress callbacks (download and upload): 0 to go on, 1 to stop the transfer
// (the window is then closed).
int my_curl_progress_callback(void *clientp, double dltotal, double dlnow, double ultotal,
                              double ulnow);
int my_curl_uploadprogress_callback(void *clientp, double dltotal, double dlnow, double ultotal,
                                    double ulnow);

// Closes the progress window when open (the caller that opened it).
void CloseProgressWindow();

// A long job: a scope object that every loop that may run for long polls once a step.
//
//   LongJob job(message);
//   for (i = 0; i < n; ++i) {
//       if (job.Cancelled(n, i)) break; // Esc, Command-period or a quit signal
//       ...
//   }
//
// - A pending quit signal (SIGTERM, SIGINT, SIGHUP) stops the job at the next poll, shown
//   or not, so that the program can go the way of Quit at once, and notes that the signal
//   stopped it (NoteStoppedByQuitSignal: the run's exit status says so). A job that goes on
//   whatever is asked polls with Progress and notes nothing: the save that keeps the
//   unsaved layers on the way out is one.
// - The progress window is updated at most every kLongJobIntervalMs of real time, read on a
//   monotonic clock: the tick clock stands still in headless runs while a computation runs.
//   The first update (which opens the window) comes one interval after the job began, so
//   short jobs never show it. Esc and Command-period are heard at these updates.
// - The job owns the window unless an outer job (or an outer caller) had it open or is
//   running: the owner closes it when its scope ends.
// - A stop is final: every later poll answers true.
// - Esc heard by a job inside another (which took the key from the queue) stops every job
//   around it at its next poll: the user stops the whole operation.
constexpr i64 kLongJobIntervalMs = 500;

class LongJob {
  public:
    // What the job shows: the window (Esc heard at its updates), no window but Esc heard at
    // the same pace (a redraw), or nothing (a job run inside another computation). A quit
    // signal stops every kind.
    enum Show : u8 { kWindow, kKeysOnly, kSilent };
    explicit LongJob(u16 message, Show show = kWindow);
    // The same, kWindow when show else kSilent.
    LongJob(u16 message, bool show) : LongJob(message, show ? kWindow : kSilent) {}
    // For a computation that runs alone or inside another job: the window when none is shown
    // yet (an outer job that has not shown its own gets it with this job's text), else the
    // keys alone (the outer job's window keeps its text).
    static Show WindowUnlessShown() { return ProgressBar.window ? kKeysOnly : kWindow; }
    ~LongJob();
    LongJob(const LongJob &) = delete;
    LongJob &operator=(const LongJob &) = delete;

    // True when the job must stop. `total` and `done` size the bar.
    bool Cancelled(f64 total, f64 done);
    // The bar only, for a job that goes on to its end whatever is asked (a save, which a quit
    // signal lets finish): a quit signal does not count it as stopped.
    void Progress(f64 total, f64 done);
    // The same, showing another message from now on.
    bool Cancelled(u16 message, f64 total, f64 done);
    // Ends the job before its scope does: closes the window when this job owns it (before
    // the job's results or messages are shown).
    void End();
    // Whether a poll answered stop.
    bool Stopped() const { return stopped_; }
    // Whether the stop came from a quit signal (the caller then says nothing more).
    bool QuitAsked() const;

  private:
    u16 message_;
    Show show_;
    bool owner_;
    bool stopped_ = false;
    bool runsToItsEnd_ = false; // Progress: the job never stops
    i64 nextUpdate_;
};

// The clock of LongJob in milliseconds (a monotonic clock); tests put their own (nullptr:
// the real one back).
void SetLongJobClock(i64 (*nowMs)());

} // namespace ormex
