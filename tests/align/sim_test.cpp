// The SIM engine against independent results: alignments worked out by hand, a brute-force
// Smith-Waterman (full matrices, affine gaps) that also excludes the pairs of the earlier
// alignments, and the scores of EMBOSS water and FASTA lalign36 on real sequences
// (tests/fixtures/align/sim_reference.txt, made by tools/gen_sim_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "align/matrix.h"
#include "align/sim.h"
#include "align_fixture.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

using Pairs = std::set<std::pair<i32, i32>>;

struct Result {
    i16 status = 0;
    SimAlignment r[kSimAlignments] = {};
    ~Result() { FreeSimAlignments(r, kSimAlignments); }
};

// Runs SimGlue on two strings (amino-acid letters).
void Align(const std::string &a, const std::string &b, Result &out) {
    std::vector<u8> A(1, 0), B(1, 0);
    A.insert(A.end(), a.begin(), a.end());
    B.insert(B.end(), b.begin(), b.end());
    out.status = SimGlue(A.data(), B.data(), nullptr, nullptr, static_cast<i32>(a.size()),
                         static_cast<i32>(b.size()), out.r);
}

i32 Units(i16 setting) {
    return setting * 10;
}
i32 Pair(char a, char b) {
    return static_cast<i32>(
        10 * wgts[MatrixLetterIndex(static_cast<u8>(a))][MatrixLetterIndex(static_cast<u8>(b))]);
}
i32 Gap(i32 k) {
    return k ? Units(gSimOpenGap) + Units(gSimExtendGap) * k : 0;
}

// The score of an alignment recomputed from its blocks, and its aligned pairs.
i32 Rescore(const SimAlignment &al, const std::string &a, const std::string &b, Pairs *pairs) {
    i32 s = 0;
    for (u16 k = 0; k < al.nbBlocks; ++k) {
        const SimBlock &bl = al.blocks[k];
        EXPECT_EQ(bl.endA - bl.startA, bl.endB - bl.startB);
        for (i32 i = bl.startA, j = bl.startB; i <= bl.endA; ++i, ++j) {
            s += Pair(a[i - 1], b[j - 1]);
            if (pairs) pairs->insert({i, j});
        }
        if (k > 0) {
            const SimBlock &prev = al.blocks[k - 1];
            s -= Gap(bl.startA - prev.endA - 1) + Gap(bl.startB - prev.endB - 1);
        }
    }
    return s;
}

// Smith-Waterman with affine gaps over full matrices; pairs in `blocked` may not be aligned.
i32 BruteForceBest(const std::string &a, const std::string &b, const Pairs &blocked) {
    const i32 Q = Units(gSimOpenGap), R = Units(gSimExtendGap);
    const i32 M = static_cast<i32>(a.size()), N = static_cast<i32>(b.size());
    const i32 neg = -1000000000;
    std::vector<std::vector<i32>> H(M + 1, std::vector<i32>(N + 1, 0)), E = H, F = H;
    for (auto *m : {&E, &F})
        for (auto &row : *m)
            std::fill(row.begin(), row.end(), neg);
    i32 best = 0;
    for (i32 i = 1; i <= M; ++i)
        for (i32 j = 1; j <= N; ++j) {
            E[i][j] = std::max(E[i - 1][j] - R, H[i - 1][j] - Q - R);
            F[i][j] = std::max(F[i][j - 1] - R, H[i][j - 1] - Q - R);
            i32 h = std::max({0, E[i][j], F[i][j]});
            if (!blocked.count({i, j})) h = std::max(h, H[i - 1][j - 1] + Pair(a[i - 1], b[j - 1]));
            H[i][j] = h;
            best = std::max(best, h);
        }
    return best;
}

using Sim = AlignTest;

