// The bond-rotation tool's engine and the naming conventions on real residues: turning a
// torsion there and back, the cancel of a rotation (also after phi and psi were turned), the
// accept, and the exchange of equivalent atoms named against the convention.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fileutil.h"
#include "core/frame_state.h"
#include "model/torsion.h"
#include "modelling/bond_rotation.h"
#include "modelling/naming.h"
#include "modelling/placement.h"
#include "modelling/scores.h"
#include "modelling/tools_state.h"
#include "modelling/torsion_tool.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class TorsionToolTest : public SidechainTest {};

constexpr f64 kDeg = M_PI / 180.0;

// Every chi of every residue of lysozyme turned by +a then -a: every atom back within
// 1e-9 A; the chi itself moved by a; the atoms upstream of the bond never moved.
TEST_F(TorsionToolTest, TurningThereAndBackReturnsEveryAtom) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    const LayerRecord &L = PDB[0];
    int turned = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        GroupRecord &G = *L.groups[g];
        for (u16 n = 1; n <= ChiCount(G.kind); ++n) {
            if (std::isnan(Chi(G, n))) continue;
            const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
            const u16 axis = n == 1 ? 1 : static_cast<u16>(n + 2);
            const u16 first = n == 1 ? 4 : static_cast<u16>(n + 3);
            const f64 chi0 = Chi(G, n);
            rotateBond(0, g, axis, first, 73.0 * kDeg);
            EXPECT_NEAR(AngleDiff(Chi(G, n), chi0), 73.0, 1e-6) << G.name << " chi" << n;
            // Atoms up to the bond's far end stay put; for an isoleucine's chi2, CG2 too.
            for (u32 s = 0; s <= first; ++s)
                EXPECT_EQ(std::memcmp(G.coords()[s], &before.coords[3 * s], 24), 0);
            if (G.kind == 'I' && n == 2) {
                EXPECT_EQ(std::memcmp(G.coords()[6], &before.coords[18], 24), 0);
            }
            rotateBond(0, g, axis, first, -73.0 * kDeg);
            for (u32 s = 0; s < G.atomCount; ++s)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(G.coords()[s][c], before.coords[3 * s + c], 1e-9)
                        << G.name << " chi" << n << " slot " << s;
            ++turned;
        }
    }
    EXPECT_GT(turned, 150);
}

// A rotation cancelled puts the residue back bit for bit; after phi and psi were turned too,
// the backbone and the chain after it come back and the side chain sits on them as before.
TEST_F(TorsionToolTest, CancelPutsTheResidueBack) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const LayerRecord &L = PDB[0];
    const u16 g = 47; // Lys 48, four chi angles
    GroupRecord &G = *L.groups[g];
    ASSERT_EQ(G.kind, 'K');
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    BeginResidueTorsion(0, g);
    EXPECT_EQ(gTorsionInProgress, 1);
    EXPECT_EQ(gTorsion.nbTorsions, 4);
    rotateBond(0, g, 1, 4, 40 * kDeg);
    rotateBond(0, g, 6, 7, -25 * kDeg);
    CancelTorsion();
    EXPECT_EQ(gTorsionInProgress, 0);
    EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before);

    const ResidueSnapshot after = ResidueSnapshot::Of(0, g + 5);
    BeginResidueTorsion(0, g);
    rotateBond(0, g, 1, 4, 40 * kDeg);
    rotatePhi(0, g, 0, 20 * kDeg);
    rotatePsi(0, g, 0, -30 * kDeg);
    gTorsion.backboneChanged = 1;
    CancelTorsion();
    const ResidueSnapshot back = ResidueSnapshot::Of(0, g);
    for (std::size_t i = 0; i < before.coords.size(); ++i)
        EXPECT_NEAR(back.coords[i], before.coords[i], 1e-9) << i;
    const ResidueSnapshot later = ResidueSnapshot::Of(0, g + 5);
    for (std::size_t i = 0; i < after.coords.size(); ++i)
        EXPECT_NEAR(later.coords[i], after.coords[i], 1e-9) << i;
}

// With the digit key of a chi held, the strip shows that chi as "torsion: <value>" and the
// degree sign as the strip's Latin-1 font draws it (one byte 0xB0, as every angle text).
TEST_F(TorsionToolTest, TheStripShowsTheHeldChiWithTheDegreeSignOfItsFont) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    GroupRecord &G = *PDB[0].groups[47]; // Lys 48
    BeginResidueTorsion(0, 47);
    headless::QueueHoldKey('1', 100);
    DoShowTorsionScore();
    char expected[64];
    DBL2Str(Chi(G, 1), expected, static_cast<u16>(gNbDecimals));
    EXPECT_EQ(std::string(gAnswerString), std::string("torsion: ") + expected + " \xB0");
    EXPECT_EQ(std::string(gAnswerString).find("\xC2"), std::string::npos);
    CancelTorsion();
}

