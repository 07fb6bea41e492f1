// Opening a name given inside a folder without leaving the folder (see beneath.h).
#include "platform/beneath.h"
#include "platform/atomic_file.h"
#include "platform/own_folder.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ormex {

void OwnedFd::Reset(int fd) {
    if (fd_ >= 0 && fd_ != fd) {
        const int error = errno;
        close(fd_);
        errno = error;
    }
    fd_ = fd;
}

namespace {

// The links Linux follows in one path before it answers ELOOP.
constexpr int kMaxLinks = 40;

bool gComponentWalkOnly = false;

} // namespace

// The components of a relative name, "" and "." left out.
std::deque<std::string> Components(const std::string &name) {
    std::deque<std::string> parts;
    std::size_t from = 0;
    while (from <= name.size()) {
        std::size_t slash = name.find('/', from);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(from, slash - from);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        from = slash + 1;
    }
    return parts;
}

// The link is read by its descriptor: a name read again could name a folder put there
// meanwhile, whose "Invalid argument" would then be the answer.
bool ReadLinkToFollow(int link, int *links, std::string *text) {
    if (++*links > kMaxLinks) {
        errno = ELOOP;
        return false;
    }
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.empty()) {
        errno = ENOENT;
        return false;
    }
    *text = std::move(buffer);
    return true;
}

