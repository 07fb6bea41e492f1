// The force-field energy of loops, as the frame installs it: a loop list's force-field column
// and the systematic candidates ranked by PickBestCSPLoop hold the energy of the loop's groups
// that the whole-layer evaluation gives on a second copy of the structure, loaded afresh,
// with that loop put in and every hydrogen placed anew; and scoring leaves the user's layer
// with the groups, atoms and hydrogens it had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/loop_scoring.h"
#include "app/text_windows.h"
#include "app/window_records.h"
#include "app_fixtures.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "energy/energy.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/sidechain_opt.h"
#include "modelling/tools_state.h"
#include "platform/headless/headless.h"

namespace ormex {
namespace {

// What the layer is made of: groups, their names and atoms, the hydrogen table.
struct Shape {
    u32 groups = 0, hydrogens = 0;
    std::vector<std::string> names;
    bool operator==(const Shape &) const = default;
};

Shape ShapeOf(i16 l) {
    Shape s;
    const LayerRecord &L = PDB[l];
    s.groups = L.nbGroups;
    s.hydrogens = L.nbHydrogens;
    for (u32 g = 0; g < L.nbGroups; ++g) {
        const GroupRecord *G = L.groups[g];
        std::string n(G->name, 4);
        n += "/" + std::to_string(G->atomCount) + "/" + std::to_string(G->extraHydrogens);
        for (u32 a = 0; a < G->atomCount; ++a)
            n += std::string(L.atoms[g][a].name, 4);
        s.names.push_back(n);
    }
    return s;
}

class LoopEnergyTest : public FolderMenuTest {
  protected:
    LoopEnergyTest() : FolderMenuTest("loopenergy") {}
    void SetUp() override {
        FolderMenuTest::SetUp();
        headless::SetMessageStream(nullptr);
        InstallTextWindowServices();
        const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        SetFolderPath(kFolderStuff, stuff.c_str());
        gStuffParID = kFolderStuff;
        SetFolderPath(kFolderParams, (stuff + "/grmparam").c_str());
        gParamsParID = kFolderParams;
        SetFolderPath(kFolderTopology, (stuff + "/grmtopol").c_str());
        gTopologyParID = kFolderTopology;
        ASSERT_EQ(LoadRotoLibFile((stuff + "/Rotolib.aa").c_str()), kRotolibOK);
        ASSERT_GE(LoadPdbLayers(Path().c_str(), nullptr, 0), 1);
        currentControlLayer = 0;
        InstallLoopScoringFunctions();
    }
    void TearDown() override {
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        ResetUiServices();
        InstallLoopScoring(LoopScoringFunctions{});
        InstallSidechainEnergy(nullptr);
        FreeRotoLib();
        FolderMenuTest::TearDown();
    }
    static std::string Path() { return std::string(ORMEX_FIXTURES) + "/pdb/1hel.pdb.gz"; }

