// Replacing a file through a temporary one beside it: the new content goes to a file made
// exclusively in the target's folder, through a descriptor of that folder, is flushed to
// disk, given the owner, group and mode of the file it replaces after its last write, and
// takes the target's place by rename only when all of it was written. On any failure the
// temporary file is removed and the target stays as it was.
// A target that exists and is not a regular file (a device such as /dev/null, a pipe, a
// folder) is refused, and so is one the user may not write. Where a rename cannot keep what
// the target is to the system (other links to it, an access list, an owner or group this
// process cannot give), the complete content is written over the target in place instead.
// Staging a target first removes the temporary files of that target that processes no longer
// running left beside it (a run killed while it wrote the target).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/beneath.h"

namespace ormex {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { Abandon(); }
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Makes the temporary file beside target (after removing those of the target whose
    // writing process is gone, see RemoveStaleStagingFiles); false when it cannot be made,
    // with the reason in errno: a target that cannot be looked at (ELOOP for a chain of links
    // the system cannot resolve), a folder (EISDIR), another file that is not a regular one
    // (EPERM), a link that is still a link once followed (ELOOP), a file the user may not
    // write (the system's reason: EACCES, EROFS, EPERM), or the creation's own reason. The
    // temporary file is named after the target (see RemoveStaleStagingFiles), the target's
    // name cut where the whole would not fit the folder's longest name. A link is followed
    // to the file it names (ResolveWriteTarget); a name bound beneath its folder
    // (FolderBoundName, platform/beneath.h) is resolved there and never leaves it (EXDEV).
    bool Open(const std::string &target);
    // The same for the file `name` (one component, not followed when it is a link: ELOOP)
    // of the folder open as `folder`, every step relative to that descriptor; `shown` is the
    // path messages name it by, `folderPath` the folder's path for TempPath ("" for a path
    // through the descriptor, which reaches the folder whatever becomes of its own path).
    bool OpenIn(OwnedFd folder, const std::string &name, const std::string &shown,
                const std::string &folderPath);
    // The temporary file, open for writing (-1 when not open, and after Flush). A FILE* or
    // gzFile that closes its descriptor wants a dup() of it.
    int Fd() const { return fd_; }
    const std::string &TempPath() const { return temp_; }
    const std::string &Target() const { return target_; }
    // Gives the temporary file, once its last write is done, the target's mode (after the
    // target's owner and group, which Open gave it: a write, and a change of owner, clear the
    // set-id bits of a mode given before them), checks it, and flushes the file to disk (Fd()
    // is -1 after), leaving it to Commit or Abandon; false when that failed. A mode the system
    // does not give as asked sends the text over the target in place.
    bool Flush();
    // Flushes the temporary file to disk (unless Flush did) and renames it over the target,
    // or, where the rename would not keep the target's owner, group, access list or other
    // links, writes its content over the target's (room taken first: a full disk refuses
    // before the target is touched; the mode put back after the writes) and removes it. On
    // failure it is removed and false returned, errno saying why.
    bool Commit();
    // As Commit, for a new file only: a target that existed when Open looked, or that took
    // the name since, is not replaced (EEXIST); the temporary file is removed then.
    bool CommitNew();
    // Whether the target existed when Open made the temporary file.
    bool TargetExisted() const { return existed_; }
    // Removes the target a Commit made where there was none (files replaced together, when a
    // later one fails): only the file this Commit put there, looked at through the folder's
    // descriptor without following the name. Whatever stands at the name in its place (a
    // file, a link or a folder put there since) is left as it is.
    void RemoveNewTarget();
    // Removes the temporary file, leaving the target untouched.
    void Abandon();
    // The program's own files of a user's folder (ReplaceOwnFile): a file with other links to
    // it that is not the running user's is refused (EPERM).
    void KeepToOwnFiles() { ownRule_ = true; }
    // Open for the program's own file at path (a name the program made in one of its folders:
    // see the block above OwnFileCheck): a file inside its folder is staged through the
    // descriptor of the folder it was found in, one reached by a link out of the folder only
    // when CheckOwnFile lets the program use it. False when it may not be replaced, *why
    // (when given) saying why in words, errno EPERM for a refusal of the rule, else the
    // system's reason.
    bool OpenOwn(const std::string &path, std::string *why = nullptr);
    // After a Commit of a file OpenOwn found inside its folder: keeps its path bound beneath
    // that folder for the rest of the run (KeepNameBound, platform/beneath.h), so that the
    // program, which opens what it stored by the path, reaches the folder it stored it in as
    // its own folders are reached, never along a link put on the way since. Nothing otherwise.
    void KeepStoredNameBound() const;
    // Open for a file whose name the program makes beside a file the user named (see
    // ReplaceMadeFile): the folder part of path is the user's, reached as the user's path is
    // (beneath its folder when the name is bound there); the name itself is looked at in
    // that folder's descriptor, never followed, and only a regular file of the running user
    // there is replaced: a link (wherever it leads, or nowhere), a folder, a pipe, a device or
    // another user's file is refused (*why in words, errno ELOOP, EISDIR or EPERM), and so is
    // a name whose file changed between the look and the staging (ESTALE).
    bool OpenMadeName(const std::string &path, std::string *why = nullptr);

  private:
    bool PutInPlace(bool replace);

    std::string target_;
    std::string temp_;
    OwnedFd folder_; // the target's folder
    std::string name_, tempName_;
    struct stat looked_ {}; // the target as Open found it
    mode_t mode_ = 0;
    int fd_ = -1;
    OwnedFd held_; // the temporary file after Flush, for the check after the rename
    bool existed_ = false;
    bool inPlace_ = false;
    bool flushed_ = false;
    bool committed_ = false;
    // The new file Commit put at a free name, held open so that its identity stays its own
    // (a removed file's inode number can be given to the next file made) until
    // RemoveNewTarget looks or this goes.
    OwnedFd putInPlace_;
    bool ownRule_ = false;
    std::string ownInside_; // the path OpenOwn found inside its folder
};

// Fills the temporary file through its descriptor or its path (the writer returns false on
// failure) and, when the writer succeeded, puts it in place of target. A target that is
// itself the (still empty) temporary file of a replacement in progress (a writer handed
// one passes it on) is filled in place, not staged a second time: the outer replacement
// puts it in place or drops it, and a failed writer leaves it empty.
// When the temporary file cannot be made or put in place, errno says why (a failed writer
// has said its own reason).
using TempFileWriter = std::function<bool(int fd, const std::string &tempPath)>;
bool ReplaceFileAtomically(const std::string &target, const TempFileWriter &writer);

// Several files replaced as one (a scene and the include file it names): every temporary
// file is made first, so a target that cannot be replaced (a missing folder, a device such as
// /dev/null, a folder) fails before anything is written; each is then filled by its writer
// and flushed, and only when all were written are they renamed over their targets, in the
// order given. On any failure every temporary file is removed and every target stays as it
// was (a rename that fails after others succeeded, a target changed meanwhile, removes the
// files of the earlier renames that were new: each only while it is the file this call put
// there, never what took its name since).
// A target whose name the program made beside the user's (madeName: the include file of a
// scene) is staged by AtomicFile::OpenMadeName. *failed (when given) is the index of the file
// that failed, *why (when given) the words of a refusal of a made name ("" otherwise: errno
// says why). A target that was there and was replaced before a later rename failed holds its
// new text (it is not put back): *replacedBefore (when given) says whether one did.
struct StagedFile {
    std::string target;
    TempFileWriter writer;
    bool madeName = false;
};
bool ReplaceFilesTogether(const std::vector<StagedFile> &files, std::size_t *failed = nullptr,
                          std::string *why = nullptr, bool *replacedBefore = nullptr);
// For the tests: called by ReplaceFilesTogether after each file was put in place, with its
// index, before the next one is (an empty function: nothing is called).
void SetAfterEachFilePutInPlace(std::function<void(std::size_t)> hook);

// ---- Files whose name the program makes beside a file the user named: the include file of a
// POV-Ray scene ("s.pov" gives "s.inc"), the scenes of a stereo pair beside the scene
// ("s_left.pov", "s_right.pov" and their include files), the triplet motif files after the
// name given ("NAME.I.J.K"). The user named the folder, not these names: whoever runs the
// program, a name of its own there replaces only a regular file of the running user, looked
// at through the descriptor of the folder and never followed, so that no link the folder's
// owner put at the name (a dangling one above all) sends the text elsewhere and no file of
// another user is written over. ReplaceFileAtomically for such a file (AtomicFile::
// OpenMadeName); *why (when given) says in words why it was refused, else errno.
bool ReplaceMadeFile(const std::string &path, const TempFileWriter &writer,
                     std::string *why = nullptr);

// The descriptor of the temporary file ReplaceFileAtomically is filling at path, or -1 when
// path is no such file. A writer that adds to the file at path writes to it in place.
int StagingFileDescriptor(const std::string &path);

// What a writer adds in place to the end of the temporary file of a replacement in progress
// (StagingFileDescriptor): CutBack takes it out again, so a failed writer leaves the file as
// it found it and the replacement in progress puts it in place or drops it.
class InPlaceAppend {
  public:
    // Starts at the end of fd; false (nothing to cut back) when the end cannot be found.
    bool Start(int fd);
    // The file written in place: -1 before Start and after CutBack.
    int Fd() const { return fd_; }
    // Its size at Start.
    off_t StartSize() const { return start_; }
    // Truncates the file back to its size at Start; nothing more is written to it here.
    void CutBack();

