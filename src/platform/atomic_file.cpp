// Replacing a file through a temporary one beside it (see atomic_file.h).
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace ormex {

bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

namespace {

// The links Linux follows in one path before it answers ELOOP.
constexpr int kMaxLinks = 40;

// The six characters mkstemp puts in place of "XXXXXX": ASCII letters and digits, nothing
// else (whatever the locale calls a letter).
bool IsTemporaryNameTail(const char *tail) {
    if (std::strlen(tail) != 6) return false;
    for (const char *p = tail; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// The largest process id this system gives: its pid_max, or Linux's upper limit (2^22) when
// that cannot be read. A staging name with a larger id was not written by a process here.
long LargestProcessId() {
    static const long largest = [] {
        long value = 0;
        if (FILE *f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
            if (std::fscanf(f, "%ld", &value) != 1) value = 0;
            std::fclose(f);
        }
        return value > 0 ? value : 4194304L;
    }();
    return largest;
}

// "PID-XXXXXX", what mkstemp makes of the end of a staging name: the writer's process id in
// decimal digits as the program writes it (no leading zero, at most LargestProcessId), a
// dash and six ASCII letters or digits. True for exactly that, with *pid the id.
bool ParseWriterSuffix(const char *rest, long *pid) {
    const char *dash = std::strchr(rest, '-');
    if (!dash || dash == rest || *rest == '0' || !IsTemporaryNameTail(dash + 1)) return false;
    long value = 0;
    for (const char *p = rest; p < dash; ++p) {
        if (*p < '0' || *p > '9' || value > LargestProcessId()) return false;
        value = value * 10 + (*p - '0');
    }
    if (value <= 0 || value > LargestProcessId()) return false;
    *pid = value;
    return true;
}

// Whether the process that wrote a staging file is gone (never this process).
bool WriterGone(long pid) {
    return pid != static_cast<long>(getpid()) && !ProcessAlive(pid);
}

// Removes from folder (not below it) the regular files that `keepFor` lets go: it answers,
// from a file's name, -1 to keep it, else the age in seconds above which it goes (0: at
// once). A link or a folder of such a name stays. Answers how many went.
template <class KeepFor> int RemoveFilesIn(const std::string &folder, const KeepFor &keepFor) {
    DIR *dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const time_t now = time(nullptr);
    while (const dirent *e = readdir(dir)) {
        const long age = keepFor(e->d_name);
        if (age < 0) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if ((age == 0 || now - st.st_mtime > age) && unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

// Removes from folder the staging files of one target, named prefix + "PID-XXXXXX" (prefix
// ".NAME.ormex-"), whose writing process no longer runs: what a run killed while it
// replaced that target left. A live process's file (this one's included) stays.
void RemoveDeadStagingFilesOf(const std::string &folder, const std::string &prefix) {
    RemoveFilesIn(folder, [&prefix](const char *name) {
        long pid = 0;
        const bool dead = std::strncmp(name, prefix.c_str(), prefix.size()) == 0 &&
                          ParseWriterSuffix(name + prefix.size(), &pid) && WriterGone(pid);
        return dead ? 0L : -1L;
    });
}

} // namespace

std::string ResolveWriteTarget(const std::string &path) {
    // The system says first whether the chain of links resolves: a loop, or more links than
    // it follows, gives ELOOP, and the path is then answered as it is (anything that opens it
    // gets the same refusal; AtomicFile::Open refuses it with that reason).
    struct stat resolved {};
    if (stat(path.c_str(), &resolved) != 0 && errno != ENOENT) return path;
    std::string current = path;
    // The chain resolves (to a file or to a name to make): each step replaces a link by what
    // it names (relative to the link's folder). The system followed at most kMaxLinks links,
    // so a walk longer than that means the links changed meanwhile: the last link is
    // answered, and AtomicFile::Open refuses a link.
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n <= 0) return current;
        link.resize(static_cast<std::size_t>(n));
        if (link[0] != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) link = current.substr(0, slash + 1) + link;
        }
        current = link;
    }
    return current;
}

bool AtomicFile::Open(const std::string &requested) {
    Abandon();
    // On failure errno says why (the message that names the file gives it as the reason).
    if (requested.empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string target = ResolveWriteTarget(requested);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }
    // Only a regular file (or a new name) is replaced: a rename over a device, a pipe or a
    // folder would put a plain file in its place (/dev/null included, for a run as root).
    // A target the system cannot look at (a chain of links it cannot resolve: ELOOP) is
    // refused with its reason in errno, and so is a link left in the target (the links
    // changed while they were followed): the rename would put a file in the link's place.
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) return false;
    } else if (!S_ISREG(existing.st_mode)) {
        // The reason the user reads: a folder is one; a device or a pipe is not the program's
        // to replace.
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EPERM;
        return false;
    }
    struct stat self {};
    if (lstat(target.c_str(), &self) == 0 && S_ISLNK(self.st_mode)) {
        errno = ELOOP;
        return false;
    }
    // What a run that died while writing this target left beside it goes first.
    const std::string prefix = "." + base + ".ormex-";
    RemoveDeadStagingFilesOf(folder, prefix);
    std::string pattern =
        folder + "/" + prefix + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    // The new file gets the mode of the file it replaces, or the usual mode of a new file.
    struct stat st {};
    mode_t mode;
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        unlink(pattern.c_str());
        errno = error;
        return false;
    }
    target_ = target;
    temp_ = pattern;
    fd_ = fd;
    existed_ = existed;
    flushed_ = false;
    return true;
}

