// The measuring tools driven through picks: distance labels and their toggle, angles,
// dihedrals, residue torsions, atom descriptions and the label table.
#include <cstring>
#include <string>

#include "core/frame_state.h"
#include "measure/measure_tools.h"
#include "measure/pick_tools.h"
#include "pick_fixture.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

// Each test starts with layer 0 holding one hetero group of five atoms whose slots run 0 to 4 for
// A to E. A and E share one position, so a click at (0, 0) names a place where two atoms lie; the
// dihedral test moves E away before it uses it.
class MeasureTest : public PickTest {
  protected:
    void SetUp() override {
        PickTest::SetUp();
        NewLayer(0, "prot");
        // Atoms of a hetero group on separate pixels (x, y), z free.
        AddGroup(
            0, kKindHetero, "LIG", "1",
            {{"A", 0, 0, 0}, {"B", 2.5, 0, 0}, {"C", 5, 0, 0}, {"D", 0, 3, 0}, {"E", 0, 0, 0}});
        // The expected texts such as " 2.50" and " 180.00" hold only with two decimals.
        gNbDecimals = 2;
    }
    static const LayerRecord &L0() { return PDB[0]; }
};

TEST_F(MeasureTest, ADistanceMakesALabelAndTheSamePairInEitherOrderTakesItAway) {
    Distance();
    ClickAt(0, 0);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd atom");
    ClickAt(2.5, 0);
    ASSERT_EQ(L0().nbUserLabels, 1);
    const UserLabelRecord &u = L0().userLabels[0];
    // \xC5 is one Latin-1 byte, as is the degree sign \xB0 further down. The label is the part of
    // the answer line behind its colon, leading blank included.
    EXPECT_STREQ(u.text, " 2.50 \xC5") << "a blank, the number, a blank and the angstrom sign";
    EXPECT_FLOAT_EQ(u.distance, 2.5f);
    EXPECT_EQ(u.atom1, 0);
    EXPECT_EQ(u.atom2, 1);
    EXPECT_STREQ(gAnswerString, "Distance is : 2.50 \xC5");
    EXPECT_STREQ(gCommunicationString, "Pick 1st atom (or hit 'esc')");
    EXPECT_EQ(gWait4AtomSelection, 0) << "the tool stays active";
    ClickAt(2.5, 0);
    ClickAt(0, 0);
    EXPECT_EQ(L0().nbUserLabels, 0) << "picked the other way round, the label goes";
}

TEST_F(MeasureTest, ADistanceAcrossLayersIsLabelledInTheFirstAtomsLayer) {
    NewLayer(1, "other");
    AddGroup(1, kKindHetero, "HOH", "7", {{"O", 9, 9, 0}});
    Distance();
    ClickAt(9, 9);
    ClickAt(5, 0);
    EXPECT_EQ(L0().nbUserLabels, 0);
    ASSERT_EQ(PDB[1].nbUserLabels, 1);
    EXPECT_EQ(PDB[1].userLabels[0].group2, 0);
    // The label lives in layer 1, yet its second end indexes layer 0: slot 2 is atom C at x = 5.
    EXPECT_EQ(PDB[1].userLabels[0].atom2, 2);
}

TEST_F(MeasureTest, ThreeCollinearAtomsMeasure180Or0Degrees) {
    Angle();
    EXPECT_STREQ(gCommunicationString, "Pick center atom (or hit 'esc')");
    ClickAt(2.5, 0); // vertex
    ClickAt(0, 0);
    ClickAt(5, 0);
    ASSERT_EQ(L0().nbUserLabels, 1);
    EXPECT_STREQ(L0().userLabels[0].text, " 180.00 \xB0");
    // The label line joins the points at 35 % of each arm.
    EXPECT_DOUBLE_EQ(L0().userLabels[0].p1[0], 2.5 - 0.35 * 2.5);
    // With the vertex at 2.5 and arms of 2.5 on either side, the points lie at 1.625 and 3.375.
    EXPECT_DOUBLE_EQ(L0().userLabels[0].p2[0], 2.5 + 0.35 * 2.5);
    ClickAt(0, 0); // the tool is still active: the next angle starts
    ClickAt(2.5, 0);
    // The vertex is now A, and B and C both lie along +x from it, hence 0 degrees.
    ClickAt(5, 0);
    ASSERT_EQ(L0().nbUserLabels, 2);
    EXPECT_STREQ(L0().userLabels[1].text, " 0.00 \xB0");
}

TEST_F(MeasureTest, AnAngleArmOfNoLengthIsRefusedAndTheStepStays) {
    Angle();
    ClickAt(0, 0);       // atom A
    ClickAt(0, 0, 0, 0); // A again: same position
    EXPECT_EQ(gWait4AtomSelection, 1);
    ClickAt(0, 3);
    EXPECT_EQ(gWait4AtomSelection, 2);
    ClickAt(0, 0);
    EXPECT_EQ(gWait4AtomSelection, 2);
    // The arms from A run to D on the y axis and to B on the x axis, which gives the 90 degrees;
    // the two refused clicks left no trace in the result.
    ClickAt(2.5, 0);
    ASSERT_EQ(L0().nbUserLabels, 1);
    EXPECT_STREQ(L0().userLabels[0].text, " 90.00 \xB0");
}

