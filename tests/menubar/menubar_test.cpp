// The whole menu bar as the program builds it (every subsystem registered, as main does) with
// ubiquitin open: the items that no subsystem serves yet, compared with the list in
// tests/fixtures/golden/menus/unserved_items.txt. Each line there is "menu > item" (with the
// submenu's title between for a submenu's item), then " | " and what will serve it; the test
// compares the first part. When a subsystem registers a command, its line goes; the README's
// list of what the program does not do yet follows this file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../app/app_fixtures.h"
#include "app/clients.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "core/fileutil.h"
#include "platform/platform.h"
#include "subsystems.h"

namespace ormex {
namespace {

class MenuBarTest : public FolderMenuTest {
  protected:
    MenuBarTest() : FolderMenuTest("menubar") {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterSubsystems();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
        BuildColorMenus(); // the Custom Scale submenu, as the start-up makes it
    }
};

// The items of a menu (and of its submenus) without a command, as "path > item".
void Unserved(MenuRef menu, const std::string &path, std::vector<std::string> *out, int depth) {
    if (!menu || depth > 4) return;
    for (i16 i = 1; i <= CountMenuItems(menu); ++i) {
        const MenuItem &it = menu->items[static_cast<std::size_t>(i - 1)];
        if (it.separator()) continue;
        const std::string here = path + " > " + it.text;
        if (it.submenu) {
            Unserved(GetMenuHandle(it.submenu), here, out, depth + 1);
            continue;
        }
        if (!FindMenuCommand(menu->id, i)) out->push_back(here);
    }
}

TEST_F(MenuBarTest, TheItemsNoSubsystemServesAreTheListedOnes) {
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
    ASSERT_EQ(DoOpen(100, 0, 1), 0u);
    UpdateMenus();
    std::vector<std::string> found;
    for (MenuRef m : GetMenuBar())
        Unserved(m, m->title, &found, 0);

    std::vector<std::string> listed;
    std::ifstream in(std::string(ORMEX_FIXTURES) + "/golden/menus/unserved_items.txt");
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        listed.push_back(line.substr(0, line.find(" | ")));
    }
    std::string now;
    for (const std::string &f : found)
        now += f + "\n";
    EXPECT_EQ(found, listed) << "the items no subsystem serves now:\n" << now;
}

} // namespace
} // namespace ormex
