// Alignment columns: reset, check, completion of a partial placement (the cases as one
// table), the chain table, the raw-sequence layer, selection by ordinal, shifts that would
// leave the column range, and the purge of empty columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/columns.h"
#include "align/columns_edit.h"
#include "align/msf.h"
#include "align/threading.h"
#include "align_fixture.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

using Columns = AlignTest;

// Writes the columns of the first groups only, a negative entry meaning not placed. The list must
// not be longer than the layer's group table, and alignLength is left alone, so a test that
// depends on the length sets it itself.
void SetColumns(i16 layer, const std::vector<i32> &columns) {
    for (std::size_t g = 0; g < columns.size(); ++g)
        PDB[layer].groups[g]->alignColumn =
            columns[g] < 0 ? kNoColumn : static_cast<u16>(columns[g]);
}

// The three hetero groups get no column but still count in the length: 10 residues plus 3 groups
// give 13, not 10.
TEST_F(Columns, ResetPlacesAminoAcidsOnlyAndTakesTheGroupCountAsLength) {
    const i16 l = SequenceLayer("ACDEFGHIKL");
    for (int i = 0; i < 3; ++i)
        AddGroup(l, kKindHetero, 1, "HOH");
    ResetAlignPos(l);
    EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1}));
    EXPECT_EQ(PDB[l].alignLength, 13);
}

TEST_F(Columns, CheckResetsALayerWhoseColumnsDoNotIncrease) {
    const i16 l = SequenceLayer("ACDE");
    // An unplaced group between placed ones does not break the increasing order, so CHECK returns
    // 0 and leaves the gaps as they are.
    SetColumns(l, {0, 5, -1, 9});
    EXPECT_EQ(CHECK(l), 0u);
    EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{0, 5, -1, 9}));
    // Two groups on column 5 are enough to fail the check: it returns 1 and the whole layer is
    // renumbered from 0, losing its gaps.
    SetColumns(l, {0, 5, 5, 9});
    EXPECT_EQ(CHECK(l), 1u);
    EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{0, 1, 2, 3}));
}

// Completion of a partly placed layer; a second layer shows the shifts every layer takes.
struct CompletionCase {
    const char *what;
    const char *letters;
    // The first and third lists belong to the layer being completed, the others to the bystander,
    // whose residue count is the size of its list.
    std::vector<i32> before, other, after, otherAfter;
    // Length expected of the completed layer only; the bystander's length is not compared.
    i32 length; // -1: unchanged
};

// A run of unplaced residues is fitted between its placed neighbours. With free columns it is
// split towards both ends: between 10 and 16, two residues take 11 and 15. Without enough room the
// missing columns are opened in every layer: four residues between 10 and 12 have one free column,
// so three are added, and the bystander's 12 and 13 become 15 and 16 while its 11 stays.
TEST_F(Columns, CompletionCases) {
    const std::vector<CompletionCase> cases = {
        {"only group 5 placed, at column 2: every layer moves right by 3",
         "AAAAAA",
         {-1, -1, -1, -1, -1, 2},
         {0, 1, 2, 3},
         {0, 1, 2, 3, 4, 5},
         {3, 4, 5, 6},
         6},
        {"two residues in a gap of five columns take its ends",
         "AAAA",
         {10, -1, -1, 16},
         {10, 12, 14, 16},
         {10, 11, 15, 16},
         {10, 12, 14, 16},
         17},
        {"four residues in a gap of one: room opened in the middle",
         "AAAAAA",
         {10, -1, -1, -1, -1, 12},
         {10, 11, 12, 13},
         {10, 11, 12, 13, 14, 15},
         {10, 11, 15, 16},
         16},
        {"no placed group: nothing changes", "AAA", {-1, -1, -1}, {0, 1}, {-1, -1, -1}, {0, 1}, -1},
        {"leading and trailing residues follow their neighbours",
         "AAAAA",
         {-1, 4, 5, -1, -1},
         {0, 4},
         {3, 4, 5, 6, 7},
         {0, 4},
         8},
        {"a hetero group inside a run takes a column that stays empty",
         "A~AA",
         {0, -1, -1, 5},
         {0, 5},
         {0, -1, 4, 5},
         {0, 5},
         6},
    };
    for (const CompletionCase &c : cases) {
        ResetAllGlobals();
        const i16 l = SequenceLayer(c.letters);
        const i16 o = SequenceLayer(std::string(c.other.size(), 'A').c_str());
        SetColumns(l, c.before);
        SetColumns(o, c.other);
        // A length no case would produce, so that an untouched length can be told from one that
        // was computed again.
        PDB[l].alignLength = 99;
        AssignPos2RemainingAA(l);
        EXPECT_EQ(ColumnsOf(l), c.after) << c.what;
        EXPECT_EQ(ColumnsOf(o), c.otherAfter) << c.what;
        EXPECT_EQ(PDB[l].alignLength, c.length < 0 ? 99 : c.length) << c.what;
    }
}

