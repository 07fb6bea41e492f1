// Ligand superposition by atom triplets: the pairing measure on constructed groups, the
// recovery of rigid motions of real ligands (haem of 2hhb, the compounds of ligs3d.sdf) whose
// atoms are shuffled and renamed, the "#MATCHHET" list and the refusals.
#include <algorithm>
#include <string>
#include <vector>

#include "align/match.h"
#include "core/ui_services.h"
#include "ligand_fixture.h"
#include "measure/ligand_match.h"
#include "pick_fixture.h"

namespace ormex::testing {
namespace {

class PairingTest : public PickTest {
  protected:
    static void SetElements(i16 layer, std::initializer_list<u16> elements) {
        u16 s = 0;
        for (u16 e : elements)
            PDB[layer].atoms[0][s++].element = e;
    }
};

TEST_F(PairingTest, CloserMovingAtomsTakeTheirPartnersAndHydrogensOnlyEnterTheSum) {
    NewLayer(0, "ref");
    AddGroup(0, kKindHetero, "REF", "1",
             {{"C1", 0, 0, 0}, {"C2", 5, 0, 0}, {"O3", 10, 0, 0}, {"X4", 15, 0, 0}});
    SetElements(0, {6, 6, 8, 0});
    NewLayer(1, "mov");
    // m0 is 1.2 A from C1, m1 0.3 A from C1 (takes it from m0, which then finds nothing else
    // within 1.5 A), m2 a hydrogen 0.4 A from C2, m3 0.5 A from O3, m4 0.1 A from the atom of
    // unknown element, m5 far from everything.
    AddGroup(1, kKindHetero, "MOV", "1",
             {{"M0", 1.2, 0, 0},
              {"M1", 0, 0.3, 0},
              {"M2", 5, 0.4, 0},
              {"M3", 10, 0, 0.5},
              {"M4", 15.1, 0, 0},
              {"M5", 30, 0, 0}});
    SetElements(1, {6, 6, 1, 8, 6, 6});
    f64 positions[3 * 6];
    u16 slots[6];
    u32 count = 99, same = 99;
    f32 rms = 0;
    const u32 n = EvaluateHetSuperposition(0, 0, 1, 0, positions, slots, &count, &rms, &same);
    // Pairs: m1-C1 0.09, m2(H)-C2 0.16, m3-O3 0.25, m4-X4 0.01; counted: m1 and m3 only.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(same, 2u) << "m1-C1 and m3-O3 have equal elements";
    EXPECT_NEAR(rms, std::sqrt((0.09 + 0.16 + 0.25 + 0.01) / 2), 1e-6);
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[1], 3);
    EXPECT_EQ(positions[3], 10) << "the reference atom's position of the second pair";
    EXPECT_STREQ(gAnswerString, "atmcnt=  2 @rms= 0.50 (sameatm_match=2)");
}

TEST_F(PairingTest, NothingWithinReachOrNoGroupGivesNoPairs) {
    NewLayer(0, "ref");
    AddGroup(0, kKindHetero, "REF", "1", {{"C1", 0, 0, 0}});
    NewLayer(1, "mov");
    AddGroup(1, kKindHetero, "MOV", "1", {{"C1", 1.5, 0, 0}});
    SetElements(0, {6});
    SetElements(1, {6});
    u32 count = 9, same = 9;
    f32 rms = 0;
    EXPECT_EQ(EvaluateHetSuperposition(0, 0, 1, 0, nullptr, nullptr, &count, &rms, &same), 0u)
        << "1.5 A is not closer than 1.5 A";
    EXPECT_EQ(rms, 100000.0f);
    EXPECT_EQ(EvaluateHetSuperposition(0, 7, 1, 0, nullptr, nullptr, &count, &rms, &same), 0u);
    EXPECT_EQ(EvaluateHetSuperposition(5, 0, 1, 0, nullptr, nullptr, &count, &rms, &same), 0u);
}

class TripletFitTest : public LigandTest {
  protected:
    // A layer holding one selected hetero group: a chain of n bonded carbons on a zigzag.
    static void NewLayerWithGroup(i16 layer, u32 n) {
        if (nbLayer < layer) nbLayer = layer;
        ResetLayerInfos(layer);
        ASSERT_EQ(AllocateMemoryForNewLayer(layer), 0);
        LayerRecord &L = PDB[layer];
        std::snprintf(L.name, sizeof L.name, "chain%d", layer);
        GroupRecord *G = NewGroupRecord(n);
        G->kind = kKindHetero;
        G->flags = kGroupShown | kGroupSelected;
        std::snprintf(G->name, sizeof G->name, "%s", "CHN");
        G->atomCount = static_cast<u16>(n);
        L.atoms[0] = static_cast<AtomRecord *>(std::calloc(n + 1, sizeof(AtomRecord)));
        G->bonds = static_cast<BondRecord *>(std::calloc(n + 1, sizeof(BondRecord)));
        G->bondCapacity = static_cast<u16>(n + 1);
        for (u32 s = 0; s < n; ++s) {
            G->coords()[s][0] = 1.25 * s;
            G->coords()[s][1] = (s % 2) * 0.8;
            G->coords()[s][2] = 0.01 * s * s;
            L.atoms[0][s].element = 6;
            if (s + 1 < n)
                G->bonds[G->bondCount++] =
                    BondRecord{static_cast<u16>(s), static_cast<u16>(s + 1), 0, 0, 0};
        }
        L.groups[0] = G;
        L.nbGroups = 1;
    }
    // Runs the search and returns the list's RTMAT lines (its first line checked).
    std::vector<ListLine> Fit(i16 ref, i16 mov) {
        const u32 before = gNbPDBin;
        EXPECT_EQ(FitHetByTriplets(ref, mov), 1u);
        EXPECT_EQ(gNbPDBin, before + 1);
        const std::vector<std::string> lines = LastList();
        std::vector<ListLine> out;
        if (lines.empty()) {
            ADD_FAILURE() << "no list";
            return out;
        }
        EXPECT_EQ(lines[0], "#MATCHHET");
        for (size_t k = 1; k < lines.size(); ++k)
            out.push_back(Parse(lines[k]));
        return out;
    }
};

TEST_F(TripletFitTest, TheHaemOfAMovedCopyOf2hhbIsPutBackByTheFirstSolution) {
    const i16 A = LoadEntry("pdb/2hhb.pdb.gz");
    const i16 B = LoadEntry("pdb/2hhb.pdb.gz");
    const u16 gA = FindGroup(A, "HEM", 'A'), gB = FindGroup(B, "HEM", 'A');
    ASSERT_GT(PDB[A].groups[gA]->bondCount, 40) << "the haem's bonds come from CONECT";
    SelectOnly(A, gA);
    SelectOnly(B, gB);
    MoveCoordinates(B, RigidMotion(0.4, -1, 0.7, 2.4, 31, -12, 7));
    const std::vector<ListLine> lines = Fit(A, B);
    ASSERT_FALSE(lines.empty());
    const ListLine &top = lines[0];
    EXPECT_EQ(top.matched, static_cast<int>(HeavyAtoms(A, gA)));
    EXPECT_LT(top.rms, 0.01);
    EXPECT_EQ(top.refLayer, A);
    EXPECT_EQ(top.movLayer, B);
    EXPECT_EQ(top.refGroup, gA);
    EXPECT_EQ(top.movGroup, gB);
    EXPECT_EQ(top.movName, PDB[B].name);
    EXPECT_LE(PlacedRmsd(A, gA, B, gB, {}, top.m), 0.1);
    EXPECT_LE(lines.size(), 63u);
    // Better solutions first: no line has more pairs than the one before with a lower RMS.
    for (size_t k = 1; k < lines.size(); ++k)
        EXPECT_FALSE(lines[k].matched >= lines[k - 1].matched && lines[k].rms < lines[k - 1].rms)
            << k;
    // The moving haem is left where it was.
    EXPECT_GT(PlacedRmsd(A, gA, B, gB, {}, RigidMotion(1, 0, 0, 0, 0, 0, 0)), 10);
}

TEST_F(TripletFitTest, TheHaemOfAnotherChainIsFoundWithinItsConformationalDifference) {
    const i16 A = LoadEntry("pdb/2hhb.pdb.gz");
    const i16 B = LoadEntry("pdb/2hhb.pdb.gz");
    const u16 gA = FindGroup(A, "HEM", 'A'), gB = FindGroup(B, "HEM", 'C');
    SelectOnly(A, gA);
    SelectOnly(B, gB);
    MoveCoordinates(B, RigidMotion(-0.3, 0.2, 1, 1.1, -8, 20, 3));
    const std::vector<ListLine> lines = Fit(A, B);
    ASSERT_FALSE(lines.empty());
    // The same atoms in the two haems (by name) lie within half an angstrom after the fit.
    EXPECT_LE(PlacedRmsd(A, gA, B, gB, {}, lines[0].m), 0.5);
    EXPECT_GE(lines[0].matched, static_cast<int>(HeavyAtoms(A, gA)) - 2);
}

TEST_F(TripletFitTest, EveryCompoundOfTheLibraryShuffledRenamedAndMovedIsRecovered) {
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    const i16 A = LoadCompounds(sdf);
    const i16 B = LoadCompounds(sdf);
    ASSERT_GE(PDB[A].nbGroups, 10);
    for (u16 g = 0; g < PDB[A].nbGroups; ++g) {
        SCOPED_TRACE("compound " + std::to_string(g));
        const std::vector<u16> perm = Scramble(PDB[B].groups[g]->atomCount);
        ShuffleAndRename(B, g, perm);
        SelectOnly(A, g);
        SelectOnly(B, g);
        MoveCoordinates(B, RigidMotion(1, 2, -0.5, 0.7 + g, 5 * g, -3, 11));
        const std::vector<ListLine> lines = Fit(A, B);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].matched, static_cast<int>(HeavyAtoms(A, g)));
        EXPECT_LE(PlacedRmsd(A, g, B, g, perm, lines[0].m), 0.1);
    }
}

