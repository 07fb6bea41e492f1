// The tyrosine-to-lysine check: the question and its answers, the mutated residues, the
// selection kept, and one undo step back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/undo.h"
#include "modelling/check_y2k.h"
#include "modelling/sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

// Each test works on layer 0, compares residue snapshots taken before and after DoCheckY2K, and
// reads the outcome from the messages the headless platform collected.
class CheckY2KTest : public SidechainTest {
  protected:
    // Snapshots come in group order, so an index into the result is the group number; two layers
    // are equal only if they have the same number of groups and each pair of snapshots matches.
    static std::vector<ResidueSnapshot> Layer(i16 l) {
        std::vector<ResidueSnapshot> out;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            out.push_back(ResidueSnapshot::Of(l, g));
        return out;
    }
    // Matches a substring of any message collected so far, so the order of messages and the text
    // around it do not matter.
    static bool Said(const std::string &text) {
        for (const std::string &m : headless::Messages())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(CheckY2KTest, NoLayerAsksForOne) {
    DoCheckY2K();
    EXPECT_TRUE(Said("Please load a protein first"));
    EXPECT_TRUE(headless::Failures().empty());
}

TEST_F(CheckY2KTest, ALayerWithoutTyrosineIsCompliant) {
    ASSERT_TRUE(LoadStructure(Fixture("mini.pdb")));
    const auto before = Layer(0);
    DoCheckY2K();
    EXPECT_TRUE(Said("This protein is Y2K compliant!"));
    EXPECT_TRUE(Layer(0) == before);
    EXPECT_TRUE(headless::Failures().empty()) << "no question is asked";
}

TEST_F(CheckY2KTest, DecliningOrDismissingChangesNothing) {
    ASSERT_TRUE(LoadStructure(Fixture("2hhb.pdb.gz")));
    // With one residue selected beforehand, the comparison below also shows that declining keeps
    // an existing selection.
    PDB[0].groups[3]->flags |= kGroupSelected;
    const auto before = Layer(0);
    // The structure is loaded once for both passes: the first must leave the layer untouched, so
    // the same snapshot serves the second.
    for (int dismiss = 0; dismiss < 2; ++dismiss) {
        SCOPED_TRACE(dismiss ? "Esc" : "No");
        if (dismiss)
            headless::AnswerAlertCancel();
        else
            headless::AnswerAlert(1);
        DoCheckY2K();
        EXPECT_TRUE(Said("Too bad ;-)"));
        EXPECT_TRUE(Layer(0) == before) << "residues, flags and selection as they were";
        EXPECT_EQ(gMutateInProgress, 0);
    }
}

TEST_F(CheckY2KTest, YesTurnsEveryTyrosineIntoALysineAndUndoPutsThemBack) {
    ASSERT_TRUE(LoadStructure(Fixture("2hhb.pdb.gz")));
    LayerRecord &L = PDB[0];
    std::vector<u16> tyrosines;
    for (u16 g = 0; g < L.nbGroups; ++g)
        if (L.groups[g]->kind == 'Y') tyrosines.push_back(g);
    // Haemoglobin has four chains with three tyrosines each. The question expected below spells
    // out this 12, and the check also ensures that tyrosines[0] exists.
    ASSERT_EQ(tyrosines.size(), 12u);
    // A selection of the user's own, with a tyrosine in it and one outside it.
    L.groups[tyrosines[0]]->flags |= kGroupSelected;
    L.groups[0]->flags |= kGroupSelected;
    const auto before = Layer(0);

    // The answer has to be set before the call, because the question is asked and acted on inside
    // it. Button 2 accepts, while button 1 in the test above declines.
    headless::AnswerAlert(2);
    DoCheckY2K();
    EXPECT_TRUE(headless::Failures().empty());
    EXPECT_TRUE(Said("I'm afraid this protein is not Y2K compliant. I can fix that by mutating "
                     "the 12 Y to K. Do you wish to proceed ?"));
    EXPECT_TRUE(Said("You no longer have to worry: all Y have been mutated 2 K  :-)"));
    EXPECT_EQ(gMutateInProgress, 0) << "the mutations are final";

    for (u16 g = 0; g < L.nbGroups; ++g) {
        const ResidueSnapshot now = ResidueSnapshot::Of(0, g);
        const bool wasTyr = before[g].kind == 'Y';
        // Checked ahead of the branch because a mutated residue can't equal its old snapshot as a
        // whole, yet its selection flag must still match.
        EXPECT_EQ((now.flags & kGroupSelected) != 0, (before[g].flags & kGroupSelected) != 0)
            << "selection of group " << g;
        if (!wasTyr) {
            EXPECT_TRUE(now == before[g]) << "group " << g << " is no tyrosine";
            continue;
        }
        EXPECT_EQ(now.kind, 'K');
        EXPECT_EQ(now.name.substr(0, 3), "LYS");
        ASSERT_EQ(now.atomCount, 9) << "N CA C O CB CG CD CE NZ";
        // Position 1, not 0: the atom name starts with a blank, as in PDB files.
        EXPECT_EQ(now.names[8].find("NZ"), 1u);
        // The backbone is the observed one; the new side chain has no observed B-factors.
        for (u32 i = 0; i < 12; ++i)
            EXPECT_EQ(now.coords[i], before[g].coords[i]) << "backbone of group " << g;
        // Slots 0 to 3 hold the backbone, so the side chain runs from CB in slot 4 to NZ in slot
        // 8.
        for (u32 s = 4; s < now.atomCount; ++s)
            EXPECT_EQ(now.bfactors[s], kBfactorUnknown);
        EXPECT_NE(now.flags & kGroupSideIncomplete, 0u) << "marked rebuilt";
    }

    // A single undo must bring back all twelve residues together.
    DoBiDoUndo();
    const auto undone = Layer(0);
    // Stops the test on a differing group count, before the loop indexes both lists by group.
    ASSERT_EQ(undone.size(), before.size());
    for (u16 g = 0; g < L.nbGroups; ++g)
        EXPECT_TRUE(undone[g] == before[g]) << "group " << g << " after undo";
}

} // namespace
} // namespace ormex
