// The watch every remote transfer runs under, web services and download server alike: the
// bounds of its kind (gTransferLimits: the largest reply, the stall and the overall
// time-outs), the user's Esc and the program's quit signal.
//
// A transfer makes one TransferGuard when it starts, calls Check with the bytes moved so far
// at least every kTransferPollMs while it waits for its peer (a wait is never longer than
// SliceMs), and stops as soon as Check answers something other than kTransferGoOn. It then
// keeps nothing it received; Message says why it stopped when a bound stopped it.
#pragma once
#include <chrono>
#include <string>

#include "platform/types.h"
#include "settings/settings.h"

namespace ormex {

// How often a transfer looks at the clock, Esc and the quit signal while it waits (ms): a
// quit signal ends any transfer well within 2 s.
constexpr int kTransferPollMs = 100;

enum TransferStop : u8 {
    kTransferGoOn = 0,
    kTransferCancelled = 1, // Esc, Command-period, the progress window, or a quit signal
    kTransferTooLarge = 2,  // the reply passed the kind's largest size
    kTransferStalled = 3,   // less than kTransferStallFloorBytes moved in the stall time
    kTransferTimedOut = 4,  // the whole transfer took longer than the overall time-out
};

// Whether the user or the program asks the running transfer to stop now: Esc or
// Command-period is the next key typed (it is taken; any other key is left for the
// program), or a quit signal arrived. Every transfer polls through this one function.
bool TransferStopRequested();

// The plural name of what a kind fetches, for messages ("structure files").
const char *TransferKindName(TransferKind kind);
// The largest reply of a kind in bytes (gTransferLimits; a bound of 0 counts as 1 MB), and
// the size in megabytes that messages give.
u64 TransferMaxBytes(TransferKind kind);
u32 TransferMaxMB(TransferKind kind);

// How many transfers of the run were stopped by Esc, the progress window's cancel or a quit
// signal: an import compares it before and after, so that a transfer the user stopped is not
// said to have failed (ReportFailedTransfer, core/write_failures.h).
u32 TransfersStoppedByUser();

// What the user (or a script) asked the servers for that did not come, said with its
// message `text`: a failed transfer (ReportFailedTransfer: a run without a screen ends with a
// failure status), unless a transfer was stopped by the user since `stopsBefore` (the value of
// TransfersStoppedByUser when the work began), which is only said. Every road of the remote
// services that ends what was asked for in failure says it through this one function.
void SayTransferFailed(const std::string &text, u32 stopsBefore);

class TransferGuard {
  public:
    using Clock = std::chrono::steady_clock;
    explicit TransferGuard(TransferKind kind);

    TransferKind Kind() const { return kind_; }
    // The largest reply of the kind, in bytes.
    u64 MaxBytes() const { return maxBytes_; }
    // Whether a reply of that many bytes passes the largest size (the stop is then kept).
    bool OverCap(u64 received);
    // Looks at the clock, Esc and the quit signal with the bytes moved so far (sent and
    // received): the reason to stop, kTransferGoOn to go on. A stop, once found, is kept.
    TransferStop Check(u64 moved);
    // Records a stop found by the transfer itself (the progress window's cancel). A cancel
    // while a quit signal is pending is a stop by the signal (NoteStoppedByQuitSignal).
    void Stop(TransferStop why);
    TransferStop Stopped() const { return stop_; }
    // How long a wait for the peer may last before the next Check (ms, at least 1).
    int SliceMs() const;
    // The message of a stop by a bound (size, stall, overall time); empty for a cancel or
    // no stop.
    std::string Message() const;

  private:
    TransferKind kind_;
    u64 maxBytes_;
    Clock::duration stall_;
    Clock::time_point deadline_;
    Clock::time_point lastProgress_;
    u64 progressMark_ = 0;
    Clock::time_point nextPoll_;
    TransferStop stop_ = kTransferGoOn;
};

} // namespace ormex
