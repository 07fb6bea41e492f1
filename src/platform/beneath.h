// Opening a name given inside a folder without ever leaving the folder, also while the
// folder's owner swaps a folder on the way for a link: the name is resolved one step at a
// time from a descriptor of the folder (openat2 with RESOLVE_BENEATH where the kernel has it,
// else component by component with O_NOFOLLOW), so that each step is taken inside what the
// step before it reached, never by the path again.
//
// The names a script gives inside one of the program's folders ("in usrstuff", "from temp"
// ...) are bound beneath their folder for as long as the statement works with them
// (FolderBoundName): every opener of the program (OpenNamedFile, and through it the readers
// of core/fileutil.h; AtomicFile and the replacement of files, platform/atomic_file.h)
// resolves such a path beneath its folder.
#pragma once

#include <deque>
#include <string>

#include <sys/types.h>

namespace ormex {

// A descriptor that is closed when it goes (errno kept).
class OwnedFd {
  public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { Reset(); }
    OwnedFd(OwnedFd &&other) noexcept : fd_(other.Release()) {}
    OwnedFd &operator=(OwnedFd &&other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    OwnedFd(const OwnedFd &) = delete;
    OwnedFd &operator=(const OwnedFd &) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

// Where a name given inside a folder leads: the folder that holds its last component (an
// O_PATH descriptor) and that component's name, which is not a link (a link there was
// followed) and may be missing (a file to make).
struct PlaceBeneath {
    OwnedFd folder;
    std::string name;
};

// The words for EXDEV. In this program only the resolution beneath a folder gives it, for a
// way that leaves the folder (every rename the program makes stays in one folder), so a
// failure that names its reason says these words, never the system's "Invalid cross-device
// link".
extern const char kLeavesFolderReason[];
// The system's text for an error number of a file operation; kLeavesFolderReason for EXDEV.
std::string FileErrorText(int error);

// Resolves `relative` beneath the folder open as rootFd. Links on the way, the last
// component's included, are followed while they stay below the folder (relative to the
// folder that holds them). False with errno: EXDEV for a way that leaves the folder (a ".."
// above it, a link that leads out of it or names a full path), ELOOP past 40 links, ENOENT
// for a missing folder on the way, ENOTDIR for a file on the way, EISDIR for a name that
// names a folder itself (empty, or ending in "/", "." or "..").
bool ResolveBeneath(int rootFd, const std::string &relative, PlaceBeneath *place);
// Opens the file `relative` names beneath rootFd: ResolveBeneath, then its last component
// with flags, O_NOFOLLOW and O_CLOEXEC added (a link put there meanwhile is refused, ELOOP).
// -1 with errno.
int OpenBeneath(int rootFd, const std::string &relative, int flags, mode_t mode = 0);
// For the tests: resolve by the component walk even where the kernel has openat2.
void UseComponentWalkOnly(bool on);

// The steps of the component walks (here and in platform/own_folder.h): the components of a
// name, "" and "." left out; the text of a link the walk follows, open as `link` (an O_PATH |
// O_NOFOLLOW descriptor of the link itself), counted in *links: false with errno, ELOOP past
// 40 links on one way, ENOENT for an empty link.
std::deque<std::string> Components(const std::string &name);
bool ReadLinkToFollow(int link, int *links, std::string *text);

// A name given inside a folder, bound beneath it while this object lives: each open of its
// path (folder + "/" + relative, compared in its absolute, normal form) by OpenNamedFile or
// by AtomicFile resolves `relative` beneath a descriptor of the folder taken now. The folder
// is reached as the program's own folders are (OpenOwnFolder, platform/own_folder.h: a link
// of the running user or root is followed, a link of another user never), or handed over
// already open by the caller that checked it, so that the folder checked is the folder used.
// A folder that cannot be opened makes every open of the name fail with its reason.
class FolderBoundName {
  public:
    FolderBoundName(const std::string &folder, const std::string &relative);
    // The folder the caller opened (an O_PATH descriptor, taken over); -1 with the error every
    // open of the name then fails with.
    FolderBoundName(const std::string &folder, const std::string &relative, OwnedFd folderFd,
                    int error);
    ~FolderBoundName();
    FolderBoundName(const FolderBoundName &) = delete;
    FolderBoundName &operator=(const FolderBoundName &) = delete;
    // folder + "/" + relative, as given.
    const std::string &Path() const { return path_; }

  private:
    void Register(const std::string &relative, int fd, int error);

    std::string path_;
    long id_;
};

// Binds the file `name` (one component) of the folder, known as folder + "/" + name, for the
// rest of the run: the program's own file it has just stored there (a download, a reply of a
// server) or a script of its scripts folder, which the program then opens by its path. Each
// open of the path (OpenNamedFile, AtomicFile) walks to the folder again as the program's own
// folders are reached (never along a link of another user: a way that meets one is refused as
// one that leaves its folder, EXDEV) and resolves the name beneath the descriptor the walk gave,
// whatever was put on the path's way meanwhile. An earlier binding of the same path is
// replaced; a name bound for a statement (FolderBoundName) goes before it.
// The identity of the folder the walk reaches now is kept too: a later walk that reaches
// another folder at the path (the folder renamed away and another made or renamed in its
// place) fails with ESTALE.
void KeepNameBound(const std::string &folder, const std::string &name);

// Whether path is a name bound beneath its folder: then *root is a descriptor of the folder,
// the caller's own (-1, with *error, when it could not be opened), and *relative the name
// inside it.
bool FindFolderBound(const std::string &path, OwnedFd *root, std::string *relative, int *error);
// open(path, flags, mode), or, when path is a name bound beneath its folder, OpenBeneath of it
// (O_CLOEXEC added). -1 with errno.
int OpenNamedFile(const std::string &path, int flags, mode_t mode = 0);

} // namespace ormex
