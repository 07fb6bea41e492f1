// Side-chain placement on real structures: the cancel puts the residue back bit for bit,
// nothing outside the mutated side chain moves, the score is the clash and H-bond count of
// the plain searches, and a mutation there and back lands within the library's resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "core/frame_state.h"
#include "model/clash.h"
#include "model/geometry.h"
#include "model/hbond.h"
#include "modelling/pending_questions.h"
#include "modelling/placement.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "sidechain_fixture.h"

namespace ormex {
namespace {

using namespace sidechain_test;

class PlacementTest : public SidechainTest {};

// Every residue of lysozyme (all twenty kinds) turned into each target and cancelled: every
// coordinate, name, B-factor, occupancy, flag and count is back as it was, and no other
// group of the layer changed on the way.
TEST_F(PlacementTest, CancelRestoresEveryResidueExactly) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    const LayerRecord &L = PDB[0];
    std::set<u8> kinds;
    const char targets[] = {0, 'G', 'A', 'W', 'R', 'P', 'C'};
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (!IsPlaceableResidue(0, g)) continue;
        kinds.insert(L.groups[g]->kind);
        const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
        const ResidueSnapshot next =
            g + 1 < L.nbGroups ? ResidueSnapshot::Of(0, g + 1) : ResidueSnapshot{};
        for (char t : targets) {
            Point(0, g);
            MutateSidechain(static_cast<u8>(t), kBestRotamer);
            ASSERT_EQ(gMutateInProgress, 1);
            CancelMutation();
            EXPECT_EQ(gMutateInProgress, 0);
            EXPECT_TRUE(ResidueSnapshot::Of(0, g) == before)
                << "group " << g << " " << L.groups[g]->name << " -> " << (t ? t : '=');
        }
        if (g + 1 < L.nbGroups) {
            EXPECT_TRUE(ResidueSnapshot::Of(0, g + 1) == next) << "group " << g + 1;
        }
    }
    EXPECT_EQ(kinds.size(), 20u);
}

// A mutation only changes the mutated residue's side chain: its backbone, and every other
// group of the layer, keep their bytes.
TEST_F(PlacementTest, MutationTouchesNothingButTheSideChain) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const LayerRecord &L = PDB[0];
    std::vector<ResidueSnapshot> all;
    for (u16 g = 0; g < L.nbGroups; ++g)
        all.push_back(ResidueSnapshot::Of(0, g));
    const u16 g = 43; // Ile 44
    ASSERT_EQ(L.groups[g]->kind, 'I');
    Point(0, g);
    MutateSidechain('W', kBestRotamer);
    AcceptMutation();
    for (u16 k = 0; k < L.nbGroups; ++k) {
        if (k == g) continue;
        EXPECT_TRUE(ResidueSnapshot::Of(0, k) == all[k]) << "group " << k;
    }
    const GroupRecord &G = *L.groups[g];
    EXPECT_EQ(std::memcmp(G.coords(), all[g].coords.data(), 4 * 3 * sizeof(f64)), 0);
    EXPECT_EQ(std::string(G.name), "TRP");
    EXPECT_EQ(G.atomCount, 4 + 10);
    EXPECT_TRUE(G.flags & kGroupSideIncomplete);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(PDB[0].atoms[g][s].bfactor, all[g].bfactors[s]);
        EXPECT_EQ(std::string(PDB[0].atoms[g][s].name), all[g].names[s]);
    }
    for (u32 s = 4; s < G.atomCount; ++s)
        EXPECT_EQ(PDB[0].atoms[g][s].bfactor, kBfactorUnknown);
    // Bond lengths of the placed ring are those of the library: CB-CG near 1.5 A.
    EXPECT_NEAR(std::sqrt(Dist2(G.coords()[4], G.coords()[5])), 1.50, 0.05);
    EXPECT_NEAR(std::sqrt(Dist2(G.coords()[1], G.coords()[4])), 1.53, 0.05);
}

