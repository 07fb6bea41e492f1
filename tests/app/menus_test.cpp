// The menu bar as a model, the menu-state rules, the recent-files list and the File menu's
// open and save commands, run headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/menustate_table.h"
#include "app/opening.h"
#include "app/recent.h"
#include "app_fixtures.h"
#include "core/fileutil.h"
#include "model/layers.h"
#include "model/records.h"
#include "platform/platform.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so line endings take part in the comparisons. A
// file that can't be opened gives an empty string rather than an error; ExpectGolden relies on
// that to notice a missing golden file.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares with tests/fixtures/golden/files/<name>; ORMEX_WRITE_GOLDEN rewrites it.
void ExpectGolden(const std::string &text, const std::string &name) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/golden/files/" + name;
    // The temporary stream is closed at the end of this statement, so the read below sees the
    // complete new text. A rewriting run therefore compares the text with itself and fails only if
    // the text is empty or the file can't be written.
    if (std::getenv("ORMEX_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    const std::string golden = ReadFile(path);
    // An empty golden file counts as a missing one. ASSERT returns from this helper only; the
    // calling test goes on.
    ASSERT_FALSE(golden.empty()) << path;
    EXPECT_EQ(text, golden) << path;
}

class FileMenuTest : public FolderMenuTest {
  protected:
    FileMenuTest() : FolderMenuTest("files") {}
};

TEST_F(FileMenuTest, MenuBarMatchesGolden) {
    UpdateMenus();
    ExpectGolden(DumpMenuBar(), "menubar_empty.txt");
    // ASSERT, because the loop below indexes twelve menus. The expected ids are in bar order,
    // which isn't numeric order: 138 stands between 131 and 132, and 128 comes last.
    ASSERT_EQ(GetMenuBar().size(), 12u);
    const i16 order[] = {129, 130, 135, 137, 131, 138, 132, 136, 133, 134, 145, 128};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(GetMenuBar()[i]->id, order[i]);
}

TEST_F(FileMenuTest, CommandKeysReachTheirItems) {
    UpdateMenus();
    // The result packs the menu id in the high 16 bits and the item number in the low 16: menu
    // 129, item 1 is 129 * 65536 + 1 = 8454145. Shift is part of the lookup, so the same letter
    // reaches item 3 below.
    EXPECT_EQ(MenuKey('O', kCmdKey), (129u << 16) | 1u);
    EXPECT_EQ(MenuKey('Q', kCmdKey), (129u << 16) | 22u);
    EXPECT_EQ(MenuKey('O', kCmdKey | kShiftKey), (129u << 16) | 3u);
}

// A subsystem's registration alone makes an item available and routes its choice; its rule
// can hold it back; an item with a submenu follows the submenu's items.
// One loaded layer of one residue: the Select menu's items are then enabled by the state pass.
void MakeLayerForMenus() {
    // nbLayer is the index of the last layer, not a count: 0 means that one layer is loaded.
    nbLayer = 0;
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    GroupRecord *g = NewGroupRecord(4);
    g->kind = 'A';
    g->atomCount = 4;
    PDB[0].groups[0] = g;
    // The array must have as many records as atomCount says, here 4; calloc leaves them all zero.
    PDB[0].atoms[0] = static_cast<AtomRecord *>(std::calloc(4, sizeof(AtomRecord)));
    PDB[0].nbGroups = 1;
}

// The callbacks are plain functions without a context argument, so the test talks to them through
// these two globals.
u16 gChosen = 0;
bool gAllowed = true;
void Choose(u16 item) {
    gChosen = item;
}
// The rule ignores which item is asked about. The test calls UpdateMenus after each change of
// gAllowed before it looks at the item's state again.
bool Allowed(i16, i16) {
    return gAllowed;
}

TEST_F(FileMenuTest, RegisteredCommandsAreTheOnlyItemsAvailable) {
    gChosen = 0; // what an earlier run of this test chose (--gtest_repeat) is not this run's
    gAllowed = true;
    MakeLayerForMenus();
    UpdateMenus();
    MenuRef select = GetMenuHandle(kMenuSelect);
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(IsMenuItemEnabled(select, 2)) << "no subsystem serves Select > All here";
    // Choosing an item nobody registered returns 1 and runs no callback, so gChosen keeps its 0.
    EXPECT_EQ(DoMenuCommand((static_cast<u32>(kMenuSelect) << 16) | 2), 1u);
    EXPECT_EQ(gChosen, 0);

    RegisterMenuCommand(kMenuSelect, 2, &Choose, &Allowed);
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(select, 2));
    EXPECT_EQ(MenuKey('A', kCmdKey), (static_cast<u32>(kMenuSelect) << 16) | 2u);
    DoMenuCommand((static_cast<u32>(kMenuSelect) << 16) | 2);
    EXPECT_EQ(gChosen, 2);

    gAllowed = false;
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(select, 2)) << "the rule holds the item back";
    gAllowed = true;
    // An item the state pass leaves alone ("Save Current Selection"): the rule alone
    // decides, both ways.
    RegisterMenuCommand(kMenuSelect, 5, &Choose, &Allowed);
    // The item goes from enabled to disabled and back. The last step matters: since the state pass
    // doesn't set this item, a rule that could only disable would leave it grey for good.
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(select, 5));
    gAllowed = false;
    UpdateMenus();
    EXPECT_FALSE(IsMenuItemEnabled(select, 5));
    gAllowed = true;
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(select, 5));

    // "Group Property" (item 14) carries submenu 144: it follows the submenu's items.
    EXPECT_FALSE(MenuItemHasCommand(kMenuSelect, 14));
    // Registered without a rule. MenuItemHasCommand sees the new command at once, with no
    // UpdateMenus between.
    RegisterMenuCommand(144, 1, &Choose);
    EXPECT_TRUE(MenuItemHasCommand(kMenuSelect, 14));
    // Registrations outlive the test, so the callbacks are dropped and the frame's own commands
    // put back for the tests that follow. The checks after the first registration are EXPECTs,
    // which don't return early, so this cleanup is reached even when one fails.
    ClearMenuCommands();
    RegisterFrameMenuCommands();
}

