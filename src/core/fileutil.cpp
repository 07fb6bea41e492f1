// File, path and number utilities.
#include "core/fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <zlib.h>

#include "core/alerts.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "platform/atomic_file.h"
#include "platform/beneath.h"
#include "platform/regular_file.h"
#include "settings/settings.h"

namespace ormex {

char gPathAndFilename[kPathMax];

namespace {

constexpr i32 kFileNotFoundErr = -43; // file or folder not found
constexpr i32 kBadNameErr = -37;      // name not usable

// Joins folder, "/" and name into buf (kPathMax bytes). Too long or unknown folder: message,
// empty result.
char *JoinPath(char *buf, u32 folderID, const char *name) {
    buf[0] = 0;
    if (!name) name = "";
    const std::string path = FolderFilePath(folderID, name);
    if (path.empty()) {
        const std::string text = std::string("The program's folder for the file ") + name +
                                 " is not known (" + std::to_string(folderID) + ").";
        ShowMessage(text.c_str(), 0);
        return buf;
    }
    if (!PathFitsOrSay(path)) return buf;
    std::memcpy(buf, path.c_str(), path.size() + 1);
    return buf;
}

} // namespace

std::string FolderFilePath(u32 folderID, const char *name) {
    const char *folder = FolderPath(folderID);
    if (!folder || !folder[0]) return "";
    return std::string(folder) + "/" + (name ? name : "");
}

std::string PathForNote(const std::string &path) {
    return PathFits(path) ? path : ShortPathForField(path, kNotePathChars);
}

namespace {
// "1030 characters; at most 1023 fit": why a path does not fit the path buffers.
std::string LengthOverLimit(const std::string &path) {
    return std::to_string(path.size()) + " characters; at most " + std::to_string(kPathMax - 1) +
           " fit";
}
} // namespace

std::string TooLongReason(const std::string &path) {
    return "the file name is too long (" + LengthOverLimit(path) + ")";
}

std::string FileNameTooLongNote(const std::string &path) {
    return std::string(kFileNameTooLong) + ": " + PathForNote(path) + " (" + LengthOverLimit(path) +
           ").";
}

std::string FileNote(const std::string &what, const std::string &path, const std::string &reason) {
    if (path.empty()) return what + ": no file was named.";
    std::string text = what + " " + PathForNote(path) + ": " + reason;
    if (text.back() != '.') text += '.';
    return text;
}

std::string FileNote(const std::string &what, const std::string &path, int error) {
    return FileNote(what, path, SystemReason(error));
}

std::string SystemReason(int error) {
    return error ? FileErrorText(error) : std::string("the system gave no reason");
}

bool PathFitsOrSay(const std::string &path, bool writing) {
    if (PathFits(path)) return true;
    const std::string text = FileNameTooLongNote(path);
    if (writing)
        ReportFailedWrite(text.c_str());
    else
        ShowMessage(text.c_str(), 0);
    return false;
}

bool PutPathAndFilename(const std::string &path, bool writing) {
    gPathAndFilename[0] = 0;
    if (!PathFitsOrSay(path, writing)) return false;
    std::memcpy(gPathAndFilename, path.c_str(), path.size() + 1);
    return true;
}

char *SetFilePath(u32 folderID, const char *name) {
    return JoinPath(gPathAndFilename, folderID, name);
}

char *SetFilePathInLocal(char *buf, u32 folderID, const char *name) {
    if (!buf) return buf;
    return JoinPath(buf, folderID, name);
}

LineRead ReadTextLine(LineSource &src, char *buf, std::size_t size, LineEnds ends) {
    LineRead r;
    if (!buf || size == 0) return r;
    std::size_t n = 0;
    for (;;) {
        const int c = src.Get();
        if (c == EOF) break;
        r.got = true;
        if (c == '\n' || c == '\r') {
            r.ended = true;
            // A lone LF ends the line without a look at what follows, so that a file read to
            // its last line end does not yet report its end.
            if (c == '\n' && ends == LineEnds::kSingle) break;
            const int d = src.Get();
            const bool sameEnd = (c == '\r' && d == '\n') ||
                                 (ends == LineEnds::kPaired && c == '\n' && d == '\r') ||
                                 (ends == LineEnds::kSwallowNext && (d == '\r' || d == '\n'));
            if (!sameEnd) src.Unget(d);
            break;
        }
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
        else
            r.cut = true;
    }
    buf[n] = 0;
    r.length = n;
    return r;
}

int myfgets(FILE *f, char *buf) {
    if (!buf) return 1;
    buf[0] = 0;
    if (!f) return 1;
    LineSource src(f);
    return ReadTextLine(src, buf, kLineMax).got ? 0 : 1;
}

long LinesBefore(FILE *f) {
    const long at = f ? std::ftell(f) : 0;
    if (at <= 0 || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    long lines = 0;
    char line[kLineMax];
    LineSource src(f);
    while (std::ftell(f) < at && ReadTextLine(src, line, sizeof line).got)
        ++lines;
    std::fseek(f, at, SEEK_SET);
    return lines;
}

int myfgets_(char *buf, i32 size, FILE *f) {
    if (!buf || size <= 0) return 1;
    std::memset(buf, 0, static_cast<std::size_t>(size));
    if (!f) return 1;
    LineSource src(f);
    return ReadTextLine(src, buf, static_cast<std::size_t>(size), LineEnds::kSwallowNext).got ? 0
                                                                                              : 1;
}

void Long2Str(i32 value, char *buf) {
    if (buf) std::snprintf(buf, 12, "%d", value);
}

char *ConcatLong(char *dst, i32 value) {
    char tmp[16];
    Long2Str(value, tmp);
    std::strcat(dst, tmp);
    return dst;
}

char *DBL2Str(f64 value, char *buf, u16 decimals) {
    if (!buf) return buf;
    if (std::isnan(value)) {
        std::strcpy(buf, "nan");
        return buf;
    }
    if (std::isinf(value)) {
        std::strcpy(buf, value < 0 ? "-inf" : "inf");
        return buf;
    }
    const int d = (decimals == 1 || decimals == 2) ? decimals : 3;
    const u64 scale = d == 1 ? 10 : d == 2 ? 100 : 1000;
    const f64 a = std::fabs(value);
    if (a >= 1.0e15) {
        // Too large for a fixed-point text callers' buffers hold (the undefined marker 9e99
        // among them): exponent form, at most 12 characters, read back by strtod.
        std::snprintf(buf, 32, "%.*e", d, value);
        return buf;
    }
    u64 i = static_cast<u64>(a);
    const f64 fr = (a - static_cast<f64>(i)) * static_cast<f64>(scale);
    u64 digits = static_cast<u64>(fr);
    if (fr - static_cast<f64>(digits) >= 0.5) ++digits;
    if (digits >= scale) {
        digits = 0;
        ++i;
    }
    char intText[32];
    std::snprintf(intText, sizeof intText, "%llu", static_cast<unsigned long long>(i));
    char fracText[8];
    std::snprintf(fracText, sizeof fracText, "%0*u", d, static_cast<unsigned>(digits));
    std::string text = value < 0 ? "-" : "";
    text += intText;
    text += '.';
    text += fracText;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

char *ConcatFloat(char *dst, f64 value) {
    char tmp[400];
    DBL2Str(value, tmp, static_cast<u16>(gNbDecimals));
    std::strcat(dst, tmp);
    return dst;
}

f64 Str2DBL(const char *text) {
    if (!text) return 0.0;
    return std::strtod(text, nullptr);
}

char *AddSuffix(char *name, const char *suffix) {
    const std::size_t len = std::strlen(name);
    if (len > 4 && name[len - 4] == '.') name[len - 4] = 0;
    std::strcat(name, suffix ? suffix : "");
    return name;
}

void SplitFilenameFromPath(const char *path, char *nameOut, char *folderOut) {
    if (!path) path = "";
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    if (folderOut && slash) {
        std::size_t n = static_cast<std::size_t>(slash - path);
        if (n > kPathMax - 1) n = kPathMax - 1;
        std::memcpy(folderOut, path, n);
        folderOut[n] = 0;
    }
    if (nameOut) {
        std::strncpy(nameOut, name, 31);
        nameOut[31] = 0;
    }
}

void StripFileName(const char *path, char *out) {
    if (!out) return;
    if (!path) path = "";
    const char *slash = std::strrchr(path, '/');
    const char *from = (!slash || slash == path) ? path : slash + 1;
    std::strncpy(out, from, kPathMax - 1);
    out[kPathMax - 1] = 0;
}

FileLook LookForFile(const char *path, std::string *why) {
    std::string reason;
    if (!path || !path[0]) {
        reason = "no path";
    } else if (std::strlen(path) >= kPathMax) {
        reason = "the path is longer than " + std::to_string(kPathMax - 1) + " characters";
    } else if (FILE *f = OpenRegularFile(path, &reason)) {
        std::fclose(f);
        return FileLook::kFound;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return FileLook::kMissing;
    }
    if (why) *why = reason;
    return FileLook::kNoAnswer;
}

int FileExists(const char *path) {
    return LookForFile(path) == FileLook::kFound ? 1 : 0;
}

i32 LocationFromFullPath(i16 length, const char *fullPath, i16 *vRefNum, u32 *dirID,
                         unsigned char *nameOut) {
    if (vRefNum) *vRefNum = gAppVRef;
    if (dirID) *dirID = 0;
    if (!fullPath || length <= 0) return kFileNotFoundErr;
    std::size_t n = std::strlen(fullPath);
    if (static_cast<std::size_t>(length) < n) n = static_cast<std::size_t>(length);
    std::string path(fullPath, n);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return kFileNotFoundErr;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 255) return kBadNameErr;
    if (dirID) {
        for (u32 id = 1; id < 16; ++id) {
            const char *p = FolderPath(id);
            if (p && p[0] && folder == p) {
                *dirID = id;
                break;
            }
        }
    }
    if (nameOut) {
        nameOut[0] = static_cast<unsigned char>(name.size());
        std::memcpy(nameOut + 1, name.data(), name.size());
    }
    return 0;
}

int compressFile(const char *path, const char *gzPath) {
    if (!path || !gzPath) return -1;
    FILE *in = OpenRegularFile(path);
    if (!in) return -1;
    const bool ok = ReplaceFileAtomically(gzPath, [in](int fd, const std::string &) {
        const int own = dup(fd); // gzclose closes the descriptor it was given
        gzFile out = own < 0 ? nullptr : gzdopen(own, "wb");
        if (!out) {
            if (own >= 0) close(own);
            return false;
        }
        char block[1024];
        bool written = true;
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
            if (gzwrite(out, block, static_cast<unsigned>(n)) != static_cast<int>(n)) {
                written = false;
                break;
            }
        }
        if (std::ferror(in)) written = false;
        if (gzclose(out) != Z_OK) written = false;
        return written;
    });
    std::fclose(in);
    return ok ? 1 : -1;
}

namespace {

constexpr const char *kNotRegularFile = kNotRegularFileReason;
constexpr const char *kNoFileNamed = kNoFileNamedReason;

// The problem of a file that OpenRegularFile refused, from errno and its reason.
DocumentProblem OpenProblem(int error, const std::string &why) {
    if (error == ENOENT) return DocumentProblem::kMissing;
    return why == kNotRegularFile ? DocumentProblem::kNotRegular : DocumentProblem::kCannotOpen;
}

} // namespace

DocumentProblem ExpandGzipFile(const char *gzPath, const char *name, u32 where, u64 maxBytes,
                               std::string *reason) {
    // Every refusal carries its reason: the note that shows it never ends in an empty one.
    const auto refuse = [reason](DocumentProblem problem, const std::string &why) {
        if (reason) *reason = why;
        return problem;
    };
    if (!gzPath || !gzPath[0]) return refuse(DocumentProblem::kMissing, kNoFileNamed);
    // Only a plain file name may come here: it must not lead out of the chosen folder.
    if (!name || !name[0] || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0)
        return refuse(DocumentProblem::kCannotExpand,
                      std::string("\"") + (name ? name : "") + "\" is not a plain file name");
    const u32 folder = where == 1 ? gTempParID : where == 2 ? gDownloadParID : gParID;
    // The path of the expanded file is made here, not by SetFilePath: its refusal (a long
    // home folder) belongs in the caller's one note, not in a message of its own.
    const std::string expanded = FolderFilePath(folder, name);
    gPathAndFilename[0] = 0;
    if (expanded.empty())
        return refuse(DocumentProblem::kCannotExpand, "the program's folder for it is not known");
    if (!PathFits(expanded))
        return refuse(DocumentProblem::kCannotExpand,
                      "the expanded file's path " + PathForNote(expanded) + " would be too long (" +
                          LengthOverLimit(expanded) + ")");
    std::memcpy(gPathAndFilename, expanded.c_str(), expanded.size() + 1);
    std::string why;
    FILE *file = OpenRegularFile(gzPath, &why);
    if (!file) {
        const int error = errno;
        if (reason) *reason = why;
        return OpenProblem(error, why);
    }
    struct stat packed {};
    const f64 packedSize = fstat(fileno(file), &packed) == 0 ? static_cast<f64>(packed.st_size) : 0;
    const int fd = dup(fileno(file));
    std::fclose(file);
    gzFile in = fd < 0 ? nullptr : gzdopen(fd, "rb");
    if (!in) {
        const int error = errno;
        if (fd >= 0) close(fd);
        return refuse(DocumentProblem::kCannotOpen, SystemReason(error));
    }
    DocumentProblem problem = DocumentProblem::kNone;
    int writeError = 0;
    // A long job: a few megabytes of outside data can expand to gigabytes, so Esc and a quit
    // signal are heard between two blocks (the bar follows the packed bytes read).
    LongJob job(29);
    // The expanded copy is the program's own file (a name it made in one of its folders): it
    // is written only where the program may replace it (ReplaceOwnFile), and opened next by
    // its path in the folder it was written in.
    std::string stageWhy;
    const bool ok = ReplaceOwnFile(
        gPathAndFilename,
        [&](int out, const std::string &) {
            char block[65536];
            u64 total = 0;
            int n;
            while ((n = gzread(in, block, sizeof block)) > 0) {
                if (job.Cancelled(packedSize, static_cast<f64>(lseek(fd, 0, SEEK_CUR)))) {
                    problem = DocumentProblem::kStopped;
                    return false;
                }
                total += static_cast<u64>(n);
                if (maxBytes && total > maxBytes) {
                    problem = DocumentProblem::kTooLarge;
                    return false;
                }
                if (!WriteAllToFd(out, block, static_cast<std::size_t>(n))) {
                    writeError = errno;
                    problem = DocumentProblem::kCannotExpand;
                    return false;
                }
            }
            if (n < 0) problem = DocumentProblem::kDamagedGzip;
            // Closing reports a stream that ended early, so it comes before the file is replaced.
            if (gzclose(in) != Z_OK && problem == DocumentProblem::kNone)
                problem = DocumentProblem::kDamagedGzip;
            in = nullptr;
            return problem == DocumentProblem::kNone;
        },
        &stageWhy, true);
    job.End();
    if (!ok && problem == DocumentProblem::kNone) {
        // The temporary file could not be made or put in place, or the rule of the program's
        // own files refused the name: stageWhy says which.
        problem = DocumentProblem::kCannotExpand;
        if (stageWhy.empty()) stageWhy = SystemReason(errno ? errno : EIO);
    }
    if (in) gzclose(in);
    if (problem == DocumentProblem::kCannotExpand && reason)
        *reason = writeError         ? SystemReason(writeError)
                  : stageWhy.empty() ? SystemReason(EIO)
                                     : stageWhy;
    return problem;
}

u64 ExpandedDocumentLimit() {
    // A limit of 0 megabytes means none.
    return static_cast<u64>(gMaxExpandedFileMB) << 20;
}

int uncompressFile(const char *gzPath, const char *name, u32 where) {
    return ExpandGzipFile(gzPath, name, where, ExpandedDocumentLimit()) == DocumentProblem::kNone
               ? 0
               : 1;
}

namespace {

// A stream on the regular file at path (OpenRegularFd, platform/regular_file.h).
FILE *OpenRegular(const char *path, int flags, const char *how, std::string *why) {
    const int fd = OpenRegularFd(path, flags, why);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, how);
    if (!f) {
        const int e = errno;
        close(fd);
        errno = e;
        if (why) *why = SystemReason(e);
    }
    return f;
}

} // namespace