// After the backbone moved (the whole layer turned and shifted), a cancel puts the old side
// chain back on the moved backbone: the same motion applied to the original gives it.
TEST_F(PlacementTest, CancelAfterABackboneMoveFollowsTheBackbone) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    LayerRecord &L = PDB[0];
    const u16 g = 47; // Lys 48
    const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
    Point(0, g);
    MutateSidechain('F', kBestRotamer);
    // Turn the residue's backbone by 30 degrees about z and shift it.
    GroupRecord &G = *L.groups[g];
    f64 moved[4][3];
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < 3; ++c)
            moved[s][c] = G.coords()[s][c];
    zRot(0.5235987755982988, moved, 4);
    for (int s = 0; s < 4; ++s) {
        moved[s][0] += 3.0;
        for (int c = 0; c < 3; ++c)
            G.coords()[s][c] = moved[s][c];
    }
    CancelMutation();
    ASSERT_EQ(G.kind, 'K');
    f64 want[32][3];
    const u32 n = before.atomCount;
    for (u32 s = 0; s < n; ++s)
        for (int c = 0; c < 3; ++c)
            want[s][c] = before.coords[3 * s + c];
    zRot(0.5235987755982988, want, static_cast<i16>(n));
    for (u32 s = 0; s < n; ++s) {
        want[s][0] += 3.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(G.coords()[s][c], want[s][c], 1e-9) << "slot " << s;
    }
    EXPECT_EQ(std::string(G.name), "LYS");
    for (u32 s = 0; s < n; ++s)
        EXPECT_EQ(PDB[0].atoms[g][s].bfactor, before.bfactors[s]);
}

// The score is 2 x weighted bad contacts - H-bonds, as the plain searches (no spatial index)
// count them for the residue as placed.
TEST_F(PlacementTest, ScoreIsTheContactCountOfThePlainSearches) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    const LayerRecord &L = PDB[0];
    int checked = 0;
    for (u16 g = 0; g < L.nbGroups; g += 3) {
        if (!IsPlaceableResidue(0, g) || L.groups[g]->kind == 'G') continue;
        Point(0, g);
        const i16 score = MutateSidechain(0, kBestRotamer);
        i16 clash = 0;
        u16 found = 0;
        DetectClashForOneGroup(0, g, 0, L.nbGroups, nullptr, nullptr, &clash);
        DetectHbndsForOneGroup(0, g, 0, L.nbGroups, nullptr, nullptr, &found);
        EXPECT_EQ(score, 2 * clash - found) << "group " << g;
        // The best rotamer: no other rotamer of the block scores lower, and the placed one is
        // the first of the lowest.
        const u16 best = gMutation.currentRotamer;
        for (u16 r = 0; r < gMutation.rotamerCount; ++r) {
            gMutation.currentRotamer = r;
            const i32 s = getNextRotamer();
            EXPECT_GE(s, score) << "group " << g << " rotamer " << r;
            if (r < best) {
                EXPECT_GT(s, score) << "group " << g << " rotamer " << r;
            }
        }
        CancelMutation();
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// Glycine: no rotamer, score 0, four slots and one template hydrogen record.
TEST_F(PlacementTest, GlycineHasNoSideChain) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    Point(0, 0);
    EXPECT_EQ(MutateSidechain('G', kBestRotamer), 0);
    const GroupRecord &G = *PDB[0].groups[0];
    EXPECT_EQ(G.atomCount, 4);
    EXPECT_EQ(G.extraHydrogens, 1);
    EXPECT_EQ(G.kind, 'G');
    EXPECT_EQ(std::string(G.name), "GLY");
    CancelMutation();
    EXPECT_EQ(G.kind, 'M');
}

