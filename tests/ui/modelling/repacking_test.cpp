// Side-chain repacking accuracy over the twenty best-resolved shared entries: every side
// chain is removed and rebuilt from its own backbone (quick fix, and simulated annealing),
// and the rebuilt chi1 and chi1+chi2 are compared with the crystal's (within 40 degrees).
// The test suite takes every fourth of the twenty (five entries, 688 residues), with the
// bounds of those five; ORMEX_FULL_SIZE=1 (bench/full_size_checks.sh) takes all twenty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "align/secondary_structure.h"
#include "core/folders.h"
#include "full_size.h"
#include "installed_folders.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_geometry.h"
#include "modelling/placement.h"
#include "modelling/sidechain_fixture.h"
#include "modelling/sidechain_opt.h"

namespace ormex {
namespace {

using namespace sidechain_test;

struct Tally {
    u32 chi1Total = 0, chi1Good = 0, chi12Total = 0, chi12Good = 0;
    void Add(const Tally &o) {
        chi1Total += o.chi1Total, chi1Good += o.chi1Good;
        chi12Total += o.chi12Total, chi12Good += o.chi12Good;
    }
    f64 Chi1() const { return chi1Total ? static_cast<f64>(chi1Good) / chi1Total : 0; }
    f64 Chi12() const { return chi12Total ? static_cast<f64>(chi12Good) / chi12Total : 0; }
};

class RepackingTest : public SidechainTest {
  protected:
    // The twenty entries of best resolution.
    static std::vector<std::string> Entries() {
        std::vector<std::pair<f64, std::string>> all;
        std::ifstream in(std::string(ORMEX_SHARED_DATA) + "/structures/resolution.txt");
        std::string id;
        f64 res;
        while (in >> id >> res)
            all.emplace_back(res, id);
        std::sort(all.begin(), all.end());
        std::vector<std::string> out;
        for (std::size_t i = 0; i < all.size() && out.size() < 20; ++i)
            out.push_back(all[i].second);
        return out;
    }

    struct Observed {
        f64 chi1, chi2;
        bool hasChi2;
    };
    // The observed angles are kept by residue (chain, number and kind), not by group index:
    // the annealing with the force field adds the terminal groups first, which moves every
    // index, and its preparation may rename residues (HIS as HISA...).
    using ObservedMap = std::map<std::string, Observed>;
    static std::string ResidueKey(const GroupRecord &G) {
        return std::string(1, G.chain) + "/" + G.resNum + "/" + static_cast<char>(G.kind);
    }

    // Loads the entry afresh, notes the observed chi angles of complete side chains, removes
    // every side chain and selects the residues to rebuild (at most `limit`).
    bool Prepare(const std::string &id, u32 limit, ObservedMap &observed) {
        ResetToStartState();
        SetFolderPath(kFolderTemp, temp_.c_str());
        gTempParID = kFolderTemp;
        const std::string library = std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa";
        if (LoadRotoLibFile(library.c_str()) != kRotolibOK) return false;
        const std::string path = std::string(ORMEX_SHARED_DATA) + "/structures/" + id + ".pdb.gz";
        if (!LoadStructure(path)) return false;
        // The secondary structure chooses each residue's rotamer class, as after a load.
        DetectSS(0);
        LayerRecord &L = PDB[0];
        u32 taken = 0;
        for (u16 g = 0; g < L.nbGroups; ++g) {
            GroupRecord &G = *L.groups[g];
            if (!IsPlaceableResidue(0, g) || G.kind == 'G' || G.kind == 'A') continue;
            if (taken >= limit) break;
            ++taken;
            G.flags |= kGroupSelected;
            const bool complete = !(G.flags & kGroupSideIncomplete);
            const f64 c1 = Chi(G, 1), c2 = Chi(G, 2);
            if (complete && ChiCount(G.kind) >= 1 && !std::isnan(c1))
                observed[ResidueKey(G)] =
                    Observed{c1, c2, ChiCount(G.kind) >= 2 && !std::isnan(c2)};
            for (u32 s = 4; s < G.atomCount; ++s)
                for (int c = 0; c < 3; ++c)
                    G.coords()[s][c] = kUndefinedCoord;
        }
        return true;
    }