TEST_F(FileMenuTest, MenuStateTable) {
    struct Case {
        const char *what;
        MenuConditions c;
        i16 menu, item;
        bool enabled;
    };
    // Each state is a copy of a simpler one with one or two fields changed, so a change to "one"
    // also reaches oneMoved, two, full and withMap. lastLayer is an index: 0 is one layer, 1 is
    // two, 127 is 128.
    MenuConditions none;
    MenuConditions one;
    one.lastLayer = 0;
    one.layer0HasGroups = true;
    one.graphic = true;
    MenuConditions oneMoved = one;
    oneMoved.moved = true;
    MenuConditions two = one;
    two.lastLayer = 1;
    MenuConditions full = two;
    full.lastLayer = 127;
    MenuConditions text = none;
    text.textFiles = 1;
    MenuConditions withMap = one;
    withMap.nbMaps = 1; // a map with values, or one whose dialog was cancelled
    // Item 0 stands for the menu itself, as in the Fit and Select menu rows.
    const Case cases[] = {
        {"no layer: Close", none, 129, 13, false},
        {"text window: Close", text, 129, 13, true},
        {"no layer: Open", none, 129, 1, true},
        {"no layer: Import", none, 129, 7, true},
        {"no layer: Fit menu", none, 138, 0, false},
        {"no layer: Select menu", none, 135, 0, false},
        {"no layer: Copy", none, 130, 5, false},
        {"one: Close All", one, 129, 15, false},
        {"one: Close Selected", one, 129, 14, false},
        {"one: Close", one, 129, 13, true},
        {"one: Fit menu", one, 138, 0, true},
        {"one: Validate", one, 138, 21, true},
        {"one: Magic Fit", one, 138, 7, false},
        {"one: UnFit", one, 138, 22, false},
        {"moved: UnFit", oneMoved, 138, 22, true},
        {"moved: UnFit follow", oneMoved, 138, 23, false},
        {"128: Open", full, 129, 1, false},
        {"128: Import", full, 129, 7, false},
        {"128: merge by layer", full, 130, 8, false},
        {"128: merge by column", full, 130, 9, true},
        {"one: Save current", one, 141, 1, true},
        {"one: Save project", one, 141, 2, false},
        {"two: Save project", two, 141, 2, true},
        {"map: Discard EDM", withMap, 150, 3, true},
        {"map: Discard surface", withMap, 150, 1, false},
        {"one: Discard", one, 129, 16, false},
        {"map: Discard", withMap, 129, 16, true},
        {"one: Orientation", one, 129, 18, false},
    };
    for (const Case &k : cases) {
        bool found = false, enabled = false;
        // Entries with check < 0 carry an enabled state, the others a check mark. There is no
        // break, so the last matching entry decides.
        for (const MenuItemState &s : ComputeMenuState(k.c))
            if (s.menu == k.menu && s.item == k.item && s.check < 0) {
                found = true;
                enabled = s.enabled;
            }
        // Without this check a row expecting false would pass even if the table had no entry for
        // the item.
        EXPECT_TRUE(found) << k.what;
        EXPECT_EQ(enabled, k.enabled) << k.what;
    }
}

