// Mouse motion of the view, the movable layers and the selection, driven by synthetic
// begin, step and end calls, with the undo information each leaves.
#include "core/undo.h"
#include "model/hbond.h"
#include "model/transform.h"
#include "render/view_motion.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

// Each test feeds begin, step and end calls to the motion functions and then reads the global
// state they leave. Where a drag lands depends on the flags: with every layer movable it changes
// gViewMatrix, with some movable it changes those layers' coordinates, and with gMoveOnlySelection
// set it changes the selected groups. UndoCode tells these cases apart. State carries over from
// one drag to the next inside a test, so the expected numbers depend on the order of the calls.
class MotionTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        RenderWithGL = 0; // 0.1 A per pixel; no frames drawn
        gMoveOnlySelection = 0;
        gRecomputeHbondsInRealTime = 0;
    }
    // A layer of four glycines along x.
    static void Layer(i16 l, bool movable) {
        NewLayer(l, kLayerVisible | (movable ? kLayerMoves : 0u));
        // Groups stand 4 apart and are shifted by the layer number, so layer 1 starts at 1 and its
        // atoms do not coincide with those of layer 0.
        for (int i = 0; i < 4; ++i)
            AddSimple(l, 'G', 4, 4.0 * i + l);
    }
    // The first argument is the phase: 1 begins, 0 steps, 2 ends. Begin and end pass zero offsets,
    // so the whole motion comes from the single step.
    static void Drag(void (*fn)(i32, i32, i32, u32, u32, u32), i32 dx, i32 dy, u32 ctrl = 0,
                     u32 opt = 0, u32 cmd = 0) {
        fn(1, 0, 0, ctrl, opt, cmd);
        fn(0, dx, dy, ctrl, opt, cmd);
        fn(2, 0, 0, ctrl, opt, cmd);
    }
    // Flattens group by group, then atom by atom, three numbers each, so i / 3 is the atom's slot
    // in the layer.
    static std::vector<f64> Coords(i16 l) {
        std::vector<f64> v;
        const LayerRecord &L = PDB[l];
        for (u32 g = 0; g < L.nbGroups; ++g)
            for (u32 s = 0; s < L.groups[g]->atomCount; ++s)
                for (int k = 0; k < 3; ++k)
                    v.push_back(L.groups[g]->coords()[s][k]);
        return v;
    }
};

// Compares the dot product of each pair of rows 0 to 2 with the identity. Row 4, where the tests
// read the shift, takes no part.
bool IsOrthonormal(const Matrix53 &m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            f64 d = 0;
            for (int k = 0; k < 3; ++k)
                d += m[i][k] * m[j][k];
            if (std::fabs(d - (i == j ? 1 : 0)) > 1e-12) return false;
        }
    return true;
}

TEST_F(MotionTest, EveryLayerMovableMovesTheView) {
    Layer(0, true);
    const auto before = Coords(0);
    Drag(RotateObject, 30, 20);
    // The comparison is exact: a view drag must not touch the stored coordinates at all.
    EXPECT_EQ(Coords(0), before);
    EXPECT_EQ(UndoCode, 2);
    EXPECT_EQ(RedoCode, 0);
    EXPECT_TRUE(IsOrthonormal(gViewMatrix));
    EXPECT_FALSE(IsIdentityMatrix53(gViewMatrix));
    // gPrevViewMatrix holds the view from before the drag, here still the identity.
    EXPECT_TRUE(IsIdentityMatrix53(gPrevViewMatrix));
    // Turning about the screen x axis alone (ctrl) and back restores the view.
    Drag(RotateObject, 0, 25, 1);
    Drag(RotateObject, 0, -25, 1);
    Drag(RotateObject, -30, 0, 0, 1); // option: y axis
    // The first drag turned about x by 20 then y by 30; undo y then x leaves x.
    Drag(RotateObject, 0, -20, 1);
    // Rotations do not commute, so the later turn had to be taken back first. Five drags leave
    // rounding, hence the tolerance.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(gViewMatrix[i][k], i == k ? 1 : 0, 1e-12);
    Drag(TranslateObject, 10, 5);
    EXPECT_NEAR(gViewMatrix[4][0], 1.0, 1e-12);
    // Screen y grows downwards and view y upwards: 5 pixels at 0.1 A give -0.5.
    EXPECT_NEAR(gViewMatrix[4][1], -0.5, 1e-12);
    EXPECT_EQ(UndoCode, 1);
    EXPECT_EQ(gGLRotationInProgress, 0u);
    EXPECT_EQ(gDrawSidechains, 1);
}

TEST_F(MotionTest, TranslationKeysAndScale) {
    Layer(0, true);
    RenderWithGL = 1;
    gViewScale = 0.8;               // 1 A per pixel
    Drag(TranslateObject, 7, 3, 1); // ctrl: x only
    EXPECT_NEAR(gViewMatrix[4][0], 7, 1e-12);
    EXPECT_NEAR(gViewMatrix[4][1], 0, 1e-12);
    Drag(TranslateObject, 7, 3, 0, 1); // option: y only
    EXPECT_NEAR(gViewMatrix[4][1], -3, 1e-12);
    Drag(TranslateObject, 7, 3, 0, 0, 1); // command: z
    // The vertical offset drives z, and unlike y it keeps its sign: 3 pixels give +3.
    EXPECT_NEAR(gViewMatrix[4][2], 3, 1e-12);
}

