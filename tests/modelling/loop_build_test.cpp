// The systematic loop builder: torsions set through the backbone turns read back with the
// model's own torsion code, ideal backbones, the enumeration's cuts on constructed cases,
// the "#LOOP" list and its header check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>

#include "core/reset.h"
#include "core/write_failures.h"
#include "loop_test_util.h"
#include "model/geometry.h"
#include "model/rotolib.h"
#include "model/torsion.h"
#include "model/transform.h"
#include "modelling/loop_build.h"
#include "platform/platform.h"

namespace ormex {
namespace {

using testing_util::FileLines;

using LoopBuildTest = testing_util::LoopTest;

TEST_F(LoopBuildTest, TorsionsSetByTheBackboneTurnsReadBackWithTheModelsTorsions) {
    const i16 l = Load("1hel.pdb.gz");
    const struct {
        u16 which;
        f64 degrees;
    } cases[] = {{0, -60.0}, {0, 75.0}, {1, -45.0}, {1, 150.0}, {0, 180.0}, {1, -179.0}};
    for (const auto &c : cases) {
        SetLoopTorsion(l, 40, 50, c.which, c.degrees);
        f64 phi, psi;
        GetPhiPsi(l, 40, &phi, &psi);
        const f64 got = c.which == 0 ? phi : psi;
        EXPECT_NEAR(std::remainder(got - c.degrees, 360.0), 0.0, 1e-6) << c.which << c.degrees;
    }
    // Group 50 and beyond do not move.
    const i16 fresh = Load("1hel.pdb.gz");
    EXPECT_EQ(testing_util::Backbone(l, 50, 129), testing_util::Backbone(fresh, 50, 129));
}

// A torsion one of whose atoms has no position cannot be measured, so there is nothing to
// turn from: the chain stays where it is (an unknown position read as a point far away
// turned it by a meaningless angle).
TEST_F(LoopBuildTest, ATorsionWithAnAtomWithoutPositionLeavesTheChainAsItIs) {
    const i16 l = Load("1hel.pdb.gz");
    const i16 fresh = Load("1hel.pdb.gz");
    for (int k = 0; k < 3; ++k) {
        PDB[l].groups[39]->coords()[2][k] = kUndefinedCoord; // C before phi of group 40
        PDB[l].groups[46]->coords()[0][k] = kUndefinedCoord; // N after psi of group 45
    }
    SetLoopTorsion(l, 40, 50, 0, -60.0);
    SetLoopTorsion(l, 45, 50, 1, 120.0);
    EXPECT_EQ(testing_util::Backbone(l, 40, 46), testing_util::Backbone(fresh, 40, 46));
    EXPECT_EQ(testing_util::Backbone(l, 47, 129), testing_util::Backbone(fresh, 47, 129));
}

TEST_F(LoopBuildTest, AnIdealBackboneHasIdealBondsAndAngles) {
    const i16 l = Load("1hel.pdb.gz");
    ResetAABackbone(l, 41);
    const f64(*p)[3] = PDB[l].groups[40]->coords();
    const f64(*a)[3] = PDB[l].groups[41]->coords();
    EXPECT_NEAR(std::sqrt(Dist2(p[2], a[0])), 1.335, 1e-9);
    EXPECT_NEAR(std::sqrt(Dist2(a[0], a[1])), 1.449, 1e-9);
    EXPECT_NEAR(std::sqrt(Dist2(a[1], a[2])), 1.522, 1e-9);
    EXPECT_NEAR(
        CalcAngle(p[2][0], p[2][1], p[2][2], a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2]),
        121.9, 1e-6);
    f64 omega;
    GetOmega(l, 41, &omega);
    EXPECT_NEAR(std::fabs(omega), 180.0, 1e-6);
    EXPECT_NEAR(std::sqrt(Dist2(p[1], a[1])), 3.8, 0.05);
}

// A loop with thousands of solutions: the list keeps the best kLoopListKept of them, every
// one the candidate build (which keeps them all, in enumeration order) also finds; best
// first: the closure deviations grow along the list, once for the paths without a tolerated
// clash and once for those with one.
TEST_F(LoopBuildTest, AListKeepsItsBestSolutionsBestFirst) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    const u16 first = 97, span = 9;
    std::vector<LoopAngleCandidate> all(100000);
    const u32 found = BuildLoop(l, first, span, all.data(), 100000, 0, 0);
    ASSERT_GT(found, kLoopListKept);
    ASSERT_LT(found, 100000u);
    // the candidate build leaves its last conformation: the list is built on a fresh copy
    const i16 fresh = Load("1hel.pdb.gz");
    currentControlLayer = fresh;
    const u32 listed = BuildLoop(fresh, first, span, nullptr, 0, 0, 0);
    EXPECT_EQ(listed, kLoopListKept);
    EXPECT_EQ(LoopBuildLastStats().solutionsFound, found);
    const std::vector<std::string> lines = FileLines(LastLoopListPath());
    ASSERT_EQ(lines.size(), 6u + span + listed);
    std::set<std::vector<u16>> candidates;
    for (u32 i = 0; i < found; ++i)
        candidates.insert(std::vector<u16>(all[i].pairIndex, all[i].pairIndex + span));
    u32 rises = 0;
    f64 previous = 0;
    for (size_t k = 6u + span; k < lines.size(); ++k) {
        const f64 deviation = std::fabs(std::atof(lines[k].c_str()));
        if (k > 6u + span && deviation < previous - 0.005) ++rises;
        previous = deviation;
        std::vector<u16> idx;
        for (u16 j = 0; j < span; ++j)
            idx.push_back(static_cast<u16>(std::atoi(lines[k].c_str() + 61 + 3 * j)));
        EXPECT_TRUE(candidates.count(idx)) << lines[k];
    }
    EXPECT_LE(rises, 1u) << "two runs of growing deviations at most";
}

