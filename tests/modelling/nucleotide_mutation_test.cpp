// Nucleotide mutation on the DNA duplex of 133d: the sugar-phosphate backbone keeps its atom
// records and coordinates, the new base sits on the old glycosidic bond, the paired base on
// the other strand follows, a mutation and its inverse come back to the observed base within
// the template's resolution, and the mutation of the selected bases reads its answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/undo.h"
#include "model/geometry.h"
#include "model/selection.h"
#include "modelling/nucleotide_mutation.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class NucleotideMutationTest : public SidechainTest {
  protected:
    void SetUp() override {
        SidechainTest::SetUp();
        SetFolderPath(kFolderStuff, (std::string(ORMEX_BIN_DIR) + "/_stuff_").c_str());
        gStuffParID = kFolderStuff;
        ASSERT_TRUE(LoadStructure(Fixture("133d.pdb.gz")));
    }
    // The group of chain `chain` numbered `number`.
    static u16 Find(char chain, int number) {
        for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord &G = *PDB[0].groups[g];
            if (G.chain == chain && std::atoi(G.resNum) == number) return g;
        }
        return kNone16;
    }
    static const f64 *Atom(u16 g, const char *name) {
        const GroupRecord &G = *PDB[0].groups[g];
        for (u32 s = 0; s < G.atomCount; ++s)
            if (std::string(PDB[0].atoms[g][s].name) == name) return G.coords()[s];
        return nullptr;
    }
    static std::string LastMessage() {
        return headless::Messages().empty() ? "" : headless::Messages().back();
    }
};

// C -> A: the eleven backbone slots keep their records and bytes; the glycosidic N9 of the
// new adenine lies on the old N1 and the C1'-N9 bond is a bond; the base is planar and has
// unknown B-factors; the residue is now "DA".
TEST_F(NucleotideMutationTest, BaseChangeKeepsTheBackboneAndTheGlycosidicBond) {
    const u16 g = Find('A', 3);
    ASSERT_NE(g, kNone16);
    ASSERT_EQ(PDB[0].groups[g]->kind, 'c');
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    const f64 oldN1[3] = {Atom(g, " N1 ")[0], Atom(g, " N1 ")[1], Atom(g, " N1 ")[2]};
    ASSERT_EQ(DoMutateDNA(0, g, 'a'), 0u);
    const ResidueSnapshot after = ResidueSnapshot::Of(0, g);
    const GroupRecord &G = *PDB[0].groups[g];
    EXPECT_EQ(G.kind, 'a');
    EXPECT_EQ(std::string(G.name), " DA");
    ASSERT_EQ(G.atomCount, 21);
    EXPECT_EQ(std::memcmp(after.coords.data(), before.coords.data(), 11 * 3 * sizeof(f64)), 0);
    for (u32 s = 0; s < 11; ++s) {
        EXPECT_EQ(after.names[s], before.names[s]);
        EXPECT_EQ(after.bfactors[s], before.bfactors[s]);
    }
    const char *base[] = {" N9 ", " C8 ", " N7 ", " C5 ", " C6 ",
                          " N6 ", " N1 ", " C2 ", " N3 ", " C4 "};
    for (u32 k = 0; k < 10; ++k) {
        EXPECT_EQ(after.names[11 + k], base[k]);
        EXPECT_EQ(after.bfactors[11 + k], kBfactorUnknown);
    }
    EXPECT_LT(std::sqrt(Dist2(Atom(g, " N9 "), oldN1)), 0.15);
    const f64 bond = std::sqrt(Dist2(Atom(g, " C1'"), Atom(g, " N9 ")));
    EXPECT_GT(bond, 1.40);
    EXPECT_LT(bond, 1.60);
}