TEST_F(MotionTest, OnlyTheMovableLayerMovesAndItsMoveIsRefitted) {
    Layer(0, false);
    Layer(1, true);
    // A turned view: a screen shift is not a model-axis shift.
    M4RotateY(gViewMatrix, 0.7);
    M4RotateX(gViewMatrix, -0.3);
    const auto fixed = Coords(0);
    const auto start = Coords(1);
    Drag(TranslateObject, 10, 0);
    Drag(RotateObject, 15, -40);
    EXPECT_EQ(Coords(0), fixed);
    EXPECT_EQ(UndoCode, 12);
    EXPECT_TRUE(PDB[1].flags & kLayerMoved);
    EXPECT_TRUE(UndoLayerMarked(1));
    EXPECT_FALSE(UndoLayerMarked(0));
    // The refitted move carries the loaded coordinates onto the current ones.
    const auto now = Coords(1);
    // Both drags accumulate in the one moveMatrix, so it is checked against the coordinates from
    // before the first.
    for (size_t i = 0; i < start.size(); i += 3) {
        f64 q[3];
        TransformCoord(q, start[i], start[i + 1], start[i + 2], PDB[1].moveMatrix);
        EXPECT_NEAR(q[0], now[i], 1e-9);
        EXPECT_NEAR(q[1], now[i + 1], 1e-9);
        EXPECT_NEAR(q[2], now[i + 2], 1e-9);
    }
    // In view space the translation was exactly 1 A along the screen x axis.
    Layer(2, true);
    // Layers 1 and 2 both lose the flag and layer 2 gets it back, which leaves it the one movable
    // layer.
    PDB[2].flags &= ~static_cast<u32>(kLayerMoves);
    PDB[1].flags &= ~static_cast<u32>(kLayerMoves);
    PDB[2].flags |= kLayerMoves;
    // p points into the live coordinates, so the same pointer reads the old position before the
    // drag and the new one after it.
    const f64 *p = PDB[2].groups[0]->coords()[0];
    f64 v0[3], v1[3];
    TransformCoord(v0, p[0], p[1], p[2], gViewMatrix);
    Drag(TranslateObject, 10, 0);
    TransformCoord(v1, p[0], p[1], p[2], gViewMatrix);
    EXPECT_NEAR(v1[0] - v0[0], 1, 1e-9);
    EXPECT_NEAR(v1[1] - v0[1], 0, 1e-9);
    EXPECT_NEAR(v1[2] - v0[2], 0, 1e-9);
}

TEST_F(MotionTest, ZoomSteps) {
    Layer(0, true);
    gViewScale = 2;
    ZoomObject(1, 0, 0);
    EXPECT_EQ(gGLRotationInProgress, 1u);
    // The expected scales fit a factor of 1 + d / 100, with d the offset of larger size: -50
    // halves 2 to 1, then 20 makes it 1.2.
    ZoomObject(0, 30, -50);
    EXPECT_NEAR(gViewScale, 1.0, 1e-12);
    ZoomObject(0, 20, 20);
    EXPECT_NEAR(gViewScale, 1.2, 1e-12);
    ZoomObject(0, 0, -100); // would reach 0: refused
    EXPECT_NEAR(gViewScale, 1.2, 1e-12);
    ZoomObject(0, -130, 0);
    EXPECT_NEAR(gViewScale, 1.2, 1e-12);
    ZoomObject(2, 0, 0);
    EXPECT_EQ(UndoCode, 3);
    EXPECT_NEAR(lastXz, 60, 1e-9);
    EXPECT_EQ(gGLRotationInProgress, 0u);
}

TEST_F(MotionTest, SlabDrags) {
    Layer(0, true);
    slabPos = 0;
    slabRangeDiv2 = 0.5;
    MoveSlab(1, 0, 0);
    // At 0.1 A per pixel this would take the half range from 0.5 to -0.5; it stops at 0.25
    // instead. The next step adds 20 * 0.1 and gives 2.25.
    MoveSlab(0, -10, 0);
    EXPECT_NEAR(slabRangeDiv2, 0.25, 1e-12);
    MoveSlab(0, 20, 0);
    EXPECT_NEAR(slabRangeDiv2, 2.25, 1e-12);
    // The larger offset decides: 30 pixels down move the slab by 3, and the 1 pixel across leaves
    // the half range at 2.25, so the limits are 3 - 2.25 and 3 + 2.25.
    MoveSlab(0, 1, 30);
    EXPECT_NEAR(slabPos, 3, 1e-12);
    EXPECT_NEAR(slabMin, 0.75, 1e-12);
    EXPECT_NEAR(slabMax, 5.25, 1e-12);
    EXPECT_EQ(gGLRotationInProgress, 0u);
    MoveSlab(2, 0, 0);
}

