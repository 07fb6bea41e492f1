// Property selections: classes, kinds, names, peptide conformation, chain breaks,
// side chains lacking H-bonds, disulfides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/disulfide.h"
#include "model/select_property.h"
#include "model/selection.h"
#include "model/torsion.h"
#include "select_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

using testing::AddGroup;
using testing::MakeLayer;
using testing::MakeSpreadLayer;
using testing::SetAtom;

class PropertySelection : public testing::ModelTest {
  protected:
    static std::string Pattern(i16 l) { return testing::SelectionPattern(l); }
};

TEST_F(PropertySelection, ClassesReplaceOrAddAndCoverTheTwentyOnce) {
    MakeLayer(0, "DKWSX~a");
    PDB[0].groups[1]->flags |= kGroupSelected; // LYS selected before
    SelectAcidic(0, 0, 0);
    EXPECT_EQ(Pattern(0), "1000000");
    PDB[0].groups[1]->flags |= kGroupSelected;
    SelectAcidic(0, 0, 1);
    EXPECT_EQ(Pattern(0), "1100000");
    SelectBasic(0, 0, 0);
    EXPECT_EQ(Pattern(0), "0100000");
    SelectNonPolar(0, 0, 0);
    EXPECT_EQ(Pattern(0), "0010000");
    SelectPolar(0, 0, 0);
    EXPECT_EQ(Pattern(0), "0001000");
    int counts[5] = {};
    for (char c : std::string("ACDEFGHIKLMNPQRSTVWY"))
        ++counts[ResidueClassOf(static_cast<u8>(c))];
    EXPECT_EQ(counts[kClassNone], 0);
    EXPECT_EQ(counts[kClassAcidic] + counts[kClassBasic] + counts[kClassPolar] +
                  counts[kClassNonPolar],
              20);
    EXPECT_EQ(ResidueClassOf('X'), kClassNone);
    EXPECT_EQ(ResidueClassOf('B'), kClassNone);
}

TEST_F(PropertySelection, KindsNamesSolventAndRanges) {
    MakeLayer(0, "A~~ac");
    MakeLayer(1, "~G");
    std::snprintf(PDB[0].groups[1]->name, 12, "HOH");
    PDB[0].groups[1]->flags |= kGroupSolvent;
    std::snprintf(PDB[0].groups[2]->name, 12, "WAT");
    SelectGroupsKind(0, 1, kKindHetero, 0);
    EXPECT_EQ(Pattern(0), "01100");
    EXPECT_EQ(Pattern(1), "10");
    SelectGroupsByName(0, 0, "HOH", 0);
    EXPECT_EQ(Pattern(0), "01000");
    SelectGroupsByName(0, 0, "HO", 0);
    EXPECT_EQ(Pattern(0), "00000");
    SelectSolvent(0, 0, 0);
    EXPECT_EQ(Pattern(0), "01000");
    SelectGroupsKind(0, 0, kKindHetero, 0);
    DeSelectSolvent(0, 0);
    EXPECT_EQ(Pattern(0), "00100");
    SelectAll(0, 0);
    DeSelectHet(0, 0);
    EXPECT_EQ(Pattern(0), "10011");
    SelectGroupsKindRange(0, 0, 'a', 'z', 0);
    EXPECT_EQ(Pattern(0), "00011");
    // Bounds are signed bytes: 127 is reachable, nothing above it.
    SelectGroupsKindRange(0, 0, 90, 127, 0);
    EXPECT_EQ(Pattern(0), "01111");
    SelectGroupsKindRange(0, 0, 98, 127, 0);
    EXPECT_EQ(Pattern(0), "01101");
}

TEST_F(PropertySelection, SelectChainReplacesAndCounts) {
    MakeLayer(0, "AAAA");
    const char chains[] = "ABAB";
    for (int g = 0; g < 4; ++g)
        PDB[0].groups[g]->chain = chains[g];
    EXPECT_EQ(SelectChain(0, 'B'), 2);
    EXPECT_EQ(Pattern(0), "0101");
    EXPECT_EQ(SelectChain(0, 'Z'), 0);
    EXPECT_EQ(Pattern(0), "0000");
}

// Two residues bonded by a peptide whose CA-C-N-CA torsion is omega.
void MakePeptide(f64 omega, bool bonded = true) {
    MakeLayer(0, "AP");
    const f64 ca0[3] = {-1.2, 1.3, 0.2};
    const f64 c0[3] = {0, 0, 0};
    const f64 n1[3] = {1.33, 0, 0};
    SetAtom(0, 0, 1, ca0[0], ca0[1], ca0[2]);
    SetAtom(0, 0, 2, c0[0], c0[1], c0[2]);
    SetAtom(0, 1, 0, n1[0], n1[1], n1[2]);
    const auto ca1 = AddAtomC(n1[0], n1[1], n1[2], c0[0], c0[1], c0[2], ca0[0], ca0[1], ca0[2],
                              1.46, 121.0, omega);
    SetAtom(0, 1, 1, ca1[0], ca1[1], ca1[2]);
    if (bonded) PDB[0].groups[1]->flags |= kGroupBondedPrev;
}