TEST_F(FileMenuTest, LabelAndViewChecks) {
    // The two numberings differ: label kind 2 checks item 2, but view direction 3 checks item 4.
    // The counters make sure that exactly one item is checked in each menu.
    MenuConditions c;
    c.labelKind = 2;
    c.viewDir = 3;
    int labels = 0, views = 0;
    for (const MenuItemState &s : ComputeMenuState(c)) {
        if (s.menu == 51 && s.check == 1) {
            ++labels;
            EXPECT_EQ(s.item, 2);
        }
        if (s.menu == 52 && s.check == 1) {
            ++views;
            EXPECT_EQ(s.item, 4);
        }
    }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(views, 1);
}

TEST_F(FileMenuTest, RecentFilesFileAndEviction) {
    const std::string ini = dir_ + "/usrstuff/recfiles.ini";
    EXPECT_EQ(SaveRecentFilesNames(ini.c_str()), 0u);
    ExpectGolden(ReadFile(ini), "recfiles_empty.ini");
    // Six files go into five places, newest first: the list ends as file6, file5, file4, file3,
    // file2. AddRecentFile takes the path from gPathAndFilename and also rewrites the ini file,
    // which is compared below without another save.
    for (int i = 1; i <= 6; ++i) {
        std::snprintf(gPathAndFilename, kPathMax, "/data/file%d.pdb", i);
        AddRecentFile('P');
    }
    ExpectGolden(ReadFile(ini), "recfiles_six.ini");
    EXPECT_STREQ(gRecentFiles[0].path, "/data/file6.pdb");
    EXPECT_STREQ(gRecentFiles[4].path, "/data/file2.pdb"); // file1 was pushed out
    EXPECT_EQ(GetMenuItemText(GetMenuHandle(kMenuFile), 24), "/data/file6.pdb");
    // Opening a listed file again keeps the order and the file.
    std::snprintf(gPathAndFilename, kPathMax, "%s", "/data/file4.pdb");
    // file4 is already at index 2 and stays there, so file6 remains first.
    AddRecentFile('P');
    EXPECT_STREQ(gRecentFiles[0].path, "/data/file6.pdb");
    // Reading back gives the same list.
    InitRecentFiles();
    // The list in memory was reset just before, so the entries checked below must come from the
    // file. Index 5, after the five files, holds the "last_dir" entry.
    EXPECT_EQ(LoadRecentFilesNames(ini.c_str()), 0u);
    EXPECT_STREQ(gRecentFiles[2].path, "/data/file4.pdb");
    EXPECT_EQ(gRecentFiles[2].kind, 'P');
    EXPECT_STREQ(gRecentFiles[5].path, "last_dir");
}

// A recent file with a long path is one short menu item that ends with the file's name; the
// entry keeps the whole path.
TEST_F(FileMenuTest, ALongRecentPathIsShortInItsMenuItem) {
    std::string path;
    // Each piece has 22 characters, so the loop stops after 14 pieces at 308; with the 9 of the
    // file name the path has 317. The substr checks below use the same 22 and 9.
    while (path.size() < 300)
        path += "/structures-of-the-lab";
    path += "/1abc.pdb";
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    AddRecentFile('P');
    EXPECT_EQ(std::string(gRecentFiles[0].path), path);
    const std::string item = GetMenuItemText(GetMenuHandle(kMenuFile), 24);
    EXPECT_EQ(item, ShortPathForField(path, kRecentItemChars));
    EXPECT_LE(item.size(), kRecentItemChars);
    EXPECT_EQ(item.substr(0, 22), "/structures-of-the-lab");
    EXPECT_EQ(item.substr(item.size() - 9), "/1abc.pdb");
}

TEST_F(FileMenuTest, DamagedRecentFilesKeepTheInitialList) {
    const std::string ini = dir_ + "/usrstuff/recfiles.ini";
    std::ofstream(ini) << "Xnot a list\n";
    // Unreadable content still returns 0; only the file that doesn't exist, at the end of this
    // test, returns 1.
    EXPECT_EQ(LoadRecentFilesNames(ini.c_str()), 0u);
    EXPECT_STREQ(gRecentFiles[0].path, "-");
    std::ofstream(ini) << "MP/a.pdb\n0 0\n"; // ends early: the rest keep their values
    EXPECT_EQ(LoadRecentFilesNames(ini.c_str()), 0u);
    EXPECT_STREQ(gRecentFiles[0].path, "/a.pdb");
    EXPECT_STREQ(gRecentFiles[1].path, "-");
    EXPECT_EQ(LoadRecentFilesNames((dir_ + "/none.ini").c_str()), 1u);
}

