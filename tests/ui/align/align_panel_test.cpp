// The alignment window's energy panel on the headless back end: the curve of the current
// control layer from a hand-made energy block (points read back from the recorded canvas
// calls and the pixels), the "E = " line and the kind's name, the recompute and smoothing
// buttons with their question answered and cancelled, and the panel switch when the energy
// cannot be computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../align/align_fixture.h"
#include "../../app/app_fixtures.h"
#include "align/align_window.h"
#include "align/columns.h"
#include "app/window_records.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "dialogs/entry_dialogs.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/pairpot.h"
#include "installed_folders.h"
#include "model/group_colors.h"
#include "platform/canvas.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/align/align_window_ui.h"

namespace ormex {
namespace {

using headless::DialogStep;

class AlignPanel : public FolderMenuTest {
  protected:
    AlignPanel() : FolderMenuTest("alnpanel") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        RegisterAlignWindow();
        AlignWind.top = 200;
        AlignWind.left = 4;
        AlignWind.content = Rect{0, 0, 0, 610};
        KM_Prefs->threadingDisplay = 1;
        KM_Prefs->colourByThreading = 0;
        gDrawWhichEnergy = 0;
    }
    void TearDown() override {
        KillWindow(&AlignWind);
        InstallAlignWindowHooks(AlignWindowHooks{});
        DisposePairPotentials();
        FolderMenuTest::TearDown();
    }
    static i16 Gapped(const char *gapped, const char *name, u16 rank) {
        const i16 l = align_test::GappedLayer(gapped, name, rank);
        PDB[l].flags |= kLayerInAlignment;
        return l;
    }
    static Canvas *Draw() {
        Canvas *c = GetWindowCanvas(AlignWind.window);
        c->SetRecording(true);
        c->ClearCalls();
        DrawAlignedSeq(0, AlignWind.visibleColumns);
        return c;
    }
    // The text drawn at (h, v), "" when none.
    static std::string TextAt(i32 h, i32 v) {
        for (const CanvasCall &call : GetWindowCanvas(AlignWind.window)->Calls())
            if (call.op == "DrawString" && call.args[0] == h && call.args[1] == v) return call.text;
        return "";
    }
    static std::vector<std::vector<i32>> Curve() {
        std::vector<std::vector<i32>> pieces;
        for (const CanvasCall &call : GetWindowCanvas(AlignWind.window)->Calls())
            if (call.op == "PolyLine") pieces.push_back(call.args);
        return pieces;
    }
    static u16 Click(u16 x, u16 y) {
        u16 group = 0;
        return static_cast<u16>(DoAlignWindClick(x, y, &group, 0));
    }
};

TEST_F(AlignPanel, TheCurveRunsThroughTheMeansFromTheFirstToTheLastGroup) {
    const i16 a = Gapped("A-CDE", "mine", 0);
    const i16 b = Gapped("ACDEF", "other", 1);
    EnergyPair *e = EnsureEnergyKind(a, kEnergyPairPotential);
    ASSERT_NE(e, nullptr);
    const f32 s[] = {10, -20, 5, 30};
    for (int g = 0; g < 4; ++g)
        e[g].smoothed = s[g];
    PDB[a].energy->scale[0] = 2;
    ASSERT_NE(EnsureEnergyKind(b, kEnergyPairPotential), nullptr); // not the control layer
    currentControlLayer = a;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    Canvas *c = Draw();
    // y = 150 - (2 v + 75); x 207, 212, 217 + 10 c; columns 0, 2, 3, 4
    const std::vector<std::vector<i32>> expected = {
        {207, 55, 212, 55, 217, 85},  // first group: starts at its own value 10
        {227, 85, 232, 115, 237, 90}, // means -5 and -7.5 around -20
        {237, 90, 242, 65, 247, 40},  // means -7.5 and 17.5 around 5
        {247, 40, 252, 15, 257, 15},  // last group: ends at its own value 30
    };
    EXPECT_EQ(Curve(), expected);
    EXPECT_EQ(c->GetPixel(212, 55), 0x0000FFu); // the curve's colour on the panel
    EXPECT_EQ(c->GetPixel(232, 115), 0x0000FFu);
    EXPECT_EQ(c->GetPixel(222, 100), 0xFFFFFFu); // the gap column has no curve
    // the fraction of the height is dropped: 75 + 0.5 x 2.9 = 76.45 draws at 150 - 76
    for (int g = 0; g < 4; ++g)
        e[g].smoothed = 2.9f;
    PDB[a].energy->scale[0] = 0.5f;
    Draw();
    EXPECT_EQ(Curve()[1], (std::vector<i32>{227, 74, 232, 74, 237, 74}));
    // another kind shown (never computed), the panel hidden: no curve
    gDrawWhichEnergy = kEnergyForceField;
    Draw();
    EXPECT_TRUE(Curve().empty());
    gDrawWhichEnergy = kEnergyPairPotential;
    KM_Prefs->threadingDisplay = 0;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    Draw();
    EXPECT_TRUE(Curve().empty());
}

TEST_F(AlignPanel, TheTriangleStaysVisibleOverTheFirstLine) {
    Gapped("ACDE", "mine", 0); // the first line is blank, the second a rule
    for (u8 shown : {0, 1})
        for (u8 black : {0, 1}) {
            SCOPED_TRACE(std::string("panel ") + (shown ? "shown" : "hidden") + ", black " +
                         (black ? "on" : "off"));
            KM_Prefs->threadingDisplay = shown;
            gAlignBlackBg = black;
            ASSERT_EQ(CreateAlignWind(0), 0u);
            Canvas *c = Draw();
            const i16 P = AlignPanelTop();
            const u32 ink = black ? 0xFFFFFFu : 0x000000u;
            EXPECT_EQ(c->GetPixel(14, static_cast<i16>(P + 6)), ink);
            EXPECT_EQ(c->GetPixel(30, static_cast<i16>(P + 6)), ink ^ 0xFFFFFFu);
        }
}

TEST_F(AlignPanel, TheEnergyLineAndTheKindName) {
    const i16 a = Gapped("ACDE", "mine", 0);
    currentControlLayer = a;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    auto tableNamed = [](const char *name) {
        EmpPP[0] = static_cast<PairPotentialTable *>(std::calloc(1, sizeof(PairPotentialTable)));
        std::snprintf(EmpPP[0]->name, sizeof EmpPP[0]->name, "%s", name);
    };
    struct Case {
        u16 kind;
        bool values;
        f32 total;
        const char *table; // loaded pair-potential table, or none
        const char *energy;
        const char *name;
    };
    const Case cases[] = {
        {0, false, 0, nullptr, "E = not computed", "MeanForce"},
        {0, false, 0, "default.PP", "E = not computed", "MeanForce"},
        {0, true, -123.46f, nullptr, "E = -123.5", "MeanForce"},
        {0, true, 7.04f, "a_long_table_name.PP", "E = 7.0", "a_long_table_na"},
        {1, true, 1234.25f, "default.PP", "E = 1234.2", "Force Field"},
        {1, false, 0, nullptr, "E = not computed", "Force Field"},
        {2, true, -0.05f, nullptr, "E = -0.1", "RotamerProb"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.energy);
        DisposePairPotentials();
        if (k.table) tableNamed(k.table);
        if (PDB[a].energy)
            for (EnergyPair *&p : PDB[a].energy->perGroup) {
                std::free(p);
                p = nullptr;
            }
        if (k.values) {
            ASSERT_NE(EnsureEnergyKind(a, k.kind), nullptr);
            PDB[a].energy->total[k.kind] = k.total;
        }
        gDrawWhichEnergy = k.kind;
        Draw();
        EXPECT_EQ(TextAt(2, 22), k.energy);
        EXPECT_EQ(TextAt(2, 46), k.name);
        EXPECT_EQ(TextAt(2, 10), "mine");
    }
}

TEST_F(AlignPanel, TheRecomputeButtonComputesTheKindShown) {
    UseInstalledDataFolders();
    ASSERT_EQ(align_test::LoadEntry(std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz"), 1);
    const i16 l = 0;
    ResetAlignPos(l);
    PDB[l].flags |= kLayerInAlignment;
    currentControlLayer = l;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    Draw();
    EXPECT_EQ(TextAt(2, 22), "E = not computed");
    // the pair potential
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 15), 0xFFFF);
    ASSERT_NE(EnergyKindOf(l, kEnergyPairPotential), nullptr);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
    const f32 threading = PDB[l].energy->total[0];
    EXPECT_NE(threading, 0.0f);
    Draw();
    char text[32];
    std::snprintf(text, sizeof text, "E = %.1f", static_cast<f64>(threading));
    EXPECT_EQ(TextAt(2, 22), text);
    EXPECT_EQ(TextAt(2, 46), "default.PP");
    EXPECT_EQ(Curve().size(), 40u); // one piece a visible column
    // the force field: the local terms, without the report and the colouring
    gDrawWhichEnergy = kEnergyForceField;
    gLocalEnergyEvaluationFlags = kEnergyBonds | kEnergyAngles | kEnergyNonBonded | kEnergyCoulomb |
                                  kEnergyReport | kEnergyShow;
    const u32 reports = gNbEnergy;
    const u32 colour = PDB[l].groups[5]->sideColor;
    EXPECT_EQ(Click(20, 15), 0xFFFF);
    ASSERT_NE(EnergyKindOf(l, kEnergyForceField), nullptr);
    const f32 forceField = PDB[l].energy->total[1];
    EXPECT_EQ(gNbEnergy, reports);                  // no report written
    EXPECT_EQ(PDB[l].groups[5]->sideColor, colour); // not coloured
    EXPECT_EQ(PDB[l].energy->total[0], threading);  // the pair potential kept
    EXPECT_NE(forceField, 0.0f);
    // the same terms computed directly give the same energy
    const f32 direct =
        DoComputeGromosEnergy(l, 0, PDB[l].nbGroups,
                              kEnergyBonds | kEnergyAngles | kEnergyNonBonded | kEnergyCoulomb |
                                  kEnergyPrepare | kEnergyPrepareToo);
    EXPECT_FLOAT_EQ(PDB[l].energy->total[1], direct);
    EXPECT_FLOAT_EQ(forceField, direct);
    // with no current control layer nothing is computed
    currentControlLayer = -1;
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 15), 0xFFFF);
    EXPECT_EQ(gMustRedrawWindow & kRedrawAlignment, 0u);
}