bool AtomicFile::Flush() {
    if (fd_ < 0) return false;
    bool ok = fsync(fd_) == 0;
    if (close(fd_) != 0) ok = false;
    fd_ = -1;
    flushed_ = ok;
    return ok;
}

bool AtomicFile::Commit() {
    const bool ok = (flushed_ || Flush()) && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok && !temp_.empty()) {
        const int error = errno;
        unlink(temp_.c_str());
        errno = error;
    }
    temp_.clear();
    flushed_ = false;
    return ok;
}

void AtomicFile::Abandon() {
    // The clean-up of a failed save keeps the reason of the failure in errno.
    const int error = errno;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    flushed_ = false;
    errno = error;
}

namespace {
// The temporary files being filled by ReplaceFileAtomically: path, target and descriptor.
struct FileInProgress {
    std::string temp;
    std::string target;
    int fd;
};
std::vector<FileInProgress> &FilesInProgress() {
    static std::vector<FileInProgress> files;
    return files;
}

// Fills the temporary file `fd` of a replacement in progress in its place: the outer
// replacement puts it in place of its target or drops it, so the write is staged once. Only
// an empty file is written in place (a failed writer leaves it empty again, as it was);
// otherwise -1, and the caller stages as usual.
int WriteInPlace(int fd, const std::string &temp, const TempFileWriter &writer) {
    InPlaceAppend append;
    if (!append.Start(fd) || append.StartSize() != 0) return -1;
    if (writer(fd, temp)) return 1;
    append.CutBack();
    return 0;
}

// Fills the open temporary file of `file` (which replaces `target`) by `writer`, the file
// known meanwhile as in progress: a writer that replaces the temporary file writes in place,
// and a path shown in a message is the target's.
bool FillTemporaryFile(const AtomicFile &file, const std::string &target,
                       const TempFileWriter &writer) {
    auto &inProgress = FilesInProgress();
    inProgress.push_back({file.TempPath(), target, file.Fd()});
    const bool written = writer(file.Fd(), file.TempPath());
    inProgress.pop_back();
    return written;
}
} // namespace

bool InPlaceAppend::Start(int fd) {
    fd_ = -1;
    start_ = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
    if (start_ < 0) return false;
    fd_ = fd;
    return true;
}

void InPlaceAppend::CutBack() {
    if (fd_ < 0) return;
    if (ftruncate(fd_, start_) == 0) lseek(fd_, start_, SEEK_SET);
    fd_ = -1;
}

int StagingFileDescriptor(const std::string &path) {
    for (const FileInProgress &f : FilesInProgress())
        if (f.temp == path) return f.fd;
    return -1;
}

bool ReplaceFileAtomically(const std::string &target, const TempFileWriter &writer) {
    if (!writer) return false;
    const int staged = StagingFileDescriptor(target);
    if (staged >= 0) {
        const int inPlace = WriteInPlace(staged, target, writer);
        if (inPlace >= 0) return inPlace == 1;
    }
    AtomicFile file;
    if (!file.Open(target)) return false;
    // On failure the destructor removes the temporary file.
    return FillTemporaryFile(file, target, writer) && file.Commit();
}

bool ReplaceFilesTogether(const std::vector<StagedFile> &files) {
    // On failure the destructors remove every temporary file; errno keeps the reason.
    std::vector<AtomicFile> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i].writer || !staged[i].Open(files[i].target)) return false;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!FillTemporaryFile(staged[i], files[i].target, files[i].writer) || !staged[i].Flush())
            return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (staged[i].Commit()) continue;
        const int error = errno;
        for (std::size_t k = 0; k < i; ++k)
            if (!staged[k].TargetExisted()) unlink(staged[k].Target().c_str());
        errno = error;
        return false;
    }
    return true;
}

std::string DisplayPathOf(const std::string &path) {
    const auto &inProgress = FilesInProgress();
    for (auto it = inProgress.rbegin(); it != inProgress.rend(); ++it)
        if (it->temp == path) return DisplayPathOf(it->target);
    return path;
}

bool WriteAllToFd(int fd, const void *data, std::size_t size) {
    const char *p = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// ".NAME.ormex-" then "PID-XXXXXX" or (older form) "XXXXXX": true for such a name, with
// *pid the writer's process id or 0 for the older form.
bool ParseStagingName(const char *name, long *pid) {
    if (name[0] != '.') return false;
    const char *mark = std::strstr(name + 1, ".ormex-");
    if (!mark || mark == name + 1) return false;
    const char *rest = mark + 7;
    // Take the last such mark: NAME may hold ".ormex-" itself.
    while (const char *again = std::strstr(rest, ".ormex-"))
        rest = again + 7;
    if (IsTemporaryNameTail(rest)) {
        *pid = 0;
        return true;
    }
    return ParseWriterSuffix(rest, pid);
}

} // namespace

int RemoveStaleStagingFiles(const std::string &folder, bool olderForm) {
    // The older form names no process: its file goes when an hour old (where it is swept).
    return RemoveFilesIn(folder, [olderForm](const char *name) {
        long pid = 0;
        if (!ParseStagingName(name, &pid)) return -1L;
        if (pid == 0) return olderForm ? 3600L : -1L;
        return WriterGone(pid) ? 0L : -1L;
    });
}

FolderLock::FolderLock(const std::string &fileInFolder) {
    const std::string target = ResolveWriteTarget(fileInFolder);
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (int i = 0; i < 500; ++i) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        if (held_) flock(fd_, LOCK_UN);
        close(fd_);
    }
}

} // namespace ormex
