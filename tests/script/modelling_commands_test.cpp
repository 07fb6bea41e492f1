// The script commands that mutate, place rotamers, compute the electrostatic potential,
// superpose by secondary-structure vectors, align through a third layer or all layers at
// once, trim before the first conserved methionine, link residues and put a surface back.
// Each is checked against the same work done by the engine directly on a copy of the
// entry, and where one exists against an independent figure (TM-align, bond geometry, the
// entry's sequence).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/match.h"
#include "align/multiple.h"
#include "align/ss_match.h"
#include "core/frame_state.h"
#include "core/redraw.h"
#include "energy/electrostatic_potential.h"
#include "energy/energy.h"
#include "installed_folders.h"
#include "maps/maps.h"
#include "maps/surface.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/records.h"
#include "model/rotolib.h"
#include "model/transform.h"
#include "modelling/placement.h"
#include "script_fixture.h"
#include "settings/settings.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string &name) {
    return (fs::path(ORMEX_FIXTURES) / name).string();
}

class ScriptModellingTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The build's installation folders: the rotamer library and the force field.
        UseInstalledDataFolders();
        const std::string stuff = std::string(ORMEX_BIN_DIR) + "/_stuff_";
        ASSERT_EQ(LoadRotoLibFile((stuff + "/Rotolib.aa").c_str()), kRotolibOK);
    }
    void TearDown() override {
        FreeRotoLib();
        ScriptTest::TearDown();
    }
    // Opens the entries in order (layers 0, 1, ...).
    void Open(const std::vector<std::string> &entries) {
        std::string body;
        for (const std::string &e : entries)
            body += "open pdb \"" + Fixture(e) + "\";\n";
        ASSERT_EQ(RunBody(body), 0) << Alerts();
        ASSERT_EQ(nbLayer, static_cast<i16>(entries.size()) - 1);
        ClearOut();
    }
    // Whether group g has the same atoms (names and coordinates) in both layers.
    static void ExpectSameGroup(i16 a, i16 b, u16 g) {
        const GroupRecord &A = *PDB[a].groups[g], &B = *PDB[b].groups[g];
        ASSERT_STREQ(A.name, B.name) << g;
        ASSERT_EQ(A.atomCount, B.atomCount) << g;
        for (u32 k = 0; k < A.atomCount; ++k) {
            EXPECT_EQ(std::strncmp(PDB[a].atoms[g][k].name, PDB[b].atoms[g][k].name, 4), 0);
            for (int c = 0; c < 3; ++c)
                EXPECT_DOUBLE_EQ(A.coords()[k][c], B.coords()[k][c]) << g << " " << k;
        }
    }
    static f64 Distance(const f64 *p, const f64 *q) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    }
};

