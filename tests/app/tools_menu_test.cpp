// The Tools menu's items of the frame on the headless back end: Set Omega/Phi/Psi (helix,
// strand, and angles typed in the backbone angles dialog, with its refusal of a text that is
// not a number and its cancel), Compute H-Bonds on a helix, Detect Domains' note, the
// check mark of the phi/psi direction toggle, and the submenu title that follows its items.
// Angles and distances are measured in the test from the coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../align/ss_fixture.h"
#include "app/events.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "dialogs/entry_dialogs.h"
#include "model/hbond.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using headless::DialogStep;
using sstest::Torsions;

constexpr Torsions kExtended{-150, 150, 180};
constexpr Torsions kAlpha{-57, -47, 180};

// The dihedral angle a-b-c-d in degrees, from the coordinates.
f64 Dihedral(const f64 *a, const f64 *b, const f64 *c, const f64 *d) {
    f64 b1[3], b2[3], b3[3], n1[3], n2[3], m[3];
    for (int k = 0; k < 3; ++k)
        b1[k] = b[k] - a[k], b2[k] = c[k] - b[k], b3[k] = d[k] - c[k];
    const auto cross = [](const f64 *u, const f64 *v, f64 *w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    const f64 len = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    cross(n1, n2, m);
    const f64 y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / len;
    const f64 x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / M_PI;
}

// Residue g's N, CA and C are slots 0, 1 and 2.
const f64 *At(u16 g, int slot) {
    return PDB[0].groups[g]->coords()[slot];
}
f64 PhiOf(u16 g) {
    return Dihedral(At(g - 1, 2), At(g, 0), At(g, 1), At(g, 2));
}
f64 PsiOf(u16 g) {
    return Dihedral(At(g, 0), At(g, 1), At(g, 2), At(g + 1, 0));
}
f64 OmegaOf(u16 g) {
    return Dihedral(At(g - 1, 1), At(g - 1, 2), At(g, 0), At(g, 1));
}
f64 AngleGap(f64 a, f64 b) {
    const f64 d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

class ToolsMenuTest : public FolderMenuTest {
  protected:
    ToolsMenuTest() : FolderMenuTest("tools_menu") {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
    }
    // Layer 0: n residues of the given torsions; residues first..last selected.
    void Chain(u16 n, Torsions t, u16 first, u16 last) {
        sstest::BuildChain(0, std::vector<Torsions>(n, t));
        currentControlLayer = 0;
        for (u16 g = first; g <= last; ++g)
            PDB[0].groups[g]->flags |= kGroupSelected;
    }
    static void LoadUbiquitin() {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u);
        currentControlLayer = 0;
    }
    static void Choose(i16 menu, i16 item) { DoMenuCommand((static_cast<u32>(menu) << 16) | item); }
    static std::string LastMessage() {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }
};

TEST_F(ToolsMenuTest, HelixAndStrandSetTheSelectedResiduesOnly) {
    struct Case {
        i16 item;
        f64 phi, psi;
    };
    for (const Case c : {Case{1, -65, -40}, Case{2, -120, 120}}) {
        SCOPED_TRACE(c.item);
        Chain(10, kExtended, 3, 6);
        UpdateMenus();
        ASSERT_NE(FindMenuCommand(kMenuSetPhiPsi, c.item), nullptr);
        Choose(kMenuSetPhiPsi, static_cast<i16>(c.item));
        for (u16 g = 3; g <= 6; ++g) {
            EXPECT_LT(AngleGap(PhiOf(g), c.phi), 0.5) << g;
            EXPECT_LT(AngleGap(PsiOf(g), c.psi), 0.5) << g;
        }
        for (u16 g : {1, 2, 7, 8}) {
            EXPECT_LT(AngleGap(PhiOf(g), kExtended.phi), 0.5) << g;
            EXPECT_LT(AngleGap(PsiOf(g), kExtended.psi), 0.5) << g;
        }
        DestroyLayer(0);
    }
}

TEST_F(ToolsMenuTest, OtherAsksTheAnglesRefusesTextAndKeepsEverythingOnCancel) {
    LoadUbiquitin();
    const u16 g = 29; // Ile 30, in the helix
    PDB[0].groups[g]->flags |= kGroupSelected;
    ASSERT_GT(DetectHbond(0), 0u);
    const u16 hbonds = PDB[0].nbHbonds;
    const f64 phi = PhiOf(g), psi = PsiOf(g);
    UpdateMenus();

    // Cancel: the angles and the H-bond list stay as they were.
    headless::AnswerDialog(kPhiPsiDialog, {DialogStep::SetText(4, "-100"), DialogStep::Hit(2)});
    Choose(kMenuSetPhiPsi, 3);
    EXPECT_EQ(PDB[0].nbHbonds, hbonds);
    EXPECT_DOUBLE_EQ(PhiOf(g), phi);
    EXPECT_DOUBLE_EQ(PsiOf(g), psi);

    // A word in a field is refused and the dialog stays; the corrected angles are applied,
    // and the H-bonds, which no longer fit the backbone, are gone.
    headless::AnswerDialog(kPhiPsiDialog,
                           {DialogStep::SetText(4, "ninety"), DialogStep::Hit(1),
                            DialogStep::SetText(4, " -80 "), DialogStep::SetText(5, "150"),
                            DialogStep::SetText(6, "180"), DialogStep::Hit(1)});
    Choose(kMenuSetPhiPsi, 3);
    bool refused = false;
    for (const std::string &m : headless::Messages())
        refused = refused || m.find("\"ninety\" is not an angle") != std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_LT(AngleGap(PhiOf(g), -80), 0.5);
    EXPECT_LT(AngleGap(PsiOf(g), 150), 0.5);
    EXPECT_EQ(PDB[0].nbHbonds, 0);

    // An empty field leaves that angle as it is.
    const f64 psiBefore = PsiOf(g);
    headless::AnswerDialog(kPhiPsiDialog, {DialogStep::SetText(4, "-120"),
                                           DialogStep::SetText(5, ""), DialogStep::Hit(1)});
    Choose(kMenuSetPhiPsi, 3);
    EXPECT_LT(AngleGap(PhiOf(g), -120), 0.5);
    EXPECT_LT(AngleGap(PsiOf(g), psiBefore), 0.5);
}

// A field of blanks leaves its angle; numbers that are not finite or past a turn are
// refused with a message naming the angle, and the dialog stays until it is corrected.
TEST_F(ToolsMenuTest, OtherRefusesNonFiniteAnglesAndLeavesBlankOnes) {
    LoadUbiquitin();
    const u16 g = 29;
    PDB[0].groups[g]->flags |= kGroupSelected;
    const f64 psiBefore = PsiOf(g), omegaBefore = OmegaOf(g);
    UpdateMenus();
    headless::AnswerDialog(
        kPhiPsiDialog,
        {DialogStep::SetText(4, "inf"), DialogStep::Hit(1), DialogStep::SetText(4, "-100"),
         DialogStep::SetText(5, "nan"), DialogStep::Hit(1), DialogStep::SetText(5, "   "),
         DialogStep::SetText(6, "1e400"), DialogStep::Hit(1), DialogStep::SetText(6, "-1000"),
         DialogStep::Hit(1), DialogStep::SetText(6, ""), DialogStep::Hit(1)});
    Choose(kMenuSetPhiPsi, 3);
    std::vector<std::string> refusals;
    for (const std::string &m : headless::Messages())
        if (m.find("is not an angle for") != std::string::npos) refusals.push_back(m);
    ASSERT_EQ(refusals.size(), 4u);
    EXPECT_NE(refusals[0].find("\"inf\" is not an angle for Phi"), std::string::npos);
    EXPECT_NE(refusals[1].find("\"nan\" is not an angle for Psi"), std::string::npos);
    EXPECT_NE(refusals[2].find("\"1e400\" is not an angle for Omega"), std::string::npos);
    EXPECT_NE(refusals[3].find("\"-1000\" is not an angle for Omega"), std::string::npos);
    EXPECT_LT(AngleGap(PhiOf(g), -100), 0.5);
    EXPECT_LT(AngleGap(PsiOf(g), psiBefore), 0.5);
    EXPECT_LT(AngleGap(OmegaOf(g), omegaBefore), 0.5);
    for (u32 k = 0; k < PDB[0].nbGroups; ++k) {
        const GroupRecord *G = PDB[0].groups[k];
        for (u16 a = 0; a < G->atomCount; ++a)
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(std::isfinite(G->coords()[a][c])) << "group " << k;
    }
}

TEST_F(ToolsMenuTest, ComputeHBondsListsTheHelixBackboneBonds) {
    LoadUbiquitin();
    EXPECT_EQ(PDB[0].nbHbonds, 0);
    UpdateMenus();
    Choose(kMenuTools, 4);
    // Every O(i)...N(i + 4) pair of the helix (residues 23 to 34) closer than 3.1 A, measured
    // here, is in the list: the record of O (slot 3) of group i and N (slot 0) of i + 4.
    int close = 0;
    for (u16 i = 22; i + 4 <= 33; ++i) {
        const f64 *o = At(i, 3), *n = At(static_cast<u16>(i + 4), 0);
        const f64 d = std::sqrt((o[0] - n[0]) * (o[0] - n[0]) + (o[1] - n[1]) * (o[1] - n[1]) +
                                (o[2] - n[2]) * (o[2] - n[2]));
        if (d >= 3.1) continue;
        ++close;
        bool listed = false;
        for (u16 h = 0; h < PDB[0].nbHbonds; ++h) {
            const HBondRecord &b = PDB[0].hbonds[h];
            listed = listed ||
                     (b.donorGroup == i && b.donorAtom == 3 && b.acceptorGroup == i + 4 &&
                      b.acceptorAtom == 0) ||
                     (b.acceptorGroup == i && b.acceptorAtom == 3 && b.donorGroup == i + 4 &&
                      b.donorAtom == 0);
        }
        EXPECT_TRUE(listed) << "O of residue " << i + 1;
    }
    EXPECT_GE(close, 5);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawGraphic);
}