// The selected groups are paired in order: mob's 0, 1 and 3 take columns 2, 3 and 7 from ref's 1,
// 2 and 4. The unselected residue 2 is then completed into the gap between 3 and 7 and takes 4.
// The length becomes the last column plus one, 8.
TEST_F(Columns, TransferThroughTheSelectionsCompletesTheRest) {
    const i16 ref = SequenceLayer("ACDEFG");
    const i16 mob = SequenceLayer("CDXF");
    SetColumns(ref, {0, 2, 3, 4, 7, 8});
    for (u32 g : {1u, 2u, 4u})
        PDB[ref].groups[g]->flags |= kGroupSelected;
    for (u32 g : {0u, 1u, 3u})
        PDB[mob].groups[g]->flags |= kGroupSelected;
    UpdateAlign4Seq2Model(static_cast<u16>(ref), static_cast<u16>(mob), 0);
    EXPECT_EQ(ColumnsOf(mob), (std::vector<i32>{2, 3, 4, 7}));
    EXPECT_EQ(PDB[mob].alignLength, 8);
}

// A chain is a run of equal chain characters, so the A that returns after B opens a third chain.
// One entry past the last chain closes the table: its firstGroup is the group count and its end is
// 0xFFFF.
TEST_F(Columns, ChainTable) {
    const i16 l = NewLayer();
    for (char c : std::string("AABBA"))
        AddGroup(l, 'A', 4, "ALA", c);
    DetectChainBoundaries(l);
    ASSERT_EQ(PDB[l].nbChains, 3);
    EXPECT_EQ(PDB[l].chains[0].firstGroup, 0);
    EXPECT_EQ(PDB[l].chains[1].firstGroup, 2);
    EXPECT_EQ(PDB[l].chains[2].firstGroup, 4);
    EXPECT_EQ(PDB[l].chains[3].firstGroup, 5);
    EXPECT_EQ(PDB[l].chains[3].end, 0xFFFF);
    // Groups without a chain character (the byte 0) make no chain.
    const i16 none = NewLayer();
    for (int i = 0; i < 3; ++i)
        AddGroup(none, 'A', 4, "ALA", 0);
    DetectChainBoundaries(none);
    EXPECT_EQ(PDB[none].nbChains, 0);
    // With no chains the closing entry is the first one, and it still holds the group count.
    EXPECT_EQ(PDB[none].chains[0].firstGroup, 3);
}

// Alternating characters make every group a chain of its own. The closing entry at index 200 means
// that the table needs room for one entry more than there are chains.
TEST_F(Columns, AChainTableGrowsPast95Chains) {
    const i16 l = NewLayer();
    for (int i = 0; i < 200; ++i)
        AddGroup(l, 'A', 4, "ALA", static_cast<char>(i % 2 ? 'A' : 'B'));
    DetectChainBoundaries(l);
    ASSERT_EQ(PDB[l].nbChains, 200);
    EXPECT_EQ(PDB[l].chains[199].firstGroup, 199);
    EXPECT_EQ(PDB[l].chains[200].firstGroup, 200);
}

