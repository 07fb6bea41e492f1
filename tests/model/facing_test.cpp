// Facing side chains and the neighbourhood of the selection.
#include <gtest/gtest.h>

#include <string>

#include "model/facing.h"
#include "model/selection.h"
#include "select_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing::MakeSpreadLayer;
using testing::SetAtom;

class Facing : public testing::ModelTest {
  protected:
    static std::string Pattern(i16 l) { return testing::SelectionPattern(l); }
    // A residue whose CA is at `ca` and CB one angstrom along `dir`.
    static void Place(u16 g, f64 x, f64 y, f64 z, f64 dx, f64 dy, f64 dz) {
        SetAtom(0, g, 0, x - 1.0, y + 0.5, z);
        SetAtom(0, g, 1, x, y, z);
        SetAtom(0, g, 2, x + 1.0, y + 0.5, z);
        SetAtom(0, g, 4, x + dx, y + dy, z + dz);
    }
};

TEST_F(Facing, ConeAndDistanceDecide) {
    MakeSpreadLayer(0, "AAAAA~", 5);
    Place(0, 0, 0, 0, 0, 0, 1);                 // reference: axis along +z
    Place(1, 0, 0, 5, 0, 0, 1);                 // straight ahead, 5 A: CB at 6 A
    Place(2, 4, 0, 3, 0, 0, 1);                 // CB at (4, 0, 4): 45 degrees off the axis
    Place(3, 5, 0, 1, 0, 0, 1);                 // CB at (5, 0, 2): 68 degrees off the axis
    Place(4, 0, 0, 9, 0, 0, 1);                 // ahead but 10 A away
    SetAtom(0, 5, 0, 0, 0, 3);                  // a hetero group in the cone is never selected
    DoSelectFacingSidechains(0, 0, 6.0, 200.0); // half-angle 50 degrees
    EXPECT_EQ(Pattern(0), "111000");
    DoSelectFacingSidechains(0, 0, 6.0, 160.0); // half-angle 40 degrees
    EXPECT_EQ(Pattern(0), "110000");
}

TEST_F(Facing, NonAminoAcidReferenceLeavesTheSelection) {
    MakeSpreadLayer(0, "A~", 5);
    PDB[0].groups[0]->flags |= kGroupSelected;
    DoSelectFacingSidechains(0, 1, 6.0, 200.0);
    EXPECT_EQ(Pattern(0), "10");
}

TEST_F(Facing, SelectFacingMarksResiduesFacingAnother) {
    MakeSpreadLayer(0, "AAA", 5);
    Place(0, 0, 0, 0, 0, 0, 1);
    Place(1, 0, 0, 4, 0, 0, -1);               // the two face each other
    PDB[0].groups[2]->flags |= kGroupSelected; // isolated, selected before
    SelectFacing(0);
    EXPECT_EQ(Pattern(0), "110");
    EXPECT_TRUE(PDB[0].groups[0]->flags & kGroupScratch);
    EXPECT_FALSE(PDB[0].groups[2]->flags & kGroupScratch);
}

TEST_F(Facing, IsolatedResidueFacesNothingEvenWithAPreviousSelection) {
    MakeSpreadLayer(0, "AA", 5);
    SelectAll(0, 0);
    SelectFacing(0);
    EXPECT_EQ(Pattern(0), "00");
}

TEST_F(Facing, NeighbourhoodGrowsOnlyFromTheStartingSelection) {
    MakeSpreadLayer(0, "AAAA", 5);
    // Group 1 is 3 A from group 0, group 2 is 3 A from group 1 (6 A from group 0).
    for (u16 g = 0; g < 3; ++g)
        for (u16 a = 0; a < 5; ++a)
            SetAtom(0, g, a, 3.0 * g, 0, 100.0 * a);
    PDB[0].groups[0]->flags |= kGroupSelected;
    SelectNeighboursOfSelection(0, 3.0);
    EXPECT_EQ(Pattern(0), "1100");
    SelectNone(0, 0);
    SelectNeighboursOfSelection(0, 3.0);
    EXPECT_EQ(Pattern(0), "0000");
    // Radius 0: only exact shared positions.
    PDB[0].groups[0]->flags |= kGroupSelected;
    SelectNeighboursOfSelection(0, 0.0);
    EXPECT_EQ(Pattern(0), "1000");
}

TEST_F(Facing, SideChainNeighbourhoodComparesSideChainsOnly) {
    MakeSpreadLayer(0, "AAA", 5);
    // Backbones of 0 and 1 touch; side chains (slot 4) of 0 and 2 touch.
    SetAtom(0, 0, 0, 0, 0, 0);
    SetAtom(0, 1, 0, 0.5, 0, 0);
    SetAtom(0, 0, 4, 50, 0, 0);
    SetAtom(0, 2, 4, 50.5, 0, 0);
    PDB[0].groups[0]->flags |= kGroupSelected;
    SelectNeighboursOfSelectedSidechains(0, 1.0);
    EXPECT_EQ(Pattern(0), "101");
}

} // namespace
} // namespace ormex