  private:
    int fd_ = -1;
    off_t start_ = 0;
};

// The name a user knows a file by: the target when path is the temporary file that
// ReplaceFileAtomically is filling for it, else path itself. A writer that is handed the
// temporary file names the target in its messages through this.
std::string DisplayPathOf(const std::string &path);

// Writes all of data to fd, going on after short writes and interruptions.
bool WriteAllToFd(int fd, const void *data, std::size_t size);

// The file a write to path lands in: path itself, or, when path is a symbolic link, the
// file the link names (followed through further links; a link to a missing file names
// the file it would create). Replacing a file through a temporary one writes there, so a
// link stays a link. A chain of links the system cannot resolve (a loop, or more links than
// it follows: ELOOP) is answered as path itself, which every open and AtomicFile::Open
// refuse with that reason.
std::string ResolveWriteTarget(const std::string &path);

// ---- The program's own files in a folder of the user's (the preferences and the list of
// recent files of usrstuff, the loop collection). The user did not name them: the program
// reads, writes and sets aside there only what it may replace inside that folder. Such a file
// is found by its name in its folder, a link followed while it stays below the folder; a link
// that leads out of the folder is followed only when every link on the way and the file it
// leads to (for a file to make: the folder it would be made in) are the running user's own,
// so a run as root never writes through a user's link into a file outside the user's
// folder. A folder, a device, a pipe, a chain of links the system cannot resolve and a file
// with other (hard) links that is not the running user's are not used. The folder itself is
// reached only along links of the running user or root (OpenOwnFolder, platform/own_folder.h):
// a file whose folder lies behind a link of another user is not used at all. A new file that
// a run as root makes in a folder of another user is given that folder's owner and group.
struct OwnFileCheck {
    bool usable = false; // the program may read it and write it back
    bool exists = false;
    bool inside = false; // reached inside its folder
    bool mine = false;   // a regular file of the running user
    std::string reason;  // why it is not usable ("it is a folder", "it leads to ...")
};
OwnFileCheck CheckOwnFile(const std::string &path);
// Opens the program's own file at path for reading: the very file the check looked at,
// opened through the descriptor of the folder it was found in (a link put at its name
// meanwhile is not followed) and looked at again through the new descriptor, so that what is
// read is what was checked. The descriptor (O_RDONLY), or -1 with *check saying why: errno
// EPERM when the rule refuses it (check->usable false, check->reason in words), ENOENT when
// there is none (check->exists false), else the system's reason.
int OpenOwnFileToRead(const std::string &path, OwnFileCheck *check);
// Reads the whole of the program's own file at path (OpenOwnFileToRead) into *out: false when
// it is refused, missing or cannot be read, or holds more than maxBytes bytes (*why, when
// given, says why in words).
bool ReadOwnFile(const std::string &path, std::string *out, std::size_t maxBytes,
                 OwnFileCheck *check, std::string *why = nullptr);
// Replaces the program's own file at path as ReplaceFileAtomically does, a file inside its
// folder staged through the descriptor of the folder it was found in. A file CheckOwnFile
// does not let it use is not touched: false with errno EPERM. *why (when given) says in
// words why the file could not be staged or put in place (a writer's failure is its own).
// With keepBound, the file put in place inside its folder is kept bound beneath it for the
// rest of the run (AtomicFile::KeepStoredNameBound): a file the program opens by its path
// once stored (an expanded copy).
bool ReplaceOwnFile(const std::string &path, const TempFileWriter &writer,
                    std::string *why = nullptr, bool keepBound = false);
// Makes the program's own file `name` (one component) in the folder open as `folder` (reached
// as the program's own folders are, OpenOwnFolder), never in place of anything: it is staged
// beside the name through that descriptor, filled by writer, and renamed to the name only
// when whole and only while nothing has that name, so that no link put at the name or on the
// way can send the text elsewhere. A file a run as root makes in a folder of another user is
// given that folder's owner and group. `shown` is the path a message names it by. False when
// something has the name (errno EEXIST), or when the file could not be staged or put in place
// (*why, when given, the system's reason in words); a writer's failure is its own.
bool MakeNewOwnFile(int folder, const std::string &name, const std::string &shown,
                    const TempFileWriter &writer, std::string *why = nullptr);
// Sets the program's own file at path aside under its name + suffix when it is a regular file
// of the running user inside its folder; an empty file with its mode then takes its name, so
// that what is written there next keeps it (a private file stays private). An older file of
// that name is replaced only when it is a regular file of the running user: anything else
// there (a folder, a link, a pipe, a device, another user's file) is left, and so is the file.
// False when it is not the program's to set aside (*why says why, naming the name it would be
// kept as when that is the cause) or the rename fails (*why the system's reason).
bool SetOwnFileAside(const std::string &path, const std::string &suffix, std::string *why);

// The temporary files of AtomicFile are named ".NAME.ormex-PID-XXXXXX" (NAME the target's
// name, cut to fit the folder's longest name when the whole does not; PID the process that
// writes it, in decimal without a leading zero, below the system's pid_max; XXXXXX six ASCII
// letters or digits, what mkstemp makes). Removes from folder (not below it) the regular
// files whose whole name is of that form and whose process is gone: what a run that died
// while replacing a file left (the folder reached as the program's own folders are,
// OpenOwnFolder). A name that only looks like one (other characters, an id no
// process of this system can have) stays. Answers how many went. (AtomicFile::Open removes
// those of its own target wherever the target is.)
int RemoveStaleStagingFiles(const std::string &folder);
// "PID-XXXXXX" as the program writes it at the end of a name it makes: a process id in
// decimal digits without a leading zero, below the system's pid_max, a dash and six ASCII
// letters or digits (what mkstemp and mkdtemp make of "XXXXXX"), nothing before or after.
// True for exactly that, with *pid the id.
bool ParseProcessIdName(const char *text, long *pid);
// Whether a process of that id exists (a process of another user counts).
bool ProcessAlive(long pid);

// A file as it was read: which file it is (device and inode), when it was last modified
// and changed (its data or its inode) and its size. A path still names that file, unchanged, when
// the identity at the path is the same. Default: nothing recorded.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    time_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    // The change time, which no one can set back: an edit in place whose modification time
    // was put back (touch -r) still changes it.
    time_t changedSeconds = 0;
    long changedNanoseconds = 0;
    off_t size = 0;
    bool recorded = false;
    bool operator==(const FileIdentity &o) const {
        return recorded && o.recorded && device == o.device && inode == o.inode &&
               modifiedSeconds == o.modifiedSeconds &&
               modifiedNanoseconds == o.modifiedNanoseconds && changedSeconds == o.changedSeconds &&
               changedNanoseconds == o.changedNanoseconds && size == o.size;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
};
// The identity of the open file fd (nothing recorded when it cannot be looked at).
FileIdentity IdentityOfOpenFile(int fd);
// The identity of the file at path, links followed; nothing recorded when there is none
// (errno says why).
FileIdentity IdentityAtPath(const std::string &path);

// An exclusive lock on the folder that holds a file, for a read, merge and write of the
// file that other programs sharing the folder must not interleave with theirs. Waits at
// most kFolderLockWaitMs for another holder; Held() says whether the lock was taken (the
// caller goes on without it otherwise). A quit signal ends the wait: once a wait has seen it
// (pending when the wait starts, or arriving during it), the waits of the run leave the
// holder kFolderLockQuitGraceMs in all to let go; a lock still not taken then is given up
// (StoppedByQuitSignal), and the caller writes nothing (the run is on its way out and says
// what was not saved). Released by the destructor.
constexpr int kFolderLockWaitMs = 5000;
constexpr int kFolderLockQuitGraceMs = 200;
class FolderLock {
  public:
    explicit FolderLock(const std::string &fileInFolder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool Held() const { return held_; }
    bool StoppedByQuitSignal() const { return stoppedByQuit_; }

  private:
    int fd_ = -1;
    bool held_ = false;
    bool stoppedByQuit_ = false;
};
// What a save under a FolderLock answers when a quit signal ended its wait for the lock:
// nothing was written (0 is a save done, 1 a failure whose reason errno holds).
constexpr unsigned kSaveStoppedByQuitSignal = 2;

} // namespace ormex
