// Factory and start values of the settings, and the consistency of the settings table.
#include "settings/colors.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace ormex {
namespace {

// Pins the values the settings globals hold after start-up, so that an unintended change of a
// default fails a test. The fixture runs the three initialisers again before each of its tests,
// which lets a test overwrite globals without upsetting the next one. Two kinds of value are told
// apart: factory values, which InitDefaultSettings() puts back at any time, and start values,
// which it leaves as they are. The tests of the settings table and of SetRGBColor use no fixture,
// as they check the table's own consistency and a plain conversion.
class SettingsDefaults : public ::testing::Test {
  protected:
    // The settings part of the start-up state.
    void SetUp() override {
        InitSettingsBlocks();
        InitStartSettings();
        InitDefaultSettings();
    }
};

// The expected values are written out rather than read from SettingsTable(), so a default that
// changes on purpose has to be changed here too.
TEST_F(SettingsDefaults, ScalarFactoryValuesFromTheSettingsTables) {
    EXPECT_EQ(gDrawMaxLines, 100000);
    EXPECT_EQ(gLiveDrawIncrement, 1);
    EXPECT_DOUBLE_EQ(gConncetionThreahold, 2.0);
    EXPECT_EQ(gLoadPdbAlert, 15);
    EXPECT_DOUBLE_EQ(gMaxSSbndDist2, 4.84);
    EXPECT_EQ(gNbNMR2Load, 4);
    EXPECT_EQ(Q3DbgColor, (RGBColor{0, 0, 8192}));
    EXPECT_EQ(gSelectBlackBgColor, (RGBColor{40000, 1000, 40000}));
    EXPECT_FLOAT_EQ(gPotSurfRed, -1.8f);
    EXPECT_EQ(gLocalEnergyEvaluationFlags, 0x40EF);
    EXPECT_STREQ(gAlignMatrixName, "default.txt");
    EXPECT_EQ(gRockAndRollFrameDelay, 100);
    EXPECT_EQ(gCompileDateTime, 2003041000u);
    EXPECT_EQ(gCurrentVersion, 400u);
    EXPECT_STREQ(gCurrentOS, "MAC");
    EXPECT_EQ(gOneTimeMessage, -1);
}

TEST_F(SettingsDefaults, RecordsHoldTheirFactoryValues) {
    const f64 hb[8] = {1.2, 2.76, 0.05, 120.0, 2.195, 3.3, 0.05, 90.0};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(HbondParams[i], hb[i]) << i;

    EXPECT_EQ(gLoadProtPrefs.display, 2);
    EXPECT_EQ(gLoadProtPrefs.keepOwnAttributes, 1);
    EXPECT_EQ(gLoadProtPrefs.skipWaters, 1);
    // The loader reads the block as bytes: byte 9 keeps own attributes, byte 10 skips waters.
    const u8 *bytes = reinterpret_cast<const u8 *>(&gLoadProtPrefs);
    // These offsets fail when a field is added or resized ahead of them, even though the checks by
    // field name above would still pass.
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[10], 1);
    EXPECT_EQ(bytes[4], 1);

    EXPECT_FLOAT_EQ(Q3myPointLight[0].x, -20.0f);
    EXPECT_EQ(Q3myPointLight[0].second, 1);
    EXPECT_FLOAT_EQ(Q3myPointLight[1].intensity, 0.5f);
    EXPECT_EQ(Q3myPointLight[2].on, 0);

    EXPECT_EQ(gAnneal.stage[1].steps, 200u);
    EXPECT_DOUBLE_EQ(gAnneal.stage[1].endTemperature, 300.0);
    EXPECT_EQ(gAnneal.runs, 1u);

    EXPECT_EQ(gSocketInfo.port, 27000);
    EXPECT_STREQ(gSocketInfo.host, kFactoryDownloadHost);
    EXPECT_STREQ(gSocketInfo.host2, gSocketInfo.host);
    EXPECT_EQ(gSocketInfo2.port, 0);
    EXPECT_STREQ(gSocketInfo2.host, "0.0.0.0");
    EXPECT_STREQ(gSocketInfo2.host2, "");