// The arguments are the number of columns to open and the first column to move. Column 0xFFFF
// stands for not placed, so 65534 is the last usable one.
TEST_F(Columns, AShiftThatWouldLeaveTheColumnRangeIsRefused) {
    const i16 a = SequenceLayer("AAA");
    const i16 b = SequenceLayer("AA");
    SetColumns(a, {0, 10, 65530});
    PDB[a].alignLength = 65531;
    SetColumns(b, {0, 1});
    PDB[b].alignLength = 2;
    // 65530 plus 10 would pass the limit, so the call returns 1 and changes no layer, not even b,
    // which had room.
    EXPECT_EQ(ShiftAllRight(10, 5, kShiftAllLayers), 1u);
    EXPECT_TRUE(Shown("65535 columns"));
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 10, 65530}));
    EXPECT_EQ(PDB[b].alignLength, 2);
    // Opening 4 columns just fits: 65530 becomes 65534 and the length 65535. Layer b ends before
    // column 5, so its residues stay, yet its length grows by 4 as well.
    EXPECT_EQ(ShiftAllRight(4, 5, kShiftAllLayers), 0u);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 14, 65534}));
    EXPECT_EQ(PDB[a].alignLength, 65535);
    EXPECT_EQ(PDB[b].alignLength, 6);
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 1}));
}

TEST_F(Columns, ShiftByClassOfLayer) {
    const i16 a = SequenceLayer("AA");
    const i16 raw = SequenceLayer("AA");
    PDB[raw].flags |= kLayerRawSequence;
    ResetAlignPos(a);
    ResetAlignPos(raw);
    // Only the raw layer opens two columns at column 1; the next call opens one at column 0 in the
    // other layers and leaves the raw one as it is.
    ShiftAllRight(2, 1, kShiftRawLayers);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1}));
    EXPECT_EQ(ColumnsOf(raw), (std::vector<i32>{0, 3}));
    ShiftAllRight(1, 0, kShiftOtherLayers);
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{1, 2}));
    EXPECT_EQ(ColumnsOf(raw), (std::vector<i32>{0, 3}));
}

// A column goes only when no layer uses it: 2 is empty in b but held by a, and 3 the other way
// round. Layer b loses one column of length, not two, because column 4 lies past its end.
TEST_F(Columns, PurgeRemovesColumnsEmptyInEveryLayer) {
    const i16 a = SequenceLayer("ACDE");
    const i16 b = SequenceLayer("AC");
    SetColumns(a, {0, 2, 5, 6});
    PDB[a].alignLength = 7;
    SetColumns(b, {0, 3});
    PDB[b].alignLength = 4;
    PurgeGaps();
    // Columns 1 and 4 were empty everywhere.
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 3, 4}));
    EXPECT_EQ(ColumnsOf(b), (std::vector<i32>{0, 2}));
    EXPECT_EQ(PDB[a].alignLength, 5);
    EXPECT_EQ(PDB[b].alignLength, 3);
}

// The pseudo-group's own column counts as occupied. The first purge drops column 2 and the second
// drops column 1, and each time the pseudo-group moves left with the rest instead of vanishing.
TEST_F(Columns, PurgeKeepsAColumnHoldingOnlyATerminalPseudoGroup) {
    const i16 a = SequenceLayer("AAX");
    PDB[a].groups[2]->flags |= kGroupOXT;
    SetColumns(a, {0, 1, 3});
    PDB[a].alignLength = 4;
    PurgeGaps();
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2}));
    SetColumns(a, {0, 2, 3});
    PDB[a].alignLength = 4;
    PurgeGaps();
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2}));
}

