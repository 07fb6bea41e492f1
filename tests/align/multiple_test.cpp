// Multiple alignment: the star alignment around the longest layer (and around the second
// longest when that one gathers more), the trim of the never-aligned ends, the alignment of
// two groups of layers, the follower of DoGroupAlign; and the star alignment of two real
// families scored against Clustal Omega, MAFFT and the structure-based alignment
// (tests/fixtures/align/msa_reference.txt, tools/gen_msa_reference.py).
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "align/columns.h"
#include "align/multiple.h"
#include "align/sim.h"
#include "align_fixture.h"

namespace ormex::align_test {
namespace {

using Multiple = AlignTest;

// The layer's one-letter codes of its amino acids (terminal pseudo-groups left out).
std::string Letters(i16 layer) {
    std::string s;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (IsAlignedGroup(G) && G->kind != 'X') s += static_cast<char>(G->kind);
    }
    return s;
}

// The layer's letters by column: '-' where it has no residue, up to `width` columns.
std::string Row(i16 layer, u32 width) {
    std::string s(width, '-');
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (IsPlacedGroup(G) && G->alignColumn < width)
            s[G->alignColumn] = static_cast<char>(G->kind);
    }
    return s;
}

void ExpectIncreasingColumns(i16 layer) {
    i32 previous = -1;
    for (u32 g = 0; g < PDB[layer].nbGroups; ++g) {
        const GroupRecord *G = PDB[layer].groups[g];
        if (!IsPlacedGroup(G)) continue;
        EXPECT_GT(G->alignColumn, previous) << PDB[layer].name << " group " << g;
        EXPECT_LT(G->alignColumn, PDB[layer].alignLength) << PDB[layer].name;
        previous = G->alignColumn;
    }
}

constexpr const char *kGlobin =
    "VLSPADKTNVKAAWGKVGAHAGEYGAEALERMFLSFPTTKTYFPHFDLSHGSAQVKGHGKKVADALTNAVAHVDDMPNALSALS";
constexpr const char *kLysozyme =
    "KVFGRCELAAAMKRHGLDNYRGYSLGNWVCAAKFESNFNTQATNRNTDGSTDYGILQINSRWWCNDGRTPGSRNLCNIPCSALLSSDITASVNC"
    "AKKIVSDGNGMNAWVAWRNRCKGTDVQAWIRGCRL";

