// The settings dialogs of the Prefs menu through the headless back end: each dialog's items
// and the settings they edit, OK storing every item, Cancel leaving every setting (and the
// preferences file) as it was, numbers refused outside their limits, and the rules each
// dialog applies on OK.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "core/fileutil.h"
#include "core/folders.h"
#include "core/undo.h"
#include "dialogs/dialog.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "prefs/prefs.h"
#include "render/graphic_window.h"
#include "settings/colors.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "start_state.h"
#include "ui/prefs/prefs_dialogs.h"
#include "ui/prefs/prefs_ui.h"

namespace ormex {
namespace {

class PrefsDialogsTest : public StartStateTest {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        StartStateTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ormex_prefs_ui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        gUsrStuffParID = kFolderUsrStuff;
        SetFolderPath(kFolderUsrStuff, dir.string().c_str());
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        StartStateTest::TearDown();
    }
    static void Replay(const std::string &text) {
        std::string error;
        ASSERT_TRUE(headless::LoadReplayText(text, &error)) << error;
    }
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    std::string PrefsFile() const {
        std::ifstream in(dir / "Default.prf");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Every setting a dialog edits, as raw bytes, so that "unchanged" means every bit.
std::map<std::string, std::string> Snapshot(const PrefsDialogDef &def) {
    std::map<std::string, std::string> out;
    for (const PrefItem &p : def.items) {
        size_t n = 0;
        switch (static_cast<SettingType>(p.type)) {
        case SettingType::U8:
            n = 1;
            break;
        case SettingType::I16:
        case SettingType::U16:
            n = 2;
            break;
        case SettingType::I32:
        case SettingType::U32:
        case SettingType::F32:
            n = 4;
            break;
        case SettingType::F64:
            n = 8;
            break;
        case SettingType::Colour:
            n = sizeof(RGBColor);
            break;
        default:
            break;
        }
        out[p.setting] = std::string(static_cast<const char *>(p.addr), n);
    }
    return out;
}

// The dialogs, their item numbers by kind (C check box, N number, R radio, K colour button).
struct DialogCase {
    i16 number;
    const char *layout; // "item:kind:setting" separated by blanks
};

const DialogCase kCases[] = {
    {129, "4:N:RenderW 5:N:RenderH 6:N:gViewAngle 7:N:slabRangeDiv2 8:N:gAutoDisplayAroundCutoff "
          "9:N:gDotDensity 10:N:gSurfDotDensity 11:C:Constrain"},
    {133, "5:N:gDrawMaxLines 6:N:gLiveDrawIncrement 7:C:gLiveDrawHydrogens "
          "8:C:gLiveDrawSidechains 9:C:gLiveDrawStereoPairs 10:C:gRealTimeDrawEDM "
          "11:C:gAllowDirect2Screen 12:C:gRealTimeDrawHbonds 13:C:gRealTimeDrawLabels "
          "14:C:gRecomputeHbondsInRealTime"},
    {136, "4:C:gLiveDrawStereoPairs 5:R:gStereoTypePrefs 6:R:gStereoTypePrefs "
          "7:R:gStereoTypePrefs 8:R:gStereoTypePrefs 9:N:RotAngle 10:N:StereoDist "
          "11:C:gStrictStereoPairsSeparation 12:N:gRotAngle_HWstereo 13:N:gGlStereoVertOffset "
          "14:K:gRGBStereoLeftColor 15:K:gRGBStereoRightColor"},
    {137, "9:N:gLabelTextSize 10:K:gLabelColor 13:R:gLabelType 14:R:gLabelType 15:R:gLabelType "
          "16:R:gLabelType 17:R:gLabelType 18:R:gLabelType 19:R:gLabelType "
          "22:N:gDistanceTextSize 24:N:gNbDecimals 25:K:gDistanceColor"},
    {145, "6:K:gRGBColor[0] 7:K:gRGBColor[1] 8:K:gRGBColor[2] 9:K:gRGBColor[3] "
          "10:K:gRGBColor[4] 11:K:gRGBColor[5] 12:K:gRGBColor[6] 13:K:gRGBColor[7] "
          "14:K:gRGBColor[8] 15:K:gRGBColor[9] 16:K:gRGBColor[10] 17:K:gRGBColor[11] "
          "18:K:gRGBColor[12] 19:K:gRGBColor[13] 20:K:gRGBColor[14] 21:K:gRGBColor[15] "
          "22:K:gRGBColor[16] 23:K:gRGBColor[17] 28:K:Q3DbgColor"},
    {161, "6:N:gRockTotalRot 7:N:gRockStep 8:N:gRockAndRollFrameDelay 9:C:gAllowReverseRock"},
    {130, "4:N:Q3DbondRadius 5:N:Q3DhbondRadius 6:N:Q3DbondSmoothness 7:N:Q3DatomRadius "
          "8:N:Q3DatomSmoothness 9:N:Q3DspacefillAtomSmoothness 10:C:Q3DshowAtomsJoiningbonds "
          "11:C:Q3DkeepAtomProportions 12:K:Q3DbgColor 13:R:Q3DviewKind 14:R:Q3DviewKind "
          "15:R:Q3DviewKind 16:C:gQ3DStaySolidInMotion 17:C:Q3DuseMeshes 18:C:gDottedPOV_HBond "
          "35:N:Q3D_CArelativesize 38:C:gAtomsSameColorAsBond 39:C:gCarbonAtomsSameColorAsBond "
          "40:N:gLineWidth"},
    {134, "4:C:Q3myPointLight[0].on 5:N:Q3myPointLight[0].x 6:N:Q3myPointLight[0].y "
          "7:N:Q3myPointLight[0].z 8:N:Q3myPointLight[0].intensity 9:C:Q3myPointLight[0].second "
          "13:C:Q3myPointLight[1].on 14:N:Q3myPointLight[1].x 15:N:Q3myPointLight[1].y "
          "16:N:Q3myPointLight[1].z 17:N:Q3myPointLight[1].intensity "
          "18:C:Q3myPointLight[1].second 22:C:Q3myPointLight[2].on 23:N:Q3myPointLight[2].x "
          "24:N:Q3myPointLight[2].y 25:N:Q3myPointLight[2].z 26:N:Q3myPointLight[2].intensity "
          "27:C:Q3myPointLight[2].second"},
    {147, "5:N:Ribbons_Prefs.count[1] 6:N:Ribbons_Prefs.count[2] 7:C:Ribbons_Prefs.switch[0] "
          "8:N:Ribbons_Prefs.dimension[0] 9:N:Ribbons_Prefs.dimension[1] "
          "10:N:Ribbons_Prefs.dimension[4] 11:N:Ribbons_Prefs.dimension[5] "
          "12:N:Ribbons_Prefs.dimension[8] 13:N:Ribbons_Prefs.dimension[9] "
          "14:C:Ribbons_Prefs.switch[7] 15:C:Ribbons_Prefs.switch[8] 16:C:Ribbons_Prefs.switch[9] "
          "17:C:Ribbons_Prefs.switch[2] 18:R:Ribbons_Prefs.count[3] 19:R:Ribbons_Prefs.count[3] "
          "20:R:Ribbons_Prefs.count[3] 21:R:Ribbons_Prefs.count[3] 22:C:Ribbons_Prefs.switch[10] "
          "23:C:Ribbons_Prefs.switch[11] 24:C:Ribbons_Prefs.switch[12] "
          "25:C:Ribbons_Prefs.switch[3] 26:R:Ribbons_Prefs.count[4] 27:R:Ribbons_Prefs.count[4] "
          "28:R:Ribbons_Prefs.count[4] 29:R:Ribbons_Prefs.count[4] 30:C:Ribbons_Prefs.switch[13] "
          "31:C:Ribbons_Prefs.switch[14] 32:C:Ribbons_Prefs.switch[15] "
          "33:R:Ribbons_Prefs.count[5] 34:R:Ribbons_Prefs.count[5] 35:R:Ribbons_Prefs.count[5] "
          "36:R:Ribbons_Prefs.count[5] 63:K:Ribbons_Prefs.colour[0] 64:K:Ribbons_Prefs.colour[1] "
          "65:K:Ribbons_Prefs.colour[2] 66:K:Ribbons_Prefs.colour[3] 67:K:Ribbons_Prefs.colour[4] "
          "68:K:Ribbons_Prefs.colour[5] 69:K:Ribbons_Prefs.colour[6] 70:K:Ribbons_Prefs.colour[7] "
          "71:K:Ribbons_Prefs.colour[8] 72:N:Ribbons_Prefs.dimension[2] "
          "73:N:Ribbons_Prefs.dimension[3] 74:N:Ribbons_Prefs.dimension[6] "
          "75:N:Ribbons_Prefs.dimension[7] 83:C:Ribbons_Prefs.switch[1] "
          "85:N:Ribbons_Prefs.count[0]"},
    {131, "4:C:gShowDepthChange 5:C:gShowSplashScreen 6:C:gAutoWindowSize "
          "7:C:gLoadProtPrefs.sharedLoadOption 8:C:gLoadPdbAlert 9:C:gShowConnectAlert "
          "10:C:gShowTreatedAsHETATMAlert 11:C:gShowSidechainAlert 12:C:gReconstructSidechain "
          "13:C:gBfactorMinMaxPrefs 14:C:gRMSMinMaxPrefs 15:N:gConncetionThreahold "
          "16:C:gCheckAndReconnects"},
    {149, "7:C:gLoadProtPrefs.assignSS 8:C:gLoadProtPrefs.sharedLoadOption "
          "9:C:gLoadProtPrefs.alignToReference 10:C:gLoadProtPrefs.structuralAlignment "
          "11:C:gLoadProtPrefs.threadingEnergy 12:R:gLoadProtPrefs.display "
          "13:R:gLoadProtPrefs.display 14:R:gLoadProtPrefs.display 15:R:gLoadProtPrefs.display "
          "17:R:gLoadProtPrefs.colouring 18:R:gLoadProtPrefs.colouring "
          "19:R:gLoadProtPrefs.colouring 20:R:gLoadProtPrefs.colouring "
          "21:R:gLoadProtPrefs.colouring 22:C:gLoadProtPrefs.keepOwnAttributes "
          "23:C:gLoadProtPrefs.skipWaters 24:C:gLoadProtPrefs.showHydrogens "
          "25:C:gLoadProtPrefs.showWaters"},
    {128, "4:N:HbondParams[0] 5:N:HbondParams[1] 6:N:HbondParams[2] 7:N:HbondParams[3] "
          "8:N:HbondParams[4] 9:N:HbondParams[5] 10:N:HbondParams[6] 11:N:HbondParams[7]"},
    {140, "6:C:gRachaBlackBg 7:C:gRamaIgnoreGly 8:C:gRamaIgnorePro 9:C:gRamaSaveWhiteBG"},
};

char KindLetter(PrefBind b) {
    switch (b) {
    case PrefBind::Check:
    case PrefBind::Bit:
        return 'C';
    case PrefBind::Number:
        return 'N';
    case PrefBind::Radio:
        return 'R';
    case PrefBind::Colour:
        return 'K';
    }
    return '?';
}

// A whole number inside the item's limits that differs from the setting now (and that the
// dialog's clamps keep different).
std::string OtherNumber(const PrefItem &p) {
    f64 now = 0;
    switch (static_cast<SettingType>(p.type)) {
    case SettingType::U8:
        now = *static_cast<u8 *>(p.addr);
        break;
    case SettingType::I16:
        now = *static_cast<i16 *>(p.addr);
        break;
    case SettingType::U16:
        now = *static_cast<u16 *>(p.addr);
        break;
    case SettingType::I32:
        now = *static_cast<i32 *>(p.addr);
        break;
    case SettingType::F32:
        now = *static_cast<f32 *>(p.addr);
        break;
    case SettingType::F64:
        now = *static_cast<f64 *>(p.addr);
        break;
    default:
        break;
    }
    for (f64 v : {120.0, 7.0, 3.0, 2.0, 11.0, 300.0, 1000.0})
        if (v >= p.lo && v <= p.hi && v != now * p.scale)
            return std::to_string(static_cast<long long>(v));
    return "0";
}

TEST_F(PrefsDialogsTest, EveryDialogHasItsItemsAndSettings) {
    std::vector<PrefsDialogDef> defs = PrefsDialogDefs();
    ASSERT_EQ(defs.size(), std::size(kCases));
    for (const DialogCase &c : kCases) {
        const PrefsDialogDef *def = FindPrefsDialogDef(c.number);
        ASSERT_NE(def, nullptr) << c.number;
        std::string layout;
        for (const PrefItem &p : def->items) {
            if (!layout.empty()) layout += ' ';
            layout += std::to_string(p.item) + ":" + KindLetter(p.bind) + ":" + p.setting;
            // The name is the settings table's name of that storage where the table has it.
            if (const SettingDef *s = FindSettingByName(p.setting)) {
                EXPECT_EQ(s->addr, p.addr) << c.number << " item " << p.item;
            }
        }
        EXPECT_EQ(layout, c.layout) << c.number;
        // The dialog made from the table has each bound item with its kind.
        Replay("answer dialog " + std::to_string(c.number) + " hit 2\n");
        EXPECT_EQ(RunPrefsDialog(c.number), 1);
        const DialogSpec *spec = FindDialogTemplate(c.number);
        ASSERT_NE(spec, nullptr);
        for (const PrefItem &p : def->items) {
            const u16 kind = spec->items[static_cast<size_t>(p.item - 1)].kind;
            const u16 want = p.bind == PrefBind::Number   ? kEditTextDialogItem
                             : p.bind == PrefBind::Radio  ? kRadioButtonDialogItem
                             : p.bind == PrefBind::Colour ? kButtonDialogItem
                                                          : kCheckBoxDialogItem;
            EXPECT_EQ(kind, want) << c.number << " item " << p.item;
        }
        EXPECT_EQ(spec->items[0].text, "OK");
        EXPECT_EQ(spec->items[1].text, "Cancel");
    }
    EXPECT_TRUE(headless::Failures().empty());
}

// Changes every item of a dialog: check boxes toggled, one radio button of each group
// moved, numbers typed, every colour picked.
std::string ChangeEverything(const PrefsDialogDef &def, std::string *colours) {
    std::string steps;
    std::map<i16, bool> groupDone;
    for (const PrefItem &p : def.items) {
        switch (p.bind) {
        case PrefBind::Check:
        case PrefBind::Bit:
            steps += " hit " + std::to_string(p.item);
            break;
        case PrefBind::Number:
            steps += " set " + std::to_string(p.item) + " \"" + OtherNumber(p) + "\"";
            break;
        case PrefBind::Radio:
            if (!groupDone[p.first] && p.item != p.first) {
                groupDone[p.first] = true;
                steps += " hit " + std::to_string(p.item);
            }
            break;
        case PrefBind::Colour:
            steps += " hit " + std::to_string(p.item);
            // A colour of this dialog's own (two dialogs edit the background).
            *colours += "answer color 1234 2345 " + std::to_string(def.number) + "\n";
            break;
        }
    }
    return steps;
}

TEST_F(PrefsDialogsTest, CancelLeavesEverySettingAndOkStoresEveryItem) {
    for (const DialogCase &c : kCases) {
        SCOPED_TRACE(c.number);
        const PrefsDialogDef *def = FindPrefsDialogDef(c.number);
        ASSERT_NE(def, nullptr);
        const PrefsDialogDef copy = *def;
        // Check boxes start off and radio groups on their first button, so that each change
        // is seen; the numbers start where OtherNumber differs.
        for (const PrefItem &p : copy.items)
            if (p.bind == PrefBind::Radio && p.item == p.first) {
                std::memset(p.addr, 0,
                            p.type == static_cast<u8>(SettingType::I16) ||
                                    p.type == static_cast<u8>(SettingType::U16)
                                ? 2
                                : 1);
            }
        std::string colours;
        const std::string steps = ChangeEverything(copy, &colours);
        const auto before = Snapshot(copy);
        const std::string fileBefore = PrefsFile();
        Replay("answer dialog " + std::to_string(c.number) + steps + " hit 2\n" + colours);
        EXPECT_EQ(RunPrefsDialog(c.number), 1);
        EXPECT_EQ(Snapshot(copy), before);
        EXPECT_EQ(PrefsFile(), fileBefore);
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);

        Replay("answer dialog " + std::to_string(c.number) + steps + " hit 1\n" + colours);
        EXPECT_EQ(RunPrefsDialog(c.number), 0);
        const auto after = Snapshot(copy);
        for (const auto &[name, bytes] : after)
            EXPECT_NE(bytes, before.at(name)) << name;
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        headless::ResetHeadless();
    }
}

TEST_F(PrefsDialogsTest, NumbersOutsideTheirLimitsAreRefusedByName) {
    const f64 old = gRockStep;
    // Not a number, then out of range: each refused with the item named, the dialog stays
    // open; the Cancel after them stores nothing.
    Replay("answer dialog 161 set 7 \"abc\" hit 1 set 7 \"400\" hit 1 set 7 \"\" hit 1 hit 2\n");
    EXPECT_EQ(DoRockAndRollPrefsDlog(), 1);
    EXPECT_EQ(gRockStep, old);
    int named = 0;
    for (const std::string &m : headless::Messages())
        if (m.find("\"Step (degrees)\"") != std::string::npos) ++named;
    EXPECT_EQ(named, 3);
    // A whole-number item refuses a fraction.
    Replay("answer dialog 161 set 8 \"12.5\" hit 1 set 8 \"12\" hit 1\n");
    EXPECT_EQ(DoRockAndRollPrefsDlog(), 0);
    EXPECT_EQ(gRockAndRollFrameDelay, 12);
    EXPECT_TRUE(Shown("\"Frame delay (ms)\" needs a whole number from 0 to 60000"));
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(PrefsDialogsTest, DisplayDialogKeepsProportionsAndAppliesItsClamps) {
    RenderW = 800;
    RenderH = 600;
    Constrain = 1;
    slabPos = 10;
    UndoCode = 5;
    // Width 400 shows height 300; then height 450 shows width 600 (both by 800 x 600).
    Replay("answer dialog 129 set 4 \"400\" hit 9 set 5 \"450\" hit 9 hit 1\n");
    EXPECT_EQ(RenderDXF_Dialog(100000000), 0);
    EXPECT_EQ(RenderW, 600);
    EXPECT_EQ(RenderH, 450);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_DOUBLE_EQ(slabMin, slabPos - slabRangeDiv2);
    // Width 150 stores 432 and the height scaled by 432 / 600; angle 0 -> 1, 200 -> 179;
    // dot densities above 13 -> 13; the slab field is the whole thickness.
    Replay("answer dialog 129 set 4 \"150\" set 6 \"0\" set 9 \"40\" set 7 \"8\" hit 1\n");
    EXPECT_EQ(RenderDXF_Dialog(100000000), 0);
    EXPECT_EQ(RenderW, 432);
    EXPECT_EQ(RenderH, 324);
    EXPECT_EQ(gViewAngle, 1);
    EXPECT_EQ(gDotDensity, 13);
    EXPECT_DOUBLE_EQ(slabRangeDiv2, 4.0);
    Replay("answer dialog 129 set 6 \"200\" hit 1\n");
    EXPECT_EQ(RenderDXF_Dialog(100000000), 0);
    EXPECT_EQ(gViewAngle, 179);
    EXPECT_TRUE(headless::Failures().empty());
}

// The heading of dialog 129 names the graphic window by its title when one layer is loaded
// (as the window shows it, also a title a template record set alone), and says "Molecules
// have" for several; the number is the groups of every layer.
TEST_F(PrefsDialogsTest, DisplayDialogHeadingNamesTheGraphicWindowForOneLayer) {
    const std::string mini = std::string(ORMEX_FIXTURES) + "/pdb/mini.pdb";
    ASSERT_EQ(LoadPdbLayers(mini.c_str(), nullptr, 0), 1);
    const std::string groups = std::to_string(PDB[0].nbGroups) + " groups";
    ASSERT_GT(PDB[0].nbGroups, 0);
    RenderW = 600;
    RenderH = 400;
    std::snprintf(GraphicWind.name, sizeof GraphicWind.name, "%s", "1crn.pdb");
    // No graphic window: the title the window would take.
    EXPECT_EQ(DisplayDialogHeading(), "1crn  (600 x 400 ): " + groups);
    WindowSpec spec;
    spec.title = "1crn  (600 x 400 )";
    spec.bounds = Rect{40, 0, 440, 600};
    GraphicWind.window = NewWindow(spec);
    ASSERT_NE(GraphicWind.window, nullptr);
    EXPECT_EQ(DisplayDialogHeading(), "1crn  (600 x 400 ): " + groups);
    SetWTitle(GraphicWind.window, "TPL01");
    EXPECT_EQ(DisplayDialogHeading(), "TPL01: " + groups);
    // Several layers: every layer's groups.
    ASSERT_EQ(LoadPdbLayers(mini.c_str(), nullptr, 0), 1);
    EXPECT_EQ(DisplayDialogHeading(),
              "Molecules have: " + std::to_string(PDB[0].nbGroups + PDB[1].nbGroups) + " groups");
    DisposeWindow(GraphicWind.window);
    GraphicWind.window = nullptr;
}

// The display dialog's warning (item 12) is an item of its own: every number field keeps
// its label, "Width (pixels)" included, which the warning used to replace and hide.
TEST_F(PrefsDialogsTest, DisplayDialogWarningLeavesEveryLabel) {
    Replay("answer dialog 129 hit 2\n");
    EXPECT_EQ(RenderDXF_Dialog(100000000), 1);
    const DialogSpec *spec = FindDialogTemplate(129);
    ASSERT_NE(spec, nullptr);
    ASSERT_GE(spec->items.size(), 12u);
    EXPECT_EQ(spec->items[11].kind, kStaticTextDialogItem);
    EXPECT_EQ(spec->items[11].text, "");
    const PrefsDialogDef *def = FindPrefsDialogDef(129);
    ASSERT_NE(def, nullptr);
    for (const PrefItem &p : def->items) {
        if (p.bind != PrefBind::Number) continue;
        int labels = 0;
        for (std::size_t i = 12; i < spec->items.size(); ++i)
            if (spec->items[i].text == p.label) ++labels;
        EXPECT_EQ(labels, 1) << p.label;
    }
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(PrefsDialogsTest, DialogRulesOnOk) {
    // 133: labels cannot be drawn direct to screen; the line budget is capped; increment >= 1.
    gAllowDirect2Screen = 0;
    gRealTimeDrawLabels = 1;
    gLiveDrawHydrogens = 0;
    gLiveDrawSidechains = 0;
    Replay("answer dialog 133 hit 11 set 5 \"20000\" set 6 \"0\" hit 7 hit 1\n");
    EXPECT_EQ(ChangePrefsDlog(), 0);
    EXPECT_EQ(gRealTimeDrawLabels, 0);
    EXPECT_EQ(gDrawMaxLines, 15000);
    EXPECT_EQ(gLiveDrawIncrement, 1);
    EXPECT_EQ(gLiveDrawSidechains, 1); // hydrogens are drawn with their side chains
    EXPECT_TRUE(Shown("impossible to Draw Labels in real time"));
    // 137: 5 decimals store 3.
    Replay("answer dialog 137 set 24 \"5\" hit 1\n");
    EXPECT_EQ(DoLabelsDlog(), 0);
    EXPECT_EQ(gNbDecimals, 3);
    // 130: balls never thinner than sticks, smoothness at most 13, CA size at least 100.
    Replay("answer dialog 130 set 7 \"0.1\" set 4 \"0.25\" set 8 \"20\" set 35 \"50\" hit 1\n");
    EXPECT_EQ(Q3DparametersDlog(), 0);
    EXPECT_DOUBLE_EQ(Q3DatomRadius, 0.25);
    EXPECT_EQ(Q3DatomSmoothness, 13);
    EXPECT_EQ(Q3D_CArelativesize, 100);
    // 147: line count 0 stores 1, 40 stores 21.
    Replay("answer dialog 147 set 5 \"0\" hit 1\n");
    EXPECT_EQ(RibbonsPrefsDlog(), 0);
    EXPECT_EQ(Ribbons_Prefs->strandCount, 1);
    Replay("answer dialog 147 set 5 \"40\" hit 1\n");
    EXPECT_EQ(RibbonsPrefsDlog(), 0);
    EXPECT_EQ(Ribbons_Prefs->strandCount, 21);
    // 131: item 8 clears only bit 0x1 of the load alerts.
    gLoadPdbAlert = 15;
    Replay("answer dialog 131 hit 8 hit 1\n");
    EXPECT_EQ(GeneralPrefs_Dialog(), 0);
    EXPECT_EQ(gLoadPdbAlert, 14);
    // The shared loading option is one field in 131 and 149.
    gLoadProtPrefs.sharedLoadOption = 0;
    Replay("answer dialog 131 hit 7 hit 1\n");
    EXPECT_EQ(GeneralPrefs_Dialog(), 0);
    EXPECT_EQ(gLoadProtPrefs.sharedLoadOption, 1);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(PrefsDialogsTest, StereoCancelKeepsColoursAndRecomputesTheirFloats) {
    gRGBStereoLeftColor = RGBColor{65535, 0, 0};
    gGLStereoLeftColor[0] = 0.5f;
    Replay("answer dialog 136 hit 14 hit 2\nanswer color 0 65535 0\n");
    EXPECT_EQ(DoStereoPrefsDlog(), 1);
    EXPECT_EQ(gRGBStereoLeftColor.red, 65535);
    EXPECT_EQ(gRGBStereoLeftColor.green, 0);
    EXPECT_FLOAT_EQ(gGLStereoLeftColor[0], 1.0f);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(PrefsDialogsTest, PrefsMenuWritesTheFileAfterOkOnly) {
    ClearMenuCommands();
    RegisterPrefsMenuCommands();
    gRamaIgnoreGly = 0;
    Replay("answer dialog 140 hit 7 hit 2\n");
    FindMenuCommand(kMenuPrefs, kPrefsRamachandran)->handler(kPrefsRamachandran);
    EXPECT_FALSE(std::filesystem::exists(dir / "Default.prf"));
    EXPECT_EQ(gLastPrefDlg, kPrefsRamachandran);
    // Item 1 opens the last dialog again; OK writes the file, which reads back the same.
    Replay("answer dialog 140 hit 7 hit 1\n");
    FindMenuCommand(kMenuPrefs, 1)->handler(1);
    EXPECT_EQ(gRamaIgnoreGly, 1);
    ASSERT_TRUE(std::filesystem::exists(dir / "Default.prf"));
    gRamaIgnoreGly = 0;
    ASSERT_EQ(ReadPrefs((dir / "Default.prf").string().c_str()), 0u);
    EXPECT_EQ(gRamaIgnoreGly, 1);
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
