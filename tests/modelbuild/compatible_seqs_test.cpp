// The compatible-sequence search on ubiquitin (1ubi) narrowed to one mutable position (the
// others marked as disulfide-bonded, which keeps them fixed): every sequence it reports is
// checked against a brute-force enumeration of the twenty amino acids at that position; the
// report's lines, the snapshot of every fifth sequence, the trial limit and Esc.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/fileutil.h"
#include "core/progress.h"
#include "energy/polar_h.h"
#include "model/facing.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "modelbuild/compatible_seqs.h"
#include "modelbuild_fixture.h"
#include "modelling/placement.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

namespace fs = std::filesystem;

class CompatibleSeqsTest : public ModelBuildTest {
  protected:
    void SetUp() override {
        ModelBuildTest::SetUp();
        folder_ = fs::path(::testing::TempDir()) /
                  ("compat_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        report_ = (folder_ / "report.txt").string();
        ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
        // The polar hydrogens the search adds first (with the chain's HHT group, which moves
        // the residues one place on): added here, the group indices stay put.
        DoAddPolarH(0);
        std::srand(7);
    }
    void TearDown() override {
        ModelBuildTest::TearDown();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Leaves the residue at `keep` the only position the search can change.
    static void OnlyMutable(u16 keep) {
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            if (g != keep) PDB[0].groups[g]->flags |= kGroupDisulfide;
    }
    // A buried residue that the facing selection takes (the search selects with these
    // settings).
    static u16 FacingResidue(u8 kind) {
        gViewSphereRadius = 8.5;
        gViewConeSection = 220.0;
        SelectFacing(0);
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord &G = *PDB[0].groups[g];
            if (G.kind == kind && (G.flags & kGroupSelected)) return g;
        }
        return 65535;
    }
    u32 Run(u32 n, f32 maxI, f32 maxW, CompatibleSearchStats *st, u32 maxTrials = 0) {
        std::snprintf(gPathAndFilename, sizeof gPathAndFilename, "%s", report_.c_str());
        return FindFFCompatibleSeqs(0, n, maxI, maxW, 0, st, maxTrials);
    }
    std::vector<std::string> ReportLines() const {
        std::ifstream in(report_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    fs::path folder_;
    std::string report_;
};

// The letters the search could leave at position p: each amino acid placed with its best
// rotamer and kept when the placement scores at most 1, tried one by one and put back.
std::set<char> BruteForceAccepted(u16 p) {
    std::set<char> ok;
    for (char c : std::string("ACDEFGHIKLMNPQRSTVWY")) {
        gMutation.layer = 0;
        gMutation.group = p;
        gMutation.kindBefore = PDB[0].groups[p]->kind;
        gMutation.targetLetter = c;
        gMutation.requestedRotamer = kBestRotamer;
        const i16 score = MutateSidechain(static_cast<u8>(c), kBestRotamer);
        if (score <= 1) ok.insert(c);
        CancelMutation();
    }
    return ok;
}

// With one mutable position and identity limits of 50 %, every reported sequence differs
// from the start and from each other at that position only; asked for as many as there
// are acceptable letters, the search reports exactly the set the enumeration finds.
TEST_F(CompatibleSeqsTest, ReportedSequencesMatchABruteForceEnumeration) {
    const u16 p = FacingResidue('L');
    ASSERT_NE(p, 65535);
    const u8 own = PDB[0].groups[p]->kind;
    OnlyMutable(p);
    std::set<char> expected = BruteForceAccepted(p);
    expected.erase(static_cast<char>(own));
    ASSERT_GE(expected.size(), 3u);

    CompatibleSearchStats st;
    const u32 written = Run(static_cast<u32>(expected.size()), 50, 50, &st, 3000000);
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(st.mutable_, 1u);
    EXPECT_FALSE(st.exhausted);
    EXPECT_EQ(gMutateInProgress, 0);
    const std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), 2 + 2 * expected.size());
    EXPECT_EQ(lines[0], std::string(">") + PDB[0].name + " (original) *FF*    +0.0 (   +0.0)");
    const std::string initial = lines[1];
    ASSERT_EQ(initial.size(), 76u);
    // The lines hold the amino acids only (the HHT group in front is none).
    u32 at = 0;
    for (u16 g = 0; g < p; ++g)
        if (PDB[0].groups[g]->kind != 'X' && PDB[0].groups[g]->kind <= 'Y') ++at;
    std::set<char> found;
    for (u32 k = 1; k <= expected.size(); ++k) {
        char head[128];
        std::snprintf(head, sizeof head, ">%s%03ud *FF*    +0.0 (   +0.0) ident = ", PDB[0].name,
                      k);
        EXPECT_EQ(lines[2 * k].rfind(head, 0), 0u) << lines[2 * k];
        EXPECT_NE(lines[2 * k].find("ident =  0.0%"), std::string::npos) << lines[2 * k];
        const std::string &seq = lines[2 * k + 1];
        ASSERT_EQ(seq.size(), initial.size());
        // The residues the facing selection left out read 'X'; only p changes.
        for (u32 i = 0; i < seq.size(); ++i) {
            if (i == at)
                found.insert(seq[i]);
            else
                EXPECT_TRUE(seq[i] == 'X' || seq[i] == initial[i]) << i;
        }
    }
    EXPECT_EQ(found, expected);
    // The fifth sequence was saved, compressed, beside the report.
    if (expected.size() >= 5) {
        const fs::path snap = folder_ / (std::string(PDB[0].name) + "005d.pdb.gz");
        EXPECT_TRUE(fs::exists(snap)) << snap;
        EXPECT_FALSE(fs::exists(folder_ / (std::string(PDB[0].name) + "005d.pdb")));
    }
}

// Limits no sequence can meet, and a layer with no mutable position, end with the count
// found (the search is bounded); every residue refused on the way is back as it was.
TEST_F(CompatibleSeqsTest, BoundedWhenNoSequenceCanBeFound) {
    const u16 p = FacingResidue('L');
    ASSERT_NE(p, 65535);
    OnlyMutable(p);
    std::vector<f64> before;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        if (g != p)
            for (u16 s = 0; s < PDB[0].groups[g]->atomCount; ++s)
                for (int c = 0; c < 3; ++c)
                    before.push_back(PDB[0].groups[g]->coords()[s][c]);
    CompatibleSearchStats st;
    // An identity to the start below any reachable value.
    EXPECT_EQ(Run(3, -1, 100, &st, 20000), 0u);
    EXPECT_TRUE(st.exhausted);
    EXPECT_EQ(st.trials, 20000u);
    std::vector<f64> after;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        if (g != p)
            for (u16 s = 0; s < PDB[0].groups[g]->atomCount; ++s)
                for (int c = 0; c < 3; ++c)
                    after.push_back(PDB[0].groups[g]->coords()[s][c]);
    EXPECT_EQ(before, after);
    EXPECT_EQ(ReportLines().back(), "# Trial limit reached: 0 of 3 sequences found.");

    OnlyMutable(65535);
    EXPECT_EQ(Run(3, 50, 50, &st), 0u);
    EXPECT_EQ(st.mutable_, 0u);
    EXPECT_EQ(st.trials, 0u);
    EXPECT_EQ(ReportLines().back(), "# No position can be mutated: 0 of 3 sequences found.");
}

// A long-job clock a second on at each reading: every poll of the search updates its window.
i64 gSecondsClockMs = 0;
i64 SecondsClock() {
    return gSecondsClockMs += 1000;
}

// Esc in the progress window stops the search with no mutation pending; an unwritable
// report stops it before anything changes.
TEST_F(CompatibleSeqsTest, EscAndUnwritableReport) {
    headless::QueueKey(static_cast<char>(kEscapeCharCode));
    CompatibleSearchStats st;
    SetLongJobClock(&SecondsClock);
    const u32 found = Run(5, 50, 50, &st);
    SetLongJobClock(nullptr);
    EXPECT_EQ(found, 0u);
    EXPECT_TRUE(st.cancelled);
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(ReportLines().back(), "# Stopped by the user: 0 of 5 sequences found.");

    report_ = (folder_ / "no" / "such" / "folder.txt").string();
    const u16 groups = PDB[0].nbGroups;
    const u32 selected = static_cast<u32>(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_EQ(Run(5, 50, 50, &st), 0u);
    EXPECT_EQ(PDB[0].nbGroups, groups);
    EXPECT_EQ(PDB[0].groups[0]->flags & kGroupSelected, selected);
}

} // namespace
} // namespace ormex::align_test
