// Real entries opened, saved, reopened and saved again give the same text, and completing
// their incomplete side chains never moves an atom that the file gave.
//
// Two entries copied into the fixtures (3nzl: selenomethionines with hydrogens between
// residues; 1a5z chain A: inserted residues with hydrogens) always run. The entries of the
// shared data set beside the repository run when it is there: every tenth entry by default,
// all of them when ORMEX_FULL_ROUNDTRIP=1 is set in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/pdb_in.h"
#include "model/pdb_reader.h"
#include "model/pdbwrite_output.h"
#include "model/rotolib.h"
#include "pdbwrite_util.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;
using namespace pdbwrite_test;

class RoundTripTest : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
        if (fs::exists(library)) {
            ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
        }
    }
    void TearDown() override {
        FreeRotoLib();
        WriterTest::TearDown();
    }
    // The state of a new load: no layer, the test's folder as temp folder, the first model.
    void Fresh() {
        ResetAllGlobals();
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        gNbNMR2Load = 1;
    }
    // Loads path as layer 0 and saves it into out; false (with a failure) when either fails.
    bool LoadAndSave(const std::string &path, const std::string &out) {
        Fresh();
        if (LoadPdbLayers(path.c_str(), nullptr, 0) < 1) {
            ADD_FAILURE() << "cannot load " << path;
            return false;
        }
        fs::remove(out);
        if (pdb_Output(0, out.c_str(), 1, 0, 0, 0) != 0) {
            ADD_FAILURE() << "cannot save " << path;
            return false;
        }
        return true;
    }
    // Opened, saved, reopened and saved again: the two saved texts are the same.
    void ExpectRoundTrip(const std::string &path) {
        const std::string first = Path("first.pdb"), second = Path("second.pdb");
        if (!LoadAndSave(path, first) || !LoadAndSave(first, second)) return;
        const std::string a = ReadFile(first), b = ReadFile(second);
        if (a == b) return;
        std::size_t line = 1, at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            line += a[at++] == '\n' ? 1 : 0;
        const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
        ADD_FAILURE() << path << ": the second save differs from the first at line " << line
                      << "\nfirst:  " << a.substr(from, a.find('\n', from) - from)
                      << "\nsecond: " << b.substr(from, b.find('\n', from) - from);
    }
    // With the side-chain completion off and on: every atom the file gave is where the file
    // put it in both loads (compared only for entries that have a side chain to complete).
    void ExpectObservedAtomsKept(const std::string &path) {
        struct Slot {
            u32 group;
            u16 slot;
            f64 x, y, z;
            std::string name;
        };
        std::vector<Slot> completed;
        Fresh();
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << path;
        const LayerRecord &B = PDB[0];
        bool anyCompleted = false;
        for (u32 g = 0; g < B.nbGroups; ++g)
            anyCompleted = anyCompleted || (B.groups[g]->flags & kGroupSideIncomplete);
        if (!anyCompleted) return;
        for (u32 g = 0; g < B.nbGroups; ++g)
            for (u16 s = 0; s < B.groups[g]->atomCount; ++s) {
                const f64 *p = B.groups[g]->coords()[s];
                completed.push_back({g, s, p[0], p[1], p[2], B.atoms[g][s].name});
            }
        const u32 groups = B.nbGroups;
        Fresh();
        gReconstructSidechain = 0;
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << path;
        const LayerRecord &A = PDB[0];
        ASSERT_EQ(A.nbGroups, groups) << path;
        u32 moved = 0;
        for (const Slot &s : completed) {
            // A selenomethionine completed in the first load has atoms that the second one
            // lacks: atoms are matched by name there.
            const GroupRecord *G = A.groups[s.group];
            int slot = s.slot;
            if (slot >= G->atomCount || s.name != A.atoms[s.group][slot].name) {
                slot = -1;
                for (u16 k = 0; k < G->atomCount && slot < 0; ++k)
                    if (s.name == A.atoms[s.group][k].name) slot = k;
                if (slot < 0) continue;
            }
            const f64 *p = G->coords()[slot];
            if (!IsUndefinedCoord(p) && (p[0] != s.x || p[1] != s.y || p[2] != s.z)) ++moved;
        }
        EXPECT_EQ(moved, 0u) << path << ": atoms given by the file moved";
    }
};

TEST_F(RoundTripTest, CommittedEntriesSaveTheSameTextTwice) {
    for (const char *name : {"3nzl.pdb.gz", "1a5z_A.pdb.gz"}) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name;
        ExpectRoundTrip(path);
        ExpectObservedAtomsKept(path);
    }
}

TEST_F(RoundTripTest, SharedEntriesSaveTheSameTextTwice) {
    const fs::path shared = fs::path(ORMEX_SHARED_DATA) / "structures";
    if (!fs::exists(shared)) GTEST_SKIP() << "no shared data set at " << shared;
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(shared)) {
        const std::string p = e.path().string();
        if (p.size() > 7 && p.compare(p.size() - 7, 7, ".pdb.gz") == 0) files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 400u);
    const char *all = std::getenv("ORMEX_FULL_ROUNDTRIP");
    const std::size_t step = (all && all[0] == '1') ? 1 : 10;
    for (std::size_t i = 0; i < files.size(); i += step) {
        ExpectRoundTrip(files[i]);
        ExpectObservedAtomsKept(files[i]);
    }
}

} // namespace
} // namespace ormex
