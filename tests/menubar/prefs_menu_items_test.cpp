// Every item of the Prefs menu in the whole program as main builds it (every subsystem
// registered), chosen through the menu bar's dispatch with the dialog answered as a replay
// answers it: the item is remembered, so that "Modify Last prefs Dialog..." opens the same
// dialog again; an OK redraws the view (and the windows the item names) and writes
// Default.prf, a Cancel writes nothing and asks for no redraw.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/prefs_menu.h"
#include "core/redraw.h"
#include "model/layers.h"
#include "whole_program_fixture.h"

namespace ormex {
namespace {

class PrefsMenuItemsTest : public WholeProgramOnUbiquitinTest {
  protected:
    PrefsMenuItemsTest() : WholeProgramOnUbiquitinTest("prefs_items") {}
    void SetUp() override {
        WholeProgramOnUbiquitinTest::SetUp();
        prefs_ = std::filesystem::path(dir_) / "usrstuff" / "Default.prf";
    }
    void ChoosePrefs(i16 item) {
        headless::ClearFailures();
        std::filesystem::remove(prefs_);
        gMustRedrawWindow = 0;
        Choose(kMenuPrefs, item);
    }
    static std::string Failures() {
        std::string all;
        for (const std::string &f : headless::Failures())
            all += f + "\n";
        for (const std::string &a : headless::PendingAnswers())
            all += "not asked: " + a + "\n";
        return all;
    }
    std::filesystem::path prefs_;
};

struct PrefsItemCase {
    i16 item;
    i16 dialog;
    u32 redraw; // besides the graphic window
};
// Every settings item of the menu and the dialog it opens.
const PrefsItemCase kSettingsItems[] = {
    {6, 131, 0},  // General
    {7, 149, 0},  // Loading Protein
    {8, 133, 0},  // Real Time Display
    {9, 161, 0},  // Rock and Roll
    {10, 137, 0}, // Labels
    {11, 145, 0}, // Colors
    {12, 147, 0}, // Ribbons
    {14, 139, 0}, // Surfaces
    {15, 164, 0}, // Electrostatic Potential
    {16, 154, kRedrawMapInfo},
    {17, 165, 0}, // Energy Minimization
    {19, 128, 0}, // H-Bond Detection Parameters
    {20, 140, kRedrawRamachandran},
    {21, 141, kRedrawAlignment},
    {22, 143, 0}, // modelling server
    {23, 167, 0}, // Network
    {25, 130, 0}, // 3D Rendering
    {26, 134, 0}, // 3D Lights
    {27, 129, 0}, // Display
    {28, 136, 0}, // Stereo Display
};

TEST_F(PrefsMenuItemsTest, EveryItemIsRememberedRedrawsAndSavesAfterOkOnly) {
    for (const PrefsItemCase &c : kSettingsItems) {
        SCOPED_TRACE("Prefs item " + std::to_string(c.item));
        // OK: remembered, the view and the item's windows redrawn, the file written.
        gLastPrefDlg = c.item == 6 ? 7 : 6;
        headless::AnswerDialog(c.dialog, {headless::DialogStep::Hit(1)});
        ChoosePrefs(c.item);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(gLastPrefDlg, c.item);
        EXPECT_EQ(gMustRedrawWindow & (kRedrawGraphic | c.redraw), kRedrawGraphic | c.redraw);
        EXPECT_TRUE(std::filesystem::exists(prefs_));
        // "Modify Last prefs Dialog..." opens the same dialog; a Cancel writes nothing.
        headless::AnswerDialog(c.dialog, {headless::DialogStep::Hit(2)});
        ChoosePrefs(1);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(gLastPrefDlg, c.item);
        EXPECT_EQ(gMustRedrawWindow, 0u);
        EXPECT_FALSE(std::filesystem::exists(prefs_));
    }
}

// The rule holds for every item the menu has, whichever module serves it: each item that can
// be chosen is one of the menu's own entries, run by its one dispatch (an item registered
// past it would keep none of the rules above), and each settings item is in the table above.
TEST_F(PrefsMenuItemsTest, EveryItemOfTheMenuGoesThroughItsDispatch) {
    MenuRef menu = GetMenuHandle(kMenuPrefs);
    ASSERT_NE(menu, nullptr);
    std::set<i16> listed{1, 2, 3, 4};
    for (const PrefsItemCase &c : kSettingsItems)
        listed.insert(c.item);
    int items = 0;
    for (i16 i = 1; i <= CountMenuItems(menu); ++i) {
        if (menu->items[static_cast<std::size_t>(i - 1)].separator()) continue;
        ++items;
        SCOPED_TRACE(menu->items[static_cast<std::size_t>(i - 1)].text);
        const MenuCommand *c = FindMenuCommand(kMenuPrefs, i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->handler, &DoPrefsMenu);
        EXPECT_TRUE(i == 1 || FindPrefsMenuItem(i) != nullptr);
        EXPECT_EQ(listed.count(i), 1u);
    }
    EXPECT_EQ(items, 24);
}

// Repeating an item that cannot be chosen now runs nothing: the display dialog needs a
// layer.
TEST_F(PrefsMenuItemsTest, TheLastItemIsNotRepeatedWhenItCannotBeChosen) {
    headless::AnswerDialog(129, {headless::DialogStep::Hit(2)});
    ChoosePrefs(27);
    ASSERT_EQ(Failures(), "");
    ASSERT_EQ(gLastPrefDlg, 27);
    DisposeAll();
    UpdateMenus();
    headless::ClearFailures();
    DoPrefsMenu(1);
    EXPECT_EQ(Failures(), "") << "no dialog opened";
    EXPECT_EQ(gLastPrefDlg, 27);
}

} // namespace
} // namespace ormex
