// Checks of the shipped names file _stuff_/NCBI_taxonomy.txt (kept gzip-compressed in the
// repository and expanded by the build): every line parses with the names-file format of the
// taxonomy lookups, the file is sorted by id, each taxon has one scientific name first and at
// most one name of class "common", and well-known organisms are found.
#include <gtest/gtest.h>

#include "data_checks.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace ormex::test;

std::string NamesPath() {
    return std::string(ORMEX_BIN_DIR) + "/_stuff_/NCBI_taxonomy.txt";
}

struct NameLine {
    int id = 0;
    char name[256] = "", f3[64] = "", f4[64] = "", cls[64] = "";
    int fields = 0;
};

// The lookups' own parse: id, name, then three fields of which the third is the class.
NameLine Parse(const std::string &line) {
    NameLine n;
    n.fields = std::sscanf(line.c_str(), "%d\t|\t%255[^\t]\t%63[^\t]\t%63[^\t]\t%63[^\t]", &n.id,
                           n.name, n.f3, n.f4, n.cls);
    return n;
}

TEST(Taxonomy, EveryLineParsesSortedWithOneScientificNameFirst) {
    std::ifstream in(NamesPath(), std::ios::binary);
    ASSERT_TRUE(in.good()) << "the build did not expand NCBI_taxonomy.txt.gz";
    int lastId = -1, lines = 0, taxa = 0, commons = 0;
    bool sawCommonForId = false;
    for (std::string l; std::getline(in, l);) {
        ++lines;
        ASSERT_FALSE(l.empty()) << "line " << lines;
        ASSERT_NE(l.back(), '\r') << "line " << lines;
        NameLine n = Parse(l);
        ASSERT_EQ(n.fields, 5) << "line " << lines << ": " << l;
        ASSERT_EQ(std::string(n.f3), "|") << l;
        ASSERT_EQ(std::string(n.f4), "|") << "unique-name field not empty: " << l;
        std::string cls = n.cls;
        ASSERT_TRUE(cls == "scientific name" || cls == "common" || cls == "common name") << l;
        ASSERT_GE(n.id, lastId) << "not sorted at line " << lines;
        if (n.id != lastId) {
            ASSERT_EQ(cls, "scientific name") << "first line of id " << n.id;
            lastId = n.id;
            ++taxa;
            sawCommonForId = false;
        } else {
            ASSERT_NE(cls, "scientific name") << "second scientific name of " << n.id;
            if (cls == "common") {
                ASSERT_FALSE(sawCommonForId) << "two common names for " << n.id;
                sawCommonForId = true;
                ++commons;
            }
        }
    }
    EXPECT_GT(taxa, 100000);
    EXPECT_GT(commons, 5000);
}

TEST(Taxonomy, WellKnownOrganismsAreFound) {
    // id -> (scientific name, common name shown, "" when none is expected)
    const std::map<int, std::pair<std::string, std::string>> want = {
        {9606, {"Homo sapiens", "human"}},
        {10090, {"Mus musculus", "house mouse"}},
        {562, {"Escherichia coli", ""}},
        {4932, {"Saccharomyces cerevisiae", ""}},
        {7227, {"Drosophila melanogaster", "fruit fly"}},
        {9913, {"Bos taurus", "cattle"}},
        {3702, {"Arabidopsis thaliana", ""}},
        {2, {"Bacteria", ""}},
    };
    std::map<int, std::pair<std::string, std::string>> got;
    std::ifstream in(NamesPath(), std::ios::binary);
    ASSERT_TRUE(in.good());
    for (std::string l; std::getline(in, l);) {
        NameLine n = Parse(l);
        if (!want.count(n.id)) continue;
        if (std::strcmp(n.cls, "scientific name") == 0) got[n.id].first = n.name;
        if (std::strcmp(n.cls, "common") == 0) got[n.id].second = n.name;
    }
    for (const auto &[id, names] : want) {
        ASSERT_TRUE(got.count(id)) << id;
        EXPECT_EQ(got[id].first, names.first) << id;
        if (!names.second.empty()) {
            EXPECT_EQ(got[id].second, names.second) << id;
        }
    }
}

TEST(Taxonomy, ProvisionalSpeciesNamesAreLeftOut) {
    std::ifstream in(NamesPath(), std::ios::binary);
    ASSERT_TRUE(in.good());
    for (std::string l; std::getline(in, l);) {
        NameLine n = Parse(l);
        if (std::strcmp(n.cls, "scientific name") != 0) continue;
        std::string name = n.name;
        ASSERT_EQ(name.find("uncultured"), std::string::npos) << l;
        ASSERT_EQ(name.find(" sp."), std::string::npos) << l;
    }
}

// ---------------------------------------------------------------------------------------
// Regeneration: with the raw data at hand, the generator run again gives the committed bytes.

TEST(Taxonomy, GeneratorReproducesTheCommittedFile) {
    const std::string dump = "/usr/share/EMBOSS/data/TAXONOMY";
    if (!HavePython() || !std::filesystem::exists(dump + "/names.dmp"))
        GTEST_SKIP() << "needs python3 and the emboss-data taxonomy dump";
    EXPECT_EQ(RegenerateAndCompare("gen_taxonomy.py", "'" + dump + "'", "data/_stuff_", 2), "");
}

} // namespace