// The bounded heap keeps what a full sort would: a list allowed to keep every solution holds
// them all best first (the whole enumeration sorted by the heap's order), and the lists
// that keep 500 and 37 lines are its first 500 and 37 lines, line for line.
TEST_F(LoopBuildTest, TheBoundedListIsTheHeadOfTheFullySortedOne) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    const u16 first = 97, span = 9;
    const auto listOf = [&](u32 listed) {
        LoopBuildLimits limits;
        limits.listed = listed;
        SetLoopBuildLimits(limits);
        const u32 n = BuildLoop(l, first, span, nullptr, 0, 0, 0);
        SetLoopBuildLimits(LoopBuildLimits{});
        const std::vector<std::string> lines = FileLines(LastLoopListPath());
        EXPECT_EQ(lines.size(), 6u + span + n);
        return std::vector<std::string>(lines.begin() + std::min<size_t>(lines.size(), 6u + span),
                                        lines.end());
    };
    const std::vector<std::string> all = listOf(100000);
    const u64 found = LoopBuildLastStats().solutionsFound;
    ASSERT_GT(found, 1000u);
    ASSERT_EQ(all.size(), found);
    for (u32 kept : {kLoopListKept, 37u}) {
        SCOPED_TRACE(kept);
        const std::vector<std::string> head = listOf(kept);
        EXPECT_EQ(LoopBuildLastStats().solutionsFound, found);
        ASSERT_EQ(head.size(), kept);
        for (u32 k = 0; k < kept; ++k)
            ASSERT_EQ(head[k], all[k]) << k;
    }
}

