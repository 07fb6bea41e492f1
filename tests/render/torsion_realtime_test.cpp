// Real-time torsion turning driven by scripted mouse and key timelines (headless back end).
#include <array>
#include <cmath>
#include <vector>

#include "core/frame_windows.h"
#include "core/redraw.h"
#include "model/geometry.h"
#include "model/torsion.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "render/realtime_torsion.h"
#include "torsion_fixture.h"

namespace ormex::viewtest {
namespace {

// The frame's Ramachandran plot, open or not, and the drawing the loop asks for at once.
WindowRef gPlotWindow = nullptr;
std::vector<f64> gPlotDrawnAtPhi;
WindowRef PlotWindowOf(FrameWindow which) {
    return which == FrameWindow::Ramachandran ? gPlotWindow : nullptr;
}
void RecordPlotDrawing(u32 bits) {
    if (bits & kRedrawRamachandran) {
        f64 phi, psi;
        GetPhiPsi(0, 1, &phi, &psi);
        gPlotDrawnAtPhi.push_back(phi);
    }
}

class RealTimeTorsionTest : public TorsionViewTest {
  protected:
    void SetUp() override {
        TorsionViewTest::SetUp();
        if (HasFatalFailure()) return;
        // A lysine with ideal geometry: N, CA, C, O, CB, CG, CD, CE, NZ.
        GroupRecord *g = AddResidueGeometry();
        (void)g;
        StartTorsion(4);
        gTorsion.group = 0;
    }
    static GroupRecord *AddResidueGeometry() {
        GroupRecord *g = AddGroup(0, 'K', "LYS", "1",
                                  {{" N  ", 7, 0, 0, 0},
                                   {" CA ", 6, 1.458, 0, 0},
                                   {" C  ", 6, 0, 0, 0},
                                   {" O  ", 8, 0, 0, 0},
                                   {" CB ", 6, 0, 0, 0},
                                   {" CG ", 6, 0, 0, 0},
                                   {" CD ", 6, 0, 0, 0},
                                   {" CE ", 6, 0, 0, 0},
                                   {" NZ ", 7, 0, 0, 0}});
        f64(*p)[3] = g->coords();
        auto put = [&](int slot, std::array<f64, 3> v) {
            for (int k = 0; k < 3; ++k)
                p[slot][k] = v[k];
        };
        put(2, AddAtomC(p[1][0], p[1][1], p[1][2], p[0][0], p[0][1], p[0][2], 0, 1, 0, 1.525, 111,
                        60));
        put(3, AddAtomC(p[2][0], p[2][1], p[2][2], p[1][0], p[1][1], p[1][2], p[0][0], p[0][1],
                        p[0][2], 1.23, 120, 0));
        put(4, AddAtomC(p[1][0], p[1][1], p[1][2], p[0][0], p[0][1], p[0][2], p[2][0], p[2][1],
                        p[2][2], 1.53, 110, -122));
        const int chain[5][3] = {{5, 4, 1}, {6, 5, 4}, {7, 6, 5}, {8, 7, 6}, {0, 0, 0}};
        const int back[4] = {0, 1, 4, 5};
        for (int i = 0; i < 4; ++i) {
            const int s = chain[i][0], a = chain[i][1], b = chain[i][2], c = back[i];
            put(s, AddAtomC(p[a][0], p[a][1], p[a][2], p[b][0], p[b][1], p[b][2], p[c][0], p[c][1],
                            p[c][2], 1.52, 112, 180));
        }
        return g;
    }
    // A phi drag of the second of two residues with the frame's plot open or closed and showing
    // a layer: the angles at which the plot was drawn from inside the drag, and the turn made.
    std::vector<f64> PlotDrawingsDuringPhiDrag(bool open, i16 shownLayer, f64 *turned) {
        GroupRecord *g1 = AddResidueGeometry();
        for (u32 s = 0; s < g1->atomCount; ++s)
            g1->coords()[s][0] += 3.8;
        PDB[0].groups[0]->flags |= kGroupBondedNext;
        g1->flags |= kGroupBondedPrev;
        gTorsion.group = 1;
        gTorsion.currentTorsion = 100;
        gSetPhiPsiForward = 1;
        InstallFrameWindowServices({&PlotWindowOf, nullptr, nullptr});
        InstallRedrawNow(&RecordPlotDrawing);
        gPlotWindow = open ? window : nullptr;
        currentControlLayer = shownLayer;
        gPlotDrawnAtPhi.clear();
        f64 before, psi, after;
        GetPhiPsi(0, 1, &before, &psi);
        headless::QueueDrag(window, Point{10, 50}, Point{30, 50}, 20);
        RealTimeTorsion(0);
        GetPhiPsi(0, 1, &after, &psi);
        *turned = std::fabs(Diff(after, before));
        gPlotWindow = nullptr;
        currentControlLayer = 0;
        InstallRedrawNow(nullptr);
        return gPlotDrawnAtPhi;
    }
    static f64 Chi2() {
        const f64(*p)[3] = PDB[0].groups[0]->coords();
        return torchk(p[1][0], p[1][1], p[1][2], p[4][0], p[4][1], p[4][2], p[5][0], p[5][1],
                      p[5][2], p[6][0], p[6][1], p[6][2]);
    }
    static f64 Phi() {
        f64 phi, psi;
        GetPhiPsi(0, 1, &phi, &psi);
        return phi;
    }
};

TEST_F(RealTimeTorsionTest, ArrowStepsGrowWhileHeld) {
    f64 total = 0;
    for (u32 k = 0; k < 15; ++k)
        total += TorsionArrowStep(k);
    EXPECT_EQ(total, 6 * 1 + 5 * 5 + 4 * 10);
}

TEST_F(RealTimeTorsionTest, DragWithKeyTwoTurnsChi2By10DegreesFor40Pixels) {
    const f64 before = Chi2();
    const f64 dist = Dist(PDB[0].groups[0]->coords()[4], PDB[0].groups[0]->coords()[8]);
    headless::QueueHoldKey('2', 100);
    headless::QueueDrag(window, Point{10, 50}, Point{50, 50}, 40);
    RealTimeTorsion(0);
    EXPECT_NEAR(std::fabs(Diff(Chi2(), before)), 10, 1e-6);
    EXPECT_EQ(gTorsion.currentTorsion, 2);
    // The turn is rigid about CB-CG.
    EXPECT_NEAR(Dist(PDB[0].groups[0]->coords()[4], PDB[0].groups[0]->coords()[8]), dist, 1e-9);
}

TEST_F(RealTimeTorsionTest, LettingTheKeyGoStopsTheTurn) {
    const f64 before = Chi2();
    headless::QueueHoldKey('2', 20);
    headless::QueueDrag(window, Point{10, 50}, Point{50, 50}, 40);
    RealTimeTorsion(0);
    const f64 turned = std::fabs(Diff(Chi2(), before));
    EXPECT_GT(turned, 2);
    EXPECT_LT(turned, 8);
    EXPECT_EQ(gTorsion.currentTorsion, 999);
}

TEST_F(RealTimeTorsionTest, PhiStepsDropOnlyTheMovedGroupsHbondsAndRedetectThem) {
    // Two more residues after the lysine would be needed for a chain; here phi of a
    // second residue built after the first.
    GroupRecord *g1 = AddResidueGeometry();
    for (u32 s = 0; s < g1->atomCount; ++s)
        g1->coords()[s][0] += 3.8;
    PDB[0].groups[0]->flags |= kGroupBondedNext;
    g1->flags |= kGroupBondedPrev;
    LayerRecord &L = PDB[0];
    L.hbonds = static_cast<HBondRecord *>(std::calloc(8, sizeof(HBondRecord)));
    L.hbondCapacity = 8;
    // A hand-made record inside group 0 stays; one naming group 1 goes.
    L.hbonds[0] = HBondRecord{0, 0, 0, 3, gIndexColor[kColorStrongHbond], 1, 0, 2.9};
    L.hbonds[1] = HBondRecord{1, 0, 0, 3, gIndexColor[kColorStrongHbond], 1, 0, 2.9};
    L.nbHbonds = 2;
    gTorsion.group = 1;
    gTorsion.currentTorsion = 100;
    gSetPhiPsiForward = 1;
    const f64 before = Phi();
    headless::QueueDrag(window, Point{10, 50}, Point{30, 50}, 20);
    RealTimeTorsion(0);
    EXPECT_NEAR(std::fabs(Diff(Phi(), before)), 5, 1e-6);
    EXPECT_EQ(gTorsion.backboneChanged, 1);
    bool kept = false, stale = false;
    for (u32 i = 0; i < L.nbHbonds; ++i) {
        kept |= L.hbonds[i].donorGroup == 0 && L.hbonds[i].acceptorGroup == 0 &&
                L.hbonds[i].distance == 2.9;
        stale |= L.hbonds[i].donorGroup == 1 && L.hbonds[i].distance == 2.9;
    }
    EXPECT_TRUE(kept);
    EXPECT_FALSE(stale);
}

// The drag's loop holds the program until the release, so the plot open for the layer is
// drawn at every phi step from inside it, each time with the angle reached so far (and
// asked for again, for the idle pass after the release).
TEST_F(RealTimeTorsionTest, TheOpenPlotIsDrawnAtEveryPhiStepInsideTheDrag) {
    f64 turned = 0;
    const std::vector<f64> drawn = PlotDrawingsDuringPhiDrag(true, 0, &turned);
    EXPECT_NEAR(turned, 5, 1e-6);
    // One drawing a step (a step a pixel moved, 0.25 degrees each), the angles in turn.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_NEAR(drawn.back(), Phi(), 1e-9);
    EXPECT_GT(std::fabs(Diff(drawn.front(), Phi())), 1);
    for (std::size_t k = 1; k < drawn.size(); ++k)
        EXPECT_NE(drawn[k], drawn[k - 1]) << k;
    EXPECT_NE(gMustRedrawWindow & kRedrawRamachandran, 0u);
}

// A closed plot, or one showing another layer, is not drawn.
TEST_F(RealTimeTorsionTest, AClosedPlotIsNotDrawnDuringTheDrag) {
    f64 turned = 0;
    EXPECT_TRUE(PlotDrawingsDuringPhiDrag(false, 0, &turned).empty());
    EXPECT_NEAR(turned, 5, 1e-6);
}
TEST_F(RealTimeTorsionTest, APlotOfAnotherLayerIsNotDrawnDuringTheDrag) {
    f64 turned = 0;
    EXPECT_TRUE(PlotDrawingsDuringPhiDrag(true, 1, &turned).empty());
    EXPECT_NEAR(turned, 5, 1e-6);
}

TEST_F(RealTimeTorsionTest, ClicksInTheTorsionArea) {
    gTorsion.nbTorsions = 4;
    EXPECT_EQ(DoClickTorsionArrow(475, 25), 0u); // line 3: chi3, turned while held (not held)
    EXPECT_EQ(gTorsion.currentTorsion, 3);
    gTorsion.nbTorsions = 2;
    EXPECT_EQ(DoClickTorsionArrow(475, 25), 1u);
    EXPECT_EQ(DoClickTorsionArrow(405, 50), 0u);
    EXPECT_EQ(gTorsion.currentTorsion, 101);
    EXPECT_EQ(DoClickTorsionArrow(405, 40), 0u);
    EXPECT_EQ(gTorsion.currentTorsion, 100);
    EXPECT_EQ(DoClickTorsionArrow(300, 40), 1u);
}

TEST_F(RealTimeTorsionTest, ArrowHeldFifteenStepsTurns71Degrees) {
    gTorsion.currentTorsion = 2;
    const f64 before = Chi2();
    // The arrow loop polls the button once a step: hold it for 15 polls.
    headless::QueueClick(window, Point{5, 5}, 0, kPrimaryButton, 15);
    RealTimeTorsion(2);
    const f64 turned = std::fabs(Diff(Chi2(), before));
    // 71 degrees, or a step less or more depending on when the press is first seen.
    EXPECT_TRUE(std::fabs(turned - 71) < 1e-6 || std::fabs(turned - 61) < 1e-6 ||
                std::fabs(turned - 81) < 1e-6)
        << turned;
}

} // namespace
} // namespace ormex::viewtest
