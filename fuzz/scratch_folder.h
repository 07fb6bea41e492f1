// The scratch folder of a fuzzing run, for the targets whose readers take a path: made once
// in the temporary folder (TMPDIR, else /tmp), removed with everything in it when the program
// ends. Both libFuzzer and the plain replay (replay_main.cpp) end through exit(), which runs
// the destructor of the function-local static below; a quit signal (SIGTERM, SIGINT, SIGHUP)
// removes the folder too, then ends the program by that signal, so that its status says it
// was stopped. The benchmarks' scratch folder is one too (bench/tiled_entry.h).
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace ormex_fuzz {

namespace detail {

// The folder the quit signals remove (one per process: the first one made), and the process
// that made it.
inline char gQuitPath[4096];
inline pid_t gQuitOwner = 0;

// Removes the entry `name` of the open folder `parent` with everything in it, with system
// calls alone (what a signal handler may call). A folder is read again from its start until
// it is empty, since entries removed while it is read may move the others.
inline void RemoveEntryAt(int parent, const char *name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || depth > 24) return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    for (int pass = 0; pass < 64; ++pass) {
        alignas(8) char buffer[2048];
        bool removed = false;
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = getdents64(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
                at += entry->d_reclen;
                if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
                RemoveEntryAt(fd, entry->d_name, depth + 1);
                removed = true;
            }
        }
        if (!removed) break;
    }
    close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

inline void RemoveOnQuitSignal(int signal) {
    if (gQuitPath[0] && getpid() == gQuitOwner) RemoveEntryAt(AT_FDCWD, gQuitPath, 0);
    // The handler was reset to the default action: the signal ends the program once this
    // handler returns.
    raise(signal);
}

// Installs the handler for each quit signal whose action is the default one (an ignored
// signal stays ignored; libFuzzer installs its own handlers only where none is).
inline void RemoveOnQuitSignals(const std::string &path) {
    if (gQuitPath[0] || path.size() >= sizeof gQuitPath) return;
    memcpy(gQuitPath, path.c_str(), path.size() + 1);
    gQuitOwner = getpid();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = &RemoveOnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace detail

class ScratchFolder {
  public:
    explicit ScratchFolder(const char *prefix) {
        std::error_code ec;
        std::string tmpl = std::filesystem::temp_directory_path(ec).string();
        if (ec || tmpl.empty()) tmpl = "/tmp";
        tmpl += std::string("/") + prefix + "-XXXXXX";
        if (mkdtemp(tmpl.data())) {
            path_ = tmpl;
            detail::RemoveOnQuitSignals(path_);
        }
    }
    // Only the process that made the folder removes it (not a forked child that exits).
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty() && getpid() == owner_) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    // Empty when the folder could not be made.
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    pid_t owner_ = getpid();
};

// The folder of this run, made at the first call.
inline const std::string &ScratchPath(const char *prefix) {
    static const ScratchFolder folder(prefix);
    return folder.path();
}

// Writes the bytes of one input into the file `path` (made anew): false when it cannot be
// written whole.
inline bool WriteInput(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

} // namespace ormex_fuzz