TEST_F(PropertySelection, PeptideConformationUsesAStrictCutoff) {
    struct Case {
        f64 omega;
        bool bonded;
        bool selected;
    };
    const Case cases[] = {{180.0, true, false}, {-179.0, true, false}, {174.0, true, true},
                          {-170.0, true, true}, {3.0, true, true},     {3.0, false, false}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        MakePeptide(c.omega, c.bonded);
        SelectNonTransAA(0, 0, 0);
        EXPECT_EQ(Pattern(0), c.selected ? "01" : "00")
            << "omega " << c.omega << " bonded " << c.bonded;
    }
    // |omega| = 175 exactly is not selected; a hair more deviation is.
    ResetAllGlobals();
    MakePeptide(175.0);
    const f64 v = PeptideOmegaValue(0, 1);
    EXPECT_NEAR(v, 175.0, 1e-9);
    gNonTransCutoff = v;
    SelectNonTransAA(0, 0, 0);
    EXPECT_EQ(Pattern(0), "00");
    gNonTransCutoff = v + 1e-9;
    SelectNonTransAA(0, 0, 0);
    EXPECT_EQ(Pattern(0), "01");
    // The first group never qualifies unless the cut-off exceeds 999.999.
    gNonTransCutoff = 1000.0;
    SelectNonTransAA(0, 0, 0);
    EXPECT_EQ(Pattern(0), "11");
}

TEST_F(PropertySelection, ChainBreaksAreGeometric) {
    struct Case {
        f64 distance; // C(i-1) to N(i); < 0: N undefined
        char chain2;
        u8 kind2;
        int breaks;
    };
    const Case cases[] = {{3.0, 'A', 'G', 0}, {3.001, 'A', 'G', 1},       {1.33, 'A', 'G', 0},
                          {8.0, 'B', 'G', 0}, {8.0, 'A', kKindHetero, 0}, {-1, 'A', 'G', 1}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        MakeLayer(0, "AG");
        PDB[0].groups[0]->chain = 'A';
        PDB[0].groups[1]->chain = c.chain2;
        PDB[0].groups[1]->kind = c.kind2;
        SetAtom(0, 0, 2, 0, 0, 0);
        if (c.distance >= 0)
            SetAtom(0, 1, 0, c.distance, 0, 0);
        else
            SetAtom(0, 1, 0, kUndefinedCoord, kUndefinedCoord, kUndefinedCoord);
        PDB[0].groups[0]->flags |= kGroupSelected;
        EXPECT_EQ(DoSelectChainBreaks(0), c.breaks) << c.distance;
        EXPECT_EQ(Pattern(0), c.breaks ? "11" : "00") << c.distance;
    }
    ResetAllGlobals();
    MakeLayer(0, "A");
    EXPECT_EQ(DoSelectChainBreaks(0), 0);
}

TEST_F(PropertySelection, SideChainsWastingHBondPower) {
    MakeLayer(0, "SSSA~");
    for (int g = 0; g < 5; ++g)
        PDB[0].groups[g]->flags |= (g == 3 ? 0u : static_cast<u32>(kGroupPolar));
    // Empty list: every group that could H-bond qualifies.
    SelectResiduesWastingHBondPower(0, 0, 0);
    EXPECT_EQ(Pattern(0), "11101");
    // Serine 0 accepts through OG (slot 5); serine 1 only through its backbone N (slot 0);
    // the hetero group (a water) only through slots 0..3; serine 2 donates through OG.
    LayerRecord &L = PDB[0];
    L.nbHbonds = 4;
    L.hbonds = static_cast<HBondRecord *>(std::calloc(8, sizeof(HBondRecord)));
    L.hbonds[0] = HBondRecord{3, 0, 0, 5, 0, 1, 0, 2.9};
    L.hbonds[1] = HBondRecord{1, 3, 0, 1, 0, 1, 0, 2.9};
    L.hbonds[2] = HBondRecord{4, 3, 2, 1, 0, 1, 0, 2.9};
    L.hbonds[3] = HBondRecord{2, 3, 5, 1, 0, 1, 0, 2.9};
    SelectResiduesWastingHBondPower(0, 0, 0);
    EXPECT_EQ(Pattern(0), "01001");
}

// Cysteines with SG (slot 5) on the x axis at the given positions.
void MakeCysteines(std::initializer_list<f64> xs) {
    std::string kinds(xs.size(), 'C');
    MakeSpreadLayer(0, kinds.c_str(), 6);
    u16 g = 0;
    for (f64 x : xs)
        testing::SetAtom(0, g++, 5, x, 0, 0, 16);
}