    EXPECT_EQ(KM_Prefs->threadAfterEdit, 1);
    EXPECT_EQ(KM_Prefs->dialogOption, 1);
    EXPECT_EQ(KM_Prefs->pollJobs, 1);
    const std::string submit = KM_Prefs->submitURL, tpl = KM_Prefs->templateURL;
    // Only the end of each address is compared, which leaves the host free to change. The counts
    // 30 and 23 are the lengths of the expected endings and must change with them; a text shorter
    // than its count would make substr throw.
    EXPECT_EQ(submit.substr(submit.size() - 30), "/cgi-bin/km-submit-request.cgi");
    EXPECT_EQ(tpl.substr(tpl.size() - 23), "/cgi-bin/blasttpldb.cgi");
}

TEST_F(SettingsDefaults, RibbonBlockFactoryValues) {
    const RibbonPrefs &r = *Ribbons_Prefs;
    EXPECT_EQ(r.faceColor[0][0], (RGBColor{65535, 32767, 0}));
    EXPECT_EQ(r.faceColor[1][2], (RGBColor{32767, 32767, 65535}));
    EXPECT_FLOAT_EQ(r.helixArrowWidth, 165.0f);
    EXPECT_FLOAT_EQ(r.strandArrowWidth, 175.0f);
    EXPECT_FLOAT_EQ(r.coilThickness, 0.4f);
    EXPECT_EQ(r.pathSubdivision, 1);
    EXPECT_EQ(r.strandCount, 5);
    EXPECT_EQ(r.strandCountMoving, 3);
    EXPECT_EQ(r.helixShape, 1);
    EXPECT_EQ(r.strandShape, 0);
    EXPECT_EQ(r.coilShape, 2);
    EXPECT_EQ(r.solidRibbon, 1);
    EXPECT_EQ(r.solidWhileMoving, 1);
    EXPECT_EQ(r.helixArrow, 0);
    EXPECT_EQ(r.strandArrow, 1);
    // Rows and columns follow the indices of ownFaceColor; a failure prints both digits together,
    // so "01" means row 0, column 1.
    const u8 own[3][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(r.ownFaceColor[c][f], own[c][f]) << c << f;
}

TEST_F(SettingsDefaults, MinimisationPlansFollowTheirFillRules) {
    EXPECT_EQ(gLocalMini[0].method, 1);
    EXPECT_EQ(gLocalMini[0].steps, 20);
    EXPECT_EQ(gLocalMini[0].enabled, 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(gLocalMini[i].method, 1);
        EXPECT_EQ(gLocalMini[i].steps, 20);
        EXPECT_EQ(gLocalMini[i].enabled, 0);
    }
    EXPECT_EQ(gGromosMini[0].steps, 300);
    EXPECT_EQ(gGromosMini[2].enabled, 1);
    // The common fill starts at entry 3, right after the enabled entry 2, so checking both sides
    // catches a fill that starts one entry early. The next plan has its boundary one entry later,
    // between 3 and 4.
    for (int i = 3; i < 9; ++i) {
        EXPECT_EQ(gGromosMini[i].method, 2) << i;
        EXPECT_EQ(gGromosMini[i].steps, 200) << i;
        EXPECT_EQ(gGromosMini[i].enabled, 0) << i;
    }
    EXPECT_EQ(gCharmMini[0].method, 0);
    EXPECT_EQ(gCharmMini[0].steps, 100);
    EXPECT_EQ(gCharmMini[3].enabled, 1);
    for (int i = 4; i < 9; ++i) {
        EXPECT_EQ(gCharmMini[i].method, 2) << i;
        EXPECT_EQ(gCharmMini[i].enabled, 0) << i;
    }
}

TEST_F(SettingsDefaults, AllJobSlotsFreeAfterStart) {
    for (const RemoteJobRecord &job : KM_submitted) {
        // A free slot is marked by 65535 because 0 is a valid layer index.
        EXPECT_EQ(job.layer, 65535);
        EXPECT_EQ(job.status, 0);
    }
}

TEST_F(SettingsDefaults, FactorySettingsLeaveStartValuesAlone) {
    Q3DbgColor = {1, 2, 3};
    gViewAngle = 33.0;
    gGLwinW = 777;
    gPotKTneg = -9.0f;
    gDrawMaxLines = 5;
    gSocketInfo.socket = 7; // an open connection
    InitDefaultSettings();
    // Resetting the connection settings must not clear the whole record, or the handle of a
    // connection still open would be lost.
    EXPECT_EQ(gSocketInfo.socket, 7);
    EXPECT_EQ(Q3DbgColor, (RGBColor{0, 0, 8192}));
    EXPECT_EQ(gDrawMaxLines, 100000);
    EXPECT_DOUBLE_EQ(gViewAngle, 33.0);
    EXPECT_EQ(gGLwinW, 777);
    EXPECT_FLOAT_EQ(gPotKTneg, -9.0f);
}

TEST_F(SettingsDefaults, PasswordAndTokenEmptyAfterStartAndFactorySettings) {
    EXPECT_STREQ(KM_Prefs->password, "");
    EXPECT_STREQ(KM_Prefs->token, "");
    // Both are filled first, since otherwise the last two checks would pass even if the reset left
    // them untouched.
    std::strcpy(KM_Prefs->password, "hunter2");
    std::strcpy(KM_Prefs->token, "abc123");
    InitDefaultSettings();
    EXPECT_STREQ(KM_Prefs->password, "");
    EXPECT_STREQ(KM_Prefs->token, "");
}

TEST_F(SettingsDefaults, PaletteRepeatsEveryTwentyEntries) {
    EXPECT_EQ(gDefaultColorLayer[127], (RGBColor{65535, 32767, 32767}));
    // 127 = 6 x 20 + 7, so the entry equals number 7 of the first twenty.
    EXPECT_EQ(gDefaultColorLayer[127], gDefaultColorLayer[7]);
    EXPECT_EQ(gRGBColor[0], (RGBColor{65535, 65535, 65535}));
    EXPECT_EQ(gRGBColor[14], (RGBColor{65535, 28180, 65535}));
}

// First geometry of the window records for a screen, computed by hand from the rules.

TEST(SettingsTable, NamesAndAddressesAreUnique) {
    std::set<std::string> names;
    std::set<const void *> addrs;
    for (const SettingDef &d : SettingsTable()) {
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_TRUE(addrs.insert(d.addr).second) << d.name;
        // Compares addresses, not contents: the lookup must return the table's own entry, which
        // also needs SettingsTable() to give the same storage at each call.
        EXPECT_EQ(FindSetting(d.addr), &d);
    }
}

TEST(SettingsTable, TextFactoryValuesFitTheirBuffers) {
    for (const SettingDef &d : SettingsTable())
        if (d.type == SettingType::Text) {
            // Strictly less, to leave room for the closing null: a buffer of 16 holds at most 15
            // characters.
            EXPECT_LT(d.text.size(), d.capacity) << d.name;
        }
}

TEST(SetRGBColor, TruncatesFractions) {
    RGBColor c{};
    SetRGBColor(&c, 1.0, 0.5, 0.0);
    // 0.5 x 65535 = 32767.5, which rounding would turn into 32768.
    EXPECT_EQ(c, (RGBColor{65535, 32767, 0}));
    SetRGBColor(&c, 2.0, -1.0, 0.999999);
    // Values outside 0 to 1 are clamped before they can wrap round in 16 bits, and 0.999999 x
    // 65535 = 65534.93 still drops to 65534.
    EXPECT_EQ(c, (RGBColor{65535, 0, 65534}));
}

} // namespace
} // namespace ormex
