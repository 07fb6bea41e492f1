// The script menus: items a script appends, their entries, the typed command, the scripts
// folder's list.
#include <string>

#include "app/menus.h"
#include "core/folders.h"
#include "platform/platform.h"
#include "script/menus.h"
#include "script_fixture.h"

namespace ormex {
namespace {

// Drives the script menus the way a user's choice does. A test usually writes a script to disk,
// names that file as the menu source, runs the script, then passes DoMenuCommand a menu id in the
// high 16 bits and an item number, counted from 1, in the low 16. Results are read back through
// the item texts, the printed output, the alerts and the last script result. Dialogs and file
// choosers are answered in advance, since they open inside DoMenuCommand.
class ScriptMenusTest : public ScriptTest {
  public:
    void SetUp() override {
        ScriptTest::SetUp();
        RegisterScriptMenuCommands();
        BuildMenuBar();
    }
    static std::string Item(i16 menu, i16 item) {
        return GetMenuItemText(GetMenuHandle(menu), item);
    }
    static i16 Count(i16 menu) { return CountMenuItems(GetMenuHandle(menu)); }
};

TEST_F(ScriptMenusTest, AppendedItemsRunTheirEntryUntilTheScriptEnds) {
    // The labels stand after "thank you" and in the reverse order of the menu lines, so an entry
    // has to be found by its name and not by its position.
    const std::string script =
        "please do\nprint on stdout;\nmenu \"Again\";\nmenu \"Other\";\nsilent stop;\nthank you\n"
        "Other:\n{\nprint \"other\";\nreturn;\n}\nAgain:\n{\nprint \"again\";\n$n = "
        "5;\nreturn;\n}\n";
    std::ofstream(dir_ / "m.txt") << script;
    SetScriptMenuSource((dir_ / "m.txt").string().c_str());
    Run(script, "m.txt");
    // Two items are there without any script, so the appended ones start at item 3: 2 + 2 = 4.
    ASSERT_EQ(Count(kMenuScriptCommands), 4);
    EXPECT_EQ(Item(kMenuScriptCommands, 3), "Again");
    EXPECT_EQ(Item(kMenuScriptCommands, 4), "Other");
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 3);
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 4);
    // The output follows the order of the choices, although Other comes first in the script.
    EXPECT_EQ(Out(), "again\nother\n");
    EXPECT_EQ(LastScriptResult(), 0);
    EXPECT_EQ(Alerts().find("Error"), std::string::npos) << Alerts();
    // A return outside any subroutine now ends a run quietly: a menu entry has run.
    EXPECT_EQ(Run("return;\n}\nthank you\n", "r.txt"), 0);
    // The end of a script removes the items.
    EXPECT_EQ(RunBody(""), 0);
    // Only the two fixed items are left.
    EXPECT_EQ(Count(kMenuScriptCommands), 2);
}

TEST_F(ScriptMenusTest, AnEntryCountsItsLinesFromItsOwnPlaceInTheScript) {
    // The entry's body starts on line 8 (the label on 6, its brace on 7): an error on its
    // second statement is on line 9.
    const std::string script = "please do\nmenu \"Bad\";\nsilent stop;\nthank you\n\nBad:\n{\n$a = "
                               "1;\n$x = ;\nreturn;\n}\n";
    std::ofstream(dir_ / "m.txt") << script;
    SetScriptMenuSource((dir_ / "m.txt").string().c_str());
    Run(script, "m.txt");
    ASSERT_EQ(Count(kMenuScriptCommands), 3);
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 3);
    // The result is that of the entry, which ran last; 1 stands for a run stopped by an error.
    EXPECT_EQ(LastScriptResult(), 1);
    EXPECT_NE(Alerts().find("Error: syntax error found ';' on line 9"), std::string::npos)
        << Alerts();
}

