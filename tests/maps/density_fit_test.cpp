// Density fitting of side chains and threading of a sequence into density, on maps that gemmi
// computed from ubiquitin (1ubi) at 2.0 and 3.0 A with added noise (tools/gen_fit_maps.py),
// and the result lists' exact columns on small hand-made records.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../model/model_fixture.h"
#include "core/folders.h"
#include "core/write_failures.h"
#include "installed_folders.h"
#include "maps/density_fit.h"
#include "maps/fragment_fit.h"
#include "maps/map_readers.h"
#include "maps/maps.h"
#include "model/layers.h"
#include "model/mutation_state.h"
#include "model/pdb_in.h"
#include "model/records.h"
#include "model/residue_types.h"
#include "model/rotolib.h"
#include "platform/headless/headless.h"
#include "settings/settings.h"
#include "start_state.h"

namespace ormex {
namespace {

namespace fs = std::filesystem;

constexpr const char *kUbiquitin =
    "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";

class DensityFit : public StartStateTest {
  protected:
    void SetUp() override {
        StartStateTest::SetUp();
        temp_ = UseOwnTempFolder("densfit");
        LoadInstalledRotoLib();
    }
    void TearDown() override {
        for (MapRecord &m : EMap)
            EmptyMapSlot(m);
        FreeRotoLib();
        StartStateTest::TearDown();
        RemoveOwnTempFolder(temp_);
    }
    fs::path temp_;

