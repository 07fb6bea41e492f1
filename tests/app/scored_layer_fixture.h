// A fixture of the frame's tests that score what they build: an entry of the test fixtures
// loaded as layer 0 (the current layer) into private folders, with the installed data
// folders (force field, pair potential), the rotamer library and the loop and side-chain
// scoring the frame installs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "app_fixtures.h"
#include "installed_folders.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"

namespace ormex {

// The group of residue `number` of layer 0 (terminal pseudo-groups passed over).
inline u16 ResidueGroup(i32 number) {
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord *G = PDB[0].groups[g];
        if (IsAminoAcidKind(G->kind) && !(G->flags & (kGroupOXT | kGroupHHT)) &&
            std::atoi(G->resNum) == number)
            return static_cast<u16>(g);
    }
    ADD_FAILURE() << number;
    return 0;
}

class ScoredLayerTest : public FolderMenuTest {
  protected:
    // tag names the private folder; entry is a file of tests/fixtures/pdb.
    ScoredLayerTest(std::string tag, std::string entry)
        : FolderMenuTest(std::move(tag)), entry_(std::move(entry)) {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        UseInstalledDataFolders();
        LoadInstalledRotoLib();
        if (HasFatalFailure()) return;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + entry_;
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        currentControlLayer = 0;
        InstallLoopScoringFunctions();
    }
    void TearDown() override {
        InstallLoopScoring(LoopScoringFunctions{});
        InstallSidechainEnergy(nullptr);
        FreeRotoLib();
        FolderMenuTest::TearDown();
    }
    static u16 Residue(i32 number) { return ResidueGroup(number); }

  private:
    std::string entry_;
};

} // namespace ormex
