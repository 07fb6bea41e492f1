// RMS of two layers' selections: against a computation that finds the backbone atoms by
// their names, the symmetric side chains whose equivalent atoms are exchanged, and the
// pairs passed over or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "align/match.h"
#include "align/rms.h"
#include "align_fixture.h"
#include "model/selection.h"

namespace ormex::align_test {
namespace {

class RmsTest : public AlignTest {
  protected:
    void TwoCopies(const char *entry = "pdb/1ubi.pdb.gz") {
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
        ASSERT_EQ(LoadEntry(Fixture(entry)), 1);
    }
    static void Swap(GroupRecord *G, int a, int b) {
        for (int k = 0; k < 3; ++k)
            std::swap(G->coords()[a][k], G->coords()[b][k]);
    }
};

TEST_F(RmsTest, BackboneRmsEqualsTheDirectSumOverNamedAtoms) {
    TwoCopies();
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.4);
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        for (u32 s = 0; s < PDB[1].groups[g]->atomCount; ++s)
            for (int k = 0; k < 3; ++k)
                PDB[1].groups[g]->coords()[s][k] += noise(rng);
    // Residues 10..40 of each copy, plus the terminal groups (passed over).
    for (i16 l : {0, 1}) {
        SelectResNumFromTo(l, 10, 40, 0);
        for (u32 g = 0; g < PDB[l].nbGroups; ++g)
            if (PDB[l].groups[g]->flags & (kGroupHHT | kGroupOXT))
                PDB[l].groups[g]->flags |= kGroupSelected;
    }
    double sum = 0;
    int atoms = 0;
    for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
        const GroupRecord *A = PDB[0].groups[g];
        if (!(A->flags & kGroupSelected) || (A->flags & (kGroupHHT | kGroupOXT))) continue;
        for (const char *name : {"N", "CA", "C", "O"})
            for (u32 s = 0; s < A->atomCount; ++s) {
                std::string atom(PDB[0].atoms[g][s].name);
                atom.erase(0, atom.find_first_not_of(' '));
                atom.erase(atom.find_last_not_of(' ') + 1);
                if (atom != name) continue;
                const f64 *p = A->coords()[s];
                const f64 *q = PDB[1].groups[g]->coords()[s];
                for (int k = 0; k < 3; ++k)
                    sum += (p[k] - q[k]) * (p[k] - q[k]);
                ++atoms;
            }
    }
    ASSERT_EQ(atoms, 31 * 4);
    gRMS_method = 1;
    EXPECT_NEAR(RMS(0, 1), std::sqrt(sum / atoms), 1e-12);
}

TEST_F(RmsTest, ExchangedSymmetricAtomsCountAsTheSameSideChain) {
    TwoCopies();
    // Every symmetric pair of the copy exchanged: D, E, F, Y, R, V by the template's slots.
    const std::pair<u8, std::vector<std::pair<int, int>>> swaps[] = {
        {'D', {{6, 7}}},         {'E', {{7, 8}}},  {'F', {{6, 7}, {8, 9}}},
        {'Y', {{6, 7}, {8, 9}}}, {'R', {{9, 10}}}, {'V', {{5, 6}}},
    };
    int exchanged = 0;
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        for (const auto &[kind, pairs] : swaps)
            if (PDB[1].groups[g]->kind == kind) {
                for (const auto &[a, b] : pairs)
                    Swap(PDB[1].groups[g], a, b);
                ++exchanged;
            }
    ASSERT_GE(exchanged, 15); // ubiquitin holds all six kinds
    SelectAll(0, 1);
    for (i16 method : {2, 3}) {
        gRMS_method = method;
        EXPECT_EQ(RMS(0, 1), 0.0) << method;
    }
    // An exchange the table does not allow (leucine's CD1 and CD2) counts.
    for (u32 g = 0; g < PDB[1].nbGroups; ++g)
        if (PDB[1].groups[g]->kind == 'L') Swap(PDB[1].groups[g], 6, 7);
    gRMS_method = 2;
    EXPECT_GT(RMS(0, 1), 0.1);
}

