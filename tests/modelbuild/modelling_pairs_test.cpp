// The modelling benchmark over ten target/template pairs of the public data (cytochromes c
// and lactate/malate dehydrogenases, 34-60 % identity by needle): each target's raw sequence
// is aligned onto its template, the model built (breaks and gaps closed by loops) and
// compared with the target's crystal structure: the CA RMSD over the built residues after
// superposition, and the fraction of side chains whose chi1 lies within 40 degrees of the
// crystal's. The figures held below are those of docs/model-building.md; with ORMEX_MODEL_OUT set
// the models are written there for tools/modelling_benchmark.sh, which compares them with TM-align.
// With ORMEX_MODEL_LOOPS=0 the models are built without loops (the templates' copies, breaks and
// gaps left open) for that comparison, and the held figures, which are those of the models with
// loops, are not checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "align/align_select.h"
#include "align/raw_fit.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/pdbwrite_output.h"
#include "model/torsion.h"
#include "modelbuild/loop_scoring.h"
#include "modelbuild/model_builder.h"
#include "modelbuild_fixture.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"

namespace ormex::align_test {
namespace {

struct Pair {
    const char *target, *templ;
    double maxRmsd; // CA RMSD over the built residues, A
    double minChi1; // fraction of side chains with chi1 within 40 degrees
};

double Torsion(const std::vector<Vec3> &p) {
    return torchk(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2],
                  p[3][0], p[3][1], p[3][2]);
}

// N, CA, CB and the gamma atom of a residue with a chi1 (none for a missing atom).
std::vector<Vec3> ChiAtoms(u8 kind, const std::vector<Vec3> &xyz) {
    if (xyz.size() < 6 || kind == 'A' || kind == 'G') return {};
    std::vector<Vec3> p;
    for (int s : {0, 1, 4, 5}) {
        if (xyz[s][0] >= kUndefinedLimit) return {};
        p.push_back(xyz[s]);
    }
    return p;
}

std::vector<Vec3> Slots(const GroupRecord *G) {
    std::vector<Vec3> xyz;
    for (u32 s = 0; s < G->atomCount; ++s)
        xyz.push_back({G->coords()[s][0], G->coords()[s][1], G->coords()[s][2]});
    return xyz;
}

class ModellingPairs : public ModelBuildTest {};

std::string Entry(const std::string &name) {
    const std::string base = std::string(ORMEX_SHARED_DATA) + "/examples/";
    return base + (name[0] == 'd' ? "cytochromes/" : "ldh/") + name + ".pdb.gz";
}

const Pair kPairs[] = {{"d1cih__", "d1m60a_", 1.26, 0.56}, {"d1yeb__", "d2pcbb_", 0.80, 0.60},
                       {"d1crj__", "d1lfma_", 0.65, 0.74}, {"d1m60a_", "d1csu__", 1.24, 0.46},
                       {"d1lfma_", "d1kyow_", 0.81, 0.67}, {"1bdm_A", "1b8p_A", 0.99, 0.69},
                       {"1b8p_A", "1bdm_A", 1.39, 0.66},   {"1civ_A", "1b8p_A", 1.46, 0.52},
                       {"1civ_A", "1bdm_A", 1.65, 0.54},   {"1ceq_A", "1a5z_A", 1.91, 0.60}};

TEST_F(ModellingPairs, ModelsLieOnTheirTargets) {
    const auto &pairs = kPairs;
    if (!std::filesystem::exists(Entry("d1cih__"))) GTEST_SKIP() << "no public data";
    const char *out = std::getenv("ORMEX_MODEL_OUT");
    const char *loopsSetting = std::getenv("ORMEX_MODEL_LOOPS");
    const bool loops = !(loopsSetting && std::string(loopsSetting) == "0");
    for (const Pair &p : pairs) {
        // the model as the builder makes it: breaks and gaps closed by loops
        StartAgain(loops);
        i16 tpl = -1, raw = -1;
        ASSERT_TRUE(LoadPair(Entry(p.templ), Entry(p.target), &tpl, &raw)) << p.target;
        ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0) << p.target;
        std::vector<Vec3> model, truth;
        u32 chiSeen = 0, chiClose = 0;
        for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
            const GroupRecord *G = PDB[raw].groups[g];
            auto it = crystal.find(ResidueKey(raw, g));
            if (it == crystal.end() || (G->flags & (kGroupHHT | kGroupOXT)) || G->atomCount < 2 ||
                IsUndefinedCoord(G->coords()[1]))
                continue;
            model.push_back({G->coords()[1][0], G->coords()[1][1], G->coords()[1][2]});
            truth.push_back(it->second.xyz[1]);
            const std::vector<Vec3> mine = ChiAtoms(G->kind, Slots(G));
            const std::vector<Vec3> theirs = ChiAtoms(it->second.kind, it->second.xyz);
            if (mine.empty() || theirs.empty()) continue;
            ++chiSeen;
            double d = std::fabs(Torsion(mine) - Torsion(theirs));
            if (d > 180) d = 360 - d;
            chiClose += d <= 40;
        }
        ASSERT_GT(model.size(), 10u) << p.target;
        const double rmsd = SuperposedRmsd(truth, model);
        const double chi1 = chiSeen ? static_cast<double>(chiClose) / chiSeen : 0;
        std::printf("%s on %s: %zu of %zu residues built, CA RMSD %.2f A, chi1 within 40: %.2f, "
                    "%zu chain breaks left\n",
                    p.target, p.templ, model.size(), crystal.size(), rmsd, chi1,
                    ModelChainBreaks(raw).size());
        if (out) {
            const std::string path = std::string(out) + "/" + p.target + "_on_" + p.templ + ".pdb";
            std::remove(path.c_str());
            EXPECT_EQ(pdb_Output(raw, path.c_str(), 1, 0, 0, 0), 0u);
        }
        if (!loops) continue;
        // with the loops, no two heavy atoms closer than 2.0 A (the side chains, a peptide
        // unit turned or a loop rebuilt clear them) and every residue between the model's
        // first and last built ones built (a one-residue insertion too)
        for (const CloseContact &k : ModelCloseContacts(raw))
            ADD_FAILURE() << p.target << " on " << p.templ << ": "
                          << PDB[raw].groups[k.group1]->name << PDB[raw].groups[k.group1]->resNum
                          << " slot " << k.slot1 << " - " << PDB[raw].groups[k.group2]->name
                          << PDB[raw].groups[k.group2]->resNum << " slot " << k.slot2 << ": "
                          << k.distance << " A";
        EXPECT_TRUE(ModelChainBreaks(raw).empty()) << p.target << " on " << p.templ;
        EXPECT_LE(rmsd, p.maxRmsd) << p.target << " on " << p.templ;
        EXPECT_GE(chi1, p.minChi1) << p.target << " on " << p.templ;
    }
}

