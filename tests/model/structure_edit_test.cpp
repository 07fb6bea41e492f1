// Structure edits on real entries (hetero groups, alternate locations, insertion codes,
// several models, nucleic acids, hydrogens): every edit leaves the layer's records
// consistent, names the same atoms as before, and survives a save and reopen; undo brings
// the layer back and redo makes the edit again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/undo.h"
#include "edit_fixture.h"
#include "layer_consistency.h"
#include "model/hbond_hand.h"
#include "model/mutation_state.h"
#include "model/pdbwrite_output.h"
#include "model/structure_edit.h"
#include "model/structure_undo.h"
#include "model/terminal_groups.h"
#include "model/view.h"

namespace ormex {
namespace {

using namespace testing_util;

// The entries every consistency test runs on.
const char *const kEntries[] = {"1hpv.pdb.gz", "2hhb.pdb.gz", "1a5z_A.pdb.gz",
                                "1ejg.pdb.gz", "133d.pdb.gz", "1s40_models1-3.pdb.gz",
                                "3nzl.pdb.gz"};

// Adds one round-trip check to the base fixture. The layer that the check loads for its comparison
// is not removed here, so a test calling it several times goes on with more layers than it began
// with, while its own layer keeps its index.
class StructureEditTest : public EditTest {
  protected:
    // Saves the layer, reopens the file and expects the reopened layer to read as the saved
    // one.
    void ExpectSavedAsIs(i16 layer, const std::string &name) {
        const std::string path = Path(name);
        // A failed ASSERT leaves only this helper. The calling test carries on with its next step,
        // so one failed save does not hide the later ones.
        ASSERT_EQ(pdb_Output(layer, path.c_str(), 1, 0, 0, 0), 0u);
        // The reference text is taken after the write, so it describes the layer as the writer
        // left it.
        const std::string before = LayerText(layer);
        const i16 back = LoadPath(path);
        ASSERT_GE(back, 0);
        EXPECT_LAYER_CONSISTENT(back);
        const std::string after = LayerText(back);
        if (after == before) return;
        // The scan stops at the first unequal character or at the end of the shorter text, so a
        // text that merely breaks off early is also located. Up to that point both texts are
        // equal, which is why one offset can serve for both in the message.
        size_t at = 0;
        while (at < after.size() && at < before.size() && after[at] == before[at])
            ++at;
        const size_t from =
            before.rfind('\n', at) == std::string::npos ? 0 : before.rfind('\n', at) + 1;
        ADD_FAILURE() << name << " reads back differently:\nsaved:  "
                      << before.substr(from, before.find('\n', from) - from)
                      << "\nreopen: " << after.substr(from, after.find('\n', from) - from);
    }
};

TEST_F(StructureEditTest, LoadedEntriesPassTheConsistencyCheck) {
    for (const char *entry : kEntries) {
        SCOPED_TRACE(entry);
        // gtest runs SetUp once for a test, not once for each turn of a loop. Resetting and
        // calling it by hand gives each entry a fresh start, so layers and flags of the previous
        // entry cannot leak into this one.
        ResetToStartState();
        SetUp();
        const i16 first = Load(entry);
        // nbLayer is the index of the last layer, not one past it, hence the inclusive bound. An
        // entry with several models fills several layers from a single load.
        for (i16 l = first; l <= nbLayer; ++l)
            EXPECT_LAYER_CONSISTENT(l);
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        if (std::string(entry).rfind("1s40", 0) == 0) {
            EXPECT_EQ(nbLayer, first + 2) << "three models, three layers";
        }
    }
}

// The check finds what it is for: a bond to a group past the end, a one-sided chain link, an
// H-bond naming a missing group and a table entry past the count.
TEST_F(StructureEditTest, ConsistencyCheckFindsBrokenRecords) {
    const i16 l = Load("1hpv.pdb.gz");
    LayerRecord &L = PDB[l];
    u32 het = 0;
    // The group must have at least one bond, because the first record of its list is damaged next.
    while (het < L.nbGroups && !(L.groups[het]->kind == kKindHetero && L.groups[het]->bondCount))
        ++het;
    ASSERT_LT(het, L.nbGroups);
    const u16 saved = L.groups[het]->bonds[0].partnerGroup;
    // Valid group indices run from 0 to nbGroups - 1, so nbGroups itself is the smallest index
    // that is out of range.
    L.groups[het]->bonds[0].partnerGroup = L.nbGroups;
    EXPECT_FALSE(LayerProblems(l).empty());
    L.groups[het]->bonds[0].partnerGroup = saved;
    // Only group 5's half of the link is cleared. Group 4 still claims a next neighbour, and this
    // disagreement is what the check has to report.
    L.groups[5]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    EXPECT_FALSE(LayerProblems(l).empty());
    L.groups[5]->flags |= kGroupBondedPrev;
    // With both records restored the layer must pass again. This shows that the two reports came
    // from the damage done here and not from something already wrong in the entry.
    EXPECT_TRUE(LayerProblems(l).empty());
}

// Every seventh group of each entry goes (hetero groups, waters, nucleotides, inserted
// residues among them): the records stay consistent, the kept groups are the others in
// order, and the bonds are exactly those of before that joined two kept groups.
TEST_F(StructureEditTest, RemovingSpreadGroupsKeepsRecordsConsistent) {
    for (const char *entry : kEntries) {
        SCOPED_TRACE(entry);
        ResetToStartState();
        SetUp();
        const i16 l = Load(entry);
        // The reference stays bound to the layer's slot in PDB, so after the removal the same L
        // gives the new group count and the new group pointers.
        LayerRecord &L = PDB[l];
        std::vector<std::string> kept;
        std::set<std::string> goneIds;
        // A selection left over from loading would add groups to the removal that the expected
        // lists below know nothing about.
        SelectNone(l, l);
        std::vector<bool> gone(L.nbGroups, false);
        for (u32 g = 0; g < L.nbGroups; ++g)
            gone[g] = g % 7 == 3;
        // a terminal pseudo-group goes with its residue
        for (u32 g = 0; g < L.nbGroups; ++g) {
            // The two kinds of pseudo-group sit on opposite sides of their residue: an OXT group
            // directly after it, an HHT group directly before it. The index tests keep the look at
            // the neighbour inside the layer.
            if ((L.groups[g]->flags & kGroupOXT) && g > 0 && gone[g - 1]) gone[g] = true;
            if ((L.groups[g]->flags & kGroupHHT) && g + 1 < L.nbGroups && gone[g + 1])
                gone[g] = true;
        }
        for (u32 g = 0; g < L.nbGroups; ++g) {
            if (gone[g]) {
                // Only groups 3, 10, 17 and so on are selected. A pseudo-group that was marked
                // because of its residue is expected to go but is left unselected, so the test
                // also proves that DoRemoveGroups takes it along by itself.
                if (g % 7 == 3) L.groups[g]->flags |= kGroupSelected;
                goneIds.insert(ResidueId(l, g));
            } else {
                kept.push_back(ResidueId(l, g));
            }
        }
        std::set<std::string> bonds;
        // The expected bonds are worked out before the removal and as text built on residue
        // identities. Group indices would not do, since they shift as soon as a group goes.
        for (const std::string &b : BondSet(l)) {
            bool touches = false;
            // The colon closes the identity in the search, so an identity that is only the
            // beginning of a longer one does not match.
            for (const std::string &id : goneIds)
                if (b.find(id + ":") != std::string::npos) touches = true;
            if (!touches) bonds.insert(b);
        }
        DoRemoveGroups(l);
        EXPECT_LAYER_CONSISTENT(l);
        std::vector<std::string> now;
        for (u32 g = 0; g < L.nbGroups; ++g)
            now.push_back(ResidueId(l, g));
        // This does not stop the test when the sizes differ. The loop below is therefore bounded
        // by both lists, and it still finds where they part.
        EXPECT_EQ(now.size(), kept.size());
        for (size_t i = 0; i < now.size() && i < kept.size(); ++i)
            if (now[i] != kept[i]) {
                ADD_FAILURE() << i << ": " << now[i] << " instead of " << kept[i];
                // One lost or extra group puts the rest of the list out of step, so only the first
                // mismatch is reported.
                break;
            }
        EXPECT_EQ(BondSet(l), bonds);
        EXPECT_EQ(CountSelected(l), 0);
        EXPECT_TRUE(L.flags & kLayerRecomputeH);
        EXPECT_TRUE(L.flags & kLayerRebuildTopology);
    }
}

TEST_F(StructureEditTest, RemovingAMiddleResidueMakesTwoChainEnds) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    // Both neighbours must be linked to group 10 beforehand, or the cleared flags checked later
    // would prove nothing.
    ASSERT_TRUE(L.groups[9]->flags & kGroupBondedNext);
    ASSERT_TRUE(L.groups[11]->flags & kGroupBondedPrev);
    const u32 before = L.nbGroups;
    Select(l, {10});
    DoRemoveGroups(l);
    EXPECT_EQ(L.nbGroups, before - 1);
    EXPECT_FALSE(L.groups[9]->flags & kGroupBondedNext);
    // Index 10 now names the residue that was group 11, so this is the far side of the gap.
    EXPECT_FALSE(L.groups[10]->flags & kGroupBondedPrev);
    EXPECT_TRUE(L.groups[10]->flags & kGroupBondedNext) << "the rest of the chain stays linked";
    EXPECT_LAYER_CONSISTENT(l);
}

// A residue that owns an OXT pseudo-group takes it along; the OXT group alone leaves its
// residue without the owner flag.
TEST_F(StructureEditTest, OxtPseudoGroupGoesWithItsResidueAndCanGoAlone) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    ASSERT_EQ(DoAddOXT(l), 0u);
    u32 oxt = 0;
    while (oxt < L.nbGroups && !(L.groups[oxt]->flags & kGroupOXT))
        ++oxt;
    ASSERT_LT(oxt, L.nbGroups);
    // The owner stands directly before its OXT group. The rest of the test relies on this when it
    // uses oxt - 1 for the residue.
    ASSERT_TRUE(L.groups[oxt - 1]->flags & kGroupOwnsOXT);
    EXPECT_LAYER_CONSISTENT(l);
    const u32 count = L.nbGroups;