TEST_F(AlignPanel, TheSmoothingButtonAsksTheWindowAndCancelGoesOn) {
    const i16 a = Gapped("ACDEF", "mine", 0);
    currentControlLayer = a;
    EnergyPair *e = EnsureEnergyKind(a, kEnergyPairPotential);
    const f32 raw[] = {0, 0, 9, 0, 0};
    for (int g = 0; g < 5; ++g)
        e[g].raw = e[g].smoothed = raw[g];
    gSmoothingWindow = 0;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    auto smoothed = [&] {
        std::vector<f32> v;
        for (int g = 0; g < 5; ++g)
            v.push_back(e[g].smoothed);
        return v;
    };
    // OK: the whole part, the values averaged over 3 residues, the scale 140 / (2 x 3)
    headless::AnswerDialog(kGetRealDialog, {DialogStep::SetText(4, "1.8"), DialogStep::Hit(1)});
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 28), 0xFFFF);
    EXPECT_EQ(gSmoothingWindow, 1);
    EXPECT_EQ(smoothed(), (std::vector<f32>{0, 3, 3, 3, 0}));
    EXPECT_FLOAT_EQ(PDB[a].energy->scale[0], 140.0f / 6);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
    Draw();
    EXPECT_EQ(TextAt(2, 34), "smooth = 1");
    EXPECT_EQ(Curve()[2], (std::vector<i32>{227, 5, 232, 5, 237, 5})); // 75 + 70 at the top
    // Cancel: nothing changes, the click goes on (and finds no line there)
    headless::AnswerDialog(kGetRealDialog, {DialogStep::SetText(4, "2"), DialogStep::Hit(2)});
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 28), 0xFFFF);
    EXPECT_EQ(gSmoothingWindow, 1);
    EXPECT_EQ(gMustRedrawWindow, 0u);
    // a negative number is refused with a message
    headless::AnswerDialog(kGetRealDialog, {DialogStep::SetText(4, "-2"), DialogStep::Hit(1)});
    EXPECT_EQ(Click(20, 28), 0xFFFF);
    EXPECT_EQ(gSmoothingWindow, 1);
    EXPECT_EQ(smoothed(), (std::vector<f32>{0, 3, 3, 3, 0}));
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("smoothing factor"), std::string::npos);
    EXPECT_TRUE(headless::PendingAnswers().empty());
}

