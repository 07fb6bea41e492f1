// Tools > Fix Selected Sidechains: one undo step puts the layer back as it was.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "app/events.h"
#include "app/menu_commands.h"
#include "core/undo.h"
#include "energy/polar_h.h"
#include "installed_folders.h"
#include "model/terminal_groups.h"
#include "modelling/sidechain_fixture.h"
#include "modelling/sidechain_opt.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "ui/modelling/modelling_ui.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class FixSidechainsMenuTest : public SidechainTest {
  protected:
    // The installed force field's files: the searches' preparation places polar hydrogens.
    void SetUp() override {
        SidechainTest::SetUp();
        UseInstalledDataFolders();
    }
};

// The groups of a layer marked as terminal pseudo-groups (flag), and its hydrogen names.
u32 CountGroups(i16 l, u32 flag) {
    u32 n = 0;
    for (u16 g = 0; g < PDB[l].nbGroups; ++g)
        n += (PDB[l].groups[g]->flags & flag) ? 1 : 0;
    return n;
}
std::vector<std::string> HydrogenNames(i16 l) {
    std::vector<std::string> names;
    for (u32 h = 0; h < PDB[l].nbHydrogens; ++h)
        names.push_back(std::to_string(PDB[l].hydrogens[h].group) + ":" +
                        std::string(PDB[l].hydrogens[h].name, 4));
    return names;
}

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
        const u32 hydrogensBefore = PDB[0].nbHydrogens;

        const MenuCommand *c = FindMenuCommand(54, static_cast<i16>(item));
        ASSERT_NE(c, nullptr);
        c->handler(item);
        bool changed = PDB[0].nbGroups != groupsBefore;
        for (u16 g = 0; !changed && g < before.size(); ++g)
            changed = !(ResidueSnapshot::Of(0, g) == before[g]);
        ASSERT_TRUE(changed) << "the item changed nothing to undo";

        if (item > 1) {
            ASSERT_GT(PDB[0].nbHydrogens, 0u) << "the polar hydrogens were placed";
        }
        DoBiDoUndo();
        ASSERT_EQ(PDB[0].nbGroups, groupsBefore) << "the terminal groups are gone again";
        EXPECT_EQ(PDB[0].nbHydrogens, hydrogensBefore);
        for (u16 g = 0; g < groupsBefore; ++g)
            EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before[g]) << "group " << g;
        ClearMenuCommands();
        InstallAnnealDialog(nullptr);
    }
}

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

// Exhaustive Search and Simulated Annealing first give the current layer its C-terminal
// oxygen and its polar hydrogens (with the N-terminal group), whatever the search then does:
// with nothing selected, with the schedule dialog cancelled, and with Shift (then only the
// current layer is prepared). With nothing to search the layer ends exactly as the two
// preparations leave a copy of it.
TEST_F(FixSidechainsMenuTest, TheSearchesPrepareTheCurrentLayerFirst) {
    struct Case {
        const char *what;
        u16 item;
        bool shift;
    };
    for (const Case &k : {Case{"exhaustive search, nothing selected", 2, false},
                          Case{"annealing, schedule dialog cancelled", 3, false},
                          Case{"exhaustive search with Shift over two layers", 2, true}}) {
        SCOPED_TRACE(k.what);
        ResetToStartState();
        SetUp();
        ClearMenuCommands();
        RegisterSidechainMenuCommands();
        InstallAnnealDialog([] { return static_cast<i16>(1); });
        // Layers 0 and 1 the same entry; layer 2 another copy prepared by hand.
        for (int copy = 0; copy < 3; ++copy)
            ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
        ASSERT_EQ(nbLayer, 2);
        DoAddOXT(2);
        ASSERT_EQ(DoAddPolarH(2), 0);
        ASSERT_GT(PDB[2].nbHydrogens, 0u);
        PDB[2].flags &= ~static_cast<u32>(kLayerMarked);
        currentControlLayer = 1;
        ASSERT_EQ(PDB[1].nbHydrogens, 0u);
        ASSERT_EQ(CountGroups(1, kGroupHHT), 0u);

        gEvent.modifiers = k.shift ? kShiftKey : 0;
        FindMenuCommand(54, static_cast<i16>(k.item))->handler(k.item);
        gEvent.modifiers = 0;

        EXPECT_EQ(CountGroups(1, kGroupOXT), 1u) << "the C-terminal oxygen (read from the file)";
        EXPECT_EQ(CountGroups(1, kGroupHHT), 1u) << "the N-terminal group";
        ASSERT_EQ(PDB[1].nbGroups, PDB[2].nbGroups);
        EXPECT_EQ(HydrogenNames(1), HydrogenNames(2)) << "the polar hydrogens";
        for (u16 g = 0; g < PDB[1].nbGroups; ++g)
            ASSERT_TRUE(ResidueSnapshot::Of(1, g) == ResidueSnapshot::Of(2, g)) << "group " << g;
        EXPECT_EQ(PDB[0].nbHydrogens, 0u) << "another layer is not prepared";
        EXPECT_EQ(CountGroups(0, kGroupHHT), 0u);
        ClearMenuCommands();
        InstallAnnealDialog(nullptr);
    }
}

// A stop (here a quit signal) while the hydrogens are placed ends the command there: the
// search does not start, and no side chain moves.
TEST_F(FixSidechainsMenuTest, AStopWhileTheHydrogensArePlacedEndsTheCommandBeforeTheSearch) {
    ClearMenuCommands();
    RegisterSidechainMenuCommands();
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    currentControlLayer = 0;
    for (u16 g : {2, 4, 14})
        PDB[0].groups[g]->flags |= kGroupSelected;
    std::vector<ResidueSnapshot> before;
    for (u16 g : {2, 4, 14})
        before.push_back(ResidueSnapshot::Of(0, g));
    InstallQuitSignalHandlers();
    std::raise(SIGTERM);
    FindMenuCommand(54, 2)->handler(2);
    const bool stopped = PolarHydrogensStopped();
    ClearQuitSignal();
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    EXPECT_TRUE(stopped);
    // The selected residues, now one group further on (the N-terminal group came first).
    ASSERT_EQ(CountGroups(0, kGroupHHT), 1u);
    int i = 0;
    for (u16 g : {3, 5, 15})
        EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before[i++]) << "group " << g;
    ClearMenuCommands();
}

} // namespace
} // namespace ormex