// One residue mutated by the script is the residue the engine makes of the same residue of a
// copy, and stays pending; with no answer to the question the next command asks, it is
// cancelled (the safe answer). Two residues are both mutated and made final.
TEST_F(ScriptModellingTest, MutateAsTheEngineDoesAndSettlesWhatIsPending) {
    Open({"pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz"});
    ASSERT_EQ(PDB[0].groups[5]->kind, 'K');
    ASSERT_EQ(RunWithSelection("mutate $s to \"W\";", 5, 5), 0) << Alerts();
    EXPECT_STREQ(PDB[0].groups[5]->name, "TRP");
    EXPECT_EQ(gMutateInProgress, 1);
    EXPECT_EQ(gMutation.layer, 0);
    EXPECT_EQ(gMutation.group, 5);
    // The same mutation by the engine on layer 1.
    gMutation.layer = 1;
    gMutation.group = 5;
    gMutation.kindBefore = 'K';
    gMutation.targetLetter = 'W';
    gMutation.requestedRotamer = kBestRotamer;
    MutateSidechain('W', kBestRotamer);
    ExpectSameGroup(0, 1, 5);
    // The side chain sits on its backbone: CA-CB as a bond.
    const f64(*w)[3] = PDB[0].groups[5]->coords();
    EXPECT_NEAR(Distance(w[1], w[4]), 1.53, 0.05);
    // The file written afterwards holds the tryptophan: its fourteen heavy atoms, where the
    // layer has them.
    const fs::path saved = dir_ / "mutated.pdb";
    ASSERT_EQ(RunBody("save 0 as \"" + saved.string() + "\";"), 0) << Alerts();
    std::istringstream file(ReadFile(saved));
    int trp = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("ATOM", 0) != 0 || line.size() < 54 ||
            std::atoi(line.substr(22, 4).c_str()) != 6)
            continue;
        EXPECT_EQ(line.substr(17, 3), "TRP") << line;
        const u16 a = static_cast<u16>(trp++);
        ASSERT_LT(a, PDB[0].groups[5]->atomCount) << line;
        EXPECT_EQ(line.substr(12, 4), std::string(PDB[0].atoms[5][a].name, 4)) << line;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(std::stod(line.substr(30 + 8 * c, 8)), w[a][c], 0.0006) << line;
    }
    EXPECT_EQ(trp, 14);
    // Layer 1's mutation is pending now; the next command asks, nobody answers: cancelled.
    headless::ResetHeadless();
    ASSERT_EQ(RunWithSelection("mutate $s to \"AG\";", 10, 11), 0) << Alerts();
    EXPECT_STREQ(PDB[1].groups[5]->name, "LYS");
    EXPECT_STREQ(PDB[0].groups[10]->name, "ALA");
    EXPECT_STREQ(PDB[0].groups[11]->name, "GLY");
    EXPECT_EQ(gMutateInProgress, 0);
    // A mutation a script left pending is the script's: the next mutate keeps it, unasked.
    headless::ResetHeadless();
    ASSERT_EQ(RunWithSelection("mutate $s to \"W\";", 30, 30), 0) << Alerts();
    ASSERT_EQ(RunWithSelection("mutate $s to \"F\";", 40, 40), 0) << Alerts();
    EXPECT_STREQ(PDB[0].groups[30]->name, "TRP");
    EXPECT_STREQ(PDB[0].groups[40]->name, "PHE");
    EXPECT_TRUE(headless::Failures().empty()) << headless::Failures()[0];
}

