// The structural alignment of superposed layers: a real entry against a copy of itself
// (identity), against a shifted copy (nothing superposes), small hand-made layers for the
// ligand, the crossing pairs and the one-slot OXT groups, and the two cytochromes, whose
// pairs within 2.75 A must agree with the published alignment and with TM-align.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/magic_fit.h"
#include "align/match.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "align/structural.h"
#include "align/threading.h"
#include "align_fixture.h"
#include "model/transform.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

class StructuralTest : public AlignTest {
  protected:
    static void Shift(i16 layer, f64 dx, f64 dy, f64 dz) {
        Matrix53 m;
        LoadIndentityMatrix53(m);
        m[4][0] = dx, m[4][1] = dy, m[4][2] = dz;
        MatrixTransformLayer(layer, &m, 0);
    }
    // Groups of one layer with their alpha carbons (slot 1) at the given places.
    static i16 CarbonLayer(const std::vector<std::array<f64, 3>> &carbons) {
        const i16 l = NewLayer();
        for (const auto &p : carbons) {
            GroupRecord *G = AddGroup(l, 'A');
            for (int k = 0; k < 3; ++k)
                G->coords()[1][k] = p[k];
        }
        ResetAlignPos(l);
        return l;
    }
};

TEST_F(StructuralTest, ACopyOfARealEntryAlignsOnItself) {
    ASSERT_EQ(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    // Scramble the copy's columns first: they are all recomputed.
    ResetAlignPos(0);
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (PDB[1].groups[g]->alignColumn != kNoColumn) PDB[1].groups[g]->alignColumn += 7;
    // A shift well inside the 2.83 A of a starting pair and the 3 A of an extension.
    Shift(1, 0.6, -0.5, 0.4);
    EXPECT_EQ(DeduceStructuralAlignment(0, 1), kStructAligned);
    EXPECT_EQ(ColumnsOf(1), ColumnsOf(0));
    EXPECT_EQ(CHECK(1), 0u);
}

TEST_F(StructuralTest, AShiftedCopyDoesNotSuperpose) {
    ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("pdb/1ubi.pdb.gz")), 1);
    ResetAlignPos(0);
    ResetAlignPos(1);
    // Moved by more than its own size: no alpha carbon within reach of another. (A shift of
    // a few angstroms can lay a strand on its neighbour strand, which is a superposition.)
    Shift(1, 60.0, 0, 0);
    // The copy's columns before: shifted right by 3, as an earlier alignment would leave them.
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (PDB[1].groups[g]->alignColumn != kNoColumn) PDB[1].groups[g]->alignColumn += 3;
    PDB[1].alignLength += 3;
    const std::vector<i32> before = ColumnsOf(1);
    // The operation itself answers 1 and puts the copy in its own order...
    SaveOldAlignPos();
    EXPECT_EQ(DeduceStructuralAlignment(0, 1), kStructNotSuperposed);
    EXPECT_EQ(ColumnsOf(1), ColumnsOf(0));
    RestoreOldAlignPos();
    // ... and the command keeps the former columns and says why.
    gAlignRefSeq = 0;
    DoDeduceStructuralAlignment();
    EXPECT_EQ(ColumnsOf(1), before);
    EXPECT_TRUE(Shown("too badly superimposed"));
}

TEST_F(StructuralTest, IdenticalLayersFollowTheOrderOfPasses) {
    // n = 8 residues 3.8 A apart: the first pair places 0..4 (forward to n-4), the next pass
    // 5 and 6, completion the last, right after its neighbour; the reference's columns are
    // not touched.
    std::vector<std::array<f64, 3>> line;
    for (int i = 0; i < 8; ++i)
        line.push_back({3.8 * i, 0, 0});
    const i16 ref = CarbonLayer(line);
    const i16 mob = CarbonLayer(line);
    for (u32 g = 0; g < 8; ++g)
        PDB[ref].groups[g]->alignColumn = static_cast<u16>(2 * g);
    PDB[ref].alignLength = 16;
    EXPECT_EQ(DeduceStructuralAlignment(ref, mob), kStructAligned);
    EXPECT_EQ(ColumnsOf(mob), (std::vector<i32>{0, 2, 4, 6, 8, 10, 12, 13}));
    EXPECT_EQ(ColumnsOf(ref), (std::vector<i32>{0, 2, 4, 6, 8, 10, 12, 14}));
}

