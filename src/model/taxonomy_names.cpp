// Organism name <-> taxonomy id lookups in the names file, a text file sorted by id whose
// lines are "id<TAB>|<TAB>name<TAB>|<TAB>unique name<TAB>|<TAB>name class<TAB>|".
#include "model/taxonomy.h"

#include "core/fileutil.h"
#include "core/reset.h"
#include "core/text_numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

namespace ormex {

CachedTaxon cachedTaxon[kTaxonCacheSize] = {};
i32 cachedTaxonCnt = 0;

namespace {

struct BuiltInOrganism {
    const char *name;
    i32 id;
};
constexpr BuiltInOrganism kBuiltIn[] = {
    {"Homo sapiens", 9606},
    {"human", 9606},
    {"Mus musculus", 10090},
    {"mouse", 10090},
    {"Rattus norvegicus", 10116},
    {"rat", 10116},
    {"Canis familiaris", 9615},
    {"Canis domesticus", 9615},
    {"dog", 9615},
    {"Monodelphis domestica", 13615},
    {"Monodelphis", 13615},
};

constexpr std::size_t kLineSize = 1024;

struct NameLine {
    int id = 0;
    char name[kLineSize] = {};
    char f1[kLineSize] = {};
    char f2[kLineSize] = {};
    char klass[kLineSize] = {};
};

// Each tab of the pattern matches any run of white space, as scanf does.
void ParseNameLine(const char *line, NameLine &out) {
    out = NameLine{};
    const char *rest = nullptr;
    if (!ScanInteger(line, &out.id, &rest)) return;
    std::sscanf(rest, "\t|\t%1023[^\t]\t%1023[^\t]\t%1023[^\t]\t%1023[^\t]", out.name, out.f1,
                out.f2, out.klass);
}

std::string InstalledNamesFile() {
    char buf[kPathMax];
    SetFilePathInLocal(buf, gStuffParID, "NCBI_taxonomy.txt");
    return buf;
}

bool IsScanSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One line by the program's line rule (LF, CR or CR LF end it; at most kLineSize - 1
// characters kept, the rest dropped), with the number of bytes it took from the file.
// False at the end of the file with nothing read.
bool ReadLine(FILE *f, char *buf, u64 *consumed) {
    std::size_t n = 0;
    bool got = false;
    for (;;) {
        const int c = getc_unlocked(f);
        if (c == EOF) break;
        got = true;
        ++*consumed;
        if (c == '\n') break;
        if (c == '\r') {
            const int d = getc_unlocked(f);
            if (d == '\n')
                ++*consumed;
            else if (d != EOF)
                std::ungetc(d, f);
            break;
        }
        if (n + 1 < kLineSize) buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    return got;
}

// The name field as ParseNameLine's pattern finds it: after the number, blanks, '|' and
// blanks, up to the next tab. Empty when the pattern fails before it.
std::string_view NameField(const char *line) {
    const char *p = line;
    while (IsScanSpace(*p))
        ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!(*p >= '0' && *p <= '9')) return {};
    while (*p >= '0' && *p <= '9')
        ++p;
    while (IsScanSpace(*p))
        ++p;
    if (*p != '|') return {};
    ++p;
    while (IsScanSpace(*p))
        ++p;
    const char *e = p;
    while (*e && *e != '\t')
        ++e;
    return {p, static_cast<std::size_t>(e - p)};
}

u64 FoldedHash(std::string_view s) {
    // FNV-1a over the letters in lower case (ASCII, as strcasecmp folds them).
    u64 h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<u8>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        h *= 1099511628211ull;
    }
    return h;
}

// The names of the names file, indexed as far as lookups have read it: each named line's
// folded-name hash and its place in the file. A lookup reads on from where the last one
// stopped, only until it finds its name, so that the file is read once at most, and no
// further than the names asked for need. A file changed since is indexed anew.
struct NamesIndex {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    u64 next = 0;          // where reading goes on
    bool complete = false; // the whole file is indexed
    std::vector<u64> hashes;
    std::vector<u64> places;
};

NamesIndex gNames;

// The id of a line of the file when its name is `name` (case-insensitive), else 0.
i32 IdIfNamed(const char *line, const char *name) {
    NameLine parsed;
    ParseNameLine(line, parsed);
    return parsed.name[0] && strcasecmp(parsed.name, name) == 0 ? parsed.id : 0;
}

i32 LookUpName(const char *name, const char *path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return 0;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return 0;
    if (gNames.path != path || gNames.size != size || gNames.modified != modified) {
        gNames = NamesIndex{};
        gNames.path = path;
        gNames.size = size;
        gNames.modified = modified;
    }
    FILE *f = OpenRegularFile(path);
    if (!f) return 0;
    const u64 h = FoldedHash(name);
    char line[kLineSize];
    i32 id = 0;
    // The lines indexed already, in file order: the first line of the name wins.
    for (std::size_t i = 0; i < gNames.hashes.size() && !id; ++i) {
        if (gNames.hashes[i] != h ||
            std::fseek(f, static_cast<long>(gNames.places[i]), SEEK_SET) != 0)
            continue;
        u64 ignored = 0;
        if (ReadLine(f, line, &ignored)) id = IdIfNamed(line, name);
    }
    if (!id && !gNames.complete && std::fseek(f, static_cast<long>(gNames.next), SEEK_SET) == 0) {
        for (;;) {
            const u64 place = gNames.next;
            if (!ReadLine(f, line, &gNames.next)) {
                gNames.complete = true;
                break;
            }
            const std::string_view field = NameField(line);
            if (field.empty()) continue;
            const u64 lineHash = FoldedHash(field);
            gNames.hashes.push_back(lineHash);
            gNames.places.push_back(place);
            if (lineHash == h && (id = IdIfNamed(line, name)) != 0) break;
        }
    }
    std::fclose(f);
    return id;
}
} // namespace

