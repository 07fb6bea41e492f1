// Organism names and NCBI taxonomy ids, from the names file "_stuff_/NCBI_taxonomy.txt".
#pragma once
#include "platform/types.h"

namespace ormex {

struct CachedTaxon {
    i32 id;
    char name[28];
};
constexpr int kTaxonCacheSize = 32;
extern CachedTaxon cachedTaxon[kTaxonCacheSize];
extern i32 cachedTaxonCnt;

// The id of an organism name (case-insensitive), 0 when none. A few common organisms
// are known without reading the names file.
i32 AssignTaxon(const char *name);
// Fills out (at least 25 bytes) with the organism name of id (at most 24 characters),
// or "N/A".
void GetSpeciesFromTaxon(char *out, i32 id);

// The same two lookups on a given names file (AssignTaxon and GetSpeciesFromTaxon use
// the installed one).
i32 AssignTaxonFromFile(const char *name, const char *path);
void GetSpeciesFromTaxonFile(char *out, i32 id, const char *path);

// Empties the cache of names (part of the reset of all global state).
void ResetTaxonomyCache();

} // namespace ormex