    static void LoadUbiquitin() {
        gNbNMR2Load = 1;
        const std::string path = std::string(ORMEX_FIXTURES) + "/pdb/1ubi.pdb.gz";
        ASSERT_EQ(LoadPdbLayers(path.c_str(), nullptr, 0), 1);
        ASSERT_GE(PDB[0].nbGroups, 76);
    }
    static void LoadMap(const char *name) {
        const std::string path = std::string(ORMEX_FIXTURES) + "/maps/" + name;
        curEmap = 0;
        ASSERT_EQ(LoadCCP4Map(path.c_str()), 0u);
        nbEmap = 1;
        EMap[0].showLevel[0] = 1;
        EMap[0].level[0] = 1.0f;
    }
    // The raw sequence as a layer of its own (flag 0x100).
    static void MakeRawSequence(i16 layer, const char *sequence) {
        testing::MakeLayer(layer, sequence, "raw");
        PDB[layer].flags |= kLayerRawSequence;
    }
    static std::vector<std::string> ReadLines(const fs::path &path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Side-chain RMSD of a group against saved slots 4 onward; the symmetric ends of Asp, Glu,
// Phe, Tyr and Arg are compared both ways.
f64 SideChainRmsd(const GroupRecord &G, const std::vector<f64> &saved) {
    const u16 n = static_cast<u16>(G.atomCount - 4);
    auto rmsd = [&](const std::vector<int> &order) {
        f64 sum = 0;
        for (u16 i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const f64 d = G.coords()[4 + i][c] - saved[3 * order[i] + c];
                sum += d * d;
            }
        return std::sqrt(sum / n);
    };
    std::vector<int> order(n);
    for (u16 i = 0; i < n; ++i)
        order[i] = i;
    f64 best = rmsd(order);
    // Slots (from CB = 0) of the pairs that swap names: OD1/OD2, OE1/OE2, CD1/CD2 with
    // CE1/CE2, NH1/NH2.
    std::vector<std::pair<int, int>> swaps;
    switch (G.kind) {
    case 'D':
        swaps = {{2, 3}};
        break;
    case 'E':
        swaps = {{3, 4}};
        break;
    case 'F':
    case 'Y':
        swaps = {{2, 3}, {4, 5}};
        break;
    case 'R':
        swaps = {{5, 6}};
        break;
    default:
        break;
    }
    if (!swaps.empty()) {
        for (auto [a, b] : swaps)
            std::swap(order[a], order[b]);
        best = std::min(best, rmsd(order));
    }
    return best;
}

struct RotamerReturn {
    int residues = 0;  // residues tried
    int returned = 0;  // back within 1 A of the crystal
    int reachable = 0; // with a library rotamer within 1 A of the crystal
};

// Every residue with a side chain beyond CB is turned to its library rotamer farthest from the
// crystal, then given the rotamer that fits the density best.
RotamerReturn TurnAndFit() {
    RotamerReturn r;
    for (u16 g = 0; g < PDB[0].nbGroups; ++g) {
        GroupRecord *G = PDB[0].groups[g];
        if (!G || G->kind > 'Y' || G->atomCount <= 5 || G->kind == 'P') continue;
        const int t = FindTemplateByCode(static_cast<char>(G->kind));
        if (t < 0 || G->atomCount != 4 + aaName[t].nbSideChain) continue;
        std::vector<f64> crystal(&G->coords()[4][0], &G->coords()[G->atomCount][0]);
        gMutation.layer = 0;
        gMutation.group = g;
        InitRotamerLib(G->kind, static_cast<i32>(G->flags));
        if (gMutation.rotamerCount < 2) continue;
        f64 worst = -1, closest = 1e9;
        u16 wrong = 0;
        for (u16 k = 0; k < gMutation.rotamerCount; ++k) {
            PlaceLibraryRotamer(0, g, gMutation.firstAtom, k);
            const f64 d = SideChainRmsd(*G, crystal);
            closest = std::min(closest, d);
            if (d > worst) {
                worst = d;
                wrong = k;
            }
        }
        PlaceLibraryRotamer(0, g, gMutation.firstAtom, wrong);
        GetBestEDMfittingRotamer();
        ++r.residues;
        if (closest <= 1.0) ++r.reachable;
        if (SideChainRmsd(*G, crystal) <= 1.0) ++r.returned;
    }
    return r;
}

TEST_F(DensityFit, SideChainsTurnedToAWrongRotamerReturnToTheCrystal) {
    // Measured: 50 of 65 residues at 2.0 A and 49 at 3.0 A; the library has a rotamer within
    // 1 A of the crystal for 53.
    for (const char *map : {"1ubi_2A.ccp4.gz", "1ubi_3A.ccp4.gz"}) {
        SCOPED_TRACE(map);
        DisposeAll();
        for (MapRecord &m : EMap)
            EmptyMapSlot(m);
        LoadUbiquitin();
        LoadMap(map);
        const RotamerReturn r = TurnAndFit();
        std::printf("%s: %d residues, %d returned within 1 A, %d reachable by the library\n", map,
                    r.residues, r.returned, r.reachable);
        ASSERT_GT(r.residues, 40);
        EXPECT_GE(r.returned, 0.70 * r.residues);
        EXPECT_EQ(EDMfit.active, 0);
        EXPECT_DOUBLE_EQ(EMap[0].halfSize[0], 7.5) << "the box half-size is put back";
    }
}

TEST_F(DensityFit, WithoutValuesTheBestRotamerIsZeroAndNothingMoves) {
    LoadUbiquitin();
    gMutation.layer = 0;
    gMutation.group = 5; // a lysine
    const GroupRecord *G = PDB[0].groups[5];
    const std::vector<f64> before(&G->coords()[0][0], &G->coords()[G->atomCount][0]);
    EXPECT_EQ(GetBestEDMfittingRotamer(), 0);
    EXPECT_EQ(std::vector<f64>(&G->coords()[0][0], &G->coords()[G->atomCount][0]), before);
}

// A traced poly-alanine: residues first .. first + length - 1 of layer 0 become alanines,
// selected alone.
void TracePolyAlanine(u16 first, u16 length) {
    for (u16 g = 0; g < PDB[0].nbGroups; ++g)
        PDB[0].groups[g]->flags &= ~static_cast<u32>(kGroupSelected);
    for (u16 g = first; g < first + length; ++g) {
        ASSERT_TRUE(SetResidueType(0, g, FindTemplateByCode('A'), 0));
        gMutation.layer = 0;
        gMutation.group = g;
        InitRotamerLib('A', static_cast<i32>(PDB[0].groups[g]->flags));
        PlaceLibraryRotamer(0, g, gMutation.firstAtom, 0);
        PDB[0].groups[g]->flags |= kGroupSelected;
    }
}

TEST_F(DensityFit, ThreadingAPolyAlanineFragmentFindsItsTruePositionFirst) {
    LoadUbiquitin();
    MakeRawSequence(1, kUbiquitin);
    const u16 first = 22, length = 10; // I23 .. D32
    TracePolyAlanine(first, length);
    const GroupRecord *G = PDB[0].groups[first + 3];
    const std::vector<f64> traced(&G->coords()[0][0], &G->coords()[G->atomCount][0]);
    std::vector<std::string> lines;
    u32 count = 0;
    for (const char *map : {"1ubi_2A.ccp4.gz", "1ubi_3A.ccp4.gz"}) {
        SCOPED_TRACE(map);
        for (MapRecord &m : EMap)
            EmptyMapSlot(m);
        LoadMap(map);
        count = FindPossibleRotamers(0);
        ASSERT_GT(count, 0u) << (headless::Messages().empty() ? "" : headless::Messages().back());
        lines = ReadLines(temp_ / "bestfit.txt");
        ASSERT_EQ(lines.size(), count + 1);
        EXPECT_EQ(lines[0], "#FRAGMENTS 22 10 ");
        EXPECT_EQ(lines[1].substr(0, 11), std::string(kUbiquitin).substr(first, length) + " ");
        std::printf("threading on %s: %u candidates; first %s\n", map, count, lines[1].c_str());
    }
    // The fragment is left as traced.
    for (u16 g = first; g < first + length; ++g)
        EXPECT_EQ(PDB[0].groups[g]->kind, 'A');
    EXPECT_EQ(std::vector<f64>(&G->coords()[0][0], &G->coords()[G->atomCount][0]), traced);
    EXPECT_EQ(EDMfit.active, 0);

    // The first line rebuilds the fragment with the true sequence.
    gFragFitFrom = first;
    gFragFitLength = length;
    std::string line = lines[1];
    ShowFragmentFit(0, line.data());
    for (u16 i = 0; i < length; ++i) {
        const GroupRecord &R = *PDB[0].groups[first + i];
        EXPECT_EQ(R.kind, kUbiquitin[first + i]);
        const int t = FindTemplateByCode(kUbiquitin[first + i]);
        EXPECT_EQ(R.atomCount, 4 + aaName[t].nbSideChain);
        EXPECT_EQ(std::string(R.name), std::string(aaName[t].name, 3));
        EXPECT_FALSE(IsUndefinedCoord(R.coords()[R.atomCount - 1]));
        EXPECT_STREQ(PDB[0].atoms[first + i][4].name, " CB ");
    }
}

// ---------------------------------------------------------------- the lists' columns

FragmentPosition Position(u32 compatible, f32 score = 1.0f, u16 rot = 3) {
    FragmentPosition p{};
    p.compatible = compatible;
    for (int k = 0; k < kThreadTypes; ++k) {
        p.bestRotamer[k] = rot;
        p.inCount[k] = 2;
        p.outCount[k] = 1;
        p.score[k] = score;
    }
    return p;
}

u32 Bit(char letter) {
    return 1u << FindTemplateByCode(letter);
}

std::vector<std::string> Extract(const std::vector<u32> &seq,
                                 const std::vector<FragmentPosition> &recs, i32 *count) {
    std::FILE *f = std::tmpfile();
    *count = ExtractCompatibleSeq(static_cast<u16>(seq.size()), static_cast<u16>(recs.size()),
                                  seq.data(), recs.data(), f);
    std::rewind(f);
    std::vector<std::string> lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f))
        lines.emplace_back(buf);
    std::fclose(f);
    return lines;
}

TEST_F(DensityFit, CandidateWindowsAllowOneMismatchAndMatchGlycineEverywhere) {
    const u32 any = (1u << 20) - 1;
    struct Case {
        const char *what;
        std::vector<u32> sequence;
        std::vector<FragmentPosition> records;
        i32 count;
    };
    const std::vector<Case> cases = {
        {"4 on 10: seven windows", std::vector<u32>(10, Bit('A')),
         std::vector<FragmentPosition>(4, Position(any)), 7},
        {"as long as the sequence: one window", std::vector<u32>(4, Bit('A')),
         std::vector<FragmentPosition>(4, Position(any)), 1},
        {"shorter sequence: none", std::vector<u32>(3, Bit('A')),
         std::vector<FragmentPosition>(4, Position(any)), 0},
        {"one incompatible position",
         {Bit('W'), Bit('A'), Bit('A')},
         std::vector<FragmentPosition>(3, Position(Bit('A'))),
         1},
        {"two incompatible positions",
         {Bit('W'), Bit('W'), Bit('A')},
         std::vector<FragmentPosition>(3, Position(Bit('A'))),
         0},
        {"glycine matches every position",
         {Bit('G'), Bit('G'), Bit('G')},
         std::vector<FragmentPosition>(3, Position(Bit('G'))),
         1},
        {"a residue outside the table is left out",
         {kUnknownTypeBit, Bit('A'), Bit('A')},
         std::vector<FragmentPosition>(3, Position(any)),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        i32 count = -1;
        const auto lines = Extract(c.sequence, c.records, &count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(static_cast<i32>(lines.size()), c.count);
    }
    i32 count = 0;
    const auto lines =
        Extract({Bit('W'), Bit('A'), Bit('A')},
                std::vector<FragmentPosition>(3, Position(Bit('A'), 1.5f, 12)), &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(lines[0], "WAA    12    12    12  mismatch: 1 In:    6 Out:    3 Score:    4.50\n");
}

TEST_F(DensityFit, SortingKeepsEqualScoresInOrderAndPutsTheColumnsWhereTheyBelong) {
    // A fragment of 5: the score of a candidate line stands at column 74, and in the sorted
    // list the first rotamer field begins at column 51.
    const std::vector<u32> seq = {Bit('A'), Bit('R'), Bit('N'), Bit('D'),
                                  Bit('C'), Bit('Q'), Bit('E')};
    std::vector<FragmentPosition> recs(5, Position((1u << 20) - 1, 1.0f, 7));
    recs[2].score[FindTemplateByCode('C')] = 3.0f; // the window with C in the middle scores best
    const std::string tmp = (temp_ / "bestfit.tmp").string();
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    std::fprintf(f, "#FRAGMENTS 4 5 \n/A: bestRot=   0\n/ARNDC\n/-----\n");
    const i32 count =
        ExtractCompatibleSeq(static_cast<u16>(seq.size()), 5, seq.data(), recs.data(), f);
    std::fclose(f);
    ASSERT_EQ(count, 3);
    const auto tmpLines = ReadLines(tmp);
    EXPECT_EQ(tmpLines[4].substr(74), "    5.00");
    ASSERT_EQ(SortCompatibleSeq(3, 5), 0);
    const auto lines = ReadLines(temp_ / "bestfit.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#FRAGMENTS 4 5 ");
    EXPECT_EQ(lines[1].substr(0, 6), "NDCQE ") << "score 7 first";
    EXPECT_EQ(lines[2].substr(0, 6), "ARNDC ") << "equal scores keep their order";
    EXPECT_EQ(lines[3].substr(0, 6), "RNDCQ ");
    EXPECT_EQ(lines[2],
              "ARNDC mismatch: 0 In:   10 Out:    5 Score:    5.00     7     7     7     7"
              "     7");
    EXPECT_EQ(lines[2].substr(51, 6), "     7");
}

TEST_F(DensityFit, ALineRebuildsTheFragmentAndAWrongLineChangesNothing) {
    testing::MakeLayer(0, "AAAAAA");
    // An ideal backbone for each residue, 3.8 A apart.
    for (u16 g = 0; g < 6; ++g) {
        f64(*x)[3] = PDB[0].groups[g]->coords();
        const f64 base = 3.8 * g;
        const f64 pos[4][3] = {
            {base - 0.5, 1.2, 0}, {base, 0, 0}, {base + 1.5, 0, 0}, {base + 2.1, 1.0, 0}};
        std::memcpy(x, pos, sizeof pos);
    }
    gFragFitFrom = 4;
    gFragFitLength = 2;
    auto apply = [](std::string line) { ShowFragmentFit(0, line.data()); };
    // The header line does nothing; nor does a line whose letters or rotamers do not fit.
    apply("#FRAGMENTS 4 2 ");
    apply("ZZ mismatch: 0 In:    0 Out:    0 Score:    0.00     0     0");
    apply("FF mismatch: 0 In:    0 Out:    0 Score:    0.00     0  9999");
    apply("FFF mismatch: 0 In:    0 Out:    0 Score:    0.00     0     0     0");
    for (u16 g = 0; g < 6; ++g)
        EXPECT_EQ(PDB[0].groups[g]->kind, 'A');
    EXPECT_EQ(headless::Messages().size(), 3u);
    // A fragment that ends on the layer's last residue is rebuilt.
    apply("FK mismatch: 0 In:    0 Out:    0 Score:    0.00     1     2");
    EXPECT_EQ(PDB[0].groups[4]->kind, 'F');
    EXPECT_EQ(PDB[0].groups[5]->kind, 'K');
    EXPECT_EQ(PDB[0].groups[5]->atomCount, 9);
    EXPECT_STREQ(PDB[0].atoms[5][8].name, " NZ ");
    EXPECT_TRUE(PDB[0].flags & kLayerRebuildTopology);
    // A fragment beyond the end of the layer is refused.
    gFragFitFrom = 5;
    apply("FK mismatch: 0 In:    0 Out:    0 Score:    0.00     1     2");
    EXPECT_NE(headless::Messages().back().find("beyond the end"), std::string::npos);
}

// The first line of a fragment list: a fragment within the groups a layer can hold, or none.
TEST_F(DensityFit, AFragmentListHeaderGivesAFragmentWithinALayersGroupsOrNone) {
    const struct {
        const char *line;
        bool read;
        u32 first, length;
    } cases[] = {
        {"#FRAGMENTS 22 10 ", true, 22, 10},
        {"#FRAGMENTS 0 1", true, 0, 1},
        {"#FRAGMENTS 65534 1", true, 65534, 1},
        {"#FRAGMENTS -1 5 ", false, 0, 0},         // a start before the first group
        {"#FRAGMENTS 4294967295 5 ", false, 0, 0}, // start + length wraps past 2^32
        {"#FRAGMENTS 2 4294967295 ", false, 0, 0}, // so does this length
        {"#FRAGMENTS 2 -3 ", false, 0, 0},
        {"#FRAGMENTS 4 0 ", false, 0, 0},    // no group
        {"#FRAGMENTS 65535 1", false, 0, 0}, // beyond the 65535 groups of a layer
        {"#FRAGMENTS 60000 5536", false, 0, 0},
        {"#FRAGMENTS 99999999999999999999 5", false, 0, 0},
        {"#FRAGMENTS", false, 0, 0},
        {"#FRAGMENTS 4", false, 0, 0},
        {"#FRAGMENTS x 4", false, 0, 0},
        {"#LOOP 4 5", false, 0, 0},
    };
    for (const auto &c : cases) {
        u32 first = 7, length = 7;
        EXPECT_EQ(ReadFragmentHeader(c.line, &first, &length), c.read) << c.line;
        EXPECT_EQ(first, c.read ? c.first : 7u) << c.line;
        EXPECT_EQ(length, c.read ? c.length : 7u) << c.line;
    }
}

// A fragment whose start and length sum past 2^32 never wraps round into the layer: the line
// is refused, naming it, and the layer is left as it was.
TEST_F(DensityFit, AFragmentWhoseEndWrapsPast2To32IsRefused) {
    testing::MakeLayer(0, "AAAAAA");
    const struct {
        u32 first, length;
    } fragments[] = {{0xFFFFFFFFu, 2}, {0xFFFFFFFEu, 4}, {3, 0xFFFFFFFEu}, {7, 0}};
    for (const auto &f : fragments) {
        gFragFitFrom = f.first;
        gFragFitLength = f.length;
        std::string line = "FK mismatch: 0 In:    0 Out:    0 Score:    0.00     1     2";
        headless::ResetHeadless();
        headless::SetMessageStream(nullptr);
        ShowFragmentFit(0, line.data(), 4);
        ASSERT_EQ(headless::Messages().size(), 1u) << f.first << " " << f.length;
        EXPECT_NE(headless::Messages().back().find("(line 4 of the list): FK mismatch"),
                  std::string::npos)
            << headless::Messages().back();
        for (u16 g = 0; g < 6; ++g)
            EXPECT_EQ(PDB[0].groups[g]->kind, 'A');
    }
}

TEST_F(DensityFit, TheCommandSaysWhatItNeeds) {
    testing::MakeLayer(0, "AAAA");
    const auto last = [] { return headless::Messages().back(); };
    EXPECT_EQ(FindPossibleRotamers(0), 0u);
    EXPECT_NE(last().find("load the sequence"), std::string::npos);
    MakeRawSequence(1, "ACDEFGH");
    EXPECT_EQ(FindPossibleRotamers(1), 0u);
    EXPECT_NE(last().find("contains the raw sequence"), std::string::npos);
    EXPECT_EQ(FindPossibleRotamers(0), 0u);
    EXPECT_NE(last().find("Select a backbone fragment"), std::string::npos);
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[0].groups[3]->flags |= kGroupSelected; // not consecutive: the first run has one
    EXPECT_EQ(FindPossibleRotamers(0), 0u);
    EXPECT_NE(last().find("at least two consecutive"), std::string::npos);
}

// The lists of the fragment fit that cannot be made (a folder at their name) or written whole
// (a full disk) are said with their name and why, and are failed writes (a headless run ends
// with status 1): the candidates' working list and the sorted list.
TEST_F(DensityFit, ListsThatCannotBeWrittenAreFailedWrites) {
    const std::string tmp = (temp_ / "bestfit.tmp").string();
    const std::string sorted = (temp_ / "bestfit.txt").string();
    const auto said = [](const std::string &text) {
        return !headless::Messages().empty() && headless::Messages().back() == text;
    };
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "the sorted list on a full disk" : "a folder at the sorted list");
        std::FILE *f = std::fopen(tmp.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#FRAGMENTS 0 2 \n");
        std::fclose(f);
        std::filesystem::remove_all(sorted);
        if (full)
            std::filesystem::create_symlink("/dev/full", sorted);
        else
            std::filesystem::create_directory(sorted);
        ClearFailedWrites();
        EXPECT_EQ(SortCompatibleSeq(1, 2), 1);
        EXPECT_TRUE(said("Sorry, can't write result file " + sorted + ": " +
                         std::strerror(full ? ENOSPC : EISDIR) + "."))
            << headless::Messages().back();
        EXPECT_TRUE(AnyWriteFailed());
        std::filesystem::remove_all(sorted);
    }
    std::filesystem::remove(tmp);
    std::filesystem::create_directory(tmp);
    testing::MakeLayer(0, "AAAA");
    MakeRawSequence(1, "ACDEFGH");
    PDB[0].groups[1]->flags |= kGroupSelected;
    PDB[0].groups[2]->flags |= kGroupSelected;
    ClearFailedWrites();
    EXPECT_EQ(FindPossibleRotamers(0), 0u);
    EXPECT_TRUE(said("Sorry, can't create temp. file " + tmp + ": " + std::strerror(EISDIR) + "."))
        << headless::Messages().back();
    EXPECT_TRUE(AnyWriteFailed());
}

} // namespace
} // namespace ormex