    Select(l, {oxt});
    DoRemoveGroups(l);
    EXPECT_EQ(L.nbGroups, count - 1);
    EXPECT_FALSE(L.groups[oxt - 1]->flags & kGroupOwnsOXT);
    EXPECT_LAYER_CONSISTENT(l);

    // Adding the group again brings the count back to its earlier value, so oxt and oxt - 1 name
    // the same pair as in the first half.
    ASSERT_EQ(DoAddOXT(l), 0u);
    ASSERT_EQ(L.nbGroups, count);
    // Only the residue is selected, yet the count must fall by two, because its pseudo-group goes
    // too.
    Select(l, {oxt - 1});
    DoRemoveGroups(l);
    EXPECT_EQ(L.nbGroups, count - 2);
    for (u32 g = 0; g < L.nbGroups; ++g)
        EXPECT_FALSE(L.groups[g]->flags & kGroupOXT);
    EXPECT_LAYER_CONSISTENT(l);
}

TEST_F(StructureEditTest, TheLastGroupOfALayerStays) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    // The identity is read while the group still has its old index. After the removal the survivor
    // is group 0.
    const std::string last = ResidueId(l, L.nbGroups - 1u);
    SelectAll(l, l);
    DoRemoveGroups(l);
    EXPECT_TRUE(Shown(
        "One group will be left. Use the Close Layer item of the File menu to remove a layer."));
    ASSERT_EQ(L.nbGroups, 1);
    EXPECT_EQ(ResidueId(l, 0), last);
    EXPECT_EQ(CountSelected(l), 0);
    EXPECT_LAYER_CONSISTENT(l);
}

