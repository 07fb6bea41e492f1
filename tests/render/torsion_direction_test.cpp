// The real-time torsion: the sign of the turn (a drag to the right lowers
// phi and psi, the decreasing arrow raises them) and the side of the chain that moves.
#include <array>
#include <cmath>
#include <vector>

#include "model/geometry.h"
#include "model/torsion.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"
#include "render/realtime_torsion.h"
#include "settings/settings.h"
#include "torsion_fixture.h"

namespace ormex::viewtest {
namespace {

class TorsionDirection : public TorsionViewTest {
  protected:
    void SetUp() override {
        TorsionViewTest::SetUp();
        if (HasFatalFailure()) return;
        // Two alanines: N, CA, C, O, CB; the second after the first (trans peptide).
        AddGroup(0, 'A', "ALA", "1",
                 {{" N  ", 7, 0, 0, 0},
                  {" CA ", 6, 1.458, 0, 0},
                  {" C  ", 6, 0, 0, 0},
                  {" O  ", 8, 0, 0, 0},
                  {" CB ", 6, 0, 0, 0}});
        AddGroup(0, 'A', "ALA", "2",
                 {{" N  ", 7, 0, 0, 0},
                  {" CA ", 6, 0, 0, 0},
                  {" C  ", 6, 0, 0, 0},
                  {" O  ", 8, 0, 0, 0},
                  {" CB ", 6, 0, 0, 0}});
        f64(*a)[3] = PDB[0].groups[0]->coords();
        f64(*b)[3] = PDB[0].groups[1]->coords();
        auto put = [](f64 *p, std::array<f64, 3> v) { p[0] = v[0], p[1] = v[1], p[2] = v[2]; };
        put(a[2], AddAtomC(a[1][0], a[1][1], a[1][2], a[0][0], a[0][1], a[0][2], 0, 1, 0, 1.525,
                           111, 60));
        put(a[4], AddAtomC(a[1][0], a[1][1], a[1][2], a[0][0], a[0][1], a[0][2], a[2][0], a[2][1],
                           a[2][2], 1.53, 110, -122));
        put(b[0], AddAtomC(a[2][0], a[2][1], a[2][2], a[1][0], a[1][1], a[1][2], a[0][0], a[0][1],
                           a[0][2], 1.33, 116, -40));
        put(a[3], AddAtomC(a[2][0], a[2][1], a[2][2], a[1][0], a[1][1], a[1][2], b[0][0], b[0][1],
                           b[0][2], 1.23, 120, 180));
        put(b[1], AddAtomC(b[0][0], b[0][1], b[0][2], a[2][0], a[2][1], a[2][2], a[1][0], a[1][1],
                           a[1][2], 1.458, 122, 180));
        put(b[2], AddAtomC(b[1][0], b[1][1], b[1][2], b[0][0], b[0][1], b[0][2], a[2][0], a[2][1],
                           a[2][2], 1.525, 111, -65));
        put(b[3], AddAtomC(b[2][0], b[2][1], b[2][2], b[1][0], b[1][1], b[1][2], b[0][0], b[0][1],
                           b[0][2], 1.23, 120, 140));
        put(b[4], AddAtomC(b[1][0], b[1][1], b[1][2], b[0][0], b[0][1], b[0][2], b[2][0], b[2][1],
                           b[2][2], 1.53, 110, -122));
        PDB[0].groups[0]->flags |= kGroupBondedNext;
        PDB[0].groups[1]->flags |= kGroupBondedPrev;
        StartTorsion(1);
    }
    static std::vector<f64> Slots(u16 g, std::initializer_list<int> slots) {
        std::vector<f64> v;
        for (int s : slots)
            for (int k = 0; k < 3; ++k)
                v.push_back(PDB[0].groups[g]->coords()[s][k]);
        return v;
    }
    static f64 Torsion(u16 g, bool phi) {
        f64 ph, ps;
        GetPhiPsi(0, g, &ph, &ps);
        return phi ? ph : ps;
    }
};

// A drag of 20 pixels to the right is +5 degrees, which the backbone rotations take off
// the torsion; the forward setting turns the chain after the residue, the other the chain
// before it.
TEST_F(TorsionDirection, DragToTheRightLowersPhiAndPsiOnTheChosenSide) {
    struct Case {
        u16 group, torsion;
        u8 forward;
    };
    const Case cases[] = {{1, 100, 1}, {1, 100, 0}, {0, 101, 1}, {0, 101, 0}};
    i16 x = 10; // each drag starts where the previous one ended
    for (const Case &c : cases) {
        gTorsion.group = c.group;
        gTorsion.currentTorsion = c.torsion;
        gSetPhiPsiForward = c.forward;
        const bool phi = c.torsion == 100;
        const f64 before = Torsion(c.group, phi);
        // Phi of residue 1 turns about its N-CA bond, psi of residue 0 about its CA-C bond:
        // the atoms on the side that stays.
        const auto fixedBefore = c.forward ? Slots(0, {0, 1}) : Slots(1, {1, 2, 4});
        const auto movingBefore = c.forward ? Slots(1, {2}) : Slots(0, {0, 4});
        headless::QueueDrag(window, Point{x, 50}, Point{static_cast<i16>(x + 20), 50}, 20);
        x = static_cast<i16>(x + 20);
        RealTimeTorsion(0);
        EXPECT_NEAR(Diff(Torsion(c.group, phi), before), -5, 1e-6)
            << c.torsion << " " << int(c.forward);
        EXPECT_EQ(c.forward ? Slots(0, {0, 1}) : Slots(1, {1, 2, 4}), fixedBefore)
            << c.torsion << int(c.forward);
        EXPECT_NE(c.forward ? Slots(1, {2}) : Slots(0, {0, 4}), movingBefore)
            << c.torsion << int(c.forward);
    }
}

// The decreasing arrow turns by -1 degree a step: phi goes up.
TEST_F(TorsionDirection, DecreasingArrowRaisesPhi) {
    gTorsion.group = 1;
    gTorsion.currentTorsion = 100;
    gSetPhiPsiForward = 1;
    const f64 before = Torsion(1, true);
    headless::QueueClick(window, Point{5, 5}, 0, kPrimaryButton, 3);
    RealTimeTorsion(1);
    const f64 turned = Diff(Torsion(1, true), before);
    EXPECT_GT(turned, 0.5);
    EXPECT_NEAR(turned, std::round(turned), 1e-6); // whole 1-degree steps
}

} // namespace
} // namespace ormex::viewtest
