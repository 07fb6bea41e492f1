// Loop completion of a model on a real chain: lysozyme (1hel) with residues deleted (chain
// breaks: consecutive residues whose C and N lie far apart) and residues whose coordinates
// are removed (gaps), completed with the systematic builder and the loop database. Every
// break and gap must close with peptide geometry, nothing outside the rebuilt loops may
// move, and the rebuilt gaps are compared with the crystal's own residues.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/structure_edit.h"
#include "modelbuild/model_loops.h"
#include "modelbuild_fixture.h"
#include "modelling/loop_db.h"
#include "read_file.h"

namespace ormex::align_test {
namespace {

class ModelLoops : public ModelBuildTest {
  protected:
    void SetUp() override {
        ModelBuildTest::SetUp();
        UseInstalledFolders();
    }
};

f64 Distance(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

u32 IndexOf(i16 l, int number) {
    for (u32 g = 0; g < PDB[l].nbGroups; ++g)
        if (std::atoi(PDB[l].groups[g]->resNum) == number) return g;
    return PDB[l].nbGroups;
}

TEST_F(ModelLoops, BreaksAndGapsOfARealChainAreClosed) {
    ASSERT_GE(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    const i16 l = nbLayer;
    // the chain alone, as a model holds it
    while (PDB[l].nbGroups && !IsAminoAcidKind(PDB[l].groups[PDB[l].nbGroups - 1]->kind))
        DeleteFragment(l, static_cast<u16>(PDB[l].nbGroups - 1), 1, 0);
    std::map<int, std::vector<f64>> crystal;
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        if (G->flags & (kGroupHHT | kGroupOXT)) continue;
        crystal[std::atoi(G->resNum)].assign(G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    // gaps: residues without coordinates; breaks: residues deleted
    const std::vector<std::vector<int>> gaps = {{70, 71, 72, 73}, {117, 118}};
    const std::vector<int> deleted = {46, 47, 102};
    for (const auto &gap : gaps)
        for (int r : gap) {
            GroupRecord *G = PDB[l].groups[IndexOf(l, r)];
            for (u32 s = 0; s < G->atomCount; ++s)
                for (int c = 0; c < 3; ++c)
                    G->coords()[s][c] = kUndefinedCoord;
        }
    const u32 count = PDB[l].nbGroups;
    for (int r : deleted)
        DeleteFragment(l, static_cast<u16>(IndexOf(l, r)), 1, 0);
    ASSERT_EQ(PDB[l].nbGroups, count - deleted.size());

    CompleteModelLoops(l, 1, 1);

    // every pair of consecutive residues is a peptide: nothing left open
    const LayerRecord &L = PDB[l];
    for (u32 g = 0; g < L.nbGroups; ++g) {
        if (L.groups[g]->flags & (kGroupHHT | kGroupOXT)) continue;
        const f64(*a)[3] = L.groups[g]->coords();
        for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
            ASSERT_FALSE(IsUndefinedCoord(a[s])) << L.groups[g]->resNum << " slot " << s;
        if (g + 1 == L.nbGroups || (L.groups[g + 1]->flags & (kGroupHHT | kGroupOXT))) break;
        const f64(*b)[3] = L.groups[g + 1]->coords();
        EXPECT_NEAR(Distance(a[2], b[0]), 1.33, 0.05) << L.groups[g]->resNum;
        EXPECT_NEAR(Distance(a[1], b[1]), 3.8, 0.1) << L.groups[g]->resNum;
    }
    // the residues that moved are those of the loops; their neighbours (the anchors) and
    // everything else keep their observed coordinates (an anchor's O follows the peptide
    // plane of the rebuilt residue after it)
    std::vector<bool> moved(L.nbGroups, false);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        if (G->flags & (kGroupHHT | kGroupOXT)) continue;
        const std::vector<f64> &was = crystal[std::atoi(G->resNum)];
        const f64 *now = &G->coords()[0][0];
        for (u32 k = 0; k < 3u * G->atomCount; ++k)
            if (k / 3 != 3 && std::fabs(now[k] - was[k]) > 1e-9) moved[g] = true;
    }
    u32 movedCount = 0;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        movedCount += moved[g];
        if (!moved[g]) continue;
        const int r = std::atoi(L.groups[g]->resNum);
        bool nearSite = false;
        for (const auto &gap : gaps)
            nearSite = nearSite || (r >= gap.front() - 9 && r <= gap.back() + 9);
        for (int d : deleted)
            nearSite = nearSite || (r >= d - 9 && r <= d + 9);
        EXPECT_TRUE(nearSite) << "residue " << r << " moved far from every break and gap";
    }
    for (u32 g = 0; g + 1 < L.nbGroups; ++g)
        if (!moved[g] && moved[g + 1] && g > 0) {
            // the O of an N-terminal anchor may follow; its N, CA, C stay
            const std::vector<f64> &was = crystal[std::atoi(L.groups[g]->resNum)];
            const f64 *now = &L.groups[g]->coords()[0][0];
            for (u32 k = 0; k < 9; ++k)
                EXPECT_EQ(now[k], was[k]);
        }
    EXPECT_LE(movedCount, 40u);
    // the rebuilt gaps against the crystal's residues (N, CA, C, without superposition)
    for (const auto &gap : gaps) {
        f64 sum = 0;
        u32 n = 0;
        for (int r : gap) {
            const GroupRecord *G = L.groups[IndexOf(l, r)];
            const f64 *now = &G->coords()[0][0];
            for (u32 k = 0; k < 9; ++k) {
                const f64 d = now[k] - crystal[r][k];
                sum += d * d;
            }
            n += 3;
        }
        const f64 rmsd = std::sqrt(sum / n);
        std::printf("gap %d-%d rebuilt: backbone RMSD to the crystal %.2f A\n", gap.front(),
                    gap.back(), rmsd);
        EXPECT_LT(rmsd, 6.0);
    }
}

} // namespace
} // namespace ormex::align_test

namespace ormex::align_test {
namespace {

// The loops the close-contact repair chooses from: each placement's least moving loop, the
// least moving first, and the layer as it was afterwards. Each loop, applied, moves no CA
// outside its own residues (spans of 3 to 7 covering residues 70 and 71), its cost is the summed
// squared displacement of the CA atoms measured here anew, and its peptide bonds are closed.
TEST_F(ModelLoops, TheRepairsLoopsComeLeastMovingFirstAndLeaveTheLayerAsItWas) {
    ASSERT_GE(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    const i16 l = nbLayer;
    while (PDB[l].nbGroups && !IsAminoAcidKind(PDB[l].groups[PDB[l].nbGroups - 1]->kind))
        DeleteFragment(l, static_cast<u16>(PDB[l].nbGroups - 1), 1, 0);
    const u32 n = PDB[l].nbGroups;
    std::vector<std::vector<f64>> before(n);
    for (u32 g = 0; g < n; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        before[g].assign(G->coords()[0], G->coords()[0] + 3u * G->atomCount);
    }
    const u16 a = static_cast<u16>(IndexOf(l, 70)), b = static_cast<u16>(IndexOf(l, 71));
    const std::vector<RepairLoop> loops = LoopsAround(l, a, b, [](i16, u16, u16) { return true; });
    ASSERT_GE(loops.size(), 2u);
    for (u32 g = 0; g < n; ++g) {
        const GroupRecord *G = PDB[l].groups[g];
        EXPECT_EQ(std::vector<f64>(G->coords()[0], G->coords()[0] + 3u * G->atomCount), before[g])
            << G->name << G->resNum;
    }
    const SavedGroups layer(l, 0, n - 1);
    for (std::size_t k = 0; k < loops.size(); ++k) {
        if (k) {
            EXPECT_LE(loops[k - 1].moved, loops[k].moved);
        }
        loops[k].chain.RestoreWithFlags();
        f64 moved = 0;
        for (u32 g = 0; g < n; ++g) {
            if (PDB[l].groups[g]->atomCount < 2) continue; // the terminal OXT
            const f64 d = Distance(PDB[l].groups[g]->coords()[1], &before[g][3]);
            moved += d * d;
            if (g < a - 4u || g > b + 4u) {
                EXPECT_EQ(d, 0.0) << "loop " << k << ", group " << g;
            }
        }
        EXPECT_NEAR(loops[k].moved, moved, 1e-9) << "loop " << k;
        EXPECT_GT(loops[k].moved, 0.0);
        for (u32 g = a - 5u; g <= b + 4u; ++g)
            EXPECT_NEAR(Distance(PDB[l].groups[g]->coords()[2], PDB[l].groups[g + 1]->coords()[0]),
                        1.33, 0.1)
                << "loop " << k << ", peptide after group " << g;
        layer.RestoreWithFlags();
    }
}

TEST(ModelLoopCandidates, TheBestPartOfTheScoreRangeAmongFewClashesIsTaken) {
    struct Case {
        std::vector<std::pair<i16, f32>> candidates; // clashes, score
        i64 span;
        u32 taken;
    } cases[] = {
        {{{0, 20}, {0, 14}, {0, 10}}, 6, 2}, // 0 % and 60 % dropped, 100 % taken
        {{{3, 1}, {0, 14}, {1, 10}}, 6, 2},  // 3 clashes of a span of 6: not kept
        {{{2, 5}, {2, 5}}, 6, 0},            // equal scores: all kept
        {{{3, 5}, {4, 1}}, 6, 2},            // every one clashes n / 2 or more
        {{{0, 10}, {0, 3}, {0, 0}}, 7, 1},   // 3 lies at 70 % of the range: kept
    };
    for (const Case &c : cases) {
        std::vector<LoopCandidate> v(c.candidates.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i].clashes = c.candidates[i].first;
            v[i].score = c.candidates[i].second;
        }
        EXPECT_EQ(FirstRetainedLoopCandidate(v.data(), static_cast<u32>(v.size()), c.span),
                  c.taken);
    }
}

} // namespace
} // namespace ormex::align_test

namespace ormex {
namespace {

// The note of a region whose loops keep failing, line for line as the golden text has it
// (its fixed lines indented as they are).
TEST(ModelLoopNotes, TheMisalignmentNoteKeepsItsFixedLines) {
    const std::string golden = testing_util::ReadFile(std::string(ORMEX_FIXTURES) +
                                                      "/golden/modelbuild/misalignment_note.txt");
    EXPECT_EQ(MisalignmentNote(" *** Aborting: too many unfruitful attempts to rebuild a loop.") +
                  "\n",
              golden);
}

} // namespace
} // namespace ormex