// Records that name groups follow the removal: H-bonds, hydrogens and labels of the kept
// groups are kept with their new indices, those of the removed groups go; the surface goes;
// a mutation in progress follows its residue, or is abandoned with it; the centring atom
// follows; alignment columns close up when asked.
TEST_F(StructureEditTest, RemovalLeavesNoDanglingReferences) {
    const i16 l = Load("3nzl.pdb.gz");
    LayerRecord &L = PDB[l];
    ASSERT_GT(L.nbHydrogens, 0);
    // The records set up below name groups up to index 39.
    ASSERT_GT(L.nbGroups, 40);
    // hand H-bonds between groups 30 and 36, and between groups 2 and 4
    PickRecord a{}, b{};
    a.layer = b.layer = l;
    a.group = 30, a.atom = 0, b.group = 36, b.atom = 3;
    ASSERT_EQ(AddHandHbond(a, b), HandHbondResult::Done);
    // The atoms stay 0 and 3 from the first bond. Groups 2 and 4 lie on either side of group 3,
    // which is removed later, so one end of this bond keeps its index and the other moves down.
    a.group = 2, b.group = 4;
    ASSERT_EQ(AddHandHbond(a, b), HandHbondResult::Done);
    const u32 hbonds = L.nbHbonds;
    // labels on kept and on removed groups
    L.userLabels = static_cast<UserLabelRecord *>(std::calloc(2, sizeof(UserLabelRecord)));
    // The first label names two kept groups and must survive as 29 and 34. The second names group
    // 3 and must go, although its other end is kept.
    L.userLabels[0].group1 = 30, L.userLabels[0].group2 = 35;
    L.userLabels[1].group1 = 3, L.userLabels[1].group2 = 35;
    L.nbUserLabels = 2, L.userLabelCapacity = 2;
    // a surface
    L.surfVertices = static_cast<SurfaceVertex *>(std::calloc(4, sizeof(SurfaceVertex)));
    L.nbSurfaceVertices = 4;
    // The vertex belongs to a group that is kept. The surface is still expected to go as a whole,
    // not just the part on the removed group.
    L.surfVertices[3].group = 39;
    // mutation and centring on later groups
    gMutation.layer = l, gMutation.group = 36, gMutateInProgress = 1;
    curCenterLayer = l, curCenterGroup = 37, curCenterAtom = 2;
    u32 hydrogensOf3 = 0;
    // Hydrogens of the removed group go with it, so their number is taken now, while index 3 still
    // names that group.
    for (u32 k = 0; k < L.nbHydrogens; ++k)
        hydrogensOf3 += L.hydrogens[k].group == 3 ? 1 : 0;
    const u32 hydrogens = L.nbHydrogens;
    const std::string centred = AtomId(l, 37, 2);

    Select(l, {3});
    DoRemoveGroups(l);
    EXPECT_LAYER_CONSISTENT(l);
    EXPECT_EQ(L.nbHbonds, hbonds) << "no H-bond named group 3";
    EXPECT_EQ(L.nbHydrogens, hydrogens - hydrogensOf3);
    ASSERT_EQ(L.nbUserLabels, 1);
    EXPECT_EQ(L.userLabels[0].group1, 29);
    EXPECT_EQ(L.nbSurfaceVertices, 0u);
    // The mutated residue was group 36. One group before it went, so it is now 35.
    EXPECT_EQ(gMutation.group, 35);
    EXPECT_EQ(gMutateInProgress, 1);
    EXPECT_EQ(AtomId(l, curCenterGroup, curCenterAtom), centred);

    // the mutated residue itself goes: the mutation is abandoned
    Select(l, {35});
    DoRemoveGroups(l);
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(L.nbHbonds, hbonds - 1) << "the H-bond to that residue went with it";
    EXPECT_LAYER_CONSISTENT(l);
}

