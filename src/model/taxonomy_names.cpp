// Organism name <-> taxonomy id lookups in the names file, a text file sorted by id whose
// lines are "id<TAB>|<TAB>name<TAB>|<TAB>unique name<TAB>|<TAB>name class<TAB>|".
#include "model/taxonomy.h"

#include "core/fileutil.h"
#include "core/reset.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormex {

CachedTaxon cachedTaxon[kTaxonCacheSize] = {};
i32 cachedTaxonCnt = 0;

namespace {

struct BuiltInOrganism {
    const char* name;
    i32 id;
};
constexpr BuiltInOrganism kBuiltIn[] = {
    {"Homo sapiens", 9606},          {"human", 9606},
    {"Mus musculus", 10090},         {"mouse", 10090},
    {"Rattus norvegicus", 10116},    {"rat", 10116},
    {"Canis familiaris", 9615},      {"Canis domesticus", 9615},
    {"dog", 9615},                   {"Monodelphis domestica", 13615},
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
void ParseNameLine(const char* line, NameLine& out) {
    out = NameLine{};
    std::sscanf(line, "%d\t|\t%1023[^\t]\t%1023[^\t]\t%1023[^\t]\t%1023[^\t]", &out.id, out.name, out.f1, out.f2,
                out.klass);
}

std::string InstalledNamesFile() {
    char buf[kPathMax];
    SetFilePathInLocal(buf, gStuffParID, "NCBI_taxonomy.txt");
    return buf;
}


bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The names file read once, on first use: its lines (as the line reader splits them,
// NUL-terminated one after the other), the id of each numbered line in file order, and a
// hash of each line's name field (case folded) for the name lookup.
struct NamesIndex {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool loaded = false;
    std::string text;
    std::vector<u32> lineStart;
    std::vector<std::pair<i32, u32>> byId;      // (id, line) of lines starting with a number
    std::vector<std::pair<u64, u32>> byName;    // (hash of the folded name, line)

    const char* Line(u32 i) const { return text.data() + lineStart[i]; }
};

NamesIndex gNames;

// The name field as ParseNameLine's pattern finds it: after the number, blanks, '|' and
// blanks, up to the next tab. Empty when the pattern fails before it.
std::string_view NameField(const char* line) {
    const char* p = line;
    while (IsScanSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!(*p >= '0' && *p <= '9')) return {};
    while (*p >= '0' && *p <= '9') ++p;
    while (IsScanSpace(*p)) ++p;
    if (*p != '|') return {};
    ++p;
    while (IsScanSpace(*p)) ++p;
    const char* e = p;
    while (*e && *e != '\t') ++e;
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

// The index of the names file at path, read when it was not read yet or has changed since;
// null when the file cannot be read.
const NamesIndex* Names(const char* path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return nullptr;
    if (gNames.loaded && gNames.path == path && gNames.size == size && gNames.modified == modified) return &gNames;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    NamesIndex n;
    n.path = path;
    n.size = size;
    n.modified = modified;
    n.text.reserve(static_cast<std::size_t>(size) + 1);
    n.text.resize(static_cast<std::size_t>(size));
    n.text.resize(std::fread(n.text.data(), 1, n.text.size(), f));
    std::fclose(f);
    // The lines as the line reader splits them (LF, CR or CR LF; at most kLineSize - 1
    // characters kept), each ended in place by a NUL.
    const std::size_t total = n.text.size();
    n.text.push_back(0);
    char* t = n.text.data();
    for (std::size_t at = 0; at < total;) {
        std::size_t end = at;
        while (end < total && t[end] != '\n' && t[end] != '\r') ++end;
        const std::size_t next = end + ((end + 1 < total && t[end] == '\r' && t[end + 1] == '\n') ? 2 : 1);
        if (end - at > kLineSize - 1) t[at + kLineSize - 1] = 0;
        t[end] = 0;
        const u32 i = static_cast<u32>(n.lineStart.size());
        n.lineStart.push_back(static_cast<u32>(at));
        const char* line = t + at;
        // A line that starts with a number (as "%d" reads it) has an id.
        char* idEnd = nullptr;
        const long id = std::strtol(line, &idEnd, 10);
        if (idEnd != line) n.byId.emplace_back(static_cast<i32>(id), i);
        const std::string_view name = NameField(line);
        if (!name.empty()) n.byName.emplace_back(FoldedHash(name), i);
        at = next;
    }
    std::sort(n.byId.begin(), n.byId.end());
    std::sort(n.byName.begin(), n.byName.end());
    n.loaded = true;
    gNames = std::move(n);
    return &gNames;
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

i32 AssignTaxonFromFile(const char* name, const char* path) {
    if (!name) return 0;
    for (const BuiltInOrganism& b : kBuiltIn)
        if (strcasecmp(name, b.name) == 0) return b.id;
    const NamesIndex* names = path ? Names(path) : nullptr;
    if (!names) return 0;
    // The first line of the file whose name is this one, whatever its class.
    const auto [first, last] = std::equal_range(
        names->byName.begin(), names->byName.end(), std::pair<u64, u32>{FoldedHash(name), 0},
        [](const auto& a, const auto& b) { return a.first < b.first; });
    NameLine parsed;
    for (auto e = first; e != last; ++e) {
        ParseNameLine(names->Line(e->second), parsed);
        if (parsed.name[0] && strcasecmp(parsed.name, name) == 0) return parsed.id;
    }
    return 0;
}

void GetSpeciesFromTaxonFile(char* out, i32 id, const char* path) {
    std::strcpy(out, "N/A");
    if (id == 0) return;
    for (int i = 0; i < cachedTaxonCnt && i < kTaxonCacheSize; ++i) {
        if (cachedTaxon[i].id == id) {
            std::strcpy(out, cachedTaxon[i].name);
            return;
        }
    }
    const NamesIndex* names = path ? Names(path) : nullptr;
    if (!names) return;
    NameLine parsed;
    bool found = false;
    // The file is sorted by id: its lines of this id follow one another.
    auto e = std::lower_bound(names->byId.begin(), names->byId.end(), std::pair<i32, u32>{id, 0});
    for (; e != names->byId.end() && e->first == id; ++e) {
        ParseNameLine(names->Line(e->second), parsed);
        bool common = std::strcmp(parsed.klass, "common") == 0;
        if (!common && std::strcmp(parsed.klass, "scientific name") != 0) continue;
        std::snprintf(out, 25, "%.24s", parsed.name);
        found = true;
        if (cachedTaxonCnt < kTaxonCacheSize) {
            cachedTaxon[cachedTaxonCnt].id = id;
            std::snprintf(cachedTaxon[cachedTaxonCnt].name, sizeof cachedTaxon[0].name, "%s", out);
        }
        if (common) break;  // a common name wins over the scientific one
    }
    if (found && cachedTaxonCnt < kTaxonCacheSize) ++cachedTaxonCnt;
}

i32 AssignTaxon(const char* name) {
    return AssignTaxonFromFile(name, InstalledNamesFile().c_str());
}

void GetSpeciesFromTaxon(char* out, i32 id) {
    GetSpeciesFromTaxonFile(out, id, InstalledNamesFile().c_str());
}

} // namespace ormex