TEST_F(AlignPanel, ThePanelFollowsItsSwitchAlsoWhenTheEnergyCannotBeComputed) {
    const i16 a = Gapped("ACDEF", "mine", 0);
    currentControlLayer = a;
    KM_Prefs->threadingDisplay = 0;
    // a _stuff_ folder without the pair-potential file
    const std::string empty = dir_ + "/stuff";
    std::filesystem::create_directories(empty);
    gStuffParID = kFolderStuff;
    SetFolderPath(kFolderStuff, empty.c_str());
    ASSERT_EQ(CreateAlignWind(0), 0u);
    const i16 bottom = AlignWind.content.bottom;
    const std::size_t shown = headless::Messages().size();
    EXPECT_EQ(Click(15, 6), 0xFFFF);
    EXPECT_GT(headless::Messages().size(), shown); // the loader's note
    EXPECT_EQ(KM_Prefs->threadingDisplay, 1);
    EXPECT_EQ(AlignWind.content.bottom, bottom + kAlignPanelHeight); // window made for it
    EXPECT_EQ(EnergyKindOf(a, kEnergyPairPotential), nullptr);
    char energy[48], kind[16];
    PanelTexts(energy, sizeof energy, kind, sizeof kind);
    EXPECT_STREQ(energy, "E = not computed");
    // the triangle, now below the panel, closes it again although there is still no energy
    EXPECT_EQ(Click(15, kAlignPanelHeight + 6), 0xFFFF);
    EXPECT_EQ(KM_Prefs->threadingDisplay, 0);
    EXPECT_EQ(AlignWind.content.bottom, bottom);
    // with the table there the panel opens with the energy computed
    UseInstalledDataFolders();
    EXPECT_EQ(Click(15, 6), 0xFFFF);
    EXPECT_EQ(KM_Prefs->threadingDisplay, 1);
    EXPECT_EQ(AlignWind.content.bottom, bottom + kAlignPanelHeight);
    EXPECT_NE(EnergyKindOf(a, kEnergyPairPotential), nullptr);
}