// Inserting a terminal pseudo-group moves the later groups up: the mutation in progress and
// the centring atom follow.
TEST_F(StructureEditTest, InsertedPseudoGroupsMoveTheMutationAndTheCentring) {
    const i16 l = Load("3nzl.pdb.gz");
    gMutation.layer = l, gMutation.group = 12, gMutateInProgress = 1;
    curCenterLayer = l, curCenterGroup = 30, curCenterAtom = 1;
    // Identities are kept as text because the insertion changes the indices. Comparing the old and
    // new indices directly would not show whether they still name the same residue and atom.
    const std::string mutated = ResidueId(l, 12), centred = AtomId(l, 30, 1);
    ASSERT_EQ(DoAddNH3(l), 0u);
    EXPECT_EQ(ResidueId(l, gMutation.group), mutated);
    EXPECT_EQ(gMutateInProgress, 1);
    EXPECT_EQ(AtomId(l, curCenterGroup, curCenterAtom), centred);
    EXPECT_LAYER_CONSISTENT(l);
}

TEST_F(StructureEditTest, DeleteFragmentShiftsAlignmentColumnsWhenAsked) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    // Giving each group its own index as column makes an alignment without gaps, so a gap that
    // appears later can only come from the deletion.
    for (u32 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->alignColumn = static_cast<u16>(g);
    L.alignLength = L.nbGroups;
    const u16 length = L.alignLength;
    // Groups 5, 6 and 7 go. With the last argument 1 the later columns close up by three: old
    // group 8 becomes group 5 and its column falls from 8 to 5, so column and index agree again
    // everywhere.
    DeleteFragment(l, 5, 3, 1);
    EXPECT_EQ(L.alignLength, length - 3);
    for (u32 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ(L.groups[g]->alignColumn, g);
    EXPECT_LAYER_CONSISTENT(l);
    // Before this call group 8 has column 8. It becomes group 5 but keeps its column, so columns 5
    // to 7 are left empty.
    DeleteFragment(l, 5, 3, 0);
    EXPECT_EQ(L.groups[5]->alignColumn, 8) << "without the shift a gap stays";
    EXPECT_LAYER_CONSISTENT(l);
}

// ---------------------------------------------------------------- bonds
TEST_F(StructureEditTest, AddBondStoresOnceAndRemoveBondTakesItBack) {
    const i16 l = Load("1hpv.pdb.gz");
    LayerRecord &L = PDB[l];
    u32 het = 0;
    while (het < L.nbGroups && L.groups[het]->kind != kKindHetero)
        ++het;
    ASSERT_LT(het, L.nbGroups);
    const std::set<std::string> before = BondSet(l);
    const u16 count = L.groups[het]->bondCount;
    // a bond from the hetero group to the CA of residue 24
    EXPECT_EQ(AddBond(l, static_cast<u16>(het), 0, 24, 1), 0u);
    EXPECT_EQ(L.groups[het]->bondCount, count + 1);
    // A new bond is appended to the list of the group named first, so it is found at the old
    // count.
    const BondRecord &added = L.groups[het]->bonds[count];
    EXPECT_EQ(added.atom, 0);
    EXPECT_EQ(added.partnerAtom, 1);
    EXPECT_EQ(added.partnerGroup, 24);
    EXPECT_LAYER_CONSISTENT(l);
    // the same bond again, either way round: nothing more
    EXPECT_EQ(AddBond(l, static_cast<u16>(het), 0, 24, 1), 0u);
    // Here the ends are swapped. The bond must be recognised although it is stored with the hetero
    // group, and group 24 must not get a second record of it.
    EXPECT_EQ(AddBond(l, 24, 1, static_cast<u16>(het), 0), 0u);
    EXPECT_EQ(L.groups[het]->bondCount, count + 1);
    EXPECT_EQ(L.groups[24]->bondCount, 0);
    // an atom to itself, or an atom past the group's slots: nothing
    EXPECT_EQ(AddBond(l, static_cast<u16>(het), 1, static_cast<u16>(het), 1), 0u);
    // AddBond returns 0 here as well, just as for a stored or a repeated bond. The result alone
    // does not tell whether a bond was added, which is why the count is checked afterwards.
    EXPECT_EQ(AddBond(l, static_cast<u16>(het), 1, 24, 500), 0u);
    EXPECT_EQ(L.groups[het]->bondCount, count + 1);
    EXPECT_EQ(BondSet(l).size(), before.size() + 1);
    // removed by naming it from the residue's side
    DoDestroyBond(l, 24, 1, static_cast<u16>(het), 0, 0);
    EXPECT_EQ(BondSet(l), before);
    EXPECT_LAYER_CONSISTENT(l);
}

TEST_F(StructureEditTest, RemovingTheLastBondFreesTheList) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    ASSERT_EQ(AddBond(l, 4, 5, 7, 6), 0u); // ARG 5 NE to LEU 8 CD1
    ASSERT_NE(L.groups[4]->bonds, nullptr);
    DoDestroyBond(l, 4, 5, 7, 6, 0);
    EXPECT_EQ(L.groups[4]->bondCount, 0);
    // An empty list is a null pointer with a count of 0, not an allocated block without entries.
    EXPECT_EQ(L.groups[4]->bonds, nullptr);
    DoDestroyBond(l, 4, 5, 7, 6, 0); // no such bond any more: nothing happens
    EXPECT_LAYER_CONSISTENT(l);
}

