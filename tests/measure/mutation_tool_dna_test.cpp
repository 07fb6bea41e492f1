// The mutation tool on a DNA base (133d): the pop-up "Mutate To" with the four bases; the
// base chosen is put in at once with its partner when the user agrees, as one undo step; a
// dismissed pop-up or the present base changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/undo.h"
#include "measure/modelling_tools.h"
#include "measure/pick.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

class MutationToolDnaTest : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        // The gzipped entry is expanded into the temporary folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("ormex-dnatool-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        SetFolderPath(kFolderTemp, dir_.c_str());
        gTempParID = kFolderTemp;
        SetFolderPath(kFolderStuff, (std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
        gStuffParID = kFolderStuff;
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
        gNbNMR2Load = 1;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/133d.pdb.gz";
        std::FILE *log = std::tmpfile();
        ASSERT_EQ(LoadPdbLayers(path.c_str(), log, 0), 1) << headless::Messages().size();
        if (log) std::fclose(log);
    }
    void TearDown() override {
        FreeRotoLib();
        StartStateTest::TearDown();
        ResetFolders();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    static u16 Find(char chain, int number) {
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            if (PDB[0].groups[g]->chain == chain && std::atoi(PDB[0].groups[g]->resNum) == number)
                return g;
        return kNone16;
    }
    // The tool with group g picked (its first atom).
    static void PickAndMutate(u16 g) {
        DoMutate(0, -1);
        ASSERT_EQ(gWait4AtomSelectionFunc, 7);
        gPickAtom[0] = PickRecord{};
        gPickAtom[0].layer = 0;
        gPickAtom[0].group = g;
        gWait4AtomSelection = 0;
        DoMutate(0, -1);
    }
    static std::vector<std::vector<f64>> Coords() {
        std::vector<std::vector<f64>> all;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord &G = *PDB[0].groups[g];
            all.emplace_back(&G.coords()[0][0], &G.coords()[0][0] + 3u * AtomsOf(G));
        }
        return all;
    }
};

TEST_F(MutationToolDnaTest, TheChosenBaseAndItsPartnerAreOneUndoStep) {
    const u16 c1 = Find('A', 1), g12 = Find('B', 12);
    ASSERT_EQ(PDB[0].groups[c1]->kind, 'c');
    const auto before = Coords();
    headless::AnswerPopUp(3); // "C": the base it is
    PickAndMutate(c1);
    EXPECT_EQ(UndoCode, 0);
    headless::AnswerPopUp(0); // dismissed
    PickAndMutate(c1);
    EXPECT_EQ(UndoCode, 0);
    EXPECT_EQ(Coords(), before);

    headless::AnswerPopUp(2); // "T"
    headless::AnswerAlert(1); // yes: the partner too
    PickAndMutate(c1);
    EXPECT_EQ(PDB[0].groups[c1]->kind, 't');
    EXPECT_EQ(PDB[0].groups[g12]->kind, 'a');
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_EQ(gWait4AtomSelection, kNoPick);
    EXPECT_EQ(UndoCode, 40);
    DoBiDoUndo();
    EXPECT_EQ(PDB[0].groups[c1]->kind, 'c');
    EXPECT_EQ(PDB[0].groups[g12]->kind, 'g');
    EXPECT_EQ(Coords(), before);
    EXPECT_TRUE(headless::Failures().empty());
}

} // namespace
} // namespace ormex
