// The HTTP transfers of the remote services through libcurl, loaded on the first transfer.
#include "net/http_transfer.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "net/transfer_guard.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "settings/settings.h"

namespace ormex {

i32 stillRunning = 0;

size_t WriteFileCallback(void *data, size_t size, size_t count, void *file) {
    const size_t bytes = size * count;
    return std::fwrite(data, 1, bytes, static_cast<std::FILE *>(file)) == bytes ? bytes : 0;
}

size_t WriteMemoryCallback(void *data, size_t size, size_t count, void *user) {
    const size_t bytes = size * count;
    MemoryChunk *chunk = static_cast<MemoryChunk *>(user);
    if (static_cast<u64>(chunk->size) + bytes >= 0xFFFFFFFFull) return 0;
    char *grown = static_cast<char *>(std::realloc(chunk->data, chunk->size + bytes + 1));
    if (!grown) return 0; // libcurl then stops the transfer with a write error
    chunk->data = grown;
    std::memcpy(chunk->data + chunk->size, data, bytes);
    chunk->size += static_cast<u32>(bytes);
    chunk->data[chunk->size] = 0;
    return bytes;
}

size_t WriteBlastFileCallback(void *data, size_t size, size_t count, void *file) {
    const size_t bytes = size * count;
    if (stillRunning) return bytes;
    static const char kRunning[] = "Status: running";
    const char *p = static_cast<const char *>(data);
    const size_t n = sizeof kRunning - 1;
    for (size_t i = 0; i + n <= bytes; ++i)
        if (std::memcmp(p + i, kRunning, n) == 0) {
            stillRunning = 1;
            return bytes;
        }
    return WriteFileCallback(data, size, count, file);
}

std::string TextAfterMarker(const char *text, const char *marker, const char *terminators,
                            size_t limit) {
    if (!text || !marker) return {};
    const char *at = std::strstr(text, marker);
    if (!at) return {};
    at += std::strlen(marker);
    std::string out;
    while (*at && out.size() < limit && !std::strchr(terminators, *at))
        out += *at++;
    return out;
}

namespace {

// What the progress callback watches: the transfer's guard, and the progress window when
// the request has one (its cancel, Esc and a quit signal stop the transfer as well).
struct Progress {
    TransferGuard *guard;
    bool window;
    bool upload;
};

// Called by libcurl while the transfer runs, about once a second at least even when nothing
// moves: a non-zero answer stops the transfer.
int OnProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
    Progress *p = static_cast<Progress *>(user);
    if (p->window &&
        (p->upload ? my_curl_uploadprogress_callback(nullptr, 0, 0, static_cast<double>(ultotal),
                                                     static_cast<double>(ulnow))
                   : my_curl_progress_callback(nullptr, static_cast<double>(dltotal),
                                               static_cast<double>(dlnow), 0, 0)))
        p->guard->Stop(kTransferCancelled);
    return p->guard->Check(static_cast<u64>(dlnow) + static_cast<u64>(ulnow)) != kTransferGoOn;
}

// A file sink that refuses to grow past the reply's largest size, and keeps the system's
// reason when the file could not take what came (a full disk, a limit on the size of files):
// the transfer stops there, and the download names the file and that reason.
struct FileSink {
    std::FILE *file;
    TransferGuard *guard;
    u64 written = 0;
    bool blast;
    int writeError = 0;
};

size_t WriteFileSink(void *data, size_t size, size_t count, void *user) {
    FileSink *sink = static_cast<FileSink *>(user);
    const size_t bytes = size * count;
    if (sink->guard->OverCap(sink->written + bytes)) return 0;
    sink->written += bytes;
    errno = 0;
    const size_t taken = sink->blast ? WriteBlastFileCallback(data, size, count, sink->file)
                                     : WriteFileCallback(data, size, count, sink->file);
    if (taken != bytes && sink->writeError == 0) sink->writeError = errno != 0 ? errno : EIO;
    return taken;
}

struct MemorySink {
    MemoryChunk *chunk;
    TransferGuard *guard;
};

size_t WriteMemorySink(void *data, size_t size, size_t count, void *user) {
    MemorySink *sink = static_cast<MemorySink *>(user);
    if (sink->guard->OverCap(static_cast<u64>(sink->chunk->size) + size * count)) return 0;
    return WriteMemoryCallback(data, size, count, sink->chunk);
}

// libcurl and the TLS, Kerberos and LDAP libraries it needs are loaded when the first
// transfer starts, not with the program: mapping and relocating them cost a run that opens
// and saves files more than reading an entry. The functions used are looked up once.
struct CurlApi {
    CURLcode (*global_init)(long);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    void (*easy_cleanup)(CURL *);
    const char *(*easy_strerror)(CURLcode);
    curl_mime *(*mime_init)(CURL *);
    curl_mimepart *(*mime_addpart)(curl_mime *);
    CURLcode (*mime_name)(curl_mimepart *, const char *);
    CURLcode (*mime_filename)(curl_mimepart *, const char *);
    CURLcode (*mime_type)(curl_mimepart *, const char *);
    CURLcode (*mime_data)(curl_mimepart *, const char *, size_t);
    void (*mime_free)(curl_mime *);
};

template <typename F> bool Find(void *library, const char *name, F *out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

CurlApi LoadCurl() {
    CurlApi api{};
    void *lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return api;
    const bool found = Find(lib, "curl_global_init", &api.global_init) &&
                       Find(lib, "curl_easy_init", &api.easy_init) &&
                       Find(lib, "curl_easy_setopt", &api.easy_setopt) &&
                       Find(lib, "curl_easy_perform", &api.easy_perform) &&
                       Find(lib, "curl_easy_getinfo", &api.easy_getinfo) &&
                       Find(lib, "curl_easy_cleanup", &api.easy_cleanup) &&
                       Find(lib, "curl_easy_strerror", &api.easy_strerror) &&
                       Find(lib, "curl_mime_init", &api.mime_init) &&
                       Find(lib, "curl_mime_addpart", &api.mime_addpart) &&
                       Find(lib, "curl_mime_name", &api.mime_name) &&
                       Find(lib, "curl_mime_filename", &api.mime_filename) &&
                       Find(lib, "curl_mime_type", &api.mime_type) &&
                       Find(lib, "curl_mime_data", &api.mime_data) &&
                       Find(lib, "curl_mime_free", &api.mime_free);
    // The library stays loaded for the rest of the run (its global state is set up once).
    if (!found || api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return CurlApi{};
    return api;
}

// The loaded library's functions; null when libcurl could not be loaded (every transfer
// then ends as not started).
const CurlApi *Curl() {
    static const CurlApi api = LoadCurl();
    return api.easy_init ? &api : nullptr;
}

struct CurlDeleter {
    void operator()(CURL *c) const { Curl()->easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime *m) const { Curl()->mime_free(m); }
};

// A new easy handle, or null (no library, no memory).
std::unique_ptr<CURL, CurlDeleter> NewHandle() {
    const CurlApi *api = Curl();
    return std::unique_ptr<CURL, CurlDeleter>(api ? api->easy_init() : nullptr);
}

// Runs one transfer with the shared options; the sink is set by the caller.
using SinkWriter = size_t (*)(void *, size_t, size_t, void *);

HttpOutcome Perform(const HttpRequest &request, CURL *curl, SinkWriter write, void *sink,
                    TransferGuard &guard) {
    HttpOutcome out;
    const CurlApi &api = *Curl();
    const auto setopt = api.easy_setopt;
    setopt(curl, CURLOPT_URL, request.url.c_str());
    setopt(curl, CURLOPT_WRITEFUNCTION, write);
    setopt(curl, CURLOPT_WRITEDATA, sink);
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (gHttpCABundle[0]) setopt(curl, CURLOPT_CAINFO, gHttpCABundle);
    setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(gHttpConnectSeconds));
    setopt(curl, CURLOPT_FOLLOWLOCATION, gHttpMaxRedirects > 0 ? 1L : 0L);
    setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(gHttpMaxRedirects));
#if LIBCURL_VERSION_NUM >= 0x075500
    setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    setopt(curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    // A reply that announces more than the largest size is refused before its body.
    setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(guard.MaxBytes()));
    if (request.userAgent) setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
    const bool window = request.downloadProgress || request.uploadProgress;
    Progress progress{&guard, window, request.uploadProgress};
    setopt(curl, CURLOPT_NOPROGRESS, 0L);
    setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    setopt(curl, CURLOPT_XFERINFODATA, &progress);
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (!request.form.empty()) {
        mime.reset(api.mime_init(curl));
        for (const FormPart &part : request.form) {
            curl_mimepart *p = api.mime_addpart(mime.get());
            api.mime_name(p, part.name.c_str());
            if (!part.filePath.empty()) {
                // The program reads the file itself (the library would open the path again):
                // a name of one of its folders is reached as it stored it there
                // (platform/beneath.h); the library copies the bytes.
                std::string data, why;
                if (!ReadRegularFile(part.filePath, &data, static_cast<std::size_t>(-1), &why)) {
                    // Nothing is sent: what was asked of the server does not come.
                    out.detail = FileNote("Cannot send", part.filePath, why);
                    ReportFailedTransfer(out.detail.c_str());
                    return out;
                }
                api.mime_data(p, data.data(), data.size());
                const std::size_t slash = part.filePath.rfind('/');
                api.mime_filename(
                    p, part.filePath.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
                api.mime_type(p, "text/text");
            } else {
                api.mime_data(p, part.value.c_str(), part.value.size());
            }
        }
        setopt(curl, CURLOPT_MIMEPOST, mime.get());
    } else if (request.post) {
        setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.postFields.size()));
        setopt(curl, CURLOPT_COPYPOSTFIELDS, request.postFields.c_str());
    }
    // A stop asked before the transfer began (a quit signal, Esc) sends nothing.
    const CURLcode rc =
        guard.Check(0) == kTransferGoOn ? api.easy_perform(curl) : CURLE_ABORTED_BY_CALLBACK;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    if (window) CloseProgressWindow();
    if (rc == CURLE_OK) {
        out.result = out.status >= 200 && out.status < 300 ? kHttpDone : kHttpStatus;
        return out;
    }
    if (rc == CURLE_FILESIZE_EXCEEDED) guard.Stop(kTransferTooLarge);
    switch (guard.Stopped()) {
    case kTransferCancelled:
        out.result = kHttpCancelled;
        break;
    case kTransferTooLarge:
        out.result = kHttpTooLarge;
        break;
    case kTransferStalled:
    case kTransferTimedOut:
        out.result = kHttpTimedOut;
        break;
    default:
        out.result = kHttpFailed;
        break;
    }
    out.detail = guard.Message();
    if (out.detail.empty())
        out.detail = api.easy_strerror(rc);
    else
        ShowMessage(out.detail.c_str(), 0);
    return out;
}

} // namespace