TEST_F(StructuralTest, ALigandBetweenChainsIsNeverPaired) {
    // Reference: five residues, a hetero group at the place of a sixth, five more; the
    // moving layer: the ten residues alone, on the reference's residues.
    std::vector<std::array<f64, 3>> ca;
    for (int i = 0; i < 11; ++i)
        ca.push_back({3.8 * i, 0, 0});
    const i16 ref = CarbonLayer(ca);
    PDB[ref].groups[5]->kind = kKindHetero;
    ResetAlignPos(ref);
    std::vector<std::array<f64, 3>> mobCa;
    for (int i = 0; i < 11; ++i)
        if (i != 5) mobCa.push_back({3.8 * i, 0.3, 0});
    const i16 mob = CarbonLayer(mobCa);
    EXPECT_EQ(DeduceStructuralAlignment(ref, mob), kStructAligned);
    // Every moving residue ends in the column of the reference residue it lies on.
    const std::vector<i32> refColumns = ColumnsOf(ref);
    std::vector<i32> expected;
    for (int i = 0; i < 11; ++i)
        if (i != 5) expected.push_back(refColumns[i]);
    EXPECT_EQ(ColumnsOf(mob), expected);
    EXPECT_EQ(refColumns[5], -1);
}

TEST_F(StructuralTest, CrossingPairsKeepTheFormerAlignment) {
    // Reference: ten residues on a line. Moving: residues 5 and 6 exactly on reference 5 and
    // 6 (the first pass), residues 0..4 1 A beside reference 2..6 (the second pass starts on
    // reference 2 and its extension gives moving 3 the column of reference 5, which moving 5
    // already holds), residue 7 far away.
    std::vector<std::array<f64, 3>> ca;
    for (int i = 0; i < 10; ++i)
        ca.push_back({3.8 * i, 0, 0});
    const i16 ref = CarbonLayer(ca);
    std::vector<std::array<f64, 3>> mobCa;
    for (int i = 0; i < 5; ++i)
        mobCa.push_back({3.8 * (i + 2), 1.0, 0});
    mobCa.push_back(ca[5]);
    mobCa.push_back(ca[6]);
    mobCa.push_back({100, 100, 100});
    const i16 mob = CarbonLayer(mobCa);
    for (u32 g = 0; g < 8; ++g)
        PDB[mob].groups[g]->alignColumn = static_cast<u16>(g + 1);
    PDB[mob].alignLength = 9;
    const std::vector<i32> before = ColumnsOf(mob);
    EXPECT_EQ(DeduceStructuralAlignment(ref, mob), kStructCrossing);
    EXPECT_EQ(ColumnsOf(mob), before);
    EXPECT_EQ(PDB[mob].alignLength, 9);
    gAlignRefSeq = ref;
    DoDeduceStructuralAlignment();
    EXPECT_EQ(ColumnsOf(mob), before);
    EXPECT_TRUE(Shown("former alignment was kept"));
}