// ---------------------------------------------------------------- hydrogens
// Counts hydrogens by the element of their parent, from the table itself.
u32 PolarHydrogens(i16 l) {
    const LayerRecord &L = PDB[l];
    u32 n = 0;
    for (u32 k = 0; k < L.nbHydrogens; ++k) {
        // Only the first letter of the symbol is looked at, so a parent such as Na or Se counts as
        // polar too. The expectation has to follow the same rule as the removal it is compared
        // with.
        const char c =
            periodicTable[L.atoms[L.hydrogens[k].group][L.hydrogens[k].parentAtom].element]
                .symbol[0];
        n += (c == 'N' || c == 'O' || c == 'S') ? 1 : 0;
    }
    return n;
}

TEST_F(StructureEditTest, RemovingNonPolarHydrogensKeepsThoseOnNitrogenOxygenAndSulfur) {
    for (const char *entry : {"3nzl.pdb.gz", "1ejg.pdb.gz", "1s40_models1-3.pdb.gz"}) {
        SCOPED_TRACE(entry);
        ResetToStartState();
        SetUp();
        const i16 l = Load(entry);
        LayerRecord &L = PDB[l];
        ASSERT_GT(L.nbHydrogens, 0);
        const u32 polar = PolarHydrogens(l);
        // Both kinds must be present. Without polar hydrogens, or without others, a removal that
        // took everything or nothing could pass.
        ASSERT_GT(polar, 0u);
        ASSERT_LT(polar, L.nbHydrogens);
        // the polar ones in their order, as text
        std::string expected;
        for (u32 k = 0; k < L.nbHydrogens; ++k) {
            const HydrogenRecord &h = L.hydrogens[k];
            const char c = periodicTable[L.atoms[h.group][h.parentAtom].element].symbol[0];
            if (c == 'N' || c == 'O' || c == 'S') expected += std::string(h.name, 4) + ";";
        }
        // The flag is cleared first, so finding it set below proves that the removal set it and
        // not the load.
        L.flags &= ~static_cast<u32>(kLayerRecomputeH);
        DoRemoveNonPolarH(l);
        EXPECT_EQ(L.nbHydrogens, polar);
        std::string now;
        for (u32 k = 0; k < L.nbHydrogens; ++k)
            now += std::string(L.hydrogens[k].name, 4) + ";";
        EXPECT_EQ(now, expected);
        EXPECT_TRUE(L.flags & kLayerRecomputeH);
        EXPECT_LAYER_CONSISTENT(l);
    }
}

TEST_F(StructureEditTest, NonPolarHydrogenRemovalFollowsTheFirstLetterOfTheParentElement) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    // parents: C, Na (kept: begins with N), Se (kept), C, O (last, kept)
    struct Case {
        u16 element;
        bool kept;
    } cases[] = {{6, false}, {11, true}, {34, true}, {6, false}, {8, true}};
    L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(5, sizeof(HydrogenRecord)));
    L.hydrogenCapacity = 5;
    // Hydrogen k hangs on atom 0 of group k, whose element is overwritten to suit the case, and
    // its name begins with the k-th letter. The entries a to e thus have parents C, Na, Se, C and
    // O; a and d go, and b, c and e must close up in that order.
    for (u16 k = 0; k < 5; ++k) {
        L.atoms[k][0].element = cases[k].element;
        L.hydrogens[k].group = k;
        L.hydrogens[k].parentAtom = 0;
        L.hydrogens[k].name[0] = static_cast<char>('a' + k);
    }
    L.nbHydrogens = 5;
    DoRemoveNonPolarH(l);
    ASSERT_EQ(L.nbHydrogens, 3);
    EXPECT_EQ(L.hydrogens[0].name[0], 'b');
    EXPECT_EQ(L.hydrogens[1].name[0], 'c');
    EXPECT_EQ(L.hydrogens[2].name[0], 'e') << "a polar last entry stays";
    EXPECT_LAYER_CONSISTENT(l);
}

// ---------------------------------------------------------------- linking
TEST_F(StructureEditTest, BreakThenLigateGivesBackTheFlagsAndTheOxygen) {
    const i16 l = Load("1hel.pdb.gz");
    LayerRecord &L = PDB[l];
    std::vector<u32> flags;
    for (u32 g = 0; g < L.nbGroups; ++g)
        flags.push_back(L.groups[g]->flags);
    // The position is copied out because ligating rewrites the oxygen in place.
    const f64 o[3] = {L.groups[20]->coords()[3][0], L.groups[20]->coords()[3][1],
                      L.groups[20]->coords()[3][2]};
    L.groups[20]->flags &= ~static_cast<u32>(kGroupBondedNext);
    // A link is stored as two flags, one on each neighbour. Both must be cleared, or the layer
    // would hold a one-sided link and fail the check on the next line.
    L.groups[21]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    EXPECT_LAYER_CONSISTENT(l);
    DoLigate(l, 20, 1);
    for (u32 g = 0; g < L.nbGroups; ++g)
        EXPECT_EQ(L.groups[g]->flags, flags[g]) << g;
    // the oxygen rebuilt from the peptide plane lies where the file put it, within the
    // spread of real carbonyl geometry
    const f64 *p = L.groups[20]->coords()[3];
    // Dist2 gives the squared distance, hence the root before comparing with 0.3.
    EXPECT_LT(std::sqrt(Dist2(o, p)), 0.3);
    // already linked: nothing changes, the oxygen is not rebuilt
    const f64 now[3] = {p[0], p[1], p[2]};
    // The oxygen is moved on purpose. If the second call rebuilt it, the displacement would
    // disappear and the comparison below would fail.
    L.groups[20]->coords()[3][0] += 1.0;
    DoLigate(l, 20, 1);
    EXPECT_DOUBLE_EQ(L.groups[20]->coords()[3][0], now[0] + 1.0);
}

