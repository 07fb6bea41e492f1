// The three-point layer fit driven through picks: the placement rules on constructed pairs
// of layers, the recovery of a rigid motion, the layer rules of the picks and the end of the
// tool.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame_state.h"
#include "core/redraw.h"
#include "measure/pick_tools.h"
#include "pick_fixture.h"

namespace ormex::testing {
namespace {

struct P {
    f64 x, y, z;
};

P Sub(P a, P b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P Cross(P a, P b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
f64 Dot(P a, P b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
f64 Norm(P a) {
    return std::sqrt(Dot(a, a));
}

// A rotation by angle about a unit axis, then a shift: an independent rigid motion.
P Move(P p, P axis, f64 angle, P shift) {
    const f64 n = Norm(axis);
    const P u{axis.x / n, axis.y / n, axis.z / n};
    const f64 c = std::cos(angle), s = std::sin(angle), d = Dot(u, p);
    const P x = Cross(u, p);
    return {p.x * c + x.x * s + u.x * d * (1 - c) + shift.x,
            p.y * c + x.y * s + u.y * d * (1 - c) + shift.y,
            p.z * c + x.z * s + u.z * d * (1 - c) + shift.z};
}

class LayerFitTest : public PickTest {
  protected:
    // One hetero group per layer with the given atoms (named A, B, C, ...).
    static void MakeLayer(i16 layer, const std::vector<P> &atoms) {
        NewLayer(layer, layer == 0 ? "static" : "moving");
        static const char *names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
        GroupRecord *G = AddGroup(layer, kKindHetero, "LIG", "1", {});
        // AddGroup takes a fixed list: refill the block with room for the atoms.
        LayerRecord &L = PDB[layer];
        G = ResizeGroupRecord(G, static_cast<u32>(atoms.size()));
        L.groups[0] = G;
        std::free(L.atoms[0]);
        L.atoms[0] = static_cast<AtomRecord *>(std::calloc(atoms.size() + 1, sizeof(AtomRecord)));
        G->atomCount = static_cast<u16>(atoms.size());
        for (u16 s = 0; s < atoms.size(); ++s) {
            G->coords()[s][0] = atoms[s].x;
            G->coords()[s][1] = atoms[s].y;
            G->coords()[s][2] = atoms[s].z;
            std::snprintf(L.atoms[0][s].name, 5, "%s", names[s]);
        }
        PDB[layer].flags = kLayerVisible;
    }
    static P Atom(i16 layer, u16 slot) {
        const f64 *p = PDB[layer].groups[0]->coords()[slot];
        return {p[0], p[1], p[2]};
    }
    static void Click(i16 layer, u16 slot) {
        const P p = Atom(layer, slot);
        ClickAt(p.x, p.y);
    }
    // The six picks of the fit: S1, M1, S2, M2, S3, M3.
    static void PickPairs(u16 s1, u16 m1, u16 s2, u16 m2, u16 s3, u16 m3) {
        Click(0, s1);
        Click(1, m1);
        Click(0, s2);
        Click(1, m2);
        Click(0, s3);
        Click(1, m3);
    }
};

TEST_F(LayerFitTest, FirstAtomOnFirstSecondOnTheRayThirdInThePlaneOnItsSide) {
    // Two unrelated triangles: the fit is not a least-squares fit but exact placement rules.
    MakeLayer(0, {{0.3, 0.2, 0.7}, {2.9, 0.9, -1.1}, {1.1, 3.6, 0.4}, {-1.4, 1.8, 2.2}});
    MakeLayer(1, {{12.2, 4.1, -3.0}, {15.0, 2.2, 1.9}, {13.7, 7.9, -0.6}, {10.1, 5.8, 2.5}});
    const P m1 = Atom(1, 0), m2 = Atom(1, 1), m3 = Atom(1, 2), m4 = Atom(1, 3);
    const f64 d12 = Norm(Sub(m2, m1)), d13 = Norm(Sub(m3, m1)), d14 = Norm(Sub(m4, m1)),
              d34 = Norm(Sub(m4, m3));
    FitLayer();
    EXPECT_STREQ(gCommunicationString, "Pick 1st atom (static model)");
    EXPECT_EQ(gWait4AtomSelectionFunc, 6);
    EXPECT_EQ(gWait4AtomSelectionControlKey, 1);
    PickPairs(0, 0, 1, 1, 2, 2);
    const P s1 = Atom(0, 0), s2 = Atom(0, 1), s3 = Atom(0, 2);
    const P M1 = Atom(1, 0), M2 = Atom(1, 1), M3 = Atom(1, 2), M4 = Atom(1, 3);
    EXPECT_LT(Norm(Sub(M1, s1)), 1e-9) << "the first moving atom lands on the first static one";
    const P ray = Sub(s2, s1), onRay = Sub(M2, s1);
    EXPECT_LT(Norm(Cross(ray, onRay)) / Norm(ray), 1e-9) << "the second lies on the line";
    EXPECT_GT(Dot(ray, onRay), 0) << "on the ray from S1 through S2, not behind S1";
    EXPECT_NEAR(Norm(onRay), d12, 1e-9) << "at its own distance from M1";
    const P normal = Cross(ray, Sub(s3, s1));
    EXPECT_LT(std::fabs(Dot(normal, Sub(M3, s1))) / Norm(normal), 1e-9) << "in the plane";
    // Same side of the line S1-S2 as S3: the dihedral S3-S2-S1-M3 is 0, not 180.
    const P sideS3 = Cross(ray, Sub(s3, s1)), sideM3 = Cross(ray, Sub(M3, s1));
    EXPECT_GT(Dot(sideS3, sideM3), 0);
    // A rigid motion: every distance of the moving layer kept.
    EXPECT_NEAR(Norm(Sub(M3, M1)), d13, 1e-9);
    EXPECT_NEAR(Norm(Sub(M4, M1)), d14, 1e-9);
    EXPECT_NEAR(Norm(Sub(M4, M3)), d34, 1e-9);
    // The static layer did not move.
    EXPECT_EQ(Atom(0, 3).x, -1.4);
}

TEST_F(LayerFitTest, TwoCopiesOfOneStructureUnderARigidMotionComeBackExactly) {
    const std::vector<P> atoms = {{0.0, 0.0, 0.0}, {1.5, 0.3, 0.2},  {2.1, 1.7, -0.4},
                                  {3.4, 2.0, 0.9}, {-1.2, 0.9, 0.6}, {0.7, -1.4, 1.3}};
    MakeLayer(0, atoms);
    std::vector<P> moved;
    for (const P &p : atoms)
        moved.push_back(Move(p, {0.3, -0.8, 0.5}, 2.1, {25.0, 3.0, -7.0}));
    MakeLayer(1, moved);
    FitLayer();
    PickPairs(1, 1, 3, 3, 5, 5);
    for (u16 s = 0; s < atoms.size(); ++s)
        EXPECT_LT(Norm(Sub(Atom(1, s), atoms[s])), 1e-9) << "atom " << s;
}

TEST_F(LayerFitTest, PicksInTheWrongLayerKeepTheStep) {
    MakeLayer(0, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    MakeLayer(1, {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}});
    FitLayer();
    Click(0, 0);
    Click(0, 1); // the first moving atom in the static layer
    EXPECT_EQ(gWait4AtomSelection, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 1st atom (model to move)");
    Click(1, 0);
    EXPECT_EQ(gWait4AtomSelection, 2);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd atom (static model)");
    Click(1, 1); // a static atom outside the static layer
    EXPECT_EQ(gWait4AtomSelection, 2);
    Click(0, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 2nd atom (model to move)");
    Click(0, 2); // a moving atom in the static layer
    EXPECT_EQ(gWait4AtomSelection, 3);
    Click(1, 1);
    EXPECT_STREQ(gCommunicationString, "Pick 3rd atom (static model)");
    Click(1, 2);
    EXPECT_EQ(gWait4AtomSelection, 4);
    Click(0, 2);
    EXPECT_STREQ(gCommunicationString, "Pick 3rd atom (model to move)");
    Click(0, 0); // the last moving atom in the static layer: nothing moves
    EXPECT_EQ(gWait4AtomSelection, 5);
    EXPECT_EQ(Atom(1, 0).x, 10);
    Click(1, 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_LT(Norm(Sub(Atom(1, 2), Atom(0, 2))), 1e-9);
}

TEST_F(LayerFitTest, TheToolEndsWithBothLayersMovableThePaletteToolBackAndTheAnswerKept) {
    MakeLayer(0, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    MakeLayer(1, {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}});
    CurTool = 3;
    FitLayer();
    EXPECT_EQ(CurTool, 0);
    Click(0, 0);
    Click(1, 0);
    Click(0, 1);
    Click(1, 1);
    Click(0, 2);
    std::strcpy(gAnswerString, "kept");
    gMustRedrawWindow = 0;
    Click(1, 2);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(gWait4AtomSelectionFunc, kNoPick);
    EXPECT_EQ(CurTool, 3);
    EXPECT_STREQ(gCommunicationString, "");
    EXPECT_STREQ(gAnswerString, "kept");
    EXPECT_TRUE(PDB[0].flags & kLayerMoves);
    EXPECT_TRUE(PDB[1].flags & kLayerMoves);
    EXPECT_EQ(gMustRedrawWindow & 0xC2F, 0xC2Fu);
    EXPECT_EQ(gRedrawControlWhichGroup, 65535);
}

} // namespace
} // namespace ormex::testing