// Detect Secondary Structure and Compute H-Bonds act on the current layer, or with Shift on
// the layers ticked in the layers window, or on every layer when none is ticked. Each layer
// is a copy of ubiquitin, its helix and H-bonds cleared before each case: the command has
// acted on a layer when they are back.
TEST_F(ToolsMenuTest, ShiftActsOnTheTickedLayersOrOnEveryLayer) {
    for (int k = 0; k < 3; ++k)
        LoadUbiquitin();
    ASSERT_EQ(nbLayer, 2);
    currentControlLayer = 2;
    const auto helices = [](i16 l) {
        u32 n = 0;
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            n += (PDB[l].groups[g]->flags & kGroupHelix) != 0;
        return n;
    };
    struct Case {
        u16 modifiers;
        std::vector<i16> ticked;
        std::vector<bool> acted; // per layer 0, 1, 2
    };
    const Case cases[] = {
        {0, {}, {false, false, true}},
        {0, {0}, {false, false, true}},
        {kShiftKey, {}, {true, true, true}},
        {kShiftKey, {1}, {false, true, false}},
        {kShiftKey, {0, 2}, {true, false, true}},
    };
    for (const i16 item : {i16{3}, i16{4}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << "item " << item << ", modifiers " << c.modifiers
                                              << ", " << c.ticked.size() << " ticked");
            for (i16 l = 0; l <= nbLayer; ++l) {
                PDB[l].flags &= ~static_cast<u32>(kLayerMarked);
                for (u32 g = 0; g < PDB[l].nbGroups; ++g)
                    PDB[l].groups[g]->flags &= ~static_cast<u32>(kGroupSSMask);
                HbondListFree(l);
            }
            for (const i16 l : c.ticked)
                PDB[l].flags |= kLayerMarked;
            UpdateMenus();
            gEvent.modifiers = c.modifiers;
            Choose(kMenuTools, item);
            gEvent.modifiers = 0;
            for (i16 l = 0; l <= nbLayer; ++l) {
                const bool acted = item == 3 ? helices(l) > 0 : PDB[l].nbHbonds > 0;
                EXPECT_EQ(acted, c.acted[static_cast<size_t>(l)]) << "layer " << l;
            }
        }
    }
}

// The bar is built with no layer: the submenu's title is disabled then, and is enabled once
// its items can be chosen (and disabled again when they cannot).
TEST_F(ToolsMenuTest, ASubmenuTitleFollowsItsItems) {
    MenuRef tools = GetMenuHandle(kMenuTools);
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(tools, 23));
    Chain(5, kAlpha, 0, 4);
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(tools, 23));
    DestroyLayer(0);
    nbLayer = -1;
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(tools, 23));
}

TEST_F(ToolsMenuTest, DetectDomainsIsNotAvailableYetAndTheToggleShowsItsState) {
    Chain(5, kAlpha, 0, 4);
    UpdateMenus();
    Choose(kMenuTools, 2);
    EXPECT_EQ(LastMessage(), "In Development");

    gSetPhiPsiForward = 1;
    UpdateMenus();
    MenuRef tools = GetMenuHandle(kMenuTools);
    EXPECT_TRUE(IsMenuItemChecked(tools, 24));
    Choose(kMenuTools, 24);
    EXPECT_EQ(gSetPhiPsiForward, 0);
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemChecked(tools, 24));
}

} // namespace
} // namespace ormex