TEST_F(MotionTest, NoMovableLayerMovesNothing) {
    Layer(0, false);
    // An arbitrary marker: if it survives, none of the drags recorded an undo step.
    UndoCode = 77;
    Drag(RotateObject, 30, 20);
    Drag(TranslateObject, 30, 20);
    ZoomObject(1, 0, 0);
    ZoomObject(0, 50, 0);
    ZoomObject(2, 0, 0);
    EXPECT_TRUE(IsIdentityMatrix53(gViewMatrix));
    EXPECT_EQ(gViewScale, 1.0);
    EXPECT_EQ(UndoCode, 77);
}

TEST_F(MotionTest, SelectionDragMovesTheSelectionAndKeepsOtherHbonds) {
    Layer(0, true);
    LayerRecord &L = PDB[0];
    L.groups[1]->flags |= kGroupSelected;
    // A hand-made H-bond between two unselected groups.
    L.hbonds = static_cast<HBondRecord *>(std::calloc(8, sizeof(HBondRecord)));
    // Must match the calloc count above; nbHbonds says how many of those entries are in use.
    L.hbondCapacity = 8;
    L.hbonds[0] = HBondRecord{2, 3, 0, 3, gIndexColor[kColorStrongHbond], 1, 0, 3.0};
    L.nbHbonds = 1;
    gMoveOnlySelection = 1;
    currentControlLayer = 0;
    const auto frame = L.frame;
    const auto before = Coords(0);
    Drag(TranslateObject, 10, -20);
    const auto after = Coords(0);
    for (size_t i = 0; i < before.size(); i += 3) {
        // Four atoms a group put group 1 in slots 4 to 7.
        const bool moved = i / 3 >= 4 && i / 3 < 8; // group 1's four slots
        EXPECT_NEAR(after[i] - before[i], moved ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(after[i + 1] - before[i + 1], moved ? 2.0 : 0.0, 1e-12);
    }
    // Moving part of a layer must leave the layer's own frame unchanged, byte for byte.
    EXPECT_EQ(std::memcmp(&frame, &L.frame, sizeof frame), 0);
    EXPECT_EQ(UndoCode, 9);
    EXPECT_NEAR(gTransformMatrix[4][0], 1.0, 1e-12);
    ASSERT_GE(L.nbHbonds, 1);
    // The drag may add bonds or reorder them, so the bond is searched for by its groups, not
    // expected at index 0.
    bool kept = false;
    for (u32 i = 0; i < L.nbHbonds; ++i)
        kept |= L.hbonds[i].donorGroup == 2 && L.hbonds[i].acceptorGroup == 3;
    EXPECT_TRUE(kept);
    Drag(RotateObject, 10, 0);
    EXPECT_EQ(UndoCode, 10);
}

TEST_F(MotionTest, HelixSpinNeedsFourResidues) {
    NewLayer(0, kLayerVisible | kLayerMoves);
    for (int i = 0; i < 6; ++i) {
        GroupRecord *g = AddSimple(0, 'A', 5, 0);
        for (u16 s = 0; s < 5; ++s) {
            // 1.745 radians is about 100 degrees a residue, which with the 1.5 rise and 2.3 radius
            // gives an alpha helix.
            const f64 a = i * 1.745 + s * 0.4;
            g->coords()[s][0] = 2.3 * std::cos(a);
            g->coords()[s][1] = 2.3 * std::sin(a);
            g->coords()[s][2] = 1.5 * i + 0.2 * s;
        }
    }
    gMoveOnlySelection = 1;
    currentControlLayer = 0;
    for (int i = 1; i <= 3; ++i)
        PDB[0].groups[i]->flags |= kGroupSelected;
    const auto before = Coords(0);
    // Control and option together ask for the spin about the helix axis.
    Drag(RotateObject, 30, 0, 1, 1);
    EXPECT_EQ(Coords(0), before);
    // With four residues both ends of the axis are the same four: still no axis.
    PDB[0].groups[4]->flags |= kGroupSelected;
    Drag(RotateObject, 30, 0, 1, 1);
    EXPECT_EQ(Coords(0), before);
    // With groups 1 to 5 selected, the first four and the last four differ, so an axis can be
    // found.
    PDB[0].groups[5]->flags |= kGroupSelected;
    Drag(RotateObject, 30, 0, 1, 1);
    const auto after = Coords(0);
    EXPECT_NE(after, before);
    // Unselected groups stay; distances inside the selection are kept.
    for (size_t i = 0; i < 5 * 3; ++i)
        EXPECT_EQ(after[i], before[i]);
    // Five atoms take 15 numbers a group: this is atom 0 of group 1, and the next is atom 1 of
    // group 4. A rigid turn keeps their distance.
    const f64 *a0 = &before[1 * 15];
    const f64 *a1 = &before[4 * 15 + 3];
    const f64 *b0 = &after[1 * 15];
    const f64 *b1 = &after[4 * 15 + 3];
    EXPECT_NEAR(Dist(a0, a1), Dist(b0, b1), 1e-9);
}

} // namespace
} // namespace ormex::viewtest