TEST_F(MeasureTest, TheDihedralRefusesAtomsOfOtherLayersOrTooCloseToTheFirst) {
    NewLayer(1);
    AddGroup(1, kKindHetero, "HOH", "1", {{"O", 9, 9, 0}});
    ComputeTorsion();
    EXPECT_EQ(gWait4AtomSelectionControlKey, 1);
    ClickAt(0, 3);
    ClickAt(9, 9);
    EXPECT_EQ(gWait4AtomSelection, 1) << "another layer";
    PDB[0].groups[0]->coords()[4][1] = 3.05; // atom E, 0.05 A from D on D's pixel
    ClickAt(0, 3.05, 0, 3);                  // E: 4 pixels off D, 3 off E
    EXPECT_EQ(gWait4AtomSelection, 1);
    ClickAt(0, 0);
    ClickAt(2.5, 0);
    EXPECT_STREQ(gCommunicationString, "Pick 4rd atom");
    // The atoms picked are D (0, 3, 0), A, B and C (5, 0, 2): seen along the x axis, D points to
    // +y and C to +z.
    PDB[0].groups[0]->coords()[2][2] = 2; // C lifted out of the plane
    ClickAt(5, 0);
    // D above the axis A-B, C lifted towards +z: a right angle, positive by the IUPAC rule.
    EXPECT_STREQ(gAnswerString, "90.00 \xB0");
    EXPECT_EQ(gWait4AtomSelection, 0);
    EXPECT_EQ(L0().nbUserLabels, 0) << "no label";
}

TEST_F(MeasureTest, TheResidueTorsionsShowTheUndefinedValueAtAChainStart) {
    Torsion();
    ClickAt(0, 0);
    const std::string answer = gAnswerString;
    // The lone group has no neighbours to take the angles from. rfind with position 0 tests the
    // start of the answer only, so what follows the three angles is left open.
    EXPECT_EQ(answer.rfind("w = 1000.00 \xB0  phi = 1000.00 \xB0  psi = 1000.00 \xB0", 0), 0u)
        << answer;
    EXPECT_EQ(gWait4AtomSelection, 0);
}

TEST_F(MeasureTest, AnAtomDescriptionIsShownAndLabelledAtTheAtom) {
    PDB[0].groups[0]->chain = 'B';
    // The B factor is held in hundredths: 1234 is shown as 12.34.
    PDB[0].atoms[0][1].bfactor = 1234;
    Provenance();
    ClickAt(2.5, 0);
    EXPECT_STREQ(gAnswerString, "prot(B): LIG1    B   2.500   0.000   0.000   12.34");
    ASSERT_EQ(L0().nbUserLabels, 1);
    // The label keeps 15 characters of the description, so it ends within the x coordinate.
    EXPECT_STREQ(L0().userLabels[0].text, " LIG1    B   2.");
    EXPECT_EQ(L0().userLabels[0].distance, 0.0f);
}

TEST_F(MeasureTest, DescriptionsAreBoundedToTheAnswerLine) {
    std::snprintf(PDB[0].name, sizeof PDB[0].name, "%s", "a_layer_name_of_thirty_one_char");
    // The 31-character layer name and an undefined coordinate make the description long enough to
    // reach the bound.
    PDB[0].groups[0]->coords()[0][0] = kUndefinedCoord;
    char out[80];
    std::memset(out, 'x', sizeof out);
    GetAtomInfos(PickRecord{0, 0, 0, 0, 0, 0}, out);
    // 63 characters and the closing zero fill 64 bytes; the array has 80, so a longer write would
    // overwrite the x at index 64.
    EXPECT_EQ(std::strlen(out), 63u);
    EXPECT_EQ(out[64], 'x') << "nothing written past the 64 bytes";
    GetAtomInfos(PickRecord{0, 0, 0, 0, 0, kPickedHydrogen}, out);
    EXPECT_STREQ(out, "a_layer_name_of_thirty_one_char: LIG1    H");
}

TEST_F(MeasureTest, LabelTextsAreCutAndAnyTextIsAccepted) {
    const PickRecord a{0, 0, 0, 0, 0, 0};
    const f64 p[3] = {0, 0, 0};
    AddUserLabel(&a, &a, "x: 0123456789abcdefghij", p, p);
    AddUserLabel(&a, &a, "no colon", p, p);
    ASSERT_EQ(L0().nbUserLabels, 2);
    // The text starts behind the colon and is cut to 15 characters: the blank and 14 more.
    EXPECT_STREQ(L0().userLabels[0].text, " 0123456789abcd");
    EXPECT_STREQ(L0().userLabels[1].text, "no colon");
}

TEST_F(MeasureTest, TheLabelTableGrowsPastEachBlock) {
    const PickRecord a{0, 0, 0, 0, 0, 0};
    for (u16 i = 0; i < 100; ++i) {
        // The fifth field is the group. It runs to 99 although the layer has one group: the label
        // stores the index as given and takes its length from the two points.
        const PickRecord b{0, 0, 0, 0, i, 1};
        const f64 p1[3] = {0, 0, 0}, p2[3] = {static_cast<f64>(i), 0, 0};
        AddUserLabel(&a, &b, "n: x", p1, p2);
    }
    ASSERT_EQ(L0().nbUserLabels, 100);
    // Indices 31, 63 and 95 each end a run of 32. Group and distance both equal i, so a record
    // lost or moved while the table grows shows up.
    for (u16 i : {31, 63, 95, 99}) {
        EXPECT_EQ(L0().userLabels[i].group2, i);
        EXPECT_FLOAT_EQ(L0().userLabels[i].distance, static_cast<f32>(i));
    }
}

} // namespace
} // namespace ormex::testing
