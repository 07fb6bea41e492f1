// Organism name <-> taxonomy id lookups in the names file, a text file sorted by id whose
// lines are "id<TAB>|<TAB>name<TAB>|<TAB>unique name<TAB>|<TAB>name class<TAB>|".
#include "model/taxonomy.h"

#include "core/fileutil.h"
#include "core/reset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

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

// One line by the program's line rule, at most kLineSize - 1 characters kept. False at the
// end of the file with nothing read.
bool ReadLine(FILE* f, char* buf) {
    LineSource src(f);
    return ReadTextLine(src, buf, kLineSize).got;
}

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

} // namespace

void ResetTaxonomyCache() {
    std::memset(cachedTaxon, 0, sizeof cachedTaxon);
    cachedTaxonCnt = 0;
}

namespace {
GlobalResetRegistrar gResetTaxonomy(&ResetTaxonomyCache, 50);
} // namespace

i32 AssignTaxonFromFile(const char* name, const char* path) {
    if (!name) return 0;
    for (const BuiltInOrganism& b : kBuiltIn)
        if (strcasecmp(name, b.name) == 0) return b.id;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    char line[kLineSize];
    NameLine parsed;
    i32 id = 0;
    while (ReadLine(f, line)) {
        ParseNameLine(line, parsed);
        if (parsed.name[0] && strcasecmp(parsed.name, name) == 0) {
            id = parsed.id;
            break;
        }
    }
    std::fclose(f);
    return id;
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
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return;
    char line[kLineSize];
    NameLine parsed;
    bool found = false;
    while (ReadLine(f, line)) {
        int lineId = 0;
        if (std::sscanf(line, "%d", &lineId) != 1) continue;
        if (lineId < id) continue;
        if (lineId > id) break;  // the file is sorted by id
        ParseNameLine(line, parsed);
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
    std::fclose(f);
    if (found && cachedTaxonCnt < kTaxonCacheSize) ++cachedTaxonCnt;
}

i32 AssignTaxon(const char* name) {
    return AssignTaxonFromFile(name, InstalledNamesFile().c_str());
}

void GetSpeciesFromTaxon(char* out, i32 id) {
    GetSpeciesFromTaxonFile(out, id, InstalledNamesFile().c_str());
}

} // namespace ormex
