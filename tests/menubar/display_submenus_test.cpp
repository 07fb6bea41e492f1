// Display > Rotate View to see From and Display > Labels in the whole program as main builds
// it, with ubiquitin open (the 3D view in front), chosen as a person chooses them: with their
// command keys and with the mouse, through the event loop. Before, both submenus stayed greyed
// once a structure was open (disabled when the bar was built with no layer, never enabled
// again), and their keys did nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "model/records.h"
#include "model/view.h"
#include "render/scene.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

class DisplaySubmenusTest : public WholeProgramOnUbiquitinTest {
  protected:
    DisplaySubmenusTest() : WholeProgramOnUbiquitinTest("display_submenus") {}
    static void Key(char key) {
        headless::QueueKey(key, kCmdKey);
        RunQueuedEvents();
    }
    static void Menu(i16 menu, i16 item) {
        headless::QueueMenuCommand(menu, item);
        RunQueuedEvents();
    }
};

using Point3 = std::array<f64, 3>;

// Where the view puts each atom of layer 0 relative to the view's translation: (p - c)·R, with
// the view matrix's rotation R (rows 0 to 2) and centre c (row 3).
std::vector<Point3> AtomsInView() {
    const Matrix53 &m = gViewMatrix;
    std::vector<Point3> out;
    const LayerRecord &L = PDB[0];
    for (u16 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        for (u16 a = 0; a < G->atomCount; ++a) {
            const f64 *p = G->coords()[a];
            if (std::fabs(p[0]) > 9e80) continue;
            Point3 v{};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    v[j] += (p[i] - m[3][i]) * m[i][j];
            out.push_back(v);
        }
    }
    return out;
}

TEST_F(DisplaySubmenusTest, TopByItsKeyTurnsTheTopTowardsTheViewerAndFrontTurnsItBack) {
    MenuRef sides = GetMenuHandle(52);
    ASSERT_NE(sides, nullptr);
    for (i16 i = 1; i <= 6; ++i)
        EXPECT_TRUE(IsMenuItemEnabled(sides, i)) << "Rotate View to see From, item " << i;
    const std::vector<Point3> front = AtomsInView();
    ASSERT_GT(front.size(), 500u);

    Key('8'); // Command-8: Top
    EXPECT_EQ(CurViewDir, 1);
    EXPECT_TRUE(IsMenuItemChecked(sides, 2));
    EXPECT_FALSE(IsMenuItemChecked(sides, 1));
    // A quarter turn about the screen's horizontal axis that brings what was at the top
    // nearest the viewer (the eye looks along -z): x kept, the new depth is the old height and
    // the new height the old depth, negated.
    const std::vector<Point3> top = AtomsInView();
    ASSERT_EQ(top.size(), front.size());
    f64 worst = 0;
    for (std::size_t k = 0; k < front.size(); ++k) {
        worst = std::max(worst, std::fabs(top[k][0] - front[k][0]));
        worst = std::max(worst, std::fabs(top[k][1] + front[k][2]));
        worst = std::max(worst, std::fabs(top[k][2] - front[k][1]));
    }
    EXPECT_LT(worst, 1e-9);

    Menu(52, 1); // Front, with the mouse
    EXPECT_EQ(CurViewDir, 0);
    EXPECT_EQ(AtomsInView(), front);
    EXPECT_TRUE(IsMenuItemChecked(sides, 1));
}

TEST_F(DisplaySubmenusTest, LabelKindsByTheirKeysAndWithTheMouse) {
    MenuRef labels = GetMenuHandle(51);
    ASSERT_NE(labels, nullptr);
    for (i16 i = 1; i <= 5; ++i)
        EXPECT_TRUE(IsMenuItemEnabled(labels, i)) << "Labels, item " << i;
    struct Step {
        char key; // the command key, or 0 for a choice with the mouse
        i16 item; // the item chosen
    };
    const Step steps[] = {{'J', 2}, {0, 4}, {'K', 3}, {0, 5}, {'U', 1}};
    for (const Step &s : steps) {
        if (s.key)
            Key(s.key);
        else
            Menu(51, s.item);
        EXPECT_EQ(gLabelDisplayKind, s.item);
        for (i16 i = 1; i <= 5; ++i)
            EXPECT_EQ(IsMenuItemChecked(labels, i), i == s.item) << "after item " << s.item;
    }
}

} // namespace
} // namespace ormex
