// Set statements, program variables read with get, and the display and colour commands.
#include <gtest/gtest.h>

#include <string>

#include "model/group_colors.h"
#include "platform/headless/headless.h"
#include "render/graphic_window.h"
#include "render/scene.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "structure_fixture.h"

namespace ormex {
namespace {

using SetScriptTest = SelectionScriptTest;

// Each value is read back by the script, and some are also checked in the program's own variables.
// Floats print with six decimals, so 2.5 comes back as 2.500000. nbLayer prints 0 with one layer
// loaded: it is the index of the last layer, not a count.
TEST_F(SetScriptTest, ProgramVariablesStoreValuesThatFitAndReadThemBack) {
    ASSERT_EQ(RunBody("set gDotDensity = 3;\nprint get gDotDensity;\n"
                      "set gLineWidth = 2.5;\nprint get gLineWidth;\n"
                      "set gCurrentOS = \"LINUX\";\nprint get gCurrentOS;\n"
                      "set slab = 1;\nprint get slab;\n"
                      "set gSimOpenGap = -12;\nprint get gSimOpenGap;\n"
                      "set active_layer = 0;\nprint get nbLayer;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "3\n2.500000\nLINUX\n1\n-12\n0\n");
    EXPECT_EQ(gDotDensity, 3);
    EXPECT_FLOAT_EQ(gLineWidth, 2.5f);
    EXPECT_EQ(slab, 1);
}

// A value of the right type that does not fit ends the run with an error, unlike one of the wrong
// type, which the next test covers. For slab both 256 and -1 are refused. Variable names keep
// their letter case, so gdotdensity is unknown. The last row shows that a malformed set statement
// is an error even in a branch not taken.
TEST_F(SetScriptTest, OutOfRangeValuesStopTheScriptAndLeaveTheSettingAlone) {
    // A known value the refused rows would change if they stored anything; it is checked once
    // after all of them.
    gDotDensity = 5;
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"set gDotDensity = 70000;", "value 70000 out of range for gDotDensity"},
        {"set slab = 256;", "value 256 out of range for slab"},
        {"set slab = -1;", "value -1 out of range for slab"},
        {"set active_layer = 1;", "value 1 out of range for active_layer"},
        {"set nbLayer = 5;", "value 5 out of range for nbLayer"},
        {"set nbLayer = -1;", "value -1 out of range for nbLayer"},
        {"set gLineWidth = -1.0;", "value out of range for gLineWidth"},
        {"set gdotdensity = 3;", "Unknown program variable"},
        {"set gDotDensity = <1.0, 2.0, 3.0>;", "Don't know how to set this kind of variable"},
        {"set light 3 off;", "light 3 does not exist"},
        {"set light -1, 0.5;", "light -1 does not exist"},
        {"set light 1, 1.5;", "light intensity goes from 0 to 1"},
        {"set background color <1.2, 0.0, 0.0>;", "colour components go from 0 to 1"},
        {"set label kind to 40000;", "value 40000 out of range"},
        {"set ca_trace on for 3;", "inexistent layer"},
        {"set coord \" CA \" of $none to <0.0, 0.0, 0.0>;", "uninitialized variable ($none)"},
        {"$s = select in 0 water;\nset coord \" CA \" of $s to <0.0, 0.0, 0.0>;",
         "couldn't set coord. Atom name not present in selection."},
        {"set $x = 3;", "Badly formed SET expression: variable name or '=' is missing: "},
        {"if (1 == 2) {\nset 5;\n}", "Badly formed SET expression"},
    };
    for (const auto &c : cases)
        ExpectStops(c.body, c.message);
    EXPECT_EQ(gDotDensity, 5);
    // The refused layer numbers have moved neither the last layer nor the current one.
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(currentControlLayer, 0);
}

// An integer for a float variable, a float for an integer one and a text that does not suit
// gCurrentOS each leave a note. The script goes on to its print statement and ends with 0, and the
// line width keeps the value saved here.
TEST_F(SetScriptTest, ValuesOfAnotherTypeAreANoteAndTheScriptGoesOn) {
    const f32 width = gLineWidth;
    ASSERT_EQ(RunBody("set gLineWidth = 3;\nset gDotDensity = 2.5;\n"
                      "set gCurrentOS = \"TOO LONG NAME\";\nprint \"on\";"),
              0);
    EXPECT_EQ(Printed(), "on\n");
    EXPECT_FLOAT_EQ(gLineWidth, width);
    EXPECT_NE(Alerts().find("Error: bad type for internal variable"), std::string::npos);
}

// One script carries all the settings, and the variables behind most of them are read afterwards.
// The render size, atom colour, Bfactor and loop statements are covered only by the run ending
// with 0.
TEST_F(SetScriptTest, DisplaySettingsTakeTheirValues) {
    ASSERT_EQ(RunBody("set light 1 off;\nset light 2, 0.25;\nset light 0 to <1.0, 2.0, 3.0>;\n"
                      "set label render kind to 2;\nset label kind to 3;\n"
                      "set surface render kind to 4;\nset surface transparency to 50;\n"
                      "set background color <1.0, 0.5, 0.0>;\nset ca_trace on for 0;\n"
                      "set render size to 10, 20;\nset atom \"CA\" color to <1.0, 0.0, 0.0>;\n"
                      "set Bfactor from 0 to 0;\nset in 0 loop 3;"),
              0)
        << Alerts();
    EXPECT_EQ(Q3myPointLight[1].on, 0);
    EXPECT_FLOAT_EQ(Q3myPointLight[2].intensity, 0.25f);
    EXPECT_FLOAT_EQ(Q3myPointLight[0].z, 3.0f);
    EXPECT_EQ(gLabelType, 2);
    EXPECT_EQ(gLabelDisplayKind, 3);
    EXPECT_EQ(gSurfaceRenderKind, 4);
    EXPECT_EQ(gSurfTransparency, 50);
    EXPECT_EQ(Q3DbgColor.red, 65535);
    // Colour components from 0 to 1 are scaled to 65535 and cut to whole numbers: 0.5 gives
    // 32767.5, stored as 32767.
    EXPECT_EQ(Q3DbgColor.green, 32767);
    EXPECT_EQ(Q3DbgColor.blue, 0);
    EXPECT_TRUE(PDB[0].flags & kLayerCATrace);
}

// The selection holds three residues, 3 to 5, but only the CA of the first may move. The atom name
// is given with its blanks, four characters as in the atom record.
TEST_F(SetScriptTest, SetCoordMovesOnlyTheFirstMatchingAtom) {
    ASSERT_EQ(RunBody("$s = select in 0 num 3 to 5;\nset coord \" CA \" of $s to <1.0, 2.0, 3.0>;"),
              0)
        << Alerts();
    int moved = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        for (u32 a = 0; a < G.atomCount; ++a)
            if (G.coords()[a][0] == 1.0 && G.coords()[a][1] == 2.0 && G.coords()[a][2] == 3.0) {
                ++moved;
                EXPECT_EQ(Num(G), 3);
                EXPECT_STREQ(PDB[0].atoms[g][a].name, " CA ");
            }
    }
    EXPECT_EQ(moved, 1);
}

// Show and hide give a new state to the whole layer, not just to the groups named. Showing side
// chains of 1 to 10 hides all the others.
TEST_F(SetScriptTest, ShowAndHideSetEveryGroupOfTheLayer) {
    ASSERT_EQ(RunBody("show in 0 side of num 1 to 10;"), 0) << Alerts();
    const auto side =
        Where([](const GroupRecord &G) { return (G.flags & kGroupSideChainShown) != 0; });
    EXPECT_EQ(side, Where([](const GroupRecord &G) { return Num(G) >= 1 && Num(G) <= 10; }));
    // Hiding labels of no group turns them on everywhere, so the number of labelled groups equals
    // the layer's group count.
    ASSERT_EQ(RunBody("hide in 0 label of none;"), 0) << Alerts();
    EXPECT_EQ(Where([](const GroupRecord &G) { return (G.flags & kGroupLabelShown) != 0; }).size(),
              PDB[0].nbGroups);
    ASSERT_EQ(RunBody("hide in 0 label, res of all;"), 0) << Alerts();
    EXPECT_TRUE(Where([](const GroupRecord &G) {
                    return (G.flags & (kGroupLabelShown | kGroupShown)) != 0;
                }).empty());
    // Ribbon alone updates the layer's ribbon flag.
    ASSERT_EQ(RunBody("$s = select in 0 num 1 to 5;\nshow ribbon of $s;"), 0) << Alerts();
    EXPECT_TRUE(PDB[0].flags & kLayerRibbon);
    // With an empty selection no group shows a ribbon any more, and the layer's flag is cleared
    // with them.
    ASSERT_EQ(RunBody("$s = select in 0 none;\nshow ribbon of $s;"), 0) << Alerts();
    EXPECT_FALSE(PDB[0].flags & kLayerRibbon);
}

// Residue 50 is selected before the colouring and must still be selected after it, because the
// groups to colour come from a variable. Of the two targets, side and label, the last one stays as
// the control panel's colour target.
TEST_F(SetScriptTest, ColourOfAVariableKeepsTheSelectionAndLeavesTheLastTarget) {
    ASSERT_EQ(RunBody("$s = select in 0 num 1 to 3;\nselect num 50;\n"
                      "color side, label of $s in red;"),
              0)
        << Alerts();
    EXPECT_EQ(Selected(),
              Where([](const GroupRecord &G) { return Num(G) == 50 && G.kind != 127; }));
    EXPECT_EQ(gControlPanelColorKind, kTargetLabel);
    // Group records hold colours as an index, so the red to compare with is converted the same
    // way.
    const u32 red = Color2Index(RGBColor{65535, 0, 0});
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        const bool member = Num(G) >= 1 && Num(G) <= 3 && G.kind != 127;
        // Works in both directions: residues 1 to 3 must be red in both places, and no other group
        // may be.
        EXPECT_EQ(G.sideColor == red && G.labelColor == red, member) << g;
    }
    // With an expression the expression's set is the selection afterwards.
    ASSERT_EQ(RunBody("color ribbon of num 7 by <0.0, 0.0, 1.0>;"), 0) << Alerts();
    EXPECT_EQ(Selected(), Where([](const GroupRecord &G) { return Num(G) == 7 && G.kind != 127; }));
    EXPECT_EQ(gControlPanelColorKind, kTargetRibbon);
    // The note goes where print output goes (standard output here).
    ASSERT_EQ(RunBody("color dot of all in blue;"), 0);
    EXPECT_NE(Out().find("dots cannot be colored individually"), std::string::npos);
}