TEST_F(StructureEditTest, LigateRefusesChainChangesPseudoGroupsAndNonAminoAcids) {
    const i16 l = Load("2hhb.pdb.gz");
    LayerRecord &L = PDB[l];
    u32 end = 0; // last residue of chain A
    // Stops at the last group before the chain letter changes or a group of kind 90 or more
    // begins, so end and end + 1 are neighbours in the layer that must not be linked.
    while (end + 1 < L.nbGroups && L.groups[end + 1]->chain == L.groups[0]->chain &&
           L.groups[end + 1]->kind < 90)
        ++end;
    ASSERT_LT(end + 1, L.nbGroups);
    const u32 a = L.groups[end]->flags, b = L.groups[end + 1]->flags;
    DoLigate(l, static_cast<u16>(end), 1);
    EXPECT_EQ(L.groups[end]->flags, a);
    EXPECT_EQ(L.groups[end + 1]->flags, b);
    // This group has no successor, so the call must stop before it reads past the end of the group
    // list.
    DoLigate(l, static_cast<u16>(L.nbGroups - 1), 1); // the last group: nothing
    EXPECT_LAYER_CONSISTENT(l);
}

// ---------------------------------------------------------------- copying
TEST_F(StructureEditTest, CopiedHemeKeepsItsAtomsAndInnerBonds) {
    const i16 dest = Load("1hel.pdb.gz");
    const i16 src = Load("2hhb.pdb.gz");
    LayerRecord &S = PDB[src];
    u32 heme = 0;
    while (heme < S.nbGroups && std::strncmp(S.groups[heme]->name, "HEM", 3) != 0)
        ++heme;
    ASSERT_LT(heme, S.nbGroups);
    // Only bonds with both ends in the heme are counted. A bond to another group has no partner in
    // the copy and is expected to stay behind.
    u32 inner = 0;
    for (u32 b = 0; b < S.groups[heme]->bondCount; ++b)
        inner += S.groups[heme]->bonds[b].partnerGroup == heme ? 1 : 0;
    ASSERT_GT(inner, 0u);
    const u16 n = PDB[dest].nbGroups;
    // Group 0 is named second here but lies first in the layer. Copies are appended in the order
    // of the source layer, so group 0 lands at n and the heme at n + 1.
    Select(src, {heme, 0});
    EXPECT_EQ(TransferHETATM(dest, src), 2);
    LayerRecord &D = PDB[dest];
    ASSERT_EQ(D.nbGroups, n + 2);
    const GroupRecord *C = D.groups[n + 1];
    EXPECT_STREQ(C->name, S.groups[heme]->name);
    EXPECT_EQ(C->atomCount, S.groups[heme]->atomCount);
    EXPECT_EQ(C->bondCount, inner);
    // The partner index must be rewritten to the copy's own position. The source index would point
    // into an unrelated group of the destination.
    for (u32 b = 0; b < C->bondCount; ++b)
        EXPECT_EQ(C->bonds[b].partnerGroup, n + 1);
    for (u32 a = 0; a < C->atomCount; ++a)
        EXPECT_EQ(AtomId(dest, n + 1, a).substr(2), AtomId(src, heme, a).substr(2));
    // The comparison is exact: neither the selection nor any link flag of the source group may
    // come along.
    EXPECT_EQ(C->flags, kGroupShown | kGroupSideChainShown | kGroupPolar);
    // The copied residue now follows the destination's old last group in the list, but being next
    // to it must not make it a chain neighbour.
    EXPECT_EQ(D.groups[n]->flags & kGroupBondedPrev, 0u);
    EXPECT_LAYER_CONSISTENT(dest);
    EXPECT_LAYER_CONSISTENT(src);
}

// ---------------------------------------------------------------- random moves
// An independent form of the generator: 64-bit products instead of Schrage's method.
struct Reference {
    int64_t s1 = 12415, s2 = 22217;
    f64 Next() {
        // Both products stay far below the 64-bit limit, so no step overflows. First call: 12415 *
        // 40014 = 496773810 and 22217 * 40692 = 904054164, both already below their moduli. The
        // difference is -407280354, so 2147483562 is added to give 1740203208, and the result is
        // about 0.3103.
        s1 = (s1 * 40014) % 2147483563;
        s2 = (s2 * 40692) % 2147483399;
        int64_t z = s1 - s2;
        if (z < 1) z += 2147483562;
        // z lies between 1 and 2147483562, so the quotient is strictly between 0 and 1 and the
        // result never reaches -0.5 or 0.5.
        return static_cast<f64>(z) / 2147483563.0 - 0.5;
    }
};

TEST_F(StructureEditTest, ShakeGeneratorMatchesTheCombinedGenerator) {
    ShakeRandom r;
    Reference ref;
    for (int i = 0; i < 100000; ++i) {
        const f64 a = r.Next(), b = ref.Next();
        // Exact equality is meant: both forms must arrive at the same integers. One wrong step
        // would upset the later numbers too, so the test stops at the first difference.
        ASSERT_EQ(a, b) << i;
        ASSERT_GT(a, -0.5);
        ASSERT_LT(a, 0.5);
    }
}