TEST_F(Sim, HandWorkedAlignments) {
    // KWV against KWV: 4 + 12 + 4 matrix units, the flanking M and C/Q pairs would only lose.
    Result r;
    Align("MKWVC", "KWVQ", r);
    EXPECT_EQ(r.r[0].score, 200);
    ASSERT_EQ(r.r[0].nbBlocks, 1);
    EXPECT_EQ(r.r[0].blocks[0].startA, 2);
    EXPECT_EQ(r.r[0].blocks[0].startB, 1);
    EXPECT_EQ(r.r[0].blocks[0].endA, 4);
    EXPECT_EQ(r.r[0].blocks[0].endB, 3);
    EXPECT_FLOAT_EQ(r.r[0].blocks[0].identity, 100.0f);
    // WW-A-WW against WWWW: four W pairs (48) less one gap of one (6 + 4) beat WW alone.
    Result g;
    Align("WWAWW", "WWWW", g);
    EXPECT_EQ(g.r[0].score, 380);
    ASSERT_EQ(g.r[0].nbBlocks, 2);
    EXPECT_EQ(g.r[0].blocks[0].startA, 1);
    EXPECT_EQ(g.r[0].blocks[0].endA, 2);
    EXPECT_EQ(g.r[0].blocks[1].startA, 4);
    EXPECT_EQ(g.r[0].blocks[1].endA, 5);
    EXPECT_EQ(g.r[0].blocks[1].startB, 3);
    EXPECT_EQ(g.r[0].blocks[1].endB, 4);
    // A gap of three residues costs 6 + 3 x 4 = 18 matrix units: 8 W pairs (96) - 18.
    Result three;
    Align("WWWWAAAWWWW", "WWWWWWWW", three);
    EXPECT_EQ(three.r[0].score, 960 - 180);
}

TEST_F(Sim, IdenticalSequencesGiveOneFullBlock) {
    const std::string s = "MKTAYIAKQRQISFVKSHFSRQLEERLGLI";
    Result r;
    Align(s, s, r);
    ASSERT_EQ(r.r[0].nbBlocks, 1);
    const SimBlock &b = r.r[0].blocks[0];
    EXPECT_EQ(b.startA, 1);
    EXPECT_EQ(b.startB, 1);
    EXPECT_EQ(b.endA, 30);
    EXPECT_EQ(b.endB, 30);
    EXPECT_FLOAT_EQ(b.identity, 100.0f);
}

// Every alignment is the best local alignment that does not reuse a pair of the earlier
// ones, its blocks add up to its score, and the scores come out in decreasing order.
TEST_F(Sim, EveryAlignmentIsTheBestAvoidingTheEarlierPairs) {
    std::mt19937 rng(7);
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    const std::string family = "GKKIFVQKCAQCHTVEKGGKHKTGPNLHGLFGRKTGQA";
    for (int round = 0; round < 150; ++round) {
        std::uniform_int_distribution<int> len(3, 45), pick(0, 19), coin(0, 3);
        std::string a, b;
        const int la = len(rng), lb = len(rng);
        // Half the pairs are related (mutated copies of one stretch), half random.
        const bool related = round % 2 == 0;
        for (int i = 0; i < la; ++i)
            a += related ? family[i % family.size()] : letters[pick(rng)];
        for (int i = 0; i < lb; ++i)
            b += related && coin(rng) ? family[(i + 3) % family.size()] : letters[pick(rng)];
        if (round % 3 == 0) {
            gSimOpenGap = 2;
            gSimExtendGap = 1;
        } else {
            gSimOpenGap = 6;
            gSimExtendGap = 4;
        }
        Result r;
        Align(a, b, r);
        ASSERT_NE(r.status, kSimNoMemory);
        Pairs used;
        i32 previous = 1 << 30;
        for (int k = 0; k < kSimAlignments; ++k) {
            const SimAlignment &al = r.r[k];
            if (al.nbBlocks == 0) {
                EXPECT_EQ(r.status, kSimFewerAlignments) << a << " " << b;
                EXPECT_EQ(BruteForceBest(a, b, used), 0) << a << " " << b << " alignment " << k;
                break;
            }
            EXPECT_EQ(al.score, BruteForceBest(a, b, used)) << a << " " << b << " alignment " << k;
            EXPECT_LE(al.score, previous);
            previous = al.score;
            Pairs mine;
            EXPECT_EQ(Rescore(al, a, b, &mine), al.score) << a << " " << b << " alignment " << k;
            for (const auto &p : mine)
                EXPECT_FALSE(used.count(p)) << "pair reused in alignment " << k;
            used.insert(mine.begin(), mine.end());
        }
    }
}

