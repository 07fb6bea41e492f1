// The fixture of the force-field tests: the program's start state, the headless back end
// with its messages, the installation's parameter and topology folders beside the binaries
// (or a folder of damaged copies), a temporary folder of this process, and layers loaded
// from the fixture entries or built by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/fileutil.h"
#include "core/folders.h"
#include "core/reset.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "platform/headless/headless.h"
#include "read_file.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex::testing_energy {

inline std::string TempDir() {
    auto dir =
        std::filesystem::temp_directory_path() / ("ormex_energy_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

using testing_util::ReadFile;

inline void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

class EnergyTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        UseFolders();
    }
    void TearDown() override {
        EXPECT_TRUE(headless::Failures().empty())
            << (headless::Failures().empty() ? "" : headless::Failures()[0]);
        StartStateTest::TearDown();
    }
    // The installation folders of the build (or the given parameter folder).
    static void UseFolders(const std::string &params = "") {
        const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        gStuffParID = kFolderStuff;
        SetFolderPath(kFolderStuff, stuff.c_str());
        gParamsParID = kFolderParams;
        SetFolderPath(kFolderParams,
                      params.empty() ? (stuff + "/grmparam").c_str() : params.c_str());
        gTopologyParID = kFolderTopology;
        SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
        gTempParID = kFolderTemp;
        SetFolderPath(kFolderTemp, TempDir().c_str());
    }
    // True when some message shown so far contains the text.
    static bool Shown(const std::string &part) {
        for (const std::string &m : headless::Messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // Loads a fixture entry (tests/fixtures/pdb/NAME); the index of its first layer.
    static i16 LoadEntry(const std::string &name) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + name;
        const i16 before = nbLayer;
        EXPECT_GT(LoadPdbLayers(path.c_str(), nullptr, 0), 0) << path;
        return static_cast<i16>(before + 1);
    }
};

} // namespace ormex::testing_energy
