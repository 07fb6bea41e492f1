// Pharmacophore points of constructed groups (rings, donors, acceptors) and the matching of
// pharmacophore queries against a compound library: a query made from one compound of
// ligs3d.sdf finds that compound, moved, best.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ligand_fixture.h"
#include "measure/pharmacophore.h"
#include "pick_fixture.h"

namespace ormex::testing {
namespace {

// The tests lay out groups atom by atom, turn them into pharmacophore points with
// IdentifyPharmacophores and read the result from the shared table pharm, which describes one
// group at a time. The matching tests put candidate groups in one layer and query groups in
// another, run PharmacophoreMatch and parse the list it leaves. In a query group each atom is one
// point and its element number states the kind wanted: 6 carbon, 7 donor, 8 acceptor, 15 ring
// centre. Layers must be added in ascending order, because a layer number at or below nbLayer is
// taken as already allocated.
struct A {
    const char *name;
    u16 element;
    f64 x, y, z;
};

// A layer group built from atoms and bonds (pairs of slots).
class PharmTest : public LigandTest {
  protected:
    static u16 AddGroup(i16 layer, const char *name, const std::vector<A> &atoms,
                        const std::vector<std::pair<u16, u16>> &bonds) {
        // Only a layer above nbLayer is created here. A second call for the same layer appends its
        // group to the ones already there, which is how the tests get several candidates or
        // queries.
        if (nbLayer < layer) {
            nbLayer = layer;
            ResetLayerInfos(layer);
            EXPECT_EQ(AllocateMemoryForNewLayer(layer), 0);
            std::snprintf(PDB[layer].name, sizeof PDB[layer].name, "layer%d", layer);
        }
        LayerRecord &L = PDB[layer];
        const u16 g = L.nbGroups;
        const u32 n = static_cast<u32>(atoms.size());
        GroupRecord *G = NewGroupRecord(n);
        G->kind = kKindHetero;
        G->flags = kGroupShown;
        std::snprintf(G->name, sizeof G->name, "%s", name);
        G->atomCount = static_cast<u16>(n);
        // Zeroed memory leaves every atom field not set below at 0. The extra record keeps the
        // request above zero bytes for a group without atoms.
        L.atoms[g] = static_cast<AtomRecord *>(std::calloc(n + 1, sizeof(AtomRecord)));
        for (u32 s = 0; s < n; ++s) {
            G->coords()[s][0] = atoms[s].x;
            G->coords()[s][1] = atoms[s].y;
            G->coords()[s][2] = atoms[s].z;
            L.atoms[g][s].element = atoms[s].element;
            std::snprintf(L.atoms[g][s].name, 5, "%s", atoms[s].name);
        }
        // Without bonds the group keeps the bond fields that NewGroupRecord gave it. Otherwise the
        // capacity equals the number of pairs, so the loop fills the array exactly, and g is
        // stored in each bond because both slots lie in this group.
        if (!bonds.empty()) {
            G->bonds = static_cast<BondRecord *>(std::calloc(bonds.size(), sizeof(BondRecord)));
            G->bondCapacity = static_cast<u16>(bonds.size());
            for (const auto &[a, b] : bonds)
                G->bonds[G->bondCount++] = BondRecord{a, b, g, 0, 0};
        }
        // The index g was taken before the count is raised, so it stays valid as the return value
        // and the next group goes to g + 1.
        L.groups[g] = G;
        L.nbGroups = static_cast<u16>(g + 1);
        return g;
    }
    // A regular ring of n carbons of side `side` in the xy plane, centred on (cx, cy, 0),
    // bonded in order, each with a hydrogen 1.08 A further out.
    static void Ring(std::vector<A> &atoms, std::vector<std::pair<u16, u16>> &bonds, u32 n,
                     f64 side, f64 cx, f64 cy) {
        // Slots already in the list shift the whole ring, so several rings can share one group.
        // After a six-ring with its hydrogens, first is 12 for the next ring.
        const u16 first = static_cast<u16>(atoms.size());
        // The circumradius that gives neighbours the distance side: for n = 6 and side 1.4 it is
        // 1.4 / (2 * 0.5) = 1.4, for n = 5 about 1.19.
        const f64 r = side / (2 * std::sin(M_PI / n));
        for (u32 k = 0; k < n; ++k) {
            const f64 a = 2 * M_PI * k / n;
            atoms.push_back({"C", 6, cx + r * std::cos(a), cy + r * std::sin(a), 0});
        }
        // Hydrogens follow all the carbons, so carbon k is slot first + k and its hydrogen slot
        // first + n + k.
        for (u32 k = 0; k < n; ++k) {
            const f64 a = 2 * M_PI * k / n;
            atoms.push_back(
                {"H", 1, cx + (r + 1.08) * std::cos(a), cy + (r + 1.08) * std::sin(a), 0});
            // The remainder closes the ring: in a six-ring from slot 0 the last carbon, 5, is
            // bonded to (5 + 1) % 6 = 0.
            bonds.push_back({static_cast<u16>(first + k), static_cast<u16>(first + (k + 1) % n)});
            bonds.push_back({static_cast<u16>(first + k), static_cast<u16>(first + n + k)});
        }
    }
    static u32 Count(u32 kind) {
        u32 n = 0;
        for (u32 k = 0; k < pharm.count; ++k)
            n += pharm.kinds[k] == kind;
        return n;
    }
};

TEST_F(PharmTest, IdealBenzeneGivesOneRingCentreAndSixCarbons) {
    std::vector<A> atoms;
    std::vector<std::pair<u16, u16>> bonds;
    Ring(atoms, bonds, 6, 1.4, 3, -2);
    const u16 g = AddGroup(0, "BNZ", atoms, bonds);
    IdentifyPharmacophores(0, g);
    EXPECT_STREQ(pharm.groupName, "BNZ");
    // One ring centre and six carbons; the six hydrogens add nothing.
    ASSERT_EQ(pharm.count, 7u);
    EXPECT_EQ(pharm.aromatics, 1u);
    EXPECT_EQ(pharm.carbons, 6u);
    EXPECT_EQ(pharm.kinds[0], kPharmAromatic) << "rings are found first";
    EXPECT_NEAR(pharm.positions[0][0], 3, 1e-9);
    EXPECT_NEAR(pharm.positions[0][1], -2, 1e-9);
    EXPECT_NEAR(pharm.positions[0][2], 0, 1e-9);
    // The centre's point refers to all six ring atoms, although its position is none of theirs.
    EXPECT_EQ(pharm.atoms[0].count, 6u);
}

TEST_F(PharmTest, DistortedSixRingsAndFiveRingsAreNoAromaticCentres) {
    std::vector<A> atoms;
    std::vector<std::pair<u16, u16>> bonds;
    Ring(atoms, bonds, 6, 1.4, 0, 0);
    // Slot 2 is a carbon, since the carbons come first. Its hydrogen stays in the plane, so only
    // the ring atoms themselves are distorted.
    atoms[2].z += 0.3; // one ring atom 0.3 A out of the plane
    Ring(atoms, bonds, 5, 1.4, 10, 0);
    const u16 g = AddGroup(0, "TWO", atoms, bonds);
    IdentifyPharmacophores(0, g);
    EXPECT_EQ(pharm.aromatics, 0u);
    // Ring carbons count as carbon points whether or not their ring gives a centre: 6 + 5 = 11.
    EXPECT_EQ(pharm.carbons, 11u);
}

TEST_F(PharmTest, NitrogensAreDonorsOnlyWithABondedHydrogenInTheGroup) {
    const std::vector<A> atoms = {{"N1", 7, 0, 0, 0},      {"H1", 1, 1, 0, 0}, {"N2", 7, 5, 0, 0},
                                  {"C3", 6, 6.4, 0, 0},    {"O4", 8, 9, 0, 0}, {"S5", 16, 12, 0, 0},
                                  {"C6", 6, 6.9, 0.5, 0.5}};
    // The hydrogen bonded as partner, then as first atom of the bond.
    for (bool hydrogenFirst : {false, true}) {
        // Without the reset the second round would append its group to the layer of the first
        // instead of starting with an empty one.
        ResetToStartState();
        const u16 g = AddGroup(
            0, "NNN", atoms,
            {hydrogenFirst ? std::pair<u16, u16>{1, 0} : std::pair<u16, u16>{0, 1}, {2, 3}});
        IdentifyPharmacophores(0, g);
        // The donor is N1. N2 is bonded too, but to carbon C3, so a bond alone does not make a
        // donor.
        EXPECT_EQ(pharm.donors, 1u);
        EXPECT_EQ(pharm.acceptors, 2u) << "N2 without hydrogen and O4";
        EXPECT_EQ(pharm.carbons, 2u) << "two carbons 0.5 A apart in each axis are two points";
        EXPECT_EQ(pharm.count, 5u) << "no point for hydrogen or sulphur";
    }
    // The same atoms without bonds: N1 loses its hydrogen partner and joins N2 and O4, which makes
    // three acceptors, although H1 still lies 1 A from it.
    ResetToStartState();
    const u16 g = AddGroup(0, "NNN", atoms, {});
    IdentifyPharmacophores(0, g);
    EXPECT_EQ(pharm.donors, 0u) << "without bonds every nitrogen is an acceptor";
    EXPECT_EQ(pharm.acceptors, 3u);
}

TEST_F(PharmTest, EqualPointsAreAddedOnceAndTheTableServesOneGroupAtATime) {
    const u16 g1 = AddGroup(0, "ONE", {{"C1", 6, 0, 0, 0}, {"C2", 6, 0.0005, 0, 0}}, {});
    const u16 g2 = AddGroup(0, "TWO", {{"O1", 8, 4, 4, 4}}, {});
    IdentifyPharmacophores(0, g1);
    EXPECT_EQ(pharm.count, 1u) << "within 0.001 A in each axis: the same point";
    // The call below passes a count of 1, so only the first entry matters: slot 0, the place of
    // C1, where a carbon point already stands.
    const u16 slot[6] = {0, 0, 0, 0, 0, 0};
    AddPharmacophorePoint(0, g1, 1, slot, kPharmAcceptor);
    EXPECT_EQ(pharm.count, 2u) << "another kind at the same place is another point";
    // The two points of the first group are dropped, not added to: the count is 1 and not 3.
    IdentifyPharmacophores(0, g2);
    EXPECT_EQ(pharm.count, 1u);
    EXPECT_EQ(pharm.kinds[0], kPharmAcceptor);
    EXPECT_STREQ(pharm.groupName, "TWO");
}

TEST_F(PharmTest, TheTableKeepsAtMost64Points) {
    std::vector<A> atoms;
    // Carbons 1.5 A apart never merge into one point, so 80 distinct points are offered and the
    // last 16 find no room.
    for (int k = 0; k < 80; ++k)
        atoms.push_back({"C", 6, 1.5 * k, 0, 0});
    IdentifyPharmacophores(0, AddGroup(0, "BIG", atoms, {}));
    EXPECT_EQ(pharm.count, 64u);
    EXPECT_EQ(pharm.carbons, 64u);
}

class PharmMatchTest : public PharmTest {
  protected:
    std::vector<ListLine> Match(i16 query, i16 candidates) {
        EXPECT_EQ(PharmacophoreMatch(query, candidates), 0u);
        const std::vector<std::string> lines = LastList();
        std::vector<ListLine> out;
        // A list without its heading is a failure, so an empty result from a passing call means
        // that the heading was there and no match followed. ADD_FAILURE is used because the fatal
        // assertions cannot stand in a function that returns a value.
        if (lines.empty() || lines[0] != "#MATCHHET") {
            ADD_FAILURE() << "no list";
            return out;
        }
        for (size_t k = 1; k < lines.size(); ++k)
            out.push_back(Parse(lines[k]));
        return out;
    }
};

TEST_F(PharmMatchTest, AQueryMadeFromACompoundFindsThatCompoundBestInTheMovedLibrary) {
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    // The file is loaded twice: the first copy stays in place as the source of the queries and as
    // the reference, the second is moved and searched.
    const i16 original = LoadCompounds(sdf);
    const i16 library = LoadCompounds(sdf);
    MoveCoordinates(library, RigidMotion(0.2, 1, -0.6, 2.2, 14, -30, 6));
    for (u16 k : {0, 4, 7}) {
        SCOPED_TRACE("compound " + std::to_string(k));
        // The query: the lowest-numbered points of each kind, at most 12 of them.
        IdentifyPharmacophores(original, k);
        std::vector<A> points;
        u32 taken[16] = {};
        // The quota of points per kind, indexed by the kind itself: five of kind 6, three each of
        // 7 and 8, two of 15. They add up to 13, so the limit of 12 in the loop can still cut one.
        const u32 wanted[16] = {0, 0, 0, 0, 0, 0, 5, 3, 3, 0, 0, 0, 0, 0, 0, 2};
        for (u32 t = 0; t < pharm.count && points.size() < 12; ++t) {
            const u32 kind = pharm.kinds[t];
            // Points over their quota are passed over but the scan goes on, so a sixth carbon does
            // not keep a later acceptor out.
            if (taken[kind] >= wanted[kind]) continue;
            ++taken[kind];
            points.push_back({"Q", static_cast<u16>(kind), pharm.positions[t][0],
                              pharm.positions[t][1], pharm.positions[t][2]});
        }
        ASSERT_GE(points.size(), 6u);
        const i16 query = static_cast<i16>(library + 1);
        // AddGroup allocates a layer only when its number exceeds nbLayer, so the count must stand
        // at the library for library + 1 to be created.
        nbLayer = library;
        AddGroup(query, "PHQ", points, {});
        const std::vector<ListLine> lines = Match(query, library);
        ASSERT_FALSE(lines.empty());
        // One compound may give several lines, and the list order is not relied on: the lowest rms
        // decides.
        const auto best = std::min_element(lines.begin(), lines.end(),
                                           [](auto &a, auto &b) { return a.rms < b.rms; });
        EXPECT_EQ(best->movGroup, k);
        EXPECT_LE(best->rms, 0.1);
        EXPECT_EQ(best->matched, static_cast<int>(points.size()));
        EXPECT_EQ(best->refLayer, query);
        EXPECT_EQ(best->movLayer, library);
        EXPECT_EQ(best->refGroup, 0);
        // The query came from the unmoved copy, so placing the found compound on it must bring the
        // compound back onto its original. This tests the placement with the compound's atoms, not
        // just the chosen points.
        EXPECT_LE(PlacedRmsd(original, k, library, k, {}, best->m), 0.1);
        // The query layer is removed and the count lowered again, so the next compound can reuse
        // the same layer number.
        DestroyLayer(query);
        ResetLayerInfos(query);
        nbLayer = library;
    }
}

TEST_F(PharmMatchTest, QueriesThatCannotFitGiveAListWithItsFirstLineOnly) {
    std::vector<A> atoms;
    std::vector<std::pair<u16, u16>> bonds;
    Ring(atoms, bonds, 6, 1.4, 0, 0);
    atoms.push_back({"N", 7, 3.5, 0, 0});
    atoms.push_back({"H", 1, 4.5, 0, 0});
    // Slots 0 to 5 are the carbons and 6 to 11 their hydrogens, so this bonds N 12 to H 13 and
    // makes the nitrogen the candidate's single donor.
    bonds.push_back({12, 13});
    AddGroup(0, "CND", atoms, bonds);
    // Queries: the exact points of the candidate (fits), one with a sulphur point, one asking
    // for two donors.
    AddGroup(1, "Q1", {{"P", 15, 0, 0, 0}, {"N", 7, 3.5, 0, 0}, {"C", 6, 1.4, 0, 0}}, {});
    AddGroup(1, "Q2", {{"P", 15, 0, 0, 0}, {"S", 16, 3.5, 0, 0}}, {});
    AddGroup(1, "Q3", {{"N", 7, 0, 0, 0}, {"N", 7, 3.5, 0, 0}}, {});
    const std::vector<ListLine> lines = Match(1, 0);
    // Only Q1 fits: its carbon at x = 1.4 is ring carbon 0. Q2 asks for a kind the candidate has
    // no point of, and Q3 needs two donors where there is one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].refGroup, 0);
    EXPECT_LT(lines[0].rms, 0.001);
    EXPECT_EQ(lines[0].same, 0);
    EXPECT_EQ(lines[0].clash, 0);
    // Only the impossible queries: the list has its first line alone.
    ResetToStartState();
    SetFolderPath(kFolderTemp, dir_.c_str());
    gTempParID = kFolderTemp;
    AddGroup(0, "CND", atoms, bonds);
    AddGroup(1, "Q2", {{"P", 15, 0, 0, 0}, {"S", 16, 3.5, 0, 0}}, {});
    EXPECT_TRUE(Match(1, 0).empty());
}

TEST_F(PharmMatchTest, SameNamedCompoundsWithOtherAtomsGetTheirOwnPoints) {
    // Two compounds of one name: a ring and a lone acceptor. The second must not be seen
    // through the first one's points.
    std::vector<A> atoms;
    std::vector<std::pair<u16, u16>> bonds;
    Ring(atoms, bonds, 6, 1.4, 0, 0);
    AddGroup(0, "UNK", atoms, bonds);
    AddGroup(0, "UNK", {{"O", 8, 20, 0, 0}, {"O", 8, 23, 0, 0}}, {});
    // The two oxygens are 3 A apart, as are those of the second compound (23 - 20). The first
    // compound has no acceptor, so points reused by name would give no match at all.
    AddGroup(1, "Q", {{"O", 8, 0, 0, 0}, {"O", 8, 3, 0, 0}}, {});
    const std::vector<ListLine> lines = Match(1, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].movGroup, 1);
    EXPECT_LT(lines[0].rms, 0.001);
}

TEST_F(PharmMatchTest, QueriesOfMoreThan16PointsAreLeftOutWithANote) {
    std::vector<A> atoms;
    for (int k = 0; k < 17; ++k)
        atoms.push_back({"C", 6, 1.5 * k, 0, 0});
    AddGroup(0, "CND", atoms, {});
    // Query and candidate are the same 17 atoms and would fit exactly, so the empty list can come
    // only from the limit on points.
    AddGroup(1, "Q", atoms, {});
    EXPECT_TRUE(Match(1, 0).empty());
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("more than 16 points"), std::string::npos);
}

} // namespace
} // namespace ormex::testing