    // The energy of groups [first, first + span) of layer 0 as it is now, computed on a
    // fresh load of the file with those groups' coordinates put in: the whole layer
    // prepared (terminal groups, every hydrogen placed) by the ordinary evaluation.
    static f32 Reference(u16 first, u16 span) {
        const i16 before = nbLayer;
        EXPECT_GE(LoadPdbLayers(Path().c_str(), nullptr, 0), 1);
        const i16 r = nbLayer;
        EXPECT_EQ(r, before + 1);
        for (u32 g = first; g <= static_cast<u32>(first) + span; ++g) {
            const GroupRecord *G = PDB[0].groups[g];
            GroupRecord *T = PDB[r].groups[g];
            EXPECT_EQ(G->atomCount, T->atomCount);
            for (u32 a = 0; a < G->atomCount; ++a)
                for (int k = 0; k < 3; ++k)
                    T->coords()[a][k] = G->coords()[a][k];
        }
        PDB[r].flags |= kLayerRecomputeH;
        // the preparation puts an HHT group before the first residue
        const u16 shift = PDB[r].groups[0]->flags & kGroupHHT ? 0 : 1;
        const f32 e = DoComputeGromosEnergy(r, static_cast<u16>(first + shift),
                                            static_cast<u16>(first + shift + span), 0x760);
        DestroyLayer(r);
        ResetLayerInfos(r);
        --nbLayer;
        return e;
    }
    static std::vector<f64> Outside(u16 first, u16 span) {
        std::vector<f64> v;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            if (g >= first && g <= static_cast<u32>(first) + span) continue;
            const GroupRecord *G = PDB[0].groups[g];
            v.insert(v.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        }
        return v;
    }
    static int OpenList() {
        bool before[kMaxTextWindows];
        for (int s = 0; s < kMaxTextWindows; ++s)
            before[s] = textWind[s].window != nullptr;
        if (OpenTextFileAt(LastLoopListPath().c_str(), 1) != 0) return -1;
        for (int s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window && !before[s]) return s;
        return -1;
    }
    static std::string Line(int slot, u32 k) {
        char buf[1024];
        ReadTextLine(static_cast<u16>(slot), k, buf);
        return buf;
    }
    static void ClickLine(int slot, u32 k) {
        const u32 first = textFile[slot].firstLine;
        DoTextWindClick(static_cast<u16>(slot), 20, static_cast<i32>(10 * (k - first + 4) + 5), 0);
    }
    // The force-field column of a list line.
    static f64 Column(const std::string &line) {
        const size_t bang = line.find('!');
        int clashes = 0;
        f64 ff = 0;
        EXPECT_NE(bang, std::string::npos) << line;
        if (bang == std::string::npos) return 0;
        EXPECT_EQ(std::sscanf(line.c_str() + bang + 1, "%d%lf", &clashes, &ff), 2) << line;
        return ff;
    }
};

TEST_F(LoopEnergyTest, TheForceFieldColumnHoldsTheLoopsEnergyAndTheLayerStaysAsItWas) {
    const u16 first = 99, span = 5;
    for (const bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "systematic");
        const Shape shape = ShapeOf(0);
        const std::vector<f64> outside = Outside(first, span);
        const u32 n = database ? ScanLoops(0, first, span, nullptr)
                               : BuildLoop(0, first, span, nullptr, 0, 0, 0);
        ASSERT_GT(n, 3u);
        const int slot = OpenList();
        ASSERT_GE(slot, 0);
        // sorting by the force field scores every line, with one preparation for the list
        if (database)
            DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 30, 10, 0);
        else
            DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 20, 10, 0);
        EXPECT_EQ(ShapeOf(0), shape);
        EXPECT_EQ(Outside(first, span), outside);
        EXPECT_EQ(nbLayer, 0);
        f64 previous = -1e30;
        u32 distinct = 0;
        for (u32 k = 0; k < textFile[slot].lineCount; ++k) {
            const f64 ff = Column(Line(slot, k));
            EXPECT_GE(ff, previous) << k; // sorted by the column
            distinct += ff != previous;
            previous = ff;
        }
        EXPECT_GT(distinct, 3u);
        // the first lines, the middle one and the last, each applied, against the energy of
        // the whole-layer evaluation with that loop in place
        const u32 count = textFile[slot].lineCount;
        for (const u32 k : {0u, 1u, count / 2, count - 1}) {
            ClickLine(slot, k);
            const f64 ff = Column(Line(slot, k));
            ASSERT_NE(ff, 0.0) << k;
            const f32 ref = Reference(first, span);
            EXPECT_NEAR(ff, ref, 0.006 + 1e-5 * std::fabs(ref)) << k << " " << Line(slot, k);
            EXPECT_EQ(ShapeOf(0), shape);
        }
        CloseTextFile(static_cast<u16>(slot));
    }
}

TEST_F(LoopEnergyTest, TheSystematicCandidatesAreRankedByTheLoopsEnergy) {
    const u16 first = 99, span = 5;
    const Shape shape = ShapeOf(0);
    std::vector<LoopAngleCandidate> c(500);
    const u32 n = BuildLoop(0, first, span, c.data(), 500, 0, 0);
    ASSERT_GT(n, 3u);
    ASSERT_EQ(PickBestCSPLoop(0, first, span, c.data()), 0);
    EXPECT_EQ(ShapeOf(0), shape);
    EXPECT_EQ(nbLayer, 0);
    // the applied loop is the accepted candidate of lowest energy (below span x 1000)
    const u32 step = n > 100 ? 2 : 1;
    f32 lowest = 1e30f;
    u32 accepted = 0;
    for (u32 i = 0; i < n; i += step)
        if (c[i].accepted && c[i].energy < span * 1000.0f) {
            ++accepted;
            lowest = std::min(lowest, c[i].energy);
        }
    ASSERT_GT(accepted, 1u);
    const f32 ref = Reference(first, span);
    EXPECT_NEAR(lowest, ref, 0.006 + 1e-5 * std::fabs(ref));
    // candidates differ in energy: the ranking has something to choose from
    f32 highest = -1e30f;
    for (u32 i = 0; i < n; i += step)
        if (c[i].accepted) highest = std::max(highest, c[i].energy);
    EXPECT_GT(highest, lowest + 1.0f);
}

} // namespace
} // namespace ormex