TEST_F(StructureEditTest, ShakeMovesEachAtomByTheDisplacementTheSameWayEachTime) {
    const i16 l = Load("3nzl.pdb.gz");
    LayerRecord &L = PDB[l];
    Select(l, {2, 5});
    std::vector<f64> start;
    for (u32 g : {2u, 5u})
        for (u32 a = 0; a < L.groups[g]->atomCount; ++a)
            for (int k = 0; k < 3; ++k)
                start.push_back(L.groups[g]->coords()[a][k]);
    const std::string untouched = AtomId(l, 3, 1);
    // Group 3 lies between the two selected groups, so a move applied to a range instead of to the
    // selection would show here.
    const f64 other = L.groups[3]->coords()[1][0];
    Shake(l, 0.5);
    std::vector<f64> first;
    size_t i = 0;
    // A fresh generator predicts the moves. This works only if Shake starts from the same seeds
    // and draws three numbers for each atom, going through groups and atoms in ascending order.
    Reference ref;
    for (u32 g : {2u, 5u})
        for (u32 a = 0; a < L.groups[g]->atomCount; ++a, i += 3) {
            const f64 *p = L.groups[g]->coords()[a];
            const f64 d[3] = {p[0] - start[i], p[1] - start[i + 1], p[2] - start[i + 2]};
            EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.5, 1e-9);
            // A braced list is evaluated from left to right, so the three draws go to x, y and z
            // in that order.
            const f64 u[3] = {ref.Next(), ref.Next(), ref.Next()};
            const f64 len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            for (int k = 0; k < 3; ++k) {
                // The random vector is scaled to the length passed to Shake, so only its direction
                // is random. Each atom moves by the full 0.5.
                EXPECT_NEAR(d[k], 0.5 * u[k] / len, 1e-9);
                first.push_back(d[k]);
            }
        }
    EXPECT_EQ(L.groups[3]->coords()[1][0], other);
    // Each call starts the generator anew, so the second one repeats the same moves and the total
    // displacement is twice the first.
    Shake(l, 0.5);
    i = 0;
    for (u32 g : {2u, 5u})
        for (u32 a = 0; a < L.groups[g]->atomCount; ++a, i += 3)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(L.groups[g]->coords()[a][k] - start[i + k], 2 * first[i + k], 1e-9);
}

// ---------------------------------------------------------------- save and reopen
TEST_F(StructureEditTest, EditedLayersReadBackAsTheyWereSaved) {
    const i16 l = Load("1hpv.pdb.gz");
    LayerRecord &L = PDB[l];
    ExpectSavedAsIs(l, "loaded.pdb");

    Select(l, {7, 60, 120});
    DoRemoveGroups(l);
    ExpectSavedAsIs(l, "removed.pdb");

    // a bond of the hetero group removed, then added back by hand: CONECT records carry
    // both states
    u32 het = 0;
    while (het < L.nbGroups && !(L.groups[het]->kind == kKindHetero && L.groups[het]->bondCount))
        ++het;
    ASSERT_LT(het, L.nbGroups);
    // The record is copied, because removing the bond changes the list it stands in, and its
    // fields are needed again to add the bond back.
    const BondRecord b = L.groups[het]->bonds[L.groups[het]->bondCount - 1];
    DoDestroyBond(l, static_cast<u16>(het), static_cast<i16>(b.atom), b.partnerGroup,
                  static_cast<i16>(b.partnerAtom), 0);
    ExpectSavedAsIs(l, "unbonded.pdb");
    // The bond is named from its partner's side this time, so the saved file must not depend on
    // which end was given first.
    ASSERT_EQ(AddBond(l, b.partnerGroup, b.partnerAtom, static_cast<u16>(het), b.atom), 0u);
    ExpectSavedAsIs(l, "bonded.pdb");

    // a broken link between residues close enough to be linked by distance
    L.groups[30]->flags &= ~static_cast<u32>(kGroupBondedNext);
    L.groups[31]->flags &= ~static_cast<u32>(kGroupBondedPrev);
    ExpectSavedAsIs(l, "broken.pdb");
    const std::string text = ReadFile(Path("broken.pdb"));
    EXPECT_NE(text.find("\nTER "), std::string::npos);

    DoLigate(l, 30, 0);
    ExpectSavedAsIs(l, "ligated.pdb");
    // A TER left at the break would come before the first one of the earlier file and shift this
    // position. Equal offsets mean that the text up to the first TER has the same length as before
    // the break.
    EXPECT_EQ(ReadFile(Path("ligated.pdb")).find("\nTER    "),
              ReadFile(Path("removed.pdb")).find("\nTER    "))
        << "the TER of the break is gone";
}

TEST_F(StructureEditTest, NewBondsAreWrittenAsConectRecords) {
    const i16 l = Load("1hpv.pdb.gz");
    LayerRecord &L = PDB[l];
    u32 het = 0;
    while (het < L.nbGroups && L.groups[het]->kind != kKindHetero)
        ++het;
    ASSERT_EQ(AddBond(l, static_cast<u16>(het), 0, 24, 1), 0u);
    ASSERT_EQ(pdb_Output(l, Path("out.pdb").c_str(), 1, 0, 0, 0), 0u);
    char line[32];
    // An atom's serial is the group's first serial plus the atom's index, so atom 1 of group 24
    // gets + 1. The fields are five wide and right-aligned: serials 1517 and 190 would give
    // "CONECT 1517  190".
    std::snprintf(line, sizeof line, "CONECT%5u%5u", L.groups[het]->firstSerial,
                  L.groups[24]->firstSerial + 1);
    EXPECT_NE(ReadFile(Path("out.pdb")).find(line), std::string::npos) << line;
}

