// Raw-sequence fitting: the one-column template gaps a nearby target gap absorbs, the
// islands of one to three target residues, the gaps slid to closable template joins, the
// trimming before the first conserved methionine, and the whole fit of a real cytochrome
// sequence onto another whose result holds no repairable flaw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/msf.h"
#include "align/raw_fit.h"
#include "align_fixture.h"

namespace ormex::align_test {
namespace {

using RawFit = AlignTest;

void SetAtom(i16 layer, u32 g, u32 slot, double x, double y = 0, double z = 0) {
    f64 *p = PDB[layer].groups[g]->coords()[slot];
    p[0] = x, p[1] = y, p[2] = z;
}

// A straight template backbone: residue g has N at x = 4 g, CA 1 A and C 2.5 A further, so
// that the C to N join of neighbours is 1.5 A and of residues k apart 4 k - 2.5 A (exact in
// binary, so that equal joins compare equal).
void StraightBackbone(i16 layer) {
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const double x = 4.0 * PDB[layer].groups[g]->alignColumn;
        SetAtom(layer, g, 0, x);
        SetAtom(layer, g, 1, x + 1.0);
        SetAtom(layer, g, 2, x + 2.5);
        SetAtom(layer, g, 3, x + 2.5, 1.2);
    }
}

i16 RawLayer(const char *gapped) {
    const i16 l = GappedLayer(gapped, "target", 1);
    PDB[l].flags |= kLayerRawSequence;
    return l;
}

std::vector<i32> Range(int from, int to) {
    std::vector<i32> r;
    for (int c = from; c <= to; ++c)
        r.push_back(c);
    return r;
}

TEST_F(RawFit, AOneColumnTemplateGapIsAbsorbedByTheTargetGapNearItUnlessAnotherLayerUsesIt) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "another structure in the column" : "column free");
        ResetToStartState();
        const i16 ref = GappedLayer("ABCDEF-GHIJKLMNOP", "template");
        const i16 raw = RawLayer("ABCDEFXG-HIJKLMNOP");
        if (blocked) GappedLayer("------Y", "other", 2);
        const std::vector<i32> refBefore = ColumnsOf(ref), rawBefore = ColumnsOf(raw);
        const u16 refLength = PDB[ref].alignLength, rawLength = PDB[raw].alignLength;
        DiscardMonoGaps(ref, raw);
        if (blocked) {
            EXPECT_EQ(ColumnsOf(ref), refBefore);
            EXPECT_EQ(ColumnsOf(raw), rawBefore);
            EXPECT_EQ(PDB[ref].alignLength, refLength);
        } else {
            // Both layers without a gap: X faces G and every later target residue one
            // template residue further.
            EXPECT_EQ(ColumnsOf(ref), Range(0, 15));
            EXPECT_EQ(ColumnsOf(raw), Range(0, 16));
            EXPECT_EQ(PDB[ref].alignLength, refLength - 1);
            EXPECT_EQ(PDB[raw].alignLength, rawLength - 1);
        }
    }
}

TEST_F(RawFit, AOneColumnGapBetweenTwoTemplateChainsIsKept) {
    const i16 ref = GappedLayer("ABCDEF-GHIJKLMNOP", "template");
    for (u32 g = 6; g < PDB[ref].nbGroups; ++g)
        PDB[ref].groups[g]->chain = 'B';
    const i16 raw = RawLayer("ABCDEFXG-HIJKLMNOP");
    const std::vector<i32> before = ColumnsOf(raw);
    DiscardMonoGaps(ref, raw);
    EXPECT_EQ(ColumnsOf(raw), before);
}