// There and back: mutate to another kind, accept, then back to the residue's own kind with
// the library rotamer closest to the observed side chain: the backbone keeps its bytes and
// the side chain lies within the library's resolution of the original.
TEST_F(PlacementTest, MutationRoundTripKeepsBackboneAndSideChain) {
    ASSERT_TRUE(LoadStructure(Fixture("1hel.pdb.gz")));
    const LayerRecord &L = PDB[0];
    int checked = 0, chi1Close = 0;
    for (u16 g = 0; g < L.nbGroups; ++g) {
        if (!IsPlaceableResidue(0, g)) continue;
        const u8 kind = L.groups[g]->kind;
        if (kind == 'G' || kind == 'A') continue;
        const ResidueSnapshot before = ResidueSnapshot::Of(0, g);
        const u16 n = static_cast<u16>(before.atomCount - 4);
        // The closest rotamer of the residue's own block.
        InitRotamerLib(kind, static_cast<i32>(L.groups[g]->flags));
        u16 closest = 0;
        f64 bestD = 1e300;
        for (u16 r = 0; r < gMutation.rotamerCount; ++r) {
            f64 pos[kTemplateDescriptors][3];
            const f64 *b = before.coords.data();
            ASSERT_TRUE(RotamerPositions(gMutation.firstAtom, r, n, b, b + 3, b + 6, pos));
            f64 d = 0;
            for (u16 k = 0; k < n; ++k)
                d += Dist2(pos[k], b + 3 * (4 + k));
            if (d < bestD) bestD = d, closest = r;
        }
        Point(0, g);
        MutateSidechain(kind == 'W' ? 'S' : 'W', kBestRotamer);
        AcceptMutation();
        Point(0, g);
        MutateSidechain(kind, closest);
        AcceptMutation();
        const GroupRecord &G = *L.groups[g];
        ASSERT_EQ(G.kind, kind);
        EXPECT_EQ(std::memcmp(G.coords(), before.coords.data(), 12 * sizeof(f64)), 0);
        f64 d = 0;
        for (u16 k = 0; k < n; ++k) {
            d += Dist2(G.coords()[4 + k], before.coords.data() + 3 * (4 + k));
            EXPECT_EQ(std::string(PDB[0].atoms[g][4 + k].name).substr(0, 3),
                      before.names[4 + k].substr(0, 3));
        }
        EXPECT_NEAR(d, bestD, 1e-9) << "group " << g;
        const f64 chiBefore = [&] {
            f64 xyz[8][3];
            for (int s = 0; s < 6; ++s)
                for (int c = 0; c < 3; ++c)
                    xyz[s][c] = before.coords[3 * s + c];
            return Dihedral(xyz[0], xyz[1], xyz[4], xyz[5]);
        }();
        if (AngleDiff(Chi(G, 1), chiBefore) <= 40.0) ++chi1Close;
        ++checked;
    }
    ASSERT_GT(checked, 80);
    // The library's rotamers cover the observed side chains: the closest one has chi1 within
    // 40 degrees nearly always.
    EXPECT_GE(chi1Close, checked * 95 / 100);
}

// CountBackboneClashForOneGroup on a hand-made pair: side-chain atoms within 2.195 A of the
// other group's N, CA, C, O or CB count; coincident atoms (squared distance at most 0.00025)
// and other atoms of the other group do not.
TEST_F(PlacementTest, BackboneClashCountTable) {
    struct Case {
        f64 offset; // distance of the side-chain atom from the partner's CA along x
        int partnerSlot;
        u16 want;
    } cases[] = {{2.0, 1, 1}, {2.19, 1, 1}, {2.2, 1, 0}, {0.01, 1, 0}, {2.0, 4, 1}, {2.0, 5, 0}};
    for (const Case &c : cases) {
        ResetAllGlobals();
        nbLayer = 0;
        ResetLayerInfos(0);
        ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
        LayerRecord &L = PDB[0];
        for (u16 g = 0; g < 2; ++g) {
            GroupRecord *G = NewGroupRecord(6);
            G->atomCount = 6;
            G->kind = 'S';
            for (int s = 0; s < 6; ++s)
                for (int k = 0; k < 3; ++k)
                    G->coords()[s][k] = 100.0 * (s + 1) + 10.0 * g; // far apart by default
            L.groups[g] = G;
            L.atoms[g] = static_cast<AtomRecord *>(std::calloc(6, sizeof(AtomRecord)));
        }
        L.nbGroups = 2;
        // Both CAs close (the 20 A pre-test), group 0's slot 5 near group 1's partner slot.
        for (int k = 0; k < 3; ++k) {
            L.groups[0]->coords()[1][k] = 0;
            L.groups[1]->coords()[1][k] = 1;
        }
        const f64 *p = L.groups[1]->coords()[c.partnerSlot];
        f64 *q = L.groups[0]->coords()[5];
        q[0] = p[0] + c.offset, q[1] = p[1], q[2] = p[2];
        EXPECT_EQ(CountBackboneClashForOneGroup(0, 0, 0, 2), c.want)
            << c.offset << " slot " << c.partnerSlot;
    }
}

