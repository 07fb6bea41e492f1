// Saved user selections in the group records and in selection files.
#include "model/user_selection.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/fileutil.h"
#include "core/write_failures.h"
#include "model/records.h"
#include "platform/atomic_file.h"

namespace ormex {

namespace {

constexpr const char kHeader[] = "#ORMEX_SELECTION";
constexpr std::size_t kHeaderLength = 16;

bool ValidLayer(i32 layer) {
    return layer >= 0 && layer < kMaxLayers && PDB[layer].groups;
}

// The leading unsigned decimal number of a line (blanks skipped); false when there is none
// or it does not fit.
bool LeadingNumber(const char *line, unsigned long *out) {
    while (*line == ' ' || *line == '\t')
        ++line;
    if (*line < '0' || *line > '9') return false;
    errno = 0;
    char *end = nullptr;
    *out = std::strtoul(line, &end, 10);
    return errno == 0;
}

} // namespace

void SaveUserSelection(i16 layer, u16 n) {
    if (!ValidLayer(layer) || n > 15) return;
    const u16 bit = static_cast<u16>(1u << n);
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (G->flags & kGroupSelected)
            G->userSelection = static_cast<u16>(G->userSelection | bit);
        else
            G->userSelection = static_cast<u16>(G->userSelection & ~bit);
    }
}

void RestoreUserSelection(i16 layer, u16 n) {
    if (!ValidLayer(layer) || n > 15) return;
    const u16 bit = static_cast<u16>(1u << n);
    LayerRecord &L = PDB[layer];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        if (G->userSelection & bit)
            G->flags |= kGroupSelected;
        else
            G->flags &= ~static_cast<u32>(kGroupSelected);
    }
}

std::string SelectionFileText(i16 layer) {
    std::string out;
    if (layer < 0 || layer >= kMaxLayers) return out;
    const LayerRecord &L = PDB[layer];
    char line[128];
    out += kHeader;
    out += '\n';
    std::snprintf(line, sizeof line, "%8d # nb groups present when file has been saved\n",
                  static_cast<int>(L.nbGroups));
    out += line;
    out += L.name;
    out += '\n';
    out += "#only index (zero based) of selected groups are saved\n";
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g) {
        if (!(L.groups[g]->flags & kGroupSelected)) continue;
        std::snprintf(line, sizeof line, "%u\n", static_cast<unsigned>(g));
        out += line;
    }
    return out;
}

u32 SaveUserSelectionToFile(i16 layer, u16, const char *path) {
    const std::string text = SelectionFileText(layer);
    const bool ok =
        path && path[0] && ReplaceFileAtomically(path, [&text](int fd, const std::string &) {
            return WriteAllToFd(fd, text.data(), text.size());
        });
    if (ok) return 0;
    ReportFailedWrite(
        FileNote("Cannot create file", DisplayPathOf(path ? path : ""), errno).c_str());
    return 1;
}

u32 RestoreUserSelectionFromFile(u16 layer, u16, const char *path) {
    if (!path || layer >= kMaxLayers) return 1;
    FILE *f = OpenRegularFile(path);
    if (!f) return 1;
    LayerRecord &L = PDB[layer];
    char line[1024];
    unsigned long count = 0;
    const bool headerOk =
        myfgets(f, line) == 0 && std::strncmp(line, kHeader, kHeaderLength) == 0 &&
        myfgets(f, line) == 0 && LeadingNumber(line, &count) && count == L.nbGroups;
    if (!headerOk) {
        std::fclose(f);
        return 1;
    }
    // Lines 3 (the layer name) and 4 (a comment) are not read: a file from another layer
    // with the same group count is accepted.
    bool more = myfgets(f, line) == 0 && myfgets(f, line) == 0;
    for (u32 g = 0; L.groups && g < L.nbGroups; ++g)
        L.groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    while (more && myfgets(f, line) == 0) {
        unsigned long index = 0;
        if (LeadingNumber(line, &index) && index < L.nbGroups)
            L.groups[index]->flags |= kGroupSelected;
    }
    std::fclose(f);
    return 0;
}

} // namespace ormex
