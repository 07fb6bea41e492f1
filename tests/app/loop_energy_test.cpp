// The force-field energy of loops, as the frame installs it: a loop list's force-field column
// and the systematic candidates ranked by PickBestCSPLoop hold the energy of the loop's groups
// that the whole-layer evaluation gives on a second copy of the structure, loaded afresh,
// with that loop put in and every hydrogen placed anew; and scoring leaves the user's layer
// with the groups, atoms and hydrogens it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/text_windows.h"
#include "app/window_records.h"
#include "app_fixtures.h"
#include "core/alerts.h"
#include "core/folders.h"
#include "core/ui_services.h"
#include "energy/energy.h"
#include "energy/loop_energy.h"
#include "energy/problem_file.h"
#include "installed_folders.h"
#include "model/disulfide.h"
#include "model/layers.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "modelbuild/loop_scoring.h"
#include "modelling/loop_build.h"
#include "modelling/loop_db.h"
#include "modelling/loop_geometry.h"
#include "modelling/loop_lists.h"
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
        UseInstalledDataFolders();
        LoadInstalledRotoLib();
        if (HasFatalFailure()) return;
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
    // histidines, when given, gets the force-field names of the histidines of that layer.
    static f32 Reference(u16 first, u16 span, const std::string &path = Path(),
                         std::string *histidines = nullptr) {
        const i16 before = nbLayer;
        EXPECT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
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
        // the disulfides of the coordinates put in (a loop's cysteine may leave its partner)
        UpdateSSbonds(r);
        // the preparation puts an HHT group before the first residue
        const u16 shift = PDB[r].groups[0]->flags & kGroupHHT ? 0 : 1;
        const f32 e = DoComputeGromosEnergy(r, static_cast<u16>(first + shift),
                                            static_cast<u16>(first + shift + span), 0x760);
        for (u32 g = 0; histidines && g < PDB[r].nbGroups; ++g)
            if (PDB[r].groups[g]->kind == 'H') *histidines += std::string(PDB[r].groups[g]->name);
        DestroyLayer(r);
        ResetLayerInfos(r);
        --nbLayer;
        return e;
    }
    // Every coordinate of layer 0.
    static std::vector<f64> Everything() {
        std::vector<f64> v;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            const GroupRecord *G = PDB[0].groups[g];
            v.insert(v.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
        }
        return v;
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
    // Opens a list file for reading and writing and reads its lines after the `header`
    // lines of its header, with their offsets; null when the header is short.
    // The loop lines of a list and their offsets, and the list open as the loop services
    // take it (its file null when it cannot be read).
    static LoopListFile ListLines(const std::string &path, int header,
                                  std::vector<std::string> *lines, std::vector<long> *offsets) {
        LoopListFile list;
        list.path = path;
        std::FILE *f = std::fopen(path.c_str(), "rb");
        char line[1024];
        for (int h = 0; f && h < header; ++h)
            if (!std::fgets(line, sizeof line, f)) {
                std::fclose(f);
                return list;
            }
        for (long at = f ? std::ftell(f) : 0; f && std::fgets(line, sizeof line, f);
             at = std::ftell(f)) {
            lines->emplace_back(line, std::strcspn(line, "\n"));
            offsets->push_back(at);
        }
        list.file = f;
        return list;
    }
    static void DropLayers() {
        while (nbLayer >= 0) {
            DestroyLayer(nbLayer);
            ResetLayerInfos(nbLayer);
            --nbLayer;
        }
    }
    // 3nzl's residues 7 to 45, with two selenomethionines and a malonate beside the loop
    // (tests/fixtures/pdb/cases/README.md), loaded as the only layer: the group of LEU 12,
    // the N-terminal anchor of the loop the tests rebuild.
    static std::string NzlPath() {
        return std::string(ORMEX_FIXTURES) + "/pdb/3nzl_mse_ligand.pdb.gz";
    }
    static u16 LoadNzl() {
        DropLayers();
        EXPECT_GE(LoadPdbLayers(NzlPath().c_str(), nullptr, 0), 1);
        for (u32 g = 0; nbLayer == 0 && g < PDB[0].nbGroups; ++g)
            if (std::atoi(PDB[0].groups[g]->resNum) == 12) return static_cast<u16>(g);
        return kNone16;
    }
    // Sets every coordinate of layer 0 to those of Everything().
    static void PutEverything(const std::vector<f64> &v) {
        size_t at = 0;
        for (u32 g = 0; g < PDB[0].nbGroups; ++g) {
            GroupRecord *G = PDB[0].groups[g];
            std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(at), 3u * G->atomCount,
                        G->coords()[0]);
            at += 3u * G->atomCount;
        }
        UpdateSSbonds(0);
        PDB[0].flags |= kLayerRecomputeH;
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

// A systematic list as Build Loop ranks it before it opens: every kept line is placed and
// scored on a scratch copy of the layer (the layer itself does not move by one coordinate,
// and no layer is left behind), the lines come out in the order of their force-field column,
// and the first line, applied, has the energy its column says.
TEST_F(LoopEnergyTest, ASystematicListIsRankedOnAScratchCopyOfTheLayer) {
    const u16 first = 99, span = 5;
    const u32 n = BuildLoop(0, first, span, nullptr, 0, 0, 0);
    ASSERT_GT(n, 3u);
    const Shape shape = ShapeOf(0);
    const std::vector<f64> before = Everything();
    const std::string list = LastLoopListPath();
    ASSERT_EQ(RankLoopList(list, LoopRanking::kForceField), n);
    EXPECT_EQ(ShapeOf(0), shape);
    EXPECT_EQ(nbLayer, 0);
    EXPECT_EQ(Everything(), before);
    std::vector<std::string> lines;
    std::vector<long> offsets;
    LoopListFile f = ListLines(list, 6 + span, &lines, &offsets);
    ASSERT_NE(f.file, nullptr);
    ASSERT_EQ(lines.size(), n);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(Column(lines[i - 1]), Column(lines[i])) << i;
    EXPECT_GT(Column(lines.back()), Column(lines[0]) + 1.0);
    const f64 column = Column(lines[0]);
    ShowLoop(lines[0].data(), f, static_cast<u32>(offsets[0]));
    std::fclose(f.file);
    const f32 ref = Reference(first, span);
    EXPECT_NEAR(column, ref, 0.006 + 1e-5 * std::fabs(ref));
}

// The loop tool's scratch copies come and go as a last layer: with three more copies of the
// entry loaded after it, the alignment window's ranks are 0 to 3 after a ranking, after a
// loop's energy scored alone and after a session opened and closed (a copy that left with
// the reference's rank moved every later rank up, and the window lost a line).
TEST_F(LoopEnergyTest, TheScratchCopiesLeaveTheAlignmentRanksOfEveryLayer) {
    const u16 first = 99, span = 5;
    ASSERT_GT(BuildLoop(0, first, span, nullptr, 0, 0, 0), 3u);
    const std::string list = LastLoopListPath();
    for (int k = 0; k < 3; ++k)
        ASSERT_GE(LoadPdbLayers(Path().c_str(), nullptr, 0), 1);
    ASSERT_EQ(nbLayer, 3);
    const auto ranks = [] {
        std::vector<u16> r;
        for (i16 l = 0; l <= nbLayer; ++l)
            r.push_back(PDB[l].drawOrder);
        return r;
    };
    const std::vector<u16> four = {0, 1, 2, 3};
    ASSERT_EQ(ranks(), four);
    EXPECT_GT(RankLoopList(list, LoopRanking::kForceField), 3u);
    EXPECT_EQ(ranks(), four) << "after the ranking";
    EXPECT_NE(LoopEnergyOfLayer(2, first, span), 0.0f);
    EXPECT_EQ(ranks(), four) << "after one loop's energy";
    ASSERT_TRUE(OpenLoopEnergySession(2, first, span));
    EXPECT_EQ(nbLayer, 4);
    CloseLoopEnergySession();
    EXPECT_EQ(nbLayer, 3);
    EXPECT_EQ(ranks(), four) << "after a session";
}

// The loop tool's lists put first the line of lowest force-field energy, the ranking chosen
// by measurement (docs/loops.md, tools/loop_ranking.cpp): on three loops of four residues of
// the fixtures, each taken out of its structure (coordinates removed) and searched in the
// database, the first line of the ranked list lies within the figure measured (median CA
// RMSD 0.26 A); the loop's residues are left as they were before the ranking.
TEST_F(LoopEnergyTest, TheFirstLineOfARankedListIsTheLoopOfLowestEnergy) {
    struct Case {
        const char *entry;
        i32 anchor;
    };
    std::vector<f64> first;
    for (const Case &k : {Case{"1hel", 14}, Case{"1ubi", 18}, Case{"1hpv", 33}}) {
        SCOPED_TRACE(k.entry);
        DropLayers();
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/" + k.entry + ".pdb.gz";
        ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        u16 anchor = kNone16;
        for (u32 g = 0; g < PDB[0].nbGroups && anchor == kNone16; ++g)
            if (PDB[0].groups[g]->chain == 'A' && std::atoi(PDB[0].groups[g]->resNum) == k.anchor)
                anchor = static_cast<u16>(g);
        ASSERT_NE(anchor, kNone16);
        const u32 span = 5;
        std::vector<f64> crystal;
        for (u32 g = anchor + 1u; g < anchor + span + 0u; ++g) {
            f64 *ca = PDB[0].groups[g]->coords()[1];
            crystal.insert(crystal.end(), ca, ca + 3);
            for (u32 a = 0; a < PDB[0].groups[g]->atomCount; ++a)
                for (int c = 0; c < 3; ++c)
                    PDB[0].groups[g]->coords()[a][c] = kUndefinedCoord;
        }
        const Shape shape = ShapeOf(0);
        ASSERT_GT(ScanLoops(0, anchor, static_cast<u16>(span), nullptr), 10u);
        const std::string list = LastLoopListPath();
        const std::vector<f64> before = Everything();
        const u32 ranked = RankLoopList(list, LoopRanking::kForceField);
        ASSERT_GT(ranked, 10u);
        EXPECT_EQ(ShapeOf(0), shape);
        EXPECT_EQ(nbLayer, 0);
        // the lines were placed on a scratch copy: not one coordinate of the layer moved
        EXPECT_EQ(Everything(), before);
        EXPECT_TRUE(IsUndefinedCoord(PDB[0].groups[anchor + 2]->coords()[1]));
        // the lines, every one scored, in the order of their force-field column
        std::vector<std::string> lines;
        std::vector<long> offsets;
        LoopListFile f = ListLines(list, 6, &lines, &offsets);
        ASSERT_NE(f.file, nullptr);
        ASSERT_EQ(lines.size(), ranked);
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_LE(Column(lines[i - 1]), Column(lines[i])) << i;
        EXPECT_NE(Column(lines[0]), 0.0);
        ShowLoopFromDB(lines[0].data(), f, static_cast<u32>(offsets[0]), 0);
        std::fclose(f.file);
        f64 sum = 0;
        for (u32 g = anchor + 1u, j = 0; g < anchor + span + 0u; ++g, j += 3)
            for (int c = 0; c < 3; ++c) {
                const f64 d = PDB[0].groups[g]->coords()[1][c] - crystal[j + c];
                sum += d * d;
            }
        first.push_back(std::sqrt(sum / (span - 1)));
    }
    std::sort(first.begin(), first.end());
    EXPECT_LE(first[1], 0.4) << first[0] << " " << first[1] << " " << first[2];
    EXPECT_LE(first[2], 0.7);
}

// A list of loops of a layer with groups no topology describes (the two selenomethionines of
// 3nzl and a malonate beside the loop: tests/fixtures/pdb/cases/README.md), ranked as the
// loop tool ranks it before the list opens, or sorted by its force-field column as a click on
// the header sorts it: the force field is assembled once for the whole list and its problem
// file shown once (one text window, no note), and the list window opens. The loop, LEU 12 to
// THR 20, passes HIS 19, whose tautomer follows the loop: the lines where it changes are
// scored with the other tautomer's topology without a new assembly (an assembly for each
// such line would open a window for each and fill the window table), and each line's score
// is the energy that the whole-layer evaluation of a fresh load gives with the loop as that
// line placed it.
TEST_F(LoopEnergyTest, AListOfALayerWithGroupsWithoutTopologyIsScoredWithOneAssembly) {
    const std::string path = NzlPath();
    const u16 first = LoadNzl();
    ASSERT_NE(first, kNone16);
    const u16 span = 8;
    for (const bool ranked : {true, false}) {
        SCOPED_TRACE(ranked ? "ranked" : "sorted by the force-field column");
        for (u16 s = 0; s < kMaxTextWindows; ++s)
            CloseTextFile(s);
        const u32 n = ScanLoops(0, first, span, nullptr);
        ASSERT_GT(n, 50u);
        const u32 assemblies = gNbError_list;
        const size_t notes = headless::Messages().size();
        if (ranked) {
            ASSERT_EQ(RankLoopList(LastLoopListPath(), LoopRanking::kForceField), n);
        }
        const int slot = OpenList();
        ASSERT_GE(slot, 0);
        if (!ranked) DoLoopeWindowHeaderClick(static_cast<u16>(slot), 10, 30, 10, 0);
        EXPECT_EQ(gNbError_list - assemblies, 1u);
        std::vector<std::string> shown;
        for (int s = 0; s < kMaxTextWindows; ++s)
            if (textWind[s].window && s != slot) shown.push_back(Line(s, 0));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "/Two kinds of errors are reporeted here:");
        EXPECT_EQ(headless::Messages().size(), notes) << headless::Messages().back();
        ASSERT_EQ(textFile[slot].lineCount, n);
        f64 previous = -1e30;
        for (u32 k = 0; k < n; ++k) {
            const f64 ff = Column(Line(slot, k));
            EXPECT_NE(ff, 0.0) << k;
            EXPECT_GE(ff, previous) << k; // in the order of the column
            previous = ff;
        }
    }
    // Each line of a new list placed and scored in one session, as the sort does, its score
    // and its loop kept; then each loop put into a fresh load of the entry.
    const u32 n = ScanLoops(0, first, span, nullptr);
    std::vector<std::string> lines;
    std::vector<long> offsets;
    LoopListFile f = ListLines(LastLoopListPath(), 6, &lines, &offsets);
    ASSERT_NE(f.file, nullptr);
    char line[1024];
    ASSERT_EQ(lines.size(), n);
    std::vector<f32> scores;
    std::vector<std::vector<f64>> loops;
    const u32 assemblies = gNbError_list;
    {
        const OneReportPerJob oneReport;
        const LoopForceFieldScope session(0, first, span);
        for (u32 k = 0; k < n; ++k) {
            std::snprintf(line, sizeof line, "%s", lines[k].c_str());
            ShowLoopFromDB(line, f, static_cast<u32>(offsets[k]), 0);
            scores.push_back(gRebuiltLoop.FF);
            std::vector<f64> xyz;
            for (u32 g = first; g <= static_cast<u32>(first) + span; ++g) {
                const GroupRecord *G = PDB[0].groups[g];
                xyz.insert(xyz.end(), G->coords()[0], G->coords()[0] + 3u * G->atomCount);
            }
            loops.push_back(std::move(xyz));
        }
    }
    std::fclose(f.file);
    EXPECT_EQ(gNbError_list - assemblies, 1u);
    const OneReportPerJob references; // one preparation for each
    std::set<std::string> tautomers;
    for (u32 k = 0; k < n; ++k) {
        size_t at = 0;
        for (u32 g = first; g <= static_cast<u32>(first) + span; ++g) {
            GroupRecord *G = PDB[0].groups[g];
            std::copy_n(loops[k].begin() + static_cast<std::ptrdiff_t>(at), 3u * G->atomCount,
                        G->coords()[0]);
            at += 3u * G->atomCount;
        }
        std::string histidines;
        f32 ref = Reference(first, span, path, &histidines);
        if (!(ref <= 999999900.0f)) ref = 999999872.0f; // the scores' cap
        tautomers.insert(histidines);
        EXPECT_NEAR(scores[k], ref, 0.006 + 1e-5 * std::fabs(ref)) << k << " " << lines[k];
    }
    EXPECT_GE(tautomers.size(), 2u);
}