void ResetTaxonomyCache() {
    std::memset(cachedTaxon, 0, sizeof cachedTaxon);
    cachedTaxonCnt = 0;
    gNames = NamesIndex{};
}

namespace {
GlobalResetRegistrar gResetTaxonomy(&ResetTaxonomyCache, 50);
} // namespace

i32 AssignTaxonFromFile(const char *name, const char *path) {
    if (!name) return 0;
    for (const BuiltInOrganism &b : kBuiltIn)
        if (strcasecmp(name, b.name) == 0) return b.id;
    return path ? LookUpName(name, path) : 0;
}

void GetSpeciesFromTaxonFile(char *out, i32 id, const char *path) {
    std::strcpy(out, "N/A");
    if (id == 0) return;
    for (int i = 0; i < cachedTaxonCnt && i < kTaxonCacheSize; ++i) {
        if (cachedTaxon[i].id == id) {
            std::strcpy(out, cachedTaxon[i].name);
            return;
        }
    }
    FILE *f = path ? OpenRegularFile(path) : nullptr;
    if (!f) return;
    char line[kLineSize];
    NameLine parsed;
    bool found = false;
    u64 ignored = 0;
    while (ReadLine(f, line, &ignored)) {
        int lineId = 0;
        if (!ScanInteger(line, &lineId)) continue;
        if (lineId < id) continue;
        if (lineId > id) break; // the file is sorted by id
        ParseNameLine(line, parsed);
        bool common = std::strcmp(parsed.klass, "common") == 0;
        if (!common && std::strcmp(parsed.klass, "scientific name") != 0) continue;
        std::snprintf(out, 25, "%.24s", parsed.name);
        found = true;
        if (cachedTaxonCnt < kTaxonCacheSize) {
            cachedTaxon[cachedTaxonCnt].id = id;
            std::snprintf(cachedTaxon[cachedTaxonCnt].name, sizeof cachedTaxon[0].name, "%s", out);
        }
        if (common) break; // a common name wins over the scientific one
    }
    std::fclose(f);
    if (found && cachedTaxonCnt < kTaxonCacheSize) ++cachedTaxonCnt;
}

i32 AssignTaxon(const char *name) {
    return AssignTaxonFromFile(name, InstalledNamesFile().c_str());
}

void GetSpeciesFromTaxon(char *out, i32 id) {
    GetSpeciesFromTaxonFile(out, id, InstalledNamesFile().c_str());
}

} // namespace ormex
