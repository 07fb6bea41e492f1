// Residue templates, the element table and group blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "model/records.h"
#include "model_fixture.h"

namespace ormex {
namespace {

using testing::ModelTest;

// Used slots are counted wherever they stand, then the same number of leading slots is checked for
// order and the rest for zeros, so a gap between descriptors fails as surely as a wrong count.
TEST(ResidueTemplates, CountsMatchTheDescriptors) {
    for (const ResidueTemplate &t : aaName) {
        int used = 0;
        for (const auto &d : t.atoms)
            if (d[0] || d[1] || d[2] || d[3]) ++used;
        EXPECT_EQ(used, t.nbSideChain + t.nbHydrogens) << std::string(t.name, 3);
        // Heavy atoms first, then hydrogens ("H" and a blank).
        for (int k = 0; k < used; ++k) {
            // For TRP, with 10 side-chain atoms and 7 hydrogens, slots 0 to 9 must be heavy atoms
            // and 10 to 16 hydrogens.
            const bool hydrogen = k >= t.nbSideChain;
            EXPECT_EQ(t.atoms[k][4] == 'H', hydrogen) << std::string(t.name, 3) << " " << k;
            if (hydrogen) {
                EXPECT_EQ(t.atoms[k][5], ' ');
            }
        }
        // The count above looks at the first four bytes only; here the element bytes of an unused
        // slot must be zero too.
        for (int k = used; k < kTemplateDescriptors; ++k)
            for (char c : t.atoms[k])
                EXPECT_EQ(c, 0);
    }
}

TEST(ResidueTemplates, RowsAreAlphabeticalAndFindable) {
    // Strictly less, so a duplicate name fails as well as a misplaced one.
    for (int i = 1; i < kNbResidueTemplates; ++i)
        EXPECT_LT(std::strncmp(aaName[i - 1].name, aaName[i].name, 3), 0);
    EXPECT_EQ(FindTemplateByCode('W'), FindTemplateByName("TRP"));
    EXPECT_EQ(aaName[FindTemplateByName("TRP")].nbSideChain, 10);
    EXPECT_EQ(aaName[FindTemplateByName("TRP")].nbHydrogens, 7);
    EXPECT_EQ(std::string(aaName[FindTemplateByName("HIS")].atoms[2], 6), " nD1NA");
    EXPECT_EQ(std::string(aaName[FindTemplateByName("ASN")].atoms[1], 6), " CG C ");
    EXPECT_EQ(aaName[FindTemplateByName("PRO")].nbHydrogens, 0);
    // An unknown code or name gives -1, which has to be ruled out before the result indexes
    // aaName.
    EXPECT_EQ(FindTemplateByCode('Z'), -1);
    EXPECT_EQ(FindTemplateByName("HOH"), -1);
    int polar = 0;
    for (const auto &t : aaName)
        polar += t.polar;
    EXPECT_EQ(polar, 13);
}

TEST(PeriodicTable, SymbolsRadiiAndLookup) {
    // The table is writable global state, so it is refilled before its values are checked.
    ResetPeriodicTable();
    EXPECT_STREQ(periodicTable[0].symbol, "xx");
    EXPECT_STREQ(periodicTable[1].symbol, "H");
    EXPECT_STREQ(periodicTable[26].symbol, "Fe");
    EXPECT_STREQ(periodicTable[103].symbol, "Lr");
    EXPECT_FLOAT_EQ(periodicTable[6].radius, 1.7f);
    EXPECT_FLOAT_EQ(periodicTable[16].radius, 1.85f);
    EXPECT_FLOAT_EQ(periodicTable[26].radius, 1.1f);
    EXPECT_FLOAT_EQ(periodicTable[0].radius, 0.0f);
    EXPECT_EQ(periodicTable[26].color, 26u);

    // The second letter matches in either case, while a blank, underscore, comma or zero leaves a
    // one-letter symbol. 'C' with 'A' is therefore calcium (20), not carbon, and no match gives 0.
    EXPECT_EQ(FindElementSymbol('F', 'e'), 26);
    EXPECT_EQ(FindElementSymbol('F', 'E'), 26);
    EXPECT_EQ(FindElementSymbol('C', ' '), 6);
    EXPECT_EQ(FindElementSymbol('C', '_'), 6);
    EXPECT_EQ(FindElementSymbol('N', ','), 7);
    EXPECT_EQ(FindElementSymbol('C', 'A'), 20);
    EXPECT_EQ(FindElementSymbol('X', 0), 0);
    EXPECT_EQ(FindElementSymbol('c', 0), 0); // the first letter keeps its case
    EXPECT_EQ(FindElementSymbol('U', 0), 92);
}

TEST(GroupBlocks, CreationValuesAndGrowth) {
    GroupRecord *g = NewGroupRecord(3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->alignColumn, 65535);
    EXPECT_EQ(g->topology, 9999);
    EXPECT_EQ(g->ssPartner, 65535);
    EXPECT_EQ(g->codon, 64);
    EXPECT_EQ(g->flags, 0u);
    // Header and coordinates share one allocation, so resizing may move both: the returned pointer
    // replaces g, and a single free releases everything.
    EXPECT_EQ(reinterpret_cast<char *>(g->coords()),
              reinterpret_cast<char *>(g) + sizeof(GroupRecord));
    // Slot 2 is the last of the original three, so its value shows that growth keeps the old
    // coordinates to their end.
    g->coords()[2][1] = 4.5;
    std::strcpy(g->name, "HEM");
    g = ResizeGroupRecord(g, 3 + kHeteroSlotStep);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->coords()[2][1], 4.5);
    EXPECT_STREQ(g->name, "HEM");
    // Slot 60 exists only after growth to 67 slots, and new slots must read as zero.
    EXPECT_EQ(g->coords()[60][0], 0.0);
    EXPECT_EQ(g->slotCapacity, 67);
    std::free(g);
}

TEST(Markers, UndefinedCoordinates) {
    const f64 und[3] = {9e99, 9e99, 9e99};
    // One component of huge magnitude, of either sign, is enough to make the whole position
    // undefined.
    const f64 big[3] = {1, -1e81, 0};
    const f64 ok[3] = {9999.98, -9999.0, 0};
    EXPECT_TRUE(IsUndefinedCoord(und));
    EXPECT_TRUE(IsUndefinedCoord(big));
    EXPECT_FALSE(IsUndefinedCoord(ok));
    EXPECT_TRUE(IsAminoAcidKind('A'));
    EXPECT_TRUE(IsAminoAcidKind('X'));
    EXPECT_FALSE(IsAminoAcidKind('a'));
    EXPECT_TRUE(IsNucleotideKind('u'));
    EXPECT_FALSE(IsNucleotideKind(kKindHetero));
}

using EmptyState = ModelTest;

TEST_F(EmptyState, ResetGivesTheEmptyStateEverywhere) {
    EXPECT_EQ(nbLayer, -1);
    // Every slot is checked, although nbLayer is -1, because a slot above nbLayer can still hold
    // data.
    for (int l = 0; l < kMaxLayers; ++l) {
        const LayerRecord &L = PDB[l];
        EXPECT_EQ(L.flags, 0x0586582Fu);
        EXPECT_EQ(L.groups, nullptr);
        EXPECT_EQ(L.nbGroups, 0);
        EXPECT_EQ(L.layerGroup, 1);
        EXPECT_EQ(IsIdentityMatrix53(L.moveMatrix), 1u);
        EXPECT_EQ(IsIdentityMatrix53(L.origx), 1u);
        EXPECT_EQ(L.frame.p[4][0], -1.0);
        EXPECT_EQ(L.frame.p[3][0], 0.0);
    }
}

} // namespace
} // namespace ormex