TEST_F(StructuralTest, GroupsWithoutAnAlphaCarbonAreNotRead) {
    // One-slot groups (OXT pseudo-groups) in the middle and at the end of both layers, sized
    // to their one slot: reading slot 1 of them would read past the block.
    std::vector<std::array<f64, 3>> ca;
    for (int i = 0; i < 12; ++i)
        ca.push_back({3.8 * i, 0, 0});
    const i16 ref = NewLayer();
    const i16 mob = NewLayer();
    for (i16 l : {ref, mob})
        for (int i = 0; i < 12; ++i) {
            const bool oxt = i == 6 || i == 11;
            GroupRecord *G = AddGroup(l, 'A', oxt ? 1 : 4, oxt ? "OXT" : "ALA");
            if (oxt) {
                G->flags |= kGroupOXT;
                for (int k = 0; k < 3; ++k)
                    G->coords()[0][k] = ca[i][k];
            } else {
                for (int k = 0; k < 3; ++k)
                    G->coords()[1][k] = ca[i][k] + (l == mob ? 0.2 : 0);
            }
        }
    ResetAlignPos(ref);
    ResetAlignPos(mob);
    EXPECT_EQ(DeduceStructuralAlignment(ref, mob), kStructAligned);
    EXPECT_EQ(CHECK(mob), 0u);
    // The residues with carbons all find their partners.
    const std::vector<i32> r = ColumnsOf(ref), m = ColumnsOf(mob);
    for (int i = 0; i < 12; ++i) {
        if (i != 6 && i != 11) {
            EXPECT_EQ(m[i], r[i]) << i;
        }
    }
}

TEST_F(StructuralTest, RealEntriesWithTerminalGroupsUnderTheSanitizer) {
    // Entries whose chains end in OXT pseudo-groups: the alignment against a slightly moved
    // copy reads only the slots the groups have (the sanitizer build checks every read).
    for (const char *entry : {"pdb/1hpv.pdb.gz", "pdb/2hhb.pdb.gz"}) {
        ResetAllGlobals();
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
        bool oxt = false;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g)
            oxt |= (PDB[0].groups[g]->flags & kGroupOXT) != 0;
        EXPECT_TRUE(oxt) << entry;
        ResetAlignPos(0);
        ResetAlignPos(1);
        Shift(1, 0.3, 0.3, 0);
        EXPECT_EQ(DeduceStructuralAlignment(0, 1), kStructAligned) << entry;
        EXPECT_EQ(CHECK(1), 0u) << entry;
    }
}

TEST_F(StructuralTest, TheHeapOfBestPairsFindsWhatAScanOfEveryResidueFinds) {
    // Random compact chains and noisy copies of them (short runs: many passes), with hetero
    // groups, residues without a carbon, many equal distances (carbons on a 0.5 A lattice)
    // and, in some cases, reference columns out of order (the scan takes over, or the pairs
    // cross): both searches must give the same answer and the same columns.
    struct Case {
        unsigned seed;
        int n;
        double noise;
        bool swapColumns;
    };
    const Case cases[] = {{1, 60, 1.2, false},  {2, 300, 1.6, false}, {3, 300, 2.2, false},
                          {4, 500, 1.0, false}, {5, 200, 1.6, true},  {6, 300, 1.9, true},
                          {7, 2, 0.5, false},   {8, 3, 0.5, false},   {9, 120, 2.6, false}};
    for (const Case &c : cases) {
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> step(-1, 1), percent(0, 99);
        std::uniform_int_distribution<int> jitter(-static_cast<int>(2 * c.noise),
                                                  static_cast<int>(2 * c.noise));
        std::vector<std::array<f64, 3>> ca{{0, 0, 0}};
        while (static_cast<int>(ca.size()) < c.n) {
            std::array<f64, 3> p = ca.back();
            for (f64 &v : p)
                v = std::clamp(v + 3.5 * step(rng), 0.0, 21.0); // a small box: a dense fold
            ca.push_back(p);
        }
        std::vector<std::array<f64, 3>> moved = ca;
        for (auto &p : moved)
            for (f64 &v : p)
                v += 0.5 * jitter(rng);
        std::vector<i32> result[2];
        i32 answer[2] = {-1, -1};
        for (int scan = 0; scan < 2; ++scan) {
            ResetAllGlobals();
            std::mt19937 kinds(c.seed + 100);
            const i16 ref = CarbonLayer(ca);
            const i16 mob = CarbonLayer(moved);
            for (i16 l : {ref, mob})
                for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
                    const int p = percent(kinds);
                    if (p < 5)
                        PDB[l].groups[g]->kind = kKindHetero;
                    else if (p < 9)
                        PDB[l].groups[g]->coords()[1][0] = 9e99;
                }
            ResetAlignPos(ref);
            ResetAlignPos(mob);
            if (c.swapColumns)
                for (u32 g = 10; g + 1 < PDB[ref].nbGroups; g += 37)
                    std::swap(PDB[ref].groups[g]->alignColumn, PDB[ref].groups[g + 1]->alignColumn);
            gStructuralScanEveryPass = scan == 1;
            answer[scan] = DeduceStructuralAlignment(ref, mob);
            gStructuralScanEveryPass = false;
            result[scan] = ColumnsOf(mob);
            result[scan].push_back(PDB[mob].alignLength);
        }
        EXPECT_EQ(answer[0], answer[1]) << c.seed;
        EXPECT_EQ(result[0], result[1]) << c.seed;
    }
}