// The ATOM and HETATM records of a PDB file.
std::vector<std::string> AtomRecords(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("ATOM", 0) == 0 || l.rfind("HETATM", 0) == 0) out.push_back(l);
    return out;
}

// The template residue in the model residue's column: one of the same type with every
// side-chain atom placed, the model residue still on the template's CA.
const GroupRecord *IdenticalTemplateResidue(i16 tpl, const GroupRecord *G) {
    const LayerRecord &T = PDB[tpl];
    for (u32 t = 0; t < T.nbGroups; ++t) {
        const GroupRecord *S = T.groups[t];
        if (S->alignColumn != G->alignColumn) continue;
        if (S->kind != G->kind || S->atomCount != G->atomCount) return nullptr;
        for (u32 a = 0; a < S->atomCount; ++a)
            if (IsUndefinedCoord(S->coords()[a])) return nullptr;
        if (IsUndefinedCoord(G->coords()[1])) return nullptr;
        f64 d = 0;
        for (int k = 0; k < 3; ++k)
            d += std::fabs(G->coords()[1][k] - S->coords()[1][k]);
        return d < 1e-6 ? S : nullptr;
    }
    return nullptr;
}

// Both routes a target reaches the builder, as the user takes them, for the modelling
// benchmark (tools/modelling_benchmark.sh compares the models with TM-align): the target's
// sequence written as a FASTA file and loaded as the raw sequence (KeldaModel > Load Raw
// Sequence), fitted onto the template (Fit > Fit Raw Sequence); and the target structure
// moved into the raw-sequence place (Move Current Layer into Raw Sequence) and fitted the same
// way. With ORMEX_MODEL_TARGET set only the pairs of that target are built. Both
// build with both loop options and the scoring the program installs (the loops ranked by
// their force-field energy). For each model it prints the identical residues whose chi1
// stays within 5 degrees of the template's, the heavy-atom pairs closer than 2.0 A, and
// whether the model saved and reopened saves the same records. It holds that both routes give
// the same model, that each model reopens record for record, that 95 % of the identical
// residues keep the template's chi1 and the number of close pairs left.
TEST_F(ModellingPairs, BothRoutesForTheBenchmark) {
    if (!std::filesystem::exists(Entry("d1cih__"))) GTEST_SKIP() << "no public data";
    const char *out = std::getenv("ORMEX_MODEL_OUT");
    if (!out) GTEST_SKIP() << "ORMEX_MODEL_OUT names the folder of the models";
    const char *only = std::getenv("ORMEX_MODEL_TARGET");
    size_t closeByRoute[2] = {0, 0};
    for (const Pair &p : kPairs) {
        if (only && std::string(only) != p.target) continue;
        // the atoms of the FASTA route's model (name, residue name, position), which the
        // moved structure's must repeat: the residue numbers and chain ids alone differ
        std::vector<std::string> fastaAtoms;
        for (const bool fasta : {true, false}) {
            StartAgain();
            InstallLoopScoringFunctions();
            i16 tpl = -1, raw = -1;
            if (fasta) {
                ASSERT_GE(LoadEntry(Entry(p.target)), 1);
                std::string seq;
                for (u32 g = 0; g < PDB[nbLayer].nbGroups; ++g) {
                    const GroupRecord *G = PDB[nbLayer].groups[g];
                    if (IsAminoAcidKind(G->kind) && !(G->flags & (kGroupHHT | kGroupOXT)))
                        seq += static_cast<char>(G->kind);
                }
                DestroyLayer(nbLayer);
                ResetLayerInfos(nbLayer);
                --nbLayer;
                const std::string file = std::string(out) + "/" + p.target + ".fasta";
                {
                    std::ofstream f(file);
                    f << ">" << p.target << "\n" << seq << "\n";
                }
                ASSERT_TRUE(LoadSequenceFileOnto(Entry(p.templ), file, &tpl, &raw)) << file;
            } else {
                ASSERT_TRUE(LoadPair(Entry(p.templ), Entry(p.target), &tpl, &raw, true))
                    << p.target;
            }
            ASSERT_EQ(AverageBackbone(static_cast<u16>(tpl), static_cast<u16>(raw)), 0);
            u32 identical = 0, kept = 0;
            for (u32 g = 0; g < PDB[raw].nbGroups; ++g) {
                const GroupRecord *G = PDB[raw].groups[g];
                if (!IsAminoAcidKind(G->kind) || (G->flags & (kGroupHHT | kGroupOXT)) ||
                    G->atomCount < 6)
                    continue;
                const GroupRecord *S = IdenticalTemplateResidue(tpl, G);
                if (!S) continue;
                ++identical;
                const std::vector<Vec3> mine = ChiAtoms(G->kind, Slots(G));
                const std::vector<Vec3> theirs = ChiAtoms(S->kind, Slots(S));
                if (mine.empty() || theirs.empty()) continue;
                double d = std::fabs(Torsion(mine) - Torsion(theirs));
                if (d > 180) d = 360 - d;
                kept += d <= 5.0;
            }
            const size_t close = ModelCloseContacts(raw).size();
            closeByRoute[fasta ? 0 : 1] += close;
            const std::string name = std::string(out) + "/" + p.target + "_on_" + p.templ +
                                     (fasta ? "_fasta" : "_moved");
            const std::string saved = name + ".pdb", again = name + ".again.pdb";
            std::remove(saved.c_str());
            std::remove(again.c_str());
            ASSERT_EQ(pdb_Output(raw, saved.c_str(), 1, 0, 0, 0), 0u);
            const i16 before = nbLayer;
            ASSERT_EQ(LoadPdbLayers(saved.c_str(), nullptr, 0), 1);
            ASSERT_EQ(pdb_Output(static_cast<i16>(before + 1), again.c_str(), 1, 0, 0, 0), 0u);
            const bool same = AtomRecords(saved) == AtomRecords(again);
            if (same) std::remove(again.c_str()); // a different one is kept to be looked at
            std::vector<std::string> atoms;
            for (const std::string &l : AtomRecords(saved))
                atoms.push_back(l.substr(12, 8) + l.substr(30, 24));
            if (fasta)
                fastaAtoms = atoms;
            else
                EXPECT_TRUE(atoms == fastaAtoms)
                    << p.target << " on " << p.templ << ": the two routes give different models";
            // every model saves and reopens record for record; the identical residues keep
            // the template's chi1 (an observed side chain moves only out of a close contact)
            EXPECT_TRUE(same) << p.target << " on " << p.templ;
            EXPECT_GE(kept * 100, identical * 95u) << p.target << " on " << p.templ;
            std::printf("%s on %s by %s: chi1 kept %u of %u identical, %zu heavy-atom pairs "
                        "under 2.0 A, %s after save and reopen\n",
                        p.target, p.templ, fasta ? "fasta" : "moved", kept, identical, close,
                        same ? "identical" : "different");
            std::fflush(stdout);
        }
    }
    InstallLoopScoring(LoopScoringFunctions{});
    InstallSidechainEnergy(nullptr);
    // no heavy-atom pair under 2.0 A is left in the ten models (docs/model-building.md)
    for (const size_t n : closeByRoute)
        EXPECT_EQ(n, 0u);
}

} // namespace
} // namespace ormex::align_test
