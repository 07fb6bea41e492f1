// The drawing walk with the recording back end: which groups reach their drawers, what
// Atom and Bond pass on, decimation while the view moves, and the progress totals.
#include "align/msf.h"
#include "settings/colors.h"
#include "view_fixture.h"

namespace ormex::viewtest {
namespace {

// An alanine with distinct, easy coordinates: N, CA, C, O, CB.
GroupRecord *AddAla(i16 layer, f64 x, u32 flags = kGroupShown | kGroupSideChainShown,
                    const char *num = "12") {
    return ViewTest::AddGroup(layer, 'A', "ALA", num,
                              {{" N  ", 7, x + 0, 0, 0},
                               {" CA ", 6, x + 1, 0, 0},
                               {" C  ", 6, x + 2, 0, 0},
                               {" O  ", 8, x + 2, 1, 0},
                               {" CB ", 6, x + 1, -1, 0}},
                              flags);
}

using WalkTest = ViewTest;

TEST_F(WalkTest, HiddenLayerProducesNoCall) {
    NewLayer(0, kLayerShowBackboneO);
    AddAla(0, 0);
    Render_Molec(0);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(WalkTest, AlanineByElementFollowsTheDrawingProtocol) {
    NewLayer(0);
    AddAla(0, 0);
    Render_Molec(0);
    const auto atoms = Of(RecordKind::Atom);
    const auto bonds = Of(RecordKind::Bond);
    // N, C, CA, O from the backbone, CB from the side chain.
    ASSERT_EQ(atoms.size(), 5u);
    EXPECT_TRUE(Near3(atoms[0].p1, 0, 0, 0));
    EXPECT_EQ(atoms[0].atomSymbol, 7);
    EXPECT_EQ(atoms[0].colour, gIndexColor[kColorNitrogen]);
    EXPECT_TRUE(Near3(atoms[1].p1, 2, 0, 0));
    EXPECT_EQ(atoms[1].isCA, 0);
    EXPECT_TRUE(Near3(atoms[2].p1, 1, 0, 0));
    EXPECT_EQ(atoms[2].isCA, 1);
    EXPECT_TRUE(Near3(atoms[3].p1, 2, 1, 0));
    EXPECT_EQ(atoms[3].atomSymbol, 8);
    EXPECT_EQ(atoms[3].colour, gIndexColor[kColorOxygen]);
    EXPECT_TRUE(Near3(atoms[4].p1, 1, -1, 0));
    // N half, CA half of N-CA; CA-C; C half and O half of C=O; CA-CB.
    ASSERT_EQ(bonds.size(), 6u);
    EXPECT_TRUE(Near3(bonds[0].p1, 0, 0, 0) && Near3(bonds[0].p2, 0.5, 0, 0));
    EXPECT_EQ(bonds[0].atomSymbol, 7);
    EXPECT_TRUE(Near3(bonds[1].p1, 0.5, 0, 0) && Near3(bonds[1].p2, 1, 0, 0));
    EXPECT_EQ(bonds[1].atomSymbol, 6);
    EXPECT_EQ(bonds[1].colour, gIndexColor[kColorCarbon]);
    EXPECT_TRUE(Near3(bonds[2].p1, 1, 0, 0) && Near3(bonds[2].p2, 2, 0, 0));
    EXPECT_TRUE(Near3(bonds[4].p1, 2, 0.5, 0) && Near3(bonds[4].p2, 2, 1, 0));
    EXPECT_EQ(bonds[4].atomSymbol, 8);
    EXPECT_TRUE(Near3(bonds[5].p1, 1, 0, 0) && Near3(bonds[5].p2, 1, -1, 0));
}

TEST_F(WalkTest, PointsGoThroughTheViewMatrix) {
    NewLayer(0);
    AddAla(0, 0);
    gViewMatrix[4][0] = 10; // translation
    gViewMatrix[3][1] = 1;  // centre
    Render_Molec(0);
    const auto atoms = Of(RecordKind::Atom);
    ASSERT_FALSE(atoms.empty());
    EXPECT_TRUE(Near3(atoms[0].p1, 10, -1, 0));
}

TEST_F(WalkTest, NoBackboneOxygenWithoutLayerFlag) {
    NewLayer(0, kLayerVisible);
    AddAla(0, 0);
    Render_Molec(0);
    EXPECT_EQ(Of(RecordKind::Atom).size(), 4u);
    EXPECT_EQ(Of(RecordKind::Bond).size(), 4u);
}

TEST_F(WalkTest, DecimationWhileMovingKeepsEveryIncrementthGroup) {
    NewLayer(0);
    for (int i = 0; i < 10; ++i)
        AddSimple(0, 'G', 4, 10.0 * i);
    gDrawMaxLines = 100;
    gLiveDrawIncrement = 2;
    gGLRotationInProgress = 1;
    Render_Molec(0);
    std::vector<int> drawn;
    for (const auto &c : Of(RecordKind::Atom))
        if (c.isCA) drawn.push_back(static_cast<int>(std::lround((c.p1[0] - 0.1) / 10)));
    EXPECT_EQ(drawn, (std::vector<int>{1, 3, 5, 7, 9}));
    rec.Clear();
    gGLRotationInProgress = 0;
    Render_Molec(0);
    int cas = 0;
    for (const auto &c : Of(RecordKind::Atom))
        cas += c.isCA;
    EXPECT_EQ(cas, 10);
}

TEST_F(WalkTest, SideChainOnlyGroupSkippedWhileMovingWithoutLiveSideChains) {
    NewLayer(0, kLayerVisible | kLayerSideWhenBackboneHidden);
    AddAla(0, 0, kGroupSideChainShown);
    gGLRotationInProgress = 1;
    gLiveDrawSidechains = 0;
    Render_Molec(0);
    EXPECT_TRUE(rec.calls.empty());
    gGLRotationInProgress = 0;
    Render_Molec(0);
    // The anchor CA and the side chain.
    ASSERT_EQ(Of(RecordKind::Atom).size(), 2u);
    EXPECT_EQ(Of(RecordKind::Atom)[0].isCA, 1);
    EXPECT_TRUE(Of(RecordKind::Text).empty());
}

TEST_F(WalkTest, UnknownKindsDrawNothingButCount) {
    NewLayer(0);
    for (u8 k : {'B', 'J', 'O', 'U', 'Z'})
        AddSimple(0, k, 4, 0);
    nbGroupsRendered = 0;
    Render_Molec(0);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(nbGroupsRendered, 5u);
}

TEST_F(WalkTest, UndefinedPointsNeverReachTheBackEnd) {
    for (i16 type : {kRenderRecord, kRenderOpenGL, kRenderPOV}) {
        RenderTypeScope scope(type);
        Bond(0, 0, 0, kUndefinedCoord, 0, 0);
        Atom(0, kUndefinedCoord, 0);
    }
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(WalkTest, DensityAndTriangleBackEndsDrawNothing) {
    NewLayer(0);
    AddAla(0, 0);
    for (i16 type : {kRenderDensityFit, kRenderTriangles}) {
        RenderTypeScope scope(type);
        Render_Molec(0);
        EXPECT_EQ(RenderType, type);
    }
    EXPECT_EQ(RenderType, kRenderRecord);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(WalkTest, AtomColourRulesOfAGroupColour) {
    NewLayer(0);
    GroupRecord *g = AddAla(0, 0);
    RGBColor green = {0, 65535, 0};
    g->sideColor = g->backboneColor = Color2Index(green);
    gAtomsSameColorAsBond = 0;
    gCarbonAtomsSameColorAsBond = 0;
    Render_Molec(0);
    for (const auto &b : Of(RecordKind::Bond))
        EXPECT_EQ(b.colour, Color2Index(green));
    for (const auto &a : Of(RecordKind::Atom))
        EXPECT_EQ(a.cpk, 1) << a.atomSymbol;
    rec.Clear();
    gCarbonAtomsSameColorAsBond = 1;
    Render_Molec(0);
    for (const auto &a : Of(RecordKind::Atom))
        EXPECT_EQ(a.cpk, a.atomSymbol == 6 ? 0 : 1) << a.atomSymbol;
}

TEST_F(WalkTest, ProgressTotalCountsRibbonGroupsFiveTimes) {
    NewLayer(0);
    for (int i = 0; i < 10; ++i)
        AddSimple(0, 'G', 4, i);
    NewLayer(1, kLayerVisible | kLayerRibbon);
    for (int i = 0; i < 10; ++i)
        AddSimple(1, 'G', 4, i, i < 4 ? (kGroupShown | kGroupRibbon) : kGroupShown);
    nbGroupsRendered = 7;
    CountNbGroups2Render();
    EXPECT_EQ(nbGroups2Render, 36u);
    EXPECT_EQ(nbGroupsRendered, 0u);
}

TEST_F(WalkTest, AxesOfAnUnmovedLayer) {
    NewLayer(0, kLayerVisible | kLayerAxes);
    Render_Molec(0);
    const auto lines = Of(RecordKind::Line);
    ASSERT_EQ(lines.size(), 3u);
    const f64 ends[3][3] = {{1.75, 0, 0}, {0, 1.75, 0}, {0, 0, 1.75}};
    const RGBColor colours[3] = {{65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near3(lines[i].p1, 0, 0, 0));
        EXPECT_TRUE(Near3(lines[i].p2, ends[i][0], ends[i][1], ends[i][2]));
        EXPECT_EQ(lines[i].colour, Color2Index(colours[i]));
    }
}

TEST_F(WalkTest, SecondaryStructureVectorsFollowTheLayersMove) {
    NewLayer(0);
    AddAla(0, 0);
    LayerRecord &L = PDB[0];
    L.ssVectors = static_cast<SSVector *>(std::calloc(2, sizeof(SSVector)));
    L.nbSSVectors = 2;
    L.ssVectors[0] = SSVector{0, 0, 0x400, {0, 0, 0}, {0, 0, 5}};
    L.ssVectors[1] = SSVector{0, 0, 0x800, {1, 0, 0}, {1, 0, 3}};
    L.moveMatrix[4][0] = 10; // the layer moved 10 A along x since the vectors were made
    DrawVectorizedProt(0);
    const auto bonds = Of(RecordKind::Bond);
    const auto atoms = Of(RecordKind::Atom);
    ASSERT_EQ(bonds.size(), 2u);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_TRUE(Near3(bonds[0].p1, 10, 0, 0) && Near3(bonds[0].p2, 10, 0, 5));
    EXPECT_EQ(atoms[0].atomSymbol, 8);
    EXPECT_EQ(atoms[1].atomSymbol, 16);
    EXPECT_EQ(bonds[0].colour, gIndexColor[kColorCarbon]);
}

TEST_F(WalkTest, RenderTypeScopeRestoresTheBackEnd) {
    {
        RenderTypeScope s(kRenderPOV);
        EXPECT_EQ(RenderType, kRenderPOV);
    }
    EXPECT_EQ(RenderType, kRenderRecord);
}

} // namespace
} // namespace ormex::viewtest