TEST_F(AlignPanel, OnTheRawSequenceTheButtonsColourByEnergyWhenAsked) {
    UseInstalledDataFolders();
    const i16 raw = Gapped("ACDEFGHIKL", "raw", 0);
    PDB[raw].flags |= kLayerRawSequence;
    currentControlLayer = raw;
    KM_Prefs->colourByThreading = 1;
    ASSERT_EQ(CreateAlignWind(0), 0u);
    auto colours = [&] {
        std::vector<u32> c;
        for (u32 g = 0; g < PDB[raw].nbGroups; ++g)
            c.push_back(GetGroupColorByKind(*PDB[raw].groups[g], gControlPanelColorKind));
        return c;
    };
    const std::vector<u32> before = colours();
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 15), 0xFFFF);
    EXPECT_NE(EnergyKindOf(raw, kEnergyPairPotential), nullptr);
    EXPECT_NE(colours(), before);
    EXPECT_EQ(gMustRedrawWindow & (kRedrawGraphic | kRedrawControlList | kRedrawAlignment),
              static_cast<u32>(kRedrawGraphic | kRedrawControlList | kRedrawAlignment));
    // not asked: the energy only
    KM_Prefs->colourByThreading = 0;
    gMustRedrawWindow = 0;
    EXPECT_EQ(Click(20, 15), 0xFFFF);
    EXPECT_EQ(gMustRedrawWindow & kRedrawGraphic, 0u);
    EXPECT_TRUE(gMustRedrawWindow & kRedrawAlignment);
}

} // namespace
} // namespace ormex