TEST_F(Columns, ColumnCharacters) {
    const i16 a = SequenceLayer("~ACX");
    PDB[a].groups[3]->flags |= kGroupOXT;
    SetColumns(a, {-1, 2, 4, 5});
    PDB[a].alignLength = 6;
    PDB[a].groups[2]->flags |= kGroupHelix | kGroupSelected;
    u16 cursor = 0;
    std::string letters;
    // The cursor is carried from one column to the next in rising order. Columns before the first
    // placed residue and past the end give a blank, a gap between residues gives a dash, and the
    // terminal pseudo-group gives an angle bracket.
    for (i32 c = 0; c < 7; ++c)
        letters += FindAAPos(a, c, &cursor);
    EXPECT_EQ(letters, "  A-C> ");
    // The same column answers differently by DumpingSSinfos: 1 gives the secondary structure
    // letter, 2 gives plus or minus for the selection.
    DumpingSSinfos = 1;
    cursor = 0;
    EXPECT_EQ(FindAAPos(a, 4, &cursor), 'h');
    DumpingSSinfos = 2;
    EXPECT_EQ(FindAAPos(a, 4, &cursor), '+');
    EXPECT_EQ(FindAAPos(a, 2, &cursor), '-');
    // With all bits set the result is 65 whether the column is an inner gap or lies before the
    // first residue.
    DumpingSSinfos = 0xFFFFFFFF;
    EXPECT_EQ(FindAAPos(a, 3, &cursor), 65);
    EXPECT_EQ(FindAAPos(a, 0, &cursor), 65);
}

// Ordinals count from 1 and pass over the hetero group, so 3 to 7 are D to H, groups 3 to 7. The
// bounds may come in either order. The result tells whether the range ended up selected.
TEST_F(Columns, SelectionByAminoAcidOrdinal) {
    const i16 l = SequenceLayer("A~CDEFGHI");
    EXPECT_EQ(SelectFromToAA(l, 7, 3, 0, 1), 1u);
    EXPECT_EQ(Selected(l), "...+++++.");
    // Toggle on a range whose first residue is already selected: the range is deselected.
    EXPECT_EQ(SelectFromToAA(l, 3, 5, 1, 0), 0u);
    EXPECT_EQ(Selected(l), "......++.");
}

TEST_F(Columns, StructureBecomesTheRawSequenceOnce) {
    const i16 a = SequenceLayer("ACD~X");
    std::snprintf(PDB[a].groups[4]->name, 12, "OXT");
    const i16 b = SequenceLayer("AC");
    // The hetero group and the terminal OXT are dropped on the way, which leaves three of the five
    // groups.
    DoMoveStructToRaw(a);
    EXPECT_TRUE(PDB[a].flags & kLayerRawSequence);
    EXPECT_EQ(PDB[a].nbGroups, 3);
    EXPECT_EQ(FindRawSequenceLayer(), a);
    // A raw layer exists by now, so the second move only shows the message and leaves b unflagged.
    DoMoveStructToRaw(b);
    EXPECT_TRUE(Shown("Sorry, you already have one raw sequence"));
    EXPECT_FALSE(PDB[b].flags & kLayerRawSequence);
}

TEST_F(Columns, SavedColumnsComeBackAndTheSerialsStay) {
    const i16 a = SequenceLayer("ACD");
    ResetAlignPos(a);
    PDB[a].groups[1]->firstSerial = 77;
    SaveOldAlignPos();
    SetColumns(a, {5, 6, 7});
    PDB[a].alignLength = 8;
    RestoreOldAlignPos();
    EXPECT_EQ(ColumnsOf(a), (std::vector<i32>{0, 1, 2}));
    EXPECT_EQ(PDB[a].alignLength, 3);
    EXPECT_EQ(PDB[a].groups[1]->firstSerial, 77u);
}

// raw and c share rank 1, but a raw sequence is kept out of these places, so c follows b directly.
// The first layer in draw order becomes the alignment reference.
TEST_F(Columns, DrawOrderFollowsTheRanks) {
    const i16 a = SequenceLayer("A"), b = SequenceLayer("A"), raw = SequenceLayer("A"),
              c = SequenceLayer("A");
    PDB[a].drawOrder = 2;
    PDB[b].drawOrder = 0;
    PDB[raw].drawOrder = 1;
    PDB[raw].flags |= kLayerRawSequence;
    PDB[c].drawOrder = 1;
    UpdateDrawOrder();
    EXPECT_EQ(DrawOrder[0], b);
    EXPECT_EQ(DrawOrder[1], c);
    EXPECT_EQ(DrawOrder[2], a);
    EXPECT_EQ(gAlignRefSeq, b);
}

