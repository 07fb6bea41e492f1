// The watch over one remote transfer.
#include "net/transfer_guard.h"

#include <algorithm>
#include <cstdio>

#include "core/alerts.h"
#include "core/write_failures.h"
#include "platform/platform.h"

namespace ormex {

// Peeks at the queue first and takes the event only once it proves to be a stop key, so typing
// meant for the program survives a transfer.
bool TransferStopRequested() {
    if (QuitSignalPending()) return true;
    // The stop keys of the progress window, which a transfer without one honours too. Only
    // a stop key is taken: other keys typed meanwhile wait for the program.
    const u32 mask = EventMask(kKeyDown) | EventMask(kAutoKey);
    EventRecord e;
    if (!EventAvail(mask, &e)) return false;
    const u8 ch = static_cast<u8>(e.message & 0xFF);
    if (ch != kEscapeCharCode && !(ch == '.' && (e.modifiers & kCmdKey))) return false;
    // Removes the event just peeked at; left in the queue, the same key would stop the next
    // transfer too.
    WaitNextEvent(mask, &e, 0);
    return true;
}

const char *TransferKindName(TransferKind kind) {
    switch (kind) {
    case kTransferStructure:
        return "structure files";
    case kTransferMap:
        return "maps";
    case kTransferSequence:
        return "sequences";
    case kTransferJobResult:
        return "job results";
    case kTransferProgram:
        return "the program update";
    }
    return "transfers";
}

namespace {

// A bound of 0 would stop every transfer at once: the smallest bound is 1.
u32 AtLeastOne(u32 v) {
    return std::max<u32>(v, 1);
}

// 0 takes the singular as well, because the number printed beside it goes through AtLeastOne and
// reads 1.
const char *Seconds(u32 n) {
    return n <= 1 ? "second" : "seconds";
}

// A kind outside the table borrows the job result limits, so the index stays in range.
const TransferLimits &LimitsOf(TransferKind kind) {
    return gTransferLimits[kind < kTransferKinds ? kind : kTransferJobResult];
}

} // namespace

u32 TransferMaxMB(TransferKind kind) {
    return AtLeastOne(LimitsOf(kind).maxMB);
}

u64 TransferMaxBytes(TransferKind kind) {
    // Widened before the shift: 4096 MB is 2^32 bytes, which 32 bits cannot hold.
    return static_cast<u64>(TransferMaxMB(kind)) << 20;
}

TransferGuard::TransferGuard(TransferKind kind) : kind_(kind) {
    const TransferLimits &l = LimitsOf(kind);
    maxBytes_ = TransferMaxBytes(kind);
    stall_ = std::chrono::seconds(AtLeastOne(l.stallSeconds));
    const Clock::time_point now = Clock::now();
    deadline_ = now + std::chrono::seconds(AtLeastOne(l.totalSeconds));
    lastProgress_ = now;
    // Due at once, so the first Check already looks at the keys.
    nextPoll_ = now;
}

namespace {
// Only ever grows during the run; callers compare two readings of it.
u32 gTransfersStoppedByUser = 0;
} // namespace

u32 TransfersStoppedByUser() {
    return gTransfersStoppedByUser;
}

void SayTransferFailed(const std::string &text, u32 stopsBefore) {
    if (TransfersStoppedByUser() != stopsBefore)
        ShowMessage(text.c_str(), 0);
    else
        ReportFailedTransfer(text.c_str());
}

// The first reason wins: later calls return early, so a guard adds at most one to the count of
// user stops.
void TransferGuard::Stop(TransferStop why) {
    if (stop_ != kTransferGoOn) return;
    stop_ = why;
    if (why == kTransferCancelled) ++gTransfersStoppedByUser;
    if (why == kTransferCancelled && QuitSignalPending()) NoteStoppedByQuitSignal();
}

// The limit itself still passes: at 1 MB, 1048576 bytes go on and 1048577 stop.
bool TransferGuard::OverCap(u64 received) {
    if (received <= maxBytes_) return false;
    Stop(kTransferTooLarge);
    return true;
}

TransferStop TransferGuard::Check(u64 moved) {
    if (stop_ != kTransferGoOn) return stop_;
    const Clock::time_point now = Clock::now();
    // moved is a running total, and the mark advances only after a full floor's worth of new
    // bytes. A slower trickle leaves lastProgress_ alone and ends as a stall, as does time spent
    // on lookup and connect, where moved is 0.
    if (moved >= progressMark_ + kTransferStallFloorBytes) {
        progressMark_ = moved;
        lastProgress_ = now;
    }
    // The quit flag is read at every check; the keys, which pump the event queue, at most
    // every kTransferPollMs.
    if (QuitSignalPending()) {
        Stop(kTransferCancelled);
    } else if (now >= nextPoll_) {
        nextPoll_ = now + std::chrono::milliseconds(kTransferPollMs);
        if (TransferStopRequested()) Stop(kTransferCancelled);
    }
    // Tested after the cancel, so a user's stop that coincides with an expired bound stays a
    // cancel and shows no time-out message.
    if (stop_ == kTransferGoOn && now >= deadline_) Stop(kTransferTimedOut);
    if (stop_ == kTransferGoOn && now - lastProgress_ >= stall_) Stop(kTransferStalled);
    return stop_;
}

int TransferGuard::SliceMs() const {
    const Clock::time_point now = Clock::now();
    const Clock::time_point next = std::min(
        {deadline_, lastProgress_ + stall_, now + std::chrono::milliseconds(kTransferPollMs)});
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    // With 40 ms left before a deadline the wait is 40 ms. A remainder under 1 ms truncates to 0
    // and a passed deadline gives a negative count; both become 1, since a negative poll time-out
    // would wait without end.
    return static_cast<int>(std::clamp<long long>(ms, 1, kTransferPollMs));
}

std::string TransferGuard::Message() const {
    const TransferLimits &l = LimitsOf(kind_);
    char text[256];
    switch (stop_) {
    case kTransferTooLarge:
        std::snprintf(text, sizeof text,
                      "The transfer was stopped: the server sent more than %u MB, the limit for "
                      "%s. Nothing was kept.",
                      TransferMaxMB(kind_), TransferKindName(kind_));
        return text;
    case kTransferStalled:
        std::snprintf(text, sizeof text,
                      "The transfer was stopped: almost nothing came for %u %s, the limit for "
                      "%s. Nothing was kept.",
                      AtLeastOne(l.stallSeconds), Seconds(l.stallSeconds), TransferKindName(kind_));
        return text;
    case kTransferTimedOut:
        std::snprintf(text, sizeof text,
                      "The transfer was stopped: it took longer than %u %s, the limit for %s. "
                      "Nothing was kept.",
                      AtLeastOne(l.totalSeconds), Seconds(l.totalSeconds), TransferKindName(kind_));
        return text;
    // The empty text lets Failed in the socket protocol fall back to its own message.
    default:
        return {};
    }
}

} // namespace ormex
