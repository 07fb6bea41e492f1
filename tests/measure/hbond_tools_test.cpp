// Adding and removing H-bonds by hand between two picked atoms.
#include "core/frame_state.h"
#include "measure/pick_tools.h"
#include "model/hbond.h"
#include "pick_fixture.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

class HandHbondTest : public PickTest {
  protected:
    void SetUp() override {
        PickTest::SetUp();
        NewLayer(0);
        // Two residues: N of group 0 at (0,0), O of group 1 2.9 A away at (2.9,0).
        AddGroup(0, 'A', "ALA", "1",
                 {{"N", 0, 0, 0}, {"CA", 0, 2, 0}, {"C", 0, 4, 0}, {"O", 0, 6, 0}});
        AddGroup(0, 'A', "ALA", "2",
                 {{"N", 2.9, 4, 0}, {"CA", 2.9, 2, 0}, {"C", 2.9, 6, 0}, {"O", 2.9, 0, 0}});
        // A hydrogen of group 0 on N, at (-1, 0), shown.
        LayerRecord &L = PDB[0];
        L.flags |= kLayerShowHydrogens;
        L.hydrogens = static_cast<HydrogenRecord *>(std::calloc(2, sizeof(HydrogenRecord)));
        L.nbHydrogens = 2;
        L.hydrogens[0] = HydrogenRecord{1, 1, {'H', 'A', ' ', ' '}, 5, 5, 0, 0, 0, 0, 0};
        L.hydrogens[1] = HydrogenRecord{0, 0, {'H', ' ', ' ', ' '}, -1, 0, 0, 0, 0, 0, 0};
        HbondParams[1] = 2.76;
    }
    static void Add(f64 x1, f64 y1, f64 x2, f64 y2) {
        DoAddHBond();
        ClickAt(x1, y1);
        ClickAt(x2, y2);
    }
    static void Remove(f64 x1, f64 y1, f64 x2, f64 y2) {
        DoRemoveHBond();
        ClickAt(x1, y1);
        ClickAt(x2, y2);
    }
    static const LayerRecord &L0() { return PDB[0]; }
};

TEST_F(HandHbondTest, ABackboneNToAnOAtTwoPointNineIsAWeakRecordAtTheEnd) {
    CurTool = 1;
    Add(0, 0, 2.9, 0);
    ASSERT_EQ(L0().nbHbonds, 1);
    const HBondRecord &r = L0().hbonds[0];
    EXPECT_EQ(r.donorGroup, 0);
    EXPECT_EQ(r.donorAtom, 0);
    EXPECT_EQ(r.acceptorGroup, 1);
    EXPECT_EQ(r.acceptorAtom, 3);
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.donorIsHydrogen, 0);
    EXPECT_NEAR(r.distance, 2.9, 1e-12);
    EXPECT_EQ(r.color, HbondNamedColor(kNamedWeakHbond));
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "the tool leaves after the second pick";
    EXPECT_EQ(CurTool, 1);
}

TEST_F(HandHbondTest, TheHydrogenIsTheDonorWhicheverWasPickedFirst) {
    Add(-1, 0, 2.9, 0);
    Add(2.9, 0, -1, 0);
    ASSERT_EQ(L0().nbHbonds, 2);
    for (int i = 0; i < 2; ++i) {
        const HBondRecord &r = L0().hbonds[i];
        EXPECT_EQ(r.donorIsHydrogen, 1) << i;
        EXPECT_EQ(r.donorGroup, 0) << i;
        EXPECT_EQ(r.donorAtom, 1) << "the hydrogen-table index, " << i;
        EXPECT_EQ(r.acceptorGroup, 1) << i;
        EXPECT_EQ(r.acceptorAtom, 3) << i;
        EXPECT_NEAR(r.distance, 3.9, 1e-12) << i;
    }
}

TEST_F(HandHbondTest, APickedHydrogenNeverBecomesAnAcceptorSlot) {
    // Two hydrogens: the one picked second is the donor (the picks exchange roles), and the
    // other stands for the heavy atom it is attached to.
    Add(-1, 0, 5, 5);
    ASSERT_EQ(L0().nbHbonds, 1);
    EXPECT_EQ(L0().hbonds[0].donorGroup, 1);
    EXPECT_EQ(L0().hbonds[0].donorAtom, 0);
    EXPECT_EQ(L0().hbonds[0].acceptorGroup, 0);
    EXPECT_EQ(L0().hbonds[0].acceptorAtom, 0) << "the parent atom of the hydrogen, not 65535";
    Remove(-1, 0, 5, 5);
    EXPECT_EQ(L0().nbHbonds, 0);
}

TEST_F(HandHbondTest, RemovingWorksInEitherOrderAndAnUnknownPairChangesNothing) {
    Add(0, 0, 2.9, 0);
    Add(0, 2, 2.9, 2);
    ASSERT_EQ(L0().nbHbonds, 2);
    Remove(0, 4, 2.9, 4); // C to N: no record
    EXPECT_EQ(L0().nbHbonds, 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick) << "pick mode is left all the same";
    Remove(2.9, 0, 0, 0); // acceptor first
    ASSERT_EQ(L0().nbHbonds, 1);
    EXPECT_EQ(L0().hbonds[0].donorAtom, 1) << "the other record stays";
    Remove(0, 2, 2.9, 2);
    EXPECT_EQ(L0().nbHbonds, 0);
    EXPECT_EQ(L0().hbonds, nullptr) << "an emptied list is freed";
}

TEST_F(HandHbondTest, PicksInTwoLayersAreRefused) {
    NewLayer(1);
    AddGroup(1, kKindHetero, "HOH", "1", {{"O", 9, 9, 0}});
    const u32 beeps = headless::BeepCount();
    DoAddHBond();
    ClickAt(0, 0);
    ClickAt(9, 9);
    EXPECT_EQ(L0().nbHbonds, 0);
    EXPECT_EQ(PDB[1].nbHbonds, 0);
    EXPECT_STREQ(gAnswerString, "Atom does not belong to same layer");
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(gWait4AtomSelection, 1) << "the second atom can be picked again";
    ClickAt(2.9, 0);
    EXPECT_EQ(L0().nbHbonds, 1);
    // The remove tool ends after its second pick whatever it was, and says why it removed
    // nothing: the answer stays in the strip after the tool has gone.
    Remove(0, 0, 9, 9);
    EXPECT_EQ(L0().nbHbonds, 1);
    EXPECT_STREQ(gAnswerString, "Atom does not belong to same layer");
    EXPECT_EQ(headless::BeepCount(), beeps + 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_STREQ(gCommunicationString, "        Move All");
}

TEST_F(HandHbondTest, AStrongRecordWithinTheLimit) {
    HbondParams[1] = 3.0;
    Add(0, 0, 2.9, 0);
    ASSERT_EQ(L0().nbHbonds, 1);
    EXPECT_EQ(L0().hbonds[0].color, HbondNamedColor(kNamedStrongHbond));
}

} // namespace
} // namespace ormex::testing