FILE *OpenRegularFile(const char *path, std::string *why) {
    return OpenRegular(path, O_RDONLY, "rb", why);
}

std::string CannotOpenNote(const std::string &path, const std::string &why) {
    if (path.empty()) return std::string("Can't open file: ") + kNoFileNamed + ".";
    return "Can't open file:  " + PathForNote(path) + " (" + (why.empty() ? SystemReason(0) : why) +
           ")";
}

FILE *OpenRegularFileOrSay(const char *path) {
    std::string why;
    FILE *f = OpenRegularFile(path, &why);
    if (!f) ShowMessage(CannotOpenNote(path ? path : "", why).c_str(), 0);
    return f;
}

FILE *OpenRegularFileForWriting(const char *path, bool append, std::string *why) {
    // Emptied only once it is known to be a regular file.
    FILE *f =
        OpenRegular(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), append ? "ab" : "wb", why);
    if (f && !append && ftruncate(fileno(f), 0) != 0) {
        const int e = errno;
        std::fclose(f);
        errno = e;
        if (why) *why = SystemReason(e);
        return nullptr;
    }
    return f;
}

bool IsGzipFile(const char *path) {
    FILE *f = OpenRegularFile(path);
    if (!f) return false;
    const int b0 = std::fgetc(f), b1 = std::fgetc(f);
    std::fclose(f);
    return b0 == 0x1F && b1 == 0x8B;
}

