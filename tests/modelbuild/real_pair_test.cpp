// The model builder on a real pair: yeast cytochrome c (d1cih__) built on the horse-family
// cytochrome c d1m60a_ (about 60 % identity) after the sequence alignment of the raw
// sequence onto the template. The model is checked against the target's crystal structure
// and for validity: it saves and reads back identical, its consecutive residues join as
// peptides, and no two atoms of residues that are not neighbours overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/hbond_grid.h"
#include "model/pdbwrite_output.h"
#include "modelbuild/model_builder.h"
#include "modelbuild_fixture.h"

namespace ormex::align_test {
namespace {

class RealPair : public ModelBuildTest {
  protected:
    i16 tpl = -1, raw = -1;
    void SetUp() override {
        ModelBuildTest::SetUp();
        ASSERT_TRUE(LoadPair(Fixture("modelbuild/d1m60a_.pdb.gz"),
                             Fixture("modelbuild/d1cih__.pdb.gz"), &tpl, &raw));
    }
};

double Distance(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(RealPair, ModelLiesOnTheTargetsCrystalStructure) {
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    // the CA of every built residue against the crystal's, superposed
    std::vector<Vec3> model, truth;
    for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
        const GroupRecord *G = PDB[raw].groups[g];
        if (IsUndefinedCoord(G->coords()[1]) || !crystal.count(ResidueKey(raw, g))) continue;
        model.push_back({G->coords()[1][0], G->coords()[1][1], G->coords()[1][2]});
        truth.push_back(crystal[ResidueKey(raw, g)].xyz[1]);
    }
    ASSERT_GT(model.size(), 95u) << "nearly every residue of the 108 is built";
    const double rmsd = SuperposedRmsd(truth, model);
    EXPECT_LT(rmsd, 1.5) << "a homologous cytochrome c places the CA within about 1 A";
    // the unaligned N-terminal residues of the yeast protein are gone, nothing else
    EXPECT_LE(PDB[raw].nbGroups, 108);
    EXPECT_GE(PDB[raw].nbGroups, 100);
}

TEST_F(RealPair, ModelIsAValidStructure) {
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    AttributeBfactor(tpl, raw);
    const LayerRecord &M = PDB[raw];
    // consecutive built residues join as peptides unless the alignment breaks the chain
    u32 joined = 0, breaks = 0;
    for (u32 g = 1; g < M.nbGroups; ++g) {
        const f64 *C = M.groups[g - 1]->coords()[2], *N = M.groups[g]->coords()[0];
        if (IsUndefinedCoord(C) || IsUndefinedCoord(N)) continue;
        const double d = Distance(C, N);
        if (d < 1.5)
            ++joined;
        else
            ++breaks;
        EXPECT_GT(d, 1.2) << g;
    }
    EXPECT_GT(joined, 90u);
    EXPECT_LE(breaks, 3u) << "only where the alignment deletes template residues";
    // every break the build lists lies at a true gap of the alignment: target residues without
    // a template between the two, or template residues left out between their partners
    const std::vector<std::pair<u16, u16>> listed = ModelChainBreaks(raw);
    EXPECT_GE(listed.size(), breaks);
    for (auto [a, b] : listed) {
        const u16 ca = M.groups[a]->alignColumn, cb = M.groups[b]->alignColumn;
        u32 ta = 0, tb = 0;
        for (u32 g = 0; g < PDB[tpl].nbGroups; ++g) {
            if (PDB[tpl].groups[g]->alignColumn == ca) ta = g;
            if (PDB[tpl].groups[g]->alignColumn == cb) tb = g;
        }
        EXPECT_TRUE(b > a + 1 || tb != ta + 1) << "break " << a << "-" << b << " is no gap";
    }
    EXPECT_EQ(Shown("chain break"), !listed.empty()) << "the build lists its breaks";
    // no overlapping atoms between residues that are not neighbours
    u32 overlaps = 0;
    for (u32 a = 0; a < M.nbGroups; ++a)
        for (u32 b = a + 2; b < M.nbGroups; ++b)
            for (u32 s = 0; s < M.groups[a]->atomCount; ++s)
                for (u32 t = 0; t < M.groups[b]->atomCount; ++t) {
                    const f64 *p = M.groups[a]->coords()[s], *q = M.groups[b]->coords()[t];
                    if (!IsUndefinedCoord(p) && !IsUndefinedCoord(q) && Distance(p, q) < 1.0) {
                        ++overlaps;
                        ADD_FAILURE() << M.groups[a]->name << M.groups[a]->resNum << " slot " << s
                                      << " and " << M.groups[b]->name << M.groups[b]->resNum
                                      << " slot " << t << ": " << Distance(p, q) << " A";
                    }
                }
    EXPECT_EQ(overlaps, 0u);
    // saved and read back: the same residues, atoms and coordinates
    const std::string path = ::testing::TempDir() + "model_" + std::to_string(::getpid()) + ".pdb";
    std::remove(path.c_str());
    ASSERT_EQ(pdb_Output(raw, path.c_str(), 1, 0, 0, 0), 0u);
    ASSERT_EQ(LoadEntry(path), 1);
    const LayerRecord &R = PDB[nbLayer];
    u32 compared = 0;
    u32 r = 0;
    for (u32 g = 0; g < M.nbGroups; ++g) {
        const GroupRecord *G = M.groups[g];
        if (IsUndefinedCoord(G->coords()[1])) continue;
        ASSERT_LT(r, R.nbGroups);
        const GroupRecord *H = R.groups[r++];
        EXPECT_STREQ(G->name, H->name);
        for (u32 s = 0; s < G->atomCount && s < H->atomCount; ++s) {
            if (IsUndefinedCoord(G->coords()[s])) continue;
            EXPECT_LT(Distance(G->coords()[s], H->coords()[s]), 0.001) << g << " " << s;
            EXPECT_EQ(M.atoms[g][s].bfactor, R.atoms[r - 1][s].bfactor) << g << " " << s;
            ++compared;
        }
    }
    EXPECT_GT(compared, 700u);
    std::remove(path.c_str());
}

// The build keeps one grid of the model for its side-chain searches and updates it as
// residues are placed; a grid built for every search gives the same model, atom for atom.
TEST_F(RealPair, OneGridKeptOverTheBuildGivesTheSameModel) {
    struct Slot {
        std::string name;
        u16 kind;
        std::vector<f64> xyz;
    };
    auto build = [&](bool shared) {
        LayerGridSession::SetEnabled(shared);
        EXPECT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
        LayerGridSession::SetEnabled(true);
        std::vector<Slot> model;
        const LayerRecord &M = PDB[raw];
        for (u32 g = 0; g < M.nbGroups; ++g) {
            const GroupRecord *G = M.groups[g];
            model.push_back(
                {G->name, G->kind,
                 std::vector<f64>(&G->coords()[0][0], &G->coords()[0][0] + 3u * AtomsOf(*G))});
        }
        return model;
    };
    const std::vector<Slot> oneOff = build(false);
    TearDown();
    SetUp();
    const std::vector<Slot> kept = build(true);
    ASSERT_EQ(kept.size(), oneOff.size());
    u32 completed = 0;
    for (std::size_t g = 0; g < kept.size(); ++g) {
        EXPECT_EQ(kept[g].name, oneOff[g].name) << g;
        EXPECT_EQ(kept[g].xyz, oneOff[g].xyz) << g;
        completed += kept[g].xyz.size() > 12;
    }
    EXPECT_GT(completed, 60u) << "most residues have a side chain to compare";
}

} // namespace
} // namespace ormex::align_test