    static Tally Compare(const ObservedMap &observed) {
        Tally t;
        std::size_t found = 0;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord &G = *PDB[0].groups[g];
            const auto it = observed.find(ResidueKey(G));
            if (it == observed.end()) continue;
            ++found;
            const Observed &o = it->second;
            const bool ok1 = AngleDiff(Chi(G, 1), o.chi1) <= 40.0;
            ++t.chi1Total;
            t.chi1Good += ok1;
            if (o.hasChi2) {
                ++t.chi12Total;
                t.chi12Good += ok1 && AngleDiff(Chi(G, 2), o.chi2, ChiPeriod(G.kind, 2)) <= 40.0;
            }
        }
        // every observed residue is found again (a key that no longer matches would drop it)
        EXPECT_EQ(found, observed.size());
        return t;
    }
};

TEST_F(RepackingTest, QuickFixAndAnnealingRecoverCrystalSideChains) {
    if (!fs::exists(std::string(ORMEX_SHARED_DATA) + "/structures"))
        GTEST_SKIP() << "no shared structures";
    const std::vector<std::string> best = Entries();
    ASSERT_EQ(best.size(), 20u);
    const bool full = testing_util::FullSizeChecks();
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < best.size(); i += full ? 1 : 4)
        entries.push_back(best[i]);
    // ORMEX_SIDECHAIN_ENTRIES="1f94 2h3l" (tools/sidechain_check.sh): only these entries, to
    // measure; the bounds below are then not held
    const char *only = std::getenv("ORMEX_SIDECHAIN_ENTRIES");
    const bool chosen = only && *only;
    if (chosen) {
        entries.clear();
        std::istringstream words(only);
        for (std::string w; words >> w;)
            entries.push_back(w);
    }
    // ORMEX_SIDECHAIN_FF=1 (tools/sidechain_check.sh): the annealing again with the force
    // field installed, which takes minutes per entry
    const char *ff = std::getenv("ORMEX_SIDECHAIN_FF");
    const bool forceField = ff && std::string(ff) == "1";
    Tally quick, annealed, withForceField;
    for (const std::string &id : entries) {
        ObservedMap observed;
        ASSERT_TRUE(Prepare(id, 65535, observed)) << id;
        DoFixSelectedSidechains(0, 0, PDB[0].nbGroups, 0);
        const Tally q = Compare(observed);
        quick.Add(q);

        observed.clear();
        ASSERT_TRUE(Prepare(id, kMaxAnnealedResidues, observed)) << id;
        // The default schedule, one run, taken as it is (other tests of this program change
        // the settings and install the schedule dialog).
        InstallAnnealDialog(nullptr);
        gAnneal = AnnealSettings{{{20, 1000, 1000}, {200, 1000, 300}, {100, 300, 300}}, 0, 1};
        MetropolisOptimiseSidechains(0);
        const Tally a = Compare(observed);
        annealed.Add(a);
        Tally f;
        if (forceField) {
            // the same annealing with the force-field energy the frame installs
            observed.clear();
            ASSERT_TRUE(Prepare(id, kMaxAnnealedResidues, observed)) << id;
            UseInstalledDataFolders();
            InstallLoopScoringFunctions();
            InstallAnnealDialog(nullptr);
            gAnneal = AnnealSettings{{{20, 1000, 1000}, {200, 1000, 300}, {100, 300, 300}}, 0, 1};
            MetropolisOptimiseSidechains(0);
            InstallLoopScoring(LoopScoringFunctions{});
            InstallSidechainEnergy(nullptr);
            f = Compare(observed);
            withForceField.Add(f);
        }
        std::printf("%s quick chi1 %.3f chi1+2 %.3f  anneal chi1 %.3f chi1+2 %.3f  "
                    "anneal+ff chi1 %.3f chi1+2 %.3f (%u)\n",
                    id.c_str(), q.Chi1(), q.Chi12(), a.Chi1(), a.Chi12(), f.Chi1(), f.Chi12(),
                    q.chi1Total);
        std::fflush(stdout);
    }
    std::printf("all quick chi1 %.3f chi1+2 %.3f  anneal chi1 %.3f chi1+2 %.3f  anneal+ff chi1 "
                "%.3f chi1+2 %.3f (%u residues)\n",
                quick.Chi1(), quick.Chi12(), annealed.Chi1(), annealed.Chi12(),
                withForceField.Chi1(), withForceField.Chi12(), quick.chi1Total);
    // The figures (docs/sidechains.md), all twenty: quick fix 0.757 chi1, 0.623 chi1+2;
    // annealing with the default schedule 0.420 and 0.220; every fourth entry: 0.759, 0.612
    // and 0.400, 0.183; with the force field 0.421, 0.221 (all) and 0.398, 0.189: the force field
    // only chooses among states of equal contact objective. The runs are deterministic (the
    // annealing restarts its generator); the bounds sit just below.
    if (chosen) {
        // a measurement on chosen entries holds no bound
    } else if (full) {
        EXPECT_GT(quick.chi1Total, 2000u);
        EXPECT_GE(quick.Chi1(), 0.75);
        EXPECT_GE(quick.Chi12(), 0.61);
        EXPECT_GE(annealed.Chi1(), 0.40);
        EXPECT_GE(annealed.Chi12(), 0.20);
        if (forceField) {
            EXPECT_GE(withForceField.Chi1(), 0.41);
            EXPECT_GE(withForceField.Chi12(), 0.21);
        }
    } else {
        EXPECT_GT(quick.chi1Total, 650u);
        EXPECT_GE(quick.Chi1(), 0.75);
        EXPECT_GE(quick.Chi12(), 0.60);
        EXPECT_GE(annealed.Chi1(), 0.39);
        EXPECT_GE(annealed.Chi12(), 0.17);
        if (forceField) {
            EXPECT_GE(withForceField.Chi1(), 0.39);
            EXPECT_GE(withForceField.Chi12(), 0.18);
        }
    }
    // The quick fix beats a random choice by far; the annealing's default schedule (320
    // steps from a random start) stays behind it.
    if (!chosen) {
        EXPECT_GT(quick.Chi1(), annealed.Chi1());
    }
}

} // namespace
} // namespace ormex
