// Layer transformation, translation, the movable-layer record for undo, and centring.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/undo.h"
#include "model/layer_parts.h"
#include "model/transform.h"
#include "model/view.h"
#include "model_fixture.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"

namespace ormex::testing {
namespace {

using TransformTest = ModelTest;

// Checks that whatever belongs to a layer moves together: atoms, hydrogens, user labels, frame
// points and the bounding box. The tests fill global layers with MakeLayer, whose groups have x
// equal to their index, y equal to the slot and z 1, so that expected positions can be worked out
// by hand. They then run a transformation, translation or centring and compare the records.
// SomeMotion returns the same general motion each time, with turns about three axes and both
// offset rows filled. Messages pile up in the headless platform, so a test notes their number
// first and HasMessage searches only from there.
Matrix53 SomeMotion() {
    Matrix53 m;
    LoadIndentityMatrix53(m);
    M4RotateX(m, 0.4);
    M4RotateY(m, -1.1);
    M4RotateZ(m, 2.0);
    // Row 4 is a plain shift: 10 in its first column takes x from 1 to 11 in the selection test.
    // Row 3 is the row into which centring writes the middle of the chosen groups.
    m[3][0] = 1.5, m[3][1] = -2, m[3][2] = 0.25;
    m[4][0] = -7, m[4][1] = 3, m[4][2] = 11;
    return m;
}

void AddHydrogen(i16 layer, u16 group, f64 x) {
    LayerRecord &L = PDB[layer];
    // For the first hydrogen the pointer is null and realloc acts as malloc. The array grows by
    // one each time, so capacity and count stay equal.
    L.hydrogens = static_cast<HydrogenRecord *>(
        std::realloc(L.hydrogens, (L.nbHydrogens + 1u) * sizeof(HydrogenRecord)));
    HydrogenRecord h{};
    // Ties the hydrogen to a group, which decides whether it moves in a transformation of the
    // selection only.
    h.group = group;
    h.x = x;
    h.y = 1;
    h.z = 2;
    L.hydrogens[L.nbHydrogens++] = h;
    L.hydrogenCapacity = L.nbHydrogens;
}

void AddUserLabel(i16 layer) {
    LayerRecord &L = PDB[layer];
    // calloc leaves p1 at zero, so after a translation p1 holds the shift itself.
    L.userLabels = static_cast<UserLabelRecord *>(std::calloc(1, sizeof(UserLabelRecord)));
    L.nbUserLabels = 1;
    L.userLabelCapacity = 1;
    L.userLabels[0].p2[0] = 3;
}

// Whether a message with that text was shown since message number `from`.
bool HasMessage(const std::string &text, size_t from) {
    const auto &m = headless::Messages();
    // The start is clamped to the list's length, so a list that has become shorter gives an empty
    // search and not an iterator past the end.
    return std::any_of(m.begin() + static_cast<long>(std::min(from, m.size())), m.end(),
                       [&](const std::string &s) { return s.find(text) != std::string::npos; });
}

TEST_F(TransformTest, IdentityLeavesEveryCoordinateBitForBit) {
    MakeLayer(0, "AGS");
    const GroupRecord *g = PDB[0].groups[1];
    const f64 before[3] = {g->coords()[2][0], g->coords()[2][1], g->coords()[2][2]};
    Matrix53 id;
    LoadIndentityMatrix53(id);
    MatrixTransformLayer(0, &id, 0);
    // Comparing bytes is stricter than ==, which would let a zero that became minus zero pass.
    EXPECT_EQ(std::memcmp(before, g->coords()[2], sizeof before), 0);
    // The box was recomputed from the coordinates (x of the groups: 0, 1, 2).
    EXPECT_EQ(MinX(0), 0);
    EXPECT_EQ(MaxX(0), 2);
}

TEST_F(TransformTest, MotionAndItsInverseRestoreAtomsHydrogensAndFrame) {
    MakeLayer(0, "AGSW");
    AddHydrogen(0, 1, 4.5);
    // A shallow copy: its group and hydrogen pointers lead to the same records that are about to
    // move. Only members held by value, such as the frame, keep their old state, so atom and
    // hydrogen positions are copied separately.
    const LayerRecord saved = PDB[0];
    const f64 atom[3] = {PDB[0].groups[3]->coords()[1][0], PDB[0].groups[3]->coords()[1][1],
                         PDB[0].groups[3]->coords()[1][2]};
    const f64 hx = PDB[0].hydrogens[0].x;
    Matrix53 m = SomeMotion();
    MatrixTransformLayer(0, &m, 0);
    // The frame origin went where the motion sends (0, 0, 0).
    f64 o[3];
    TransformCoord(o, 0, 0, 0, m);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(PDB[0].frame.p[3][k], o[k], 1e-12);
    EXPECT_GT(std::fabs(PDB[0].hydrogens[0].x - hx), 1e-3);
    // Mode 2 applies the inverse of the matrix, mode 0 the matrix as given.
    MatrixTransformLayer(0, &m, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(PDB[0].groups[3]->coords()[1][k], atom[k], 1e-12);
    EXPECT_NEAR(PDB[0].hydrogens[0].x, hx, 1e-12);
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(PDB[0].frame.p[i][k], saved.frame.p[i][k], 1e-12);
    // The matrix itself was not inverted.
    Matrix53 again = SomeMotion();
    EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
}

TEST_F(TransformTest, SelectionOnlyMovesSelectedGroupsAndDropsUserLabels) {
    MakeLayer(0, "AGS");
    AddUserLabel(0);
    AddHydrogen(0, 0, 1);
    AddHydrogen(0, 1, 2);
    PDB[0].groups[1]->flags |= kGroupSelected;
    const LayerFramePoints frame = PDB[0].frame;
    const f64 x0 = PDB[0].groups[0]->coords()[0][0];
    Matrix53 m;
    LoadIndentityMatrix53(m);
    m[4][0] = 10;
    // Mode 1 moves selected groups only. Hydrogens follow their group: the one on group 0 stays at
    // 1, the one on group 1 goes from 2 to 12.
    MatrixTransformLayer(0, &m, 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][0], x0);
    EXPECT_EQ(PDB[0].groups[1]->coords()[0][0], 1 + 10);
    EXPECT_EQ(PDB[0].hydrogens[0].x, 1);
    EXPECT_EQ(PDB[0].hydrogens[1].x, 12);
    EXPECT_EQ(std::memcmp(&frame, &PDB[0].frame, sizeof frame), 0);
    EXPECT_EQ(PDB[0].nbUserLabels, 0);
    EXPECT_EQ(PDB[0].userLabels, nullptr);
}

TEST_F(TransformTest, SelectionOnlyWithNothingSelectedSaysSoAndKeepsLabels) {
    MakeLayer(0, "AG");
    AddUserLabel(0);
    Matrix53 m = SomeMotion();
    const f64 x = PDB[0].groups[0]->coords()[0][0];
    const size_t shown = headless::Messages().size();
    MatrixTransformLayer(0, &m, 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][0], x);
    EXPECT_EQ(PDB[0].nbUserLabels, 1);
    EXPECT_TRUE(
        HasMessage("Nothing has been selected. Only Selected Groups are transformed", shown));
}

TEST_F(TransformTest, TranslationsShiftEverythingAndUndoExactly) {
    MakeLayer(0, "AG");
    AddUserLabel(0);
    AddHydrogen(0, 1, 2);
    const f64 maxY = MaxY(0), minY = MinY(0);
    YTranslate(0, 2.5);
    // Slot 3 starts at y = 3, the hydrogen at 1 and the label point at 0; each gains 2.5.
    EXPECT_EQ(PDB[0].groups[1]->coords()[3][1], 3 + 2.5);
    EXPECT_EQ(PDB[0].hydrogens[0].y, 3.5);
    EXPECT_EQ(PDB[0].userLabels[0].p1[1], 2.5);
    EXPECT_EQ(PDB[0].frame.p[3][1], 2.5);
    EXPECT_EQ(MaxY(0), maxY + 2.5);
    EXPECT_EQ(MinY(0), minY + 2.5);
    // 2.5 and the coordinates used here are exact in binary, so adding and subtracting leaves no
    // rounding and equality can be demanded.
    YTranslate(0, -2.5);
    EXPECT_EQ(PDB[0].groups[1]->coords()[3][1], 3);
    XTranslate(0, 1);
    ZTranslate(0, -1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][0], 1);
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][2], 0);
}