TEST_F(ScriptModellingTest, MutateRefusesWhatIsNoAminoAcid) {
    Open({"pdb/1ubi.pdb.gz"});
    const struct {
        const char *body;
        u16 first, last;
        const char *message;
        const char *unchanged; // name of group `first` after the refusal
    } cases[] = {
        {"mutate $s to \"Z\";", 5, 5, "Sorry, only amino-acids can be mutated.", "LYS"},
        {"mutate $s to \"X\";", 5, 5, "Sorry, only amino-acids can be mutated.", "LYS"},
        {"mutate $s to \"b\";", 5, 5, "Sorry, only amino-acids can be mutated.", "LYS"},
        {"mutate $s to \"\";", 5, 5, "Sorry, only amino-acids can be mutated.", "LYS"},
        {"mutate $s to 3;", 5, 5, "expression is not of string type", "LYS"},
        {"$n = 1;\nmutate $n to \"A\";", 5, 5, "var does not contain a selection", "LYS"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(RunWithSelection(c.body, c.first, c.last), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos)
            << c.body << Alerts();
        EXPECT_STREQ(PDB[0].groups[c.first]->name, c.unchanged) << c.body;
    }
    // Three residues and two letters: two mutated, then the script stops.
    headless::ResetHeadless();
    EXPECT_EQ(RunWithSelection("mutate $s to \"AG\";\nprint 1;", 20, 22), 1);
    EXPECT_NE(Alerts().find("Error: Sorry, only amino-acids can be mutated."), std::string::npos);
    EXPECT_STREQ(PDB[0].groups[20]->name, "ALA");
    EXPECT_STREQ(PDB[0].groups[21]->name, "GLY");
    EXPECT_STRNE(PDB[0].groups[22]->name, "ALA");
    EXPECT_EQ(Printed(), "");
}

// A rotamer put by the script is the one the engine puts on a copy, with the same score.
TEST_F(ScriptModellingTest, RotamerAsTheEngineDoes) {
    Open({"pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz"});
    const GroupRecord &K = *PDB[0].groups[5];
    InitRotamerLib(K.kind, static_cast<i32>(K.flags));
    const u16 count = gMutation.rotamerCount;
    ASSERT_GT(count, 2);
    ASSERT_EQ(RunWithSelection("$r = rotamer 2 of $s;\nprint $r;\nrotamer 1 of $s;\n"
                               "rotamer 2 of $s;",
                               5, 5),
              0)
        << Alerts();
    EXPECT_EQ(gMutateInProgress, 0);
    InitRotamerLib('K', static_cast<i32>(PDB[1].groups[5]->flags));
    gMutation.layer = 1;
    gMutation.group = 5;
    gMutation.currentRotamer = 2;
    const i32 score = getNextRotamer();
    EXPECT_EQ(Printed(), std::to_string(score) + "\n");
    ExpectSameGroup(0, 1, 5);
    const f64(*k)[3] = PDB[0].groups[5]->coords();
    EXPECT_NEAR(Distance(k[1], k[4]), 1.53, 0.05);

    const std::string last = std::to_string(count - 1);
    const struct {
        const char *body;
        u16 first, last;
        std::string message;
    } cases[] = {
        {"rotamer 500 of $s;", 5, 5, "rotamer 500 does not exist (0 to " + last + ")"},
        {"$v = rotamer -1 of $s;", 5, 5, "rotamer -1 does not exist (0 to " + last + ")"},
        {"rotamer 0 of $s;", 9, 9, "no rotamer for this residue"}, // glycine 10
        {"rotamer 0 of $s;", 200, 200, "rotamer: no amino acid is selected"},
        {"rotamer 1.5 of $s;", 5, 5, ""},
        {"rotamer 0 of 0;", 5, 5, "var does not contain a selection"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        const i32 r = RunWithSelection(c.body, c.first, c.last);
        if (c.message.empty()) {
            // A float count is truncated, as every int argument: rotamer 1.
            EXPECT_EQ(r, 0) << c.body << Alerts();
            continue;
        }
        EXPECT_EQ(r, 1) << c.body;
        EXPECT_NE(Alerts().find("Error: " + c.message), std::string::npos) << c.body << Alerts();
    }
}

// "compute in L energy" takes the energy setting's bits (every pair in the factory setting);
// "within D" evaluates the non-bonded pairs of groups within D A only, for that evaluation
// (the setting's distance stays); "within 0" is every pair, a distance under 3 A is 3 A.
TEST_F(ScriptModellingTest, EnergyWithAndWithoutTheCutOffAsTheEngineComputesIt) {
    Open({"pdb/1ubi.pdb.gz"});
    gLocalEnergyEvaluationFlags = kEnergyNonBonded | kEnergyCoulomb;
    gNonBondedCutoffDist = 12.0f;
    ASSERT_EQ(RunBody("print compute in 0 energy;\nprint compute in 0 energy within 8;\n"
                      "print compute in 0 energy within 0;\nprint compute in 0 energy within 1;"),
              0)
        << Alerts();
    EXPECT_EQ(gLocalEnergyEvaluationFlags, kEnergyNonBonded | kEnergyCoulomb);
    EXPECT_FLOAT_EQ(gNonBondedCutoffDist, 12.0f);
    std::istringstream printed(Printed());
    f64 all = 0, cut8 = 0, within0 = 0, cut1 = 0;
    ASSERT_TRUE(printed >> all >> cut8 >> within0 >> cut1) << Printed();
    const u16 flags = kEnergyNonBonded | kEnergyCoulomb | kEnergyPrepare | kEnergyPrepareToo;
    const f64 engineAll = DoComputeGromosEnergy(0, 0, PDB[0].nbGroups, flags);
    auto engineCut = [&](f32 d) {
        gNonBondedCutoffDist = d;
        return DoComputeGromosEnergy(0, 0, PDB[0].nbGroups, flags | kEnergyCutoff);
    };
    const f64 engine8 = engineCut(8), engine3 = engineCut(3);
    for (const auto &[script, engine] :
         {std::pair{all, engineAll}, {cut8, engine8}, {within0, engineAll}, {cut1, engine3}})
        EXPECT_NEAR(script, engine, 1e-4 * std::fabs(engine)) << Printed();
    EXPECT_GT(std::fabs(engine8 - engineAll), 1.0);
    EXPECT_GT(std::fabs(engine3 - engine8), 1.0);
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("print compute in 0 energy within -1;"), 1);
    EXPECT_NE(Alerts().find("cut-off -1"), std::string::npos) << Alerts();
}

// The potential of a layer computed by the script is the map the engine computes for a copy;
// the words are kept as settings.
TEST_F(ScriptModellingTest, ElectrostaticPotentialAsTheEngineComputesIt) {
    Open({"pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz"});
    gKeepMap = 1;
    gMapToSurf = 0;
    ASSERT_EQ(
        RunBody("compute in 0 electrostatic potential using \"coulomb\" with \"full\" charges;"), 0)
        << Alerts();
    EXPECT_EQ(gPotentialMethod, 0);
    EXPECT_EQ(gChargesMethod, 0);
    ASSERT_EQ(nbEmap, 1) << Alerts();
    EXPECT_EQ(EMap[0].layer, 0);
    EXPECT_NE(EMap[0].potentialKind, 0);
    const u64 n = MapPointCount(EMap[0]);
    ASSERT_GT(n, 0u);
    const std::vector<f32> byScript(EMap[0].grid, EMap[0].grid + n);
    // The answer line of the tool window speaks of the potential until it is deleted.
    std::snprintf(gAnswerString, sizeof gAnswerString, "%s", "potential from -3.2 to 4.1");
    gMustRedrawWindow = 0;
    ASSERT_EQ(RunBody("delete in 0 electrostatic potential;"), 0);
    ASSERT_EQ(nbEmap, 0);
    EXPECT_STREQ(gAnswerString, "");
    EXPECT_TRUE(gMustRedrawWindow & kRedrawCommunication);
    ASSERT_EQ(ComputeElectrostaticPot(1, nbEmap), 0u);
    ASSERT_EQ(nbEmap, 1);
    ASSERT_EQ(MapPointCount(EMap[0]), n);
    EXPECT_TRUE(std::equal(byScript.begin(), byScript.end(), EMap[0].grid));
    DestroyEDM(0);
    // Partial charges are another set.
    ASSERT_EQ(
        RunBody("compute in 0 electrostatic potential using \"coulomb\" with \"partial\" charges;"),
        0)
        << Alerts();
    EXPECT_EQ(gChargesMethod, 1);
    ASSERT_EQ(nbEmap, 1);
    DestroyEDM(0);
    // A layer that is not loaded stops the script before anything is set.
    headless::ResetHeadless();
    EXPECT_EQ(RunBody("compute in 4 electrostatic potential using \"coulomb\" with \"full\" "
                      "charges;"),
              1);
    EXPECT_NE(Alerts().find("Error: inexistent layer"), std::string::npos) << Alerts();
}

// Two cytochromes c: the vector search run by the script leaves the moving layer where the
// engine run directly leaves a copy, and lists as many solutions; its best solution, applied
// as a click on its line does, puts as many alpha carbons within 2 A of the reference as
// TM-align nearly does (tests/fixtures/script/superpose_ss_reference.txt, made by
// tools/gen_script_superpose_reference.py).
TEST_F(ScriptModellingTest, SuperposeBySecondaryStructureLikeTmAlign) {
    Open({"align/msa/d1cih__.pdb.gz", "align/msa/d1lfma_.pdb.gz", "align/msa/d1cih__.pdb.gz",
          "align/msa/d1lfma_.pdb.gz"});
    const i16 method = gRMS_method;
    ASSERT_EQ(RunBody("$n = superpose 1 onto 0 using \"ss\";\nprint $n;"), 0) << Alerts();
    EXPECT_EQ(gRMSlayer1, 0);
    EXPECT_EQ(gRMSlayer2, 1);
    const i32 solutions = std::atoi(Printed().c_str());
    ASSERT_GT(solutions, 0) << Printed();
    // The list the script's search wrote: its best line.
    std::ifstream list(dir_ / "match.txt");
    std::string line;
    i32 lines = 0, bestPairs = -1;
    Matrix53 best{};
    while (std::getline(list, line)) {
        if (line.rfind("RTMAT ", 0) != 0) continue;
        ++lines;
        std::istringstream in(line.substr(5));
        i32 pairs = 0, r = 0, m = 0;
        std::string a, b;
        in >> pairs >> a >> b >> r >> m;
        Matrix53 x{};
        for (int k = 0; k < 15; ++k)
            in >> x[k / 3][k % 3];
        if (pairs > bestPairs) bestPairs = pairs, best = x;
    }
    EXPECT_EQ(lines, solutions);
    EXPECT_EQ(MatchVectorizedProteins(2, 3, 0), solutions);
    EXPECT_EQ(gRMS_method, method);
    const LayerRecord &R = PDB[0], &M = PDB[1], &C = PDB[3];
    ASSERT_EQ(M.nbGroups, C.nbGroups);
    for (u16 g = 0; g < M.nbGroups; ++g)
        for (u32 a = 0; a < M.groups[g]->atomCount; ++a)
            for (int c = 0; c < 3; ++c)
                ASSERT_DOUBLE_EQ(M.groups[g]->coords()[a][c], C.groups[g]->coords()[a][c]) << g;
    // The best solution applied: the former move undone, the line's matrix applied.
    LayerRecord &Mm = PDB[1];
    MatrixTransformLayer(1, &Mm.moveMatrix, 2);
    Mm.moveMatrix = best;
    MatrixTransformLayer(1, &Mm.moveMatrix, 0);
    // Alpha carbons paired with the nearest free reference one within 2 A.
    std::vector<bool> taken(R.nbGroups, false);
    int pairs = 0;
    for (u16 m = 0; m < M.nbGroups; ++m) {
        if (M.groups[m]->kind == kKindHetero || M.groups[m]->atomCount < 2) continue;
        int found = -1;
        f64 nearest = 2.0;
        for (u16 r = 0; r < R.nbGroups; ++r) {
            if (taken[r] || R.groups[r]->kind == kKindHetero || R.groups[r]->atomCount < 2)
                continue;
            const f64 d = Distance(M.groups[m]->coords()[1], R.groups[r]->coords()[1]);
            if (d < nearest) nearest = d, found = r;
        }
        if (found >= 0) taken[found] = true, ++pairs;
    }
    std::ifstream ref(Fixture("script/superpose_ss_reference.txt"));
    i32 within = 0;
    while (std::getline(ref, line))
        if (line.rfind("d1lfma_ d1cih__ ", 0) == 0) within = std::atoi(line.c_str() + 16);
    ASSERT_GT(within, 0);
    std::cout << pairs << " alpha-carbon pairs within 2 A (TM-align: " << within << ")\n";
    EXPECT_GE(pairs, 0.8 * within);
    // The selected-only form, and a layer onto itself, which finds nothing.
    ASSERT_EQ(RunBody("$n = superpose 1 onto 0 using \"ss_of_selection\";\n"
                      "$m = superpose 1 onto 1 using \"SS\";\nprint $m;"),
              0)
        << Alerts();
    EXPECT_EQ(Printed().substr(Printed().size() - 2), "0\n");
}

// "align A onto B using C": C aligned onto B by the engine, A keeping its correspondence
// with C (each residue of A takes the column of the residue of C that shared its column),
// as the engine does it directly for copies set up the same way.
TEST_F(ScriptModellingTest, AlignThroughAThirdLayer) {
    Open({"pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz",
          "pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz"});
    const u16 n = PDB[2].nbGroups;
    u16 residues = 0;
    while (residues < n && IsAlignedGroup(PDB[2].groups[residues]))
        ++residues;
    ASSERT_GE(residues, 76);
    // C three columns over; A one residue ahead of C.
    for (i16 base : {0, 3})
        for (u16 g = 0; g < residues; ++g) {
            PDB[base + 2].groups[g]->alignColumn = static_cast<u16>(g + 3);
            PDB[base + 1].groups[g]->alignColumn = static_cast<u16>(g + 4);
        }
    ASSERT_EQ(RunBody("align 1 onto 0 using 2;"), 0) << Alerts();
    DoGroupAlign(4, 3, 5);
    const LayerRecord &A = PDB[1], &C = PDB[2];
    for (u16 g = 0; g + 1 < residues; ++g)
        EXPECT_EQ(A.groups[g]->alignColumn, C.groups[g + 1]->alignColumn) << g;
    for (i16 l = 0; l < 3; ++l)
        for (u16 g = 0; g < n; ++g)
            EXPECT_EQ(PDB[l].groups[g]->alignColumn, PDB[l + 3].groups[g]->alignColumn)
                << l << " " << g;
    for (const char *body : {"align 1 onto 0 using 9;", "align 1 onto 0 using \"*\";"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(body), 1) << body;
        EXPECT_NE(Alerts().find("Error: inexistent layer"), std::string::npos) << Alerts();
    }
}

// "align all" is the engine's star alignment; "and delete" trims the ends that never
// aligned.
TEST_F(ScriptModellingTest, AlignAllAsTheEngineDoes) {
    const std::vector<std::string> entries = {"align/d1cih__.pdb.gz", "align/d1lfma_.pdb.gz",
                                              "align/d2pcbb_.pdb.gz"};
    std::vector<std::vector<u16>> columns[2];
    std::vector<u16> groups[2];
    for (int run = 0; run < 2; ++run) {
        Open(entries);
        if (run == 0) {
            ASSERT_EQ(RunBody("align all;"), 0) << Alerts();
        } else {
            DoAlignAllRawSeq(0);
        }
        for (i16 l = 0; l <= nbLayer; ++l) {
            std::vector<u16> c;
            for (u16 g = 0; g < PDB[l].nbGroups; ++g)
                c.push_back(PDB[l].groups[g]->alignColumn);
            columns[run].push_back(c);
            groups[run].push_back(PDB[l].nbGroups);
        }
        ASSERT_EQ(RunBody("close \"*\";"), 0);
        ASSERT_EQ(nbLayer, -1);
    }
    EXPECT_EQ(columns[0], columns[1]);
    Open(entries);
    ASSERT_EQ(RunBody("align all and delete;"), 0) << Alerts();
    u32 before = 0, after = 0;
    for (i16 l = 0; l <= nbLayer; ++l) {
        before += groups[0][l];
        after += PDB[l].nbGroups;
        EXPECT_LE(PDB[l].nbGroups, groups[0][l]) << l;
    }
    EXPECT_LT(after, before);
}

// The never-aligned ends: "align all" leaves them selected (the residues before the first and
// after the last residue that some pairwise step put in an aligned block), "align all and
// delete" removes exactly those from every layer and keeps the rest in order.
TEST_F(ScriptModellingTest, AlignAllAndDeleteRemovesExactlyTheNeverAlignedEnds) {
    const std::vector<std::string> entries = {"align/d1cih__.pdb.gz", "align/d1lfma_.pdb.gz",
                                              "align/d2pcbb_.pdb.gz"};
    // A residue by its chain, number and name.
    auto id = [](const GroupRecord *G) { return std::string(1, G->chain) + G->resNum + G->name; };
    Open(entries);
    std::vector<std::vector<std::string>> loaded, kept;
    ASSERT_EQ(RunBody("align all;"), 0) << Alerts();
    int ends = 0;
    for (i16 l = 0; l <= nbLayer; ++l) {
        std::vector<std::string> all, rest;
        std::vector<bool> selected;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g) {
            all.push_back(id(PDB[l].groups[g]));
            selected.push_back(PDB[l].groups[g]->flags & kGroupSelected);
        }
        // The selection is a run at each end, nothing in between.
        std::size_t first = 0, last = selected.size();
        while (first < selected.size() && selected[first])
            ++first;
        while (last > first && selected[last - 1])
            --last;
        for (std::size_t g = first; g < last; ++g)
            EXPECT_FALSE(selected[g]) << "layer " << l << " group " << g << " inside the ends";
        ends += static_cast<int>(first + selected.size() - last);
        rest.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                    all.begin() + static_cast<std::ptrdiff_t>(last));
        loaded.push_back(all);
        kept.push_back(rest);
    }
    ASSERT_GT(ends, 0) << "some ends never align";
    ASSERT_EQ(RunBody("close \"*\";"), 0);

    Open(entries);
    for (i16 l = 0; l <= nbLayer; ++l)
        ASSERT_EQ(PDB[l].nbGroups, loaded[l].size()) << "align all removed nothing";
    ASSERT_EQ(RunBody("align all and delete;"), 0) << Alerts();
    for (i16 l = 0; l <= nbLayer; ++l) {
        std::vector<std::string> now;
        for (u16 g = 0; g < PDB[l].nbGroups; ++g)
            now.push_back(id(PDB[l].groups[g]));
        EXPECT_EQ(now, kept[l]) << "layer " << l;
    }
}

