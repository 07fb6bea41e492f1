// Tools > Fix Selected Sidechains: one undo step puts the layer back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "core/undo.h"
#include "modelling/sidechain_fixture.h"
#include "modelling/sidechain_opt.h"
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
