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
#include "../script/help_texts.h"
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

// Every menu path the help texts name ("Title > Item", "Title > Submenu > Item", wherever a
// menu title of the bar stands before " > ") is a path of the menu bar: each item written is
// an item of that menu, as its text begins (without its "..."), and a further " > " follows
// only an item that carries a submenu, which is named alone only at the end of a phrase.
TEST_F(MenuBarTest, EveryMenuPathOfTheHelpTextsIsInTheMenuBar) {
    const std::vector<MenuRef> bar = GetMenuBar();
    const auto titled = [&](const std::string &t) -> MenuRef {
        for (MenuRef m : bar)
            if (m->title == t) return m;
        return nullptr;
    };
    const auto squeeze = [](const std::string &in) {
        std::string out;
        for (char c : in)
            if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c == '\n' ? ' ' : c;
        return out;
    };
    int paths = 0;
    for (const std::string &name : help_texts::HelpFiles()) {
        std::string text;
        for (const std::string &line : help_texts::HelpLines(name))
            text += help_texts::Trim(line) + " ";
        text = squeeze(text);
        for (size_t at = text.find(" > "); at != std::string::npos; at = text.find(" > ", at + 3)) {
            const size_t start = text.find_last_of(" (", at - 1);
            const std::string title =
                text.substr(start == std::string::npos ? 0 : start + 1,
                            at - (start == std::string::npos ? 0 : start + 1));
            MenuRef menu = titled(title);
            if (!menu) continue; // not a menu path ("$i > 2")
            ++paths;
            std::string path = title;
            size_t from = at + 3;
            for (;;) {
                // The longest item text (less its dots) the text goes on with.
                const MenuItem *best = nullptr;
                size_t bestLength = 0;
                for (const MenuItem &it : menu->items) {
                    if (it.separator()) continue;
                    std::string item = squeeze(it.text);
                    while (!item.empty() && item.back() == '.')
                        item.pop_back();
                    if (item.size() > bestLength && text.compare(from, item.size(), item) == 0) {
                        best = &it;
                        bestLength = item.size();
                    }
                }
                ASSERT_NE(best, nullptr) << name << ": no item of " << path << " begins \""
                                         << text.substr(from, 40) << "\"";
                path += " > " + best->text;
                from += bestLength;
                while (from < text.size() && text[from] == '.')
                    ++from;
                if (text.compare(from, 3, " > ") != 0) {
                    // A submenu named alone ends its phrase ("Edit > Scripts (the...").
                    const char next = from + 1 < text.size() ? text[from + 1] : ' ';
                    EXPECT_TRUE(!best->submenu || from >= text.size() || text[from] != ' ' ||
                                next == '(' || next == '-')
                        << name << ": " << path << " is a submenu, not an item: \""
                        << text.substr(at - title.size(), from - at + title.size() + 20) << "\"";
                    break;
                }
                ASSERT_NE(best->submenu, 0) << name << ": " << path << " has no submenu";
                menu = GetMenuHandle(best->submenu);
                ASSERT_NE(menu, nullptr) << path;
                from += 3;
            }
        }
    }
    EXPECT_GE(paths, 10) << "the help texts were not read";
}

} // namespace
} // namespace ormex
