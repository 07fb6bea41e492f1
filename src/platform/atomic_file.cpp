// Replacing a file through a temporary one beside it (see atomic_file.h).
#include "platform/atomic_file.h"
#include "platform/own_folder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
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

#include "platform/platform.h"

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

// Removes from the folder open as folderFd (not below it) the regular files whose name `goes`
// holds for. A link or a folder of such a name stays. Answers how many went.
template <class Goes> int RemoveFilesIn(int folderFd, const Goes &goes) {
    const int listing = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0) close(listing);
        return 0;
    }
    int removed = 0;
    while (const dirent *e = readdir(dir)) {
        if (!goes(e->d_name)) continue;
        struct stat st {};
        if (fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (unlinkat(folderFd, e->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

// Removes from the folder the staging files of one target, named prefix + "PID-XXXXXX"
// (prefix ".NAME.ormex-"), whose writing process no longer runs: what a run killed while it
// replaced that target left. A live process's file (this one's included) stays.
void RemoveDeadStagingFilesOf(int folderFd, const std::string &prefix) {
    RemoveFilesIn(folderFd, [&prefix](const char *name) {
        long pid = 0;
        return std::strncmp(name, prefix.c_str(), prefix.size()) == 0 &&
               ParseProcessIdName(name + prefix.size(), &pid) && WriterGone(pid);
    });
}

// The longest name the folder's file system takes (255 when it does not say).
std::size_t LongestNameIn(int folderFd) {
    const long longest = fpathconf(folderFd, _PC_NAME_MAX);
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

// Six characters of mkstemp's alphabet (ASCII letters and digits), drawn afresh each time.
std::string RandomTail() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string tail(6, 'A');
    for (char &c : tail)
        c = alphabet[pick(generator)];
    return tail;
}

// The path of the name in the folder open as folderFd, through the descriptor: it reaches
// that folder whatever becomes of the path the folder was found by.
std::string PathThroughDescriptor(int folderFd, const std::string &name) {
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}

// Whether the file `name` of the folder has an access list beyond its mode (a POSIX ACL),
// which a new file put in its place would not have. A list that cannot be read counts as
// one (the file is then written in place, which keeps whatever it has).
bool HasAccessList(int folderFd, const std::string &name) {
    OwnedFd file(
        openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    ssize_t n = -1;
    if (file.Get() >= 0) {
        n = fgetxattr(file.Get(), "system.posix_acl_access", nullptr, 0);
    } else {
        file.Reset(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (file.Get() < 0) return false;
        const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
        n = getxattr(self.c_str(), "system.posix_acl_access", nullptr, 0);
    }
    if (n >= 0) return true;
    return errno != ENODATA && errno != EOPNOTSUPP && errno != ENOTSUP;
}

// Writes the complete text of the staging file over the target's own content, which keeps
// the target's inode (its owner, group, mode and every link to it). The room for the text
// is taken first where the file system can, so that a full disk refuses before the old
// content is touched (a file-size limit has refused the staging file already). A target that
// is no longer the file the save looked at (another file put at its name meanwhile) is not
// written (ESTALE). The writes may have cleared the target's set-id bits: its mode is put
// back after them. True when the whole text is in the target, on disk; errno says why not.
bool WriteOverTarget(int folderFd, const std::string &staged, const std::string &target,
                     const struct stat &looked, mode_t mode) {
    OwnedFd in(openat(folderFd, staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.Get() < 0) return false;
    struct stat source {};
    if (fstat(in.Get(), &source) != 0) return false;
    OwnedFd out(openat(folderFd, target.c_str(),
                       O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    if (out.Get() < 0) return false;
    struct stat existing {};
    if (fstat(out.Get(), &existing) != 0) return false;
    if (!S_ISREG(existing.st_mode)) {
        errno = EPERM;
        return false;
    }
    if (existing.st_dev != looked.st_dev || existing.st_ino != looked.st_ino) {
        errno = ESTALE;
        return false;
    }
    const off_t size = source.st_size;
    if (size > 0 && fallocate(out.Get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    char buffer[65536];
    for (off_t done = 0; done < size;) {
        const ssize_t n = read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO; // the staging file shrank under us
            return false;
        }
        if (!WriteAllToFd(out.Get(), buffer, static_cast<std::size_t>(n))) return false;
        done += n;
    }
    if (ftruncate(out.Get(), size) != 0) return false;
    struct stat written {};
    if (fstat(out.Get(), &written) == 0 && (written.st_mode & 07777) != mode)
        fchmod(out.Get(), mode); // only its owner (or root) can; the text is in either way
    if (fsync(out.Get()) != 0) return false;
    return close(out.Release()) == 0;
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

namespace {

// Replaces the link at *path by the path it names (a relative one taken from the link's
// folder); false, with errno, when it cannot be read.
bool FollowLink(std::string *path) {
    std::string link(256, '\0');
    for (;;) {
        const ssize_t n = readlink(path->c_str(), link.data(), link.size());
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOENT;
            return false;
        }
        if (static_cast<std::size_t>(n) < link.size()) {
            link.resize(static_cast<std::size_t>(n));
            break;
        }
        link.resize(link.size() * 2);
    }
    if (link[0] != '/') {
        const std::size_t slash = path->rfind('/');
        if (slash != std::string::npos) link = path->substr(0, slash + 1) + link;
    }
    *path = link;
    return true;
}

} // namespace

std::string ResolveWriteTarget(const std::string &path) {
    // A name bound beneath its folder is resolved there, by the opener, never by its path.
    OwnedFd root;
    int error = 0;
    std::string relative;
    if (FindFolderBound(path, &root, &relative, &error)) return path;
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
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !FollowLink(&current))
            return current;
    }
    return current;
}

namespace {

// The folder part and the last component of a path ("." for a name without a folder).
void SplitPath(const std::string &path, std::string *folder, std::string *name) {
    const std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool AtomicFile::Open(const std::string &requested) {
    Abandon();
    // On failure errno says why (the message that names the file gives it as the reason).
    if (requested.empty()) {
        errno = ENOENT;
        return false;
    }
    // A name bound beneath its folder is found there, one step at a time, and staged beside
    // the file it leads to through the descriptor of that file's folder.
    OwnedFd root;
    int error = 0;
    std::string relative;
    if (FindFolderBound(requested, &root, &relative, &error)) {
        if (root.Get() < 0) {
            errno = error;
            return false;
        }
        PlaceBeneath place;
        if (!ResolveBeneath(root.Get(), relative, &place)) return false;
        return OpenIn(std::move(place.folder), place.name, requested, "");
    }
    const std::string target = ResolveWriteTarget(requested);
    std::string folder, base;
    SplitPath(target, &folder, &base);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }
    OwnedFd folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() < 0) return false;
    return OpenIn(std::move(folderFd), base, target, folder);
}

bool AtomicFile::OpenIn(OwnedFd folder, const std::string &name, const std::string &shown,
                        const std::string &folderPath) {
    Abandon();
    if (name.empty() || name.find('/') != std::string::npos) {
        errno = EISDIR;
        return false;
    }
    // Only a regular file (or a new name) is replaced: a rename over a device, a pipe or a
    // folder would put a plain file in its place (/dev/null included, for a run as root).
    // A target the system cannot look at is refused with its reason in errno, and so is a
    // link left in the target (the links changed while they were followed): the rename would
    // put a file in the link's place.
    struct stat existing {};
    const bool existed = fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed) {
        if (errno != ENOENT) return false;
    } else if (S_ISLNK(existing.st_mode)) {
        errno = ELOOP;
        return false;
    } else if (!S_ISREG(existing.st_mode)) {
        // The reason the user reads: a folder is one; a device or a pipe is not the program's
        // to replace.
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EPERM;
        return false;
    }
    // A file the user may not write is not replaced, though the folder would let a rename
    // put another in its place: the save is refused with the system's reason (mode bits,
    // ACLs, a read-only file system, an immutable file).
    if (existed && faccessat(folder.Get(), name.c_str(), W_OK, AT_EACCESS) != 0) return false;
    // The program's own files of a user's folder (ReplaceOwnFile): a file with other links
    // that is not the running user's may show its text under a name outside the folder.
    if (existed && ownRule_ && existing.st_nlink > 1 && existing.st_uid != geteuid()) {
        errno = EPERM;
        return false;
    }
    // What a run that died while writing this target left beside it goes first.
    const std::string prefix = "." + StagingStem(name, LongestNameIn(folder.Get())) + ".ormex-";
    RemoveDeadStagingFilesOf(folder.Get(), prefix);
    const std::string stem = prefix + std::to_string(static_cast<long>(getpid())) + "-";
    std::string tempName;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        tempName = stem + RandomTail();
        fd = openat(folder.Get(), tempName.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // The new file takes what the file it replaces is to the system: its owner and group now
    // (which tells whether this process can give them), its mode once the last write is done
    // (Flush: a write clears the set-id bits); a new file gets the usual mode. Where the
    // rename cannot keep them (an owner or a group this process cannot give, a file with
    // other links to it, an access list), the text goes over the target in place once it is
    // complete here.
    bool inPlace = false;
    mode_t mode;
    if (existed) {
        mode = existing.st_mode & 07777;
        struct stat mine {};
        inPlace = existing.st_nlink > 1 || HasAccessList(folder.Get(), name) ||
                  fstat(fd, &mine) != 0 ||
                  ((mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
                   fchown(fd, existing.st_uid, existing.st_gid) != 0);
        // A folder with a default access list gives a new file one: the file put in place of
        // one without an access list must not have one either.
        if (!inPlace && fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA &&
            errno != EOPNOTSUPP && errno != ENOTSUP) {
            const int failure = errno;
            close(fd);
            unlinkat(folder.Get(), tempName.c_str(), 0);
            errno = failure;
            return false;
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        // A new file of the program's own that a run as root makes in a folder of another
        // user (a user's usrstuff or download) is that user's, with the folder's group: the
        // user's own runs read and replace it as before.
        struct stat holder {};
        if (ownRule_ && geteuid() == 0 && fstat(folder.Get(), &holder) == 0 && holder.st_uid != 0 &&
            fchown(fd, holder.st_uid, holder.st_gid) != 0) {
            const int failure = errno;
            close(fd);
            unlinkat(folder.Get(), tempName.c_str(), 0);
            errno = failure;
            return false;
        }
    }
    target_ = shown;
    temp_ = folderPath.empty() ? PathThroughDescriptor(folder.Get(), tempName)
                               : folderPath + "/" + tempName;
    folder_ = std::move(folder);
    name_ = name;
    tempName_ = tempName;
    looked_ = existing;
    mode_ = mode;
    fd_ = fd;
    existed_ = existed;
    inPlace_ = inPlace;
    flushed_ = false;
    return true;
}

bool AtomicFile::Flush() {
    if (fd_ < 0) return false;
    // The mode goes on after the last write (which would clear its set-id bits) and is
    // checked: where the system does not give it (a set-group-id bit for a group this user is
    // not in), the text goes over the target in place, which keeps the target's own mode.
    bool ok = true;
    if (!inPlace_) {
        struct stat st {};
        ok = fchmod(fd_, mode_) == 0 && fstat(fd_, &st) == 0;
        if (ok && (st.st_mode & 07777) != mode_) {
            if (existed_) {
                inPlace_ = true;
            } else {
                ok = false;
                errno = EPERM;
            }
        }
    }
    if (ok && fsync(fd_) != 0) ok = false;
    held_.Reset(fd_); // kept for the check after the rename
    fd_ = -1;
    flushed_ = ok;
    return ok;
}

namespace {

// Renames `from` to `to` in the folder unless something has that name (EEXIST then): a
// file system without the no-replace rename gets a second link and the first removed.
bool RenameToFreeName(int folder, const std::string &from, const std::string &to) {
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
    return unlinkat(folder, from.c_str(), 0) == 0;
}

// Removes the staging file `name` of the folder: only a regular file, which is what the
// program stages; a link or folder there came out of an exchange with the target that could
// not be taken back (someone else's, moved by the save) and stays.
void RemoveStagingFile(int folder, const std::string &name) {
    struct stat at {};
    if (folder >= 0 && fstatat(folder, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(at.st_mode))
        unlinkat(folder, name.c_str(), 0);
}

// Puts `from` in the place of `to` in the folder, as a rename would, over a regular file (or a
// free name) only. The system has no rename that refuses to replace a link, so the two names
// are exchanged (one step: `to` never stands empty) and what came out is looked at: a regular
// file is the file replaced and is removed; anything else (a link, a folder, a pipe or a
// device put at the name since the save looked at it) is exchanged back at once and the
// rename fails (ELOOP, EISDIR, EPERM). A free name is taken only while it is free (another
// look when something took it meanwhile). A file system without the exchange (EINVAL) gets a
// plain rename, which replaces whatever stands at the name at that instant.
bool RenameOverRegularFile(int folder, const std::string &from, const std::string &to) {
    for (int tries = 0; tries < 8; ++tries) {
        if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat out {};
            if (fstatat(folder, from.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISREG(out.st_mode)) {
                const int error = S_ISLNK(out.st_mode)   ? ELOOP
                                  : S_ISDIR(out.st_mode) ? EISDIR
                                                         : EPERM;
                renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_EXCHANGE);
                errno = error;
                return false;
            }
            unlinkat(folder, from.c_str(), 0);
            return true;
        }
        if (errno == ENOENT) {
            // Nothing at the name (or no staged file, which the rename then says).
            if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
                return true;
            if (errno == EEXIST) continue;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
        return renameat(folder, from.c_str(), folder, to.c_str()) == 0;
    }
    errno = EBUSY;
    return false;
}

} // namespace

bool AtomicFile::Commit() {
    return PutInPlace(true);
}

bool AtomicFile::CommitNew() {
    return PutInPlace(false);
}

bool AtomicFile::PutInPlace(bool replace) {
    // A new file only: a target that was there when Open looked is not replaced, and neither
    // is one that took the name since (the rename does not replace).
    if (!replace && existed_) {
        Abandon();
        errno = EEXIST;
        return false;
    }
    bool ok = flushed_ || Flush();
    if (ok) {
        if (inPlace_) {
            ok = WriteOverTarget(folder_.Get(), tempName_, name_, looked_, mode_);
        } else {
            ok = replace ? RenameOverRegularFile(folder_.Get(), tempName_, name_)
                         : RenameToFreeName(folder_.Get(), tempName_, name_);
            // The file now in place has the mode it was given (a rename changes none).
            struct stat st {};
            if (ok && fstat(held_.Get(), &st) == 0 && (st.st_mode & 07777) != mode_)
                fchmod(held_.Get(), mode_);
        }
    }
    // The new file this commit put at a free name: RemoveNewTarget removes only that.
    if (ok && !inPlace_ && !existed_)
        putInPlace_ = std::move(held_);
    else
        held_.Reset();
    // Written in place, the staging file has served; a failure removes it too.
    if ((!ok || inPlace_) && !tempName_.empty()) {
        const int error = errno;
        RemoveStagingFile(folder_.Get(), tempName_);
        errno = error;
    }
    if (ok) committed_ = true;
    tempName_.clear();
    temp_.clear();
    flushed_ = false;
    return ok;
}

void AtomicFile::RemoveNewTarget() {
    if (!committed_ || existed_ || folder_.Get() < 0) return;
    const int error = errno;
    // The name is looked at where the commit put the file, not followed: a file, link or
    // folder put at the name since the commit is someone else's and stays.
    struct stat at {
    }, put{};
    if (putInPlace_.Get() >= 0 && fstat(putInPlace_.Get(), &put) == 0 &&
        fstatat(folder_.Get(), name_.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(at.st_mode) && at.st_dev == put.st_dev && at.st_ino == put.st_ino)
        unlinkat(folder_.Get(), name_.c_str(), 0);
    putInPlace_.Reset();
    committed_ = false;
    errno = error;
}

void AtomicFile::Abandon() {
    // The clean-up of a failed save keeps the reason of the failure in errno.
    const int error = errno;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    held_.Reset();
    putInPlace_.Reset();
    if (!tempName_.empty()) RemoveStagingFile(folder_.Get(), tempName_);
    tempName_.clear();
    temp_.clear();
    flushed_ = false;
    committed_ = false;
    ownInside_.clear();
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

namespace {
std::function<void(std::size_t)> &AfterEachFilePutInPlace() {
    static std::function<void(std::size_t)> hook;
    return hook;
}
} // namespace

void SetAfterEachFilePutInPlace(std::function<void(std::size_t)> hook) {
    AfterEachFilePutInPlace() = std::move(hook);
}

bool ReplaceFilesTogether(const std::vector<StagedFile> &files, std::size_t *failed,
                          std::string *why, bool *replacedBefore) {
    if (replacedBefore) *replacedBefore = false;
    // On failure the destructors remove every temporary file; errno keeps the reason.
    std::string refusal;
    const auto fail = [&](std::size_t i) {
        if (failed) *failed = i;
        if (why) *why = refusal;
        return false;
    };
    std::vector<AtomicFile> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].writer) return fail(i);
        if (!(files[i].madeName ? staged[i].OpenMadeName(files[i].target, &refusal)
                                : staged[i].Open(files[i].target)))
            return fail(i);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!FillTemporaryFile(staged[i], files[i].target, files[i].writer) || !staged[i].Flush())
            return fail(i);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (staged[i].Commit()) {
            if (AfterEachFilePutInPlace()) AfterEachFilePutInPlace()(i);
            continue;
        }
        if (failed) *failed = i;
        if (why) why->clear();
        const int error = errno;
        for (std::size_t k = 0; k < i; ++k) {
            if (staged[k].TargetExisted() && replacedBefore) *replacedBefore = true;
            staged[k].RemoveNewTarget();
        }
        errno = error;
        return false;
    }
    return true;
}

namespace {

// The folder of a path of the program's own file (its folder part, or "." for a bare name).
std::string OwnFolderOf(const std::string &path) {
    std::string folder, name;
    SplitPath(path, &folder, &name);
    return folder;
}

// What the program's own file at path is, and where it lies (*place: the folder that holds
// it, open, and its name there), inside its folder or, along the running user's own links,
// outside it; *reached (when given) the path of that file (path itself inside the folder).
OwnFileCheck LookAtOwnFile(const std::string &path, PlaceBeneath *place,
                           std::string *reached = nullptr) {
    OwnFileCheck check;
    std::string folder, name;
    SplitPath(path, &folder, &name);
    const auto refuse = [&check](const std::string &reason) {
        check.usable = false;
        check.reason = reason;
        return check;
    };
    if (name.empty()) return refuse(std::strerror(EISDIR));
    // The folder itself is reached only along links of the running user or root: a run as
    // root never follows a user's link to a folder the user could not write.
    std::string folderProblem;
    OwnedFd root(OpenOwnFolder(folder, &folderProblem));
    if (root.Get() < 0) return refuse(folderProblem);
    const uid_t me = geteuid();
    if (reached) *reached = path;
    if (ResolveBeneath(root.Get(), name, place)) {
        check.inside = true;
        struct stat st {};
        if (fstatat(place->folder.Get(), place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return refuse(std::strerror(errno));
            check.usable = true;
            return check;
        }
        check.exists = true;
        if (S_ISDIR(st.st_mode)) return refuse("it is a folder");
        if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
        if (st.st_nlink > 1 && st.st_uid != me)
            return refuse("it has other links and is not the running user's own file");
        check.mine = st.st_uid == me;
        check.usable = true;
        return check;
    }
    if (errno != EXDEV) return refuse(std::strerror(errno));
    // A link that leads out of the folder: followed only along the running user's own links,
    // each read through its descriptor in the folder that holds it (the folder checked, then
    // each folder a link leads into, reached as the program's own folders are), never by the
    // path again.
    OwnedFd here(std::move(root));
    std::string herePath = folder, leaf = name, current = path;
    bool folderMissing = false;
    for (int hops = 0;; ++hops) {
        const OwnedFd link(openat(here.Get(), leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (link.Get() < 0) {
            if (errno != ENOENT) return refuse(std::strerror(errno));
            break;
        }
        if (fstat(link.Get(), &st) != 0) return refuse(std::strerror(errno));
        if (!S_ISLNK(st.st_mode)) break;
        if (hops >= kMaxLinks) return refuse(std::strerror(ELOOP));
        if (st.st_uid != me)
            return refuse("it leads out of the folder " + folder + " through the link " + current +
                          ", which is not the running user's own");
        int counted = 0;
        std::string text;
        if (!ReadLinkToFollow(link.Get(), &counted, &text)) return refuse(std::strerror(errno));
        current = text[0] == '/' ? text : herePath + "/" + text;
        SplitPath(current, &herePath, &leaf);
        if (leaf.empty()) return refuse(std::strerror(EISDIR));
        FolderWay way = WalkToOwnFolder(herePath);
        if (!way.refusedLink.empty())
            return refuse("it leads out of the folder " + folder + " through the link " +
                          way.refusedLink + ", which is not the running user's own");
        if (way.error != 0) return refuse(std::strerror(way.error));
        if (!way.missing.empty()) {
            folderMissing = true;
            break;
        }
        here = std::move(way.reached);
    }
    const std::string leads = "it leads to " + current + ", outside the folder " + folder;
    if (folderMissing) return refuse(leads + ", into a folder that is not there");
    struct stat st {};
    if (fstatat(here.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        check.exists = true;
        if (!S_ISREG(st.st_mode))
            return refuse(leads + ", to something that is not a regular file");
        if (st.st_uid != me)
            return refuse(leads + ", to a file that is not the running user's own");
        check.mine = true;
    } else if (errno != ENOENT) {
        return refuse(std::strerror(errno));
    } else if (fstat(here.Get(), &st) != 0 || st.st_uid != me) {
        return refuse(leads + ", into a folder that is not the running user's own");
    }
    place->folder = std::move(here);
    place->name = leaf;
    if (reached) *reached = current;
    check.usable = true;
    return check;
}

} // namespace

OwnFileCheck CheckOwnFile(const std::string &path) {
    PlaceBeneath place;
    return LookAtOwnFile(path, &place);
}

int OpenOwnFileToRead(const std::string &path, OwnFileCheck *check) {
    PlaceBeneath place;
    *check = LookAtOwnFile(path, &place);
    const auto refuse = [check](const std::string &reason) {
        check->usable = false;
        check->reason = reason;
        errno = EPERM;
        return -1;
    };
    if (!check->usable) {
        errno = EPERM;
        return -1;
    }
    if (!check->exists) {
        errno = ENOENT;
        return -1;
    }
    // The file the look found, opened in the folder it was found in; what the descriptor
    // reaches is looked at again, so that a file put at the name meanwhile is not read.
    OwnedFd fd(openat(place.folder.Get(), place.name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) {
            check->exists = false;
            return -1;
        }
        if (errno == ELOOP) return refuse("it changed while it was looked at");
        return -1;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return -1;
    const uid_t me = geteuid();
    if (S_ISDIR(st.st_mode)) return refuse("it is a folder");
    if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
    if (st.st_nlink > 1 && st.st_uid != me)
        return refuse("it has other links and is not the running user's own file");
    if (!check->inside && st.st_uid != me) return refuse("it changed while it was looked at");
    check->mine = st.st_uid == me;
    const int flags = fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.Release();
}

bool ReadOwnFile(const std::string &path, std::string *out, std::size_t maxBytes,
                 OwnFileCheck *check, std::string *why) {
    out->clear();
    const OwnedFd fd(OpenOwnFileToRead(path, check));
    if (fd.Get() < 0) {
        if (why) *why = !check->usable ? check->reason : std::string(std::strerror(errno));
        return false;
    }
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why) *why = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        out->append(block, static_cast<std::size_t>(n));
        if (out->size() > maxBytes) {
            if (why) *why = "it holds more than " + std::to_string(maxBytes) + " bytes";
            errno = EFBIG;
            return false;
        }
    }
}

bool AtomicFile::OpenOwn(const std::string &path, std::string *why) {
    Abandon();
    PlaceBeneath place;
    std::string reached;
    const OwnFileCheck check = LookAtOwnFile(path, &place, &reached);
    if (!check.usable) {
        if (why) *why = check.reason;
        errno = EPERM;
        return false;
    }
    KeepToOwnFiles();
    // The file is staged where the look found it, through the descriptor of the folder that
    // holds it (inside its folder, or the running user's own file a link of theirs leads to).
    const bool opened = OpenIn(std::move(place.folder), place.name, reached, "");
    if (!opened && why) *why = std::strerror(errno);
    ownInside_ = opened && check.inside ? path : std::string();
    return opened;
}

void AtomicFile::KeepStoredNameBound() const {
    if (!committed_ || ownInside_.empty()) return;
    std::string folder, name;
    SplitPath(ownInside_, &folder, &name);
    KeepNameBound(folder, name);
}

bool AtomicFile::OpenMadeName(const std::string &path, std::string *why) {
    Abandon();
    const auto refuse = [why](const std::string &reason, int error) {
        if (why) *why = reason;
        errno = error;
        return false;
    };
    const auto fail = [why](int error) {
        if (why) why->clear();
        errno = error;
        return false;
    };
    // The folder the user named: beneath its own folder when the name is bound there (a
    // script's "in usrstuff"), else by its path, as the user's own file beside it is reached.
    OwnedFd folder;
    std::string name;
    OwnedFd root;
    int error = 0;
    std::string relative;
    if (FindFolderBound(path, &root, &relative, &error)) {
        if (root.Get() < 0) return fail(error);
        std::string within;
        SplitPath(relative, &within, &name);
        if (relative.find('/') == std::string::npos) {
            folder = std::move(root);
        } else {
            // The folder on the way is resolved beneath its own folder; one that became a link
            // between the resolution and its opening (ENOTDIR for O_NOFOLLOW) is resolved
            // again, so that a way swapped meanwhile is answered as the resolution answers it.
            for (int tries = 0; folder.Get() < 0 && tries < kMaxLinks; ++tries) {
                PlaceBeneath place;
                if (!ResolveBeneath(root.Get(), within, &place)) return fail(errno);
                folder.Reset(openat(place.folder.Get(), place.name.c_str(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (folder.Get() < 0 && errno != ENOTDIR) break;
            }
        }
    } else {
        std::string within;
        SplitPath(path, &within, &name);
        folder.Reset(open(within.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (folder.Get() < 0) return fail(errno);
    if (name.empty() || name == "." || name == "..") return fail(EISDIR);
    // The name itself is never followed: only a regular file of the running user is replaced.
    struct stat looked {};
    const bool existed = fstatat(folder.Get(), name.c_str(), &looked, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed && errno != ENOENT) return fail(errno);
    if (existed && !S_ISREG(looked.st_mode))
        return refuse("it is " + KindInWords(looked.st_mode), S_ISLNK(looked.st_mode)   ? ELOOP
                                                              : S_ISDIR(looked.st_mode) ? EISDIR
                                                                                        : EPERM);
    if (existed && looked.st_uid != geteuid())
        return refuse("it is not the running user's own file", EPERM);
    if (!OpenIn(std::move(folder), name, path, "")) return fail(errno);
    // What was looked at is what is staged: a file put at the name in between is not.
    if (existed_ != existed ||
        (existed && (looked_.st_dev != looked.st_dev || looked_.st_ino != looked.st_ino))) {
        Abandon();
        return refuse("it changed while it was looked at", ESTALE);
    }
    return true;
}

bool ReplaceMadeFile(const std::string &path, const TempFileWriter &writer, std::string *why) {
    if (why) why->clear();
    if (!writer) return false;
    AtomicFile file;
    if (!file.OpenMadeName(path, why)) return false;
    return FillTemporaryFile(file, path, writer) && file.Commit();
}

bool ReplaceOwnFile(const std::string &path, const TempFileWriter &writer, std::string *why,
                    bool keepBound) {
    if (!writer) return false;
    AtomicFile file;
    if (!file.OpenOwn(path, why)) return false;
    if (!FillTemporaryFile(file, path, writer)) return false;
    if (file.Commit()) {
        if (keepBound) file.KeepStoredNameBound();
        return true;
    }
    if (why) *why = std::strerror(errno);
    return false;
}

bool MakeNewOwnFile(int folder, const std::string &name, const std::string &shown,
                    const TempFileWriter &writer, std::string *why) {
    const auto fail = [why](int error) {
        if (why) *why = std::strerror(error);
        errno = error;
        return false;
    };
    if (!writer) return fail(EINVAL);
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST);
    if (errno != ENOENT) return fail(errno);
    OwnedFd held(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (held.Get() < 0) return fail(errno);
    AtomicFile file;
    file.KeepToOwnFiles();
    if (!file.OpenIn(std::move(held), name, shown, "")) return fail(errno);
    if (file.TargetExisted()) return fail(EEXIST);
    if (!FillTemporaryFile(file, shown, writer)) return false;
    return file.CommitNew() || fail(errno);
}

bool SetOwnFileAside(const std::string &path, const std::string &suffix, std::string *why) {
    PlaceBeneath place;
    const OwnFileCheck check = LookAtOwnFile(path, &place);
    const auto refuse = [why](const std::string &reason) {
        if (why) *why = reason;
        return false;
    };
    if (!check.usable) return refuse(check.reason);
    if (!check.exists) return refuse(std::strerror(ENOENT));
    if (!check.inside)
        return refuse("it lies outside the folder " + OwnFolderOf(path) +
                      ", where the program sets nothing aside");
    if (!check.mine) return refuse("it is not the running user's own file");
    const int folder = place.folder.Get();
    struct stat st {};
    if (fstatat(folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return refuse("it changed while it was looked at");
    // The name it is kept under follows the rule of the file it replaces: only a regular file
    // of the running user there is replaced (and nothing put there meanwhile: the rename to a
    // free name does not replace).
    const std::string aside = place.name + suffix;
    const std::string asidePath = OwnFolderOf(ResolveWriteTarget(path)) + "/" + aside;
    struct stat old {};
    const bool taken = fstatat(folder, aside.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!taken && errno != ENOENT) return refuse(std::strerror(errno));
    if (taken) {
        const std::string kind = !S_ISREG(old.st_mode)     ? KindInWords(old.st_mode)
                                 : old.st_uid != geteuid() ? "not the running user's own file"
                                                           : "";
        if (!kind.empty())
            return refuse("it cannot be kept as " + asidePath + ", which is " + kind);
    }
    const bool renamed = taken ? RenameOverRegularFile(folder, place.name, aside)
                               : RenameToFreeName(folder, place.name, aside);
    if (!renamed) return refuse(std::strerror(errno));
    const int made =
        openat(folder, place.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               st.st_mode & 0777);
    if (made >= 0) {
        fchmod(made, st.st_mode & 07777);
        close(made);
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
    // Reached as the program's own folders are: never through a link of another user.
    const OwnedFd folderFd(OpenOwnFolder(folder.empty() ? "/" : folder));
    if (folderFd.Get() < 0) return 0;
    return RemoveFilesIn(folderFd.Get(), [](const char *name) {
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

namespace {
// When the lock waits of this run give up on a quit signal: the grace counts from the first
// wait that saw the signal, so that the saves on the way out wait for it once, not each in
// turn. No deadline while no quit signal is pending.
std::optional<std::chrono::steady_clock::time_point> gLockQuitDeadline;
} // namespace

FolderLock::FolderLock(const std::string &fileInFolder) {
    const std::string target = ResolveWriteTarget(fileInFolder);
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    // The folder is reached as the program's own folders are, never along a link of another
    // user; a folder that cannot be reached so is not locked (the caller goes on without).
    const OwnedFd reached(OpenOwnFolder(folder));
    fd_ = reached.Get() < 0 ? -1 : openat(reached.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // The wait is measured on the clock, not counted in pauses: on a loaded machine a pause
    // lasts longer than asked.
    using Clock = std::chrono::steady_clock;
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(kFolderLockWaitMs);
    if (!QuitSignalPending()) gLockQuitDeadline.reset();
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        const Clock::time_point now = Clock::now();
        const bool quit = QuitSignalPending();
        if (quit && !gLockQuitDeadline)
            gLockQuitDeadline = now + std::chrono::milliseconds(kFolderLockQuitGraceMs);
        if (quit && now >= *gLockQuitDeadline) {
            stoppedByQuit_ = true;
            return;
        }
        if (now >= until) return;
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
