// H-bond detection: donor and acceptor roles, the distance and angle limits of both modes,
// list storage and editing, and the spatial index against the plain search.
#include "model/hbond.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/reset.h"
#include "model/clash.h"
#include "model/hbond_grid.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "pdb_test_util.h"
#include "settings/colors.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing_util::AddTestGroup;
using testing_util::NewTestLayer;

// Builds small layers by hand or loads real entries into the global PDB table, runs detection or
// list editing on them and inspects the hbonds array of the layer. Since that state is global, it
// is reset before and after each test, and tests that loop over cases reset it again so that each
// case starts from an empty table. Editing tests skip detection and write their records through
// Rec and SetList. Comparison tests load one entry twice and run the indexed search on layer 0 and
// the plain one on layer 1, or query an updated grid beside a freshly built one.
class HbondTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAllGlobals(); }
    void TearDown() override { ResetAllGlobals(); }
};

TEST_F(HbondTest, DonorAcceptorRoles) {
    struct Case {
        char element, type;
        u16 flags;
    };
    const Case cases[] = {
        {'N', ' ', kAtomDonor},
        {'N', '2', kAtomDonor},
        {'N', 'B', kAtomDonor | kAtomAcceptor},
        {'N', 'C', kAtomDonor},
        {'N', '_', kAtomDonor},
        {'N', 'A', kAtomAcceptor},
        {'N', '3', kAtomAcceptor},
        {'O', ' ', kAtomAcceptor},
        {'O', 'H', kAtomDonor | kAtomAcceptor},
        {'O', '_', kAtomDonor | kAtomAcceptor},
        {'O', '2', kAtomAcceptor},
        {'S', ' ', kAtomDonor | kAtomAcceptor},
        {'S', 'H', kAtomDonor | kAtomAcceptor},
        {'S', '_', 0},
        {'C', ' ', 0},
        {'N', '*', 0},
    };
    for (const Case &c : cases) {
        // The flags start with an unrelated bit set, so the test also shows that assigning the
        // roles leaves other bits alone.
        u16 f = kAtomSelected;
        UpdateDonorAcceptor(&f, static_cast<u8>(c.element), static_cast<u8>(c.type));
        EXPECT_EQ(f, c.flags | kAtomSelected) << c.element << "'" << c.type << "'";
    }
}

// A donor N and an acceptor O in two single-atom groups (no covalent neighbour, so no
// angle test), d apart.
i16 DonorAcceptorLayer(f64 d) {
    // Returns the index of the new layer, in which the donor is group 0 and the acceptor group 1.
    // The group flags 0x43 include 0x40, the polar bit, without which atoms beyond the backbone
    // slots are not examined.
    i16 l = NewTestLayer();
    AddTestGroup(l, "NH4", kKindHetero, 0x43, 'A', {{" N  ", 0, 0, 0, kAtomDonor, 7}});
    AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", d, 0, 0, kAtomAcceptor, 8}});
    return l;
}

TEST_F(HbondTest, HeavyAtomDistanceLimits) {
    struct Case {
        f64 d;
        int count;
        int named;
    };
    // The cases bracket the limits. 2.2 still counts and 2.19 does not, so the lower limit is
    // inclusive; the colour changes from strong to weak between 3.3 and 3.33, and the upper limit
    // lies between 3.33 and 3.36.
    const Case cases[] = {{3.3, 1, kNamedStrongHbond},
                          {3.33, 1, kNamedWeakHbond},
                          {3.36, 0, 0},
                          {2.19, 0, 0},
                          {2.2, 1, kNamedStrongHbond}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        i16 l = DonorAcceptorLayer(c.d);
        EXPECT_EQ(DetectHbond(l), static_cast<u32>(c.count)) << c.d;
        // ASSERT rather than EXPECT, because hbonds[0] is read next and must exist.
        ASSERT_EQ(PDB[l].nbHbonds, c.count) << c.d;
        if (c.count) {
            const HBondRecord &r = PDB[l].hbonds[0];
            EXPECT_EQ(r.donorGroup, 0);
            EXPECT_EQ(r.acceptorGroup, 1);
            EXPECT_EQ(r.color, gIndexColor[c.named]);
            EXPECT_EQ(r.donorIsHydrogen, 0);
            EXPECT_NEAR(r.distance, c.d, 1e-12);
        }
    }
}

