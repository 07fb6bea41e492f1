// The pair potential on hand-computed cases, its file checks and smoothing; the energy
// report against a golden file; the assembly's problem file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_state.h"
#include "energy/energy.h"
#include "energy/energy_block.h"
#include "energy/pairpot.h"
#include "energy/problem_file.h"
#include "energy_fixture.h"

namespace ormex {
namespace {

using testing_energy::EnergyTest;
using testing_energy::ReadFile;
using testing_energy::TempDir;
using testing_energy::WriteFile;

const char kLetters[] = "ACDEFGHIKLMNPQRSTVWY";

// A pair-potential file whose energy of (a, b, class k) is value(a, b, k).
std::string PairFile(f32 width, f32 low, f32 up, int classes, f32 (*value)(int, int, int),
                     const char *badBlock = nullptr) {
    std::ostringstream s;
    s << "test potential\n1\n9999\n" << width << "\n" << low << "\n" << up << "\n";
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            std::string head = {kLetters[a], kLetters[b]};
            if (badBlock && head == "AC") head = badBlock;
            s << head << "\n";
            for (int k = 0; k < classes; ++k)
                s << value(a, b, k) << "\n";
        }
    return s.str();
}

class PairPotTest : public EnergyTest {
  protected:
    // A _stuff_ folder of this test with the file.
    void UseFile(const std::string &text, const char *name = "default.PP") {
        const std::string dir = TempDir() + "/stuff";
        std::filesystem::create_directories(dir);
        WriteFile(dir + "/" + name, text);
        gStuffParID = kFolderStuff;
        SetFolderPath(kFolderStuff, dir.c_str());
    }
};

TEST_F(PairPotTest, ClassesFollowTheIntegerRule) {
    UseFile(PairFile(0.5f, 3.0f, 15.0f, 30, [](int, int, int) { return 0.0f; }));
    char name[32] = "";
    ASSERT_EQ(LoadPairPotential(name, 0), 0u);
    EXPECT_EQ(PairPotentialClassCount(), 30u);
    EXPECT_EQ(PairPotentialClass(7.0), 14u);
    EXPECT_EQ(PairPotentialClass(2.0), 0u);
    EXPECT_EQ(PairPotentialClass(16.0), 29u);
    EXPECT_STREQ(name, ""); // the caller's buffer is left as it was
    EXPECT_STREQ(EmpPP[0]->name, "default.PP");
}

TEST_F(PairPotTest, DamagedFilesAreRefused) {
    struct Case {
        std::string text;
        const char *message;
    };
    const Case cases[] = {
        {PairFile(
             1.0f, 3.0f, 15.0f, 15, [](int, int, int) { return 0.0f; }, "AD"),
         "Bad File Format"},
        {PairFile(0.0f, 3.0f, 15.0f, 15, [](int, int, int) { return 0.0f; }), "Bad File Format"},
        {PairFile(0.1f, 3.0f, 15.0f, 150, [](int, int, int) { return 0.0f; }), "Bad File Format"},
        {"title\n1\n", "Bad File Format"},
    };
    for (const Case &c : cases) {
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        UseFile(c.text);
        char name[32] = "";
        EXPECT_EQ(LoadPairPotential(name, 0), 1u);
        EXPECT_EQ(EmpPP[0], nullptr);
        EXPECT_TRUE(Shown(c.message));
    }
    char longName[64] = "a_pair_potential_file_name_longer_than_31.PP";
    EXPECT_EQ(LoadPairPotential(longName, 0), 1u);
    EXPECT_TRUE(Shown("Can't open file"));
}

// Three alanines on a line along x, CB pointing along +x: each faces the ones ahead of it.
TEST_F(PairPotTest, EnergyOfASmallLayerByHand) {
    // E(A, A, class) = class + 1, so the class of each pair can be read off.
    UseFile(
        PairFile(1.0f, 3.0f, 15.0f, 15, [](int, int, int k) { return static_cast<f32>(k + 1); }));
    nbLayer = 0;
    ResetLayerInfos(0);
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    LayerRecord &L = PDB[0];
    for (int r = 0; r < 3; ++r) {
        GroupRecord *G = NewGroupRecord(5);
        G->kind = 'A';
        std::strcpy(G->name, "ALA");
        G->atomCount = 5;
        const f64 x0 = 6.0 * r; // CA at x0
        const f64 pos[5][3] = {
            {x0 - 0.5, 1.4, 0}, {x0, 0, 0}, {x0 - 0.5, -1.4, 0}, {x0 - 1, -2, 0}, {x0 + 1.5, 0, 0}};
        std::memcpy(G->coords(), pos, sizeof pos);
        L.groups[r] = G;
        L.atoms[r] = static_cast<AtomRecord *>(std::calloc(5, sizeof(AtomRecord)));
        L.nbGroups = static_cast<u16>(r + 1);
    }
    gViewConeSection = 200; // half-angle 50 degrees
    gSmoothingWindow = 0;
    ASSERT_EQ(EvaluateEmpiricalEnergy(0, 0, 0), 0u);
    const EnergyPair *e = EnergyKindOf(0, kEnergyPairPotential);
    ASSERT_NE(e, nullptr);
    // Residue 0 faces 1 (CA-CB 7.5 Å: u = 37, class 74/10 = 7 -> 8) and 2 (13.5 Å: u = 67,
    // class 13 -> 14); residue 1 faces 2 (7.5 Å -> 8) but not 0 (class 0 -> 1); residue 2
    // faces nobody (two class-0 pairs -> 1 + 1).
    EXPECT_FLOAT_EQ(e[0].raw, 8 + 14);
    EXPECT_FLOAT_EQ(e[1].raw, 1 + 8);
    EXPECT_FLOAT_EQ(e[2].raw, 1 + 1);
    EXPECT_FLOAT_EQ(PDB[0].energy->total[kEnergyPairPotential], 22 + 9 + 2);
    EXPECT_EQ(gDrawWhichEnergy, kEnergyPairPotential);
}

TEST_F(PairPotTest, SmoothingOverAWindowOfTwo) {
    nbLayer = 0;
    ResetLayerInfos(0);
    ASSERT_EQ(AllocateMemoryForNewLayer(0), 0);
    for (int r = 0; r < 5; ++r) {
        PDB[0].groups[r] = NewGroupRecord(1);
        PDB[0].atoms[r] = static_cast<AtomRecord *>(std::calloc(1, sizeof(AtomRecord)));
    }
    PDB[0].nbGroups = 5;
    EnergyPair *e = EnsureEnergyKind(0, kEnergyForceField);
    ASSERT_NE(e, nullptr);
    for (int r = 0; r < 5; ++r)
        e[r].raw = static_cast<f32>(r + 1);
    gDrawWhichEnergy = kEnergyForceField;
    SmoothEnergy(0, 2);
    const f32 want[5] = {1, 2, 3, 4, 5};
    for (int r = 0; r < 5; ++r)
        EXPECT_FLOAT_EQ(e[r].smoothed, want[r]);
    EXPECT_FLOAT_EQ(PDB[0].energy->scale[kEnergyForceField], 14.0f);
    for (int r = 0; r < 5; ++r)
        e[r].raw = 0;
    SmoothEnergy(0, 0);
    EXPECT_FLOAT_EQ(PDB[0].energy->scale[kEnergyForceField], 1.0f);
}

TEST_F(EnergyTest, ReportOfATripeptideMatchesTheGoldenFile) {
    const i16 l = LoadEntry("mini.pdb");
    gLocalHarmSelected = 50;
    gLocalHarmNonSelected = 5000;
    const f32 e = DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, 0x40FF | kEnergyPrepare);
    EXPECT_TRUE(std::isfinite(e));
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "energy.E1");
    const std::string got = ReadFile(path);
    const std::string golden = std::string(ORMEX_FIXTURES) + "/golden/energy/mini_energy.txt";
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) WriteFile(golden, got);
    EXPECT_EQ(got, ReadFile(golden));
}