// (1ejg: hydrogens in the file, alternate locations; no hetero group whose own hydrogens
// are written with it)
TEST_F(StructureEditTest, HydrogenEditsReadBack) {
    const i16 l = Load("1ejg.pdb.gz");
    DoRemoveNonPolarH(l);
    ExpectSavedAsIs(l, "polar.pdb");
    // The second edit works on the already shortened hydrogen table, so the remaining entries must
    // follow their groups through the removal for the file to read back alike.
    Select(l, {4, 9});
    DoRemoveGroups(l);
    ExpectSavedAsIs(l, "removed.pdb");
}

// ---------------------------------------------------------------- undo
TEST_F(StructureEditTest, EveryEditIsUndoneAndRedone) {
    struct Case {
        const char *name;
        const char *entry;
        // A plain function pointer is enough because the lambdas capture nothing. It also means
        // they have no fixture object, so they call Select as a static member of EditTest.
        void (*edit)(i16 layer);
    } cases[] = {
        {"remove", "1hpv.pdb.gz",
         [](i16 l) {
             EditTest::Select(l, {1, 50, 51, 200});
             DoRemoveGroups(l);
         }},
        {"add bond", "1hpv.pdb.gz", [](i16 l) { AddBond(l, 3, 1, 9, 2); }},
        {"remove bond", "2hhb.pdb.gz",
         [](i16 l) {
             const LayerRecord &L = PDB[l];
             for (u32 g = 0; g < L.nbGroups; ++g)
                 if (L.groups[g]->bondCount) {
                     // Copied before the call, since the bond is taken out of the very list this
                     // record stands in.
                     const BondRecord b = L.groups[g]->bonds[0];
                     DoDestroyBond(l, static_cast<u16>(g), static_cast<i16>(b.atom), b.partnerGroup,
                                   static_cast<i16>(b.partnerAtom), 0);
                     return;
                 }
         }},
        {"non-polar hydrogens", "3nzl.pdb.gz", [](i16 l) { DoRemoveNonPolarH(l); }},
        {"break", "1hel.pdb.gz",
         [](i16 l) {
             PDB[l].groups[8]->flags &= ~static_cast<u32>(kGroupBondedNext);
             PDB[l].groups[9]->flags &= ~static_cast<u32>(kGroupBondedPrev);
         }},
        {"OXT", "3nzl.pdb.gz", [](i16 l) { DoAddOXT(l); }},
        {"copy", "2hhb.pdb.gz",
         [](i16 l) {
             EditTest::Select(l, {150, 2});
             TransferHETATM(l, l);
         }},
        {"ligate", "1hel.pdb.gz",
         [](i16 l) {
             PDB[l].groups[8]->flags &= ~static_cast<u32>(kGroupBondedNext);
             PDB[l].groups[9]->flags &= ~static_cast<u32>(kGroupBondedPrev);
             DoLigate(l, 8, 1);
             DoLigate(l, 8, 0);
             // The link flags end as they began. Moving the oxygen adds a coordinate change, so
             // the texts before and after the edit have something to differ by.
             PDB[l].groups[8]->coords()[3][0] += 0.5;
         }},
        {"shake", "1ejg.pdb.gz",
         [](i16 l) {
             EditTest::Select(l, {4});
             Shake(l, 1.0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetToStartState();
        SetUp();
        const i16 l = Load(c.entry);
        const std::string before = LayerText(l);
        // The copy must be taken before the edit, as it is the state that undo goes back to.
        ASSERT_TRUE(SaveLayerForUndo(l));
        c.edit(l);
        const std::string after = LayerText(l);
        // An edit that changed nothing would let the undo and redo checks below pass without
        // testing them.
        ASSERT_NE(after, before);
        DoBiDoUndo();
        EXPECT_EQ(LayerText(l), before);
        EXPECT_LAYER_CONSISTENT(l);
        DoBiDoRedo();
        EXPECT_EQ(LayerText(l), after);
        EXPECT_LAYER_CONSISTENT(l);
    }
}

TEST_F(StructureEditTest, UndoCopyIsDroppedWithItsLayer) {
    const i16 a = Load("1hel.pdb.gz");
    const i16 b = Load("1hel.pdb.gz");
    // The copy belongs to the second layer, so removing the first one changes the index of the
    // copied layer without removing it.
    ASSERT_TRUE(SaveLayerForUndo(b));
    DoRemoveLayer(static_cast<u16>(a));
    EXPECT_EQ(UndoCopyLayer(), b - 1) << "the copy follows its layer down";
    DoRemoveLayer(static_cast<u16>(b - 1));
    // -1 stands for no copy. Once its layer is gone there is nothing left that an undo could
    // restore.
    EXPECT_EQ(UndoCopyLayer(), -1);
    EXPECT_EQ(UndoCode, 0);
}

} // namespace
} // namespace ormex