TEST_F(TransformTest, MovableLayersAreRecordedOverAllIndices) {
    const size_t shown = headless::Messages().size();
    // The return value is 1 when no layer can move and 0 when at least one can.
    EXPECT_EQ(CountSelLayer(), 1u);
    EXPECT_TRUE(HasMessage(
        "Cannot move anything because no layer is marked as 'can move' in the control Panel",
        shown));
    for (i16 l = 0; l <= 40; ++l)
        MakeLayer(l, "G");
    // Clears the mark on every layer first, so that only those set below count.
    for (i16 l = 0; l <= 40; ++l)
        PDB[l].flags &= ~static_cast<u32>(kLayerMoves);
    PDB[40].flags |= kLayerMoves;
    EXPECT_EQ(CountSelLayer(), 0u);
    EXPECT_TRUE(UndoLayerMarked(40));
    EXPECT_FALSE(UndoLayerMarked(8));
    // The mask has 32 bits, and 40 modulo 32 is 8: a shift that wraps would mark layer 8 in place
    // of layer 40.
    EXPECT_EQ(undoLayersConcerned & (1u << 8), 0u) << "layer 40 must not pass for layer 8";
    u16 n = 0;
    PDB[3].flags |= kLayerMoves;
    CountSelectedLayers(&n);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(UndoLayerMarked(3));
    // Both layers are marked according to UndoLayerMarked and the count, but the mask holds only
    // layer 3, since 40 has no bit in it.
    EXPECT_EQ(undoLayersConcerned, 1u << 3);
}

