// The way to the program's own folders, a link followed only when it is the running user's
// or root's (see own_folder.h).
#include "platform/own_folder.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormex {

namespace {

// How deep a folder made from the installed defaults may be (it is two levels deep).
constexpr int kDeepestGivenFolder = 32;

// Whether a link or a folder of this owner may lead the program's way: the running user's,
// or root's (who can change anything anyway).
bool TrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// A folder the walk stands in: its descriptor, its path as walked (for messages) and whether
// it belongs to another user.
struct Step {
    OwnedFd fd;
    std::string path;
    bool others = false;
};

std::string Joined(const std::string &folder, const std::string &name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Gives everything inside the folder open as dirFd (not the folder itself) to owner and group,
// links and all, never following one. False when a change failed.
bool GiveContents(int dirFd, uid_t owner, gid_t group, int depth) {
    if (depth > kDeepestGivenFolder) {
        errno = ELOOP;
        return false;
    }
    const int listing = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0) close(listing);
        return false;
    }
    bool ok = true;
    while (const dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const OwnedFd inner(
                openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            ok = inner.Get() >= 0 && GiveContents(inner.Get(), owner, group, depth + 1) && ok;
        }
        ok = fchownat(dirFd, e->d_name, owner, group, AT_SYMLINK_NOFOLLOW) == 0 && ok;
    }
    closedir(dir);
    return ok;
}

} // namespace

std::string KindInWords(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a file";
    return "not a regular file";
}

FolderWay WalkToOwnFolder(const std::string &path) {
    FolderWay way;
    std::vector<Step> walked;
    const auto startAt = [&](const char *from, const std::string &shown) {
        walked.clear();
        Step first;
        first.fd.Reset(open(from, O_PATH | O_DIRECTORY | O_CLOEXEC));
        first.path = shown;
        struct stat st {};
        first.others =
            first.fd.Get() >= 0 && fstat(first.fd.Get(), &st) == 0 && !TrustedOwner(st.st_uid);
        const bool opened = first.fd.Get() >= 0;
        walked.push_back(std::move(first));
        return opened;
    };
    bool passedOthers = false; // a folder of another user was walked through and left
    const bool absolute = !path.empty() && path[0] == '/';
    if (!startAt(absolute ? "/" : ".", absolute ? "/" : "")) {
        way.error = errno;
        return way;
    }
    std::deque<std::string> parts = Components(path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        Step &here = walked.back();
        if (part == "..") {
            // Back to the folder the walk came from; at its first folder, that folder's parent.
            if (walked.size() > 1) {
                passedOthers = passedOthers || here.others;
                walked.pop_back();
                continue;
            }
            Step up;
            up.fd.Reset(openat(here.fd.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd.Get() < 0) {
                way.error = errno;
                break;
            }
            struct stat st {};
            up.others = fstat(up.fd.Get(), &st) == 0 && !TrustedOwner(st.st_uid);
            up.path = Joined(here.path, "..");
            passedOthers = passedOthers || here.others;
            walked.back() = std::move(up);
            continue;
        }
        OwnedFd next(openat(here.fd.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            if (errno != ENOENT) {
                way.error = errno;
                break;
            }
            way.missing.push_back(part);
            way.missing.insert(way.missing.end(), parts.begin(), parts.end());
            break;
        }
        struct stat st {};
        if (fstat(next.Get(), &st) != 0) {
            way.error = errno;
            break;
        }
        const std::string shown = Joined(here.path, part);
        if (S_ISLNK(st.st_mode)) {
            if (!TrustedOwner(st.st_uid)) {
                way.refusedLink = shown;
                break;
            }
            std::string text;
            if (!ReadLinkToFollow(next.Get(), &links, &text)) {
                way.error = errno;
                break;
            }
            if (text[0] == '/') {
                for (const Step &s : walked)
                    passedOthers = passedOthers || s.others;
                if (!startAt("/", "/")) {
                    way.error = errno;
                    break;
                }
            }
            const std::deque<std::string> inner = Components(text);
            parts.insert(parts.begin(), inner.begin(), inner.end());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            way.error = ENOTDIR;
            break;
        }
        Step step;
        step.fd = std::move(next);
        step.path = shown;
        step.others = !TrustedOwner(st.st_uid);
        walked.push_back(std::move(step));
    }
    const bool whole = way.error == 0 && way.refusedLink.empty() && way.missing.empty();
    way.othersHoldIt = passedOthers;
    for (std::size_t i = 0; i < walked.size(); ++i)
        if (walked[i].others && !(whole && i + 1 == walked.size())) way.othersHoldIt = true;
    way.othersOwnIt = whole && walked.back().others;
    if (way.error == 0 && way.refusedLink.empty()) way.reached = std::move(walked.back().fd);
    return way;
}

std::string FolderWayProblem(const FolderWay &way) {
    if (!way.refusedLink.empty())
        return "it is reached through the link " + way.refusedLink +
               ", which is not the running user's own";
    if (way.error != 0) return std::strerror(way.error);
    if (!way.missing.empty()) return std::strerror(ENOENT);
    return "";
}

int OpenOwnFolder(const std::string &path, std::string *why) {
    FolderWay way = WalkToOwnFolder(path);
    const std::string problem = FolderWayProblem(way);
    if (!problem.empty()) {
        if (why) *why = problem;
        errno = way.error != 0 ? way.error : (way.missing.empty() ? EPERM : ENOENT);
        return -1;
    }
    return way.reached.Release();
}

bool GiveToFolderOwner(int parentFd, int madeFd) {
    if (geteuid() != 0) return true;
    struct stat parent {};
    struct stat st {};
    if (fstat(parentFd, &parent) != 0 || fstat(madeFd, &st) != 0) return false;
    if (parent.st_uid == 0 || st.st_uid != geteuid() || !S_ISDIR(st.st_mode)) return true;
    const bool inside = GiveContents(madeFd, parent.st_uid, parent.st_gid, 0);
    return fchown(madeFd, parent.st_uid, parent.st_gid) == 0 && inside;
}

bool MakeOwnFolder(const std::string &path, mode_t mode, std::string *why, OwnedFd *opened) {
    // Each missing folder in turn, from the deepest that exists; another run that makes one
    // meanwhile is no failure (the walk then goes past it).
    for (int round = 0; round < 64; ++round) {
        FolderWay way = WalkToOwnFolder(path);
        if (way.error == 0 && way.refusedLink.empty() && way.missing.empty()) {
            if (opened) *opened = std::move(way.reached);
            return true;
        }
        if (way.error != 0 || !way.refusedLink.empty() || way.reached.Get() < 0) {
            *why = FolderWayProblem(way);
            return false;
        }
        const std::string &name = way.missing.front();
        if (name == "..") {
            *why = std::strerror(ENOENT);
            return false;
        }
        if (mkdirat(way.reached.Get(), name.c_str(), mode) != 0) {
            if (errno == EEXIST) continue;
            *why = std::strerror(errno);
            return false;
        }
        // The folder just made, given to the owner of the folder it was made in when that
        // is another user and the run root's.
        const OwnedFd made(openat(way.reached.Get(), name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.Get() < 0 || !GiveToFolderOwner(way.reached.Get(), made.Get())) {
            *why = std::strerror(errno);
            return false;
        }
    }
    *why = std::strerror(ELOOP);
    return false;
}

} // namespace ormex