// Accepting keeps the new angles; only the atoms that moved lose their B-factor.
TEST_F(TorsionToolTest, AcceptMarksOnlyMovedAtoms) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const u16 g = 47;
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    BeginResidueTorsion(0, g);
    rotateBond(0, g, 6, 7, 60 * kDeg); // chi3: moves CE and NZ
    AcceptTorsion();
    EXPECT_EQ(gTorsionInProgress, 0);
    const AtomRecord *A = PDB[0].atoms[g];
    for (u32 s = 0; s < 8; ++s)
        EXPECT_EQ(A[s].bfactor, before.bfactors[s]) << s;
    EXPECT_EQ(A[7].bfactor, before.bfactors[7]);
    EXPECT_EQ(A[8].bfactor, kBfactorUnknown);
    EXPECT_TRUE(PDB[0].groups[g]->flags & kGroupSideIncomplete);
}

// Alanine, glycine and proline have no chi: only phi and psi can be turned.
TEST_F(TorsionToolTest, ChiCountsByKind) {
    const struct {
        u8 kind;
        u16 chis;
    } table[] = {{'A', 0}, {'G', 0}, {'P', 0}, {'C', 1}, {'S', 1}, {'T', 1}, {'V', 1}, {'D', 2},
                 {'F', 2}, {'H', 2}, {'I', 2}, {'L', 2}, {'N', 2}, {'W', 2}, {'Y', 2}, {'E', 3},
                 {'M', 3}, {'Q', 3}, {'K', 4}, {'R', 5}, {'X', 0}, {127, 0}};
    for (const auto &t : table)
        EXPECT_EQ(ChiCount(t.kind), t.chis) << t.kind;
}

// The naming conventions: every Asp, Glu, Phe, Tyr, Arg and Val of two structures, brought
// to the convention first, is left alone by a second pass; with its equivalent atoms
// exchanged it is put back exactly, with the result that says whether H-bonds changed.
TEST_F(TorsionToolTest, NamingConventionFixesSwappedPairsAndLeavesCorrectOnes) {
    struct Swap {
        u8 kind;
        int a, b, c, d; // exchanged pairs (c, d: -1 none)
        u8 result;
    } swaps[] = {{'D', 6, 7, -1, -1, 1}, {'E', 7, 8, -1, -1, 1},  {'F', 6, 7, 8, 9, 0},
                 {'Y', 6, 7, 8, 9, 0},   {'R', 9, 10, -1, -1, 1}, {'V', 5, 6, -1, -1, 0}};
    for (const char *entry : {"1hel.pdb.gz", "1ubi.pdb.gz"}) {
        ResetToStartState();
        ASSERT_TRUE(LoadStructure(Fixture(entry)));
        const LayerRecord &L = PDB[0];
        u16 first = 0;
        FixNamingConvention(0, &first);
        u16 second = 0;
        EXPECT_EQ(FixNamingConvention(0, &second), 0u);
        EXPECT_EQ(second, 0);
        for (u16 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            for (const Swap &s : swaps) {
                if (G.kind != s.kind) continue;
                const ResidueSnapshot right = ResidueSnapshot::Of(0, g);
                u16 count = 0;
                EXPECT_EQ(CheckNamingConvention(0, g, &count), 0);
                EXPECT_EQ(count, 0);
                auto exchange = [&](int a, int b) {
                    for (int c = 0; c < 3; ++c)
                        std::swap(G.coords()[a][c], G.coords()[b][c]);
                };
                exchange(s.a, s.b);
                if (s.c >= 0) exchange(s.c, s.d);
                EXPECT_EQ(CheckNamingConvention(0, g, &count), s.result) << G.name << g;
                EXPECT_EQ(count, 1) << G.name << g;
                EXPECT_TRUE(ResidueSnapshot::Of(0, g) == right) << G.name << g;
            }
        }
    }
}

// An arginine whose side chain stops at CZ (NH1 and NH2 unknown) is left alone.
TEST_F(TorsionToolTest, IncompleteArginineIsLeftAlone) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const LayerRecord &L = PDB[0];
    u16 g = 0;
    while (g < L.nbGroups && L.groups[g]->kind != 'R')
        ++g;
    ASSERT_LT(g, L.nbGroups);
    GroupRecord &G = *L.groups[g];
    // Turn NH1 and NH2 to the wrong side, then forget NH2.
    rotateBond(0, g, 7, 8, 180 * kDeg);
    for (int c = 0; c < 3; ++c)
        G.coords()[10][c] = kUndefinedCoord;
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    u16 count = 0;
    EXPECT_EQ(CheckNamingConvention(0, g, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before);
}

} // namespace
} // namespace ormex