TEST_F(PropertySelection, DisulfidesAgainstSgDistances) {
    struct Case {
        f64 distance;
        bool paired;
    };
    const Case cases[] = {{2.05, true}, {2.4, true},  {2.55, true},
                          {2.7, false}, {0.4, false}, {0.5, true}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        MakeCysteines({0.0, c.distance});
        UpdateSSbonds(0);
        SelectSSbonds(0, 0, 0);
        EXPECT_EQ(Pattern(0), c.paired ? "11" : "00") << c.distance;
        EXPECT_EQ(PDB[0].groups[0]->ssPartner, c.paired ? 1 : kNone16) << c.distance;
    }
}

TEST_F(PropertySelection, DisulfideEarlierPairWinsAndRerunKeepsLayerFlags) {
    MakeCysteines({0.0, 2.1, -2.0});
    PDB[0].groups[1]->flags |= kGroupMetalBound;
    UpdateSSbonds(0);
    EXPECT_EQ(PDB[0].groups[0]->ssPartner, 1);
    EXPECT_EQ(PDB[0].groups[1]->ssPartner, 0);
    EXPECT_EQ(PDB[0].groups[2]->ssPartner, kNone16);
    EXPECT_FALSE(PDB[0].groups[1]->flags & kGroupMetalBound);
    EXPECT_EQ(PDB[0].flags & 0x60000u, 0x60000u);
    PDB[0].flags &= ~0x60000u;
    UpdateSSbonds(0);
    EXPECT_EQ(PDB[0].flags & 0x60000u, 0u);
}

// The pairing takes the cysteines in order, each with the first free partner within the
// bond distance, then again at 2.6 A; the partners are searched through cells of space, so
// the same answers hold wherever the cysteines lie relative to the cell borders, and with
// a bond distance that is not a number every pair is compared.
TEST_F(PropertySelection, DisulfidesPairInOrderWhereverTheCellBordersLie) {
    const struct {
        std::vector<f64> xs;
        std::vector<u16> partners;
    } cases[] = {
        {{0, 2.3, 4.6, 6.9}, {1, 0, 3, 2}}, // only the second pass pairs them
        {{6.9, 0, 2.3, 4.6}, {3, 2, 1, 0}}, // the first cysteine takes a later one
        {{0, 2.5, -2.0}, {2, kNone16, 0}},  // the first pass wins over the second
        {{0, 2.1, 4.0, 2.0}, {1, 0, 3, 2}}, // the first partner in order, not the nearest
    };
    for (const f64 offset : {0.0, 1.29, 2.6, -1000.13, 5.0e6 + 0.7}) {
        for (const auto &c : cases) {
            ResetAllGlobals();
            std::string kinds(c.xs.size(), 'C');
            MakeSpreadLayer(0, kinds.c_str(), 6);
            for (u16 g = 0; g < c.xs.size(); ++g)
                testing::SetAtom(0, g, 5, c.xs[g] + offset, offset, -offset, 16);
            UpdateSSbonds(0);
            for (u16 g = 0; g < c.xs.size(); ++g)
                EXPECT_EQ(PDB[0].groups[g]->ssPartner, c.partners[g])
                    << "offset " << offset << " cysteine " << g << " of " << c.xs.size();
        }
    }
    ResetAllGlobals();
    MakeCysteines({0, 2.3, 4.6, 6.9});
    const f64 setting = gMaxSSbndDist2;
    gMaxSSbndDist2 = std::nan("");
    UpdateSSbonds(0);
    gMaxSSbndDist2 = setting;
    // d2 > NaN is never true: the first pass pairs every pair 0.5 A or more apart, in order
    EXPECT_EQ(PDB[0].groups[0]->ssPartner, 1);
    EXPECT_EQ(PDB[0].groups[2]->ssPartner, 3);
}

TEST_F(PropertySelection, CysteinesPastTheTwoHundredthArePairedToo) {
    std::string kinds(642, 'C');
    MakeSpreadLayer(0, kinds.c_str(), 6);
    // Pairs 2.0 A apart at the start, past the 200th cysteine and at the very end; all
    // other cysteines lie far from each other.
    const int pairs[][2] = {{198, 199}, {200, 201}, {640, 641}};
    f64 x = 5.0e6;
    for (const auto &p : pairs) {
        testing::SetAtom(0, static_cast<u16>(p[0]), 5, x, 0, 0, 16);
        testing::SetAtom(0, static_cast<u16>(p[1]), 5, x + 2.0, 0, 0, 16);
        x += 1.0e6;
    }
    UpdateSSbonds(0);
    for (const auto &p : pairs) {
        EXPECT_EQ(PDB[0].groups[p[0]]->ssPartner, p[1]) << p[0];
        EXPECT_EQ(PDB[0].groups[p[1]]->ssPartner, p[0]) << p[1];
    }
    EXPECT_EQ(PDB[0].groups[202]->ssPartner, kNone16);
}

} // namespace
} // namespace ormex