TEST_F(LoopBuildTest, ASystematicListClosesItsLoopsAndReappliesExactly) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    const u16 first = 99, span = 5;
    const std::vector<f64> before = testing_util::AllCoords(l);
    const u32 n = BuildLoop(l, first, span, nullptr, 0, 0, 0);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(testing_util::AllCoords(l), before);
    const std::string path = LastLoopListPath();
    std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(lines.size(), 6u + span + n);
    char count[32];
    std::snprintf(count, sizeof count, "#LOOP %9u. ormex 260\n", n);
    EXPECT_EQ(lines[0], count);
    EXPECT_EQ(lines[3], "DGNG\n");
    const size_t firstLine = 6 + span;
    for (size_t k = firstLine; k < std::min<size_t>(lines.size(), firstLine + 15); ++k) {
        EXPECT_EQ(lines[k].find('!'), 24u);
        ApplyLine(path, k);
        const LoopClosureGeometry m = MeasureLoopClosure(l, first, span);
        EXPECT_NEAR(m.startCN, 1.335, 0.05);
        EXPECT_NEAR(m.endCN, 1.335, 0.05);
        EXPECT_NEAR(m.worstCACA, 3.8, 0.1);
    }
    // The same line twice: the same coordinates, the scores written once.
    ApplyLine(path, firstLine);
    const std::vector<f64> once = testing_util::AllCoords(l);
    const std::string scored = FileLines(path)[firstLine];
    ApplyLine(path, firstLine + 1);
    ApplyLine(path, firstLine);
    EXPECT_EQ(FileLines(path)[firstLine], scored);
    const std::vector<f64> twice = testing_util::AllCoords(l);
    for (size_t k = 0; k < once.size(); ++k)
        ASSERT_NEAR(once[k], twice[k], 1e-6);
}

TEST_F(LoopBuildTest, BranchesThatCannotReachTheAnchorAreCut) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    const u16 first = 99, span = 4;
    // Anchors 40 A apart: no three residues reach, every pair of the first position is cut
    // and nothing is found.
    for (u32 g = first + span; g < PDB[l].nbGroups; ++g)
        for (u32 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
            PDB[l].groups[g]->coords()[s][0] += 40.0;
    std::vector<LoopAngleCandidate> c(10);
    EXPECT_EQ(BuildLoop(l, first, span, c.data(), 10, 0, 0), 0u);
    EXPECT_EQ(LoopBuildLastStats().reachCuts, loopTor[0].count);
    EXPECT_EQ(LoopBuildLastStats().visits, loopTor[0].count);
}

TEST_F(LoopBuildTest, TheCapacityEndsTheSearch) {
    const i16 l = Load("1hel.pdb.gz");
    std::vector<LoopAngleCandidate> c(3);
    EXPECT_EQ(BuildLoop(l, 99, 5, c.data(), 3, 0, 0), 3u);
    EXPECT_FALSE(LoopBuildWasCut());
}

// A quit signal stops the enumeration at its next step, whatever its own limits: a loop of
// 19 residues would otherwise run for the ten minutes it is given.
TEST_F(LoopBuildTest, AQuitSignalStopsTheEnumerationAtOnce) {
    const i16 l = Load("1hel.pdb.gz");
    SetLoopBuildLimits(LoopBuildLimits{600, 100000});
    InstallQuitSignalHandlers();
    std::raise(SIGTERM);
    std::vector<LoopAngleCandidate> c(100);
    BuildLoop(l, 40, 19, c.data(), 100, 0, 0);
    ClearQuitSignal();
    EXPECT_TRUE(LoopBuildWasCut());
    EXPECT_LE(LoopBuildLastStats().visits, 1u);
}

// A reset of the globals gives the builder back its own limits and a free anchor phi: a
// shortened limit set for one build does not cut the builds of whatever runs next.
TEST_F(LoopBuildTest, AResetGivesTheBuilderBackItsLimits) {
    SetLoopBuildLimits(LoopBuildLimits{600, 1});
    SetLoopAnchorPhiKept(true);
    std::vector<LoopAngleCandidate> c(50);
    EXPECT_EQ(BuildLoop(Load("1hel.pdb.gz"), 99, 5, c.data(), 50, 0, 0), 1u);
    EXPECT_TRUE(LoopBuildWasCut());
    ResetAllGlobals();
    EXPECT_FALSE(LoopAnchorPhiKept());
    EXPECT_FALSE(LoopBuildWasCut());
    EXPECT_GT(BuildLoop(Load("1hel.pdb.gz"), 99, 5, c.data(), 50, 0, 0), 1u);
    EXPECT_FALSE(LoopBuildWasCut());
}