TEST_F(RmsTest, SidechainSumTakesTheBetterNamingAndSkipsUnknownAtoms) {
    const i16 a = NewLayer(), b = NewLayer();
    GroupRecord *A = AddGroup(a, 'D', 8);
    GroupRecord *B = AddGroup(b, 'D', 8);
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 3; ++k)
            A->coords()[s][k] = B->coords()[s][k] = s + 0.1 * k;
    B->coords()[4][0] += 1.0; // CB 1 A off
    Swap(B, 6, 7);            // OD1 / OD2 exchanged
    B->coords()[5][0] = 9e99; // CG unknown in the middle
    u32 count = 0;
    EXPECT_DOUBLE_EQ(ComputeSidechainRMS(A, B, 8, &count), 1.0);
    EXPECT_EQ(count, 3u); // CB, OD1, OD2
    // Four slots: nothing compared.
    EXPECT_EQ(ComputeSidechainRMS(A, B, 4, &count), 0.0);
    EXPECT_EQ(count, 0u);
}

// A backbone atom the file did not give (a residue kept without its CA, say) has no position:
// it is left out of the CA and backbone sums instead of counting 9e99 A.
TEST_F(RmsTest, BackboneAtomsWithoutAPositionAreLeftOut) {
    const i16 a = NewLayer(), b = NewLayer();
    for (i16 l : {a, b}) {
        AddGroup(l, 'A', 5);
        AddGroup(l, 'A', 5);
    }
    PDB[b].groups[1]->coords()[1][0] = 3;    // the second CA 3 A off
    PDB[b].groups[0]->coords()[1][0] = 9e99; // the first CA unknown in one layer
    PDB[a].groups[1]->coords()[0][0] = 9e99; // the second N unknown in the other
    SelectAll(a, b);
    struct Case {
        i16 method;
        f64 rms;
    } cases[] = {{0, 3.0}, {1, 3.0 / std::sqrt(6.0)}};
    for (const Case &c : cases) {
        gRMS_method = c.method;
        EXPECT_NEAR(RMS(a, b), c.rms, 1e-12) << c.method;
    }
}

TEST_F(RmsTest, PairsPassedOverAndRefusals) {
    const i16 a = NewLayer(), b = NewLayer();
    // A glycine (4 slots), a water, an alanine 2 A apart in CA only.
    for (i16 l : {a, b}) {
        AddGroup(l, 'G', 4);
        AddGroup(l, kKindHetero, 1, "HOH");
        AddGroup(l, 'A', 5);
    }
    PDB[b].groups[1]->coords()[0][0] = 50; // the waters far apart: passed over
    PDB[b].groups[2]->coords()[1][0] = 2;
    SelectAll(a, b);
    struct Case {
        i16 method;
        f64 rms;
    } cases[] = {
        {0, 2.0 / std::sqrt(2.0)}, {1, 2.0 / std::sqrt(8.0)}, {2, 0.0}, {3, 2.0 / std::sqrt(9.0)}};
    for (const Case &c : cases) {
        gRMS_method = c.method;
        EXPECT_NEAR(RMS(a, b), c.rms, 1e-12) << c.method;
    }
    EXPECT_EQ(MessageCount(), 0u);

    // Refusals, each with its note.
    gRMS_method = 2;
    PDB[b].groups[2]->atomCount = 4;
    EXPECT_EQ(RMS(a, b), -1.0);
    EXPECT_TRUE(
        Shown("Source structure does not have the same number of sidechain atoms than dest  (2)"));
    gRMS_method = 3;
    EXPECT_EQ(RMS(a, b), -1.0);
    EXPECT_TRUE(Shown("Source structure does not have the same number of atoms than dest  (2)"));
    PDB[b].groups[0]->flags &= ~static_cast<u32>(kGroupSelected);
    EXPECT_EQ(RMS(a, b), -1.0);
    EXPECT_TRUE(Shown(
        "Impossible to calculate the RMS because there is not the same number of selected groups"));
    SelectNone(b, b);
    EXPECT_EQ(RMS(a, b), -1.0);
    EXPECT_TRUE(Shown("You must select the groups that will be included in the RMS calculation"));
}

} // namespace
} // namespace ormex::align_test
