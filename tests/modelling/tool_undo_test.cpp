// The undo step an accepted mutation or bond rotation leaves: undo gives back the layer as
// it was before the tool took the residue (coordinates, names, B-factors and flags bit for
// bit, for every residue kind), and redo the accepted change.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/undo.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/placement.h"
#include "modelling/tools_state.h"
#include "modelling/torsion_tool.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class ToolUndoTest : public SidechainTest {
  protected:
    static std::vector<ResidueSnapshot> Layer() {
        std::vector<ResidueSnapshot> all;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            all.push_back(ResidueSnapshot::Of(0, g));
        return all;
    }
    // The first group that differs, or -1.
    static int FirstDifference(const std::vector<ResidueSnapshot> &s) {
        if (s.size() != PDB[0].nbGroups) return 99999;
        for (u16 g = 0; g < PDB[0].nbGroups; ++g)
            if (!(ResidueSnapshot::Of(0, g) == s[g])) return g;
        return -1;
    }
};

constexpr f64 kDeg = M_PI / 180.0;

// Every residue of lysozyme (all twenty kinds) mutated and accepted, then undone: the whole
// layer is back bit for bit; redo gives the accepted mutant.
TEST_F(ToolUndoTest, AcceptedMutationUndoesExactlyOnEveryResidueKind) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    std::set<u8> kinds;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        if (!IsPlaceableResidue(0, g)) continue;
        kinds.insert(PDB[0].groups[g]->kind);
        const std::vector<ResidueSnapshot> before = Layer();
        Point(0, g);
        MutateSidechain(PDB[0].groups[g]->kind == 'W' ? 'A' : 'W', kBestRotamer);
        ASSERT_EQ(gMutateInProgress, 1);
        AcceptMutationWithUndo();
        ASSERT_EQ(gMutateInProgress, 0);
        ASSERT_EQ(UndoCode, 40);
        const std::vector<ResidueSnapshot> accepted = Layer();
        DoBiDoUndo();
        ASSERT_EQ(FirstDifference(before), -1) << "group " << g;
        DoBiDoRedo();
        ASSERT_EQ(FirstDifference(accepted), -1) << "group " << g;
        DoBiDoUndo();
    }
    EXPECT_EQ(kinds.size(), 20u);
}

// chi angles turned and accepted (B-factors of the moved atoms then unknown): undo puts the
// residue back bit for bit with its observed B-factors.
TEST_F(ToolUndoTest, AcceptedChiRotationUndoesExactly) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    int turned = 0;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord &G = *PDB[0].groups[g];
        if (ChiCount(G.kind) == 0 || std::isnan(Chi(G, 1))) continue;
        const std::vector<ResidueSnapshot> before = Layer();
        BeginResidueTorsion(0, g);
        rotateBond(0, g, 1, 4, 40 * kDeg);
        if (ChiCount(G.kind) >= 2 && !std::isnan(Chi(G, 2))) rotateBond(0, g, 4, 5, -25 * kDeg);
        AcceptTorsionWithUndo();
        ASSERT_EQ(gTorsionInProgress, 0);
        ASSERT_EQ(UndoCode, 40);
        EXPECT_EQ(PDB[0].atoms[g][5].bfactor, kBfactorUnknown);
        DoBiDoUndo();
        ASSERT_EQ(FirstDifference(before), -1) << "group " << g;
        ++turned;
    }
    EXPECT_GT(turned, 100);
}

// phi and psi turned (the rest of the chain moves with them) and accepted: undo gives every
// group of the layer back bit for bit.
TEST_F(ToolUndoTest, AcceptedBackboneRotationUndoesTheWholeChain) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const u16 g = 30;
    const std::vector<ResidueSnapshot> before = Layer();
    BeginResidueTorsion(0, g);
    rotatePhi(0, g, 0, 20 * kDeg);
    rotatePsi(0, g, 0, -15 * kDeg);
    gTorsion.backboneChanged = 1;
    rotateBond(0, g, 1, 4, 60 * kDeg);
    AcceptTorsionWithUndo();
    ASSERT_NE(FirstDifference(before), -1);
    const std::vector<ResidueSnapshot> accepted = Layer();
    DoBiDoUndo();
    EXPECT_EQ(FirstDifference(before), -1);
    DoBiDoRedo();
    EXPECT_EQ(FirstDifference(accepted), -1);
}

// A cancelled mutation or rotation leaves no undo step (the one before stays).
TEST_F(ToolUndoTest, CancelLeavesTheUndoBefore) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    UndoCode = 3;
    Point(0, 20);
    MutateSidechain('W', kBestRotamer);
    CancelMutation();
    BeginResidueTorsion(0, 21);
    rotateBond(0, 21, 1, 4, 30 * kDeg);
    CancelTorsion();
    EXPECT_EQ(UndoCode, 3);
}

} // namespace
} // namespace ormex