// The tool strip's text: "R: i/n  s: score  p: probability class/ss", or the short form for
// a library without probabilities.
TEST_F(PlacementTest, ScoreTextForms) {
    const std::string path = ::testing::TempDir() + "/placement_score_text.aa";
    {
        std::ofstream f(path, std::ios::binary);
        char header[64];
        std::snprintf(header, sizeof header, "%6d%22s%3d %d", 9, "", 350, 3);
        f << header << "\n1.458,0,0\n0,0,0\n-0.551,0,-1.420\n";
        f << "S   c 50\n 1,0,0\n 2,0,0\n";
        f << "S   c 32\n 1,0,0\n 2,0,0\n";
        f << "S   c 18\n 1,0,0\n 2,0,0\n";
    }
    FreeRotoLib();
    ASSERT_EQ(LoadRotoLibFile(path.c_str()), kRotolibOK);
    ResetLayerInfos(0);
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    GroupRecord *G = NewGroupRecord(6);
    G->atomCount = 6;
    G->kind = 'S';
    PDB[0].groups[0] = G;
    PDB[0].atoms[0] = static_cast<AtomRecord *>(std::calloc(6, sizeof(AtomRecord)));
    PDB[0].nbGroups = 1;
    nbLayer = 0; // the residue being placed is found (its block gives the probability)
    gMutation = MutationState{};
    gMutation.rotamerCount = 3;
    gMutation.currentRotamer = 2;
    gMutation.score = -2;
    gNbDecimals = 2;
    gMutateInProgress = 1;
    DoShowMutationScore();
    EXPECT_STREQ(gAnswerString, "R: 3/3  s: -2  p: 0.18 c/c");
    FreeRotoLib();
    std::remove(path.c_str());
    DoShowMutationScore();
    EXPECT_STREQ(gAnswerString, "rotamer 3/3  score: -2");
    gMutateInProgress = 0;
    gAnswerString[0] = 0;
    DoShowMutationScore();
    EXPECT_STREQ(gAnswerString, "");
}

// A residue whose block has no rotamer is refused with a note and stays as it is.
TEST_F(PlacementTest, EmptyBlockRefusesWithANote) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    const ResidueSnapshot before = ResidueSnapshot::Of(0, 0);
    rotamer['W' - 'A'][0].count = 0;
    rotamer['W' - 'A'][1].count = 0;
    rotamer['W' - 'A'][2].count = 0;
    Point(0, 0);
    EXPECT_EQ(MutateSidechain('W', kBestRotamer), 0);
    EXPECT_EQ(gMutateInProgress, 0);
    EXPECT_TRUE(ResidueSnapshot::Of(0, 0) == before);
    ASSERT_FALSE(headless::Messages().empty());
    EXPECT_NE(headless::Messages().back().find("no rotamer of TRP"), std::string::npos);
}

// The question about a pending mutation names the residue as it was, then as it is now (it
// once named the new residue twice, the group already carrying it), each as the name and the
// first four characters of the residue number.
TEST_F(PlacementTest, TheMutationQuestionNamesTheOldAndTheNewResidue) {
    ASSERT_TRUE(LoadStructure(Fixture("1ubi.pdb.gz")));
    u16 g = 0;
    while (g < PDB[0].nbGroups && std::string(PDB[0].groups[g]->name) != "ASP")
        ++g;
    ASSERT_LT(g, PDB[0].nbGroups);
    const std::string number = std::string(PDB[0].groups[g]->resNum).substr(0, 4);
    ASSERT_EQ(number.size(), 4u);
    headless::SetMessageStream(nullptr);
    for (char target : {'W', '\0'}) {
        Point(0, g);
        MutateSidechain(static_cast<u8>(target), kBestRotamer);
        ASSERT_EQ(gMutateInProgress, 1);
        headless::AnswerAlert(2, 197);
        EXPECT_EQ(askIfCancelMutation(), 2);
        const std::string now = target == 'W' ? "TRP" : "ASP";
        ASSERT_FALSE(headless::Messages().empty());
        EXPECT_EQ(headless::Messages().back(),
                  "Mutation   ASP" + number + now + number + " -> Cancel");
        CancelMutation();
    }
}

} // namespace
} // namespace ormex