TEST_F(Multiple, ASingleLayerIsResetAndTrimmedToOneGroup) {
    for (u8 trim : {0, 1}) {
        SCOPED_TRACE(trim ? "trim" : "no trim");
        ResetToStartState();
        const i16 l = GappedLayer("AC--DEF-GHIK", "only");
        DoAlignAllRawSeq(trim);
        if (trim) {
            EXPECT_EQ(PDB[l].nbGroups, 1);
        } else {
            EXPECT_EQ(ColumnsOf(l), (std::vector<i32>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(Selected(l), std::string(9, '+'));
        }
    }
}

TEST_F(Multiple, TheSecondLongestCentreWinsWhenTheLongestIsUnrelated) {
    // The globin fragment and a variant of it with two residues deleted; the longest layer,
    // lysozyme, is unrelated to both.
    std::string variant = kGlobin;
    variant.erase(40, 2);
    const i16 lyso = SequenceLayer(kLysozyme, "lysozyme");
    const i16 globin = SequenceLayer(kGlobin, "globin");
    const i16 var = SequenceLayer(variant.c_str(), "variant");
    for (i16 l : {lyso, globin, var})
        ResetAlignPos(l);
    // The three passes (around the globin, lysozyme, the globin again) align each of the
    // four pairs of a centre and another layer for the scoring and again for the placement:
    // the engine runs once per pair (an outer memo sees the star alignment's own).
    const SimMemo memo;
    DoAlignAllRawSeq(0);
    EXPECT_EQ(memo.EngineRuns(), 4u);
    EXPECT_GE(memo.Reused(), 4u);
    EXPECT_TRUE(Shown("Warning: longest sequence may be flawed, realigning using second to "
                      "longest seq"));
    for (i16 l : {lyso, globin, var})
        ExpectIncreasingColumns(l);
    // The variant faces the globin residue for residue, with the two-column gap.
    const std::vector<i32> g = ColumnsOf(globin), v = ColumnsOf(var);
    for (u32 k = 0; k < v.size(); ++k)
        EXPECT_EQ(v[k], g[k < 40 ? k : k + 2]) << "variant residue " << k;
    for (i16 l = 0; l <= nbLayer; ++l)
        EXPECT_FALSE(PDB[l].flags & kLayerRawSequence);
}

TEST_F(Multiple, EndsOutsideEveryAlignedBlockAreSelectedAndTrimmed) {
    const std::string core = std::string(kGlobin).substr(10, 60);
    const i16 a = SequenceLayer(kGlobin, "full");
    const i16 b = SequenceLayer(("WWWW" + core).c_str(), "core");
    ResetAlignPos(a);
    ResetAlignPos(b);
    DoAlignAllRawSeq(1);
    EXPECT_FALSE(Shown("Warning"));
    EXPECT_EQ(Letters(b), core);
    EXPECT_NE(Letters(a).find(core), std::string::npos);
    EXPECT_LT(PDB[a].nbGroups, std::string(kGlobin).size());
    ExpectIncreasingColumns(a);
    ExpectIncreasingColumns(b);
    const std::vector<i32> ca = ColumnsOf(a), cb = ColumnsOf(b);
    const std::string la = Letters(a);
    const u32 at = static_cast<u32>(la.find(core));
    for (u32 k = 0; k < cb.size(); ++k)
        EXPECT_EQ(cb[k], ca[at + k]);
}

TEST_F(Multiple, TwoGroupsAreJoinedKeepingEachGroupsOwnAlignment) {
    // Marked group: x1 and x2, x2 with an insertion PPP in the head. Other group: y1 and y2,
    // the same protein with the insertions MM before the head and WW after it in y2.
    const std::string g = kGlobin;
    const std::string headA = g.substr(0, 10), headB = g.substr(10, 20), tail = g.substr(30, 30);
    const i16 x1 = GappedLayer((headA + "---" + headB + tail).c_str(), "x1", 0);
    const i16 x2 = GappedLayer((headA + "PPP" + headB + tail).c_str(), "x2", 1);
    const i16 y1 = GappedLayer(("--" + headA + headB + "--" + tail).c_str(), "y1", 2);
    const i16 y2 = GappedLayer(("MM" + headA + headB + "WW" + tail).c_str(), "y2", 3);
    // New layers come marked in the layers window.
    PDB[y1].flags &= ~static_cast<u32>(kLayerMarked);
    PDB[y2].flags &= ~static_cast<u32>(kLayerMarked);
    DoAlignSelectedSequences(x1, y1);
    for (i16 l : {x1, x2, y1, y2})
        ExpectIncreasingColumns(l);
    const std::vector<i32> cx1 = ColumnsOf(x1), cy1 = ColumnsOf(y1), cx2 = ColumnsOf(x2),
                           cy2 = ColumnsOf(y2);
    // y1 faces x1 residue for residue; x2 keeps its columns against x1.
    EXPECT_EQ(cy1, cx1);
    for (u32 k = 0; k < 60; ++k)
        EXPECT_EQ(cx2[k < 10 ? k : k + 3], cx1[k]) << "x2 residue " << k;
    EXPECT_EQ(cx2[10], cx1[9] + 1);
    // y2 keeps its columns against y1: the marked group opened room for MM and WW.
    for (u32 k = 0; k < 60; ++k)
        EXPECT_EQ(cy2[k < 30 ? k + 2 : k + 4], cy1[k]) << "y2 residue " << k;
    EXPECT_EQ(cy2[0] + 2, cy1[0]);
    EXPECT_EQ(cy2[32], cy1[29] + 1);
    EXPECT_EQ(cy1[30], cy1[29] + 3);
}

TEST_F(Multiple, AFollowerWithUnmatchedLeadingResiduesMakesRoomForThem) {
    const i16 ref = GappedLayer("---ACDEFGHIKLMNPQRSTVW", "ref", 0);
    const i16 mob = GappedLayer("---ACDEFGHIKLMNPQRSTVW", "mob", 1);
    const i16 follower = GappedLayer("YYYACDEFGHIKLMNPQRSTVW", "follower", 2);
    // The first three follower residues face nothing of mob.
    DoGroupAlign(follower, ref, mob);
    const std::vector<i32> f = ColumnsOf(follower), m = ColumnsOf(mob);
    EXPECT_EQ(m.front(), 6);
    EXPECT_EQ(f[3], m[0]);
    EXPECT_EQ(std::vector<i32>(f.begin(), f.begin() + 3), (std::vector<i32>{3, 4, 5}));
    for (u32 k = 0; k < m.size(); ++k)
        EXPECT_EQ(f[k + 3], m[k]);
    EXPECT_EQ(ColumnsOf(ref), m);
    for (i16 l : {ref, mob, follower})
        ExpectIncreasingColumns(l);
}

// ---------------------------------------------------------------- real families

struct Alignment {
    std::map<std::string, std::string> rows; // gapped, by entry name
};

std::map<std::string, Alignment> ReadReferences(const std::string &family) {
    std::ifstream in(Fixture("align/msa_reference.txt"));
    std::map<std::string, Alignment> out;
    std::string line, method;
    bool mine = false;
    while (std::getline(in, line)) {
        if (line.rfind("@ ", 0) == 0) {
            std::istringstream s(line.substr(2));
            std::string fam;
            s >> fam >> method;
            mine = fam == family;
        } else if (mine && line.rfind(">", 0) == 0) {
            std::istringstream s(line.substr(1));
            std::string name, row;
            s >> name >> row;
            out[method].rows[name] = row;
        }
    }
    return out;
}

// Aligned residue pairs ((seq, residue), (seq, residue)) and the columns of an alignment.
struct PairsColumns {
    std::set<std::pair<std::pair<std::string, int>, std::pair<std::string, int>>> pairs;
    std::set<std::vector<std::pair<std::string, int>>> columns;
};

PairsColumns Analyse(const Alignment &a) {
    PairsColumns out;
    std::map<std::string, int> index;
    size_t width = 0;
    for (const auto &[n, r] : a.rows) {
        index[n] = -1;
        width = std::max(width, r.size());
    }
    for (size_t c = 0; c < width; ++c) {
        std::vector<std::pair<std::string, int>> col;
        for (const auto &[n, r] : a.rows)
            if (c < r.size() && r[c] != '-') col.push_back({n, ++index[n]});
        for (size_t i = 0; i < col.size(); ++i)
            for (size_t j = i + 1; j < col.size(); ++j)
                out.pairs.insert({col[i], col[j]});
        if (col.size() > 1) out.columns.insert(col);
    }
    return out;
}

// SP: the share of the reference's aligned pairs found in the test; TC: of its columns.
std::pair<double, double> Score(const Alignment &test, const Alignment &ref) {
    const PairsColumns t = Analyse(test), r = Analyse(ref);
    size_t pairs = 0, columns = 0;
    for (const auto &p : r.pairs)
        pairs += t.pairs.count(p);
    for (const auto &c : r.columns)
        columns += t.columns.count(c);
    return {double(pairs) / r.pairs.size(), double(columns) / r.columns.size()};
}

// Loads the family, runs the star alignment and answers it as gapped rows by entry name.
Alignment StarAlignment(const std::vector<std::string> &ids) {
    for (const std::string &id : ids)
        EXPECT_EQ(LoadEntry(Fixture("align/msa/" + id + ".pdb.gz")), 1) << id;
    for (i16 l = 0; l <= nbLayer; ++l)
        ResetAlignPos(l);
    DoAlignAllRawSeq(0);
    Alignment a;
    u32 width = 0;
    for (i16 l = 0; l <= nbLayer; ++l)
        width = std::max<u32>(width, PDB[l].alignLength);
    for (i16 l = 0; l <= nbLayer; ++l) {
        ExpectIncreasingColumns(l);
        std::string row = Row(l, width);
        // Terminal pseudo-groups are no residues of the sequence.
        for (u32 g = 0; g < PDB[l].nbGroups; ++g) {
            const GroupRecord *G = PDB[l].groups[g];
            if (IsPlacedGroup(G) && G->kind == 'X' && (G->flags & (kGroupOXT | kGroupHHT)))
                row[G->alignColumn] = '-';
        }
        a.rows[ids[l]] = row;
    }
    return a;
}

void CheckFamily(const std::string &family, const std::vector<std::string> &ids,
                 const std::map<std::string, double> &floorSP) {
    const std::map<std::string, Alignment> refs = ReadReferences(family);
    ASSERT_FALSE(refs.empty()) << family;
    const Alignment mine = StarAlignment(ids);
    for (const auto &[name, row] : mine.rows) {
        std::string plain;
        for (char c : row)
            if (c != '-') plain += c;
        std::string ref;
        for (char c : refs.begin()->second.rows.at(name))
            if (c != '-') ref += c;
        ASSERT_EQ(plain, ref) << name << ": the layer's residues are not the reference's";
    }
    for (const auto &[method, ref] : refs) {
        const auto [sp, tc] = Score(mine, ref);
        std::cout << family << ": star alignment against " << method << ": SP " << sp << " TC "
                  << tc << "\n";
        ::testing::Test::RecordProperty(family + "_" + method + "_SP", std::to_string(sp));
        ::testing::Test::RecordProperty(family + "_" + method + "_TC", std::to_string(tc));
        if (floorSP.count(method)) {
            EXPECT_GE(sp, floorSP.at(method)) << method;
        }
    }
}

TEST_F(Multiple, TheCytochromeFamilyMatchesTheStructureBasedAlignment) {
    CheckFamily("cytochromes",
                {"d1cih__", "d1crj__", "d1csu__", "d1csx__", "d1kyow_", "d1lfma_", "d1m60a_",
                 "d1u74d_", "d1yeb__", "d2pcbb_"},
                {{"structure", 1.0}, {"clustalo", 1.0}, {"mafft", 1.0}});
}

TEST_F(Multiple, TheDehydrogenaseFamilyScoresAgainstClustalOmegaAndMafft) {
    CheckFamily("ldh", {"1a5z_A", "1b8p_A", "1bdm_A", "1ceq_A", "1civ_A", "1emd_A"},
                {{"clustalo", 0.52}, {"mafft", 0.53}});
}

} // namespace
} // namespace ormex::align_test
