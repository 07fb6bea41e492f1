// The electrostatics dialog (164), Tools > Compute Electrostatic Potential and the surface
// command's colouring by potential, driven by replayed answers.
#include <gtest/gtest.h>

#include <string>

#include "../../energy/energy_fixture.h"
#include "../../model/model_fixture.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "maps/surface_files.h"
#include "platform/headless/headless.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "ui/surface/surface_ui.h"

namespace ormex {
namespace {

class ElectrostaticsUi : public testing_energy::EnergyTest {
  protected:
    void TearDown() override {
        ClearMenuCommands();
        testing_energy::EnergyTest::TearDown();
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
    static void LoadUbiquitin() { currentControlLayer = LoadEntry("1ubi.pdb.gz"); }
};

TEST_F(ElectrostaticsUi, DialogClampsWhatItStores) {
    struct Case {
        const char *protein, *solvent, *ionic;
        f32 wantProtein, wantSolvent, wantIonic;
    };
    for (const Case &c :
         {Case{"0.5", "300", "-1", 1, 255, 0}, Case{"300", "0", "5000", 255, 1, 2000},
          Case{"2", "78.5", "0.15", 2, 78.5f, 0.15f}}) {
        Replay(std::string("answer dialog 164 set 6 \"") + c.protein + "\" set 16 \"" + c.solvent +
               "\" set 17 \"" + c.ionic + "\" hit 5 hit 13 hit 14 set 15 \"7\" hit 1\n");
        EXPECT_EQ(DoElectrostaticPrefsDlog(), 0);
        EXPECT_FLOAT_EQ(gProtDiel, c.wantProtein) << c.protein;
        EXPECT_FLOAT_EQ(gSolventDiel, c.wantSolvent) << c.solvent;
        EXPECT_FLOAT_EQ(gIonicStrength, c.wantIonic) << c.ionic;
        EXPECT_EQ(gChargesMethod, 1);
        EXPECT_EQ(gPotentialMethod, 1);
        EXPECT_EQ(gPbUpdateRealTime, 0);
        EXPECT_EQ(gPbUpdateCycles, 7);
        ResetToStartState();
    }
    // Cancel after changing items keeps every setting.
    Replay("answer dialog 164 set 6 \"9\" hit 13 hit 7 hit 2\n");
    EXPECT_EQ(DoElectrostaticPrefsDlog(), 1);
    EXPECT_FLOAT_EQ(gProtDiel, 4);
    EXPECT_EQ(gPotentialMethod, 0);
    EXPECT_EQ(gMapToSurf, 1);
}

TEST_F(ElectrostaticsUi, DialogPutsALoadedPotentialOnTheSurfaceAndRecolours) {
    LoadUbiquitin();
    ASSERT_EQ(ComputeMolecularSurface(0, 0), 0);
    LayerRecord &L = PDB[0];
    // A potential map of +5 everywhere, loaded as from a file.
    PotentialGrid g;
    for (int k = 0; k < 3; ++k) {
        g.spacing[k] = 2;
        g.firstIndex[k] = -10;
        g.lastIndex[k] = 40;
        g.extent[k] = 51;
        g.gridIntervals[k] = 50;
    }
    g.values.assign(51 * 51 * 51, 5.0f);
    ASSERT_TRUE(PotentialGridToSlot(g, 0));
    nbEmap = 1;
    curEmap = 0;
    gMapToSurf = 0;
    L.surfVertices[0].color = 0;
    // OK without a change: nothing is put on the surface, nothing recoloured.
    Replay("answer dialog 164 hit 1\n");
    EXPECT_EQ(DoElectrostaticPrefsDlog(), 0);
    EXPECT_EQ(L.surfVertices[0].color, 0u);
    // Switching the potential onto the surface on: the map's values go onto the vertices.
    Replay("answer dialog 164 hit 7 hit 1\n");
    EXPECT_EQ(DoElectrostaticPrefsDlog(), 0);
    EXPECT_EQ(L.surfVertices[0].scalar, 5.0f);
    EXPECT_EQ(L.surfVertices[0].color, Color2Index(RGBColor{0, 0, 65535}));
    // A changed limit recolours: +5 is now halfway to blue.
    Replay("answer dialog 164 set 11 \"10\" hit 1\n");
    EXPECT_EQ(DoElectrostaticPrefsDlog(), 0);
    EXPECT_EQ(L.surfVertices[0].color, Color2Index(PotentialColor(5.0f)));
    EXPECT_NE(L.surfVertices[0].color, Color2Index(RGBColor{0, 0, 65535}));
}

TEST_F(ElectrostaticsUi, ToolsItemRunsTheDialogThenTheComputation) {
    LoadUbiquitin();
    ASSERT_EQ(ComputeMolecularSurface(0, 0), 0);
    RegisterSurfaceMenuCommands();
    const MenuCommand *c = FindMenuCommand(kMenuTools, 5);
    ASSERT_NE(c, nullptr);
    // Cancel: nothing is computed.
    Replay("answer dialog 164 hit 2\n");
    c->handler(5);
    EXPECT_EQ(nbEmap, 0);
    // OK with the Coulomb method: the map is kept and the surface coloured by it.
    Replay("answer dialog 164 hit 1\n");
    c->handler(5);
    ASSERT_EQ(nbEmap, 1);
    EXPECT_EQ(EMap[0].potentialKind, 3);
    const SurfaceVertex &V = PDB[0].surfVertices[0];
    EXPECT_NE(V.scalar, 0.0f);
    EXPECT_EQ(V.color, Color2Index(PotentialColor(V.scalar)));
}

TEST_F(ElectrostaticsUi, SurfaceCommandColoursByTheCoulombPotential) {
    LoadUbiquitin();
    gSurfInitialColor = 2;
    gPotentialMethod = 0;
    ComputeSurfaceCommand(0);
    const LayerRecord &L = PDB[0];
    ASSERT_GT(L.nbSurfaceVertices, 0u);
    u32 red = 0, blue = 0;
    for (u32 v = 0; v < L.nbSurfaceVertices; ++v) {
        ASSERT_EQ(L.surfVertices[v].color, Color2Index(PotentialColor(L.surfVertices[v].scalar)));
        red += L.surfVertices[v].scalar <= gPotSurfRed;
        blue += L.surfVertices[v].scalar >= gPotSurfBlue;
    }
    EXPECT_GT(red, 0u);
    EXPECT_GT(blue, 0u);
    EXPECT_EQ(nbEmap, 0); // no map kept
    EXPECT_EQ(gKeepMap, 1);

    // A layer whose groups the force field does not know: the message, and the surface
    // coloured by atom.
    testing::MakeLayer(1, "~~");
    for (u16 g = 0; g < 2; ++g)
        for (u16 a = 0; a < PDB[1].groups[g]->atomCount; ++a) {
            f64 *p = PDB[1].groups[g]->coords()[a];
            p[0] = 50 + 4.0 * g;
            p[1] = 1.5 * a;
            p[2] = 0;
            PDB[1].atoms[g][a].element = 6;
        }
    ComputeSurfaceCommand(1);
    EXPECT_TRUE(Shown("No atom of this layer carries a charge"));
    const LayerRecord &H = PDB[1];
    ASSERT_GT(H.nbSurfaceVertices, 0u);
    EXPECT_EQ(H.surfVertices[0].color, periodicTable[6].color);
}

} // namespace
} // namespace ormex