TEST_F(LoopBuildTest, ASpanOf20IsRefusedAnd19Runs) {
    const i16 l = Load("1hel.pdb.gz");
    EXPECT_EQ(BuildLoop(l, 40, 20, nullptr, 0, 0, 0), 0u);
    EXPECT_TRUE(Shown("Loop too big to be reconstructed this way. Max loop length:"));
    EXPECT_TRUE(Shown("(20)"));
    headless::ResetHeadless();
    SetLoopBuildLimits(LoopBuildLimits{0.5, 100000});
    std::vector<LoopAngleCandidate> c(2);
    BuildLoop(l, 40, 19, c.data(), 2, 0, 0);
    EXPECT_FALSE(Shown("Loop too big"));
}

TEST_F(LoopBuildTest, AngleFilesAreReadByColumnsAndCapped) {
    const std::string path = Path("angles.txt");
    std::FILE *f = std::fopen(path.c_str(), "w+b");
    ASSERT_TRUE(f);
    std::string many = "A 30 ";
    for (int k = 0; k < 30; ++k)
        many += "  -100   120";
    std::fprintf(f, "%s\nB -3   -60   -40\nC  2   -60   -40   -70\n", many.c_str());
    std::rewind(f);
    LoopAngleSet sets[3];
    ReadLoopAngleLines(f, sets, 3);
    std::fclose(f);
    EXPECT_EQ(sets[0].count, 25);
    EXPECT_DOUBLE_EQ(sets[0].pairs[24][0], -100.0);
    EXPECT_EQ(sets[1].count, 0);
    // The second pair lacks its psi: the line ends after the first.
    EXPECT_EQ(sets[2].count, 1);
    EXPECT_DOUBLE_EQ(sets[2].pairs[0][1], -40.0);
}

TEST_F(LoopBuildTest, AListIsRefusedWhenTheLayerNoLongerFitsIt) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    ASSERT_GT(BuildLoop(l, 99, 5, nullptr, 0, 0, 0), 0u);
    const std::string path = LastLoopListPath();
    const auto check = [&]() {
        headless::ResetHeadless();
        std::FILE *f = std::fopen(path.c_str(), "r+b");
        u32 count = 0;
        const u16 rc = ParseLoopFileHeader(f, 1, &count);
        std::fclose(f);
        return rc;
    };
    EXPECT_EQ(check(), 0);
    // The whole layer moved: still usable.
    XTranslate(l, 12.5);
    EXPECT_EQ(check(), 0);
    // A residue of the loop changed: refused.
    PDB[l].groups[101]->kind = 'A';
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(Shown("The current layer does not have the sequence corresponding to the rebuilt"));
    PDB[l].groups[101]->kind = 'G';
    // The anchors moved apart: refused.
    for (u32 g = 104; g < PDB[l].nbGroups; ++g)
        for (u32 s = 0; s < PDB[l].groups[g]->atomCount; ++s)
            PDB[l].groups[g]->coords()[s][1] += 0.2;
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(Shown("The distance between anchor amino-acids is greater than expected."));
}

// The list of a loop search that cannot be made (a folder that holds a file at its name) is
// said with its name and why, and is a failed write (a headless run ends with status 1).
TEST_F(LoopBuildTest, AListThatCannotBeMadeIsAFailedWrite) {
    const std::string name = Path("_loops_" + std::to_string(gNbLoopsDone + 1));
    std::filesystem::create_directories(name + "/inside");
    ClearFailedWrites();
    std::string path;
    EXPECT_EQ(NewLoopListFile(&path), nullptr);
    EXPECT_TRUE(Shown("Can't open result file " + name + ": " + std::strerror(EISDIR) + "."));
    EXPECT_TRUE(AnyWriteFailed());
}