// Lysozyme's first methionine is its twelfth residue (KVFGRCELAAAM...): the eleven before go;
// a window that does not reach it removes nothing.
TEST_F(ScriptModellingTest, IdentifyConservedMetTrimsBeforeIt) {
    Open({"pdb/1hel.pdb.gz"});
    const u16 n = PDB[0].nbGroups;
    ASSERT_STREQ(PDB[0].groups[11]->name, "MET");
    ASSERT_EQ(RunBody("identify conserved met 100.0 5;"), 0) << Alerts();
    EXPECT_NE(Alerts().find("Warning:initial Met not identified"), std::string::npos);
    EXPECT_EQ(PDB[0].nbGroups, n);
    ASSERT_EQ(RunBody("identify conserved met 100.0 20;"), 0) << Alerts();
    EXPECT_EQ(PDB[0].nbGroups, n - 11);
    EXPECT_STREQ(PDB[0].groups[0]->name, "MET");
    EXPECT_EQ(std::atoi(PDB[0].groups[0]->resNum), 12);
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"identify conserved met 50.0 -1;", "identify conserved met: the window -1 is negative"},
        {"identify conserved met 50 10;", "expression is not of float type"},
        {"identify conserved met 50.0;", "syntax error"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(c.body), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos)
            << c.body << Alerts();
    }
    EXPECT_EQ(PDB[0].nbGroups, n - 11);
}

