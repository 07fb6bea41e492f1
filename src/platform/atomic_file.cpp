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
#include <sys/xattr.h>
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

// The system's pid_max, which every process id is below, or Linux's upper limit (2^22)
// when it cannot be read. A name with an id at or above it was written by no process here.
long ProcessIdLimit() {
    static const long limit = [] {
        long value = 0;
        if (FILE *f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
            if (std::fscanf(f, "%ld", &value) != 1) value = 0;
            std::fclose(f);
        }
        return value > 1 ? value : 4194304L;
    }();
    return limit;
}

// The digits the largest process id of any Linux system (2^22 - 1) takes: a staging name
// keeps room for them, so that it fits whichever process writes it.
constexpr std::size_t kProcessIdDigits = 7;
// What a staging name adds to the target's name: ".", ".ormex-", the id, "-" and six.
constexpr std::size_t kStagingNameAddition = 1 + 7 + kProcessIdDigits + 1 + 6;

// Whether the process that wrote a staging file is gone (never this process).
bool WriterGone(long pid) {
    return pid != static_cast<long>(getpid()) && !ProcessAlive(pid);
}

// Removes from folder (not below it) the regular files whose name `goes` holds for. A link
// or a folder of such a name stays. Answers how many went.
template <class Goes> int RemoveFilesIn(const std::string &folder, const Goes &goes) {
    DIR *dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent *e = readdir(dir)) {
        if (!goes(e->d_name)) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlink(path.c_str()) == 0) ++removed;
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
        return std::strncmp(name, prefix.c_str(), prefix.size()) == 0 &&
               ParseProcessIdName(name + prefix.size(), &pid) && WriterGone(pid);
    });
}

// The longest name the folder's file system takes (255 when it does not say).
std::size_t LongestNameIn(const std::string &folder) {
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255u;
}

// The target's name as its staging files carry it: whole when the staging name fits the
// folder's longest name whatever the writer's id, else cut to fit (before a character of
// UTF-8 text, never inside one). Targets whose names agree up to the cut share it.
std::string StagingStem(const std::string &base, std::size_t longestName) {
    const std::size_t room =
        longestName > kStagingNameAddition + 1 ? longestName - kStagingNameAddition : 1;
    if (base.size() <= room) return base;
    std::size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
    return base.substr(0, cut);
}

// The user may write the existing file at path (the system's answer, ACLs, a read-only file
// system and an immutable file included); errno says why not.
bool MayWrite(const std::string &path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the file at path has an access list beyond its mode (a POSIX ACL), which a new
// file put in its place would not have.
bool HasAccessList(const std::string &path) {
    return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// Writes the complete text of the staging file over the target's own content, which keeps
// the target's inode (its owner, group, mode and every link to it). The room for the text
// is taken first where the file system can, so that a full disk refuses before the old
// content is touched (a file-size limit has refused the staging file already). True when
// the whole text is in the target, on disk; errno says why not.
bool WriteOverTarget(const std::string &staged, const std::string &target) {
    const int in = open(staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    struct stat source {};
    const int out =
        fstat(in, &source) == 0
            ? open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK)
            : -1;
    const auto fail = [&]() {
        const int error = errno;
        close(in);
        if (out >= 0) close(out);
        errno = error;
        return false;
    };
    if (out < 0) return fail();
    struct stat existing {};
    if (fstat(out, &existing) != 0) return fail();
    if (!S_ISREG(existing.st_mode)) {
        errno = EPERM;
        return fail();
    }
    const off_t size = source.st_size;
    if (size > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return fail();
    char buffer[65536];
    for (off_t done = 0; done < size;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO; // the staging file shrank under us
            return fail();
        }
        if (!WriteAllToFd(out, buffer, static_cast<std::size_t>(n))) return fail();
        done += n;
    }
    if (ftruncate(out, size) != 0 || fsync(out) != 0) return fail();
    close(in);
    return close(out) == 0;
}

} // namespace

bool ParseProcessIdName(const char *text, long *pid) {
    const char *dash = std::strchr(text, '-');
    if (!dash || dash == text || *text == '0' || !IsTemporaryNameTail(dash + 1)) return false;
    long value = 0;
    for (const char *p = text; p < dash; ++p) {
        if (*p < '0' || *p > '9' || value >= ProcessIdLimit()) return false;
        value = value * 10 + (*p - '0');
    }
    if (value <= 0 || value >= ProcessIdLimit()) return false;
    *pid = value;
    return true;
}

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
    const bool existed = stat(target.c_str(), &existing) == 0;
    if (!existed) {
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
    // A file the user may not write is not replaced, though the folder would let a rename
    // put another in its place: the save is refused with the system's reason.
    if (existed && !MayWrite(target)) return false;
    // What a run that died while writing this target left beside it goes first.
    const std::string prefix = "." + StagingStem(base, LongestNameIn(folder)) + ".ormex-";
    RemoveDeadStagingFilesOf(folder, prefix);
    std::string pattern =
        folder + "/" + prefix + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    // The new file takes what the file it replaces is to the system: its owner and group
    // (before the mode: a change of owner clears the set-id bits) and its mode; a new file
    // gets the usual mode. Where the rename cannot keep them (an owner or a group this
    // process cannot give, a file with other links to it, an access list), the text goes
    // over the target in place once it is complete here.
    bool inPlace = false;
    mode_t mode;
    if (existed) {
        mode = existing.st_mode & 07777;
        struct stat mine {};
        inPlace = existing.st_nlink > 1 || HasAccessList(target) || fstat(fd, &mine) != 0 ||
                  ((mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
                   fchown(fd, existing.st_uid, existing.st_gid) != 0);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (!inPlace && fchmod(fd, mode) != 0) {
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
    inPlace_ = inPlace;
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
    bool ok = flushed_ || Flush();
    if (ok)
        ok = inPlace_ ? WriteOverTarget(temp_, target_)
                      : std::rename(temp_.c_str(), target_.c_str()) == 0;
    // Written in place, the staging file has served; a failure removes it too.
    if ((!ok || inPlace_) && !temp_.empty()) {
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

// ".NAME.ormex-PID-XXXXXX" (NAME not empty; the last ".ormex-" of the name starts the
// writer's part, since NAME may hold that mark itself): true for such a name, with *pid the
// writer's process id.
bool ParseStagingName(const char *name, long *pid) {
    if (name[0] != '.') return false;
    const char *mark = std::strstr(name + 1, ".ormex-");
    if (!mark || mark == name + 1) return false;
    const char *rest = mark + 7;
    while (const char *again = std::strstr(rest, ".ormex-"))
        rest = again + 7;
    return ParseProcessIdName(rest, pid);
}

} // namespace

int RemoveStaleStagingFiles(const std::string &folder) {
    return RemoveFilesIn(folder, [](const char *name) {
        long pid = 0;
        return ParseStagingName(name, &pid) && WriterGone(pid);
    });
}

namespace {
FileIdentity IdentityOf(const struct stat &st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    id.changedSeconds = st.st_ctim.tv_sec;
    id.changedNanoseconds = st.st_ctim.tv_nsec;
    id.size = st.st_size;
    id.recorded = true;
    return id;
}
} // namespace

FileIdentity IdentityOfOpenFile(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

FileIdentity IdentityAtPath(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity{};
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