TEST_F(Sim, PassesGoingOnFromSavedRowsGiveTheAlignmentsOfFullPasses) {
    // Long pairs (many saved rows), short ones (none), repeats of a small alphabet (many
    // equal scores and start points, where the lists' history decides) and related pairs:
    // the five alignments, their blocks, scores and identities are those of passes that
    // each start from the first row.
    std::mt19937 rng(11);
    const std::string letters = "ARNDCQEGHILKMFPSTWYV";
    struct Case {
        int la, lb;
        int alphabet; // letters used
        bool related;
    };
    std::vector<Case> cases = {{400, 380, 20, true}, {300, 320, 2, false}, {250, 260, 3, true},
                               {5, 7, 20, false},    {1, 1, 1, false},     {120, 90, 4, false},
                               {600, 100, 20, true}, {100, 600, 20, true}};
    std::uniform_int_distribution<int> length(40, 160), small(2, 4);
    for (int n = 0; n < 80; ++n)
        cases.push_back({length(rng), length(rng), small(rng), n % 2 == 0});
    for (const Case &c : cases) {
        std::uniform_int_distribution<int> pick(0, c.alphabet - 1), percent(0, 99);
        std::string a, b;
        for (int i = 0; i < c.la; ++i)
            a += letters[pick(rng)];
        for (int i = 0; i < c.lb; ++i)
            b += c.related && i < c.la && percent(rng) < 70 ? a[i] : letters[pick(rng)];
        Result kept, full;
        Align(a, b, kept);
        gSimPassesFromTheTop = true;
        Align(a, b, full);
        gSimPassesFromTheTop = false;
        EXPECT_EQ(kept.status, full.status) << c.la << "x" << c.lb;
        for (int k = 0; k < kSimAlignments; ++k) {
            const SimAlignment &x = kept.r[k], &y = full.r[k];
            EXPECT_EQ(x.score, y.score) << c.la << "x" << c.lb << " alignment " << k;
            ASSERT_EQ(x.nbBlocks, y.nbBlocks) << c.la << "x" << c.lb << " alignment " << k;
            for (u16 n = 0; n < x.nbBlocks; ++n) {
                const SimBlock &p = x.blocks[n], &q = y.blocks[n];
                EXPECT_TRUE(p.startA == q.startA && p.startB == q.startB && p.endA == q.endA &&
                            p.endB == q.endB && p.identity == q.identity)
                    << c.la << "x" << c.lb << " alignment " << k << " block " << n;
            }
        }
    }
}

TEST_F(Sim, FewerThanFiveAlignmentsKeepTheOnesFound) {
    Result r;
    Align("W", "W", r);
    EXPECT_EQ(r.status, kSimFewerAlignments);
    EXPECT_EQ(r.r[0].score, 120);
    EXPECT_EQ(r.r[0].nbBlocks, 1);
    EXPECT_EQ(r.r[1].nbBlocks, 0);
}

TEST_F(Sim, TheCallersLettersAreLeftAsGiven) {
    const std::string a = "MKWVCJOU*", b = "KWVQXB";
    std::vector<u8> A(1, 0), B(1, 0);
    A.insert(A.end(), a.begin(), a.end());
    B.insert(B.end(), b.begin(), b.end());
    const std::vector<u8> keptA = A, keptB = B;
    Result r;
    r.status = SimGlue(A.data(), B.data(), nullptr, nullptr, static_cast<i32>(a.size()),
                       static_cast<i32>(b.size()), r.r);
    EXPECT_EQ(A, keptA);
    EXPECT_EQ(B, keptB);
    EXPECT_EQ(r.r[0].score, 200);
}