// A mutation there and back: the backbone is bit for bit what was read; the base atoms are
// within 0.3 A of the observed ones (the template is an ideal base).
TEST_F(NucleotideMutationTest, MutationAndItsInverseKeepTheBackbone) {
    for (int number : {1, 2, 3, 4}) {
        const u16 g = Find('A', number);
        ASSERT_NE(g, kNone16);
        const u8 kind = PDB[0].groups[g]->kind;
        const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
        for (char other : {'a', 't', 'c', 'g'}) {
            if (other == kind) continue;
            ASSERT_EQ(DoMutateDNA(0, g, other), 0u);
            ASSERT_EQ(DoMutateDNA(0, g, static_cast<char>(kind)), 0u);
            const ResidueSnapshot back = ResidueSnapshot::Of(0, g);
            ASSERT_EQ(back.atomCount, before.atomCount);
            EXPECT_EQ(std::memcmp(back.coords.data(), before.coords.data(), 11 * 3 * sizeof(f64)),
                      0);
            EXPECT_EQ(back.names, before.names);
            for (u32 s = 11; s < before.atomCount; ++s) {
                const f64 d = std::sqrt(Dist2(&back.coords[3 * s], &before.coords[3 * s]));
                EXPECT_LT(d, 0.3) << number << " via " << other << " " << before.names[s];
            }
        }
    }
}

// The partner: C1 of strand A pairs with G12 of strand B, C3 with G10. With ask 1 a "no"
// leaves the partner alone; with ask 0 it takes the complement of the new base.
TEST_F(NucleotideMutationTest, ThePairedBaseFollows) {
    const u16 c1 = Find('A', 1), g12 = Find('B', 12), c3 = Find('A', 3), g10 = Find('B', 10);
    ASSERT_NE(c1, kNone16);
    ASSERT_NE(g12, kNone16);
    EXPECT_EQ(FindPairedBase(0, c1), g12);
    EXPECT_EQ(FindPairedBase(0, g12), c1);
    EXPECT_EQ(FindPairedBase(0, c3), g10);
    const ResidueSnapshot partner = ResidueSnapshot::Of(0, g12);
    headless::AnswerAlert(2); // No
    DoMutateNT(0, c1, 'c', 'g', 1);
    EXPECT_EQ(PDB[0].groups[c1]->kind, 'g');
    EXPECT_TRUE(ResidueSnapshot::Of(0, g12) == partner);

    DoMutateNT(0, c3, 'c', 't', 0);
    EXPECT_EQ(PDB[0].groups[c3]->kind, 't');
    EXPECT_EQ(PDB[0].groups[g10]->kind, 'a');
    EXPECT_EQ(std::string(PDB[0].groups[g10]->name), " DA");
    EXPECT_TRUE(headless::Failures().empty());
}

// The answer of the selected-bases mutation: lower-case a, t, c, g are targets, the rest is
// not; counts that differ change nothing; one undo step gives the layer back.
TEST_F(NucleotideMutationTest, SelectedBasesTakeTheLettersOfTheAnswer) {
    const u16 a1 = Find('A', 1), a2 = Find('A', 2), a3 = Find('A', 3);
    SelectNone(0, 0);
    for (u16 g : {a1, a2, a3})
        PDB[0].groups[g]->flags |= kGroupSelected;
    std::vector<ResidueSnapshot> before;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        before.push_back(ResidueSnapshot::Of(0, g));
    MutateSelectionTo(0, "AGG");
    EXPECT_NE(LastMessage().find("Operation cancelled"), std::string::npos);
    MutateSelectionTo(0, "ag");
    EXPECT_NE(LastMessage().find("Operation cancelled"), std::string::npos);
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        ASSERT_TRUE(ResidueSnapshot::Of(0, g) == before[g]);

    MutateSelectionTo(0, "ag g");
    EXPECT_EQ(PDB[0].groups[a1]->kind, 'a');
    EXPECT_EQ(PDB[0].groups[a2]->kind, 'g');
    EXPECT_EQ(PDB[0].groups[a3]->kind, 'g');
    DoBiDoUndo();
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before[g]) << g;
}

// A template that cannot be read: a note, nothing changes.
TEST_F(NucleotideMutationTest, MissingTemplateChangesNothing) {
    SetFolderPath(kFolderStuff, temp_.c_str());
    const u16 g = Find('A', 3);
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    EXPECT_EQ(DoMutateDNA(0, g, 'a'), 1u);
    EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before);
    EXPECT_NE(LastMessage().find("rotolib-a.txt"), std::string::npos) << LastMessage();
}

} // namespace
} // namespace ormex