TEST_F(TransformTest, CentreOnSelectedGroups) {
    MakeLayer(0, "GGGGGGGGGGGGGGGGGGGG");
    PDB[0].groups[10]->flags |= kGroupSelected;
    PDB[0].groups[15]->flags |= kGroupSelected;
    gViewMatrix[4][0] = 5;
    slabRangeDiv2 = 3;
    CenterSelectedGroups(0, kGroupSelected);
    // Group 12 is not selected itself; it is the middle of indices 10 and 15, with 12.5 cut to a
    // whole number.
    EXPECT_EQ(curCenterGroup, 12);
    EXPECT_EQ(curCenterLayer, 0);
    // x of groups 10 and 15, y of slots 0 to 3, z 1.
    EXPECT_EQ(gViewMatrix[3][0], 12.5);
    EXPECT_EQ(gViewMatrix[3][1], 1.5);
    EXPECT_EQ(gViewMatrix[3][2], 1.0);
    EXPECT_EQ(gViewMatrix[4][0], 0);
    // The old shift of 5 is cleared from the view but kept in the previous matrix, from which the
    // centring can be undone.
    EXPECT_EQ(gPrevViewMatrix[4][0], 5);
    EXPECT_EQ(UndoCode, 4);
    EXPECT_EQ(slabMin, -3);
    EXPECT_TRUE(PDB[0].groups[15]->flags & kGroupShown);
}

TEST_F(TransformTest, CentreOnAGroupWithUndefinedFirstAtomChangesOnlyTheCentreGroup) {
    MakeLayer(0, "GG");
    // Assigned, not or-ed, so kGroupShown is cleared and the last check proves that centring sets
    // it.
    PDB[0].groups[1]->flags = kGroupSelected;
    PDB[0].groups[1]->coords()[0][0] = kUndefinedCoord;
    // Zeroed so that the check below can tell that no undo step was recorded when the view stayed
    // unchanged.
    UndoCode = 0;
    CenterSelectedGroups(0, kGroupSelected);
    EXPECT_TRUE(IsIdentityMatrix53(gViewMatrix));
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(curCenterGroup, 1);
    EXPECT_TRUE(PDB[0].groups[1]->flags & kGroupShown);
}

TEST_F(TransformTest, ApplyMatrixCommandUsesTheCurrentLayerAndTheInverseSwitch) {
    MakeLayer(0, "GG");
    PDB[0].groups[0]->flags |= kGroupSelected;
    currentControlLayer = 0;
    LoadIndentityMatrix53(gTransformMatrix);
    gTransformMatrix[4][2] = 4;
    // With the inverse switch on, the z shift of 4 is subtracted: 1 becomes -3. Group 1 is not
    // selected and keeps its z.
    gMatrixTransformRev = 1;
    gMatrixTransformAllLayers = 0;
    DoMatrixTransform();
    EXPECT_EQ(PDB[0].groups[0]->coords()[0][2], 1 - 4);
    EXPECT_EQ(PDB[0].groups[1]->coords()[0][2], 1);
}

} // namespace
} // namespace ormex::testing