TEST_F(LoopBuildTest, DamagedHeadersGiveTheirMessage) {
    const i16 l = Load("1hel.pdb.gz");
    currentControlLayer = l;
    ASSERT_GT(BuildLoop(l, 99, 5, nullptr, 0, 0, 0), 0u);
    const std::vector<std::string> good = FileLines(LastLoopListPath());
    const auto with = [&](size_t k, const std::string &text) {
        std::vector<std::string> v = good;
        v[k] = text;
        std::string s;
        for (const auto &x : v)
            s += x;
        return s;
    };
    const struct {
        const char *name;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"version", with(0, "#LOOP 000000007. ormex 250\n"), "not compatible with the current"},
        {"empty", with(0, "#LOOP 000000000. ormex 260\n"), "does not contain any loop"},
        {"letters", with(3, "DGNA\n"), "does not have the sequence"},
        {"beyond", with(4, "60000 3\n"), "does not have the sequence"},
        {"distance", with(5, "99.000\n"), "greater than expected"},
        {"nothing", "", "not compatible with the current"},
        {"cut", good[0] + good[1], "does not have the sequence"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        headless::ResetHeadless();
        std::FILE *f = std::fopen(Path("list").c_str(), "w+b");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::rewind(f);
        EXPECT_EQ(ParseLoopFileHeader(f, 1, nullptr), 1);
        std::fclose(f);
        EXPECT_TRUE(Shown(c.message));
    }
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

class LoopConstraintTest : public testing_util::LoopTest {
  protected:
    // "name:chain:number" of a group of the layer.
    static std::string Res(i16 l, u16 g) {
        const GroupRecord *G = PDB[l].groups[g];
        return std::string(G->name, 3) + ":" + G->chain + ":" +
               std::to_string(std::atoi(G->resNum));
    }
    std::FILE *Write(const std::string &name, const std::string &text) {
        std::FILE *f = std::fopen(Path(name).c_str(), "w+b");
        std::fputs(text.c_str(), f);
        std::rewind(f);
        return f;
    }
};

TEST_F(LoopConstraintTest, ADistanceConstraintCutsTheBranchesThatBreakIt) {
    const u16 first = 99, span = 5;
    // Each build on a fresh copy of lysozyme (a build with an array leaves its last try).
    const auto build = [&](const std::string &constraint) {
        const i16 l = Load("1hel.pdb.gz");
        CloseLoopFiles();
        if (!constraint.empty())
            gRebuiltLoop.constraintsFile =
                Write("constraints.txt",
                      "#DIST\n" + Res(l, first + 2) + ":CA|" + Res(l, 40) + constraint);
        std::vector<LoopAngleCandidate> c(500);
        const u32 n = BuildLoop(l, first, span, c.data(), 500, 0, 0);
        CloseLoopFiles();
        return n;
    };
    const u32 free = build("");
    ASSERT_GT(free, 2u);
    // The CA of the second loop residue within 6 A of the CA of residue 41 (far away).
    EXPECT_EQ(build(":CA|0 6\n#END\n"), 0u);
    EXPECT_GT(LoopBuildLastStats().constraintCuts, 0u);
    // Between 0 and 99 A: every solution stays.
    EXPECT_EQ(build(":CA|0 99\n#END\n"), free);
    EXPECT_EQ(LoopBuildLastStats().constraintCuts, 0u);
}

TEST_F(LoopConstraintTest, UnusableLinesGetTheirNoteAndReadingGoesOn) {
    const i16 l = Load("1hel.pdb.gz");
    const u16 first = 99, span = 5;
    const std::string loop1 = Res(l, first + 1), anchor = Res(l, first), far = Res(l, 40);
    // The angles file of the user's folder could not be opened (it is not there): the note
    // names it and says why.
    const std::string usr = Path("usr");
    std::filesystem::create_directories(usr);
    SetFolderPath(kFolderUsrStuff, usr.c_str());
    gUsrStuffParID = kFolderUsrStuff;
    gRebuiltLoop.anglesFileError = ENOENT;
    const struct {
        std::string line;
        std::string note;
    } cases[] = {
        {"#DIST\n" + anchor + ":CA|" + far + ":CA|0 9\n", "(excluding anchors)"},
        {"#DIST\n" + loop1 + ":O|" + far + ":CA|0 9\n", "can only constrain from N CA C or CB"},
        {"#DIST\nXXX:A:999:CA|" + far + ":CA|0 9\n", "Constraint refers to an unknown aa"},
        {"#DIST\n" + loop1 + ":CA|" + far + ":QQ|0 9\n", "reference to an unknown atom"},
        {"#BACKBONE\n" + loop1 + ":spiral:a\n", "valid parameters are"},
        {"#BACKBONE\n" + far + ":helix:a\n", "ignoring backbone constraint"},
        {"#BACKBONE\n" + loop1 + ":helix:a\n",
         "Warning: could not open angles file " + usr + "/angles.txt: " + std::strerror(ENOENT) +
             ". Will use Default phi/psi but distance constraints will be honoured"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        headless::ResetHeadless();
        std::FILE *f = Write("constraints.txt", c.line + "#END\n");
        std::vector<LoopPositionConstraints> blocks;
        LoadConstraints(l, first, span, f, &blocks);
        std::fclose(f);
        EXPECT_TRUE(Shown(c.note));
        for (const auto &b : blocks)
            EXPECT_TRUE(b.points.empty() && b.atoms.empty());
    }
}

TEST_F(LoopConstraintTest, ABackboneConstraintGivesItsResidueTheNamedSet) {
    const i16 l = Load("1hel.pdb.gz");
    const u16 first = 99, span = 5;
    gRebuiltLoop.anglesFile = Write("angles.txt", "#ORMEX_PHIPSI_SETS\n"
                                                  "helix a 2 -57 -47 -60 -45\n"
                                                  "helix b 1 -70 -40\n");
    gRebuiltLoop.constraintsFile =
        Write("constraints.txt", "#BACKBONE\n" + Res(l, first + 2) + ":helix:a\n#END\n");
    std::vector<LoopAngleCandidate> c(10);
    BuildLoop(l, first, span, c.data(), 10, 0, 0);
    EXPECT_EQ(loopTor[2].count, 2);
    EXPECT_DOUBLE_EQ(loopTor[2].pairs[1][0], -60.0);
    EXPECT_DOUBLE_EQ(loopTor[2].pairs[1][1], -45.0);
    // The other positions keep their letters' sets.
    EXPECT_EQ(loopTor[1].count, loopTorsion[PDB[l].groups[first + 1]->kind - 'A'].count);
    CloseLoopFiles();
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

using LoopLookUpTest = testing_util::LoopTest;

TEST_F(LoopLookUpTest, ResiduesAndAtomsAreFoundByNameAndNumber) {
    const i16 l = Load("1hel.pdb.gz");
    const GroupRecord *G = PDB[l].groups[40];
    EXPECT_EQ(FindResiduePos(l, G->name, G->chain, std::atoi(G->resNum)), 40);
    EXPECT_TRUE(PDB[l].groups[40]->flags & kGroupSelected);
    EXPECT_FALSE(PDB[l].groups[41]->flags & kGroupSelected);
    EXPECT_EQ(FindResiduePos(l, G->name, G->chain, 9999), PDB[l].nbGroups);
    for (const auto &[name, slot] : std::vector<std::pair<const char *, u16>>{
             {" CA ", 1}, {"CA", 1}, {" N  ", 0}, {"O", 3}, {"XX", kNone16}, {"", kNone16}})
        EXPECT_EQ(GetAtomIndexFromName(l, 40, name), slot) << name;
}

TEST_F(LoopLookUpTest, TheCACBListOfALayerWithoutAminoAcidsIsEmpty) {
    const i16 dna = Load("133d.pdb.gz");
    EXPECT_EQ(ComputeCACBclashes(dna), 0u);
    EXPECT_EQ(PDB[dna].nbHbonds, 0);
    const i16 l = Load("1hel.pdb.gz");
    const u32 n = ComputeCACBclashes(l);
    ASSERT_EQ(PDB[l].nbHbonds, n);
    for (u32 k = 0; k < n; ++k) {
        const HBondRecord &r = PDB[l].hbonds[k];
        const GroupRecord *A = PDB[l].groups[r.acceptorGroup];
        EXPECT_EQ(r.acceptorAtom, A->kind == 'G' ? 1 : 4);
        EXPECT_LT(r.distance, A->kind == 'G' ? 2.9 : 3.4);
        EXPECT_NE(r.donorGroup, r.acceptorGroup);
    }
}

} // namespace
} // namespace ormex

namespace ormex {
namespace {

// The ranking of systematic solutions for the model builder, on lysozyme with the installed
// rotamer library.
class LoopPickTest : public testing_util::LoopTest {
  protected:
    void SetUp() override {
        LoopTest::SetUp();
        ASSERT_EQ(LoadRotoLibFile((std::string(ORMEX_BIN_DIR) + "/_stuff_/Rotolib.aa").c_str()),
                  kRotolibOK);
    }
    void TearDown() override {
        SetLoopAnchorPhiKept(false);
        FreeRotoLib();
        LoopTest::TearDown();
    }
};

TEST_F(LoopPickTest, TheChosenLoopClosesAndItsAnchorsStayWhereTheyWere) {
    const i16 l = Load("1hel.pdb.gz");
    const u16 first = 99, span = 5;
    const std::vector<f64> before = testing_util::AllCoords(l);
    const GroupRecord *A = PDB[l].groups[first];
    const std::vector<f64> anchor1(A->coords()[0], A->coords()[0] + 3u * A->atomCount);
    SetLoopAnchorPhiKept(true);
    std::vector<LoopAngleCandidate> c(500);
    ASSERT_GT(BuildLoop(l, first, span, c.data(), 500, 0, 0), 0u);
    ASSERT_EQ(PickBestCSPLoop(l, first, span, c.data()), 0);
    const LoopClosureGeometry geo = MeasureLoopClosure(l, first, span);
    EXPECT_NEAR(geo.startCN, 1.335, 0.05);
    EXPECT_NEAR(geo.endCN, 1.335, 0.05);
    EXPECT_NEAR(geo.worstCACA, 3.8, 0.1);
    // the N-terminal anchor keeps every atom but its O, which follows the new peptide plane
    for (u32 s = 0; s < A->atomCount; ++s) {
        if (s == 3) continue;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(A->coords()[s][k], anchor1[3 * s + k], 1e-9) << "slot " << s;
        }
    }
    // nothing outside the loop moved; the B-factors of the loop residues and of the anchor
    // whose O was rebuilt are unknown, those of the C-terminal anchor and beyond are kept
    const std::vector<f64> after = testing_util::AllCoords(l);
    size_t at = 0;
    for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
        const u32 n = 3u * PDB[l].groups[g]->atomCount;
        const bool loop = g > first && g < first + span;
        for (u32 k = 0; k < n && !loop; ++k) {
            if (g == first && k / 3 == 3) continue;
            ASSERT_EQ(after[at + k], before[at + k]) << g;
        }
        const bool rebuilt = g >= first && g < first + span;
        for (u32 s = 0; s < PDB[l].groups[g]->atomCount && rebuilt; ++s) {
            EXPECT_EQ(PDB[l].atoms[g][s].bfactor, kBfactorUnknown) << g << " slot " << s;
        }
        if (g == first + span || g + 1 == first) {
            EXPECT_NE(PDB[l].atoms[g][1].bfactor, kBfactorUnknown) << g;
        }
        at += n;
    }
}

TEST_F(LoopPickTest, MoreThanAHundredSolutionsAreRankedEveryOther) {
    const i16 l = Load("1hel.pdb.gz");
    std::vector<LoopAngleCandidate> c(101);
    ASSERT_EQ(BuildLoop(l, 65, 8, c.data(), 101, 0, 0), 101u);
    PickBestCSPLoop(l, 65, 8, c.data());
    for (u32 i = 0; i < 101; ++i) {
        if (i % 2) {
            EXPECT_EQ(c[i].accepted, 0) << i;
            EXPECT_EQ(c[i].energy, 0.0f) << i;
        } else {
            // without a force field an evaluated solution is accepted by its clashes, or
            // rejected (its clashes, a closure that fails, heavy atoms closer than 2 A)
            EXPECT_TRUE(c[i].accepted ? c[i].clashSum <= 2.0f : c[i].energy == 9999998976.0f) << i;
        }
    }
}

// Heavy atoms of a loop closer than 2 A to another group's count against it (bonds do not):
// the crystal loop has none, and a loop residue's C put 0.5 A from the anchor's CB (as a
// closure can put it onto a proline anchor's ring) has some.
TEST_F(LoopPickTest, HeavyAtomsOfALoopCloserThanTwoAngstromAreCounted) {
    const i16 l = Load("1hel.pdb.gz");
    const u16 first = 99, span = 5;
    EXPECT_EQ(LoopCloseContactCount(l, first, span), 0u);
    GroupRecord *last = PDB[l].groups[first + span - 1];
    const GroupRecord *next = PDB[l].groups[first + span];
    ASSERT_GE(next->atomCount, 5u);
    for (int k = 0; k < 3; ++k)
        last->coords()[2][k] = next->coords()[4][k] + (k == 0 ? 0.5 : 0.0);
    EXPECT_GE(LoopCloseContactCount(l, first, span), 1u);
}

// With a cost, the accepted candidate of lowest cost is applied: here the summed squared
// displacement of the loop's CA atoms from the crystal's, measured for every accepted candidate
// and again on the loop applied.
TEST_F(LoopPickTest, ACostPicksTheAcceptedCandidateOfLowestCost) {
    const i16 l = Load("1hel.pdb.gz");
    const u16 first = 99, span = 5;
    std::vector<std::vector<f64>> crystal;
    for (u32 g = first + 1u; g < first + span; ++g)
        crystal.emplace_back(PDB[l].groups[g]->coords()[1], PDB[l].groups[g]->coords()[1] + 3);
    const auto moved = [&](i16 layer, u16 from, u16 n) {
        f64 sum = 0;
        for (u32 g = from + 1u; g < static_cast<u32>(from) + n; ++g)
            for (int k = 0; k < 3; ++k) {
                const f64 d = PDB[layer].groups[g]->coords()[1][k] - crystal[g - from - 1][k];
                sum += d * d;
            }
        return sum;
    };
    std::vector<f64> costs;
    SetLoopAnchorPhiKept(true);
    std::vector<LoopAngleCandidate> c(500);
    ASSERT_GT(BuildLoop(l, first, span, c.data(), 500, 0, 0), 0u);
    ASSERT_EQ(PickBestCSPLoop(l, first, span, c.data(), LoopCandidateTest{}, true,
                              [&](i16 layer, u16 from, u16 n) {
                                  costs.push_back(moved(layer, from, n));
                                  return costs.back();
                              }),
              0);
    ASSERT_GE(costs.size(), 2u);
    const f64 lowest = *std::min_element(costs.begin(), costs.end());
    EXPECT_LT(lowest, *std::max_element(costs.begin(), costs.end()));
    EXPECT_NEAR(moved(l, first, span), lowest, 1e-9);
}

TEST_F(LoopPickTest, NoSolutionPicksNothing) {
    const i16 l = Load("1hel.pdb.gz");
    const std::vector<f64> before = testing_util::AllCoords(l);
    std::vector<LoopAngleCandidate> c(4);
    gRebuiltLoop.nbLoaded = 0;
    EXPECT_EQ(PickBestCSPLoop(l, 99, 5, c.data()), 1);
    EXPECT_EQ(gRebuiltLoop.nbLoaded, 0u);
    EXPECT_EQ(testing_util::AllCoords(l), before);
}

} // namespace
} // namespace ormex
