// The public sequence, structure and map fetchers.
#include "net/public_downloads.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "net/http_transfer.h"
#include "net/transfer_guard.h"
#include "settings/settings.h"

namespace ormex {

namespace {

constexpr size_t kMaxFileName = 64;

// The path of a name in the download folder; empty when the folder is unknown.
// A file download that replaces path only when complete; the path is left in
// gPathAndFilename.
bool Fetch(const HttpRequest &request, const std::string &path) {
    if (path.empty()) return false;
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    return HttpToFile(request, path).result == kHttpDone;
}

} // namespace

std::string DownloadFolderPath(const std::string &name) {
    char path[kPathMax];
    SetFilePathInLocal(path, gDownloadParID, name.c_str());
    return path;
}

std::string ImportFileName(const std::string &text, const std::string &suffix) {
    const std::string name = text + suffix;
    if (text.empty() || name.size() > kMaxFileName || name[0] == '.') return {};
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return {};
    return name;
}

void ShowNameRefused(const std::string &text) {
    const std::string message = "Sorry, \"" + text.substr(0, 80) +
                                "\" cannot be used as the name of a file (letters, digits, '-', "
                                "'_' and '.' only).";
    // Nothing is fetched for what was asked: a failed transfer, as a server's refusal is.
    ReportFailedTransfer(message.c_str());
}

i32 DoImportKeldaprot(const char *id, const char *suffix) {
    const std::string name = ImportFileName(id ? id : "", suffix ? suffix : "");
    if (name.empty()) {
        ShowNameRefused(id ? id : "");
        return 1;
    }
    HttpRequest request;
    request.url = std::string(kSequenceDbBase) + "/uniprot/" + EncodeQueryValue(name);
    request.kind = kTransferSequence;
    return Fetch(request, DownloadFolderPath(name)) ? 0 : 1;
}

i32 DoImportNCBI(const char *text, u32 protein) {
    const std::string name = ImportFileName(text ? text : "", ".fas");
    if (name.empty()) {
        ShowNameRefused(text ? text : "");
        return 1;
    }
    const char *db = protein ? "protein" : "nucleotide";
    HttpRequest search;
    search.url = std::string(kEntrezBase) + "/entrez/eutils/esearch.fcgi?db=" + db +
                 "&term=" + EncodeQueryValue(text);
    search.kind = kTransferSequence;
    MemoryChunk reply;
    if (HttpToMemory(search, &reply).result != kHttpDone) return 1;
    const std::string id = TextAfterMarker(reply.data, "<Id>", "<", 43);
    std::free(reply.data);
    if (id.empty()) return 1;
    HttpRequest fetch;
    fetch.url = std::string(kEntrezBase) + "/entrez/viewer.fcgi?db=" + db +
                "&uids=" + EncodeQueryValue(id) + "&dopt=fasta&dispmax=1&sendto=t";
    fetch.kind = kTransferSequence;
    return Fetch(fetch, DownloadFolderPath(name)) ? 0 : 1;
}

i32 ImportPdbFromRCSB(const char *code) {
    const std::string name = ImportFileName(code ? code : "", ".pdb");
    if (name.empty()) {
        ShowNameRefused(code ? code : "");
        return 1;
    }
    HttpRequest request;
    request.url = std::string(kStructureArchiveBase) + "/pdb/files/" + EncodeQueryValue(name);
    request.kind = kTransferStructure;
    request.downloadProgress = true;
    return Fetch(request, DownloadFolderPath(name)) ? 0 : 1;
}

i32 ImportDN6_FromUppsala(const char *code) {
    const std::string stem = std::string(code ? code : "").substr(0, 7);
    const std::string name = ImportFileName(stem, ".omap");
    if (name.empty()) {
        ShowNameRefused(code ? code : "");
        return 1;
    }
    const std::string encoded = EncodeQueryValue(code);
    HttpRequest ask;
    ask.url = std::string(kDensityServerBase) + "/cgi-bin/eds/gen_maps_zip.pl?pdbCode=" + encoded;
    // The server makes the map before it answers with a page that links to it.
    ask.kind = kTransferJobResult;
    ask.userAgent = true;
    ask.post = true;
    ask.postFields = "mapformat=omap&pdbCode=" + encoded + "&page=generate&maptype=2fofc";
    MemoryChunk reply;
    if (HttpToMemory(ask, &reply).result != kHttpDone) return 1;
    const std::string link = TextAfterMarker(reply.data, "<A HREF=\"", "\">", 63);
    std::free(reply.data);
    // The link is a path on the map server: nothing that names another server or leaves
    // the server's paths.
    if (link.empty() || link[0] != '/' || link.compare(0, 2, "//") == 0 ||
        link.find("..") != std::string::npos || link.find("://") != std::string::npos ||
        link.find('\\') != std::string::npos)
        return 1;
    HttpRequest get;
    get.url = std::string(kDensityServerBase) + link;
    get.kind = kTransferMap;
    get.downloadProgress = true;
    const std::string packed = DownloadFolderPath(name + ".gz");
    if (!Fetch(get, packed)) return 1;
    // The expanded map is held to the map transfer's largest size: a reply of a few megabytes
    // can expand to gigabytes. Esc and a quit signal stop the expansion; nothing of a map
    // stopped or refused is kept.
    std::string why;
    const DocumentProblem problem =
        ExpandGzipFile(packed.c_str(), name.c_str(), 2, TransferMaxBytes(kTransferMap), &why);
    std::remove(packed.c_str());
    // A map that could not be written (its name in the download folder is not the program's
    // to replace, a full disk) says which file and why, as a refused save does.
    if (problem == DocumentProblem::kCannotExpand)
        ReportFailedWrite(
            FileNote("The map could not be kept as", DownloadFolderPath(name), why).c_str());
    if (problem == DocumentProblem::kTooLarge) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "The map was not kept: it expands to more than %u MB, the limit for %s.",
                      TransferMaxMB(kTransferMap), TransferKindName(kTransferMap));
        ShowMessage(text, 0);
    }
    return problem == DocumentProblem::kNone ? 0 : 1;
}

} // namespace ormex