// A line's score in a ranked list is the energy its loop has when the user applies it,
// whichever lines were applied before it. The ranking places every line in turn on one copy
// of the layer; rotamers of a line's side chains chosen with the side chains the line
// before it left standing (carried along with the new backbone) would make its score the
// energy of a placement a click does not reproduce: on the list of LEU 12 to THR 20 of
// 3nzl, 239.97 shown for a loop that gets 233.22 applied (221.33 after another line),
// 1194.17 for one of 40425.22. Those lines, each applied in the reverse order of the
// ranking (so after another line than the one the ranking placed before it), have the
// energy of their column, computed on a fresh load of the entry with the loop put in.
TEST_F(LoopEnergyTest, ARankedDatabaseLineHasTheEnergyItsClickGivesWhateverWasAppliedBefore) {
    const std::string path = NzlPath();
    const u16 first = LoadNzl();
    ASSERT_NE(first, kNone16);
    const u16 span = 8;
    const u32 n = ScanLoops(0, first, span, nullptr);
    ASSERT_EQ(RankLoopList(LastLoopListPath(), LoopRanking::kForceField), n);
    std::vector<std::string> lines;
    std::vector<long> offsets;
    LoopListFile f = ListLines(LastLoopListPath(), 6, &lines, &offsets);
    ASSERT_NE(f.file, nullptr);
    ASSERT_EQ(lines.size(), n);
    // the lines whose column differs from their applied energy when the rotamers are chosen
    // with the previous line's side chains standing: entry, chain, start and angle
    const std::vector<std::pair<std::string, std::string>> differed = {
        {"3er6 A   65", "0.00000"}, {"1f2t A   39", "2.51327"}, {"2icu A   18", "2.09440"},
        {"3hn5 B    9", "3.35103"}, {"3f1p A   31", "0.83776"}, {"2zu1 B   75", "2.51327"},
        {"2omz A  226", "0.41888"}, {"3pve A  113", "2.09440"}};
    std::vector<u32> picked;
    for (const auto &[hit, angle] : differed) {
        u32 k = 0;
        while (k < n && (lines[k].compare(0, hit.size(), hit) != 0 ||
                         lines[k].substr(lines[k].size() - angle.size()) != angle))
            ++k;
        ASSERT_LT(k, n) << hit << " " << angle;
        picked.push_back(k);
    }
    std::sort(picked.rbegin(), picked.rend());
    const OneReportPerJob references;
    for (const u32 k : picked) {
        char line[1024];
        std::snprintf(line, sizeof line, "%s", lines[k].c_str());
        ShowLoopFromDB(line, f, static_cast<u32>(offsets[k]), 0);
        EXPECT_EQ(gRebuiltLoop.FF, static_cast<f32>(Column(lines[k]))); // read from the line
        f32 ref = Reference(first, span, path);
        if (!(ref <= 999999900.0f)) ref = 999999872.0f; // the scores' cap
        EXPECT_NEAR(Column(lines[k]), ref, 0.006 + 1e-5 * std::fabs(ref)) << k << " " << lines[k];
    }
    std::fclose(f.file);
}