TEST_F(HbondTest, HeavyAtomAngleAtCovalentNeighbours) {
    // N-H...O with the donor's carbon neighbour: a straight line passes, a sharp turn
    // (angle C-N-O of 60 degrees) fails the 90-degree limit.
    for (bool straight : {true, false}) {
        ResetAllGlobals();
        i16 l = NewTestLayer();
        // The bent case puts O at (-1.5, 2.6), still 3.0 from N, so distance cannot be what
        // rejects it. C2 sits at +x from O, which makes the angle N-O-C2 60 degrees as well; in
        // the straight case both angles are 180.
        f64 ox = straight ? 3.0 : 3.0 * std::cos(2 * M_PI / 3),
            oy = straight ? 0.0 : 3.0 * std::sin(2 * M_PI / 3);
        AddTestGroup(l, "LIG", kKindHetero, 0x43, 'A',
                     {{" C1 ", -1.47, 0, 0, 0, 6}, {" N1 ", 0, 0, 0, kAtomDonor, 7}});
        AddTestGroup(l, "LIG", kKindHetero, 0x43, 'A',
                     {{" O1 ", ox, oy, 0, kAtomAcceptor, 8}, {" C2 ", ox + 1.2, oy, 0, 0, 6}});
        // Two groups whose covalent neighbours make the angles: only the straight one counts.
        EXPECT_EQ(DetectHbond(l), straight ? 1u : 0u);
    }
}

TEST_F(HbondTest, HydrogenModeDistanceAndAngle) {
    for (f64 angle : {150.0, 110.0}) {
        ResetAllGlobals();
        i16 l = NewTestLayer();
        // N at the origin, its hydrogen at (1, 0, 0); O 2.78 from H at the given N-H-O angle.
        const f64 t = (180.0 - angle) * M_PI / 180.0;
        // O is placed from H, not from N, so that H...O stays 2.78 while the angle varies. At 150
        // degrees N and O are 3.68 apart, too far for the heavy-atom limits, yet a bond is
        // expected. At 110 degrees they are 3.26 apart, which those limits would accept, yet none
        // is. Both cases therefore fail if detection falls back to heavy atoms.
        const f64 ox = 1.0 + 2.78 * std::cos(t), oy = 2.78 * std::sin(t);
        AddTestGroup(l, "NH4", kKindHetero, 0x43, 'A', {{" N  ", 0, 0, 0, kAtomDonor, 7}});
        AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", ox, oy, 0, kAtomAcceptor, 8}});
        LayerRecord &L = PDB[l];
        L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(1, sizeof(HydrogenRecord)));
        L.hydrogenCapacity = 1;
        // The record below belongs to group 0, the donor. Count and capacity are set by hand
        // because the table is filled without the library.
        L.nbHydrogens = 1;
        L.hydrogens[0] = HydrogenRecord{0, 0, {' ', 'H', ' ', ' '}, 1.0, 0.0, 0.0, ' ', 0, 0, 0};
        u32 n = DetectHbond(l);
        if (angle == 150.0) {
            ASSERT_EQ(n, 1u);
            const HBondRecord &r = L.hbonds[0];
            EXPECT_EQ(r.donorIsHydrogen, 1);
            EXPECT_EQ(r.donorAtom, 0);                        // hydrogen-table index
            EXPECT_EQ(r.color, gIndexColor[kNamedWeakHbond]); // 2.78 > 2.76
            EXPECT_NEAR(r.distance, 2.78, 1e-9);
        } else {
            EXPECT_EQ(n, 0u);
        }
    }
}

TEST_F(HbondTest, NonPolarResidueOffersOnlyItsBackbone) {
    // A side-chain acceptor of a residue without flag 0x40 is not examined.
    i16 l = NewTestLayer();
    AddTestGroup(l, "NH4", kKindHetero, 0x43, 'A', {{" N  ", 0, 0, 0, kAtomDonor, 7}});
    // O5 stands in slot 4, the first one after the backbone slots, and is 3.0 from the donor. The
    // carbons are 20 or more away, so they play no part.
    AddTestGroup(l, "XXX", kKindHetero, 0x3, 'A',
                 {{" C1 ", 20, 0, 0, 0, 6},
                  {" C2 ", 21, 0, 0, 0, 6},
                  {" C3 ", 22, 0, 0, 0, 6},
                  {" C4 ", 23, 0, 0, 0, 6},
                  {" O5 ", 3.0, 0, 0, kAtomAcceptor, 8}});
    EXPECT_EQ(DetectHbond(l), 0u);
    // Same geometry, with the polar bit as the one change: the bond now appears, which shows that
    // the bit and not the distance held it back.
    PDB[l].groups[1]->flags |= kGroupPolar;
    EXPECT_EQ(DetectHbond(l), 1u);
}

