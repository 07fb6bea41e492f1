// Sequence-independent superposition: the secondary-structure vectors, the vector search
// and the iterative alignment of windows, their "#MATCH" lists, and their best solutions on
// same-fold dehydrogenases without sequence similarity held against TM-align's superposition
// (tests/fixtures/align/superposition_reference.txt, tools/gen_superposition_reference.py).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/match.h"
#include "align/secondary_structure.h"
#include "align/ss_match.h"
#include "align/structural.h"
#include "align_fixture.h"
#include "core/fileutil.h"
#include "core/progress.h"
#include "core/write_failures.h"
#include "full_size.h"
#include "model/selection.h"
#include "model/transform.h"
#include "tiled_pdb.h"

namespace ormex::align_test {
namespace {

// The searches write "match.txt" of the temporary folder: each test process has a folder of
// its own, since the test cases run side by side.
class SSMatch : public AlignTest {
  protected:
    void SetUp() override {
        AlignTest::SetUp();
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
    }
    void TearDown() override {
        AlignTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    const std::string dir_ = ::testing::TempDir() + "/ormex_ss_match_" + std::to_string(::getpid());
};

struct MatchLine {
    int pairs = 0;
    std::string moving, reference;
    int refIndex = -1, movIndex = -1;
    Matrix53 m{};
    int values = 0; // numbers after the indices
};

std::string MatchListPath() {
    char path[1024];
    SetFilePathInLocal(path, gTempParID, "match.txt");
    return path;
}

// The lines of "match.txt": its first line, and the RTMAT lines read back.
std::vector<MatchLine> ReadMatchList(std::string *first = nullptr) {
    std::ifstream in(MatchListPath());
    std::vector<MatchLine> out;
    std::string line;
    if (std::getline(in, line) && first) *first = line;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.rfind("RTMAT ", 0), 0u) << line;
        std::istringstream s(line.substr(5));
        MatchLine m;
        s >> m.pairs >> m.moving >> m.reference >> m.refIndex >> m.movIndex;
        double v;
        while (s >> v) {
            if (m.values < 15) m.m[m.values / 3][m.values % 3] = v;
            ++m.values;
        }
        out.push_back(m);
    }
    return out;
}

// Moves the layer as a click on the line does: its former move undone, the line's applied.
void Apply(i16 layer, const Matrix53 &m) {
    LayerRecord &L = PDB[layer];
    MatrixTransformLayer(layer, &L.moveMatrix, 2);
    L.moveMatrix = m;
    MatrixTransformLayer(layer, &L.moveMatrix, 0);
}

// Each moving alpha carbon paired with the nearest reference one not yet taken, within 2 A
// (a plain scan over all pairs): the number of pairs and their RMS.
std::pair<int, double> PairsWithin2A(i16 ref, i16 mob) {
    const LayerRecord &R = PDB[ref], &M = PDB[mob];
    std::vector<bool> taken(R.nbGroups, false);
    int n = 0;
    double sum = 0;
    for (u32 m = 0; m < M.nbGroups; ++m) {
        const GroupRecord *G = M.groups[m];
        if (G->kind == kKindHetero || G->atomCount < 2) continue;
        int best = -1;
        double bestD = 4.0;
        for (u32 r = 0; r < R.nbGroups; ++r) {
            const GroupRecord *T = R.groups[r];
            if (taken[r] || T->kind == kKindHetero || T->atomCount < 2) continue;
            const double d = Dist2(G->coords()[1], T->coords()[1]);
            if (d < bestD) bestD = d, best = static_cast<int>(r);
        }
        if (best < 0) continue;
        taken[best] = true;
        ++n;
        sum += bestD;
    }
    return {n, n ? std::sqrt(sum / n) : 0.0};
}

struct Reference {
    int aligned = 0, within = 0;
    double rmsd = 0, withinRms = 0;
};

Reference TmAlign(const std::string &mob, const std::string &ref) {
    std::ifstream in(Fixture("align/superposition_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string a, b;
        double tm, id;
        Reference r;
        s >> a >> b >> tm >> id >> r.aligned >> r.rmsd >> r.within >> r.withinRms;
        if (a == mob && b == ref) return r;
    }
    ADD_FAILURE() << "no TM-align figures for " << mob << " onto " << ref;
    return {};
}

i16 LoadWithSS(const std::string &file) {
    EXPECT_EQ(LoadEntry(Fixture(file)), 1) << file;
    // As the loader leaves a layer: its own columns and its secondary structure.
    ResetAlignPos(nbLayer);
    DetectSS(nbLayer);
    return nbLayer;
}

bool IsIdentity(const Matrix53 &m, double tolerance) {
    // The motion moves no point far: rotation near the identity, centre onto translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(m[r][c] - (r == c ? 1.0 : 0.0)) > tolerance) return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(m[3][c] - m[4][c]) > 100 * tolerance) return false;
    return true;
}

// ---------------------------------------------------------------- vectors

// A layer of n residues with four backbone slots along a line, the given SS flags.
i16 FlaggedLayer(const std::string &ss) {
    const i16 l = NewLayer("ss");
    for (u32 g = 0; g < ss.size(); ++g) {
        GroupRecord *G = AddGroup(l, 'A', 4);
        for (u32 s = 0; s < 4; ++s) {
            G->coords()[s][0] = 3.8 * g + s * 0.5;
            G->coords()[s][1] = G->coords()[s][2] = 0;
        }
        G->flags |= ss[g] == 'H' ? u32{kGroupHelix} : ss[g] == 'E' ? u32{kGroupStrand} : 0u;
    }
    return l;
}

TEST_F(SSMatch, ShortElementsGiveNoVectorAndTheShortestKeptOnesDo) {
    struct Case {
        const char *ss;
        u16 vectors;
        u32 sum;
    } cases[] = {
        {"--HHHHH--EE--", 0, 0},
        {"--HHHHHH--EEE--", 2, 7},
        {"--HHHHHHHHHH--EEEEE--EEE-", 3, 9 + 4 + 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ss);
        ResetToStartState();
        const i16 l = FlaggedLayer(k.ss);
        EXPECT_EQ(VectorizeProtein(l, 0), k.sum);
        EXPECT_EQ(PDB[l].nbSSVectors, k.vectors);
    }
    // A strand runs from its first to its last alpha carbon.
    ResetToStartState();
    const i16 l = FlaggedLayer("-EEEE-");
    VectorizeProtein(l, 0);
    ASSERT_EQ(PDB[l].nbSSVectors, 1);
    EXPECT_EQ(PDB[l].ssVectors[0].start[0], PDB[l].groups[1]->coords()[1][0]);
    EXPECT_EQ(PDB[l].ssVectors[0].end[0], PDB[l].groups[4]->coords()[1][0]);
}

TEST_F(SSMatch, WithSelectedOnlyAnElementStartsAtASelectedGroupAndRunsOn) {
    const i16 l = FlaggedLayer("-EEEEE--EEEE-");
    PDB[l].groups[2]->flags |= kGroupSelected; // inside the first strand
    EXPECT_EQ(VectorizeProtein(l, 1), 3u);     // groups 2..5
    ASSERT_EQ(PDB[l].nbSSVectors, 1);
    EXPECT_EQ(PDB[l].ssVectors[0].first, 2);
    EXPECT_EQ(PDB[l].ssVectors[0].last, 5);
}

TEST_F(SSMatch, TheAngleIsThatOfTheTwoDirections) {
    EXPECT_NEAR(computeAngle(0, 0, 0, 1, 0, 0, 5, 5, 5, 5, 7, 5), 90.0, 1e-4);
    EXPECT_NEAR(computeAngle(0, 0, 0, 1, 0, 0, 3, 0, 0, 1, 0, 0), 180.0, 1e-4);
    EXPECT_NEAR(computeAngle(0, 0, 0, 1, 1, 0, 0, 0, 0, 2, 0, 0), 45.0, 1e-4);
}

TEST_F(SSMatch, LayersWithFewerThanThreeVectorsAreNotSearched) {
    const i16 a = FlaggedLayer("--HHHHHHHH--HHHHHHHH--");
    const i16 b = FlaggedLayer("--HHHHHHHH--HHHHHHHH--EEEE--");
    EXPECT_EQ(MatchVectorizedProteins(b, a, 0), 0);
    EXPECT_EQ(MessageCount(), 0u);
    std::string first;
    EXPECT_TRUE(ReadMatchList(&first).empty());
    EXPECT_EQ(first, "#MATCH");
}

// ---------------------------------------------------------------- the searches on proteins

TEST_F(SSMatch, TheVectorSearchFindsTheIdentityOnACopy) {
    const i16 ref = LoadWithSS("align/d1cih__.pdb.gz");
    const i16 mob = LoadWithSS("align/d1cih__.pdb.gz");
    std::snprintf(PDB[mob].name, sizeof PDB[mob].name, "a-long-layer-name");
    gRMS_method = 1;
    const i32 n = MatchVectorizedProteins(ref, mob, 0);
    ASSERT_GT(n, 0);
    std::string first;
    const std::vector<MatchLine> lines = ReadMatchList(&first);
    EXPECT_EQ(first, "#MATCH");
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    bool identity = false;
    for (const MatchLine &m : lines) {
        EXPECT_EQ(m.values, 15);
        EXPECT_EQ(m.moving, "a-long-");
        EXPECT_LE(m.reference.size(), 7u);
        EXPECT_EQ(m.refIndex, ref);
        EXPECT_EQ(m.movIndex, mob);
        identity |= IsIdentity(m.m, 1e-3);
    }
    EXPECT_TRUE(identity);
}

// The vector search keeps one grid of the reference's carbons through all its fits (the
// reference never moves): its list, the moving layer's place and columns are bit for bit
// those of a search whose every fit builds the grid again, on two different cytochromes.
TEST_F(SSMatch, TheVectorSearchWithItsKeptGridAnswersAsWithAGridPerFit) {
    struct Outcome {
        i32 solutions = 0;
        std::string list;
        std::vector<i32> columns;
        std::vector<f64> matrix;
        u32 builds = 0;
    };
    Outcome outcome[2];
    for (int perFit = 0; perFit < 2; ++perFit) {
        SetUp();
        const i16 ref = LoadWithSS("align/d1lfma_.pdb.gz");
        const i16 mob = LoadWithSS("align/d1cih__.pdb.gz");
        gRMSlayer1 = ref;
        gRMSlayer2 = mob;
        gRMS_method = 1;
        gStructuralGridPerFit = perFit == 1;
        const u32 before = gStructuralGridBuilds;
        Outcome &o = outcome[perFit];
        o.solutions = MatchVectorizedProteins(ref, mob, 0);
        o.builds = gStructuralGridBuilds - before;
        gStructuralGridPerFit = false;
        std::ifstream in(MatchListPath());
        o.list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (u32 g = 0; g < PDB[mob].nbGroups; ++g)
            o.columns.push_back(PDB[mob].groups[g]->alignColumn);
        for (const auto &row : PDB[mob].moveMatrix.m)
            o.matrix.insert(o.matrix.end(), row, row + 3);
    }
    ASSERT_GT(outcome[0].solutions, 0);
    EXPECT_EQ(outcome[0].solutions, outcome[1].solutions);
    EXPECT_EQ(outcome[0].list, outcome[1].list);
    EXPECT_EQ(outcome[0].columns, outcome[1].columns);
    EXPECT_EQ(outcome[0].matrix, outcome[1].matrix); // exact: the same arithmetic
    // One grid for the whole search; without the kept grid, one per call.
    EXPECT_EQ(outcome[0].builds, 1u);
    EXPECT_GT(outcome[1].builds, 1u);
}

// A long-job clock that moves by 500 / gPollsToStop ms at each reading: the search's first
// window update, where Esc is heard, comes after about gPollsToStop polls.
i64 gPolls = 0, gPollsToStop = 1;
i64 PollClock() {
    return ++gPolls * kLongJobIntervalMs / gPollsToStop;
}

// Layers of any number of helices and strands are searched (lysozyme tiled 7 times onto
// itself: 56 each, whose whole search takes hours), and Esc in the progress window stops the
// search keeping the lines it found: the list shown holds as many lines as the solutions
// answered, the start of the list of a search stopped later, and the first line is the
// identity.
TEST_F(SSMatch, EscStopsAVectorSearchOfManyElementsKeepingItsLines) {
    const std::string tiled =
        ::testing::TempDir() + "/ormex_ss_lysozymes_" + std::to_string(::getpid()) + ".pdb";
    ormex::testing::WriteTiled(tiled, "1hel.pdb.gz", 7);
    struct Outcome {
        i32 solutions = 0;
        std::string list;
        std::vector<MatchLine> lines;
    };
    Outcome outcome[2];
    const i64 stops[2] = {2000, 6000};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(stops[k]);
        SetUp();
        ASSERT_EQ(LoadEntry(tiled), 1);
        const i16 ref = nbLayer;
        ResetAlignPos(ref);
        DetectSS(ref);
        ASSERT_EQ(LoadEntry(tiled), 1);
        const i16 mob = nbLayer;
        ResetAlignPos(mob);
        DetectSS(mob);
        gRMS_method = 1;
        headless::QueueKey(static_cast<char>(kEscapeCharCode));
        gPolls = 0;
        gPollsToStop = stops[k];
        SetLongJobClock(&PollClock);
        Outcome &o = outcome[k];
        o.solutions = MatchVectorizedProteins(ref, mob, 0);
        SetLongJobClock(nullptr);
        EXPECT_EQ(PDB[ref].nbSSVectors, 56);
        EXPECT_EQ(PDB[mob].nbSSVectors, 56);
        EXPECT_EQ(ProgressBar.window, nullptr);
        std::ifstream in(MatchListPath());
        o.list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        o.lines = ReadMatchList();
        ASSERT_GT(o.solutions, 0);
        ASSERT_EQ(o.lines.size(), static_cast<size_t>(o.solutions));
        EXPECT_TRUE(IsIdentity(o.lines[0].m, 1e-3));
    }
    std::filesystem::remove(tiled);
    std::printf("stopped after %d and %d solutions\n", outcome[0].solutions, outcome[1].solutions);
    EXPECT_LT(outcome[0].solutions, outcome[1].solutions);
    EXPECT_EQ(outcome[0].list, outcome[1].list.substr(0, outcome[0].list.size()));
}

// The close-pair count against a plain scan of every pair: each moving residue in order
// takes the nearest reference alpha carbon not yet taken within the cut-off, the lowest
// index among equally near ones; hetero groups take no part. A copy of a cytochrome moved by
// 2 A, so that at the wider cut-offs each residue has several candidates.
TEST_F(SSMatch, TheClosePairCountPairsAsAPlainScanDoes) {
    const i16 ref = LoadWithSS("align/d1cih__.pdb.gz");
    const i16 mob = LoadWithSS("align/d1cih__.pdb.gz");
    const LayerRecord &R = PDB[ref], &M = PDB[mob];
    for (u32 g = 0; g < M.nbGroups; ++g)
        for (u32 a = 0; a < M.groups[g]->atomCount; ++a) {
            f64 *p = M.groups[g]->coords()[a];
            if (IsUndefinedCoord(p)) continue;
            p[0] += 1.9;
            p[1] -= 0.6;
            p[2] += 0.3;
        }
    auto pairable = [](const GroupRecord *G) {
        return G->kind != kKindHetero && G->atomCount >= 2 && !IsUndefinedCoord(G->coords()[1]);
    };
    for (const f64 cutoff : {1.5, 2.1, 3.0, 4.5, 7.0}) {
        SCOPED_TRACE(cutoff);
        std::vector<bool> refTaken(R.nbGroups, false), mobTaken(M.nbGroups, false);
        u32 expected = 0;
        for (u32 m = 0; m < M.nbGroups; ++m) {
            if (!pairable(M.groups[m])) continue;
            int best = -1;
            f64 bestD = cutoff * cutoff;
            for (u32 r = 0; r < R.nbGroups; ++r) {
                if (refTaken[r] || !pairable(R.groups[r])) continue;
                const f64 d = Dist2(M.groups[m]->coords()[1], R.groups[r]->coords()[1]);
                if (d < bestD) bestD = d, best = static_cast<int>(r);
            }
            if (best < 0) continue;
            refTaken[best] = mobTaken[m] = true;
            ++expected;
        }
        EXPECT_EQ(CountClosePairs(ref, mob, cutoff), expected);
        if (cutoff > 2.1) {
            EXPECT_GT(expected, 50u); // the shift is 2.07 A
        }
        for (u32 r = 0; r < R.nbGroups; ++r)
            EXPECT_EQ((R.groups[r]->flags & kGroupSelected) != 0, refTaken[r]) << r;
        for (u32 m = 0; m < M.nbGroups; ++m)
            EXPECT_EQ((M.groups[m]->flags & kGroupSelected) != 0, mobTaken[m]) << m;
    }
}

// A list that cannot be written whole (every write fails, as on a full disk) or not made at
// all (a folder at its name) is a failure with a message, never a count of solutions, and a
// failed write (a headless run ends with status 1).
TEST_F(SSMatch, TheSearchesFailWhenTheirListCannotBeWritten) {
    const struct {
        const char *what;
        bool iterative;
        bool full; // the list a link to /dev/full, else a folder
        const char *said;
    } cases[] = {
        {"vector search, a full disk", false, true, "Error: Cannot write temp file."},
        {"vector search, a folder at the list's name", false, false,
         "Error: Cannot write temp file."},
        {"iterative alignment, a folder at the list's name", true, false,
         "Error: Cannot write temporary file."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // the start state and the fixture's folders again
        const i16 ref = LoadWithSS("align/d1cih__.pdb.gz");
        const i16 mob = LoadWithSS("align/d1cih__.pdb.gz");
        std::filesystem::remove_all(MatchListPath());
        if (c.full)
            std::filesystem::create_symlink("/dev/full", MatchListPath());
        else
            std::filesystem::create_directory(MatchListPath());
        gRMSlayer1 = ref;
        gRMSlayer2 = mob;
        gRMS_method = 1;
        ClearFailedWrites();
        if (c.iterative) {
            u32 residues = 0;
            f32 rms = 0;
            EXPECT_EQ(IterativeStructAlignment_Go(6, 0.3f, 1.8f, &residues, &rms), 0u);
        } else {
            EXPECT_EQ(MatchVectorizedProteins(ref, mob, 0), 0);
        }
        ASSERT_GT(MessageCount(), 0u);
        EXPECT_EQ(headless::Messages().back(), c.said);
        EXPECT_TRUE(AnyWriteFailed());
        std::filesystem::remove_all(MatchListPath());
    }
}

// The best line of a list, applied as a click applies it, against TM-align's superposition.
void ExpectNearTmAlign(i16 ref, i16 mob, const Reference &tm, const char *what) {
    const std::vector<MatchLine> lines = ReadMatchList();
    ASSERT_FALSE(lines.empty()) << what;
    const MatchLine *best = &lines[0];
    for (const MatchLine &m : lines)
        if (m.pairs > best->pairs) best = &m;
    Apply(mob, best->m);
    const auto [pairs, rms] = PairsWithin2A(ref, mob);
    std::cout << what << ": " << pairs << " alpha-carbon pairs within 2 A at RMS " << rms
              << " A (TM-align: " << tm.within << " at " << tm.withinRms << " A)\n";
    EXPECT_GE(pairs, 0.8 * tm.within) << what;
    EXPECT_LE(rms, 1.2 * tm.withinRms) << what;
}

// Both searches on the same-fold dehydrogenases 1ceq (reference) and 1b8p (moving): their
// NAD-binding domains (150 residues, tools/gen_superposition_reference.py) in the test
// suite, the whole chains (300 residues, two minutes under the sanitizers) with the
// full-size checks (bench/full_size_checks.sh).
TEST_F(SSMatch, BothSearchesSuperposeSameFoldDehydrogenasesLikeTmAlign) {
    const std::string reference = testing_util::FullSizeChecks() ? "1ceq_A" : "1ceq_A_nad";
    const std::string moving = testing_util::FullSizeChecks() ? "1b8p_A" : "1b8p_A_nad";
    const std::string folder = testing_util::FullSizeChecks() ? "align/msa/" : "align/";
    for (const char *search : {"vector search", "iterative alignment"}) {
        SCOPED_TRACE(search);
        SetUp(); // the start state and the fixture's folders again
        const i16 ref = LoadWithSS(folder + reference + ".pdb.gz");
        const i16 mob = LoadWithSS(folder + moving + ".pdb.gz");
        gRMSlayer1 = ref;
        gRMSlayer2 = mob;
        gRMS_method = 1;
        if (search[0] == 'v') {
            ASSERT_GT(MatchVectorizedProteins(ref, mob, 0), 0);
        } else {
            u32 residues = 0;
            f32 rms = 0;
            EXPECT_GT(IterativeStructAlignment_Go(6, 0.3f, 1.8f, &residues, &rms), 0u);
            EXPECT_GT(residues, 0u);
            EXPECT_GT(rms, 0.0f);
        }
        ExpectNearTmAlign(ref, mob, TmAlign(moving, reference), search);
    }
}

TEST_F(SSMatch, TheIterativeAlignmentOfACopyEndsOnTheIdentity) {
    const i16 ref = LoadWithSS("align/d1cih__.pdb.gz");
    const i16 mob = LoadWithSS("align/d1cih__.pdb.gz");
    gRMSlayer1 = ref;
    gRMSlayer2 = mob;
    gRMS_method = 1;
    u32 residues = 0;
    f32 rms = 1;
    EXPECT_GT(IterativeStructAlignment_Go(6, 0.3f, 1.8f, &residues, &rms), 0u);
    EXPECT_TRUE(IsIdentity(PDB[mob].moveMatrix, 1e-3));
    EXPECT_LT(rms, 0.01f);
    EXPECT_FALSE(ReadMatchList().empty());
    EXPECT_FALSE(Shown("Sorry, no matching solution."));
}

TEST_F(SSMatch, WithoutAFitAboveTheMinimumTheLayerGoesBackAndTheUserIsTold) {
    const i16 ref = LoadWithSS("align/d1cih__.pdb.gz");
    const i16 mob = LoadWithSS("align/msa/1ceq_A.pdb.gz");
    gRMSlayer1 = ref;
    gRMSlayer2 = mob;
    const f64 x = PDB[mob].groups[10]->coords()[1][0];
    u32 residues = 0;
    f32 rms = 0;
    // Every residue would have to pair: no window fit can.
    EXPECT_EQ(IterativeStructAlignment_Go(6, 1.0f, 1.8f, &residues, &rms), 0u);
    EXPECT_TRUE(Shown("Sorry, no matching solution."));
    EXPECT_TRUE(ReadMatchList().empty());
    // Back at its starting place (a final alignment and fit may follow when pairs lie close).
    if (residues == 0) {
        EXPECT_NEAR(PDB[mob].groups[10]->coords()[1][0], x, 1e-4); // single-precision matrices
    }
}

TEST_F(SSMatch, AWindowMustLeaveTheLastGroupAndHoldThreeAminoAcids) {
    const i16 l = FlaggedLayer("--EEEEEEE--EEEE");
    EXPECT_EQ(ISA_SelectSS(l, kGroupStrand, 2, 6), 6);
    EXPECT_EQ(CountSelected(l), 6);
    EXPECT_EQ(ISA_SelectSS(l, kGroupStrand, 11, 4), 0); // would reach the last group
    EXPECT_EQ(CountSelected(l), 6);                     // nothing changed
    PDB[l].groups[3]->kind = kKindHetero;
    PDB[l].groups[4]->kind = kKindHetero;
    EXPECT_EQ(ISA_SelectSS(l, kGroupStrand, 2, 4), 2);
}

} // namespace
} // namespace ormex::align_test