bool NameStaysInFolder(const char *name) {
    if (!name || !name[0] || name[0] == '/') return false;
    const char *part = name;
    for (;;) {
        const char *end = std::strchr(part, '/');
        const std::size_t n = end ? static_cast<std::size_t>(end - part) : std::strlen(part);
        if (n == 2 && part[0] == '.' && part[1] == '.') return false;
        if (!end) return true;
        part = end + 1;
    }
}

bool RealPathOfFile(const std::string &path, std::string *real) {
    std::string p = path.empty() ? std::string(".") : path;
    // A way that another process changes while it is looked at (a folder on it swapped for a
    // link and back) is looked at again, a bounded number of times: the answer is where it
    // leads then, not the "not there" of a name seen a moment before.
    constexpr int kMostLooks = 40;
    int looks = 0;
    const auto lookAgain = [&looks](int *links) {
        if (++looks >= kMostLooks) return false;
        --*links; // no link was followed
        return true;
    };
    for (int links = 0;; ++links) {
        // The longest beginning of p that is there (as a name: a link counts, followed or
        // not), and the names after it.
        std::string head = p, rest;
        struct stat st {};
        while (lstat(head.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            const std::size_t slash = head.find_last_of('/');
            if (slash == std::string::npos) {
                rest = "/" + head + rest;
                head = ".";
            } else {
                rest = head.substr(slash) + rest;
                head = slash == 0 ? "/" : head.substr(0, slash);
            }
        }
        // Below a name that is not there, ".." cannot be resolved: the system refuses it.
        if (rest.find("/../") != std::string::npos || rest.ends_with("/..")) {
            errno = ENOENT;
            return false;
        }
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved)) {
            *real = std::string(resolved) +
                    (std::strcmp(resolved, "/") == 0 && !rest.empty() ? rest.substr(1) : rest);
            return true;
        }
        // Only the last name of head can fail here: a link whose target is not there. It is
        // followed by hand, as the system follows it when a file is made through it. A head
        // that is no link was there a moment ago: its way changed meanwhile. Its folder is
        // there whatever the way became (a folder, or a link to one elsewhere), so the answer
        // is where the folder leads now with the name after it; looking at the whole head
        // again could meet the way in the middle of each change, as often as it changes.
        if (errno == ENOENT && !S_ISLNK(st.st_mode)) {
            const std::size_t slash = head.find_last_of('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                                       : slash == 0               ? std::string("/")
                                                                  : head.substr(0, slash);
            const std::string name = slash == std::string::npos ? head : head.substr(slash + 1);
            if (realpath(folder.c_str(), resolved)) {
                const std::string base(resolved);
                *real = (base == "/" ? base : base + "/") + name + rest;
                return true;
            }
            if (errno == ENOENT && lookAgain(&links)) continue;
            return false;
        }
        if (errno != ENOENT || !S_ISLNK(st.st_mode)) return false;
        if (links >= 40) {
            errno = ELOOP;
            return false;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(head.c_str(), target, sizeof target - 1);
        // No link any more there (another name, or none): its way changed meanwhile.
        if (n < 0 && (errno == EINVAL || errno == ENOENT) && lookAgain(&links)) continue;
        if (n < 0) return false;
        target[n] = 0;
        std::string next = target;
        if (next.empty()) {
            errno = ENOENT;
            return false;
        }
        if (next[0] != '/') {
            const std::size_t slash = head.find_last_of('/');
            next = (slash == std::string::npos ? std::string(".")
                                               : head.substr(0, slash == 0 ? 1 : slash)) +
                   "/" + next;
        }
        p = next + rest;
    }
}

bool PathLeadsInsideFolder(const std::string &folder, const std::string &path, std::string *why) {
    std::string realFolder, realPath;
    const auto fail = [why](const std::string &reason) {
        if (why) *why = reason;
        return false;
    };
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return fail(SystemReason(errno));
    realFolder = resolved;
    if (!RealPathOfFile(path, &realPath)) return fail(SystemReason(errno));
    if (realPath == realFolder) return fail("it is the folder itself");
    const std::string below = realFolder == "/" ? realFolder : realFolder + "/";
    if (realPath.size() > below.size() && realPath.compare(0, below.size(), below) == 0)
        return true;
    return fail("it leads to " + PathForNote(realPath) + ", outside the folder " +
                PathForNote(realFolder));
}

std::string ShortPathForField(const std::string &path, std::size_t most) {
    if (path.size() <= most) return path;
    constexpr std::size_t kDots = 3; // "..."
    if (most <= kDots + 1) return path.substr(0, most);
    const std::size_t kept = most - kDots;
    std::size_t head = kept / 3;
    std::size_t tail = kept - head;
    // The file's name (from its '/') whole, when a beginning of 4 characters stays.
    const std::size_t slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : path.size() - slash;
    if (name > tail && name + 4 <= kept) {
        tail = name;
        head = kept - tail;
    }
    const auto continuation = [&path](std::size_t at) {
        return (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80;
    };
    while (head > 0 && continuation(head))
        --head;
    std::size_t from = path.size() - tail;
    while (from < path.size() && continuation(from))
        ++from;
    return path.substr(0, head) + "..." + path.substr(from);
}

std::string AbsolutePath(const char *path) {
    if (!path || !path[0]) return "";
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

DocumentFile PrepareDocument(const char *path, const char *expandName) {
    DocumentFile doc;
    doc.readPath = path ? path : "";
    FILE *f = OpenRegularFile(path, &doc.reason);
    if (!f) {
        doc.problem = OpenProblem(errno, doc.reason);
        return doc;
    }
    std::fclose(f);
    if (!IsGzipFile(path)) return doc;
    doc.problem = ExpandGzipFile(path, expandName, 1, ExpandedDocumentLimit(), &doc.reason);
    if (doc.problem == DocumentProblem::kNone) {
        doc.readPath = gPathAndFilename;
        doc.expanded = true;
    }
    return doc;
}

std::string DocumentProblemText(const DocumentFile &doc, const char *path) {
    if (doc.problem == DocumentProblem::kNone) return "";
    // Never an empty path or reason: a note says which file and why.
    if (!path || !path[0]) return "Cannot open file: no file was named.";
    const std::string p = PathForNote(path);
    const std::string reason = doc.reason.empty() ? SystemReason(0) : doc.reason;
    switch (doc.problem) {
    case DocumentProblem::kNone:
        return "";
    case DocumentProblem::kMissing:
    case DocumentProblem::kCannotOpen:
        return "Cannot open file: " + p + " (" + reason + ")";
    case DocumentProblem::kNotRegular:
        return p + " is not a regular file: it cannot be opened as a document.";
    case DocumentProblem::kDamagedGzip:
        return p + " is a damaged or incomplete gzip file: it cannot be opened.";
    case DocumentProblem::kTooLarge:
        return p + " expands to more than " + std::to_string(gMaxExpandedFileMB) +
               " MB (the limit set for gzip files): it was not opened.";
    case DocumentProblem::kCannotExpand:
        return p + " cannot be expanded into the temporary folder: " + reason + ".";
    case DocumentProblem::kStopped:
        return "The expansion of " + p + " was stopped: it was not opened.";
    }
    return "";
}

bool ReadWholeFile(const char *path, std::string &out, std::size_t maxSize, std::string *why) {
    std::string text;
    const bool ok = ReadRegularFile(path ? path : "", &text, maxSize, why);
    if (out.empty())
        out.swap(text);
    else
        out += text;
    return ok;
}

void AppendFormat(std::string &out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
}

void AppendFormatV(std::string &out, const char *format, va_list args) {
    char buf[512];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.resize(static_cast<std::size_t>(n));
        out += big;
    }
    va_end(again);
}

u32 CheckSumPDB(const char *path) {
    uLong sum = adler32(0L, Z_NULL, 0);
    if (!path || !path[0]) return static_cast<u32>(sum);
    FILE *f = OpenRegularFile(path);
    if (!f) return static_cast<u32>(sum);
    unsigned char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        sum = adler32(sum, block, static_cast<uInt>(n));
    std::fclose(f);
    return static_cast<u32>(sum);
}

i32 SetOSX_Creator(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return kFileNotFoundErr;
    return 0;
}

void *safe_realloc(void **pointer, std::size_t size) {
    if (!pointer) return nullptr;
    void *r = std::realloc(*pointer, size ? size : 1);
    if (!r) return nullptr;
    *pointer = r;
    return r;
}

} // namespace ormex