TEST_F(FileMenuTest, MissingRecentFileIsReported) {
    std::snprintf(gPathAndFilename, kPathMax, "%s", (dir_ + "/gone.pdb").c_str());
    AddRecentFile('P');
    // Adding a path doesn't check that the file exists; opening it does. The failed entry stays in
    // the list.
    DoOpenRecentFile(0, 1);
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_NE(headless::Messages()[0].find("file not found"), std::string::npos);
    EXPECT_STREQ(gRecentFiles[0].path, (dir_ + "/gone.pdb").c_str());
}

TEST_F(FileMenuTest, OpenSaveAndReopenThroughTheFileMenu) {
    const std::string source = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    // The answer must be set before the command that asks for a file.
    headless::AnswerOpenFile(source);
    DoFileMenu(kFileOpenPDB);
    ASSERT_EQ(nbLayer, 0);
    EXPECT_STREQ(PDB[0].name, "1ubi");
    EXPECT_STREQ(gRecentFiles[0].path, source.c_str());
    EXPECT_NE(GraphicWind.window, nullptr);
    UpdateMenus();
    EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kMenuSave), 1));
    // Save > Sequence (FASTA)... has no command in this build: disabled with a layer loaded.
    ASSERT_EQ(GetMenuItemText(GetMenuHandle(kMenuSave), 9), "Sequence (FASTA)...");
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kMenuSave), 9));
    const u16 groups = PDB[0].nbGroups;
    // A colour set by hand shows, once the file is read back as layer 1, that saving and loading
    // keep it.
    PDB[0].groups[3]->sideColor = 0x7C00; // red
    const std::string saved = dir_ + "/saved.pdb";
    std::ofstream(saved) << "OLD CONTENT\n"; // replaced, not appended to
    headless::AnswerSaveFile(saved);
    DoSaveSubMenu(1);
    // rfind with position 0 matches only at the start, so leftover old content in front would fail
    // here.
    EXPECT_EQ(ReadFile(saved).rfind("REMARK    File generated by Ormex", 0), 0u);
    EXPECT_STREQ(gRecentFiles[0].path, saved.c_str());
    // Saving put the new file at the head of the recent list, so entry 0 is the saved copy and
    // loads as a second layer.
    DoOpenRecentFile(0, 1);
    ASSERT_EQ(nbLayer, 1);
    EXPECT_EQ(PDB[1].nbGroups, groups);
    EXPECT_EQ(PDB[1].groups[3]->sideColor, 0x7C00u);
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(FileMenuTest, OpeningStopsAtTheLayerLimitAndSaysHowManyModelsWereLoaded) {
    // 127 layers in use; the file holds two layers.
    for (i16 l = 0; l <= 126; ++l)
        ResetLayerInfos(l);
    // Last index 126 leaves one free place, index 127.
    nbLayer = 126;
    const char *model = "ATOM      1  N   GLY A   1       0.000   0.000   0.000  1.00 20.00\n"
                        "ATOM      2  CA  GLY A   1       1.458   0.000   0.000  1.00 20.00\n"
                        "ATOM      3  C   GLY A   1       2.009   1.420   0.000  1.00 20.00\n"
                        "ATOM      4  O   GLY A   1       1.251   2.390   0.000  1.00 20.00\n";
    const std::string path = dir_ + "/two.pdb";
    // Both models have the same atoms and differ in name, so the name found in layer 127 tells
    // which one was loaded.
    std::ofstream(path) << model << "ORMEXf  1\nORMEXn    first\nORMEXE\n"
                        << model << "ORMEXf  1\nORMEXn    second\nEND\n";
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    // Stopping at the limit isn't an error for the caller: DoOpen returns 0 and the user learns of
    // it from the message.
    EXPECT_EQ(DoOpen(100, 0, 1), 0u);
    EXPECT_EQ(nbLayer, 127);
    EXPECT_STREQ(PDB[127].name, "first");
    bool told = false;
    for (const std::string &m : headless::Messages())
        told = told || m.find("128 layers are loaded already. 1 model(s) of two were loaded.") !=
                           std::string::npos;
    EXPECT_TRUE(told);
}

} // namespace
} // namespace ormex