HttpOutcome HttpToFile(const HttpRequest &request, const std::string &path) {
    HttpOutcome out;
    std::unique_ptr<CURL, CurlDeleter> curl = NewHandle();
    if (!curl) return out;
    // Every file a download fills is named by the program (a folder of its own and a name it
    // built from an entry's id): it is written only where the program may replace it
    // (AtomicFile::OpenOwn), and a refusal names the file and why before anything is asked.
    AtomicFile target;
    std::string why;
    // A download that cannot be stored counts as a refused save does: a run without a
    // screen then ends with a failure status.
    const auto refuse = [&](const std::string &reason) {
        out.detail = FileNote("Cannot store the download in", path, reason);
        ReportFailedWrite(out.detail.c_str());
    };
    if (!target.OpenOwn(path, &why)) {
        refuse(why);
        return out;
    }
    // The stream has a descriptor of its own (closing it leaves the staging file's to
    // `target`); a copy the stream could not take is closed here.
    const int copy = dup(target.Fd());
    std::FILE *file = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (!file) {
        const int error = errno;
        if (copy >= 0) close(copy);
        refuse(SystemReason(error));
        return out;
    }
    if (request.blastReply) stillRunning = 0;
    TransferGuard guard(request.kind);
    FileSink sink{file, &guard, 0, request.blastReply};
    out = Perform(request, curl.get(), &WriteFileSink, &sink, guard);
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    // The reply stopped because its file could not take it: the file was not written. The
    // staging file goes with `target`; the file at path stays as it was.
    if (sink.writeError != 0) {
        out.result = kHttpFailed;
        refuse(SystemReason(sink.writeError));
        return out;
    }
    if (out.result == kHttpDone && !closed) {
        out.result = kHttpFailed;
        refuse(SystemReason(closeError));
    }
    if (out.result == kHttpDone && request.blastReply && stillRunning)
        out.result = kHttpStillRunning;
    if (out.result == kHttpDone && !target.Commit()) {
        out.result = kHttpNotStarted;
        refuse(SystemReason(errno));
    }
    // The callers open the stored file by its path: it is reached in the folder it was stored
    // in, along the program's own way there, never along a link put on the way since.
    if (out.result == kHttpDone) target.KeepStoredNameBound();
    return out;
}

HttpOutcome HttpToMemory(const HttpRequest &request, MemoryChunk *chunk) {
    HttpOutcome out;
    std::unique_ptr<CURL, CurlDeleter> curl = NewHandle();
    if (!curl || !chunk) return out;
    TransferGuard guard(request.kind);
    MemorySink sink{chunk, &guard};
    out = Perform(request, curl.get(), &WriteMemorySink, &sink, guard);
    if (out.result != kHttpDone) {
        std::free(chunk->data);
        chunk->data = nullptr;
        chunk->size = 0;
    }
    return out;
}

i32 DownloadToFile(const std::string &url, const std::string &path, TransferKind kind) {
    HttpRequest request;
    request.url = url;
    request.kind = kind;
    return HttpToFile(request, path).result == kHttpDone ? 0 : 1;
}

} // namespace ormex