// Fields not set here are zero, so the donor is a heavy atom unless a test sets donorIsHydrogen.
HBondRecord Rec(u16 d, u16 a) {
    HBondRecord r{};
    r.donorGroup = d;
    r.acceptorGroup = a;
    r.shown = 1;
    return r;
}

// Replaces the list of the layer with the given records. HbondListMakeRoom must come before each
// write, as it provides the slot; it does not raise nbHbonds, so the count is advanced here.
void SetList(i16 l, const std::vector<HBondRecord> &recs) {
    HbondListFree(l);
    for (const HBondRecord &r : recs) {
        ASSERT_EQ(HbondListMakeRoom(l), 0);
        PDB[l].hbonds[PDB[l].nbHbonds++] = r;
    }
}

TEST_F(HbondTest, RemovalKeepsOrderAndTrims) {
    i16 l = NewTestLayer();
    for (int g = 0; g < 12; ++g)
        AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", 10.0 * g, 0, 0, 0, 8}});
    SetList(l, {Rec(1, 2), Rec(5, 3), Rec(2, 4), Rec(6, 7)});
    // Group 5 is the donor of the second record alone. The later records must close the gap
    // without changing their order.
    RemoveHbondsFromGroup(l, 5);
    ASSERT_EQ(PDB[l].nbHbonds, 3);
    EXPECT_EQ(PDB[l].hbonds[0].donorGroup, 1);
    EXPECT_EQ(PDB[l].hbonds[1].donorGroup, 2);
    EXPECT_EQ(PDB[l].hbonds[2].donorGroup, 6);
    // Room is kept in blocks of eight: three records need 8 x (3 / 8 + 1) = 8 slots with integer
    // division.
    EXPECT_EQ(PDB[l].hbondCapacity, 8u);
    // Nine records (block of 16); deleting the last one shrinks the block to 8.
    std::vector<HBondRecord> nine;
    for (int i = 0; i < 8; ++i)
        nine.push_back(Rec(0, 1));
    nine.push_back(Rec(10, 11));
    SetList(l, nine);
    EXPECT_EQ(PDB[l].hbondCapacity, 16u);
    // Group 11 appears only as an acceptor, so removal has to look at both ends of a record.
    RemoveHbondsFromGroup(l, 11);
    EXPECT_EQ(PDB[l].nbHbonds, 8);
    // Eight records fill a block exactly, and 8 / 8 + 1 = 2 blocks keeps 16 slots, so there is
    // still room for another record.
    EXPECT_EQ(PDB[l].hbondCapacity, 16u); // 8 x (8 / 8 + 1)
    SetList(l, {Rec(3, 4)});
    RemoveHbondsFromGroup(l, 3);
    EXPECT_EQ(PDB[l].nbHbonds, 0);
    // An emptied list gives up its block altogether, so code that reads hbonds must go by nbHbonds
    // and not expect a pointer.
    EXPECT_EQ(PDB[l].hbonds, nullptr);
}

TEST_F(HbondTest, RemovingHydrogensRenumbersTheirRecords) {
    i16 l = NewTestLayer();
    for (int g = 0; g < 3; ++g)
        AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", 5.0 * g, 0, 0, 0, 8}});
    LayerRecord &L = PDB[l];
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(4, sizeof(HydrogenRecord)));
    L.hydrogenCapacity = 4;
    L.nbHydrogens = 4;
    // Hydrogens 1 and 2 belong to group 1. Removing them leaves old entries 0 and 3, which become
    // 0 and 1.
    const u16 groups[4] = {0, 1, 1, 2};
    for (int k = 0; k < 4; ++k)
        L.hydrogens[k].group = groups[k];
    // The four records cover the possible outcomes: a keeps its index, b goes with its hydrogen, c
    // must be renumbered, and heavy stays although its donor is group 1, because that donor is not
    // a hydrogen.
    HBondRecord a = Rec(0, 2), b = Rec(1, 0), c = Rec(2, 0), heavy = Rec(1, 2);
    a.donorIsHydrogen = b.donorIsHydrogen = c.donorIsHydrogen = 1;
    // For a hydrogen donor, donorAtom is an index into the hydrogen table of the layer and not a
    // slot in the group, which is why deleting hydrogens invalidates it.
    a.donorAtom = 0;
    b.donorAtom = 2; // a hydrogen of group 1
    c.donorAtom = 3;
    SetList(l, {a, b, c, heavy});
    RemoveHFromGroup(l, 1);
    ASSERT_EQ(L.nbHydrogens, 2);
    EXPECT_EQ(L.hydrogens[1].group, 2);
    ASSERT_EQ(L.nbHbonds, 3);
    EXPECT_EQ(L.hbonds[0].donorAtom, 0);
    EXPECT_EQ(L.hbonds[1].donorAtom, 1); // was 3
    EXPECT_EQ(L.hbonds[1].donorGroup, 2);
    EXPECT_EQ(L.hbonds[2].donorIsHydrogen, 0);
    EXPECT_TRUE(L.flags & kLayerRecomputeH);
}

