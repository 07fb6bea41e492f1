// The build's installation folders for a test that reads the program's own data: _stuff_
// (pair potential, rotamer library, loop database) with the force field's parameters
// (grmparam) and residue topologies (grmtopol); the installed rotamer library; and a temp
// folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "core/folders.h"
#include "model/rotolib.h"

namespace ormex {

inline void UseInstalledDataFolders() {
    UseStuffFolders((std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
}

// Loads the build's installed rotamer library (FreeRotoLib gives it back).
inline void LoadInstalledRotoLib() {
    const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
    ASSERT_TRUE(std::filesystem::exists(library)) << library;
    ASSERT_EQ(LoadRotoLibFile(library.c_str()), kRotolibOK);
}

// A temp folder of this process and test alone, named prefix_pid_test, made the program's
// temp folder: tools that write fixed file names there cannot meet another test's files.
inline std::filesystem::path UseOwnTempFolder(const std::string &prefix) {
    const std::filesystem::path temp =
        std::filesystem::path(::testing::TempDir()) /
        (prefix + "_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(temp);
    SetFolderPath(kFolderTemp, temp.c_str());
    gTempParID = kFolderTemp;
    return temp;
}

// Puts the folders back and removes the temp folder of UseOwnTempFolder.
inline void RemoveOwnTempFolder(const std::filesystem::path &temp) {
    ResetFolders();
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
}

} // namespace ormex
