// Organism names and taxonomy ids on a small names file in the installed layout.
#include "model/taxonomy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace ormex {
namespace {

const std::string kNames = std::string(ORMEX_FIXTURES) + "/taxonomy/names_small.txt";

class TaxonomyTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetTaxonomyCache(); }
};

TEST_F(TaxonomyTest, BuiltInNamesNeedNoFile) {
    EXPECT_EQ(AssignTaxonFromFile("HUMAN", "/nonexistent/names.txt"), 9606);
    EXPECT_EQ(AssignTaxonFromFile("canis DOMESTICUS", nullptr), 9615);
    EXPECT_EQ(AssignTaxonFromFile("Monodelphis", nullptr), 13615);
}

TEST_F(TaxonomyTest, NamesFromTheFile) {
    struct Case {
        const char *name;
        i32 id;
    };
    const Case cases[] = {
        {"Escherichia coli", 562}, {"escherichia COLI", 562},
        {"Bacillus coli", 562}, // a synonym: its line's id whatever the class
        {"HIV-1", 11676},          {"fruit fly", 7227},
        {"Escherichia", 0}, // whole names only
        {"Unknown organism", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AssignTaxonFromFile(c.name, kNames.c_str()), c.id) << c.name;
    EXPECT_EQ(AssignTaxonFromFile("Escherichia coli", "/nonexistent/names.txt"), 0);
}

TEST_F(TaxonomyTest, SpeciesOfAnId) {
    char out[32];
    GetSpeciesFromTaxonFile(out, 0, kNames.c_str());
    EXPECT_STREQ(out, "N/A");
    GetSpeciesFromTaxonFile(out, 562, kNames.c_str());
    EXPECT_STREQ(out, "E. coli"); // a "common" line replaces the scientific name
    GetSpeciesFromTaxonFile(out, 1280, kNames.c_str());
    EXPECT_STREQ(out, "Staphylococcus aureus");
    GetSpeciesFromTaxonFile(out, 4932, kNames.c_str());
    EXPECT_STREQ(out, "Saccharomyces cerevisiae"); // "genbank common name" is not "common"
    GetSpeciesFromTaxonFile(out, 11676, kNames.c_str());
    EXPECT_STREQ(out, "Human immunodeficiency v"); // cut to 24 characters
    EXPECT_EQ(std::strlen(out), 24u);
    EXPECT_EQ(cachedTaxonCnt, 4);
}

TEST_F(TaxonomyTest, AnswersAreCachedAbsentIdsAreNot) {
    char out[32];
    GetSpeciesFromTaxonFile(out, 7227, kNames.c_str());
    EXPECT_STREQ(out, "fruit fly");
    GetSpeciesFromTaxonFile(out, 7228, kNames.c_str());
    EXPECT_STREQ(out, "N/A");
    EXPECT_EQ(cachedTaxonCnt, 1);
    // Without the file, the cached id still answers.
    GetSpeciesFromTaxonFile(out, 7227, "/nonexistent/names.txt");
    EXPECT_STREQ(out, "fruit fly");
    GetSpeciesFromTaxonFile(out, 9606, "/nonexistent/names.txt");
    EXPECT_STREQ(out, "N/A");
}

TEST_F(TaxonomyTest, FullCacheStillAnswers) {
    for (int i = 0; i < kTaxonCacheSize; ++i) {
        cachedTaxon[i].id = 100000 + i;
        std::strcpy(cachedTaxon[i].name, "x");
    }
    cachedTaxonCnt = kTaxonCacheSize;
    char out[32];
    GetSpeciesFromTaxonFile(out, 1280, kNames.c_str());
    EXPECT_STREQ(out, "Staphylococcus aureus");
    EXPECT_EQ(cachedTaxonCnt, kTaxonCacheSize);
}

// The names file is indexed as far as lookups read it: the first line of a name wins over
// later ones in any case, names found before answer from the index, and a file changed
// since is read again.
TEST_F(TaxonomyTest, IndexAnswersAsTheFileReadsAndFollowsChanges) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "ormex_taxonomy_index.txt").string();
    auto write = [&](const std::string &text) {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("10\t|\tFoo bar\t|\t\t|\tscientific name\t|\n"
          "11\t|\tFOO BAR\t|\t\t|\tscientific name\t|\r\n"
          "11\t|\tbaz\t|\t\t|\tcommon\t|\n"
          "not a line of the file\n"
          "12\t|\tQux\t|\t\t|\tsynonym\t|");
    EXPECT_EQ(AssignTaxonFromFile("foo BAR", path.c_str()), 10);
    EXPECT_EQ(AssignTaxonFromFile("baz", path.c_str()), 11);
    EXPECT_EQ(AssignTaxonFromFile("qux", path.c_str()), 12);     // a last line without line end
    EXPECT_EQ(AssignTaxonFromFile("ba", path.c_str()), 0);       // the whole file read
    EXPECT_EQ(AssignTaxonFromFile("FOO bar", path.c_str()), 10); // from the index
    EXPECT_EQ(AssignTaxonFromFile("Baz", path.c_str()), 11);
    char out[32];
    GetSpeciesFromTaxonFile(out, 11, path.c_str());
    EXPECT_STREQ(out, "baz");
    GetSpeciesFromTaxonFile(out, 12, path.c_str());
    EXPECT_STREQ(out, "N/A"); // a synonym is no species name
    write("9\t|\tfoo bar\t|\t\t|\tscientific name\t|\n");
    EXPECT_EQ(AssignTaxonFromFile("Foo Bar", path.c_str()), 9);
    EXPECT_EQ(AssignTaxonFromFile("baz", path.c_str()), 0);
    std::remove(path.c_str());
    EXPECT_EQ(AssignTaxonFromFile("Foo Bar", path.c_str()), 0);
}

// The installed names file, when the build has one.
TEST_F(TaxonomyTest, InstalledNamesFile) {
    std::string installed = std::string(ORMEX_BIN_DIR) + "/_stuff_/NCBI_taxonomy.txt";
    if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no " << installed;
    EXPECT_EQ(AssignTaxonFromFile("Escherichia coli", installed.c_str()), 562);
    char out[32];
    GetSpeciesFromTaxonFile(out, 9606, installed.c_str());
    EXPECT_STRNE(out, "N/A");
}

} // namespace
} // namespace ormex