// An island F at column 6 between E (4) and G (8): it goes against G (column 7) or E
// (column 5) as the template joins decide.
TEST_F(RawFit, AOneResidueIslandMovesToTheSideWithTheShorterTemplateJoin) {
    struct Case {
        const char *what;
        const char *tmpl;
        int shortJoinFrom, shortJoinTo; // template groups whose C-N join is made 1 A
        int expected;
    } cases[] = {
        {"equal joins: right", "ABCDEFGHIJKLM", -1, -1, 7},
        {"left placement joins shorter", "ABCDEFGHIJKLM", 5, 8, 5},
        {"right placement joins shorter", "ABCDEFGHIJKLM", 4, 7, 7},
        {"no template residue on the left", "ABCDE-GHIJKLM", -1, -1, 7},
        {"no template residue on the right", "ABCDEFG-IJKLM", -1, -1, 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ResetToStartState();
        const i16 ref = GappedLayer(k.tmpl, "template");
        StraightBackbone(ref);
        if (k.shortJoinFrom >= 0) {
            const f64 *c = PDB[ref].groups[k.shortJoinFrom]->coords()[2];
            SetAtom(ref, k.shortJoinTo, 0, c[0] + 1.0, c[1], c[2]);
        }
        const i16 raw = RawLayer("ABCDE-F-GHIJKL");
        MoveIslands(ref, raw);
        std::vector<i32> want = ColumnsOf(raw);
        want[5] = k.expected;
        EXPECT_EQ(ColumnsOf(raw)[5], k.expected);
        EXPECT_EQ(ColumnsOf(raw), want);
    }
}

TEST_F(RawFit, IslandsOfTwoAndThreeResiduesMoveWholeAndLongerStretchesStay) {
    struct Case {
        const char *raw;
        const char *expected;
    } cases[] = {
        {"ABCDE-FG--HIJKLM", "ABCDE---FGHIJKLM"},
        {"ABCDE-FGH--IJKLM", "ABCDE---FGHIJKLM"},
        {"ABCDE-FGHI--JKLM", "ABCDE-FGHI--JKLM"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.raw);
        ResetToStartState();
        const i16 ref = GappedLayer("ABCDEFGHIJKLMNOP", "template");
        StraightBackbone(ref);
        const i16 raw = RawLayer(k.raw);
        const i16 want = GappedLayer(k.expected, "want", 3);
        MoveIslands(ref, raw);
        EXPECT_EQ(ColumnsOf(raw), ColumnsOf(want));
    }
}

TEST_F(RawFit, TheIslandPassLeavesLayersOfFewerThanNineGroupsAlone) {
    const i16 ref = GappedLayer("ABCDEFGHIJKL", "template");
    StraightBackbone(ref);
    const i16 raw = RawLayer("ABCD-E-FGH");
    const std::vector<i32> before = ColumnsOf(raw);
    MoveIslands(ref, raw);
    EXPECT_EQ(ColumnsOf(raw), before);
}

// The target jumps from template residue 4 to 7 between its residues 4 and 5.
TEST_F(RawFit, AGapSlidesToWhereTheTemplateCanCloseIt) {
    struct Case {
        const char *what;
        double join;            // C-N distance of template residues 4 and 7
        int shortFrom, shortTo; // another template join made 2 A, -1 none
        const char *expected;
    } cases[] = {
        {"ends 2.9 A apart: left", 2.9, 5, 8, "ABCDE--FGHIJKLMN"},
        {"3.1 A, shorter after moving the residue after the gap", 3.1, 5, 8, "ABCDEF--GHIJKLMN"},
        {"3.1 A, shorter after moving the residue before it", 3.1, 3, 6, "ABCD--EFGHIJKLMN"},
        {"3.1 A, no shorter join", 3.1, -1, -1, "ABCDE--FGHIJKLMN"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ResetToStartState();
        const i16 ref = GappedLayer("ABCDEFGHIJKLMNOP", "template");
        StraightBackbone(ref);
        const f64 *c4 = PDB[ref].groups[4]->coords()[2];
        SetAtom(ref, 7, 0, c4[0], c4[1] + k.join, c4[2]);
        if (k.shortFrom >= 0) {
            const f64 *c = PDB[ref].groups[k.shortFrom]->coords()[2];
            SetAtom(ref, k.shortTo, 0, c[0], c[1], c[2] + 2.0);
        }
        const i16 raw = RawLayer("ABCDE--FGHIJKLMN");
        const i16 want = GappedLayer(k.expected, "want", 3);
        OptimiseLigationsPlacements(ref, raw);
        EXPECT_EQ(ColumnsOf(raw), ColumnsOf(want));
        // The target carries the backbone of the template residues it faces.
        const i32 g = PDB[raw].nbGroups - 1;
        EXPECT_EQ(PDB[raw].groups[g]->coords()[1][0], PDB[ref].groups[15]->coords()[1][0]);
    }
}

TEST_F(RawFit, TheTrimStartsAtTheFirstColumnWhereEnoughMethioninesMeet) {
    GappedLayer("AAAMKLV", "a");
    GappedLayer("GGGMKLV", "b");
    GappedLayer("-MAAKLV", "c");
    GappedLayer("--PPKLV", "d");
    DeleteBeforeFirstConservedMet(50.0f, 10);
    EXPECT_FALSE(Shown("Warning:initial Met not identified"));
    for (i16 l = 0; l < 4; ++l)
        EXPECT_EQ(ColumnsOf(l).front(), 3) << PDB[l].name;
    EXPECT_EQ(PDB[0].nbGroups, 4);
    EXPECT_EQ(PDB[2].nbGroups, 4); // its M at column 1 went with the rest
}

TEST_F(RawFit, WithoutAConservedMethionineNothingIsRemoved) {
    GappedLayer("AAAMKLV", "a");
    GappedLayer("GGGAKLV", "b");
    DeleteBeforeFirstConservedMet(100.0f, 10);
    EXPECT_TRUE(Shown("Warning:initial Met not identified"));
    EXPECT_EQ(PDB[0].nbGroups, 7);
    EXPECT_EQ(PDB[1].nbGroups, 7);
    EXPECT_EQ(SelectFirstConservedMet(2, 10), -1);
    EXPECT_EQ(SelectFirstConservedMet(1, 10), 3);
    EXPECT_EQ(Selected(1), "+++....");
}

// The sequence of one cytochrome fitted as the modelling target onto another: no repair is
// left to make, and each jump of the target over template residues is one the template's
// own backbone can close (its alpha carbons within a peptide's reach).
TEST_F(RawFit, ACytochromeSequenceFitsOntoAnotherWithOnlyClosableGaps) {
    ASSERT_EQ(LoadEntry(Fixture("align/d1cih__.pdb.gz")), 1);
    ASSERT_EQ(LoadEntry(Fixture("align/d2pcbb_.pdb.gz")), 1);
    ResetAlignPos(0);
    DoMoveStructToRaw(1);
    ASSERT_TRUE(PDB[1].flags & kLayerRawSequence);
    ResetAlignPos(1);
    gAlignRefSeq = 0;
    DoFitRawSequence(1);
    const i16 ref = 0, raw = 1;
    const std::vector<i32> q = ColumnsOf(raw), t = ColumnsOf(ref);
    std::vector<i32> byColumn;
    for (u32 g = 0; g < t.size(); ++g)
        if (t[g] >= 0) {
            if (byColumn.size() <= static_cast<u32>(t[g])) byColumn.resize(t[g] + 1, -1);
            byColumn[t[g]] = g;
        }
    auto tmplAt = [&](i32 c) { return c >= 0 && c < (i32)byColumn.size() ? byColumn[c] : -1; };
    const i32 n = static_cast<i32>(q.size());
    int aligned = 0;
    for (i32 i = 0; i < n; ++i) {
        ASSERT_GE(q[i], 0) << "residue " << i << " unplaced";
        if (i > 0) {
            ASSERT_GT(q[i], q[i - 1]);
        }
        if (tmplAt(q[i]) >= 0) ++aligned;
    }
    EXPECT_GT(aligned, 95);
    // No island of one to three target residues inside the scanned range.
    for (i32 i = 4; i <= n - 5; ++i)
        for (i32 len = 1; len <= 3; ++len) {
            if (i + len >= n) continue;
            bool contiguous = true;
            for (i32 k = i + 1; k < i + len; ++k)
                contiguous &= q[k] == q[k - 1] + 1;
            EXPECT_FALSE(contiguous && q[i] - q[i - 1] != 1 && q[i + len] - q[i + len - 1] != 1)
                << "island of " << len << " at residue " << i;
        }
    // No one-column template gap with an empty target column within three columns.
    std::vector<bool> rawUsed;
    for (i32 c : q) {
        if (rawUsed.size() <= static_cast<u32>(c)) rawUsed.resize(c + 1, false);
        rawUsed[c] = true;
    }
    auto rawEmpty = [&](i32 c) { return c >= 0 && (c >= (i32)rawUsed.size() || !rawUsed[c]); };
    for (u32 g = 5; g + 4 < t.size(); ++g) {
        if (t[g - 1] < 0 || t[g] != t[g - 1] + 2) continue;
        const i32 c = t[g - 1];
        bool absorbable = false;
        for (i32 d : {3, 4, 5, -1, -2, -3})
            absorbable |= rawEmpty(c + d);
        EXPECT_FALSE(absorbable) << "one-column template gap after column " << c;
    }
    // Where the target jumps over template residues, the template residues it joins have
    // their alpha carbons within 4.5 A (a peptide bond spans 3.8 A).
    const LayerRecord &T = PDB[ref];
    int jumps = 0;
    for (i32 i = 1; i < n; ++i) {
        const i32 a = tmplAt(q[i - 1]), b = tmplAt(q[i]);
        if (a < 0 || b < 0 || b == a + 1) continue;
        ++jumps;
        const f64 *p = T.groups[a]->coords()[1], *r = T.groups[b]->coords()[1];
        const double d = std::sqrt((p[0] - r[0]) * (p[0] - r[0]) + (p[1] - r[1]) * (p[1] - r[1]) +
                                   (p[2] - r[2]) * (p[2] - r[2]));
        EXPECT_LT(d, 4.5) << "target residues " << i - 1 << "-" << i << " join template " << a
                          << "-" << b;
    }
    RecordProperty("jumps", jumps);
}

} // namespace
} // namespace ormex::align_test
