// The whole program as main builds it (every subsystem registered) with its menu bar, in a
// private folder; and the same with ubiquitin open as layer 0 and the menus brought up to
// date.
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

class WholeProgramTest : public FolderMenuTest {
  protected:
    explicit WholeProgramTest(std::string tag) : FolderMenuTest(std::move(tag)) {}
    void SetUp() override {
        ClearMenuCommands();
        RegisterSubsystems();
        RegisterFrameMenuCommands();
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
    }
    // Opens tests/fixtures/pdb/NAME as File > Open PDB File... does with the file chosen.
    static void OpenFixture(const char *name) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name;
        std::snprintf(gPathAndFilename, kPathMax, "%s", path.c_str());
        ASSERT_EQ(DoOpen(100, 0, 1), 0u) << name;
    }
    // A menu choice as the event loop hands it on.
    static void Choose(i16 menu, i16 item) {
        DoMenuCommand((static_cast<u32>(menu) << 16) | static_cast<u16>(item));
    }
    // The event loop until what was queued has been taken, and one turn after it.
    static void RunQueuedEvents() {
        for (int guard = 0;
             guard < 1000 && (!headless::ScriptDone() || EventAvail(kEveryEvent, nullptr));
             ++guard) {
            WaitNextEvent(kEveryEvent, &gEvent, 1);
            DoEvent();
        }
        WaitNextEvent(kEveryEvent, &gEvent, 1);
        DoEvent();
    }
};

class WholeProgramOnUbiquitinTest : public WholeProgramTest {
  protected:
    explicit WholeProgramOnUbiquitinTest(std::string tag) : WholeProgramTest(std::move(tag)) {}
    void SetUp() override {
        WholeProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFixture("1ubi.pdb.gz"));
        UpdateMenus();
    }
};

} // namespace ormex
