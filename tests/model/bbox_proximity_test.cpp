// Proximity selections: near the selection, between chains, between layers; the spatial
// index against the comparison of every pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/bbox.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/transform.h"
#include "pdb_load_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AddTestGroup;
using testing_util::NewTestLayer;

// Searches run on layers of hand-placed atoms, where the gaps between groups are known exactly,
// and then on real entries, where the indexed search must match the plain one. Inputs go in
// through globals (radius, action, all-layers switch, control layer), and results come back as a
// return value and as changed group flags. A search therefore also sees what the previous one left
// behind. TearDown puts the index switch back on, because the comparison test turns it off.
class ProximityTest : public testing_util::LoadTest {
  protected:
    void TearDown() override {
        gProximityUsesIndex = true;
        LoadTest::TearDown();
    }
};

// The backbone lies along x from N at x to O at x + 3, with CB 1.5 above CA. Two residues placed s
// apart thus leave s - 3 between the O of one and the N of the next: 3.5 gives 0.5, 4.5 gives 1.5.
u16 Res(i16 l, char chain, f64 x, u8 kind = 'A') {
    return AddTestGroup(l, "ALA", kind, 0x1, chain,
                        {{" N  ", x, 0, 0, 0, 7},
                         {" CA ", x + 1, 0, 0, 0, 6},
                         {" C  ", x + 2, 0, 0, 0, 6},
                         {" O  ", x + 3, 0, 0, 0, 8},
                         {" CB ", x + 1, 1.5, 0, 0, 6}});
}

TEST_F(ProximityTest, RadiusZeroReselectsTheSelection) {
    i16 l = NewTestLayer();
    for (int k = 0; k < 4; ++k)
        Res(l, 'A', 3.5 * k); // each O 0.5 from the next N
    PDB[l].groups[1]->flags |= kGroupSelected;
    PDB[l].groups[3]->flags |= kGroupSelected;
    gViewSphereRadius = 0.0;
    gLastGetRealButtonState = 2;
    EXPECT_EQ(DisplayGroupRadius(0), 0);
    for (int g = 0; g < 4; ++g) {
        const u32 f = PDB[l].groups[g]->flags;
        EXPECT_EQ((f & kGroupSelected) != 0, g == 1 || g == 3) << g;
        EXPECT_EQ((f & kGroupSavedSelection) != 0, (f & kGroupSelected) != 0) << g;
    }
    // Radius 0.4 finds no neighbour; 0.6 finds the neighbours of groups 1 and 3.
    gViewSphereRadius = 0.4;
    gLastGetRealButtonState = 2;
    EXPECT_EQ(DisplayGroupRadius(0), 0);
    EXPECT_FALSE(PDB[l].groups[0]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[l].groups[2]->flags & kGroupSelected);
    // The search starts from the selection the last call left, still groups 1 and 3. Group 0
    // touches 1, and group 2 touches both, so all four end up selected.
    gViewSphereRadius = 0.6;
    EXPECT_EQ(DisplayGroupRadius(0), 0);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(PDB[l].groups[g]->flags & kGroupSelected) << g;
}

TEST_F(ProximityTest, SideChainsOnlyIgnoresHeteroCentres) {
    i16 l = NewTestLayer();
    Res(l, 'A', 0);
    AddTestGroup(l, "LIG", kKindHetero, 0x43, 'A', {{" C1 ", 1, 2.5, 0, 0, 6}});
    PDB[l].groups[1]->flags |= kGroupSelected;
    gViewSphereRadius = 5.0;
    gLastGetRealButtonState = 3;
    // C1 is 1.0 from the CB, well inside the radius of 5.0, so distance is not what stops the
    // match. With 0x2 the only selected group, a hetero one, gives no centre to search from, and
    // the call returns 1 instead of 0.
    EXPECT_EQ(DisplayGroupRadius(0x2), 1);
    EXPECT_FALSE(PDB[l].groups[0]->flags & kGroupSelected);
    // Shown mode: both bits 0x1 and 0x2 on what is found.
    gLastGetRealButtonState = 0;
    EXPECT_EQ(DisplayGroupRadius(0), 0);
    EXPECT_EQ(PDB[l].groups[0]->flags & 0x3u, 0x3u);
}