// Codons: each residue's codon must code for it; then identical codons add the nucleotide
// weights (2 2 1 in codon_weight.txt) to ten times the matrix value.
TEST_F(Sim, CodonScoresWhenEveryCodonCodesForItsResidue) {
    // W TGG (15), C TGT (12), K AAA (42) / AAG (43).
    std::vector<u8> A = {0, 'W', 'C', 'K', 'W'}, B = {0, 'W', 'C', 'K', 'W'};
    std::vector<i8> cA = {0, 15, 12, 42, 15}, cB = {0, 15, 12, 43, 15};
    Result r;
    r.status = SimGlue(A.data(), B.data(), cA.data(), cB.data(), 4, 4, r.r);
    // 120 + 5, 80 + 5, 40 + (2 + 2 + 0), 120 + 5.
    EXPECT_EQ(r.r[0].score, 125 + 85 + 44 + 125);
    // A codon that codes for another residue: amino-acid scores.
    cB[3] = 12;
    Result aa;
    aa.status = SimGlue(A.data(), B.data(), cA.data(), cB.data(), 4, 4, aa.r);
    EXPECT_EQ(aa.r[0].score, 120 + 80 + 40 + 120);
    // Codon scoring switched off.
    cB[3] = 43;
    gSimUseCodon = 0;
    Result off;
    off.status = SimGlue(A.data(), B.data(), cA.data(), cB.data(), 4, 4, off.r);
    EXPECT_EQ(off.r[0].score, 360);
}

TEST_F(Sim, CodonWeightsOfZeroMeanAminoAcidScores) {
    const std::string dir = ::testing::TempDir() + "/codon_zero";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/codon_weight.txt") << "# weights\n0 0 0\n";
    SetFolderPath(kFolderMatrix, dir.c_str());
    std::vector<u8> A = {0, 'W', 'C', 'K', 'W'};
    std::vector<i8> c = {0, 15, 12, 42, 15};
    Result r;
    r.status = SimGlue(A.data(), A.data(), c.data(), c.data(), 4, 4, r.r);
    EXPECT_EQ(r.r[0].score, 360);
}

