// The batch operations of the model builder: loading a template structure (with the ".gz"
// fallback and the failures reported) and exporting a layer's chains for a template library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "align/align_fixture.h"
#include "core/fileutil.h"
#include "modelbuild/batch_operations.h"

namespace ormex::align_test {
namespace {

namespace fs = std::filesystem;

// Runs the export and the template loading on real files in a folder of their own. The export
// writes to the current directory, so SetUp makes a fresh folder and moves into it, and TearDown
// goes back home before deleting it. Chain fills a layer with synthetic residues for PrepareTPLDB,
// whose output is read back with Read; the loading test passes its path to DoOpenTecton through
// the global gPathAndFilename.
class BatchOperations : public AlignTest {
  protected:
    fs::path dir, home;
    void SetUp() override {
        AlignTest::SetUp();
        home = fs::current_path();
        dir = fs::path(::testing::TempDir()) / ("tpldb_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
        AlignTest::TearDown();
    }
    static std::string Read(const fs::path &p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Chain(i16 l, char chain, const std::string &letters) {
        for (char c : letters) {
            // Lower-case m, p and o stand for residues of kind 'X' that only their name tells
            // apart. For other letters the kind is the letter itself, while the name is ALA
            // throughout.
            const bool mse = c == 'm', pca = c == 'p', other = c == 'o';
            const char *name = mse ? "MSE" : pca ? "PCA" : other ? "ABC" : "ALA";
            GroupRecord *G =
                AddGroup(l, (mse || pca || other) ? 'X' : static_cast<u8>(c), 4, name, chain);
            // The group count grows along the layer, so successive residues are 3.8 apart in x.
            for (u32 s = 0; s < 4; ++s)
                G->coords()[s][0] = PDB[l].nbGroups * 3.8 + s;
        }
    }
};

TEST_F(BatchOperations, ExportWritesLongChainsOnly) {
    const i16 l = NewLayer("1abc");
    // 57 residues, more than one line of 50, so the sequence must break and leave AAAAAGG on the
    // second line.
    Chain(l, 'A', std::string(55, 'A') + "GG");
    Chain(l, ' ',
          "ACDEFGHIKLMNPQRm"
          "p"
          "o");
    Chain(l, 'C', std::string(15, 'W'));
    // At x = 1000 the water is far from every chain, so it must not be taken along with one.
    GroupRecord *het = AddGroup(l, kKindHetero, 1, "HOH", 'Z');
    het->coords()[0][0] = 1000;
    ASSERT_EQ(PrepareTPLDB(l), 0);
    EXPECT_EQ(Read("1abcA.fas"), ">1abcA\n" + std::string(50, 'A') + "\n" + "AAAAAGG\n");
    EXPECT_EQ(Read("1abc_.fas"), ">1abc_\nACDEFGHIKLMNPQRMEX\n") << "MSE gives M, PCA E, others X";
    EXPECT_FALSE(fs::exists("1abcC.fas")) << "15 residues are too few";
    EXPECT_FALSE(fs::exists("1abcC.pdb"));
    const std::string pdb = Read("1abc_.pdb");
    EXPECT_NE(pdb.find("MSE"), std::string::npos);
    EXPECT_EQ(pdb.find("HOH"), std::string::npos) << "a far hetero group is not exported";
    EXPECT_EQ(pdb.find("TRP"), std::string::npos);
    // 57 + 18 + 15 residues make 90, and the water brings the groups to 91. Its chain Z and the
    // short chain C count among the four, but only the exported chains are listed, the blank one
    // as an underscore.
    EXPECT_EQ(Read("1abc.ncf"), "91 Groups: 4 chains 90 aars  1 HET 0 Nuc\n4 chains: A _  \n");
}

TEST_F(BatchOperations, ExportNeverLeavesTheFolder) {
    const i16 l = NewLayer("../escape");
    // 20 residues are enough for the chain to be written; with too few, the missing file outside
    // the folder would prove nothing.
    Chain(l, 'A', std::string(20, 'A'));
    ASSERT_EQ(PrepareTPLDB(l), 0);
    EXPECT_TRUE(fs::exists("_._escapeA.fas"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escapeA.fas"));
}

TEST_F(BatchOperations, LoadingReportsWhatItCouldNotRead) {
    struct Case {
        std::string path;
        i32 result;
        const char *message; // "" none
        i32 layers;
    };
    const std::string gz = Fixture("modelbuild/d1m60a_.pdb.gz");
    // Cuts the three characters of ".gz".
    const std::string plain = gz.substr(0, gz.size() - 3); // found through the ".gz" fallback
    const Case cases[] = {{"", 0, "", 0},
                          {gz, 0, "", 1},
                          {plain, 0, "Try to find gzipped file", 1},
                          {(dir / "missing.pdb").string(), 1, "Failed reading file '", 0}};
    for (const Case &c : cases) {
        ResetToStartState();
        std::snprintf(gPathAndFilename, kPathMax, "%s", c.path.c_str());
        EXPECT_EQ(DoOpenTecton(), c.result) << c.path;
        if (*c.message) {
            EXPECT_TRUE(Shown(c.message)) << c.path;
        }
        // nbLayer is the index of the last layer, -1 when there is none, so adding 1 gives the
        // count.
        EXPECT_EQ(nbLayer + 1, c.layers) << c.path;
        if (c.layers == 1) {
            EXPECT_STREQ(PDB[0].name, "d1m60a_");
            EXPECT_NE(PDB[0].groups[0]->alignColumn, 0xFFFF) << "columns given";
        }
    }
    ResetToStartState();
    // Only the index is raised, to look like a full table; no layers are made.
    nbLayer = 127;
    std::snprintf(gPathAndFilename, kPathMax, "%s", gz.c_str());
    EXPECT_EQ(DoOpenTecton(), 1);
    EXPECT_TRUE(Shown("attempt to load too many PDB files"));
    // Back to the value for no layers, so that the tear-down does not start from a count without
    // records behind it.
    nbLayer = -1;
}

} // namespace
} // namespace ormex::align_test