// Residue pairs whose backbones coincide within the cut-off are selected; a terminal
// pseudo-group, a residue lacking backbone slots or an unknown position never matches.
TEST_F(Columns, CompletionShiftsGatheredMatchShiftsOneByOne) {
    // Layers with many short runs lacking room (and runs with room), beside other layers:
    // the shifts made in one pass leave every column and length as the shifts made one by
    // one; near the column limit both stop at the same refused shift with the same note.
    // The other layer's columns run past its length, and in some cases backwards.
    struct Case {
        unsigned seed;
        int groups;
        int start; // column of the first placed group
        bool hetero;
        bool backwards = false; // the other layer's columns decrease
    };
    const Case cases[] = {{1, 200, 0, false},         {2, 500, 5, true},
                          {3, 60, 40, false},         {4, 2000, 62000, false},
                          {5, 300, 64900, true},      {6, 200, 65000, false},
                          {7, 400, 3, true, true},    {8, 300, 64000, false, true},
                          {9, 100, 65300, true, true}};
    for (const Case &c : cases) {
        std::vector<i32> result[2];
        std::size_t notes[2] = {0, 0};
        for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
            ResetAllGlobals();
            // Seeding anew in each round gives both methods the same layers; a generator shared by
            // the rounds would make the comparison meaningless.
            std::mt19937 rng(c.seed);
            std::uniform_int_distribution<int> percent(0, 99);
            std::string letters;
            for (int g = 0; g < c.groups; ++g)
                letters += c.hetero && percent(rng) < 5 ? '~' : 'A';
            const i16 l = SequenceLayer(letters.c_str());
            const i16 o = SequenceLayer(std::string(c.groups, 'A').c_str());
            std::vector<i32> columns, other;
            i32 column = c.start;
            for (int g = 0; g < c.groups; ++g) {
                const bool placed = letters[g] == 'A' && (g == 0 || percent(rng) < 40);
                columns.push_back(placed ? column : -1);
                // A placed group moves on by one column, and about three steps in ten add three
                // more. Unplaced groups often add nothing, which makes the runs without room: a
                // residue at 10, three unplaced ones, then a residue at 11.
                column += (percent(rng) < 70 ? 0 : 3) + (placed ? 1 : 0);
                // The cap keeps a column from reaching the value for not placed. In the case of
                // 2000 groups from 62000 it applies from group 1767 on.
                other.push_back(std::min(c.start + 2 * g, 65534));
            }
            if (c.backwards) std::reverse(other.begin(), other.end());
            SetColumns(l, columns);
            SetColumns(o, other);
            PDB[l].alignLength = PDB[o].alignLength = static_cast<u16>(std::min(column, 65535));
            // The switch is a global, so it is put back right after the call and does not carry
            // over into other tests.
            gColumnShiftsOneByOne = oneByOne == 1;
            const std::size_t before = MessageCount();
            AssignPos2RemainingAA(l);
            gColumnShiftsOneByOne = false;
            // Both layers' columns and then both lengths go into one list, so a single comparison
            // covers the whole outcome.
            result[oneByOne] = ColumnsOf(l);
            const std::vector<i32> o2 = ColumnsOf(o);
            result[oneByOne].insert(result[oneByOne].end(), o2.begin(), o2.end());
            result[oneByOne].push_back(PDB[l].alignLength);
            result[oneByOne].push_back(PDB[o].alignLength);
            notes[oneByOne] = MessageCount() - before;
        }
        EXPECT_EQ(result[0], result[1]) << c.seed;
        EXPECT_EQ(notes[0], notes[1]) << c.seed;
    }
}