TEST_F(ProximityTest, ChainContacts) {
    i16 l = NewTestLayer();
    Res(l, 'A', 0);
    Res(l, 'A', 4.5); // same chain: never paired
    Res(l, 'B', 9.0); // 1.5 from the O of the second
    // This water is 1.0 from the CB of the first residue and in another chain, yet neither group
    // counts as a contact: the first residue ends with no shown bits at all.
    AddTestGroup(l, "HOH", kKindHetero, 0x20043, 'C', {{" O  ", 1, 2.5, 0, 0, 8}});
    gViewSphereRadius = 2.0;
    gLastGetRealButtonState = 1;
    for (int g = 0; g < 4; ++g)
        PDB[l].groups[g]->flags |= kGroupShown;
    // Action 1 also hides what it does not find: every group starts shown, and only the pair
    // across chains A and B, 1.5 apart, keeps bit 0x1.
    EXPECT_EQ(DoSelectClose2OtherChain(0), 0);
    const u32 expect[4] = {0, 0x3, 0x3, 0x2}; // the water keeps its side-chain bit
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(PDB[l].groups[g]->flags & 0x3u, expect[g]) << g;
}

TEST_F(ProximityTest, LayerContacts) {
    i16 a = NewTestLayer();
    Res(a, 'A', 0);
    i16 b = NewTestLayer();
    Res(b, 'A', 100);
    // A 40 A long hetero group of layer 2 whose far end touches layer 0's residue.
    i16 c = NewTestLayer();
    // C2 is 1.0 from the O at x = 3, while C1 is about 37 away from it. The group is found only if
    // the search looks at all its atoms and does not judge it by its first one.
    AddTestGroup(c, "LIG", kKindHetero, 0x43, 'A',
                 {{" C1 ", 40, 0, 5, 0, 6}, {" C2 ", 3, 1.0, 0, 0, 6}});
    gViewSphereRadius = 1.5;
    gLastGetRealButtonState = 2;
    gLastGetRealActForAllLayers = 0;
    currentControlLayer = 0;
    EXPECT_EQ(DoSelectClose2OtherLayer(0), 1);
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupSelected);
    EXPECT_TRUE(PDB[2].groups[0]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[1].groups[0]->flags & kGroupSelected);
    gLastGetRealActForAllLayers = 1;
    // Layers 0 and 2 still give one pair with all layers acting, so the contact is not counted
    // once from each side.
    EXPECT_EQ(DoSelectClose2OtherLayer(0), 1);
    (void)b;
}

// The action given to the layer search is the one done, whatever the proximity settings
// say, and the settings stay as they were.
TEST_F(ProximityTest, AGivenLayerActionOverTheSettings) {
    i16 a = NewTestLayer();
    Res(a, 'A', 0);
    i16 b = NewTestLayer();
    Res(b, 'A', 5.0);        // its N 2 A from layer 0's O
    gViewSphereRadius = 1.0; // too short for the pair
    gLastGetRealButtonState = 0;
    gLastGetRealActForAllLayers = 1;
    currentControlLayer = a;
    struct Case {
        ProximityAction action;
        i32 pairs;
        u32 bits; // on both groups
    };
    // The gap is 2.0, so 2.5 finds the pair and 1.5 does not. The global radius of 1.0 would miss
    // it every time, which shows that the radius passed in is the one used.
    const Case cases[] = {
        {{2, false, 2.5, b}, 1, kGroupSelected},
        {{1, true, 2.5, a}, 1, kGroupShown | kGroupSideChainShown},
        {{2, false, 1.5, b}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.radius);
        // Bits set by one case would otherwise still be there for the next, and the last case
        // expects none.
        for (i16 l : {a, b})
            PDB[l].groups[0]->flags &= ~(kGroupSelected | kGroupShown | kGroupSideChainShown);
        EXPECT_EQ(SelectClose2OtherLayer(c.action), c.pairs);
        // The side-chain bit is masked out on both sides; only the selected and shown bits are
        // compared.
        for (i16 l : {a, b})
            EXPECT_EQ(PDB[l].groups[0]->flags & (kGroupSelected | kGroupShown),
                      c.bits & (kGroupSelected | kGroupShown))
                << l;
    }
    EXPECT_EQ(gViewSphereRadius, 1.0);
    EXPECT_EQ(gLastGetRealButtonState, 0);
    EXPECT_EQ(gLastGetRealActForAllLayers, 1);
    EXPECT_EQ(currentControlLayer, a);
}