// A kept grid is built again when the reference moves or when the alignment's reference
// layer changes, and serves whatever columns the reference has (a reference residue without
// a column is never paired): each call answers as a call without a kept grid.
TEST_F(StructuralTest, AKeptGridFollowsTheReference) {
    ASSERT_EQ(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("pdb/1hel.pdb.gz")), 1);
    ResetAlignPos(0);
    ResetAlignPos(1);
    Shift(1, 0.6, -0.5, 0.4);
    // What a call answers with a grid of its own (the columns of mob, then the answer).
    auto alone = [](i16 ref, i16 mob) {
        gStructuralGridPerFit = true;
        std::vector<i32> r{DeduceStructuralAlignment(ref, mob)};
        gStructuralGridPerFit = false;
        for (i32 c : ColumnsOf(mob))
            r.push_back(c);
        return r;
    };
    auto kept = [](i16 ref, i16 mob) {
        std::vector<i32> r{DeduceStructuralAlignment(ref, mob)};
        for (i32 c : ColumnsOf(mob))
            r.push_back(c);
        return r;
    };
    const StructuralGridScope scope;
    const u32 start = gStructuralGridBuilds;
    struct Step {
        const char *what;
        int change; // 0 none, 1 move the reference, 2 drop a reference column, 3 swap layers
        u32 builds; // grids built by the kept call
    };
    const Step steps[] = {
        {"first call", 0, 1},     {"same reference", 0, 0},        {"reference moved", 1, 1},
        {"column dropped", 2, 0}, {"other reference layer", 3, 1}, {"back again", 3, 1}};
    i16 ref = 0, mob = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.change == 1) Shift(ref, 0.3, 0.2, -0.1);
        if (s.change == 2) PDB[ref].groups[20]->alignColumn = kNoColumn;
        if (s.change == 3) std::swap(ref, mob);
        const std::vector<i32> expected = alone(ref, mob);
        const u32 before = gStructuralGridBuilds;
        EXPECT_EQ(kept(ref, mob), expected);
        EXPECT_EQ(gStructuralGridBuilds - before, s.builds);
        EXPECT_EQ(expected[0], kStructAligned);
    }
    EXPECT_EQ(gStructuralGridBuilds - start, 10u); // 6 alone, 4 kept
}

// --- the two cytochromes against the published alignment and TM-align --------------------

// The residue of the second sequence aligned with each residue of the first (by their
// ordinals among the letters), from two gapped sequences.
std::map<int, int> PairsOf(const std::string &a, const std::string &b) {
    std::map<int, int> pairs;
    int i = 0, j = 0;
    for (std::size_t c = 0; c < a.size() && c < b.size(); ++c) {
        const bool ra = a[c] != '-', rb = b[c] != '-';
        if (ra && rb) pairs[i] = j;
        i += ra;
        j += rb;
    }
    return pairs;
}