TEST_F(ScriptMenusTest, AnItemWithoutItsLabelSaysSo) {
    // No line reads "Missing:", so choosing the item finds no entry to run.
    const std::string script = "please do\nmenu \"Missing\";\nsilent stop;\nthank you\n";
    std::ofstream(dir_ / "m.txt") << script;
    SetScriptMenuSource((dir_ / "m.txt").string().c_str());
    Run(script, "m.txt");
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 3);
    EXPECT_NE(Alerts().find("No such Menu Item in Script"), std::string::npos) << Alerts();
}

TEST_F(ScriptMenusTest, TypedCommandRunsWithTheLastVariables) {
    // This script has ended before the command is typed, yet its $x must still be 20 for the sum
    // to give 42.
    RunBody("$x = 20;");
    ClearOut();
    headless::AnswerDialog(
        300, {headless::DialogStep::SetText(4, "print $x + 22;"), headless::DialogStep::Hit(1)});
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 1);
    EXPECT_EQ(Out(), "42\n");
    EXPECT_TRUE(headless::Failures().empty());
    // Cancel runs nothing.
    headless::AnswerDialog(300, {headless::DialogStep::Hit(2)});
    DoMenuCommand((static_cast<u32>(kMenuScriptCommands) << 16) | 1);
    // The output was not cleared after the first command, so a second run would show here as more
    // text.
    EXPECT_EQ(Out(), "42\n");
}

TEST_F(ScriptMenusTest, FileRunScriptRunsTheChosenFile) {
    std::ofstream(dir_ / "chosen.txt")
        << "please do\nprint on stdout;\nprint \"chosen\";\nthank you\n";
    headless::AnswerOpenFile((dir_ / "chosen.txt").string());
    DoMenuCommand((static_cast<u32>(kMenuFile) << 16) | kFileRunScript);
    EXPECT_EQ(Printed(), "chosen\n");
    headless::AnswerOpenFile(""); // cancelled: nothing runs
    DoMenuCommand((static_cast<u32>(kMenuFile) << 16) | kFileRunScript);
    // Output accumulates, so a single "chosen" means the cancelled chooser ran nothing.
    EXPECT_EQ(Printed(), "chosen\n");
    EXPECT_TRUE(headless::Failures().empty());
    // The chooser says what it is for.
    ASSERT_EQ(headless::OpenChoosersShown().size(), 2u);
    EXPECT_EQ(headless::OpenChoosersShown().back().title, "Run Script");
}

TEST_F(ScriptMenusTest, TheScriptsFolderIsListed) {
    const std::filesystem::path scripts = dir_ / "scripts";
    std::filesystem::create_directory(scripts);
    // b.txt is written before a.txt, so the order checked below does not come from the order of
    // creation.
    std::ofstream(scripts / "b.txt")
        << "please do\nprint on stdout;\nprint \"b ran\";\nthank you\n";
    std::ofstream(scripts / "a.txt") << "please do\nthank you\n";
    std::ofstream(scripts / ".hidden") << "";
    SetFolderPath(kFolderScripts, scripts.string().c_str());
    gScriptsParID = kFolderScripts;
    EXPECT_EQ(DoCreateScriptListMenu(), 0);
    // Two fixed items and two scripts; the name starting with a dot is left out.
    ASSERT_EQ(Count(kMenuScriptList), 4);
    EXPECT_EQ(Item(kMenuScriptList, 3), "a.txt");
    EXPECT_EQ(Item(kMenuScriptList, 4), "b.txt");
    DoMenuCommand((static_cast<u32>(kMenuScriptList) << 16) | 4);
    EXPECT_EQ(Printed(), "b ran\n");
    // An empty file is listed too: 2 fixed items + 3 scripts = 5 after the update.
    std::ofstream(scripts / "c.txt") << "";
    DoMenuCommand((static_cast<u32>(kMenuScriptList) << 16) | 1); // Update Scripts List
    EXPECT_EQ(Count(kMenuScriptList), 5);
}

} // namespace
} // namespace ormex