// Flags are listed layer by layer, then group by group. The restore loop in the comparison test
// walks the same order with a single counter, so the two must change together. nbLayer is the
// index of the last layer, hence the <=.
std::vector<u32> Flags() {
    std::vector<u32> f;
    for (i16 l = 0; l <= nbLayer; ++l)
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            f.push_back(PDB[l].groups[g]->flags);
    return f;
}

TEST_F(ProximityTest, IndexedEqualsPlainOnRealEntries) {
    const std::string hb = std::string(ORMEX_FIXTURES) + "/pdb/2hhb.pdb.gz";
    const std::string ly = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(hb.c_str(), nullptr, 0), 1);
    ASSERT_EQ(LoadPdbLayers(ly.c_str(), nullptr, 0), 1);
    ASSERT_EQ(LoadPdbLayers(ly.c_str(), nullptr, 0), 1);
    // The second lysozyme moved 20 A: the two copies touch at some groups only.
    Matrix53 m;
    LoadIndentityMatrix53(m);
    m[4][0] = 20.0;
    MatrixTransformLayer(2, &m, 0);
    for (u32 g = 0; g < PDB[0].nbGroups; g += 7)
        PDB[0].groups[g]->flags |= kGroupSelected;
    // Searches overwrite the selection that the radius search starts from, so each run restores
    // this snapshot first. Without it, the plain run would begin from the indexed run's result.
    const std::vector<u32> start = Flags();
    auto run = [&](bool indexed, int which, u16 action, u8 all) {
        // Every search starts from the same flags.
        size_t k = 0;
        for (i16 l = 0; l <= nbLayer; ++l)
            for (u32 g = 0; g < PDB[l].nbGroups; ++g)
                PDB[l].groups[g]->flags = start[k++];
        gProximityUsesIndex = indexed;
        gLastGetRealButtonState = static_cast<i16>(action);
        gLastGetRealActForAllLayers = all;
        currentControlLayer = 0;
        i32 r = which == 0   ? DisplayGroupRadius(0)
                : which == 1 ? DoSelectClose2OtherChain(0)
                             : DoSelectClose2OtherLayer(0);
        return std::make_pair(r, Flags());
    };
    for (f64 radius : {3.0, 6.0}) {
        gViewSphereRadius = radius;
        for (int which = 0; which < 3; ++which)
            for (u16 action = 0; action < 4; ++action)
                for (u8 all : {0, 1}) {
                    // Both the return value and every group's flags are compared, since equal
                    // counts could still hide different groups. Two radii, three searches, four
                    // actions and two all-layers settings make 48 comparisons.
                    auto x = run(true, which, action, all);
                    auto y = run(false, which, action, all);
                    EXPECT_EQ(x.first, y.first)
                        << radius << " " << which << " " << action << " " << int(all);
                    EXPECT_TRUE(x.second == y.second)
                        << radius << " " << which << " " << action << " " << int(all);
                }
    }
    gViewSphereRadius = 4.0;
    // Two searches that found nothing would also agree; this makes sure the moved copy and its
    // neighbours really do touch.
    EXPECT_GT(run(true, 2, 2, 1).first, 10);
}

} // namespace
} // namespace ormex
