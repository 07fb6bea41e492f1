// The whole program as main builds it (every subsystem registered) with its menu bar, in a
// private folder, and ubiquitin open as layer 0 with the menus brought up to date.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../app/app_fixtures.h"
#include "app/menu_commands.h"
#include "app/menus.h"
#include "app/opening.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "subsystems.h"

namespace ormex {

class WholeProgramOnUbiquitinTest : public FolderMenuTest {
  protected:
    explicit WholeProgramOnUbiquitinTest(std::string tag) : FolderMenuTest(std::move(tag)) {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterSubsystems();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u);
        UpdateMenus();
    }
    // A menu choice as the event loop hands it on.
    static void Choose(i16 menu, i16 item) {
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u16>(item));
    }
};

} // namespace ormex