// A memo answers a repeated call with the same status, scores and blocks, in arrays of its
// own for the caller to free; a change of gap costs or of the codon scoring (another score
// table) or of a sequence runs the engine again; a failure that left fewer than five
// alignments is kept too.
TEST_F(Sim, AMemoAnswersTheSameCallWithTheEnginesFirstAnswer) {
    const std::string a = "MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFKGLVLIAFSQYLQQCPF",
                      b = "MKWVTFISLLFLFSSAYSRGVFRRDAHKSEVAHRFKDLGEENFKALVLIAFAQYLQQCPF";
    auto same = [](const Result &x, const Result &y) {
        EXPECT_EQ(x.status, y.status);
        for (i32 k = 0; k < kSimAlignments; ++k) {
            EXPECT_EQ(x.r[k].score, y.r[k].score) << k;
            ASSERT_EQ(x.r[k].nbBlocks, y.r[k].nbBlocks) << k;
            EXPECT_EQ(x.r[k].blocks == nullptr, y.r[k].blocks == nullptr) << k;
            if (x.r[k].blocks && y.r[k].blocks) {
                EXPECT_NE(x.r[k].blocks, y.r[k].blocks) << "the memo's arrays are copies";
                for (u16 n = 0; n < x.r[k].nbBlocks; ++n) {
                    const SimBlock &p = x.r[k].blocks[n], &q = y.r[k].blocks[n];
                    EXPECT_EQ(std::tie(p.startA, p.startB, p.endA, p.endB, p.identity),
                              std::tie(q.startA, q.startB, q.endA, q.endB, q.identity));
                }
            }
        }
    };
    Result plain, fewPlain;
    Align(a, b, plain);
    Align("W", "W", fewPlain);
    ASSERT_EQ(plain.status, kSimDone);
    ASSERT_EQ(fewPlain.status, kSimFewerAlignments);
    {
        const SimMemo memo;
        for (int round = 0; round < 2; ++round) {
            Result r, few;
            Align(a, b, r);
            Align("W", "W", few);
            same(r, plain);
            same(few, fewPlain);
        }
        EXPECT_EQ(memo.EngineRuns(), 2u);
        EXPECT_EQ(memo.Reused(), 2u);
        // An inner memo shares the table.
        {
            const SimMemo inner;
            Result first, again;
            Align(b, a, first);
            Align(b, a, again);
            same(first, again);
            EXPECT_EQ(inner.EngineRuns(), 1u);
            EXPECT_EQ(inner.Reused(), 1u);
        }
        EXPECT_EQ(memo.EngineRuns(), 3u);
        // Other gap costs: the engine runs again; back to the first costs, it runs again too
        // (the table holds the alignments of one score table and one pair of costs).
        const i16 open = gSimOpenGap;
        gSimOpenGap = static_cast<i16>(open - 4);
        Result wider;
        Align(a, b, wider);
        EXPECT_EQ(memo.EngineRuns(), 4u);
        gSimOpenGap = open;
        Result back;
        Align(a, b, back);
        EXPECT_EQ(memo.EngineRuns(), 5u);
        same(back, plain);
    }
    Result after;
    Align(a, b, after);
    same(after, plain);
}

// --- against water and lalign36 ---------------------------------------------------------

struct Reference {
    std::map<std::string, std::string> seqs;
    struct Case {
        std::string matrix, a, b;
        i16 open, extend;
        i32 water;
        std::vector<i32> lalign;
    };
    std::vector<Case> cases;
};

Reference ReadReference() {
    Reference ref;
    std::ifstream in(Fixture("align/sim_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "seq") {
            std::string name, seq;
            s >> name >> seq;
            ref.seqs[name] = seq;
        } else if (kind == "case") {
            Reference::Case c;
            std::string word;
            s >> c.matrix >> c.open >> c.extend >> c.a >> c.b >> word >> c.water >> word;
            i32 v;
            while (s >> v)
                c.lalign.push_back(v);
            ref.cases.push_back(c);
        }
    }
    return ref;
}

TEST_F(Sim, BestScoreEqualsWaterAndTheFiveEqualLalign) {
    const Reference ref = ReadReference();
    ASSERT_GE(ref.cases.size(), 90u);
    for (const auto &c : ref.cases) {
        LoadDefaultWeightMatrix();
        if (c.matrix != "default.txt") {
            ASSERT_EQ(LoadWeightMatrix(c.matrix.c_str()), kMatrixLoaded);
        }
        gSimOpenGap = c.open;
        gSimExtendGap = c.extend;
        const std::string &a = ref.seqs.at(c.a);
        const std::string &b = ref.seqs.at(c.b);
        Result r;
        Align(a, b, r);
        EXPECT_EQ(r.r[0].score, 10 * c.water) << c.matrix << " " << c.a << " " << c.b;
        // lalign36 takes two identical sequences for a comparison of one sequence with
        // itself and leaves out the identity alignment: only water compares there.
        if (a == b) continue;
        std::vector<i32> mine, theirs;
        for (int k = 0; k < kSimAlignments && r.r[k].nbBlocks; ++k)
            mine.push_back(r.r[k].score / 10);
        for (i32 v : c.lalign)
            theirs.push_back(v);
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(mine, theirs) << c.matrix << " " << c.a << " " << c.b;
    }
}

} // namespace
} // namespace ormex::align_test