// ligate links a residue to the next one of its chain, by (layer, group) or by a selection
// variable's first amino acid; a terminal pseudo-group after it, or a group beyond the
// layer, links nothing.
TEST_F(ScriptModellingTest, LigateLinksTheNextResidueOfTheChain) {
    Open({"pdb/1ubi.pdb.gz"});
    LayerRecord &L = PDB[0];
    const u32 links = kGroupBondedNext | kGroupBondedPrev;
    for (u16 g = 0; g < L.nbGroups; ++g)
        L.groups[g]->flags &= ~links;
    ASSERT_EQ(L.groups[75]->kind, 'G');
    ASSERT_TRUE(L.groups[76]->flags & kGroupOXT);
    ASSERT_EQ(RunWithSelection("ligate (0, 5);\nLIGATE (0, 75);\nligate (0, 5000);\n"
                               "ligate (0, -1);\nligate ($s);",
                               20, 21),
              0)
        << Alerts();
    for (u16 g = 0; g < L.nbGroups; ++g) {
        EXPECT_EQ((L.groups[g]->flags & kGroupBondedNext) != 0, g == 5 || g == 20) << g;
        EXPECT_EQ((L.groups[g]->flags & kGroupBondedPrev) != 0, g == 6 || g == 21) << g;
    }
    for (const char *body : {"ligate (7, 1);", "ligate (0);", "ligate (0, 1, 2);"}) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(body), 1) << body;
    }
}

