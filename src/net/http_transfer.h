// HTTP transfers of the remote services (libcurl easy interface, one handle per transfer).
//
// Every transfer verifies TLS certificates (the system's authorities, or the file named by
// gHttpCABundle), gives up after gHttpConnectSeconds to connect, follows at most
// gHttpMaxRedirects redirects, and runs under the bounds of its kind (TransferGuard: the
// largest reply, the stall and overall time-outs) and stops on Esc and on a quit signal,
// with a progress window or without. A reply counts only when the transfer completed and the
// server answered with a 2xx status: a file download writes a temporary file beside its
// target and puts it in place only then, so an error page, a cut reply, a stop or a cancel
// never replaces or creates the target. A stop by a bound is said in a message; so is a
// download whose file cannot take the reply (a full disk, a limit on the size of files), with
// the file and the system's reason, as a failed write (core/write_failures.h).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"
#include "settings/settings.h"

namespace ormex {

// A reply gathered in memory: data (null before the first byte) always followed by a zero
// byte; size counts the bytes received without it. The caller frees data with std::free.
struct MemoryChunk {
    char *data = nullptr;
    u32 size = 0;
};

// Set when a reply said that the remote job is still running ("Status: running").
extern i32 stillRunning;

// libcurl write callbacks: to an open file, to a MemoryChunk (its size stays below 4 GB),
// and to a file unless the reply says the job is still running (from that chunk on nothing
// is written and stillRunning is 1).
size_t WriteFileCallback(void *data, size_t size, size_t count, void *file);
size_t WriteMemoryCallback(void *data, size_t size, size_t count, void *chunk);
size_t WriteBlastFileCallback(void *data, size_t size, size_t count, void *file);

// One part of a multipart form: a value, or (filePath set) an uploaded file.
struct FormPart {
    std::string name;
    std::string value;
    std::string filePath;
};

// What a transfer sends: the URL; what it fetches (its bounds); the user agent
// "libcurl-agent/1.0" or none; a progress window for the download or the upload; a
// form-encoded POST body (postFields, sent when post is set) or a multipart form (form, when
// not empty); otherwise a GET.
struct HttpRequest {
    std::string url;
    TransferKind kind = kTransferJobResult;
    bool userAgent = false;
    bool downloadProgress = false;
    bool uploadProgress = false;
    bool post = false;
    std::string postFields;
    std::vector<FormPart> form;
    // Write through WriteBlastFileCallback (files only): a reply that says the job is still
    // running stores nothing.
    bool blastReply = false;
};

enum HttpResult : i32 {
    kHttpDone = 0,         // complete reply with a 2xx status
    kHttpNotStarted = 1,   // no handle, or the target could not be made
    kHttpFailed = 2,       // network error, connect time-out, certificate refused, cut reply
    kHttpStatus = 3,       // the server answered with a status other than 2xx
    kHttpCancelled = 4,    // Esc, the progress window's cancel, or a quit signal
    kHttpTooLarge = 5,     // the reply passed the largest size of its kind
    kHttpStillRunning = 6, // a blastReply transfer heard "Status: running": nothing stored
    kHttpTimedOut = 7      // the stall or the overall time-out of its kind
};

struct HttpOutcome {
    HttpResult result = kHttpNotStarted;
    long status = 0;    // the HTTP status of the last reply (0: none)
    std::string detail; // the message of a stop by a bound, or libcurl's description
};

// The reply into the file at path, through a temporary file beside it that replaces it only
// when the reply is complete with a 2xx status (and, for a blastReply
// request, did not say the job is still running).
HttpOutcome HttpToFile(const HttpRequest &request, const std::string &path);
// The reply into memory (chunk empty at the call); on any failure the chunk is emptied
// again (data null).
HttpOutcome HttpToMemory(const HttpRequest &request, MemoryChunk *chunk);
// A GET of that kind whose reply replaces the file at path: 0 done, 1 not done (nothing
// replaced).
i32 DownloadToFile(const std::string &url, const std::string &path, TransferKind kind);

// Text percent-encoded for a URL query: letters, digits and "-_.~" stay, every other byte
// becomes %XX.
std::string EncodeQueryValue(const std::string &value);

// The text after the first occurrence of marker in text, up to (not including) the first
// of the terminators or at most limit characters; empty when the marker is missing.
std::string TextAfterMarker(const char *text, const char *marker, const char *terminators,
                            size_t limit);

} // namespace ormex
