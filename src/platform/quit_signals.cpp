// Quitting on a signal. SIGTERM, SIGINT and SIGHUP only set a flag and write one byte into
// a pipe whose read end the back end watches, so that a wait of the desktop loop (or of a
// modal loop inside it) wakes at once. While the flag is set every wait answers a quit
// request and every modal question answers at once with its cancel item, so the program
// leaves whatever it shows and goes the way of Quit. The file-size signal is ignored, so that
// a write past the limit fails (EFBIG) and its writer says so.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/backend.h"

namespace ormex {

namespace {

volatile std::sig_atomic_t gQuitSignal = 0;
bool gStoppedWork = false; // a quit signal stopped work before it was done
bool gStopSaid = false;    // what it stopped was said
u32 gNotesAfterQuit = 0;   // notes said while a quit signal was pending
int gQuitPipe[2] = {-1, -1};
u32 gQuitPipeWatch = 0;
u32 gModalSessions = 0;

void OnQuitSignal(int signal) {
    gQuitSignal = signal;
    if (gQuitPipe[1] >= 0) {
        const char byte = 1;
        // Async-signal-safe; a full pipe already wakes the reader.
        const ssize_t n = write(gQuitPipe[1], &byte, 1);
        (void)n;
    }
}

void DrainQuitPipe(int fd, void *) {
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    if (gQuitSignal) Backend().QuitSignalArrived();
}

} // namespace

void InstallQuitSignalHandlers() {
    if (gQuitPipe[0] < 0 && pipe2(gQuitPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        gQuitPipe[0] = gQuitPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    if (gQuitPipeWatch) RemoveFdWatch(gQuitPipeWatch);
    gQuitPipeWatch = gQuitPipe[0] >= 0 ? AddFdWatch(gQuitPipe[0], DrainQuitPipe, nullptr) : 0;
}

void IgnoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

bool QuitSignalPending() {
    return gQuitSignal != 0;
}
int QuitSignalNumber() {
    return gQuitSignal;
}
void ClearQuitSignal() {
    gQuitSignal = 0;
    gStoppedWork = false;
    gStopSaid = false;
}

void NoteStoppedByQuitSignal(bool said) {
    gStoppedWork = true;
    if (said) gStopSaid = true;
}

void SayStoppedByQuitSignal(const std::string &notDone) {
    NoteStoppedByQuitSignal(true);
    Backend().SayAfterQuit("Stopped by a quit signal: " + notDone + ".");
}

void SayNoteAfterQuit(const std::string &note) {
    ++gNotesAfterQuit;
    Backend().SayAfterQuit(note);
}

u32 NotesSaidAfterQuit() {
    return gNotesAfterQuit;
}

bool StoppedByQuitSignal() {
    return gStoppedWork;
}
bool StopByQuitSignalSaid() {
    return gStopSaid;
}

u32 ModalSessionsBegun() {
    return gModalSessions;
}
void NoteModalSessionBegun() {
    ++gModalSessions;
}

} // namespace ormex