// A surface kept in a variable goes back onto its layer, or onto another, unchanged.
TEST_F(ScriptModellingTest, ASurfaceComesBackFromItsVariable) {
    Open({"pdb/1ubi.pdb.gz", "pdb/1ubi.pdb.gz"});
    ASSERT_EQ(RunBody("build in 0 molecular surface of quality 0;"), 0) << Alerts();
    const LayerRecord &L = PDB[0];
    const u32 nv = L.nbSurfaceVertices, nt = L.nbSurfaceTriangles;
    ASSERT_GT(nt, 0u);
    const std::vector<SurfaceVertex> v(L.surfVertices, L.surfVertices + nv);
    const std::vector<SurfaceTriangle> t(L.surfTriangles, L.surfTriangles + nt);
    ClearOut();
    const auto same = [&](i16 layer) {
        const LayerRecord &M = PDB[layer];
        ASSERT_EQ(M.nbSurfaceVertices, nv);
        ASSERT_EQ(M.nbSurfaceTriangles, nt);
        EXPECT_EQ(std::memcmp(M.surfVertices, v.data(), nv * sizeof(SurfaceVertex)), 0);
        EXPECT_EQ(std::memcmp(M.surfTriangles, t.data(), nt * sizeof(SurfaceTriangle)), 0);
        EXPECT_EQ(M.nbSurfacePieces, 0);
        EXPECT_EQ(M.surfPieces, nullptr);
    };
    // A variable without elements does nothing; one of no name is a note and the script
    // goes on.
    ASSERT_EQ(Run("please do\nprint on stdout;\n$S[3] = surface of 0;\n"
                  "delete in 0 molecular surface;\nsurface of 0 = $S[3];\n"
                  "surface of 1 = $S[3];\n$T = surface of 0;\nsurface of 0 = $T[0];\n"
                  "surface of 1 = $nothing[0];\nprint 7;\nthank you\n"),
              0)
        << Alerts();
    same(0);
    same(1);
    EXPECT_NE(Alerts().find("Error: uninitialized variable ($nothing)"), std::string::npos)
        << Alerts();
    EXPECT_EQ(Printed(), "7\n");
    // An empty element leaves the layer without a surface.
    ASSERT_EQ(RunBody("$S[3] = surface of 0;\nsurface of 1 = $S[0];"), 0) << Alerts();
    EXPECT_EQ(PDB[1].nbSurfaceTriangles, 0u);
    EXPECT_EQ(PDB[1].surfTriangles, nullptr);
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {"$S[0] = surface of 0;\nsurface of 0 = $S[128];", "Array index out of array boundaries"},
        {"$S[0] = surface of 0;\nsurface of 0 = $S[-1];", "Array index out of array boundaries"},
        {"$x[0] = 1;\nsurface of 0 = $x[0];", "bad var type for surface"},
        {"$S[0] = surface of 0;\nsurface of 9 = $S[0];", "inexistent layer"},
    };
    for (const auto &c : cases) {
        headless::ResetHeadless();
        EXPECT_EQ(RunBody(c.body), 1) << c.body;
        EXPECT_NE(Alerts().find(std::string("Error: ") + c.message), std::string::npos)
            << c.body << Alerts();
    }
    same(0);
}