TEST_F(Columns, MatchingPairsFindTheFirstPartnerFromTheCursor) {
    // The reference lacks some of mob's columns and holds others twice: the pairs are those
    // GetRefEquivalent gives from the partner found before.
    const i16 ref = SequenceLayer("AAAAAAAA"), mob = SequenceLayer("AAAAAA");
    SetColumns(ref, {0, 2, 3, 3, 5, 7, 7, 9});
    SetColumns(mob, {1, 3, 4, 7, 8, 9});
    for (i16 l : {ref, mob})
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[l].groups[g]->coords()[s][k] = s + k;
    // The expected selection is built with GetRefEquivalent, the cursor moving only when a partner
    // is found. Mob's column 3 finds ref group 2, the first of the two on it, 7 finds group 5 and
    // 9 finds group 7; columns 1, 4 and 8 have no partner.
    std::string expectRef(8, '.'), expectMob(6, '.');
    u16 cursor = 0;
    for (u32 g = 0; g < 6; ++g) {
        const u16 partner = GetRefEquivalent(ref, PDB[mob].groups[g]->alignColumn, cursor);
        if (partner == kNoColumn) continue;
        cursor = partner;
        expectRef[partner] = expectMob[g] = '+';
    }
    // All groups have the same coordinates, so every pair is at distance 0 and the columns alone
    // decide the selection.
    gSelectMatchingCutoff = 1.0;
    EXPECT_EQ(DoSelectMatching(ref, mob), 3);
    EXPECT_EQ(Selected(ref), expectRef);
    EXPECT_EQ(Selected(mob), expectMob);
    EXPECT_EQ(expectRef, "..+..+.+");
}

TEST_F(Columns, SpatiallyMatchingPairs) {
    const i16 ref = SequenceLayer("AAAAX"), mob = SequenceLayer("AAAAX");
    for (i16 l : {ref, mob})
        for (u32 g = 0; g < 5; ++g)
            for (u32 s = 0; s < 4; ++s)
                for (int k = 0; k < 3; ++k)
                    PDB[l].groups[g]->coords()[s][k] = g * 4.0 + s + k;
    ResetAlignPos(ref);
    ResetAlignPos(mob);
    // One atom of four moved by 5 gives the square root of 25/4, which is 2.5: outside a cutoff of
    // 2 and inside one of 3.
    PDB[mob].groups[1]->coords()[2][0] += 5.0; // rms 2.5 over four atoms
    // The unknown position is set in both layers, since equal markers must not pass for a distance
    // of 0; RMSfrom2aa answers 9999.9 instead.
    PDB[mob].groups[2]->coords()[0][1] = kUndefinedCoord;
    PDB[ref].groups[2]->coords()[0][1] = kUndefinedCoord;
    PDB[mob].groups[3]->atomCount = 2;
    PDB[ref].groups[4]->flags |= kGroupOXT;
    // Selected beforehand and not matching at 2.0, this group must come out unselected: the
    // matching replaces the old selection.
    PDB[ref].groups[1]->flags |= kGroupSelected;
    gSelectMatchingCutoff = 2.0;
    EXPECT_EQ(DoSelectMatching(ref, mob), 1);
    EXPECT_EQ(Selected(ref), "+....");
    EXPECT_EQ(Selected(mob), "+....");
    EXPECT_NEAR(RMSfrom2aa(ref, mob, 1, 1), 2.5, 1e-12);
    EXPECT_EQ(RMSfrom2aa(ref, mob, 2, 2), 9999.9);
    gSelectMatchingCutoff = 3.0;
    EXPECT_EQ(DoSelectMatching(ref, mob), 2);
    // A layer matched against itself yields no pairs.
    EXPECT_EQ(DoSelectMatching(ref, ref), 0);
    // A cutoff handed over as an argument is used in place of the setting's.
    EXPECT_EQ(DoSelectMatching(ref, mob, 2.0), 1);
    EXPECT_EQ(gSelectMatchingCutoff, 3.0);
}

} // namespace
} // namespace ormex::align_test