TEST_F(HbondTest, Look4HbndsReplacesTheGroupRecords) {
    i16 l = DonorAcceptorLayer(3.0);
    AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", -3.0, 0, 0, kAtomAcceptor, 8}});
    u16 nh = 0, nc = 0;
    Look4Hbnds(l, 0, 1, &nh, &nc);
    // The donor at the origin has one acceptor at +3.0 and another at -3.0.
    EXPECT_EQ(nh, 2);
    ASSERT_EQ(PDB[l].nbHbonds, 2);
    // A copy is needed because the second call rewrites the list this would otherwise point into.
    std::vector<HBondRecord> first(PDB[l].hbonds, PDB[l].hbonds + 2);
    nh = nc = 0;
    Look4Hbnds(l, 0, 1, &nh, &nc);
    // Still two: the group's old records are dropped before new ones are added. Without that the
    // second call would leave four.
    ASSERT_EQ(PDB[l].nbHbonds, 2);
    EXPECT_EQ(std::memcmp(first.data(), PDB[l].hbonds, 2 * sizeof(HBondRecord)), 0);
    EXPECT_EQ(GetHbondCountOfGroup(l, 0, 'x', 'y'), 2u);
    EXPECT_EQ(GetHbondCountOfGroup(l, 0, 'b', 'b'), 0u);
}

TEST_F(HbondTest, ShowFilters) {
    i16 l = NewTestLayer();
    for (int g = 0; g < 4; ++g)
        AddTestGroup(l, "HOH", kKindHetero, 0x43, 'A', {{" O  ", 5.0 * g, 0, 0, 0, 8}});
    SetList(l, {Rec(0, 1), Rec(2, 3)});
    // Group 1 is the acceptor of the first record. A selected group at either end is enough, and
    // its partner, group 0, is shown with it.
    PDB[l].groups[1]->flags |= kGroupSelected;
    ShowOnlySomeHbonds(l);
    EXPECT_EQ(PDB[l].hbonds[0].shown, 1);
    EXPECT_EQ(PDB[l].hbonds[1].shown, 0);
    ShowOnlyGroupsHbondedToSelection(l);
    EXPECT_TRUE(PDB[l].groups[0]->flags & kGroupShown);
    EXPECT_TRUE(PDB[l].groups[1]->flags & kGroupShown);
    EXPECT_FALSE(PDB[l].groups[2]->flags & kGroupShown);
    EXPECT_FALSE(PDB[l].groups[3]->flags & kGroupShown);
}

// Compares record by record, so a different order counts as a difference. Distances are compared
// exactly, which holds only if both searches compute them with the same arithmetic. The shown
// field is not compared.
bool SameList(i16 a, i16 b) {
    if (PDB[a].nbHbonds != PDB[b].nbHbonds) return false;
    for (u32 i = 0; i < PDB[a].nbHbonds; ++i) {
        const HBondRecord &x = PDB[a].hbonds[i], &y = PDB[b].hbonds[i];
        if (x.donorGroup != y.donorGroup || x.acceptorGroup != y.acceptorGroup ||
            x.donorAtom != y.donorAtom || x.acceptorAtom != y.acceptorAtom || x.color != y.color ||
            x.distance != y.distance || x.donorIsHydrogen != y.donorIsHydrogen)
            return false;
    }
    return true;
}