// The gapped sequence of one entry in a CLUSTAL file.
std::string ClustalRow(const std::string &path, const std::string &name) {
    std::ifstream in(path);
    std::string line, row;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) row += line.substr(line.find_last_of(' ') + 1);
    return row;
}

// The sequence of a layer's amino acids (not the terminal pseudo-groups) and their groups.
std::string Residues(i16 layer, std::vector<u32> &groups) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupHHT | kGroupOXT))) continue;
        s += static_cast<char>(G->kind);
        groups.push_back(g);
    }
    return s;
}

TEST_F(StructuralTest, CytochromesAgreeWithThePublishedAlignmentAndTmAlign) {
    ASSERT_EQ(LoadEntry(Fixture("align/d1cih__.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("align/d1lfma_.pdb.gz")), 1);
    std::vector<u32> groupsA, groupsB;
    const std::string seqA = Residues(0, groupsA), seqB = Residues(1, groupsB);
    // Both references pair residues by their ordinals: check the sequences are the ones of
    // the files first.
    const std::string alnA = ClustalRow(Fixture("align/cytc.aln"), "d1cih__.pdb");
    const std::string alnB = ClustalRow(Fixture("align/cytc.aln"), "d1lfma_.pdb");
    std::ifstream tm(Fixture("align/tmalign_cih_lfm.txt"));
    std::string tmA, marks, tmB;
    std::getline(tm, tmA), std::getline(tm, marks), std::getline(tm, tmB);
    auto letters = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
        return s;
    };
    ASSERT_EQ(letters(tmA), seqA);
    ASSERT_EQ(letters(tmB), seqB);
    // The published alignment writes an unknown residue as X.
    ASSERT_EQ(letters(alnA).size(), seqA.size());
    ASSERT_EQ(letters(alnB).size(), seqB.size());
    const std::map<int, int> published = PairsOf(alnA, alnB), tmalign = PairsOf(tmA, tmB);

    // Superposed by the sequence alignment, then the magic fit.
    ResetAlignPos(0);
    ResetAlignPos(1);
    gAlignRefSeq = 0;
    u16 blocks = 0;
    AlignSeq(0, 1, -1, &blocks);
    f32 rms = -1;
    u32 pairs = 0;
    ASSERT_EQ(DoBestMagicFit(0, 1, &rms, &pairs), 0);
    // The pairs within the cut-off: the selected residues, in the columns they share.
    std::map<u32, int> ordinalA, ordinalB;
    for (std::size_t i = 0; i < groupsA.size(); ++i)
        ordinalA[groupsA[i]] = static_cast<int>(i);
    for (std::size_t i = 0; i < groupsB.size(); ++i)
        ordinalB[groupsB[i]] = static_cast<int>(i);
    int total = 0, agreePublished = 0, agreeTm = 0;
    for (u32 gb : groupsB) {
        const GroupRecord *B = PDB[1].groups[gb];
        if (!(B->flags & kGroupSelected)) continue;
        const u16 ga = GetRefEquivalent(0, B->alignColumn, 0);
        ASSERT_NE(ga, kNoColumn);
        ASSERT_TRUE(PDB[0].groups[ga]->flags & kGroupSelected);
        const int i = ordinalA.at(ga), j = ordinalB.at(gb);
        ++total;
        agreePublished += published.count(i) && published.at(i) == j;
        agreeTm += tmalign.count(i) && tmalign.at(i) == j;
    }
    EXPECT_EQ(static_cast<u32>(total), pairs);
    EXPECT_GT(total, 90); // of 103 residues
    EXPECT_GE(agreePublished * 100, total * 95) << agreePublished << " of " << total;
    EXPECT_GE(agreeTm * 100, total * 95) << agreeTm << " of " << total;
    EXPECT_LT(rms, 1.0f);
    std::printf("cytochromes: %d pairs within 2.75 A, %d agree with the published alignment, %d "
                "with TM-align, "
                "RMS %.3f A\n",
                total, agreePublished, agreeTm, rms);
}

} // namespace
} // namespace ormex::align_test