// A surface variable that takes a value of a kind without an array (a matrix, a file, a
// selection) lets go of its snapshots at once, with the surface copies they own.
TEST_F(ScriptModellingTest, ASurfaceVariableGivenAnotherKindFreesItsSnapshots) {
    Open({"pdb/1ubi.pdb.gz"});
    ASSERT_EQ(RunBody("build in 0 molecular surface of quality 0;"), 0) << Alerts();
    ASSERT_GT(PDB[0].nbSurfaceTriangles, 0u);
    const std::string file = (dir_ / "out.txt").string();
    const struct {
        std::string value;
        u32 type;
    } kinds[] = {
        {"[ [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.0,0.0,0.0] [0.0,0.0,0.0] ]",
         kScriptMatrix},
        {"open file \"" + file + "\" for writing", kScriptFile},
        {"select in 0 num 1 to 3", kScriptSelection},
    };
    for (const auto &k : kinds) {
        headless::ResetHeadless();
        ASSERT_EQ(
            RunBody("$S[0] = surface of 0;\n$S[7] = surface of 0;\n$S = " + k.value + ";\nstop;"),
            2)
            << k.value << Alerts();
        EXPECT_EQ(gVar[0].type, k.type) << k.value;
        EXPECT_EQ(gVar[0].data, nullptr) << k.value;
        EXPECT_EQ(gVar[0].dim1, 0) << k.value;
    }
}

} // namespace
} // namespace ormex