// The spatial index finds exactly the records of the plain search, in the same order.
TEST_F(HbondTest, IndexedSearchEqualsPlainSearchOnRealEntries) {
    for (const char *entry : {"1hel", "1ejg", "2hhb"}) {
        ResetAllGlobals();
        std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry + ".pdb.gz";
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << entry;
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1) << entry;
        u32 indexed = DetectHbond(0);
        u32 plain = DetectHbondPlain(1);
        // Guards against two empty lists passing as equal.
        EXPECT_GT(indexed, 20u) << entry;
        EXPECT_EQ(indexed, plain) << entry;
        EXPECT_TRUE(SameList(0, 1)) << entry;
        // Clash selection, with and without storing, whole or backbone only.
        for (u8 backboneOnly : {0, 1}) {
            for (u8 store : {0, 1}) {
                // Both layers go through the same sequence of calls, so whatever one call leaves
                // behind is the same for the next on either side.
                EXPECT_EQ(SelectClashes(0, store, 1, backboneOnly),
                          SelectClashesPlain(1, store, 1, backboneOnly));
                EXPECT_TRUE(SameList(0, 1)) << entry;
                // Selection works through the groups, so equal return values are not enough: flags
                // and firstSerial of each group must agree too.
                for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
                    ASSERT_EQ(PDB[0].groups[g]->flags, PDB[1].groups[g]->flags)
                        << entry << " group " << g;
                    ASSERT_EQ(PDB[0].groups[g]->firstSerial, PDB[1].groups[g]->firstSerial)
                        << entry << " " << g;
                }
            }
        }
        // One group at a time, against every other.
        GroupGrid grid;
        grid.Build(LayerGridSource(PDB[0]));
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            u16 f1 = 0, f2 = 0;
            i16 s1 = 0, s2 = 0;
            // The two calls differ in the last argument alone. A null grid means the plain search
            // over the given range of groups.
            DetectHbndsForOneGroupIndexed(0, static_cast<u16>(g), 0, PDB[0].nbGroups, nullptr,
                                          nullptr, &f1, &grid);
            DetectHbndsForOneGroupIndexed(0, static_cast<u16>(g), 0, PDB[0].nbGroups, nullptr,
                                          nullptr, &f2, nullptr);
            DetectClashForOneGroupIndexed(0, static_cast<u16>(g), 0, PDB[0].nbGroups, nullptr,
                                          nullptr, &s1, &grid);
            DetectClashForOneGroupIndexed(0, static_cast<u16>(g), 0, PDB[0].nbGroups, nullptr,
                                          nullptr, &s2, nullptr);
            ASSERT_EQ(f1, f2) << entry << " group " << g;
            ASSERT_EQ(s1, s2) << entry << " group " << g;
        }
    }
}

// Groups moved after the grid was built and re-read one by one: every query answers what a
// grid built afresh answers (moved into other cells, far out, back again, made undefined).
TEST_F(HbondTest, GridUpdatedAfterMovesAnswersAsAFreshGrid) {
    std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    LayerRecord &L = PDB[0];
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    // Moves the atoms of one group and then calls Update for it. The order matters, since the grid
    // reads the positions at the time of the call.
    auto shift = [&](u32 g, f64 dx, f64 dy, f64 dz) {
        GroupRecord *G = L.groups[g];
        for (u16 s = 0; s < G->atomCount; ++s) {
            G->coords()[s][0] += dx;
            G->coords()[s][1] += dy;
            G->coords()[s][2] += dz;
        }
        grid.Update(LayerGridSource(L), g);
    };
    const f64 moves[][3] = {{9, 0, 0}, {0, -17, 3}, {4e7, 0, 0}, {0, 0, 25}, {-2, 2, -2}};
    // Groups 3, 7, ... 59 are fifteen in number, and g % 5 runs through 3, 2, 1, 0, 4, so each of
    // the five moves is used three times. Group 7 gets the one of 4e7.
    for (u32 g = 3; g < 60; g += 4)
        shift(g, moves[g % 5][0], moves[g % 5][1], moves[g % 5][2]);
    // Reverses the moves of groups 3, 7, 11, 15 and 19. Group 7 returns only to within about 1e-8,
    // as doubles near 4e7 are that far apart; this does no harm, because the fresh grid is built
    // from the same coordinates.
    for (u32 g = 3; g < 20; g += 4) // some back where they were
        shift(g, -moves[g % 5][0], -moves[g % 5][1], -moves[g % 5][2]);
    shift(7, 0, 0, 0); // twice in a row in the same place
    // An undefined x is enough to leave an atom without a position. With none left, the group must
    // vanish from the grid's answers, and the query loop below skips it.
    for (u16 s = 0; s < L.groups[11]->atomCount; ++s)
        L.groups[11]->coords()[s][0] = kUndefinedCoord;
    grid.Update(LayerGridSource(L), 11);
    // Side chains stretched about their CA (the group stays in its cell, its sphere grows),
    // as a side-chain placement does.
    for (u32 g = 41; g < 70; g += 3) {
        GroupRecord *G = L.groups[g];
        // Slot 1 is the centre of the stretch and a pointer into the same array. The loop starts
        // at slot 4, so the centre does not move while it is in use. An atom 1.5 from it ends up
        // 3.75 away.
        const f64 *ca = G->coords()[1];
        for (u16 s = 4; s < G->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                G->coords()[s][k] = ca[k] + 2.5 * (G->coords()[s][k] - ca[k]);
        grid.Update(LayerGridSource(L), g);
    }
    GroupGrid fresh;
    fresh.Build(LayerGridSource(L));
    std::vector<u32> a, b;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        f64 lo[3], hi[3];
        if (!DefinedBox(L, static_cast<u16>(g), 0, L.groups[g]->atomCount, lo, hi)) continue;
        for (f64 cutoff : {0.0, 3.5, 12.0}) {
            grid.Candidates(lo, hi, cutoff, a);
            fresh.Candidates(lo, hi, cutoff, b);
            // The vectors must match in order as well as in content, since the order of candidates
            // decides the order of the records found.
            ASSERT_EQ(a, b) << "group " << g << " cut-off " << cutoff;
        }
    }
}

