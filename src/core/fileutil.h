// File, path and number utilities used everywhere: the shared path buffer and the paths of
// the installation folders, line reading whatever the line ends, numbers as text with a fixed
// number of decimals, file-name splitting, gzip copies, the Adler-32 checksum of a file.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/folders.h"
#include "platform/types.h"

namespace ormex {

constexpr std::size_t kPathMax = 1024; // gPathAndFilename and every path buffer
constexpr std::size_t kLineMax = 1024; // myfgets buffer

// The shared path buffer: SetFilePath overwrites it on every call; the file dialogs fill it.
extern char gPathAndFilename[kPathMax];

// ---- Paths too long for the path buffers. A path chosen, typed or given (a chooser, a
// dialog field, a script, the command line, a dropped file, a recent file) that does not fit
// the program's path buffers (kPathMax bytes with the final NUL: at most 1023 characters) is
// refused with this one message, and neither it nor a shortened form of it (which would name
// another file) is opened or written.
inline constexpr const char *kFileNameTooLong = "The file name is too long";
// Whether path fits the path buffers.
inline bool PathFits(const std::string &path) {
    return path.size() < kPathMax;
}
// The note that refuses such a path: kFileNameTooLong, the path as PathForNote shows it and
// its length ("The file name is too long: /home/ann/pro.../1abc.pdb (1030 characters; at
// most 1023 fit).").
std::string FileNameTooLongNote(const std::string &path);
// True when path fits; else false after FileNameTooLongNote (for a write, writing true,
// through ReportFailedWrite: the failed write is noted as well).
bool PathFitsOrSay(const std::string &path, bool writing = false);

// ---- Notes about a file: each names the file and says why.
// The longest path a note shows: a path that does not fit the path buffers (one the program
// cannot use) is shown shortened in its middle to this many characters (ShortPathForField),
// any other path whole.
constexpr std::size_t kNotePathChars = 200;
std::string PathForNote(const std::string &path);
// "WHAT PATH: REASON." (PATH as PathForNote shows it). The reason of a system error number is
// the system's text for it; an empty path gives "WHAT: no file was named.".
std::string FileNote(const std::string &what, const std::string &path, const std::string &reason);
std::string FileNote(const std::string &what, const std::string &path, int error);
// The system's text for an error number (FileErrorText: EXDEV, a way that leaves its
// folder, in those words); for 0 (a failure the system gave no number for), "the system
// gave no reason". A caller clears errno before the step whose failure it names.
std::string SystemReason(int error);
// The reason to give for a path that does not fit the path buffers ("the file name is too
// long (1030 characters; at most 1023 fit)"), for a FileNote.
std::string TooLongReason(const std::string &path);
// path into gPathAndFilename when it fits (true); else the buffer is left empty and the path
// refused as PathFitsOrSay says (false).
bool PutPathAndFilename(const std::string &path, bool writing = false);

// The installation folders and their ids (gParID, gStuffParID, gUsrStuffParID, gTempParID,
// gDownloadParID, gScriptsParID, gMatrixParID, gParamsParID, gTopologyParID, gAppVRef) are
// found at start-up: core/folders.h.

// folder path + "/" + name into gPathAndFilename. A result that would not fit in 1024 bytes
// (said with FileNameTooLongNote, which names it), or an unknown folder, gives a message and an
// empty path (nothing is overrun, nothing shortened).
char *SetFilePath(u32 folderID, const char *name);
// folder path + "/" + name whatever its length, without a message ("" for an unknown
// folder): for a caller that says itself, with the path, why it cannot use it (PathFits).
std::string FolderFilePath(u32 folderID, const char *name);
// The same into the caller's 1024-byte buffer.
char *SetFilePathInLocal(char *buf, u32 folderID, const char *name);

// ---- Reading text lines: one reader for every text file the program reads (structure
// files, preferences, recent files, taxonomy names, rotamer library, element radii).
//
// A line ends at LF, CR or CR LF. A line longer than the buffer keeps its first size - 1
// characters; the rest of it is read and dropped, so that it can never come back as a line
// (or a record) of its own. The buffer is always NUL-terminated.

// Where the characters come from: an open file, or a text in memory.
class LineSource {
  public:
    explicit LineSource(FILE *f) : file_(f) {}
    LineSource(const char *data, std::size_t size) : data_(data), size_(size) {}
    // A source is read by one thread: the unlocked form reads straight from the stream's
    // buffer (filled a block at a time) without taking the stream's lock per character.
    int Get() {
        if (file_) return getc_unlocked(file_);
        return pos_ < size_ ? static_cast<unsigned char>(data_[pos_++]) : EOF;
    }
    void Unget(int c) {
        if (c == EOF) return;
        if (file_)
            std::ungetc(c, file_);
        else
            --pos_;
    }