TEST_F(TripletFitTest, AMovedLayerIsSearchedFromItsLoadedPlaceAndEndsThere) {
    const std::string sdf = Fixture("compounds/ligs3d.sdf");
    const i16 A = LoadCompounds(sdf);
    const i16 B = LoadCompounds(sdf);
    SelectOnly(A, 2);
    SelectOnly(B, 2);
    const f64 loaded = PDB[B].groups[2]->coords()[0][0];
    Matrix53 m = RigidMotion(0, 0, 1, 0.5, 4, 4, 4);
    MatrixTransformLayer(B, &m, 0);
    PDB[B].moveMatrix = m;
    PDB[B].flags |= kLayerMoved;
    const std::vector<ListLine> lines = Fit(A, B);
    EXPECT_FALSE(PDB[B].flags & kLayerMoved);
    EXPECT_TRUE(IsIdentityMatrix53(PDB[B].moveMatrix));
    EXPECT_NEAR(PDB[B].groups[2]->coords()[0][0], loaded, 1e-9);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines[0].rms, 0.01) << "the matrix maps the loaded coordinates";
}

TEST_F(TripletFitTest, GroupsTooSmallTooLargeOrNotSelectedAreRefused) {
    NewLayerWithGroup(0, 3);
    NewLayerWithGroup(1, 3);
    // Three atoms in each: a list with its first line only (a solution needs 4 pairs).
    EXPECT_EQ(Fit(0, 1).size(), 0u);
    EXPECT_TRUE(headless::Messages().empty());
    // Groups without bonds give no triplet: the list has its first line only.
    ResetToStartState();
    SetFolderPath(kFolderTemp, dir_.c_str());
    gTempParID = kFolderTemp;
    NewLayerWithGroup(0, 12);
    NewLayerWithGroup(1, 12);
    PDB[0].groups[0]->bondCount = 0;
    EXPECT_EQ(Fit(0, 1).size(), 0u);
    EXPECT_TRUE(headless::Messages().empty());
    struct Case {
        u32 refAtoms, movAtoms;
        bool selected;
        const char *message;
    } cases[] = {
        {2, 5, true,
         "Please, select one HET group with at least 3 atoms in each of the two layers to match"},
        {5, 0, true,
         "Please, select one HET group with at least 3 atoms in each of the two layers to match"},
        {5, 5, false,
         "Please, select one HET group with at least 3 atoms in each of the two layers to match"},
        {500, 5, true,
         "Sorry, HET groups of more than 200 atoms are too large to match by atom triplets"},
    };
    for (const Case &c : cases) {
        ResetToStartState();
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        NewLayerWithGroup(0, c.refAtoms);
        NewLayerWithGroup(1, c.movAtoms);
        if (!c.selected) PDB[1].groups[0]->flags &= ~static_cast<u32>(kGroupSelected);
        const u32 windows = nbTextFiles;
        EXPECT_EQ(FitHetByTriplets(0, 1), 1u);
        ASSERT_EQ(headless::Messages().size(), 1u) << c.refAtoms << " " << c.movAtoms;
        EXPECT_EQ(headless::Messages()[0], c.message);
        EXPECT_EQ(nbTextFiles, windows) << "no list window";
    }
}

} // namespace
} // namespace ormex::testing
