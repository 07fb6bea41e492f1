// Tools > Fix Selected Sidechains: one undo step puts the layer back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "core/undo.h"
#include "modelling/sidechain_fixture.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class FixSidechainsMenuTest : public SidechainTest {};

TEST_F(FixSidechainsMenuTest, EachItemCanBeUndoneInOneStep) {
    for (u16 item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        ResetToStartState();
        SetUp();
        ClearMenuCommands();
        RegisterSidechainMenuCommands();
        InstallAnnealDialog(nullptr);
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        currentControlLayer = 0;
        // A few residues in contact, with side chains the optimisers will move.
        for (u16 g : {2, 4, 14})
            PDB[0].groups[g]->flags |= kGroupSelected;
        std::vector<ResidueSnapshot> before;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            before.push_back(ResidueSnapshot::Of(0, g));
        const u16 groupsBefore = PDB[0].nbGroups;

        const MenuCommand *c = FindMenuCommand(54, static_cast<i16>(item));
        ASSERT_NE(c, nullptr);
        c->handler(item);
        bool changed = PDB[0].nbGroups != groupsBefore;
        for (u16 g = 0; !changed && g < before.size(); ++g)
            changed = !(ResidueSnapshot::Of(0, g) == before[g]);
        ASSERT_TRUE(changed) << "the item changed nothing to undo";

        DoBiDoUndo();
        ASSERT_EQ(PDB[0].nbGroups, groupsBefore) << "the terminal oxygen is gone again";
        for (u16 g = 0; g < groupsBefore; ++g)
            EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before[g]) << "group " << g;
        ClearMenuCommands();
        InstallAnnealDialog(nullptr);
    }
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// The note after Simulated Annealing: only when an annealing ran, naming the files it wrote
// (ANNEALlog<n>.txt and ANNEAL<n>.pdb of each run); none after a cancelled schedule dialog
// or with nothing selected.
TEST_F(FixSidechainsMenuTest, TheAnnealingNoteComesOnlyAfterARunAndNamesItsFiles) {
    struct Case {
        const char *what;
        bool select;
        bool cancel;
        u32 runs;
        const char *files; // the files the note names, "" for no note
    };
    static i16 answer = 0;
    for (const Case &k : {Case{"nothing selected", false, false, 1, ""},
                          Case{"dialog cancelled", true, true, 1, ""},
                          Case{"one run", true, false, 1, "(ANNEALlog0.txt and ANNEAL0.pdb)"},
                          Case{"two runs", true, false, 2,
                               "(ANNEALlog0.txt, ANNEAL0.pdb, ANNEALlog1.txt and ANNEAL1.pdb)"}}) {
        SCOPED_TRACE(k.what);
        ResetToStartState();
        SetUp();
        ClearMenuCommands();
        RegisterSidechainMenuCommands();
        answer = k.cancel ? 1 : 0;
        InstallAnnealDialog([] { return answer; });
        gAnneal = AnnealSettings{{{5, 1000, 1000}, {5, 1000, 300}, {5, 300, 300}}, 0, k.runs};
        ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        currentControlLayer = 0;
        if (k.select)
            for (u16 g : {2, 4, 14})
                PDB[0].groups[g]->flags |= kGroupSelected;
        const size_t said = headless::Messages().size();
        FindMenuCommand(54, 3)->handler(3);
        std::string note;
        for (size_t m = said; m < headless::Messages().size(); ++m)
            if (headless::Messages()[m].find("'temp' directory") != std::string::npos)
                note = headless::Messages()[m];
        if (!*k.files) {
            EXPECT_EQ(note, "");
        } else {
            EXPECT_NE(note.find(k.files), std::string::npos) << note;
            EXPECT_EQ(note.find("one ANNEAL.pdb"), std::string::npos) << note;
        }
        ClearMenuCommands();
        InstallAnnealDialog(nullptr);
    }
}

} // namespace
} // namespace ormex