// Residues numbered -5 to -1 (the N-terminal extension of a cytochrome c, d1crj__): each
// line of the report carries the residue's number as the structure has it, in the same
// four columns as any other number (they used to read 65531 to 65535); the report is the
// golden file's byte for byte.
TEST_F(EnergyTest, ReportLinesCarryNegativeResidueNumbersAsTheStructureHasThem) {
    const i16 l = LoadEntry("cases/negative_numbers.pdb");
    gLocalHarmSelected = 50;
    gLocalHarmNonSelected = 5000;
    DoComputeGromosEnergy(l, 0, PDB[l].nbGroups, 0x40FF | kEnergyPrepare);
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, "energy.E1");
    const std::string got = ReadFile(path);
    // the residue lines, after the header's second separator, until the next one
    std::istringstream in(got);
    std::vector<std::string> lines;
    int separators = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("//---", 0) == 0) {
            ++separators;
            continue;
        }
        if (separators == 2) lines.push_back(line.substr(line[0] == '/' ? 1 : 0));
    }
    ASSERT_EQ(lines.size(), PDB[l].nbGroups);
    int negative = 0;
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        const GroupRecord &G = *PDB[l].groups[g];
        // marker, four name columns, a blank, the chain, then the number in four columns
        ASSERT_GE(lines[g].size(), 11u) << lines[g];
        EXPECT_EQ(lines[g].substr(1, 3), std::string(G.name, 3)) << lines[g];
        const std::string number = lines[g].substr(7, 4);
        EXPECT_EQ(std::stoi(number), std::atoi(G.resNum)) << lines[g];
        EXPECT_EQ(lines[g][11], ' ') << "the number is wider than its four columns: " << lines[g];
        negative += std::atoi(G.resNum) < 0;
    }
    EXPECT_GE(negative, 5);
    const std::string golden =
        std::string(ORMEX_FIXTURES) + "/golden/energy/negative_numbers_energy.txt";
    if (std::getenv("ORMEX_UPDATE_GOLDEN")) WriteFile(golden, got);
    EXPECT_EQ(got, ReadFile(golden));
}

TEST_F(EnergyTest, ProblemFileListsAResidueWithoutTopology) {
    const i16 l = LoadEntry("mini.pdb");
    // A residue name no topology file has.
    std::strcpy(PDB[l].groups[0]->name, "XYZ");
    ASSERT_EQ(DoPrepareForEnergyComputation(l), 0);
    char name[40];
    std::snprintf(name, sizeof name, "error_list%u.txt", gNbError_list);
    char path[kPathMax];
    SetFilePathInLocal(path, gTempParID, name);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("/Two kinds of errors are reporeted here:\n\n", 0), 0u);
    EXPECT_NE(text.find("Unknown Topology: Cannot open file "), std::string::npos);
    EXPECT_NE(text.find("XYZ.tpl"), std::string::npos);
}

} // namespace
} // namespace ormex