namespace {

// A second descriptor of fd (an O_PATH one too).
int Duplicate(int fd) {
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// The folder `dir` beneath root, walked one component at a time, each opened with
// O_NOFOLLOW relative to the folder the walk stands in: a link found on the way is replaced
// by its components (a link names its target relative to the folder that holds it), and a
// ".." goes back to the folder the walk came from, never above root. Counts the links
// followed into *links.
int WalkToFolder(int root, const std::string &dir, int *links) {
    std::vector<OwnedFd> walked; // the folders below root the walk stands in, root excluded
    const auto here = [&]() { return walked.empty() ? root : walked.back().Get(); };
    std::deque<std::string> parts = Components(dir);
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            if (walked.empty()) {
                errno = EXDEV;
                return -1;
            }
            walked.pop_back();
            continue;
        }
        OwnedFd step(openat(here(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (step.Get() < 0) return -1;
        struct stat st {};
        if (fstat(step.Get(), &st) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (!ReadLinkToFollow(step.Get(), links, &text)) return -1;
            if (text[0] == '/') {
                errno = EXDEV;
                return -1;
            }
            std::deque<std::string> inner = Components(text);
            parts.insert(parts.begin(), inner.begin(), inner.end());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        walked.push_back(std::move(step));
    }
    return walked.empty() ? Duplicate(root) : walked.back().Release();
}

// The folder `dir` beneath root: openat2 with RESOLVE_BENEATH where the kernel has it (a
// kernel that refuses the call, or cannot tell a rename on the way from an escape, leaves it
// to the component walk, whose answer then stands).
int OpenFolderBeneath(int root, const std::string &dir, int *links) {
    if (Components(dir).empty()) return Duplicate(root);
    if (!gComponentWalkOnly) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (int tries = 0; tries < 3; ++tries) {
            const long fd = syscall(SYS_openat2, root, dir.c_str(), &how, sizeof how);
            if (fd >= 0) return static_cast<int>(fd);
            if (errno != EAGAIN) break;
        }
        if (errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG &&
            errno != EAGAIN)
            return -1;
    }
    return WalkToFolder(root, dir, links);
}

// Splits a relative name into its folder part and its last component; false when the name
// names a folder itself (empty, or ending in "/", "." or "..").
bool SplitLast(const std::string &relative, std::string *dir, std::string *last) {
    const std::size_t slash = relative.rfind('/');
    *last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    *dir = slash == std::string::npos ? std::string() : relative.substr(0, slash);
    return !last->empty() && *last != "." && *last != "..";
}

} // namespace

const char kLeavesFolderReason[] = "a link on its way leads out of the folder or names a full path";

std::string FileErrorText(int error) {
    return error == EXDEV ? std::string(kLeavesFolderReason) : std::string(std::strerror(error));
}

void UseComponentWalkOnly(bool on) {
    gComponentWalkOnly = on;
}

bool ResolveBeneath(int rootFd, const std::string &relative, PlaceBeneath *place) {
    std::string name = relative;
    int links = 0;
    for (;;) {
        std::string dir, last;
        if (!SplitLast(name, &dir, &last)) {
            errno = EISDIR;
            return false;
        }
        OwnedFd folder(OpenFolderBeneath(rootFd, dir, &links));
        if (folder.Get() < 0) return false;
        const OwnedFd found(openat(folder.Get(), last.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (found.Get() < 0) {
            if (errno != ENOENT) return false;
        } else if (fstat(found.Get(), &st) != 0) {
            return false;
        } else if (S_ISLNK(st.st_mode)) {
            // The last component is a link: its target, named relative to this folder, is
            // resolved from the folder again.
            std::string text;
            if (!ReadLinkToFollow(found.Get(), &links, &text)) return false;
            if (text[0] == '/') {
                errno = EXDEV;
                return false;
            }
            name = dir.empty() ? text : dir + "/" + text;
            continue;
        }
        place->folder = std::move(folder);
        place->name = last;
        return true;
    }
}

int OpenBeneath(int rootFd, const std::string &relative, int flags, mode_t mode) {
    PlaceBeneath place;
    if (!ResolveBeneath(rootFd, relative, &place)) return -1;
    return openat(place.folder.Get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

namespace {

struct BoundName {
    long id;
    std::string key; // the absolute, normal form of the path
    std::string relative;
    int rootFd; // -1 when the folder could not be opened
    int error;
    // For a name kept bound for the run (KeepNameBound): the folder's path, walked again at
    // each open as the program's own folders are; empty for a folder held open.
    std::string walkedFolder;
    // A file of the program's own read under the rule of its own files (KeepOwnFileBound):
    // its whole path; FindFolderBound passes it over.
    std::string ownFile;
    // The identity of the folder the name was kept bound in (when it could be known): the
    // folder a later walk reaches is used only when it is that very folder.
    bool identityKnown = false;
    dev_t folderDev = 0;
    ino_t folderIno = 0;
};
std::vector<BoundName> &BoundNames() {
    static std::vector<BoundName> names;
    return names;
}
long gNextBoundId = 1;

std::string NormalForm(const std::string &path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    std::string normal = p.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The folder of own-folder walks, opened as OpenOwnFolder does; -1 with errno, EXDEV for a
// link of another user on the way (said as a way that leaves the folder).
int WalkOwnFolder(const std::string &folder) {
    const int fd = OpenOwnFolder(folder.empty() ? "/" : folder);
    if (fd < 0 && errno == EPERM) errno = EXDEV;
    return fd;
}

} // namespace

FolderBoundName::FolderBoundName(const std::string &folder, const std::string &relative)
    : path_(folder + "/" + relative), id_(gNextBoundId++) {
    const int fd = WalkOwnFolder(folder);
    Register(relative, fd, fd >= 0 ? 0 : errno);
}

FolderBoundName::FolderBoundName(const std::string &folder, const std::string &relative,
                                 OwnedFd folderFd, int error)
    : path_(folder + "/" + relative), id_(gNextBoundId++) {
    const int fd = folderFd.Release();
    Register(relative, fd, fd >= 0 ? 0 : (error != 0 ? error : ENOENT));
}

void FolderBoundName::Register(const std::string &relative, int fd, int error) {
    BoundNames().push_back({id_, NormalForm(path_), relative, fd, error, "", ""});
}

FolderBoundName::~FolderBoundName() {
    auto &names = BoundNames();
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (it->id != id_) continue;
        if (it->rootFd >= 0) close(it->rootFd);
        names.erase(it);
        return;
    }
}

void KeepNameBound(const std::string &folder, const std::string &name) {
    auto &names = BoundNames();
    const std::string key = NormalForm(folder + "/" + name);
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it->walkedFolder.size() > 0 && it->key == key) {
            names.erase(it);
            break;
        }
    BoundName bound{0, key, name, -1, 0, folder.empty() ? "/" : folder, ""};
    const OwnedFd walked(WalkOwnFolder(bound.walkedFolder));
    struct stat st {};
    if (walked.Get() >= 0 && fstat(walked.Get(), &st) == 0) {
        bound.identityKnown = true;
        bound.folderDev = st.st_dev;
        bound.folderIno = st.st_ino;
    }
    // Before the names bound for a statement, which are more particular and go first.
    names.insert(names.begin(), std::move(bound));
}

void KeepOwnFileBound(const std::string &path) {
    auto &names = BoundNames();
    const std::string key = NormalForm(path);
    for (const BoundName &n : names)
        if (!n.ownFile.empty() && n.key == key) return;
    names.insert(names.begin(), {0, key, "", -1, 0, "", path});
}

bool FindFolderBound(const std::string &path, OwnedFd *root, std::string *relative, int *error) {
    const auto &names = BoundNames();
    if (names.empty() || path.empty()) return false;
    const std::string key = NormalForm(path);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it->key != key || !it->ownFile.empty()) continue;
        *relative = it->relative;
        *error = it->error;
        if (!it->walkedFolder.empty()) {
            root->Reset(WalkOwnFolder(it->walkedFolder));
            *error = root->Get() >= 0 ? 0 : errno;
            struct stat st {};
            if (root->Get() >= 0 && it->identityKnown &&
                (fstat(root->Get(), &st) != 0 || st.st_dev != it->folderDev ||
                 st.st_ino != it->folderIno)) {
                // Another folder was put at the path since (renamed there, or made anew): what
                // it holds under the name is not what the program stored.
                root->Reset(-1);
                *error = ESTALE;
            }
        } else {
            root->Reset(it->rootFd >= 0 ? Duplicate(it->rootFd) : -1);
            if (it->rootFd >= 0 && root->Get() < 0) *error = errno;
        }
        return true;
    }
    return false;
}

namespace {
// The program's own file read under the rule of its own files that path names, "" when none
// (a name bound for a statement goes first).
std::string OwnFileBound(const std::string &path) {
    const auto &names = BoundNames();
    if (names.empty() || path.empty()) return "";
    const std::string key = NormalForm(path);
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (it->key == key) return it->ownFile;
    return "";
}
} // namespace

int OpenNamedFile(const std::string &path, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & (O_CREAT | O_TRUNC))) {
        if (const std::string own = OwnFileBound(path); !own.empty()) {
            OwnFileCheck check;
            const int fd = OpenOwnFileToRead(own, &check);
            if (fd < 0 && !check.usable) errno = EPERM;
            return fd;
        }
    }
    OwnedFd root;
    int error = 0;
    std::string relative;
    if (!FindFolderBound(path, &root, &relative, &error))
        return open(path.c_str(), flags | O_CLOEXEC, mode);
    if (root.Get() < 0) {
        errno = error;
        return -1;
    }
    return OpenBeneath(root.Get(), relative, flags, mode);
}

} // namespace ormex