  private:
    FILE *file_ = nullptr;
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

// What ends a line besides LF, CR and CR LF.
enum class LineEnds : u8 {
    kSingle,      // nothing else (LF CR is two line ends)
    kPaired,      // LF CR too: a CR or LF right after the other one belongs to the same end
    kSwallowNext, // any one CR or LF after a line end (so an empty line after a line is skipped)
};

struct LineRead {
    bool got = false;   // a line was read (false: the end of the input came first)
    bool cut = false;   // the line was longer than the buffer: its rest was dropped
    bool ended = false; // the line had a line end (false for a last line without one)
    // The characters kept in the buffer: a NUL byte of the input is kept as a character of
    // the line, so a reader that counts columns up to `length` (not strlen) sees it.
    std::size_t length = 0;
};

LineRead ReadTextLine(LineSource &src, char *buf, std::size_t size,
                      LineEnds ends = LineEnds::kSingle);

// One line into buf (1024 bytes) by the rule above: at most 1023 characters. Returns 1 only
// when end of file came before any character of the line (buf is then empty); a last line
// without line end is returned with 0.
int myfgets(FILE *f, char *buf);
// The lines (as myfgets reads them) of an open file before its position, read from its
// start; the position is taken back afterwards.
long LinesBefore(FILE *f);
// One line into buf (zero-filled first, at most size - 1 characters); then one following CR
// or LF is consumed, so CR LF is one line end and an empty line after a line is swallowed.
// Returns 1 only when end of file came before any character of the line; a last line
// without line end is returned with 0.
int myfgets_(char *buf, i32 size, FILE *f);

// Appends printf-style text to out, whatever its length.
void AppendFormat(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormatV(std::string &out, const char *format, va_list args)
    __attribute__((format(printf, 2, 0)));

// Signed decimal text, no blanks.
void Long2Str(i32 value, char *buf);
// Appends the Long2Str text to dst.
char *ConcatLong(char *dst, i32 value);
// Fixed-point text with 1, 2 or (any other value) 3 decimals, rounding half up; a carry goes
// into the integer part; '-' for negative values even when only zeros show. buf needs room
// for the whole integer part (up to 309 digits for the largest doubles: 320 bytes always do;
// 40 bytes do below 1e30).
char *DBL2Str(f64 value, char *buf, u16 decimals);
// Appends DBL2Str(value, gNbDecimals decimals) to dst.
char *ConcatFloat(char *dst, f64 value);
// Standard decimal conversion (leading blanks skipped, trailing text ignored); 0 for none.
f64 Str2DBL(const char *text);

// When name is longer than 4 characters and its fourth character from the end is '.', cuts
// it there; then appends suffix.
char *AddSuffix(char *name, const char *suffix);
// Splits at the last '/': folderOut (when given and there is a '/') gets the text before it,
// nameOut (32 bytes) the text after it, or the whole path, cut to 31 characters.
void SplitFilenameFromPath(const char *path, char *nameOut, char *folderOut);
// out gets the text after the last '/'; the whole path when there is no '/' or its only one
// is the first character; empty for a path ending in '/'.
void StripFileName(const char *path, char *out);
// What a look for a file found: the file (it can be opened for reading), nothing at the path,
// or no answer (an empty path, one of kPathMax characters or more, a file that is there but
// cannot be read, any other error). A caller that would make the file anew when it is
// missing must take only kMissing as missing: the others may hide a file it would replace.
enum class FileLook { kFound, kMissing, kNoAnswer };
// Looks for the file at path; *why (when given) gets the reason of kNoAnswer.
FileLook LookForFile(const char *path, std::string *why = nullptr);
// 1 when the file can be opened for reading (LookForFile finds it), else 0.
int FileExists(const char *path);
// Resolves a full path into volume, parent folder id and the length-prefixed file name
// (nameOut, 256 bytes); 0 on success, else an error code (-43 file not found, -37 bad name)
// with nameOut untouched. vRefNum and dirID are set in both cases.
i32 LocationFromFullPath(i16 length, const char *fullPath, i16 *vRefNum, u32 *dirID,
                         unsigned char *nameOut);
// Copies path into a new gzip file gzPath; 1 done, -1 when a file cannot be opened or
// written (a partial output is removed).
int compressFile(const char *path, const char *gzPath);
// Expands gzPath into the file `name` in the temp folder (where 1), the download folder
// (where 2) or the application folder (other values), up to the limit of expanded documents
// (ExpandedDocumentLimit) and stopped by Esc or a quit signal (ExpandGzipFile); the output
// path is left in gPathAndFilename. 0 done; 1 when a file cannot be opened, the name is not a
// plain file name, the input is damaged, the expansion passes the limit or was stopped (no
// partial output is left).
int uncompressFile(const char *gzPath, const char *name, u32 where);

// Opens path for reading only when it is a regular file (a named pipe or a device given
// as a document would block or never end). Null with the reason in *why otherwise
// (errno is kept: ENOENT for a missing file).
FILE *OpenRegularFile(const char *path, std::string *why = nullptr);
// The note of a file that could not be opened for reading: "Can't open file:  PATH (WHY)",
// "Can't open file: no file was named." for an empty path.
std::string CannotOpenNote(const std::string &path, const std::string &why);
// OpenRegularFile, and CannotOpenNote shown when it fails.
FILE *OpenRegularFileOrSay(const char *path);
// The same for writing ("w": emptied first, created when missing) or appending ("a"): a
// named pipe, a device or a folder is refused without waiting and without being touched.
FILE *OpenRegularFileForWriting(const char *path, bool append, std::string *why = nullptr);

// Whether a name given relative to a folder stays inside it: not empty, not absolute and
// without a ".." component.
bool NameStaysInFolder(const char *name);
// Where path leads once every symbolic link on its way is followed: the real path of its
// longest beginning that exists, with the rest (names not there yet) after it. A link whose
// target is not there is followed to that target (a file written through it would be made
// there). A way that changes while it is looked at (a name seen, then gone) is looked at
// again, at most 40 times. False with errno (ELOOP past 40 links, ENOTDIR, EACCES ...) when
// the system cannot tell.
bool RealPathOfFile(const std::string &path, std::string *real);
// Whether path (a name joined to the folder) leads, by its real path, below the real path
// of folder: a link inside the folder that points elsewhere leads out of it. False with the
// reason in *why ("it leads to /elsewhere/x.pdb, outside the folder /home/ann/usrstuff", or
// the system's reason when the way cannot be followed).
bool PathLeadsInsideFolder(const std::string &folder, const std::string &path, std::string *why);

// Whether path is a regular file that begins with the gzip magic bytes.
bool IsGzipFile(const char *path);

// The absolute form of a path (relative to the current folder), "." and ".." removed.
std::string AbsolutePath(const char *path);

// A path for a field that must stay short (a menu item): the path itself when it has at
// most `most` characters, else its beginning and its end joined by "...", `most` characters
// in all, the end keeping the file's name whole where it leaves room for a beginning. Never
// cuts a UTF-8 sequence. Messages name the whole path: they have no such limit.
std::string ShortPathForField(const std::string &path, std::size_t most);

// A document made ready for reading: a regular file, expanded into a file of the temp
// folder first when it is a gzip file (up to gMaxExpandedFileMB megabytes).
enum class DocumentProblem : u8 {
    kNone,
    kMissing,      // no such file
    kCannotOpen,   // cannot be opened (reason)
    kNotRegular,   // a folder, a named pipe, a device
    kDamagedGzip,  // a gzip file that cannot be expanded whole
    kTooLarge,     // a gzip file that expands past the limit
    kCannotExpand, // the temporary folder cannot take the expanded file (reason)
    kStopped,      // Esc or a quit signal stopped the expansion
};
struct DocumentFile {
    std::string readPath;  // the file to read (the expanded file for a gzip file)
    bool expanded = false; // readPath is a temporary file the caller removes
    DocumentProblem problem = DocumentProblem::kNone;
    std::string reason;
};
// expandName: the plain name of the expanded file in the temp folder.
DocumentFile PrepareDocument(const char *path, const char *expandName);
// The largest expansion of a gzip document in bytes: gMaxExpandedFileMB megabytes (0: none).
u64 ExpandedDocumentLimit();
// Every expansion of a gzip file (outside data that a few megabytes can make gigabytes of):
// gzPath into the file `name` of the temp folder (where 1), the download folder (where 2) or
// the application folder (other values), whose path is left in gPathAndFilename. Stopped
// past maxBytes expanded bytes (0: no limit; kTooLarge), and a long job (core/progress.h):
// Esc or a quit signal stops it between two 64 KB blocks (kStopped). The expanded file
// replaces a file of that name only when all of it was written: on any problem nothing of
// the expansion is left, and reason (when given) says why a file could not be opened or
// written.
DocumentProblem ExpandGzipFile(const char *gzPath, const char *name, u32 where, u64 maxBytes,
                               std::string *reason = nullptr);
// The message that tells what went wrong (empty when nothing did).
std::string DocumentProblemText(const DocumentFile &doc, const char *path);
// Appends the whole file to out; false when it cannot be opened or read, or when it holds more
// than maxSize bytes (out then holds the first part); *why (when given) then says why. Only
// a regular file is read (OpenRegularFile): a named pipe or a device is refused at once.
bool ReadWholeFile(const char *path, std::string &out,
                   std::size_t maxSize = static_cast<std::size_t>(-1), std::string *why = nullptr);
// Adler-32 of the file's bytes; 1 (the value of empty input) for a null or empty path or a
// file that cannot be opened.
u32 CheckSumPDB(const char *path);
// Marks a file as a text file of the program. Files carry no type or creator on this
// platform: 0 when the file exists, else -43.
i32 SetOSX_Creator(const char *path);
// Reallocates *pointer to size bytes; on success stores and returns the new block, on
// failure returns null and leaves *pointer and its block untouched.
void *safe_realloc(void **pointer, std::size_t size);

template <typename T> T *safe_realloc(T **pointer, std::size_t size) {
    void *p = *pointer;
    void *r = safe_realloc(&p, size);
    if (r) *pointer = static_cast<T *>(r);
    return static_cast<T *>(r);
}

} // namespace ormex