// Assigning 2 to the visible flag reads back as 0 and leaves the layer hidden, so not every
// nonzero value turns a flag on; 1 does for hbond.
TEST_F(SetScriptTest, LayerFlagsAlignmentOptionsAndRedraw) {
    ASSERT_EQ(RunBody("layerflag(0, visible) = 2;\nprint layerflag(0, visible);\n"
                      "layerflag(0, hbond) = 1;\nprint layerflag(0, hbond);\n"
                      "show sim_score in alignment;\nhide space in alignment;\n"
                      "show codon in alignment;\nauto redraw off;\nactivate layer 0;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed(), "0\n1\n");
    EXPECT_FALSE(PDB[0].flags & kLayerVisible);
    EXPECT_EQ(gDrawSimilarity, 1);
    EXPECT_EQ(gSpaceEach10aa, 0);
    // Only the lowest bit is compared, so the other bits of the style do not matter here.
    EXPECT_EQ(gAlignWindowDrawStyle & 1, 1);
    EXPECT_EQ(gAutoRefresh, 0);
}

// Every colour, show, hide and centre statement draws the view at once while automatic
// redraw is on, and none does with it off: a frame is drawn under the watch cursor.
TEST_F(SetScriptTest, DisplayStatementsRedrawAtOnceWhileAutoRedrawIsOn) {
    OpenGraphicWindow();
    // An ASSERT inside the helper returns only from the helper, so a window that failed to open
    // has to be noticed here.
    if (HasFatalFailure()) return;
    // The cursor count keeps growing over the test, so a run's frames are the difference between
    // the counts after and before it.
    auto frames = [&](const std::string &body) {
        const u32 before = headless::CursorShapeCount(kWatchCursor);
        EXPECT_EQ(RunBody(body), 0) << body << "\n" << Alerts();
        return headless::CursorShapeCount(kWatchCursor) - before;
    };
    for (const char *statement :
         {"color res of all in blue;", "color in 0 res of all in red;", "color 0 by \"chain\";",
          "color 0 by \"ss\";", "show in 0 side of all;", "hide in 0 side of all;",
          "center on visible;"}) {
        const u32 quiet = frames(std::string("auto redraw off;\n") + statement);
        // The second run has no "auto redraw off" line and must draw more than the first. This
        // also needs the switch not to carry over from the run before.
        EXPECT_GT(frames(statement), quiet) << statement;
    }
    KillGraphicWindow();
}

// Centring on a selection moves the view's centre to its groups; on an empty selection it
// centres on nothing: the view stays as it was and the script goes on.
TEST_F(SetScriptTest, CentringOnAnEmptySelectionLeavesTheViewAndGoesOn) {
    // Starting from the identity matrix gives a known view, so any change the script makes shows
    // in the comparison.
    LoadIndentityMatrix53(gViewMatrix);
    ASSERT_EQ(RunBody("$e = select in 0 none;\ncenter on $e;\nprint 7;"), 0) << Alerts();
    EXPECT_EQ(Printed(), "7\n");
    Matrix53 identity;
    LoadIndentityMatrix53(identity);
    // All five rows are compared, so neither the rotation nor the centre may have changed.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gViewMatrix[r][c], identity[r][c]) << r << " " << c;
    // The 7 printed by the first script must not show up in front of the 8 expected next.
    ClearOut();
    ASSERT_EQ(RunBody("$a = select in 0 all;\ncenter on $a;\nprint 8;"), 0) << Alerts();
    EXPECT_EQ(Printed(), "8\n");
    bool moved = false;
    // A change in any one of the six numbers in rows 3 and 4 is enough to count as a move.
    for (int c = 0; c < 3; ++c)
        moved = moved || gViewMatrix[3][c] != identity[3][c] || gViewMatrix[4][c] != identity[4][c];
    EXPECT_TRUE(moved) << "a selection with groups moves the centre";
}

// Some rows fail in the grammar, such as "show $x of all", where a variable stands in place of
// what to show. Others are well formed and fail on their values: a layer that is not loaded, a
// surface piece the layer does not have, a colour component of 2.0 or a number where a vector is
// needed.
TEST_F(SetScriptTest, WrongDisplayCommandsStopTheScript) {
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"show cavity (0, 0);", "layer 0 has no surface piece 0"},
        {"hide cavity (0, -1);", "layer 0 has no surface piece -1"},
        {"color in 3 res of all in red;", "inexistent layer"},
        {"color res of all by <2.0, 0.0, 0.0>;", "colour components go from 0 to 1"},
        {"color res of all by 5;", "expression is not of vector type"},
        {"color bogus of all in red;", "syntax error"},
        {"layerflag(0, bogus) = 1;", "syntax error"},
        {"show $x of all;", "syntax error"},
        {"center on $none;", "uninitialized variable ($none)"},
        {"activate layer 4;", "inexistent layer"},
        {"auto redraw maybe;", "syntax error"},
    };
    for (const auto &c : cases)
        ExpectStops(c.body, c.message);
}

} // namespace
} // namespace ormex