// A grid built while no group has a position, then given the groups one at a time (as a
// model build places its residues): its moved groups are looked up by cell, and every query
// answers what a grid built afresh answers.
TEST_F(HbondTest, GridFilledOneGroupAtATimeAnswersAsAFreshGrid) {
    std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    LayerRecord &L = PDB[0];
    std::vector<std::vector<f64>> kept(L.nbGroups);
    for (u32 g = 0; g < L.nbGroups; ++g) {
        GroupRecord *G = L.groups[g];
        // Copies the coordinates as one flat run of 3 x atomCount values before x is overwritten,
        // so that they can be put back group by group later.
        kept[g].assign(&G->coords()[0][0], &G->coords()[0][0] + 3u * G->atomCount);
        for (u16 s = 0; s < G->atomCount; ++s)
            G->coords()[s][0] = kUndefinedCoord;
    }
    GroupGrid grid;
    grid.Build(LayerGridSource(L));
    std::vector<u32> a, b;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        std::copy(kept[g].begin(), kept[g].end(), &L.groups[g]->coords()[0][0]);
        grid.Update(LayerGridSource(L), g);
        // Compares after groups 15, 31, 47 and so on, and after the last one. Building a fresh
        // grid and querying the groups placed so far at each step would make the cost grow with
        // the square of the group count.
        if (g % 16 != 15 && g + 1 != L.nbGroups) continue;
        GroupGrid fresh;
        fresh.Build(LayerGridSource(L));
        // Groups beyond g have no position yet, so they cannot be queried, but they must not turn
        // up as candidates either.
        for (u32 q = 0; q <= g; ++q) {
            f64 lo[3], hi[3];
            if (!DefinedBox(L, static_cast<u16>(q), 0, L.groups[q]->atomCount, lo, hi)) continue;
            for (f64 cutoff : {0.0, 3.5, 12.0}) {
                grid.Candidates(lo, hi, cutoff, a);
                fresh.Candidates(lo, hi, cutoff, b);
                ASSERT_EQ(a, b) << "after " << g << " query " << q << " cut-off " << cutoff;
            }
        }
    }
}

TEST_F(HbondTest, HydrogenModeIndexedEqualsPlain) {
    // 1ejg carries hydrogens: the whole-layer search runs in hydrogen mode.
    std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ejg.pdb.gz";
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    // Without hydrogens both searches would work on heavy atoms and still agree, so their presence
    // is checked first.
    ASSERT_GT(PDB[0].nbHydrogens, 100);
    u32 a = DetectHbond(0), b = DetectHbondPlain(1);
    EXPECT_GT(a, 20u);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(SameList(0, 1));
    // In hydrogen mode no record may have a heavy atom as its donor, even where a heavy-atom pair
    // would meet the distance limits.
    for (u32 i = 0; i < PDB[0].nbHbonds; ++i)
        EXPECT_EQ(PDB[0].hbonds[i].donorIsHydrogen, 1);
}

} // namespace
} // namespace ormex
