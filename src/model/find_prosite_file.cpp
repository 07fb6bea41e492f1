// The PROSITE data file run against a layer, and the lines of its "#PROSITE" result list.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "core/ui_services.h"
#include "core/write_failures.h"
#include "model/find_sequence.h"
#include "model/records.h"
#include "model/selection.h"
#include "settings/settings.h"

namespace ormex {

namespace {

// Result lines: the accession right-aligned in 7 characters (longer ones in full), the
// description cut or padded to 40, then the pattern. The pattern of a line is read from
// this column on, blanks removed.
constexpr size_t kPatternColumn = 49;

bool StartsWith(const char *line, const char *head) {
    return std::strncmp(line, head, std::strlen(head)) == 0;
}

std::string WithoutBlanks(const char *text) {
    std::string out;
    for (const char *p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out += *p;
    return out;
}

FILE *OpenPrositeData() {
    char path[kPathMax];
    for (u32 folder : {gUsrStuffParID, gStuffParID}) {
        if (!folder) continue;
        SetFilePathInLocal(path, folder, "prosite.dat");
        if (!path[0]) continue;
        if (FILE *f = OpenRegularFile(path)) return f;
    }
    return nullptr;
}

// One entry of the data file as it is read.
struct Entry {
    bool open = false; // inside an entry (after its AC line)
    bool described = false;
    bool inPattern = false; // PA lines are being joined
    bool done = false;      // the entry's pattern was searched (or the entry ended)
    std::string accession, description, pattern;
};

} // namespace

std::string PrositeResultLine(const char *accession, const char *description, const char *pattern) {
    char head[kPatternColumn + 64];
    std::snprintf(head, sizeof head, "%7s %40.40s ", accession ? accession : "",
                  description ? description : "");
    return std::string(head) + (pattern ? pattern : "") + "\n";
}

std::string PatternOfPrositeLine(const char *line) {
    if (!line || !StartsWith(line, "PS") || std::strlen(line) < 8 || line[7] != ';') return {};
    if (std::strlen(line) <= kPatternColumn) return {};
    return WithoutBlanks(line + kPatternColumn);
}

u32 DoFindAllProsite(i16 layer) {
    FILE *data = OpenPrositeData();
    if (!data) {
        ShowMessage("Sorry can't search for prosite patterns: 'prosite.dat' not found in directory "
                    "'usrstuff'",
                    0);
        return 1;
    }
    if (layer >= 0 && layer <= nbLayer) {
        // The run leaves the selection empty, whatever it finds.
        SelectNone(layer, layer);
        gMustRedrawWindow |= kRedrawSelectionViews;
    }
    char resultPath[kPathMax];
    FILE *out = CreateNumberedResultFile("proslist", resultPath);
    if (!out) {
        const int error = errno;
        std::fclose(data);
        // A path that could not be made was said with its reason already.
        if (resultPath[0])
            ReportFailedWrite(FileNote("can't write result file", resultPath, error).c_str());
        else
            NoteFailedWrite();
        return 1;
    }
    std::fputs("#PROSITE\n", out);

    u32 matches = 0;
    bool refusedLong = false;
    Entry entry;
    const auto search = [&]() {
        entry.inPattern = false;
        entry.done = true;
        if (entry.pattern.size() >= gFindStrLen) {
            // The joined pattern lines do not fit into the search text: said once per run.
            if (!refusedLong)
                ShowMessage(("Sorry, the pattern of " + entry.accession +
                             " is too long to be searched; it was skipped.")
                                .c_str(),
                            0);
            refusedLong = true;
            return;
        }
        std::snprintf(gFindStr, gFindStrLen, "%s", entry.pattern.c_str());
        gFindFrom = 0;
        if (DoFindProsite(layer, 0)) {
            std::fputs(
                PrositeResultLine(entry.accession.c_str(), entry.description.c_str(), gFindStr)
                    .c_str(),
                out);
            ++matches;
        }
    };
    char line[kLineMax];
    while (myfgets(data, line) == 0) {
        if (entry.inPattern && !StartsWith(line, "PA   ")) search();
        if (StartsWith(line, "AC   ")) {
            entry = Entry{};
            entry.open = true;
            entry.accession = line + 5;
        } else if (!entry.open || entry.done) {
            continue;
        } else if (StartsWith(line, "//")) {
            entry.done = true;
        } else if (StartsWith(line, "PA   ")) {
            entry.inPattern = true;
            if (entry.pattern.size() < gFindStrLen) entry.pattern += WithoutBlanks(line + 5);
        } else if (StartsWith(line, "DE   ") && !entry.described) {
            entry.described = true;
            entry.description = line + 5;
        }
    }
    if (entry.inPattern) search();
    std::fclose(data);
    errno = 0;
    const bool failedWrite = std::ferror(out) != 0;
    const bool written = std::fclose(out) == 0 && !failedWrite;
    const int writeError = errno;
    if (matches == 0) {
        ShowMessage("sorry, no matching prosite pattern", 0);
        return 1;
    }
    if (!written) {
        ReportFailedWrite(FileNote("can't write result file", resultPath, writeError).c_str());
        return 1;
    }
    std::snprintf(gPathAndFilename, kPathMax, "%s", resultPath);
    OpenNewTextWindow();
    return 0;
}

} // namespace ormex
