// The request-form pages and opening files with their desktop application.
#include "net/web_pages.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "model/pdbwrite_output.h"
#include "model/records.h"
#include "platform/atomic_file.h"
#include "platform/own_folder.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// The raw-sequence layer in FASTA form ('>' and its name, a line break after every 50th
// code); empty when there is none.
std::string RawSequenceFasta(std::string *name = nullptr) {
    for (i16 l = 0; l <= nbLayer; ++l) {
        const LayerRecord &L = PDB[l];
        if (!(L.flags & kLayerRawSequence)) continue;
        if (name) *name = L.name;
        std::string out = std::string(">") + L.name + "\n";
        u32 n = 0;
        for (u32 g = 0; g < L.nbGroups; ++g) {
            if (!L.groups[g]) continue;
            out += static_cast<char>(L.groups[g]->kind);
            if (++n % 50 == 0) out += '\n';
        }
        if (n % 50 != 0) out += '\n';
        return out;
    }
    return {};
}

// Removes the page or the project file of an earlier modelling request (whatever stands at
// its name in temp); false when it exists and stays (a folder that holds files, say), which is
// said with the reason as a failed write: the new one cannot be made.
bool RemoveOld(const char *path) {
    if (access(path, F_OK) != 0 || std::remove(path) == 0) return true;
    ReportFailedWrite(FileNote("Cannot write temp. file", path, errno).c_str());
    return false;
}

i32 OpenPage(const char *path) {
    if (!OpenInDesktop(path)) {
        ShowMessage("system command failed: can't launch your web browser ", 0);
        return 1;
    }
    return 0;
}

// A form template of _stuff_, open for reading; null after the message naming it.
std::FILE *OpenForm(const char *name) {
    char path[kPathMax];
    SetFilePathInLocal(path, gStuffParID, name);
    std::FILE *f = path[0] ? OpenRegularFile(path) : nullptr;
    if (!f)
        ShowMessage(
            (std::string("Cannot open Kelda-Model submission form: \"") + name + "\"").c_str(), 0);
    return f;
}

} // namespace

std::string HtmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

// Copies templ into out with its '$' places filled in order by values (HTML-escaped; further
// '$' by nothing) and closes out. 0 done; 1 when a write failed, after the message naming
// `shown`.
u32 WriteFilledTemplate(std::FILE *out, std::FILE *templ, const std::vector<std::string> &values,
                        const std::string &shown) {
    size_t next = 0;
    int c;
    while (templ && (c = std::fgetc(templ)) != EOF) {
        if (c != '$') {
            std::fputc(c, out);
            continue;
        }
        if (next < values.size()) std::fputs(HtmlEscape(values[next]).c_str(), out);
        ++next;
    }
    errno = 0;
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
        ReportFailedWrite(FileNote("Cannot write temp. file", shown, errno).c_str());
        return 1;
    }
    return 0;
}

} // namespace

u32 FillTemplateWith(const char *outPath, std::FILE *templ,
                     const std::vector<std::string> &values) {
    // The page is made anew (its old one was removed): a name put there meanwhile, a link to
    // a file elsewhere above all, is refused rather than written through.
    const int fd =
        outPath ? open(outPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
    std::FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (fd >= 0 && !out) close(fd);
    if (!out) {
        ReportFailedWrite(
            FileNote("Cannot write temp. file", outPath ? outPath : "", errno).c_str());
        return 1;
    }
    return WriteFilledTemplate(out, templ, values, outPath);
}

i32 SubmitTemplateRequest() {
    std::FILE *templ = OpenForm("KM_templ.htm");
    if (!templ) return 1;
    SetCursorShape(kWatchCursor);
    constexpr const char *kPageName = "temp-000.htm";
    char page[kPathMax];
    SetFilePathInLocal(page, gUsrStuffParID, kPageName);
    // usrstuff is reached as the program's own folders are: never through a link of another
    // user (a run as root with a user's home), where nothing is removed or made. The page of
    // an earlier request goes, and the new one is made through the folder's descriptor as the
    // program's own file: never in place of a name put there meanwhile, and, made by a run as
    // root in another user's usrstuff, that user's.
    std::string why;
    const OwnedFd folder(page[0] ? OpenOwnFolder(FolderPath(gUsrStuffParID), &why) : -1);
    bool made = false, said = false;
    if (folder.Get() >= 0) {
        if (unlinkat(folder.Get(), kPageName, 0) != 0 && errno != ENOENT) {
            why = SystemReason(errno);
        } else {
            // The template server's address and the raw-sequence layer in FASTA form.
            const std::vector<std::string> values = {KM_Prefs->templateURL, RawSequenceFasta()};
            made = MakeNewOwnFile(
                folder.Get(), kPageName, page,
                [&](int fd, const std::string &) {
                    const int copy = dup(fd);
                    std::FILE *out = copy >= 0 ? fdopen(copy, "w") : nullptr;
                    if (!out) {
                        if (copy >= 0) close(copy);
                        return false;
                    }
                    said = WriteFilledTemplate(out, templ, values, page) != 0;
                    return !said;
                },
                &why);
        }
    }
    if (page[0] && !made && !said)
        ReportFailedWrite(
            FileNote("Cannot write temp. file", page, why.empty() ? SystemReason(errno) : why)
                .c_str());
    const i32 rc = made ? OpenPage(page) : 1;
    std::fclose(templ);
    SetCursorShape(kArrowCursor);
    return rc;
}

i32 SubmitModelRequest() {
    std::FILE *templ = OpenForm("KM_req.htm");
    if (!templ) return 1;
    SetCursorShape(kWatchCursor);
    char page[kPathMax], project[kPathMax];
    SetFilePathInLocal(page, gTempParID, "KeldaModelRequest-000.htm");
    SetFilePathInLocal(project, gTempParID, "KeldaModelRequest-000.orx");
    i32 rc = 1;
    if (page[0] && project[0] && RemoveOld(page) && RemoveOld(project)) {
        bool written = true;
        BeginPdbOutputBatch(project);
        for (i16 l = 0; l <= nbLayer && written; ++l)
            written = pdb_Output(l, project, 1, 0, 0, 5) == 0;
        written = EndPdbOutputBatch(written) && written;
        std::string rawName;
        RawSequenceFasta(&rawName);
        if (!written) {
            // The writer said why; this names the request's file.
            ReportFailedWrite(
                FileNote("Cannot write request", project, "the layers could not be written into it")
                    .c_str());
        } else if (FillTemplateWith(page, templ,
                                    {KM_Prefs->submitURL, KM_Prefs->email, KM_Prefs->userName,
                                     rawName, project, project}) == 0) {
            rc = OpenPage(page);
        }
    }
    std::fclose(templ);
    SetCursorShape(kArrowCursor);
    return rc;
}

i16 OpenSelection(const char *path) {
    return path && OpenInDesktop(path) ? 0 : -600;
}

i32 DoOpenWWW(const char *name) {
    const bool user = name && std::strcmp(name, "user.htm") == 0;
    char path[kPathMax];
    SetFilePathInLocal(path, user ? gUsrStuffParID : gStuffParID, name ? name : "");
    errno = 0;
    if (!path[0] || access(path, R_OK) != 0) {
        const std::string reason = path[0] ? SystemReason(errno) : "its path could not be made";
        const std::string text = std::string("can't open the file \"") + (name ? name : "") +
                                 "\" in the directory \"" + (user ? "usrstuff" : "_stuff_") +
                                 "\": " + reason;
        ShowMessageCode(text.c_str(), -43, 0);
        return -43;
    }
    return OpenSelection(path);
}

} // namespace ormex