// A systematic list, ranked: each line, applied to the layer as it was when the list was
// ranked, has the energy of its column. A systematic line is placed by turning the loop's
// torsions from where the loop stands, and a line whose closure cannot bring the loop onto
// its anchor ends where the rounding of that start leads it: a ranking that placed each
// line where the line before it left the loop would give one line of this list of
// ubiquitin (ILE 23 to ALA 28) 130957.42 for a loop that gets 130766.90 applied.
TEST_F(LoopEnergyTest, ARankedSystematicLineHasTheEnergyOfItsFirstClick) {
    DropLayers();
    const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
    ASSERT_GE(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
    const u16 first = 22, span = 5;
    const u32 n = BuildLoop(0, first, span, nullptr, 0, 0, 0);
    ASSERT_GT(n, 5u);
    const std::string list = LastLoopListPath();
    ASSERT_EQ(RankLoopList(list, LoopRanking::kForceField), n);
    const std::vector<f64> ranked = Everything();
    std::vector<std::string> lines;
    std::vector<long> offsets;
    LoopListFile f = ListLines(list, 6 + span, &lines, &offsets);
    ASSERT_NE(f.file, nullptr);
    ASSERT_EQ(lines.size(), n);
    const OneReportPerJob references;
    for (u32 k = n; k-- > 0;) {
        PutEverything(ranked);
        char line[1024];
        std::snprintf(line, sizeof line, "%s", lines[k].c_str());
        ShowLoop(line, f, static_cast<u32>(offsets[k]));
        f32 ref = Reference(first, span, path);
        if (!(ref <= 999999900.0f)) ref = 999999872.0f;
        EXPECT_NEAR(Column(lines[k]), ref, 0.006 + 1e-5 * std::fabs(ref)) << k << " " << lines[k];
    }
    std::fclose(f.file);
}

} // namespace
} // namespace ormex
