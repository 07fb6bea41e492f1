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

#include "align/align_fixture.h"
#include "align/columns.h"
#include "align/kabsch.h"
#include "align/matrix.h"
#include "align/msf.h"
#include "align/pairwise.h"
#include "model/pdbwrite_output.h"
#include "model/rotolib.h"
#include "modelbuild/model_builder.h"
#include "settings/settings.h"

namespace ormex::align_test {
namespace {

class RealPair : public AlignTest {
  protected:
    i16 tpl = -1, raw = -1;
    std::map<std::string, Vec3> crystalCA; // by residue number
    void SetUp() override {
        AlignTest::SetUp();
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
        LoadDefaultWeightMatrix();
        gBuildInsertedLoopsModel = gBuildDeletetedLoopsModel = 0;
        ASSERT_EQ(LoadEntry(Fixture("modelbuild/d1m60a_.pdb.gz")), 1);
        tpl = nbLayer;
        ASSERT_EQ(LoadEntry(Fixture("modelbuild/d1cih__.pdb.gz")), 1);
        raw = nbLayer;
        for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
            const GroupRecord *G = PDB[raw].groups[g];
            if (IsAminoAcidKind(G->kind) && G->atomCount > 1)
                crystalCA[G->resNum] = {G->coords()[1][0], G->coords()[1][1], G->coords()[1][2]};
        }
        ResetAlignPos(tpl);
        DoMoveStructToRaw(raw);
        ResetAlignPos(raw);
        u16 blocks = 0;
        AlignSeq(tpl, raw, -1, &blocks);
        gAlignRefSeq = tpl;
    }
    void TearDown() override {
        FreeRotoLib();
        AlignTest::TearDown();
    }
};

double Distance(const f64 *a, const f64 *b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(RealPair, ModelLiesOnTheTargetsCrystalStructure) {
    ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
    // the CA of every built residue against the crystal's, superposed
    std::vector<Vec3> model, crystal;
    for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
        const GroupRecord *G = PDB[raw].groups[g];
        if (IsUndefinedCoord(G->coords()[1]) || !crystalCA.count(G->resNum)) continue;
        model.push_back({G->coords()[1][0], G->coords()[1][1], G->coords()[1][2]});
        crystal.push_back(crystalCA[G->resNum]);
    }
    ASSERT_GT(model.size(), 95u) << "nearly every residue of the 108 is built";
    const KabschFit fit = Kabsch(crystal, model);
    double sum = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        Vec3 p{};
        for (int r = 0; r < 3; ++r) {
            p[r] = fit.ca[r];
            for (int c = 0; c < 3; ++c)
                p[r] += fit.R[r][c] * (model[i][c] - fit.cb[c]);
        }
        for (int k = 0; k < 3; ++k)
            sum += (p[k] - crystal[i][k]) * (p[k] - crystal[i][k]);
    }
    const double rmsd = std::sqrt(sum / static_cast<double>(model.size()));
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

} // namespace
} // namespace ormex::align_test
